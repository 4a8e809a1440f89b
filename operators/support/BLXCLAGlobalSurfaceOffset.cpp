// The global surface-offset input/output class: defaults, the output lists
// it owns and the input test.
#include "BLXCLAGlobalSurfaceOffset.h"

#include <cmath>

#include "KorSb.h"

// Keeps the settings and results of a surface offset and tests the settings before a run. Result
// lists are held by raw pointer, and their setters share one helper that frees the list being
// replaced. The three kinds of edge result share a single flag, which any of their setters raises
// and their getters consult.
DRX_IMPLEMENT_CLASS(BLXCLAGlobalSurfaceOffset, BLXTopOperator)

namespace {
template <class List>
void Replace(List*& held, List* given) {
  // Setting the list already held must not delete it, or the member would point to freed memory. A
  // null argument frees the held list and leaves the member empty.
  if (held != given) delete held;
  held = given;
}
}  // namespace

// The constructor's order: surface list, G0 length, G1 angle, direction
// list, side surfaces, distance, then constraint, tolerance length,
// priority, delta order and the calculate flag.
BLXCLAGlobalSurfaceOffset::BLXCLAGlobalSurfaceOffset()
    : g0_(0.005),
      g1_(0.00873),
      directions_(nullptr),
      sides_(0),
      distance_(1.0),
      constraint_(1),
      approxTolerance_(0.01),
      priority_(0),
      deltaOrder_(2),
      calculate_(1),
      specific_(1) {}

BLXCLAGlobalSurfaceOffset::~BLXCLAGlobalSurfaceOffset() {
  // Lists that were never set are still null, and deleting null does nothing. A list passed to a
  // setter must therefore come from new and must not be deleted by the caller.
  delete deviations_;
  delete positions_;
  for (int k = 0; k < 2; ++k) {
    delete edgeDeviations_[k];
    delete edgePositions_[k];
  }
}

void BLXCLAGlobalSurfaceOffset::SetDeviationList(DRXRawColldouble* list) {
  Replace(deviations_, list);
}

void BLXCLAGlobalSurfaceOffset::SetDeviationPositionList(DRXListValDRXMathPoint* list) {
  Replace(positions_, list);
}

unsigned char BLXCLAGlobalSurfaceOffset::GetLargestEdgeDeviation(double& first, double& second) const {
  // Callers must look at the result before using the arguments, which stay untouched on 0.
  if (!edgesSet_) return 0;
  first = largestEdge_[0];
  second = largestEdge_[1];
  return 1;
}

void BLXCLAGlobalSurfaceOffset::SetLargestEdgeDeviation(double first, double second) {
  largestEdge_[0] = first;
  largestEdge_[1] = second;
  edgesSet_ = true;
}

unsigned char BLXCLAGlobalSurfaceOffset::GetEdgeDeviationList(DRXRawColldouble*& first,
                                                              DRXRawColldouble*& second) const {
  if (!edgesSet_) return 0;
  first = edgeDeviations_[0];
  second = edgeDeviations_[1];
  return 1;
}

void BLXCLAGlobalSurfaceOffset::SetEdgeDeviationList(DRXRawColldouble* first, DRXRawColldouble* second) {
  Replace(edgeDeviations_[0], first);
  Replace(edgeDeviations_[1], second);
  edgesSet_ = true;
}

unsigned char BLXCLAGlobalSurfaceOffset::GetEdgeDeviationPositionList(DRXListValDRXMathPoint*& first,
                                                                      DRXListValDRXMathPoint*& second) const {
  // The flag may have been raised by another edge setter, so an answer of 1 can still come with
  // null pointers.
  if (!edgesSet_) return 0;
  first = edgePositions_[0];
  second = edgePositions_[1];
  return 1;
}

void BLXCLAGlobalSurfaceOffset::SetEdgeDeviationPositionList(DRXListValDRXMathPoint* first,
                                                             DRXListValDRXMathPoint* second) {
  Replace(edgePositions_[0], first);
  Replace(edgePositions_[1], second);
  edgesSet_ = true;
}

int BLXCLAGlobalSurfaceOffset::Check() const {
  if (surfaces_.Size() == 0) return BLXOperatorState::UnusableInput;
  // The lists are 1-based, so the loop includes Size().
  for (int i = 1; i <= surfaces_.Size(); ++i)
    if (!surfaces_[i] || surfaces_[i]->IsDisposed()) return BLXOperatorState::UnusableInput;
  if (!std::isfinite(distance_) || !std::isfinite(g1_)) return BLXOperatorState::UnusableInput;
  // With the flag at 0 the delta order and the approximation tolerance are not tested, so values
  // out of range still give Success.
  if (specific_ != 0) {
    // Orders are degree + 1: the kernel's largest order is its largest degree + 1.
    if (deltaOrder_ < 0 || deltaOrder_ > KorSb::max_degree() + 1) return BLXOperatorState::UnusableInput;
    if (!std::isfinite(approxTolerance_)) return BLXOperatorState::UnusableInput;
  }
  return BLXOperatorState::Success;
}
