// The reduction input/output class: defaults and the input test.
#include "BLXCLAReduction.h"

#include <cmath>

// Stores the inputs of a reduction and supplies the base answers for the steps an operator
// overrides. Without an override, preparation reports failure while release reports success, and
// the output getters overwrite the caller's variables with zeros.
DRX_IMPLEMENT_CLASS(BLXCLAReduction, BLXTopOperator)

BLXCLAReduction::BLXCLAReduction() : maxDeviation_(0.001), bendAngle_(0.0), preserve_(0) {}

BLXCLAReduction::~BLXCLAReduction() = default;

int BLXCLAReduction::PrepareEntity() {
  return BLXOperatorState::UnusableInput;
}

int BLXCLAReduction::ReleaseEntity() {
  return BLXOperatorState::Success;
}

void BLXCLAReduction::GetDeviation(DRXMathPoint& position, double& value) {
  position = DRXMathPoint(0.0, 0.0, 0.0);
  value = 0.0;
}

void BLXCLAReduction::GetNumberOfControlPoints(int& before, int& after) {
  before = after = 0;
}

void BLXCLAReduction::GetNumberOfSegments(int& beforeU, int& beforeV, int& afterU, int& afterV) {
  beforeU = beforeV = afterU = afterV = 0;
}

int BLXCLAReduction::Check() const {
  if (!body_ || body_->IsDisposed()) return BLXOperatorState::UnusableInput;
  // NaN < 0.0 is false, so the sign test alone would let NaN through; 0.0 itself passes.
  if (!std::isfinite(maxDeviation_) || maxDeviation_ < 0.0) return BLXOperatorState::UnusableInput;
  if (!std::isfinite(bendAngle_) || bendAngle_ < 0.0) return BLXOperatorState::UnusableInput;
  return BLXOperatorState::Success;
}
