// Approximation mapping component (type 2): head values, per-version switches
// and the mapping onto an operator's approximation parameters.
#include "BLXApproximationMappingParameters.h"

#include "BLXOperatorComponentIdentifiers.h"
#include "BLXOperatorComponentParametersLocalization.h"
#include "src/BLXTopBaseSupport.h"

namespace {
const char* const kSource = "BLXApproximationMappingParameters";
}

BLXApproximationMappingParameters::BLXApproximationMappingParameters(
    BLXOperatorComponentParametersLocalization* localization)
    : BLXOperatorComponentParameters(localization) {
  SetHeadValues();
}

BLXApproximationMappingParameters::~BLXApproximationMappingParameters() = default;

const GUID& BLXApproximationMappingParameters::ComponentId() {
  return GUID_BLXApproximationMappingParameters;
}

const GUID& BLXApproximationMappingParameters::GetVersionId() const {
  return ComponentId();
}

void BLXApproximationMappingParameters::SetHeadValues() {
  _approximationMode = 0;
  _modificationPreference = 1;
  _refineStrategy = 0;
  _removeSegmentStrategy = 1;
  _desiredContinuity = 2;
  _numberOfAdditionalMeasuringParameters = 3;
  _useMultFromDesiredContinuityForInitialBspline = true;
  _limitPostMatchingToG0Deviation = true;
  _swapOrderUV = false;
  _forceEnableTolerance = false;
  _changeTolerance = false;
  _changePrecision = false;
  _tolerance = 1.0;
  _precision = 0.001;
  _reparametrization = BLXReparametrizationParameters();
  _reparametrization.SetReparametrizationMode(0);
  _reparametrization.SetEachDiscontIsAFixPoint(true);
  _reparametrization.SetApproxTol(0.001);
  _reparametrization.SetContinuity(1);
  _reparametrization.SetAlgorithm(1);
  _reparametrization.SetMappingType(0);
  _reparametrization.SetParameterType(0);
  _cellFusionType = 0;
  _bodyTypeOfFusedCells = 1;
  _transitionQuality = 2;
  _g0LengthTolerance = 0.001;
  _g1AngleTolerance = BLXTopBase::Pi * 0.5 / 360.0;
  _g2RelativeTolerance = 5.0;
  _g3AngleTolerance = BLXTopBase::Pi * 15.0 / 360.0;
}

HRESULT BLXApproximationMappingParameters::AdaptParametersToCurrentVersion(
    const BLXOperatorComponentParameters* ownParameters) {
  SetHeadValues();
  // Older versions switch off, one after the other, what later versions added.
  switch (GetVersion()) {
    case -1:
    case 3:
      break;
    case 0:
      _removeSegmentStrategy = 0;
      [[fallthrough]];
    case 1:
      _reparametrization.SetEachDiscontIsAFixPoint(false);
      [[fallthrough]];
    case 2:
      _useMultFromDesiredContinuityForInitialBspline = false;
      _limitPostMatchingToG0Deviation = false;
      break;
    default:
      BLXTopBase::Assert(kSource, 126);
      return E_FAIL;
  }
  return BLXTopBase::Localize<BLXApproximationMappingParametersLocalization>(this, Localization(), ownParameters,
                                                                             kSource, 144);
}

