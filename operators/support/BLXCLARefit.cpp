// The refit input/output class: defaults and the input test.
#include "BLXCLARefit.h"

#include <cmath>

// Holds the refit settings and results and tests the inputs in a fixed order. An empty object or
// support list gives NoInput before any value is looked at.
DRX_IMPLEMENT_CLASS(BLXCLARefit, BLXTopOperator)

BLXCLARefit::BLXCLARefit() : viewDirection_(0.0, 0.0, 0.0), supportDevPosition_(0.0, 0.0, 0.0) {}

BLXCLARefit::~BLXCLARefit() = default;

int BLXCLARefit::Check() const {
  if (objects_.Size() == 0 || supports_.Size() == 0) return BLXOperatorState::NoInput;
  if (projectionType_ < 0 || projectionType_ > 2) return BLXOperatorState::UnusableInput;
  if (!std::isfinite(viewDirection_.GetX()) || !std::isfinite(viewDirection_.GetY()) ||
      !std::isfinite(viewDirection_.GetZ()))
    return BLXOperatorState::UnusableInput;
  // Tested whatever useMaxDist_ says, so a negative distance fails even while the limit is
  // switched off.
  if (!std::isfinite(maxDist_) || maxDist_ < 0.0) return BLXOperatorState::UnusableInput;
  if (!std::isfinite(modelResolution_) || modelResolution_ < 0.0) return BLXOperatorState::UnusableInput;
  return BLXOperatorState::Success;
}
