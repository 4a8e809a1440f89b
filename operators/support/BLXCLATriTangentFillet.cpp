// The tri-tangent fillet input/output class.
#include "BLXCLATriTangentFillet.h"

#include <cmath>

#include "BLXOperatorStates.h"

// Takes over the output lists handed in by pointer and screens three numeric inputs before a run.
DRX_IMPLEMENT_CLASS(BLXCLATriTangentFillet, BLXTopOperator)

BLXCLATriTangentFillet::BLXCLATriTangentFillet() = default;
BLXCLATriTangentFillet::~BLXCLATriTangentFillet() = default;

void BLXCLATriTangentFillet::SetDeviationList(DRXRawColldouble*& list) {
  // Resetting to the pointer already held would delete that list and keep a dangling pointer. A
  // null argument deletes the held list and leaves none.
  if (list != deviations_.get()) deviations_.reset(list);
  list = nullptr;
}

void BLXCLATriTangentFillet::SetDeviationPositionList(DRXListValDRXMathPoint*& list) {
  if (list != positions_.get()) positions_.reset(list);
  list = nullptr;
}

void BLXCLATriTangentFillet::SetArcPlanes(DRXListValDRXMathPlane*& list) {
  if (list != planes_.get()) planes_.reset(list);
  list = nullptr;
}

int BLXCLATriTangentFillet::Check() const {
  // Tested whatever the use flags say; negative values pass.
  if (!std::isfinite(offset_) || !std::isfinite(minRadius_) || !std::isfinite(simplification_))
    return BLXOperatorState::UnusableInput;
  return BLXOperatorState::Success;
}
