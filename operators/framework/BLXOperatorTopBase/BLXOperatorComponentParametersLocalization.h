// Localization bases of the versioned parameter components: an operator
// plug-in derives from one of these to add its own version-dependent values to
// a mapping component. The component owns its localization.
#pragma once

#include "BLXOperatorTopBaseExport.h"
#include "DRXGuid.h"
#include "DRXHostTypes.h"

class BLXOperatorComponentParameters;
class BLXApproximationMappingParameters;
class BLXCellRestructuringMappingParameters;
class BLXDataMappingParameters;
class BLXOpaqueOperationBehaviourParameters;

class BLX_OPERATOR_TOP_BASE_API BLXOperatorComponentParametersLocalization {
 public:
  BLXOperatorComponentParametersLocalization() = default;
  // A localization carries no state of this base: copies copy nothing.
  BLXOperatorComponentParametersLocalization(const BLXOperatorComponentParametersLocalization&) {}
  BLXOperatorComponentParametersLocalization& operator=(const BLXOperatorComponentParametersLocalization&) {
    return *this;
  }
  virtual ~BLXOperatorComponentParametersLocalization();
};

// Each Localize receives the component being adapted (already set to the
// values of its stored version) and the operator's own parameter component
// (type 0), whose GetVersion() tells the stored version of the operator. It
// changes the component only through its setters and returns S_OK, or a
// failure for a version it does not know.

class BLX_OPERATOR_TOP_BASE_API BLXApproximationMappingParametersLocalization
    : public BLXOperatorComponentParametersLocalization {
 public:
  virtual HRESULT Localize(BLXApproximationMappingParameters* component,
                           const BLXOperatorComponentParameters* ownParameters) = 0;
};

class BLX_OPERATOR_TOP_BASE_API BLXCellRestructuringMappingParametersLocalization
    : public BLXOperatorComponentParametersLocalization {
 public:
  virtual HRESULT Localize(BLXCellRestructuringMappingParameters* component,
                           const BLXOperatorComponentParameters* ownParameters) = 0;
};

class BLX_OPERATOR_TOP_BASE_API BLXDataMappingParametersLocalization
    : public BLXOperatorComponentParametersLocalization {
 public:
  virtual HRESULT Localize(BLXDataMappingParameters* component,
                           const BLXOperatorComponentParameters* ownParameters) = 0;
};

class BLX_OPERATOR_TOP_BASE_API BLXOpaqueOperationBehaviourParametersLocalization
    : public BLXOperatorComponentParametersLocalization {
 public:
  virtual HRESULT Localize(BLXOpaqueOperationBehaviourParameters* component,
                           const BLXOperatorComponentParameters* ownParameters) = 0;
};
