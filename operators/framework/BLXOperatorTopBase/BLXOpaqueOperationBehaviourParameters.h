// BLXOpaqueOperationBehaviourParameters: versioned parameter component of
// type 5. Behaviour switches of the kernel operations that only the stored
// version sets (there are no setters).
#ifndef BLXOpaqueOperationBehaviourParameters_H
#define BLXOpaqueOperationBehaviourParameters_H

#include "BLXOperatorComponentParameters.h"

class BLXOpaqueOperationBehaviourParameters : public BLXOperatorComponentParameters {
 public:
  // Takes ownership of the localization.
  explicit BLXOpaqueOperationBehaviourParameters(BLXOperatorComponentParametersLocalization* localization = nullptr);
  ~BLXOpaqueOperationBehaviourParameters() override;

  const GUID& GetVersionId() const override;
  static const GUID& ComponentId();
  static constexpr short HeadVersion = 2;

  bool CurveTracer_Create_C1_Curves() const { return _curveTracerCreatesC1Curves; }
  bool AvoidMiniSegments() const { return _avoidMiniSegments; }
  int G1SmoothingImprovement() const { return _g1SmoothingImprovement; }
  int MidValueCalculation() const { return _midValueCalculation; }
  int RootChainApproximation() const { return _rootChainApproximation; }
  int LoftMode() const { return _loftMode; }
  int FilletFlangeBaseMode() const { return _filletFlangeBaseMode; }

 protected:
  short GetHeadVersion() const override { return HeadVersion; }
  HRESULT AdaptParametersToCurrentVersion(const BLXOperatorComponentParameters* ownParameters) override;

 private:
  bool _curveTracerCreatesC1Curves;
  bool _avoidMiniSegments;
  int _g1SmoothingImprovement;
  int _midValueCalculation;
  int _rootChainApproximation;
  int _loftMode;
  int _filletFlangeBaseMode;
};

#endif
