// The adjust input/output class: defaults and the input test.
#include "BLXCLAAdjust.h"

DRX_IMPLEMENT_CLASS(BLXCLAAdjust, BLXTopOperator)

BLXCLAAdjust::BLXCLAAdjust() = default;

BLXCLAAdjust::~BLXCLAAdjust() = default;

int BLXCLAAdjust::Check() const {
  if (image_.Size() < fitting_.Size()) return BLXOperatorState::UnusableInput;
  return BLXOperatorState::Success;
}
