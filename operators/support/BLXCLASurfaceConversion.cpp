// The surface-conversion input/output class: defaults, the output lists it
// owns and the input test.
#include "BLXCLASurfaceConversion.h"

#include <cmath>

// Keeps the input and owns two output lists on the heap. A list passed to a setter must come from
// new and belongs to this object afterwards, which deletes it on replacement or destruction.
DRX_IMPLEMENT_CLASS(BLXCLASurfaceConversion, BLXTopOperator)

BLXCLASurfaceConversion::BLXCLASurfaceConversion() = default;

BLXCLASurfaceConversion::~BLXCLASurfaceConversion() {
  delete deviations_;
  delete positions_;
}

double BLXCLASurfaceConversion::GetUsableModelResolution() const {
  return std::isfinite(resolution_) && resolution_ > 0.0 ? resolution_ : 0.0;
}

void BLXCLASurfaceConversion::SetDeviationList(DRXRawColldouble* list) {
  // Setting the held pointer again must not delete it, or the member would dangle.
  if (deviations_ != list) delete deviations_;
  deviations_ = list;
}

void BLXCLASurfaceConversion::SetDeviationPositionList(DRXListValDRXMathPoint* list) {
  if (positions_ != list) delete positions_;
  positions_ = list;
}

int BLXCLASurfaceConversion::Check() const {
  if (!body_ || body_->IsDisposed()) return BLXOperatorState::UnusableInput;
  return BLXOperatorState::Success;
}
