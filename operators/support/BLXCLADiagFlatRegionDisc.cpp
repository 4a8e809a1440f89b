// The flat-region (disc) input/output class: defaults and the test whether
// the disc can be built.
#include "BLXCLADiagFlatRegionDisc.h"

#include <cmath>

// Sets the starting values of a disc analysis and tests, before a run, whether centre, normal,
// radius and step counts can give a disc.
DRX_IMPLEMENT_CLASS(BLXCLADiagFlatRegionDisc, BLXTopOperator)

BLXCLADiagFlatRegionDisc::BLXCLADiagFlatRegionDisc()
    : centre_(0.0, 0.0, 0.0),
      normal_(DRXMathDirection::ZAxis()),
      radius_(10.0),
      distance_(0.1),
      maxDistance_(0.0),
      stepsU_(10),
      stepsV_(10) {}

BLXCLADiagFlatRegionDisc::~BLXCLADiagFlatRegionDisc() = default;

int BLXCLADiagFlatRegionDisc::Check() const {
  // A NaN radius fails the first test, because every comparison with NaN is false; the second test
  // is there for infinity.
  if (!(radius_ > 0.0) || !std::isfinite(radius_)) return BLXOperatorState::UnusableInput;
  if (!centre_.IsFinite()) return BLXOperatorState::UnusableInput;
  if (!DRXMathDirection::IsValid(normal_.GetX(), normal_.GetY(), normal_.GetZ()))
    return BLXOperatorState::UnusableInput;
  if (stepsU_ < 1 || stepsV_ < 1) return BLXOperatorState::UnusableInput;
  return BLXOperatorState::Success;
}
