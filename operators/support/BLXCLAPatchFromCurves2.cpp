// The patch-from-curves (second generation) input/output class.
#include "BLXCLAPatchFromCurves2.h"

#include <cmath>

#include "BLXAssertion.h"

// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtEdgeBodyIndex = 20;
constexpr int kAtSupportIndex = 21;
constexpr int kAtFlagIndex = 22;
constexpr int kAtTransitionIndex = 23;
constexpr int kAtResultIndex = 24;

DRX_IMPLEMENT_CLASS(BLXCLAPatchFromCurves2, BLXTopOperator)

BLXCLAPatchFromCurves2::BLXCLAPatchFromCurves2() = default;
BLXCLAPatchFromCurves2::~BLXCLAPatchFromCurves2() = default;

// Guards the four-slot arrays: 0 to 3 are used directly as slots, with no minus 1, so 4 is
// reported and refused.
bool BLXCLAPatchFromCurves2::IndexOk(int index, int reportAt) const {
  if (index >= 0 && index <= 3) return true;
  BLXSoftAssertion(__FILE__, reportAt);
  return false;
}

void BLXCLAPatchFromCurves2::SetEdgeBody(int index, BLXBody_var& body) {
  if (IndexOk(index, kAtEdgeBodyIndex)) edges_[index] = body;
}

// For a right index the result is the stored member, so assigning to it changes that edge without
// SetEdgeBody(). Wrong indices all share one spare member.
BLXBody_var& BLXCLAPatchFromCurves2::GetEdgeBody(int index) {
  if (IndexOk(index, kAtEdgeBodyIndex)) return edges_[index];
  // Clearing on each wrong access keeps a body written through an earlier reference from showing
  // up in the next read; it also empties what that earlier reference still sees.
  scratchBody_ = NULL_var;
  return scratchBody_;
}

void BLXCLAPatchFromCurves2::SetSupportBodies(int index, DRXListValBLXBody_var& bodies) {
  if (IndexOk(index, kAtSupportIndex)) supports_[index] = bodies;
}

DRXListValBLXBody_var& BLXCLAPatchFromCurves2::GetSupportBodies(int index) {
  if (IndexOk(index, kAtSupportIndex)) return supports_[index];
  scratchList_ = DRXListValBLXBody_var();
  return scratchList_;
}

void BLXCLAPatchFromCurves2::SetProject(int index, unsigned char value) {
  if (IndexOk(index, kAtFlagIndex)) project_[index] = value;
}
// The 0 for a wrong index looks the same as a flag that is off; only the report tells them apart.
unsigned char BLXCLAPatchFromCurves2::GetProject(int index) const {
  return IndexOk(index, kAtFlagIndex) ? project_[index] : 0;
}
void BLXCLAPatchFromCurves2::SetLinear(int index, unsigned char value) {
  if (IndexOk(index, kAtFlagIndex)) linear_[index] = value;
}
unsigned char BLXCLAPatchFromCurves2::GetLinear(int index) const {
  return IndexOk(index, kAtFlagIndex) ? linear_[index] : 0;
}
void BLXCLAPatchFromCurves2::SetReparam(int index, unsigned char value) {
  if (IndexOk(index, kAtFlagIndex)) reparam_[index] = value;
}
unsigned char BLXCLAPatchFromCurves2::GetReparam(int index) const {
  return IndexOk(index, kAtFlagIndex) ? reparam_[index] : 0;
}
void BLXCLAPatchFromCurves2::SetTransition(int index, int transition) {
  if (IndexOk(index, kAtTransitionIndex)) transition_[index] = transition;
}
// Here 0 is also a valid transition, so a caller cannot detect a wrong index from the result.
int BLXCLAPatchFromCurves2::GetTransition(int index) const {
  return IndexOk(index, kAtTransitionIndex) ? transition_[index] : 0;
}

double BLXCLAPatchFromCurves2::GetG0DeviationEdge(int index) {
  // The guard's answer is dropped: the call only reports a wrong index, and -1.0 comes back either
  // way.
  IndexOk(index, kAtResultIndex);
  return -1.0;
}
// Calls the virtual G0 getter, so overriding that alone changes G1, G2 and G3 as well.
double BLXCLAPatchFromCurves2::GetG1DeviationEdge(int index) {
  return GetG0DeviationEdge(index);
}
double BLXCLAPatchFromCurves2::GetG2DeviationEdge(int index) {
  return GetG0DeviationEdge(index);
}
double BLXCLAPatchFromCurves2::GetG3DeviationEdge(int index) {
  return GetG0DeviationEdge(index);
}
DRXMathPoint BLXCLAPatchFromCurves2::GetG0DeviationPositionEdge(int index) {
  IndexOk(index, kAtResultIndex);
  return DRXMathPoint();
}
DRXMathPoint BLXCLAPatchFromCurves2::GetG1DeviationPositionEdge(int index) {
  return GetG0DeviationPositionEdge(index);
}
DRXMathPoint BLXCLAPatchFromCurves2::GetG2DeviationPositionEdge(int index) {
  return GetG0DeviationPositionEdge(index);
}
DRXMathPoint BLXCLAPatchFromCurves2::GetG3DeviationPositionEdge(int index) {
  return GetG0DeviationPositionEdge(index);
}
// Corners share the edge path: without an override of its own, a corner getter passes its index to
// GetG0DeviationEdge() and returns whatever a subclass answers there.
double BLXCLAPatchFromCurves2::GetG0DeviationCorner(int index) {
  return GetG0DeviationEdge(index);
}
double BLXCLAPatchFromCurves2::GetG1DeviationCorner(int index) {
  return GetG0DeviationEdge(index);
}
double BLXCLAPatchFromCurves2::GetT1DeviationCorner(int index) {
  return GetG0DeviationEdge(index);
}
DRXMathPoint BLXCLAPatchFromCurves2::GetPositionCorner(int index) {
  return GetG0DeviationPositionEdge(index);
}

int BLXCLAPatchFromCurves2::Check() const {
  // The finite test is needed beside the sign test, because NaN < 0.0 is false and NaN would pass;
  // 0.0 is accepted.
  if (!std::isfinite(gap_) || gap_ < 0.0 || !std::isfinite(angle_) || angle_ < 0.0)
    return BLXOperatorState::UnusableInput;
  // One value outside 0 to 2 refuses the input, even for an edge whose body was never set.
  for (int t : transition_)
    if (t < 0 || t > 2) return BLXOperatorState::UnusableInput;
  return BLXOperatorState::Success;
}
