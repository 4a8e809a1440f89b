// The surface-offset input/output class: defaults, indexed corner access and
// the input test.
#include "BLXCLASurfaceOffset2.h"

#include <cmath>

#include "BLXAssertion.h"

// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtDistanceCornerOutOfRange = 25;
constexpr int kAtInvertCornerOutOfRange = 33;

DRX_IMPLEMENT_CLASS(BLXCLASurfaceOffset2, BLXTopOperator)

BLXCLASurfaceOffset2::BLXCLASurfaceOffset2()
    : offsetType_(BLXISurfaceOffset2Operator::ConstantOffset),
      distanceConstant_(1.0),
      invertConstant_(0),
      distanceVariable_{1.0, 1.0, 1.0, 1.0},
      invertVariable_{0, 0, 0, 0},
      useBasicSurface_(0),
      deviationValue_(0.0),
      deviationPosition_(0.0, 0.0, 0.0) {}

BLXCLASurfaceOffset2::~BLXCLASurfaceOffset2() = default;

double BLXCLASurfaceOffset2::GetOffsetDistanceVariable(int k) const {
  // Corners count from 1 but the array from 0, so k = 4 reads element 3. Without this test k = 0
  // or k = 5 would read outside the array.
  if (k < 1 || k > 4) {
    BLXSoftAssertion(__FILE__, kAtDistanceCornerOutOfRange);
    return 0.0;
  }
  return distanceVariable_[k - 1];
}

unsigned char BLXCLASurfaceOffset2::GetOffsetInvertFlagVariable(int k) const {
  if (k < 1 || k > 4) {
    BLXSoftAssertion(__FILE__, kAtInvertCornerOutOfRange);
    // The fallback equals a stored flag of 0, so the caller cannot tell a wrong corner from a
    // corner that is not inverted by the result alone.
    return 0;
  }
  return invertVariable_[k - 1];
}

namespace {
// The null test has to come first, because IsDisposed is called through the handle.
bool Usable(const BLXBody_var& body) {
  return body && !body->IsDisposed();
}
}  // namespace

int BLXCLASurfaceOffset2::Check() const {
  if (!Usable(surface_)) return BLXOperatorState::UnusableInput;
  // The setter keeps values outside the enumerators; switching on the plain int sends those to the
  // default branch.
  switch (static_cast<int>(offsetType_)) {
    case BLXISurfaceOffset2Operator::ConstantOffset:
      // Only NaN and the infinities are refused here; zero and negative distances pass. Boundary
      // bodies and corner distances are not looked at for this type.
      if (!std::isfinite(distanceConstant_)) return BLXOperatorState::UnusableInput;
      return BLXOperatorState::Success;
    case BLXISurfaceOffset2Operator::VariableOffset:
      if (!Usable(boundaryU_) || !Usable(boundaryV_)) return BLXOperatorState::UnusableInput;
      for (double distance : distanceVariable_)
        if (!std::isfinite(distance)) return BLXOperatorState::UnusableInput;
      return BLXOperatorState::Success;
    default:
      return BLXOperatorState::UnusableInput;
  }
}
