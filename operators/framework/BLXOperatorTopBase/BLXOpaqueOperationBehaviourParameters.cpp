// Opaque behaviour component (type 5): per-version switches of the kernel
// operations.
#include "BLXOpaqueOperationBehaviourParameters.h"

#include "BLXOperatorComponentIdentifiers.h"
#include "BLXOperatorComponentParametersLocalization.h"
#include "src/BLXTopBaseSupport.h"

namespace {
// Sets the behaviour switches of the kernel operations from the version stored for this component.
// The base class calls AdaptParametersToCurrentVersion during registration, which selects the
// values in a switch statement instead of a table and then passes the component to Localize.
const char* const kOpaqueBehaviourSource = "BLXOpaqueOperatorBehaviourParameters";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtOpaqueBehaviourUnknownVersion = 107;
constexpr int kAtOpaqueBehaviourForeignLocalization = 125;
}  // namespace

// Until registration the getters return these values, which equal those of version 0, while
// GetVersion() still reports -1.
BLXOpaqueOperationBehaviourParameters::BLXOpaqueOperationBehaviourParameters(
    BLXOperatorComponentParametersLocalization* localization)
    : BLXOperatorComponentParameters(localization),
      curveTracerCreatesC1Curves_(false),
      avoidMiniSegments_(false),
      g1SmoothingImprovement_(0),
      midValueCalculation_(0),
      rootChainApproximation_(0),
      loftMode_(0),
      filletFlangeBaseMode_(0) {}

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
      curveTracerCreatesC1Curves_ = false;
      avoidMiniSegments_ = false;
      g1SmoothingImprovement_ = midValueCalculation_ = rootChainApproximation_ = loftMode_ = filletFlangeBaseMode_ = 0;
      break;
    case 1:
      // Only the curve tracer changed in this version.
      curveTracerCreatesC1Curves_ = true;
      break;
    case 2:
    // -1 stands for the head version, so it shares the case of version 2. When HeadVersion is
    // raised, this label has to move to the new case; no assertion ties the two together here.
    case -1:
      curveTracerCreatesC1Curves_ = true;
      avoidMiniSegments_ = true;
      g1SmoothingImprovement_ = midValueCalculation_ = rootChainApproximation_ = loftMode_ = filletFlangeBaseMode_ = 1;
      break;
    default:
      // Registration refuses versions above the head version before it gets here, so on that path
      // this catches values below -1. The switches stay unchanged and Localize is not reached.
      BLXTopBase::Assert(kOpaqueBehaviourSource, kAtOpaqueBehaviourUnknownVersion);
      return E_FAIL;
  }
  return BLXTopBase::Localize<BLXOpaqueOperationBehaviourParametersLocalization>(
      this, Localization(), ownParameters, kOpaqueBehaviourSource, kAtOpaqueBehaviourForeignLocalization);
}
