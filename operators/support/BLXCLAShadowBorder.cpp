// The shadow-border input/output class: defaults and the input test.
#include "BLXCLAShadowBorder.h"

#include <cmath>

// Gathers the inputs and outputs of a shadow-border trace and tests the inputs before a run. The
// optional lists are reached through the caller's pointers, so they must outlive their use here,
// and null skips their tests.
DRX_IMPLEMENT_CLASS(BLXCLAShadowBorder, BLXTopOperator)

BLXCLAShadowBorder::BLXCLAShadowBorder()
    : viewpointDistance_(BLXIShadowBorderOperator::InfiniteViewpoint),
      traceMethod_(BLXIShadowBorderOperator::TraceFaces),
      faceTreatment_(BLXIShadowBorderOperator::TrimmedFace),
      invertNormal_(0),
      calculateDeviations_(1),
      viewpoints_(nullptr),
      directions_(nullptr),
      draftAngles_(nullptr),
      meshTolerance_(0.01),
      lengthTolerance_(0.01),
      angleTolerance_(0.1),
      largestDeviation_(0.0) {}

BLXCLAShadowBorder::~BLXCLAShadowBorder() = default;

namespace {
// NaN fails the comparison and infinity fails isfinite, so only finite values above zero pass.
bool Positive(double value) {
  return value > 0.0 && std::isfinite(value);
}
}  // namespace

int BLXCLAShadowBorder::Check() const {
  for (const BLXBody_var& body : surfaces_)
    if (!body || body->IsDisposed()) return BLXOperatorState::UnusableInput;
  if (directions_) {
    // Surplus angles are accepted: three angles for two directions pass, two for three fail.
    if (draftAngles_ && draftAngles_->Size() < directions_->Size()) return BLXOperatorState::UnusableInput;
    for (const DRXMathVector* direction : *directions_) {
      if (!direction || !direction->IsFinite()) return BLXOperatorState::UnusableInput;
      // Normalises a copy, because the listed vector belongs to the caller and a test must not
      // change it.
      DRXMathVector unit = *direction;
      if (unit.Normalize() != 0) return BLXOperatorState::UnusableInput;
    }
  }
  if (draftAngles_)
    for (double angle : *draftAngles_)
      if (!std::isfinite(angle)) return BLXOperatorState::UnusableInput;
  if (!Positive(lengthTolerance_) || !Positive(angleTolerance_)) return BLXOperatorState::UnusableInput;
  if (static_cast<int>(traceMethod_) == BLXIShadowBorderOperator::TraceMeshes && !Positive(meshTolerance_))
    return BLXOperatorState::UnusableInput;
  return BLXOperatorState::Success;
}
