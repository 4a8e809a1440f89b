// The first-generation patch-from-curves input/output class.
#include "BLXCLAPatchFromCurves.h"

#include <cmath>

#include "BLXAssertion.h"

// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtTransitionEdge = 20;
constexpr int kAtResultEdge = 21;

DRX_IMPLEMENT_CLASS(BLXCLAPatchFromCurves, BLXTopOperator)

BLXCLAPatchFromCurves::BLXCLAPatchFromCurves() = default;
BLXCLAPatchFromCurves::~BLXCLAPatchFromCurves() = default;

// Reports a wrong edge and then returns, so a caller needs its own fallback and must not index
// with the edge after false.
bool BLXCLAPatchFromCurves::EdgeOk(int edge, int reportAt) const {
  if (edge >= 1 && edge <= 4) return true;
  BLXSoftAssertion(__FILE__, reportAt);
  return false;
}

// Edge 4 reads slot 3. The fallback 0 lies outside the 1 to 3 that Check() accepts, so it cannot
// be mistaken for a usable transition.
int BLXCLAPatchFromCurves::GetTransition(int edge) const {
  return EdgeOk(edge, kAtTransitionEdge) ? transition_[edge - 1] : 0;
}

// The value itself is not tested here: 7 is stored and then refused by Check().
void BLXCLAPatchFromCurves::SetTransition(int edge, int transition) {
  if (EdgeOk(edge, kAtTransitionEdge)) transition_[edge - 1] = transition;
}

double BLXCLAPatchFromCurves::GetG0DeviationEdge(int edge) {
  // Called for its report only; the answer is the same for a right edge.
  EdgeOk(edge, kAtResultEdge);
  return -1.0;
}
// Goes through the virtual G0 getter, so a subclass that overrides only that one changes the G1,
// G2 and G3 answers too.
double BLXCLAPatchFromCurves::GetG1DeviationEdge(int edge) {
  return GetG0DeviationEdge(edge);
}
double BLXCLAPatchFromCurves::GetG2DeviationEdge(int edge) {
  return GetG0DeviationEdge(edge);
}
double BLXCLAPatchFromCurves::GetG3DeviationEdge(int edge) {
  return GetG0DeviationEdge(edge);
}
DRXMathPoint BLXCLAPatchFromCurves::GetG0DeviationPositionEdge(int edge) {
  EdgeOk(edge, kAtResultEdge);
  return DRXMathPoint(0.0, 0.0, 0.0);
}
DRXMathPoint BLXCLAPatchFromCurves::GetG1DeviationPositionEdge(int edge) {
  return GetG0DeviationPositionEdge(edge);
}
DRXMathPoint BLXCLAPatchFromCurves::GetG2DeviationPositionEdge(int edge) {
  return GetG0DeviationPositionEdge(edge);
}
DRXMathPoint BLXCLAPatchFromCurves::GetG3DeviationPositionEdge(int edge) {
  return GetG0DeviationPositionEdge(edge);
}

int BLXCLAPatchFromCurves::Check() const {
  // The null test must come first, as the second test calls through the body.
  if (!curves_ || curves_->IsDisposed()) return BLXOperatorState::UnusableInput;
  if (!std::isfinite(gap_) || gap_ < 0.0 || !std::isfinite(angle_) || angle_ < 0.0)
    return BLXOperatorState::UnusableInput;
  for (int t : transition_)
    if (t < 1 || t > 3) return BLXOperatorState::UnusableInput;
  return BLXOperatorState::Success;
}
