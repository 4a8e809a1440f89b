// Opaque behaviour component (type 5): per-version switches of the kernel
// operations.
#include "BLXOpaqueOperationBehaviourParameters.h"

#include "BLXOperatorComponentIdentifiers.h"
#include "BLXOperatorComponentParametersLocalization.h"
#include "src/BLXTopBaseSupport.h"

namespace {
const char* const kSource = "BLXOpaqueOperatorBehaviourParameters";
}

BLXOpaqueOperationBehaviourParameters::BLXOpaqueOperationBehaviourParameters(
    BLXOperatorComponentParametersLocalization* localization)
    : BLXOperatorComponentParameters(localization),
      _curveTracerCreatesC1Curves(false),
      _avoidMiniSegments(false),
      _g1SmoothingImprovement(0),
      _midValueCalculation(0),
      _rootChainApproximation(0),
      _loftMode(0),
      _filletFlangeBaseMode(0) {}

BLXOpaqueOperationBehaviourParameters::~BLXOpaqueOperationBehaviourParameters() = default;

const GUID& BLXOpaqueOperationBehaviourParameters::ComponentId() {
  return GUID_BLXOpaqueOperationBehaviourParameters;
}

const GUID& BLXOpaqueOperationBehaviourParameters::GetVersionId() const {
  return ComponentId();
}

HRESULT BLXOpaqueOperationBehaviourParameters::AdaptParametersToCurrentVersion(
    const BLXOperatorComponentParameters* ownParameters) {
  switch (GetVersion()) {
    case 0:
      _curveTracerCreatesC1Curves = false;
      _avoidMiniSegments = false;
      _g1SmoothingImprovement = _midValueCalculation = _rootChainApproximation = _loftMode = _filletFlangeBaseMode = 0;
      break;
    case 1:
      // Only the curve tracer changed in this version.
      _curveTracerCreatesC1Curves = true;
      break;
    case 2:
    case -1:
      _curveTracerCreatesC1Curves = true;
      _avoidMiniSegments = true;
      _g1SmoothingImprovement = _midValueCalculation = _rootChainApproximation = _loftMode = _filletFlangeBaseMode = 1;
      break;
    default:
      BLXTopBase::Assert(kSource, 107);
      return E_FAIL;
  }
  return BLXTopBase::Localize<BLXOpaqueOperationBehaviourParametersLocalization>(this, Localization(), ownParameters,
                                                                                 kSource, 125);
}
