// BLXOperatorResultQualities: achieved qualities of an approximated result and
// their check against the caller's approximation limits.
#include "BLXOperatorResultQualities.h"

#include "BLXICkeParmServices.h"
#include "BLXToleranceControlOptions.h"
#include "src/BLXTopBaseSupport.h"

namespace {
const char* const kSource = "BLXOperatorResultQualities";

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
    : _checkDeviation(false),
      _resultDeviation(-1.0),
      _checkG1Deviation(false),
      _resultG1Deviation(-1.0),
      _checkMinOrderU(false),
      _resultMinOrderU(0),
      _checkMinOrderV(false),
      _resultMinOrderV(0),
      _checkMaxOrderU(false),
      _resultMaxOrderU(0),
      _checkMaxOrderV(false),
      _resultMaxOrderV(0),
      _checkMinSegmentsU(false),
      _resultMinSegmentsU(0),
      _checkMinSegmentsV(false),
      _resultMinSegmentsV(0),
      _checkMaxSegmentsU(false),
      _resultMaxSegmentsU(0),
      _checkMaxSegmentsV(false),
      _resultMaxSegmentsV(0),
      _checkCurveReparametrization(false),
      _curveReparametrization(false) {}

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
    int line;
  };
  const DeviationCheck deviations[] = {
      {_checkDeviation, _resultDeviation, BLXToleranceControlOptions::G0, BLXICkeParmServices::Length,
       G0DeviationAboveTolerance, 318},
      {_checkG1Deviation, _resultG1Deviation, BLXToleranceControlOptions::G1, BLXICkeParmServices::Angle,
       G1DeviationAboveTolerance, 340},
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
      BLXTopBase::Assert(kSource, d.line);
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
      {_checkMinOrderU, _resultMinOrderU, limits.GetMinOrderU(), true, MinOrderUBelowLimit},
      {_checkMinOrderV, _resultMinOrderV, limits.GetMinOrderV(), true, MinOrderVBelowLimit},
      {_checkMaxOrderU, _resultMaxOrderU, limits.GetMaxOrderU(), false, MaxOrderUAboveLimit},
      {_checkMaxOrderV, _resultMaxOrderV, limits.GetMaxOrderV(), false, MaxOrderVAboveLimit},
      {_checkMinSegmentsU, _resultMinSegmentsU, limits.GetMinSegmentsU(), true, MinSegmentsUBelowLimit},
      {_checkMinSegmentsV, _resultMinSegmentsV, limits.GetMinSegmentsV(), true, MinSegmentsVBelowLimit},
      {_checkMaxSegmentsU, _resultMaxSegmentsU, limits.GetMaxSegmentsU(), false, MaxSegmentsUAboveLimit},
      {_checkMaxSegmentsV, _resultMaxSegmentsV, limits.GetMaxSegmentsV(), false, MaxSegmentsVAboveLimit},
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

  if (_checkCurveReparametrization && !_curveReparametrization) return CurveReparametrizationMissing;
  return NoViolation;
}
