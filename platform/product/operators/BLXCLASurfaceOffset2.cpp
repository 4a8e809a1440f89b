// The surface-offset input/output class: defaults, indexed corner access and
// the input test.
#include "BLXCLASurfaceOffset2.h"

#include <cmath>

#include "BLXAssertion.h"

// Sets the starting values of one surface offset, reads its corner values by a number from 1 to 4,
// and judges whether a run can start. Check looks at the surface first and then only at the inputs
// of the chosen offset type. An unusable value of the other type therefore does not make it fail.
DRX_IMPLEMENT_CLASS(BLXCLASurfaceOffset2, BLXTopOperator)

BLXCLASurfaceOffset2::BLXCLASurfaceOffset2()
    : _offsetType(BLXISurfaceOffset2Operator::ConstantOffset),
      _distanceConstant(1.0),
      _invertConstant(0),
      _distanceVariable{1.0, 1.0, 1.0, 1.0},
      _invertVariable{0, 0, 0, 0},
      _useBasicSurface(0),
      _deviationValue(0.0),
      _deviationPosition(0.0, 0.0, 0.0) {}

BLXCLASurfaceOffset2::~BLXCLASurfaceOffset2() = default;

double BLXCLASurfaceOffset2::GetOffsetDistanceVariable(int k) const {
  if (k < 1 || k > 4) {
    BLXSoftAssertion(__FILE__, __LINE__);
    return 0.0;
  }
  // Corners count from 1 and the array from 0, so k = 4 reads element 3.
  return _distanceVariable[k - 1];
}

unsigned char BLXCLASurfaceOffset2::GetOffsetInvertFlagVariable(int k) const {
  if (k < 1 || k > 4) {
    BLXSoftAssertion(__FILE__, __LINE__);
    return 0;
  }
  return _invertVariable[k - 1];
}

namespace {
// The null test has to come first, because the disposal test goes through the handle.
bool Usable(const BLXBody_var& body) {
  return body && !body->IsDisposed();
}
}  // namespace

int BLXCLASurfaceOffset2::Check() const {
  if (!Usable(_surface)) return BLXOperatorState::UnusableInput;
  switch (static_cast<int>(_offsetType)) {
    case BLXISurfaceOffset2Operator::ConstantOffset:
      if (!std::isfinite(_distanceConstant)) return BLXOperatorState::UnusableInput;
      return BLXOperatorState::Success;
    case BLXISurfaceOffset2Operator::VariableOffset:
      if (!Usable(_boundaryU) || !Usable(_boundaryV)) return BLXOperatorState::UnusableInput;
      // Infinite distances are refused as well as NaN; zero and negative ones pass.
      for (double distance : _distanceVariable)
        if (!std::isfinite(distance)) return BLXOperatorState::UnusableInput;
      return BLXOperatorState::Success;
    default:
      return BLXOperatorState::UnusableInput;
  }
}
