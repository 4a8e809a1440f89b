// Quick surfacing: curve hulls and the knots where the selected curves meet.
// Not built yet: every step refuses (no knots, no parameters).
#include "KorDMFuncQuickSurfacing.h"

void KorDMFuncQuickSurfacing::compute_hulls() {}

bool KorDMFuncQuickSurfacing::compare_hulls(KorDMObject*, KorDMObject*) {
  return false;
}

void KorDMFuncQuickSurfacing::compute_all_knots(bool) {}

void KorDMFuncQuickSurfacing::compute_knots(KorDMObject*, KorDMObject*) {}

KorDMFuncQuickSurfacing::Knot* KorDMFuncQuickSurfacing::find_knot(KorDMObject*, const Kor3dPoint&) {
  return nullptr;
}

void KorDMFuncQuickSurfacing::update_point(Knot*) {}

KorDMPar* KorDMFuncQuickSurfacing::create_average_parameter(KorDMObject*, KorScHashMap<KorDMObject*, KorDMPar*>*) {
  return nullptr;
}

KorDMPar* KorDMFuncQuickSurfacing::find_parameter(Knot*, KorDMObject*) {
  return nullptr;
}

void KorDMFuncQuickSurfacing::repair_knots() {}

void KorDMFuncQuickSurfacing::simplify_knots() {}

void KorDMFuncQuickSurfacing::remove_simple_knots() {}

void KorDMFuncQuickSurfacing::sort_knots(KorDMObject*) {}

void KorDMFuncQuickSurfacing::check_for_inner_knot(Knot*) {}
