// The isoline input/output class and the distribution count.
#include "BLXCLAIsoline.h"

#include <cmath>

// Counts the isolines that a start, end and step produce, and uses that count to refuse inputs
// asking for more than MaxIsolines.
DRX_IMPLEMENT_CLASS(BLXCLAIsoline, BLXTopOperator)

int BLXIsolineDistributionCount(double start, double end, double step) {
  if (!std::isfinite(start) || !std::isfinite(end) || !std::isfinite(step) || !(step > 0.0)) return 0;
  double quotient = (end - start) / step;
  if (!std::isfinite(quotient)) return 0;
  const double nearest = std::round(quotient);
  // Rounding noise must not lose the last line: 0 to 0.3 by 0.1 gives about 2.9999999999999996,
  // which would truncate to 2 and count 3 lines instead of 4.
  if (std::fabs(quotient - nearest) <= 1e-9) quotient = nearest;
  // Answers before the cast, as a quotient too large for int has no defined conversion; one above
  // the limit is enough for Check to refuse.
  if (quotient > 1e9) return BLXCLAIsoline::MaxIsolines + 1;
  const int n = static_cast<int>(quotient) + 1;
  return n < 0 ? 0 : n;
}

BLXCLAIsoline::BLXCLAIsoline() = default;
BLXCLAIsoline::~BLXCLAIsoline() = default;

int BLXCLAIsoline::Check() const {
  for (double v : {uStart_, uEnd_, vStart_, vEnd_})
    if (!std::isfinite(v)) return BLXOperatorState::UnusableInput;
  if (useDistribution_) {
    if (!std::isfinite(step_) || !(step_ > 0.0)) return BLXOperatorState::UnusableInput;
    if (BLXIsolineDistributionCount(vStart_, vEnd_, step_) > MaxIsolines ||
        BLXIsolineDistributionCount(uStart_, uEnd_, step_) > MaxIsolines)
      return BLXOperatorState::UnusableInput;
  } else if (numberU_ > MaxIsolines || numberV_ > MaxIsolines) {
    return BLXOperatorState::UnusableInput;
  }
  return BLXOperatorState::Success;
}
