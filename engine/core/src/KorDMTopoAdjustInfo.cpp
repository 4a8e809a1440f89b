// The adjust info record: reset and copy.
#include "KorDMTopoAdjustInfo.h"

// Prepares an adjust record for a slot by emptying its curve, surface and drawn-in lists, while
// solve_first_ and modified_objects keep their values; copying carries those two over as well, and
// copying a record onto itself does nothing.
void KorDMTopoAdjustInfo::reset(bool second_slot) {
  second_slot_ = second_slot;
  crv_vertices.clear();
  crv_objects.clear();
  srf_vertices.clear();
  srf_edges.clear();
  srf_objects.clear();
  drawn_in_objects.clear();
}

void KorDMTopoAdjustInfo::copy(const KorDMTopoAdjustInfo& other) {
  if (&other == this) return;
  second_slot_ = other.second_slot_;
  solve_first_ = other.solve_first_;
  crv_vertices = other.crv_vertices;
  crv_objects = other.crv_objects;
  srf_vertices = other.srf_vertices;
  srf_edges = other.srf_edges;
  srf_objects = other.srf_objects;
  drawn_in_objects = other.drawn_in_objects;
  modified_objects = other.modified_objects;
}
