// Approximation mapping component (type 2): head values, per-version switches
// and the mapping onto an operator's approximation parameters.
#include "BLXApproximationMappingParameters.h"

#include "BLXOperatorComponentIdentifiers.h"
#include "BLXOperatorComponentParametersLocalization.h"
#include "src/BLXTopBaseSupport.h"

namespace {
// The component keeps one set of approximation values and writes it into the parameters of an
// operator. Construction and each adaptation begin with the head values; the adaptation then takes
// back what the stored version did not have yet and lets the localization have the last word.
// Setters change single values and report the change to the base class. The mapping reads the
// result without altering the component, and some values reach the target only when a switch here
// or in the target allows it.
const char* const kSource = "BLXApproximationMappingParameters";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtUnknownVersion = 126;
constexpr int kAtForeignLocalization = 144;
}  // namespace

// The head values are set here already, so a component that was never registered still maps
// defined values.
BLXApproximationMappingParameters::BLXApproximationMappingParameters(
    BLXOperatorComponentParametersLocalization* localization)
    : BLXOperatorComponentParameters(localization) {
  SetHeadValues();
}

BLXApproximationMappingParameters::~BLXApproximationMappingParameters() = default;

const GUID& BLXApproximationMappingParameters::ComponentId() {
  return GUID_BLXApproximationMappingParameters;
}

// Gives the same identifier as the static function, so an instance and a caller without one refer
// to the same version entry.
const GUID& BLXApproximationMappingParameters::GetVersionId() const {
  return ComponentId();
}

// Assigns every data member, since none has an initialiser in the class; a new member needs its
// value here too. The members are written directly and not through the setters, so
// ParameterHasBeenChanged is not called.
void BLXApproximationMappingParameters::SetHeadValues() {
  approximationMode_ = 0;
  modificationPreference_ = 1;
  refineStrategy_ = 0;
  removeSegmentStrategy_ = 1;
  desiredContinuity_ = 2;
  numberOfAdditionalMeasuringParameters_ = 3;
  useMultFromDesiredContinuityForInitialBspline_ = true;
  limitPostMatchingToG0Deviation_ = true;
  swapOrderUV_ = false;
  forceEnableTolerance_ = false;
  changeTolerance_ = false;
  changePrecision_ = false;
  // Tolerance and precision have no effect at the head, because changeTolerance_ and
  // changePrecision_ are false; they are ready for a localization that turns the switches on.
  tolerance_ = 1.0;
  precision_ = 0.001;
  // Starts from a default object, so that nothing from an earlier SetReparametrizationParameters
  // survives an adaptation.
  reparametrization_ = BLXReparametrizationParameters();
  reparametrization_.SetReparametrizationMode(0);
  reparametrization_.SetEachDiscontIsAFixPoint(true);
  reparametrization_.SetApproxTol(0.001);
  reparametrization_.SetContinuity(1);
  reparametrization_.SetAlgorithm(1);
  reparametrization_.SetMappingType(0);
  reparametrization_.SetParameterType(0);
  cellFusionType_ = 0;
  bodyTypeOfFusedCells_ = 1;
  transitionQuality_ = 2;
  g0LengthTolerance_ = 0.001;
  // Half of 0.5 degrees in radians: pi * 0.5 / 360 is about 0.00436, that is 0.25 degrees.
  g1AngleTolerance_ = BLXTopBase::Pi * 0.5 / 360.0;
  g2RelativeTolerance_ = 5.0;
  // By the same formula 7.5 degrees, about 0.1309 radians.
  g3AngleTolerance_ = BLXTopBase::Pi * 15.0 / 360.0;
}

HRESULT BLXApproximationMappingParameters::AdaptParametersToCurrentVersion(
    const BLXOperatorComponentParameters* ownParameters) {
  // Makes the result independent of earlier adaptations and setter calls, which are discarded
  // here.
  SetHeadValues();
  // Older versions switch off, one after the other, what later versions added.
  switch (GetVersion()) {
    // Both -1 and 3 stand for the head, so nothing is taken back.
    case -1:
    case 3:
      break;
    // The cases fall through on purpose. Version 0 loses all three groups, version 1 the fix
    // points and the two flags, version 2 only the two flags. A break between them would leave
    // later behaviour switched on in old versions.
    case 0:
      removeSegmentStrategy_ = 0;
      [[fallthrough]];
    case 1:
      reparametrization_.SetEachDiscontIsAFixPoint(false);
      [[fallthrough]];
    case 2:
      useMultFromDesiredContinuityForInitialBspline_ = false;
      limitPostMatchingToG0Deviation_ = false;
      break;
    default:
      // Reached for numbers such as 4 or -2. The localization is then not applied, and the members
      // keep the head values set above.
      BLXTopBase::Assert(kSource, kAtUnknownVersion);
      return E_FAIL;
  }
  // Comes last, so that the operator's localization can override the values of the version. It
  // gets the operator's own component and can choose by that component's version.
  return BLXTopBase::Localize<BLXApproximationMappingParametersLocalization>(this, Localization(), ownParameters,
                                                                             kSource, kAtForeignLocalization);
}

