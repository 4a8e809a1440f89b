// The smoothing input/output class: defaults, indexed access and the input test.
#include "BLXCLASmoothing.h"

#include <cmath>

#include "BLXAssertion.h"

// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtMethodIndex = 21;
constexpr int kAtSideIndex = 31;
constexpr int kAtEndIndex = 41;

DRX_IMPLEMENT_CLASS(BLXCLASmoothing, BLXTopOperator)

BLXCLASmoothing::BLXCLASmoothing()
    : smoothing_(0.5),
      blend_(1.0),
      direction_(0),
      criterion_(1),
      methods_{1, 0},
      sides_{1, 1, 1, 1},
      orderU_(0),
      orderV_(0),
      ends_{1, 1},
      curveOrder_(0) {}

BLXCLASmoothing::~BLXCLASmoothing() = default;

// An index outside 0..1 would write past the two-element array, so it is reported and dropped, and
// the stored flags keep their values.
void BLXCLASmoothing::SetParametrizationMethod(int index, unsigned char flag) {
  if (index < 0 || index > 1) {
    BLXSoftAssertion(__FILE__, kAtMethodIndex);
    return;
  }
  methods_[index] = flag;
}

// A bad index reads 0 without an assertion, which the caller cannot tell from a stored 0.
unsigned char BLXCLASmoothing::GetParametrizationMethod(int index) const {
  return index >= 0 && index <= 1 ? methods_[index] : 0;
}

void BLXCLASmoothing::SetEdgeTransition(int side, int code) {
  if (side < 0 || side > 3) {
    BLXSoftAssertion(__FILE__, kAtSideIndex);
    return;
  }
  sides_[side] = code;
}

// The 0 returned for a bad side is also the code for a free transition, so range-check the side
// first where the difference matters.
int BLXCLASmoothing::GetEdgeTransition(int side) const {
  return side >= 0 && side <= 3 ? sides_[side] : 0;
}

void BLXCLASmoothing::SetVertexTransition(int end, int code) {
  if (end < 0 || end > 1) {
    BLXSoftAssertion(__FILE__, kAtEndIndex);
    return;
  }
  ends_[end] = code;
}

int BLXCLASmoothing::GetVertexTransition(int end) const {
  return end >= 0 && end <= 1 ? ends_[end] : 0;
}

// A class that does not override this reports a failed preparation instead of passing as prepared.
int BLXCLASmoothing::PrepareEntity() {
  return BLXOperatorState::UnusableInput;
}

int BLXCLASmoothing::ReleaseEntity() {
  return BLXOperatorState::Success;
}

void BLXCLASmoothing::GetDeviation(DRXMathPoint& position, double& value) {
  position = DRXMathPoint(0.0, 0.0, 0.0);
  value = 0.0;
}

namespace {
bool OrderOk(int order) {
  // Order is degree + 1, so 2 is degree 1 and 26 is degree 25. 0 keeps the present degree, and 1
  // would mean degree 0, which is refused.
  return order == 0 || (order >= 2 && order <= BLXCLASmoothing::kMaxOrder);
}
bool CodeOk(int code) {
  return code >= 0 && code <= BLXCLASmoothing::kMaxTransition;
}
}  // namespace

int BLXCLASmoothing::Check() const {
  if (!body_ || body_->IsDisposed()) return BLXOperatorState::UnusableInput;
  // The blend factor only has to be finite, so -0.5 and 1.5 both pass; the smoothing factor must
  // also not be negative.
  if (!std::isfinite(smoothing_) || smoothing_ < 0.0 || !std::isfinite(blend_)) return BLXOperatorState::UnusableInput;
  if (direction_ < 0 || direction_ > 2) return BLXOperatorState::UnusableInput;
  for (int code : sides_)
    if (!CodeOk(code)) return BLXOperatorState::UnusableInput;
  for (int code : ends_)
    if (!CodeOk(code)) return BLXOperatorState::UnusableInput;
  // The surface and curve orders are all tested whatever the body holds, so a bad curve order also
  // fails a face.
  if (!OrderOk(orderU_) || !OrderOk(orderV_) || !OrderOk(curveOrder_)) return BLXOperatorState::UnusableInput;
  return BLXOperatorState::Success;
}
