// BLXOperatorResultQualitiesMappingComponent: versioned parameter component of
// type 4. Decides per model whether an operator checks the qualities of its
// approximated result: only models whose stored version is exactly 1.
#pragma once

#include "BLXOperatorComponentParameters.h"
#include "BLXOperatorTopBaseExport.h"

class BLX_OPERATOR_TOP_BASE_API BLXOperatorResultQualitiesMappingComponent : public BLXOperatorComponentParameters {
 public:
  // Takes no localization.
  BLXOperatorResultQualitiesMappingComponent();
  ~BLXOperatorResultQualitiesMappingComponent() override;

  const GUID& GetVersionId() const override;
  static const GUID& ComponentId();
  static constexpr short HeadVersion = 1;

  bool CheckOperatorResultQualitiesEnabled() const { return checkEnabled_; }

 protected:
  short GetHeadVersion() const override { return HeadVersion; }
  HRESULT AdaptParametersToCurrentVersion(const BLXOperatorComponentParameters* ownParameters) override;

 private:
  bool checkEnabled_;
};
