// BLXApproximationParameters: defaults, the shared neutral tolerance-control
// options and the synchronisation of the option sets of task contexts 1 and 2.
#include "BLXApproximationParameters.h"

#include <numbers>
#include "BLXAssertion.h"

namespace {
const char* const kSource = "BLXApproximationParameters";
}

BLXToleranceControlOptions BLXApproximationParameters::s_neutralToleranceControlOptions;

BLXApproximationParameters::BLXApproximationParameters()
    : _approxEnabled(false),
      _toleranceEnabled(true),
      _tolerance(1.0),
      _precision(0.001),
      _toleranceControlOptions1(BLXToleranceControlOptions::TaskContext1),
      _toleranceControlOptions2(BLXToleranceControlOptions::TaskContext2),
      _minOrderU(-1),
      _maxOrderU(-1),
      _minOrderV(-1),
      _maxOrderV(-1),
      _minSegmentsU(-1),
      _maxSegmentsU(-1),
      _minSegmentsV(-1),
      _maxSegmentsV(-1),
      _useSmoothing(false),
      _smoothing(-1.0),
      _approximationMode(0),
      _modificationPreference(0),
      _refineStrategy(0),
      _removeSegmentStrategy(0),
      _desiredContinuity(2),
      _numberOfAdditionalMeasuringParameters(1),
      _useMultFromDesiredContinuityForInitialBspline(true),
      _limitPostMatchingToG0Deviation(true),
      _cellFusionHandledByVersionedParameters(true),
      _cellFusionType(0),
      _bodyTypeOfFusedCells(1),
      _transitionQuality(2),
      _g0LengthTolerance(0.001),
      _g1AngleTolerance(std::numbers::pi * 0.5 / 360.0),
      _g2RelativeTolerance(5.0),
      _g3AngleTolerance(std::numbers::pi * 15.0 / 360.0) {}

BLXApproximationParameters::~BLXApproximationParameters() = default;

void BLXApproximationParameters::SynchronizeToleranceControlOptions() const {
  // The G0 tolerance follows the precision in every approximation mode but 0,
  // where it follows the tolerance. Only the context-2 set takes the
  // tolerance-enabled flag; G1 values are the caller's.
  const double g0 = _approximationMode != 0 ? _precision : _tolerance;
  _toleranceControlOptions1.SetTolerance(BLXToleranceControlOptions::G0, g0);
  _toleranceControlOptions2.SetTolerance(BLXToleranceControlOptions::G0, g0);
  _toleranceControlOptions2.SetToleranceEnabled(BLXToleranceControlOptions::G0, _toleranceEnabled);
}

const BLXToleranceControlOptions& BLXApproximationParameters::GetToleranceControlOptions(TaskContext context) const {
  SynchronizeToleranceControlOptions();
  switch (context) {
    case BLXToleranceControlOptions::TaskContext1:
      return _toleranceControlOptions1;
    case BLXToleranceControlOptions::TaskContext2:
      return _toleranceControlOptions2;
    default:
      return s_neutralToleranceControlOptions;
  }
}

BLXToleranceControlOptions& BLXApproximationParameters::GetToleranceControlOptions(TaskContext context) {
  SynchronizeToleranceControlOptions();
  switch (context) {
    case BLXToleranceControlOptions::TaskContext1:
      return _toleranceControlOptions1;
    case BLXToleranceControlOptions::TaskContext2:
      return _toleranceControlOptions2;
    default:
      return s_neutralToleranceControlOptions;
  }
}

void BLXApproximationParameters::SetToleranceControlOptions(const BLXToleranceControlOptions& options) {
  switch (options.GetTaskContext()) {
    case BLXToleranceControlOptions::TaskContext1:
      _toleranceControlOptions1 = options;
      break;
    case BLXToleranceControlOptions::TaskContext2:
      _toleranceControlOptions2 = options;
      break;
    default:
      BLXSoftAssertion(kSource, 192);
      break;
  }
}

bool BLXApproximationParameters::GetTolerance(BLXToleranceControlOptions::Continuity continuity,
                                              double& tolerance) const {
  double first = 0.0;
  double second = 0.0;
  const bool haveFirst = _toleranceControlOptions1.GetTolerance(continuity, first);
  const bool haveSecond = _toleranceControlOptions2.GetTolerance(continuity, second);
  // NaN never compares equal, so a NaN in either set disagrees.
  if (haveFirst && haveSecond && first == second) {
    tolerance = first;
    return true;
  }
  BLXSoftAssertion(kSource, 170);
  return false;
}

bool BLXApproximationParameters::GetToleranceEnabled(TaskContext context,
                                                     BLXToleranceControlOptions::Continuity continuity) const {
  return GetToleranceControlOptions(context).GetToleranceEnabled(continuity);
}
