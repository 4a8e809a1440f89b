// The overcrowning input/output class: defaults and the input test.
#include "BLXCLAOvercrowning.h"

#include <cmath>

#include "KorSb.h"

// Gives a new overcrowning input object its starting values and judges it before a run; the first
// failed test decides the answer.
DRX_IMPLEMENT_CLASS(BLXCLAOvercrowning, BLXTopOperator)

namespace {
bool OvercrowningFinite(const DRXMathCoords& coords) {
  return std::isfinite(coords.GetX()) && std::isfinite(coords.GetY()) && std::isfinite(coords.GetZ());
}
}  // namespace

BLXCLAOvercrowning::BLXCLAOvercrowning()
    : crowningValue_(10.0), borderValue_(0.1), borderTransition_(0), shape_(1.0), minOrder_(2) {}

BLXCLAOvercrowning::~BLXCLAOvercrowning() = default;

int BLXCLAOvercrowning::Check() const {
  if (!reference_) return BLXOperatorState::UnusableInput;
  // Must come before the loop, which uses the length of the positions to index both lists.
  if (positions_.Size() != vectors_.Size()) return BLXOperatorState::UnusableInput;
  // The lists count from 1; two empty lists skip the loop and pass.
  for (int i = 1; i <= positions_.Size(); ++i)
    if (!OvercrowningFinite(positions_[i]) || !OvercrowningFinite(vectors_[i])) return BLXOperatorState::UnusableInput;
  if (!std::isfinite(borderValue_) || !std::isfinite(shape_)) return BLXOperatorState::UnusableInput;
  // An order is the degree plus one.
  if (minOrder_ > KorSb::max_degree() + 1) return BLXOperatorState::UnusableInput;
  return BLXOperatorState::Success;
}