void BLXApproximationMappingParameters::MapToApproximationParameters(BLXApproximationParameters& target) const {
  target.SetApproximationMode(_approximationMode);
  target.SetModificationPreference(_modificationPreference);
  target.SetRefineStrategy(_refineStrategy);
  target.SetRemoveSegmentStrategy(_removeSegmentStrategy);
  target.SetDesiredContinuity(_desiredContinuity);
  target.SetNumberOfAdditionalMeasuringParameters(_numberOfAdditionalMeasuringParameters);
  target.SetUseMultFromDesiredContinuityForInitialBspline(_useMultFromDesiredContinuityForInitialBspline);
  target.SetLimitPostMatchingToG0Deviation(_limitPostMatchingToG0Deviation);

  if (_swapOrderUV) {
    // Orders only; segment limits stay with their direction.
    const int minU = target.GetMinOrderU();
    const int maxU = target.GetMaxOrderU();
    target.SetMinOrderU(target.GetMinOrderV());
    target.SetMaxOrderU(target.GetMaxOrderV());
    target.SetMinOrderV(minU);
    target.SetMaxOrderV(maxU);
  }
  if (_forceEnableTolerance) target.SetToleranceEnabled(true);
  if (_changeTolerance) target.SetTolerance(_tolerance);
  if (_changePrecision) target.SetPrecision(_precision);

  // The caller's reparametrization mode is kept.
  const BLXReparametrizationParameters::ReparametrizationMode mode =
      target.GetReparametrizationParameters().GetReparametrizationMode();
  target.SetReparametrizationParameters(_reparametrization);
  target.GetReparametrizationParameters().SetReparametrizationMode(mode);

  if (target.AreCellFusionParametersHandledByVersionedOperatorParameters()) {
    target.SetCellFusionType(_cellFusionType);
    target.SetBodyTypeOfFusedCells(_bodyTypeOfFusedCells);
    target.SetTransitionQuality(_transitionQuality);
    target.SetG0LengthTolerance(_g0LengthTolerance);
    target.SetG1AngleTolerance(_g1AngleTolerance);
    target.SetG2RelativeTolerance(_g2RelativeTolerance);
    target.SetG3AngleTolerance(_g3AngleTolerance);
  }
}

void BLXApproximationMappingParameters::SetApproximationMode(BLXApproximationParameters::ApproximationMode value) {
  _approximationMode = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetModificationPreference(
    BLXApproximationParameters::ModificationPreference value) {
  _modificationPreference = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetRefineStrategy(BLXApproximationParameters::RefineStrategy value) {
  _refineStrategy = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetRemoveSegmentStrategy(
    BLXApproximationParameters::RemoveSegmentStrategy value) {
  _removeSegmentStrategy = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetDesiredContinuity(BLXApproximationParameters::DesiredContinuity value) {
  _desiredContinuity = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetNumberOfAdditionalMeasuringParameters(int value) {
  _numberOfAdditionalMeasuringParameters = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetUseMultFromDesiredContinuityForInitialBspline(int value) {
  _useMultFromDesiredContinuityForInitialBspline = (value == 1);
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetLimitPostMatchingToG0Deviation(int value) {
  _limitPostMatchingToG0Deviation = (value == 1);
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetSwapOrderUV(bool value) {
  _swapOrderUV = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetForceEnableTolerance(bool value) {
  _forceEnableTolerance = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetChangeTolerance(bool value) {
  _changeTolerance = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetTolerance(double value) {
  _tolerance = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetChangePrecision(bool value) {
  _changePrecision = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetPrecision(double value) {
  _precision = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetReparametrizationParameters(const BLXReparametrizationParameters& value) {
  _reparametrization = value;
}

void BLXApproximationMappingParameters::SetCellFusionType(BLXApproximationParameters::CellFusionType value) {
  _cellFusionType = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetBodyTypeOfFusedCells(
    BLXApproximationParameters::BodyTypeOfFusedCells value) {
  _bodyTypeOfFusedCells = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetTransitionQuality(BLXApproximationParameters::TransitionQuality value) {
  _transitionQuality = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetG0LengthTolerance(double value) {
  _g0LengthTolerance = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetG1AngleTolerance(double value) {
  _g1AngleTolerance = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetG2RelativeTolerance(double value) {
  _g2RelativeTolerance = value;
  ParameterHasBeenChanged();
}

void BLXApproximationMappingParameters::SetG3AngleTolerance(double value) {
  _g3AngleTolerance = value;
  ParameterHasBeenChanged();
}
