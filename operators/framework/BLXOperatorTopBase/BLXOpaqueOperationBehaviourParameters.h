// BLXOpaqueOperationBehaviourParameters: versioned parameter component of
// type 5. Behaviour switches of the kernel operations that only the stored
// version sets (there are no setters).
#pragma once

#include "BLXOperatorComponentParameters.h"
#include "BLXOperatorTopBaseExport.h"

// Gives operators read-only access to kernel behaviour that depends on the stored version. The
// values come from the constructor first and from AdaptParametersToCurrentVersion once the base
// class registers the component, so read them after registration.
class BLX_OPERATOR_TOP_BASE_API BLXOpaqueOperationBehaviourParameters : public BLXOperatorComponentParameters {
 public:
  // Takes ownership of the localization.
  explicit BLXOpaqueOperationBehaviourParameters(BLXOperatorComponentParametersLocalization* localization = nullptr);
  ~BLXOpaqueOperationBehaviourParameters() override;

  const GUID& GetVersionId() const override;
  static const GUID& ComponentId();
  // Needs a matching case in AdaptParametersToCurrentVersion: a version without one is answered
  // with E_FAIL.
  static constexpr short HeadVersion = 2;

  bool CurveTracer_Create_C1_Curves() const { return curveTracerCreatesC1Curves_; }
  bool AvoidMiniSegments() const { return avoidMiniSegments_; }
  int G1SmoothingImprovement() const { return g1SmoothingImprovement_; }
  int MidValueCalculation() const { return midValueCalculation_; }
  int RootChainApproximation() const { return rootChainApproximation_; }
  int LoftMode() const { return loftMode_; }
  int FilletFlangeBaseMode() const { return filletFlangeBaseMode_; }

 protected:
  short GetHeadVersion() const override { return HeadVersion; }
  HRESULT AdaptParametersToCurrentVersion(const BLXOperatorComponentParameters* ownParameters) override;

 private:
  bool curveTracerCreatesC1Curves_;
  bool avoidMiniSegments_;
  // The five int modes are assigned together, 0 for version 0 and 1 for version 2.
  int g1SmoothingImprovement_;
  int midValueCalculation_;
  int rootChainApproximation_;
  int loftMode_;
  int filletFlangeBaseMode_;
};
