// BLXApproximationParameters: defaults, the shared neutral tolerance-control
// options and the synchronisation of the option sets of task contexts 1 and 2.
#include "BLXApproximationParameters.h"

#include <numbers>
#include "BLXAssertion.h"

namespace {
// Keeps two tolerance-control sets, for task contexts 1 and 2, in step with the main tolerance,
// precision and mode of an approximation value. Reading a set through GetToleranceControlOptions
// first refreshes its G0 entries, so the main values win over a G0 tolerance stored in a set. G1
// entries pass through untouched. Contexts other than 1 and 2 are answered from one neutral set
// shared by all objects.
const char* const kSource = "BLXApproximationParameters";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtTolerancesDisagree = 170;
constexpr int kAtUnknownTaskContext = 192;
}  // namespace

// Its default constructor is private, and this class may use it as a friend. It is built during
// static initialisation, so static objects in other source files must not rely on it yet.
BLXToleranceControlOptions BLXApproximationParameters::s_neutralToleranceControlOptions;

// With mode 0, the first synchronisation gives G0 the tolerance 1.0, not the precision 0.001. The
// angles are in radians: pi * 0.5 / 360 is about 0.00436 (0.25 degrees) and pi * 15 / 360 about
// 0.131 (7.5 degrees).
BLXApproximationParameters::BLXApproximationParameters()
    : approxEnabled_(false),
      toleranceEnabled_(true),
      tolerance_(1.0),
      precision_(0.001),
      toleranceControlOptions1_(BLXToleranceControlOptions::TaskContext1),
      toleranceControlOptions2_(BLXToleranceControlOptions::TaskContext2),
      minOrderU_(-1),
      maxOrderU_(-1),
      minOrderV_(-1),
      maxOrderV_(-1),
      minSegmentsU_(-1),
      maxSegmentsU_(-1),
      minSegmentsV_(-1),
      maxSegmentsV_(-1),
      useSmoothing_(false),
      smoothing_(-1.0),
      approximationMode_(0),
      modificationPreference_(0),
      refineStrategy_(0),
      removeSegmentStrategy_(0),
      desiredContinuity_(2),
      numberOfAdditionalMeasuringParameters_(1),
      useMultFromDesiredContinuityForInitialBspline_(true),
      limitPostMatchingToG0Deviation_(true),
      cellFusionHandledByVersionedParameters_(true),
      cellFusionType_(0),
      bodyTypeOfFusedCells_(1),
      transitionQuality_(2),
      g0LengthTolerance_(0.001),
      g1AngleTolerance_(std::numbers::pi * 0.5 / 360.0),
      g2RelativeTolerance_(5.0),
      g3AngleTolerance_(std::numbers::pi * 15.0 / 360.0) {}

BLXApproximationParameters::~BLXApproximationParameters() = default;

// Const, yet it writes to both sets, so const calls on one object from several threads need a lock
// outside.
void BLXApproximationParameters::SynchronizeToleranceControlOptions() const {
  // The G0 tolerance follows the precision in every approximation mode but 0,
  // where it follows the tolerance. Only the context-2 set takes the
  // tolerance-enabled flag; G1 values are the caller's.
  const double g0 = approximationMode_ != 0 ? precision_ : tolerance_;
  toleranceControlOptions1_.SetTolerance(BLXToleranceControlOptions::G0, g0);
  toleranceControlOptions2_.SetTolerance(BLXToleranceControlOptions::G0, g0);
  toleranceControlOptions2_.SetToleranceEnabled(BLXToleranceControlOptions::G0, toleranceEnabled_);
}

const BLXToleranceControlOptions& BLXApproximationParameters::GetToleranceControlOptions(TaskContext context) const {
  SynchronizeToleranceControlOptions();
  switch (context) {
    case BLXToleranceControlOptions::TaskContext1:
      return toleranceControlOptions1_;
    case BLXToleranceControlOptions::TaskContext2:
      return toleranceControlOptions2_;
    default:
      return s_neutralToleranceControlOptions;
  }
}

// A G0 value written through the returned reference lasts only until the next synchronisation:
// with the defaults, 0.5 goes back to 1.0. A G1 value stays.
BLXToleranceControlOptions& BLXApproximationParameters::GetToleranceControlOptions(TaskContext context) {
  SynchronizeToleranceControlOptions();
  switch (context) {
    case BLXToleranceControlOptions::TaskContext1:
      return toleranceControlOptions1_;
    case BLXToleranceControlOptions::TaskContext2:
      return toleranceControlOptions2_;
    default:
      return s_neutralToleranceControlOptions;
  }
}

// The context carried by the options picks the set to replace. Options of context 0 or an unknown
// one are reported and change neither set.
void BLXApproximationParameters::SetToleranceControlOptions(const BLXToleranceControlOptions& options) {
  switch (options.GetTaskContext()) {
    case BLXToleranceControlOptions::TaskContext1:
      toleranceControlOptions1_ = options;
      break;
    case BLXToleranceControlOptions::TaskContext2:
      toleranceControlOptions2_ = options;
      break;
    default:
      BLXSoftAssertion(kSource, kAtUnknownTaskContext);
      break;
  }
}

// Succeeds only when both sets hold exactly the same value, compared without a margin: G1 values
// of 0.01 and 0.02 give false. On failure the caller's tolerance is left unwritten. The stored
// sets are read as they stand, without synchronising first.
bool BLXApproximationParameters::GetTolerance(BLXToleranceControlOptions::Continuity continuity,
                                              double& tolerance) const {
  double first = 0.0;
  double second = 0.0;
  // Both sets are asked before the test, so neither query is skipped when the other fails.
  const bool haveFirst = toleranceControlOptions1_.GetTolerance(continuity, first);
  const bool haveSecond = toleranceControlOptions2_.GetTolerance(continuity, second);
  // NaN never compares equal, so a NaN in either set disagrees.
  if (haveFirst && haveSecond && first == second) {
    tolerance = first;
    return true;
  }
  BLXSoftAssertion(kSource, kAtTolerancesDisagree);
  return false;
}

bool BLXApproximationParameters::GetToleranceEnabled(TaskContext context,
                                                     BLXToleranceControlOptions::Continuity continuity) const {
  // Goes through the const overload and so synchronises first; for context 2, the G0 flag read
  // here is therefore the current toleranceEnabled_.
  return GetToleranceControlOptions(context).GetToleranceEnabled(continuity);
}