// The first group is always written. What follows depends on the switches, so a value whose switch
// is off leaves the caller's setting in place.
void BLXApproximationMappingParameters::MapToApproximationParameters(BLXApproximationParameters& target) const {
  target.SetApproximationMode(approximationMode_);
  target.SetModificationPreference(modificationPreference_);
  target.SetRefineStrategy(refineStrategy_);
  target.SetRemoveSegmentStrategy(removeSegmentStrategy_);
  target.SetDesiredContinuity(desiredContinuity_);
  target.SetNumberOfAdditionalMeasuringParameters(numberOfAdditionalMeasuringParameters_);
  target.SetUseMultFromDesiredContinuityForInitialBspline(useMultFromDesiredContinuityForInitialBspline_);
  target.SetLimitPostMatchingToG0Deviation(limitPostMatchingToG0Deviation_);

  // The U orders are saved first because they are overwritten before V is set. With U from 3 to 5
  // and V from 4 to 7, the target ends with U from 4 to 7 and V from 3 to 5.
  if (swapOrderUV_) {
    // Orders only; segment limits stay with their direction.
    const int minU = target.GetMinOrderU();
    const int maxU = target.GetMaxOrderU();
    target.SetMinOrderU(target.GetMinOrderV());
    target.SetMaxOrderU(target.GetMaxOrderV());
    target.SetMinOrderV(minU);
    target.SetMaxOrderV(maxU);
  }
  // Can only turn the tolerance on; when the switch is false, the target's own setting stays,
  // whether on or off.
  if (forceEnableTolerance_) target.SetToleranceEnabled(true);
  if (changeTolerance_) target.SetTolerance(tolerance_);
  if (changePrecision_) target.SetPrecision(precision_);

  // The caller's reparametrization mode is kept.
  const BLXReparametrizationParameters::ReparametrizationMode mode =
      target.GetReparametrizationParameters().GetReparametrizationMode();
  // Replaces the whole object including its mode, which is why the caller's mode was read before
  // and is written back after.
  target.SetReparametrizationParameters(reparametrization_);
  target.GetReparametrizationParameters().SetReparametrizationMode(mode);

  // Without the target's consent the caller's fusion settings and the G0 to G3 tolerances stay as
  // they are.
  if (target.AreCellFusionParametersHandledByVersionedOperatorParameters()) {
    target.SetCellFusionType(cellFusionType_);
    target.SetBodyTypeOfFusedCells(bodyTypeOfFusedCells_);
    target.SetTransitionQuality(transitionQuality_);
    target.SetG0LengthTolerance(g0LengthTolerance_);
    target.SetG1AngleTolerance(g1AngleTolerance_);
    target.SetG2RelativeTolerance(g2RelativeTolerance_);
    target.SetG3AngleTolerance(g3AngleTolerance_);
  }
}

// A later adaptation begins with SetHeadValues and overwrites what this and the other setters
// stored. Calls made by a localization come after that step and last.
void BLXApproximationMappingParameters::SetApproximationMode(BLXApproximationParameters::ApproximationMode value) {
  approximationMode_ = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetModificationPreference(
    BLXApproximationParameters::ModificationPreference value) {
  modificationPreference_ = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetRefineStrategy(BLXApproximationParameters::RefineStrategy value) {
  refineStrategy_ = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetRemoveSegmentStrategy(
    BLXApproximationParameters::RemoveSegmentStrategy value) {
  removeSegmentStrategy_ = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetDesiredContinuity(BLXApproximationParameters::DesiredContinuity value) {
  desiredContinuity_ = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetNumberOfAdditionalMeasuringParameters(int value) {
  numberOfAdditionalMeasuringParameters_ = value;
  ParameterHasBeenChanged();
}

// Not the usual conversion to bool: 2 or -1 stores false.
void BLXApproximationMappingParameters::SetUseMultFromDesiredContinuityForInitialBspline(int value) {
  useMultFromDesiredContinuityForInitialBspline_ = (value == 1);
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetLimitPostMatchingToG0Deviation(int value) {
  limitPostMatchingToG0Deviation_ = (value == 1);
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetSwapOrderUV(bool value) {
  swapOrderUV_ = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetForceEnableTolerance(bool value) {
  forceEnableTolerance_ = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetChangeTolerance(bool value) {
  changeTolerance_ = value;
  ParameterHasBeenChanged();
}

// Reaches the target only together with SetChangeTolerance(true), and does not itself enable the
// tolerance there.
void BLXApproximationMappingParameters::SetTolerance(double value) {
  tolerance_ = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetChangePrecision(bool value) {
  changePrecision_ = value;
  ParameterHasBeenChanged();
}

// Needs SetChangePrecision(true) before the mapping passes it on.
void BLXApproximationMappingParameters::SetPrecision(double value) {
  precision_ = value;
  ParameterHasBeenChanged();
}

// Replaces the complete set. The mode inside it is stored too, but the mapping does not pass it
// on.
void BLXApproximationMappingParameters::SetReparametrizationParameters(const BLXReparametrizationParameters& value) {
  reparametrization_ = value;
}

// The value can be set at any time, but whether it is mapped is decided by the target.
void BLXApproximationMappingParameters::SetCellFusionType(BLXApproximationParameters::CellFusionType value) {
  cellFusionType_ = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetBodyTypeOfFusedCells(
    BLXApproximationParameters::BodyTypeOfFusedCells value) {
  bodyTypeOfFusedCells_ = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetTransitionQuality(BLXApproximationParameters::TransitionQuality value) {
  transitionQuality_ = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetG0LengthTolerance(double value) {
  g0LengthTolerance_ = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetG1AngleTolerance(double value) {
  g1AngleTolerance_ = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetG2RelativeTolerance(double value) {
  g2RelativeTolerance_ = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetG3AngleTolerance(double value) {
  g3AngleTolerance_ = value;
  ParameterHasBeenChanged();
}
