// The moving-frames input/output class.
#include "BLXCLAMovingFrames.h"

#include <cmath>

// Constructs and tests a moving-frames input object; the test stops at the first NaN or infinity
// and never looks at bodies, modes or flags.
DRX_IMPLEMENT_CLASS(BLXCLAMovingFrames, BLXTopOperator)

BLXCLAMovingFrames::BLXCLAMovingFrames() = default;
BLXCLAMovingFrames::~BLXCLAMovingFrames() = default;

int BLXCLAMovingFrames::Check() const {
  for (double v : {maxGap_, minKink_, spineFirst_, spineSecond_, secondFirst_, secondSecond_})
    if (!std::isfinite(v)) return BLXOperatorState::UnusableInput;
  return BLXOperatorState::Success;
}
