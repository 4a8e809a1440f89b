// BLXOperatorResultQualities: achieved qualities of an approximated result and
// their check against the caller's approximation limits.
#include "BLXOperatorResultQualities.h"

#include "BLXICkeParmServices.h"
#include "BLXToleranceControlOptions.h"
#include "src/BLXTopBaseSupport.h"

namespace {
const char* const kResultQualitiesSource = "BLXOperatorResultQualities";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtG0DeviationWithoutServices = 318;
constexpr int kAtG1DeviationWithoutServices = 340;

// A limit below zero is unset (-1 by default): an unset minimum or maximum
// order or segment count allows any achieved value.
bool IsSetLimit(int limit) {
  return limit >= 0;
}

DRXUnicodeString IntegerText(int value) {
  DRXUnicodeString text;
  text.BuildFromNum(value, "%d");
  return text;
}

// Deviation check of one continuity: violated when enabled on both sides and
// the achieved value is strictly greater than the tolerance (never for NaN).
bool DeviationViolated(bool checkEnabled, double achieved, const BLXToleranceControlOptions& options,
                       BLXToleranceControlOptions::Continuity continuity, double& tolerance) {
  if (!checkEnabled || !options.GetToleranceEnabled(continuity)) return false;
  if (!options.GetTolerance(continuity, tolerance)) return false;
  return achieved > tolerance;
}
}  // namespace

BLXOperatorResultQualities::BLXOperatorResultQualities()
    : checkDeviation_(false),
      resultDeviation_(-1.0),
      checkG1Deviation_(false),
      resultG1Deviation_(-1.0),
      checkMinOrderU_(false),
      resultMinOrderU_(0),
      checkMinOrderV_(false),
      resultMinOrderV_(0),
      checkMaxOrderU_(false),
      resultMaxOrderU_(0),
      checkMaxOrderV_(false),
      resultMaxOrderV_(0),
      checkMinSegmentsU_(false),
      resultMinSegmentsU_(0),
      checkMinSegmentsV_(false),
      resultMinSegmentsV_(0),
      checkMaxSegmentsU_(false),
      resultMaxSegmentsU_(0),
      checkMaxSegmentsV_(false),
      resultMaxSegmentsV_(0),
      checkCurveReparametrization_(false),
      curveReparametrization_(false) {}

BLXOperatorResultQualities::~BLXOperatorResultQualities() = default;

int BLXOperatorResultQualities::check(BLXApproximationParameters& limits, DRXListValDRXUnicodeString& arguments) const {
  const BLXToleranceControlOptions& options =
      limits.GetToleranceControlOptions(BLXToleranceControlOptions::TaskContext2);

  // Formats the deviation texts; released when the check returns.
  BLXICkeParmServices_var services;
  const HRESULT created = BLXCreateCkeParmServices(services);
  const bool haveServices = SUCCEEDED(created) && services;

  struct DeviationCheck {
    bool enabled;
    double achieved;
    BLXToleranceControlOptions::Continuity continuity;
    int kind;
    int code;
    int reportAt;
  };
  const DeviationCheck deviations[] = {
      {checkDeviation_, resultDeviation_, BLXToleranceControlOptions::G0, BLXICkeParmServices::Length,
       G0DeviationAboveTolerance, kAtG0DeviationWithoutServices},
      {checkG1Deviation_, resultG1Deviation_, BLXToleranceControlOptions::G1, BLXICkeParmServices::Angle,
       G1DeviationAboveTolerance, kAtG1DeviationWithoutServices},
  };
  for (const DeviationCheck& d : deviations) {
    double tolerance = 0.0;
    if (!DeviationViolated(d.enabled, d.achieved, options, d.continuity, tolerance)) continue;
    arguments.Resize(2);
    if (haveServices) {
      arguments[1] = services->GetValueAsText(d.kind, tolerance);
      arguments[2] = services->GetValueAsText(d.kind, d.achieved);
    } else {
      // Without the services component the code still stands, with empty texts.
      BLXTopBase::Assert(kResultQualitiesSource, d.reportAt);
    }
    return d.code;
  }

  struct CountCheck {
    bool enabled;
    int achieved;
    int limit;
    bool minimum;  // a minimum is violated below the limit, a maximum above it
    int code;
  };
  const CountCheck counts[] = {
      {checkMinOrderU_, resultMinOrderU_, limits.GetMinOrderU(), true, MinOrderUBelowLimit},
      {checkMinOrderV_, resultMinOrderV_, limits.GetMinOrderV(), true, MinOrderVBelowLimit},
      {checkMaxOrderU_, resultMaxOrderU_, limits.GetMaxOrderU(), false, MaxOrderUAboveLimit},
      {checkMaxOrderV_, resultMaxOrderV_, limits.GetMaxOrderV(), false, MaxOrderVAboveLimit},
      {checkMinSegmentsU_, resultMinSegmentsU_, limits.GetMinSegmentsU(), true, MinSegmentsUBelowLimit},
      {checkMinSegmentsV_, resultMinSegmentsV_, limits.GetMinSegmentsV(), true, MinSegmentsVBelowLimit},
      {checkMaxSegmentsU_, resultMaxSegmentsU_, limits.GetMaxSegmentsU(), false, MaxSegmentsUAboveLimit},
      {checkMaxSegmentsV_, resultMaxSegmentsV_, limits.GetMaxSegmentsV(), false, MaxSegmentsVAboveLimit},
  };
  for (const CountCheck& c : counts) {
    if (!c.enabled || !IsSetLimit(c.limit)) continue;
    const bool violated = c.minimum ? c.achieved < c.limit : c.achieved > c.limit;
    if (!violated) continue;
    arguments.Resize(2);
    arguments[1] = IntegerText(c.limit);
    arguments[2] = IntegerText(c.achieved);
    return c.code;
  }

  if (checkCurveReparametrization_ && !curveReparametrization_) return CurveReparametrizationMissing;
  return NoViolation;
}
