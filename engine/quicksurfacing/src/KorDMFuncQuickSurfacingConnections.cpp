// Quick surfacing: connections between neighbouring knots, the fallback
// network and the face-walk step. Not built yet: every step refuses (no
// connections, false).
#include "KorDMFuncQuickSurfacing.h"

void KorDMFuncQuickSurfacing::compute_connections() {}

KorDMFuncQuickSurfacing::Connection* KorDMFuncQuickSurfacing::compute_single_connection(Knot*, Knot*, KorDMObject*) {
  return nullptr;
}

void KorDMFuncQuickSurfacing::find_next_non_inner_knot(Knot* knot, Knot*& next, KorArray<Knot*>& chain, KorDMObject*&) {
  next = knot;
  chain.resize(0);
}

void KorDMFuncQuickSurfacing::add_points_to_connection(Connection*, Knot*, Knot*) {}

void KorDMFuncQuickSurfacing::add_point_to_connection(Connection*, const Kor3dPoint&) {}

void KorDMFuncQuickSurfacing::compute_polygon_tangent1(const KorCgPolygon*, int, double, Kor3dDirection&) {}

void KorDMFuncQuickSurfacing::compute_polygon_tangent2(const KorCgPolygon*, int, double, Kor3dDirection&) {}

bool KorDMFuncQuickSurfacing::compute_special_connections() {
  return false;
}

void KorDMFuncQuickSurfacing::copy_points(const Connection*, Connection*, const Kor3dVector&) {}

void KorDMFuncQuickSurfacing::copy_points(const Connection*, Connection*, const Kor3dVector&, const Kor3dVector&) {}

bool KorDMFuncQuickSurfacing::align_connection(Connection*) {
  return false;
}

bool KorDMFuncQuickSurfacing::find_next_knot(Knot*&, int& index) {
  index = -1;
  return false;
}
