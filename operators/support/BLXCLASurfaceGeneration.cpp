// The surface-generation input/output class: defaults, the list setters and
// the input test.
#include "BLXCLASurfaceGeneration.h"

#include <cmath>

#include "KorSb.h"

// Takes the caller's lists into members held by value and screens the stored inputs before a run.
// The setters accept everything, so a bad order or coordinate only shows up in Check, which stops
// at the first failed test and changes nothing.
DRX_IMPLEMENT_CLASS(BLXCLASurfaceGeneration, BLXTopOperator)

namespace {
bool SurfaceGenerationFinite(const DRXMathCoords& c) {
  return std::isfinite(c.GetX()) && std::isfinite(c.GetY()) && std::isfinite(c.GetZ());
}

// Serves point and vector lists alike. Indexing runs from 1 to Size(), and an empty list passes,
// so a list that must have entries needs its own size test.
template <class List>
bool SurfaceGenerationAllFinite(const List& list) {
  for (int i = 1; i <= list.Size(); ++i)
    if (!SurfaceGenerationFinite(list[i])) return false;
  return true;
}
}  // namespace

BLXCLASurfaceGeneration::BLXCLASurfaceGeneration() = default;

BLXCLASurfaceGeneration::~BLXCLASurfaceGeneration() = default;

void BLXCLASurfaceGeneration::SetPlanePositions(DRXListValDRXMathPoint* positions) {
  planePositions_ = positions ? *positions : DRXListValDRXMathPoint();
}

void BLXCLASurfaceGeneration::SetPlaneVectors(DRXListValDRXMathVector* vectors) {
  planeVectors_ = vectors ? *vectors : DRXListValDRXMathVector();
}

void BLXCLASurfaceGeneration::SetRegionPoints(DRXListValDRXMathPoint* points) {
  regionPoints_ = points ? *points : DRXListValDRXMathPoint();
}

int BLXCLASurfaceGeneration::Check() const {
  if (order_ < 2 || order_ > KorSb::max_degree() + 1) return BLXOperatorState::UnusableInput;
  // The finite test is needed besides the sign test: NaN < 0.0 is false, so the comparison alone
  // would let NaN through. Zero is accepted.
  if (!std::isfinite(tolerance_) || tolerance_ < 0.0) return BLXOperatorState::UnusableInput;
  if (doSmoothing_ && (!std::isfinite(smoothingFactor_) || smoothingFactor_ < 0.0))
    return BLXOperatorState::UnusableInput;
  if (!SurfaceGenerationAllFinite(planePositions_) || !SurfaceGenerationAllFinite(planeVectors_) ||
      !SurfaceGenerationAllFinite(regionPoints_))
    return BLXOperatorState::UnusableInput;
  if (generationType_ == BLXISurfaceGenerationOperator::RegionPatch) {
    if (planePositions_.Size() < 1 || planeVectors_.Size() < 1) return BLXOperatorState::UnusableInput;
    // Element 1 is the first entry, present because of the size test above. The comparison is
    // exact, so a very short vector such as (0, 0, 1e-30) still passes.
    const DRXMathVector& normal = planeVectors_[1];
    if (normal.GetX() == 0.0 && normal.GetY() == 0.0 && normal.GetZ() == 0.0) return BLXOperatorState::UnusableInput;
  }
  return BLXOperatorState::Success;
}
