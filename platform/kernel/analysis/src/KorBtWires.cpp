// KorBt_merge_wires: joining wires whose ends meet.
#include "KorBtWires.h"

#include <cmath>
#include <vector>

#include "KorBrEdge.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorObjectDependency.h"

namespace {
// The wire's first and last vertex and their points; false when the wire has
// no edges or an end lacks a vertex with a point.
bool wire_ends(const KorBrWire* wire, KorBrVertex*& first, KorBrVertex*& last, Kor3dPoint& p, Kor3dPoint& q) {
  if (!wire || wire->n_edges() == 0) return false;
  first = wire->start_vertex();
  last = wire->end_vertex();
  if (!first || !last || !first->geometry_attached() || !last->geometry_attached()) return false;
  p = first->geometry();
  q = last->geometry();
  return true;
}

bool is_closed(const KorBrWire* wire, double tolerance) {
  KorBrVertex *a, *b;
  Kor3dPoint p, q;
  if (!wire_ends(wire, a, b, p, q)) return true;  // nothing to join
  return a == b || wire->shape() == KorBrWire::Closed || p.distance(q) <= tolerance;
}

// Puts `keep` in place of `drop` at every end of the edges that use `drop`.
void unify(const std::vector<KorBrEdge*>& edges, KorBrVertex* drop, KorBrVertex* keep) {
  if (drop == keep) return;
  for (KorBrEdge* e : edges) {
    if (e->start_vertex() == drop) e->attach_vertex(keep, false);
    if (e->end_vertex() == drop) e->attach_vertex(keep, true);
  }
}
}  // namespace

KorResult KorBt_merge_wires(double tolerance, bool geometric, KorArray<KorBrWire*>& wires,
                            KorObjectDependency* recorder) {
  (void)geometric;  // the ends of the wires built here are their end vertices either way
  if (!(tolerance > 0.0) || !std::isfinite(tolerance))
    return KorResult::failure("KorBt_merge_wires: the tolerance must be above 0");
  bool joined = true;
  while (joined) {
    joined = false;
    for (std::size_t i = 0; i < wires.size() && !joined; ++i) {
      KorBrWire* wi = wires[i];
      if (is_closed(wi, tolerance)) continue;
      for (std::size_t j = i + 1; j < wires.size() && !joined; ++j) {
        KorBrWire* wj = wires[j];
        if (wj == wi || is_closed(wj, tolerance)) continue;
        KorBrVertex *a0, *a1, *b0, *b1;
        Kor3dPoint pa0, pa1, pb0, pb1;
        if (!wire_ends(wi, a0, a1, pa0, pa1) || !wire_ends(wj, b0, b1, pb0, pb1)) continue;
        // Which ends meet, in the order: end-start, end-end, start-end, start-start.
        int how = -1;
        if (pa1.distance(pb0) <= tolerance)
          how = 0;
        else if (pa1.distance(pb1) <= tolerance)
          how = 1;
        else if (pa0.distance(pb1) <= tolerance)
          how = 2;
        else if (pa0.distance(pb0) <= tolerance)
          how = 3;
        if (how < 0) continue;
        std::vector<KorBrEdge*> moved;
        for (std::size_t k = 0; k < wj->n_edges(); ++k) moved.push_back(wj->edge(k));
        const bool turn = how == 1 || how == 3;
        if (turn) std::vector<KorBrEdge*>(moved.rbegin(), moved.rend()).swap(moved);
        unify(moved, how == 0 ? b0 : how == 1 ? b1 : how == 2 ? b1 : b0, how <= 1 ? a1 : a0);
        if (how <= 1) {
          for (KorBrEdge* e : moved) wi->add_edge(e);
        } else {
          // In front of the wire, so that the chain still runs on.
          for (std::size_t k = 0; k < moved.size(); ++k) wi->insert_edge(k, moved[k]);
        }
        if (wi->vertex_tolerance() < wj->vertex_tolerance()) wi->set_vertex_tolerance(wj->vertex_tolerance());
        wi->evaluate_shape(false);
        if (recorder) recorder->record_dependency(wj, wi, KorObjectDependency::Merge);
        wires.remove(j);
        delete wj;
        joined = true;
      }
    }
  }
  return KorResult();
}
