// B-rep operations: geometry replacement, shells from faces with sewing,
// wires from curves, wire and face helpers.
#include "KorBrOperations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "KelCg.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrGeom.h"
#include "KorBrLoop.h"
#include "KorBrShell.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrUtils.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"

namespace {

// Replaces the geometry of faces, edges and directed edges, sews faces into shells, chains curves
// into wires, and offers helpers for wires and faces. The replacing functions take over the
// geometry passed to them and delete it when they refuse it, unless the target already holds it. A
// shell is built by checking its faces, checking the tolerance against the model, sewing,
// constructing and then orienting; sewing merges vertices before edges, because edges are matched
// by their shared vertices. Wires are first planned as chains of curve pieces, and topology is
// created only once all the chains are known.
bool inside_range(const KorCgCurveEval& c, const KorInterval& i) {
  if (c.periodic()) return true;
  const double pt = kor_br::par_tol(c.range());
  return !i.is_empty() && i.start() >= c.start_param() - pt && i.end() <= c.end_param() + pt;
}

// Gives an edge the space curve of a directed edge's surface curve and moves
// its vertices to the ends.
KorResult rebuild_edge_from(KorBrDirEdge* d, double tolerance) {
  KorBrEdge* e = d->edge();
  const KorBrSurfaceCurve* c = d->surface_curve(0);
  // A directed edge without an edge or without a surface curve has nothing to rebuild, which
  // counts as success.
  if (!e || !c) return KorResult();
  KorCgCurve* curve = nullptr;
  KorResult r = KorBrUtils::KorBrSurfaceCurve_Get3dCurve(c, d->interval(), tolerance, curve);
  if (r.failed()) return r;
  // The new curve runs with the directed edge; the edge runs against it when
  // the directed edge runs against the edge.
  e->attach_geometry(curve, d->interval());
  e->set_geometry_reversed_from_edge(d->reversed_from_edge());
  // The vertices are set from the edge's own start and end parameters, so this must follow the new
  // geometry and its direction flag, which decide where those ends lie.
  if (KorBrVertex* v = e->start_vertex()) v->set_geometry(curve->position(e->start_param()));
  if (KorBrVertex* v = e->end_vertex()) v->set_geometry(curve->position(e->end_param()));
  return KorResult();
}

double face_size(const KorBrFace* face) {
  const KorCgSurface* s = face->geometry();
  if (!s) return 1.0;
  const double d = s->bbox().diagonal().length();
  // An empty or unbounded box gives a zero or non-finite diagonal; 1.0 then keeps the tolerances
  // derived from the size usable.
  return (d > 0.0 && std::isfinite(d)) ? d : 1.0;
}

}  // namespace

// ---- geometry replacement

KorResult KorBr_replace_geometry(KorBrFace* face, KorCgSurface* surface, bool update_topology) {
  if (!face || !surface || !surface->is_valid()) {
    // The refused surface is deleted here, but not when it is the one the face already holds, as
    // that would leave the face with a dangling pointer.
    if (!face || surface != face->geometry()) delete surface;
    return kor_br::fail("KorBr_replace_geometry: no face, or no valid surface");
  }
  KorCgSurface* old = face->geometry();
  if (surface != old) {
    if (face->natural_boundary() && old) {
      // Map the boundary curves linearly from the old uv box onto the new one.
      const KorUVPar a0 = old->uv_min(), a1 = old->uv_max(), b0 = surface->uv_min(), b1 = surface->uv_max();
      // Equal boxes need no mapping, and an old box without width in u or v would lead to a
      // division by zero below.
      if (!(a0 == b0 && a1 == b1) && a1.u() > a0.u() && a1.v() > a0.v()) {
        KorArray<KorBrDirEdge*> diredges;
        face->get_diredges(diredges);
        for (KorBrDirEdge* d : diredges) {
          KorBrSurfaceCurve* c = d->surface_curve(0);
          // Only curves that lie on the old surface have parameters in its uv box. This runs
          // before the new surface is attached, while the references still name the old one.
          if (!c || c->surface_ref() != old) continue;
          for (std::size_t k = 0; k < c->n_control_points(); ++k) {
            const KorUVPar p = c->control_point(k);
            // The relative position in the box is kept. With u running from 0 to 2 before and from
            // 10 to 20 now, u = 0.5 becomes 10 + 0.25 * 10 = 12.5.
            c->set_control_point(k, KorUVPar(b0.u() + (p.u() - a0.u()) / (a1.u() - a0.u()) * (b1.u() - b0.u()),
                                             b0.v() + (p.v() - a0.v()) / (a1.v() - a0.v()) * (b1.v() - b0.v())));
          }
        }
      }
    }
    face->attach_geometry(surface);
  }
  if (update_topology) {
    // The fit tolerance grows with the face: a diagonal of 500 gives 0.0005. An edge with a looser
    // check tolerance uses its own.
    const double tol = 1e-6 * face_size(face);
    KorArray<KorBrDirEdge*> diredges;
    face->get_diredges(diredges);
    KorArray<KorBrEdge*> done;
    for (KorBrDirEdge* d : diredges) {
      KorBrEdge* e = d->edge();
      // An edge used twice by this face is rebuilt once, from the first directed edge that reaches
      // it.
      if (!e || done.contains(e)) continue;
      done.append(e);
      KorResult r = rebuild_edge_from(d, std::max(e->check_tolerance(), tol));
      if (r.failed()) return r;
    }
  }
  face->invalidate_cache();
  return KorResult();
}

KorResult KorBr_replace_geometry(KorBrEdge* edge, KorCgCurve* curve, const KorInterval& range, bool update_vertices) {
  if (!edge || !curve || !curve->is_valid() || !inside_range(*curve, range)) {
    // Ownership is as for surfaces: a refused curve is deleted unless it is the edge's present
    // geometry.
    if (!edge || curve != edge->geometry()) delete curve;
    return kor_br::fail("KorBr_replace_geometry: no edge, no valid curve, or a range outside the curve");
  }
  edge->attach_geometry(curve, range);
  if (update_vertices) {
    if (KorBrVertex* v = edge->start_vertex()) v->set_geometry(curve->position(edge->start_param()));
    if (KorBrVertex* v = edge->end_vertex()) v->set_geometry(curve->position(edge->end_param()));
  }
  return KorResult();
}

KorResult KorBr_replace_geometry(KorBrEdge* edge, KorCgCurve* curve, bool update_vertices) {
  // A null curve has no range to read; the empty one stands in until the called function refuses
  // the null curve.
  const KorInterval range = curve ? curve->range() : KorInterval();
  return KorBr_replace_geometry(edge, curve, range, update_vertices);
}

KorResult KorBr_replace_geometry(KorBrDirEdge* diredge, KorBrSurfaceCurve* curve, const KorInterval& interval,
                                 bool update_edge) {
  if (!diredge || !curve || !curve->uv_curve().is_valid() || !inside_range(*curve, interval)) {
    if (!diredge || curve != diredge->surface_curve(0)) delete curve;
    return kor_br::fail("KorBr_replace_geometry: no directed edge, no valid surface curve, or an interval outside it");
  }
  // A curve that names no surface is taken to lie on the directed edge's surface. This is set
  // before attaching, so the curve is complete by then.
  if (!curve->surface_ref()) curve->set_surface_ref(diredge->surface());
  // Passing the curve already attached is allowed and changes just the interval and what depends
  // on it.
  if (curve != diredge->surface_curve(0)) {
    KorResult r = diredge->attach_geometry(curve, 0);
    if (r.failed()) {
      delete curve;
      return r;
    }
  }
  diredge->set_interval(interval);
  diredge->set_tol_dig(nullptr);
  if (KorBrFace* f = diredge->face()) {
    // A changed boundary curve is no longer the surface's natural boundary.
    f->set_natural_boundary(false);
    f->invalidate_cache();
  }
  // The edge's space curve is derived again from the new surface curve and interval, so this step
  // must come after both are set.
  if (update_edge && diredge->edge()) {
    double tol = diredge->edge()->check_tolerance();
    if (const KorBrFace* f = diredge->face()) tol = std::max(tol, 1e-6 * face_size(f));
    return rebuild_edge_from(diredge, tol);
  }
  return KorResult();
}

// ---- shells

namespace {

// Whether curve b follows curve a within tol at n inner points of a.
bool curves_agree(const KorBrEdge* a, const KorBrEdge* b, double tol, int n) {
  const KorCgCurve* ca = a->geometry();
  const KorCgCurve* cb = b->geometry();
  if (!ca || !cb) return false;
  for (int k = 1; k <= n; ++k) {
    // The fractions leave out the ends, which the merged vertices already cover. With n = 5 and a
    // range from 0 to 6, the parameters 1, 2, 3, 4 and 5 are tested.
    const double t = a->range().param(k / (n + 1.0));
    double d = 0.0;
    kor_br::closest_param(*cb, b->range(), ca->position(t), &d);
    if (d > tol) return false;
  }
  return true;
}

// Whether b runs the same way as a (compared on the edges' directions).
bool same_direction(const KorBrEdge* a, const KorBrEdge* b) {
  // Open edges are compared by vertex identity, which is enough because the caller has merged the
  // vertices and matched both edges by the same pair of them.
  if (!a->is_closed()) return a->start_vertex() == b->start_vertex();
  // Closed edges: compare the points a third along each edge.
  const KorCgCurve* ca = a->geometry();
  const KorCgCurve* cb = b->geometry();
  // The parameters are a third along the edge, not along the curve: for a range from 0 to 3 this
  // is 1, or 2 when the geometry runs against the edge. The middle would not do, since both
  // directions pass it at the same place.
  const double ta = a->geometry_reversed_from_edge() ? a->range().param(2.0 / 3.0) : a->range().param(1.0 / 3.0);
  const double tb = b->geometry_reversed_from_edge() ? b->range().param(2.0 / 3.0) : b->range().param(1.0 / 3.0);
  const double tb2 = b->geometry_reversed_from_edge() ? b->range().param(1.0 / 3.0) : b->range().param(2.0 / 3.0);
  const Kor3dPoint pa = ca->position(ta);
  // The nearer of b's two points tells the direction: b's first third lies close to a's when both
  // run alike, and b's second third does when they run against each other.
  return pa.distance(cb->position(tb)) <= pa.distance(cb->position(tb2));
}

}  // namespace

KorBrSewing KorBr_sew_faces(const KorArray<KorBrFace*>& faces, double tolerance, int check_points,
                            bool non_manifold_edges, bool only_free_edges) {
  KorBrSewing sewing;
  KorArray<KorBrEdge*> edges, face_edges;
  // The sets only tell what has been seen; the arrays keep the order of the faces, and that order
  // decides which vertex or edge survives a merge.
  std::unordered_set<const KorBrEdge*> edge_seen;
  for (const KorBrFace* f : faces) {
    f->get_edges(face_edges);
    for (KorBrEdge* e : face_edges)
      if (edge_seen.insert(e).second) edges.append(e);
  }
  KorArray<KorBrVertex*> vertices;
  std::unordered_set<const KorBrVertex*> vertex_seen;
  for (const KorBrEdge* e : edges)
    for (KorBrVertex* v : {e->start_vertex(), e->end_vertex()})
      if (v && vertex_seen.insert(v).second) vertices.append(v);
  // Free edges (one use), before any sewing.
  std::unordered_set<const KorBrEdge*> free_edges;
  // The uses change as edges are merged, so the free edges are noted now. An edge that gains a
  // second use later still counts as free for the only_free_edges rule.
  for (const KorBrEdge* e : edges)
    if (e->n_diredges() == 1) free_edges.insert(e);

  // Vertices: the first of each cluster of coincident vertices stays. The
  // kept vertices go into a spatial hash of cell size the tolerance: a vertex
  // looks at those of its cell and the 26 around it, and the first kept
  // within the tolerance in keeping order wins.
  std::unordered_map<const KorBrVertex*, KorBrVertex*> rep;
  KorArray<KorBrVertex*>& kept = sewing.vertices;
  // The cell is never so small against the coordinates that a cell index
  // leaves the integers (a larger cell only puts more vertices in one cell);
  // a vertex that is not finite merges with nothing.
  double far_coordinate = 0.0;
  for (const KorBrVertex* v : vertices)
    if (v->geometry_attached())
      for (const double c : {v->geometry().x(), v->geometry().y(), v->geometry().z()})
        if (std::isfinite(c)) far_coordinate = std::max(far_coordinate, std::fabs(c));
  // The factor 2^-60 keeps the quotient of coordinate and cell size at about 2^60 or less, within
  // a 64-bit integer. At ordinary scales the tolerance is larger and sets the cell size.
  const double cell = std::max(tolerance > 0.0 && std::isfinite(tolerance) ? tolerance : 1.0, far_coordinate * 0x1p-60);
  // Rounding down keeps cells equally wide on both sides of zero. With a cell of 0.01, x = 0.029
  // falls in cell 2 and x = 0.031 in cell 3, so close points can be split and the neighbours must
  // be searched.
  const auto cell_of = [cell](double x) { return static_cast<long long>(std::floor(x / cell)); };
  const auto key_of = [](long long i, long long j, long long k) {
    // Different cells may share a key. That costs extra comparisons but merges nothing wrongly,
    // since the distance is tested for each candidate; unsigned arithmetic lets the products wrap
    // around.
    return (static_cast<unsigned long long>(i) * 73856093ULL) ^ (static_cast<unsigned long long>(j) * 19349663ULL) ^
           (static_cast<unsigned long long>(k) * 83492791ULL);
  };
  std::unordered_map<unsigned long long, std::vector<std::size_t>> grid;
  for (KorBrVertex* v : vertices) {
    KorBrVertex* r = v;
    if (v->geometry_attached() && std::isfinite(v->geometry().x()) && std::isfinite(v->geometry().y()) &&
        std::isfinite(v->geometry().z())) {
      const Kor3dPoint& p = v->geometry();
      const long long ci = cell_of(p.x()), cj = cell_of(p.y()), ck = cell_of(p.z());
      std::size_t best = kept.size();
      for (long long di = -1; di <= 1; ++di)
        for (long long dj = -1; dj <= 1; ++dj)
          for (long long dk = -1; dk <= 1; ++dk) {
            const auto found = grid.find(key_of(ci + di, cj + dj, ck + dk));
            if (found == grid.end()) continue;
            // The smallest index wins, not the smallest distance, so the result does not depend on
            // the order in which cells are visited. Only kept vertices are compared: at x = 0,
            // 0.008 and 0.016 with tolerance 0.01, the second joins the first, but the third stays
            // because it is 0.016 from the first.
            for (std::size_t at : found->second)
              if (at < best && kept[at]->geometry().distance(p) <= tolerance) best = at;
          }
      if (best < kept.size()) r = kept[best];
      // The index is stored before the vertex is appended below, so the present size is exactly
      // the position it will get.
      if (r == v) grid[key_of(ci, cj, ck)].push_back(kept.size());
    }
    if (r == v) kept.append(v);
    rep[v] = r;
  }
  for (KorBrEdge* e : edges) {
    for (bool at_end : {false, true}) {
      // The vertices are exchanged on all edges before any edge is matched, as the lookup below
      // relies on coincident ends being the same vertex.
      KorBrVertex* v = e->vertex(at_end);
      if (v && rep[v] != v) e->attach_vertex(rep[v], at_end);
    }
  }

  // Edges: an edge between the same vertices as an earlier one whose curve
  // agrees with it is replaced by that one, unless that would make it
  // non-manifold where this is not permitted. Kept edges are looked up by
  // their (unordered) pair of end vertices.
  KorArray<KorBrEdge*>& kept_edges = sewing.edges;
  using VertexPair = std::pair<const KorBrVertex*, const KorBrVertex*>;
  const auto pair_key = [](const KorBrEdge* e) {
    const KorBrVertex* a = e->start_vertex();
    const KorBrVertex* b = e->end_vertex();
    // The smaller address comes first, so edges running in opposite directions between the same
    // vertices get the same key.
    return a < b ? VertexPair(a, b) : VertexPair(b, a);
  };
  struct VertexPairHash {
    std::size_t operator()(const VertexPair& p) const {
      return std::hash<const void*>()(p.first) * 31u ^ std::hash<const void*>()(p.second);
    }
  };
  std::unordered_map<VertexPair, std::vector<KorBrEdge*>, VertexPairHash> by_pair;
  for (KorBrEdge* e : edges) {
    KorBrEdge* match = nullptr;
    bool refused = false;
    const bool sewable = !only_free_edges || free_edges.count(e) > 0;
    if (!e->is_degenerated() && sewable) {
      // Several kept edges can share a pair, such as two arcs of one circle, so each candidate's
      // curve is compared as well.
      for (KorBrEdge* k : by_pair[pair_key(e)]) {
        if (k->is_degenerated() || (only_free_edges && free_edges.count(k) == 0) ||
            !curves_agree(e, k, tolerance, check_points))
          continue;
        // The counts are current and include uses already merged in. A kept edge with one use
        // accepts a second, 1 + 1 = 2; a third would make 3 and is refused unless non-manifold
        // edges are permitted.
        if (k->n_diredges() + e->n_diredges() > 2 && !non_manifold_edges) {
          refused = true;
          if (!sewing.non_manifold_edges.contains(k)) sewing.non_manifold_edges.append(k);
          continue;
        }
        match = k;
        break;
      }
    }
    if (!match) {
      // A refusal counts only when no later candidate took the edge. The edge then stays and
      // becomes a candidate itself, so a fourth coincident edge can pair with the refused third
      // one.
      if (refused) ++sewing.refused_edges;
      kept_edges.append(e);
      by_pair[pair_key(e)].push_back(e);
      continue;
    }
    // The direction is compared while e still has its uses; after they have moved, e may be gone.
    const bool same = same_direction(match, e);
    KorArray<KorBrDirEdge*> uses;
    // The uses are copied first because attaching them to another edge changes e's own list during
    // the walk.
    for (std::size_t i = 0; i < e->n_diredges(); ++i) uses.append(e->diredge(i));
    for (KorBrDirEdge* d : uses) {
      // When the kept edge runs the other way, the flag is turned so that the directed edge itself
      // keeps its direction.
      if (!same) d->set_reversed_from_edge(!d->reversed_from_edge());
      d->attach_edge(match);  // the last change lets go of e
    }
  }
  return sewing;
}

KorResult KorBr_check_sewing_scale(const KorArray<KorBrFace*>& faces, double tolerance, bool* outside_model) {
  // The flag lets a caller tell a face outside the model space from a tolerance that is too large;
  // both return a failure.
  if (outside_model) *outside_model = false;
  const auto outside = [outside_model](std::size_t i) {
    if (outside_model) *outside_model = true;
    return kor_br::fail("face " + std::to_string(i) + " lies outside the model space");
  };
  const double extent = Kor3dResObj::model_extent();
  // The comparisons are written in negated form so that a tolerance that is not a number fails as
  // well.
  if (!(tolerance >= 0.0) || !(tolerance < extent))
    return kor_br::fail("the tolerance " + std::to_string(tolerance) + " is not small against the model space");
  KorArray<KorBrEdge*> edges;
  std::vector<const KorBrVertex*> vs;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const KorBrFace* f = faces[i];
    if (!f) continue;
    const Kor3dBBox box = f->bbox();
    if (!box.is_empty()) {
      const Kor3dPoint& lo = box.min();
      const Kor3dPoint& hi = box.max();
      if (!(std::fabs(lo.x()) <= extent && std::fabs(lo.y()) <= extent && std::fabs(lo.z()) <= extent &&
            std::fabs(hi.x()) <= extent && std::fabs(hi.y()) <= extent && std::fabs(hi.z()) <= extent))
        return outside(i);
    }
    f->get_edges(edges);
    // Vertices are gathered face by face: merging across faces is the purpose of sewing, while
    // merging two of the same face would collapse part of it.
    vs.clear();
    for (const KorBrEdge* e : edges)
      for (const KorBrVertex* v : {e->start_vertex(), e->end_vertex()})
        if (v && v->geometry_attached() && std::find(vs.begin(), vs.end(), v) == vs.end()) vs.push_back(v);
    for (const KorBrVertex* v : vs)
      if (v->geometry().out_of_range()) return outside(i);
    // Pairs closer than the tolerance in x first, then in space.
    std::sort(vs.begin(), vs.end(),
              [](const KorBrVertex* a, const KorBrVertex* b) { return a->geometry().x() < b->geometry().x(); });
    // Sorting by x lets the inner loop stop early, since the distance is at least the difference
    // in x. With tolerance 0.5 and x = 0, 0.3 and 2, the first vertex is measured against the
    // second, and the loop ends at the third.
    for (std::size_t a = 0; a < vs.size(); ++a)
      for (std::size_t b = a + 1; b < vs.size() && vs[b]->geometry().x() - vs[a]->geometry().x() <= tolerance; ++b) {
        const double d = vs[a]->geometry().distance(vs[b]->geometry());
        // Vertices within the point tolerance count as coincident already and are no objection;
        // only pairs that are truly apart and would still be merged are.
        if (d > Kor3dResObj::same_point_tol() && d <= tolerance) {
          char text[200];
          std::snprintf(text, sizeof text,
                        "the tolerance %.6g is not small against the model: it would merge two vertices of face %zu "
                        "that lie %.6g apart",
                        tolerance, i, d);
          return kor_br::fail(text);
        }
      }
  }
  return KorResult();
}

KorResult KorBr_CreateShell(const KorArray<KorBrFace*>& faces, KorBrShell*& shell, const KorBrShellOptions* options) {
  // The result is null until the very end, so a caller never receives a partly built shell.
  shell = nullptr;
  const KorBrShellOptions defaults;
  const KorBrShellOptions& o = options ? *options : defaults;
  if (faces.is_empty()) return kor_br::fail("KorBr_CreateShell: no faces");
  if (!(o.tolerance >= 0.0) || !std::isfinite(o.tolerance))
    return kor_br::fail("KorBr_CreateShell: negative or non-finite tolerance");
  // All the faces are checked before anything is changed, because sewing alters their edges and
  // vertices in place.
  for (std::size_t i = 0; i < faces.size(); ++i) {
    if (!faces[i]) return kor_br::fail("KorBr_CreateShell: face " + std::to_string(i) + " is null");
    for (std::size_t j = 0; j < i; ++j)
      if (faces[j] == faces[i]) return kor_br::fail("KorBr_CreateShell: face " + std::to_string(i) + " is repeated");
    if (faces[i]->shell()) return kor_br::fail("KorBr_CreateShell: face " + std::to_string(i) + " belongs to a shell");
    KorResult r = faces[i]->check_validity();
    if (r.failed()) return kor_br::fail("KorBr_CreateShell: face " + std::to_string(i) + ": " + r.message().c_str());
  }
  // The kernel's point tolerance is the lower limit, so a tolerance of 0 still joins coincident
  // edges.
  const double tol = std::max(o.tolerance, Kor3dResObj::same_point_tol());
  if (o.sew) {
    KorResult r = KorBr_check_sewing_scale(faces, tol);
    if (r.failed()) return kor_br::fail(std::string("KorBr_CreateShell: ") + r.message().c_str());
    KorBr_sew_faces(faces, tol, 5);
  }
  KorBrShell* s = new KorBrShell(faces, tol, tol);
  if (o.orientate) {
    KorResult r = s->orientate_normal(o.orientation_mode);
    if (r.failed()) {
      // The faces are taken out before the shell is deleted, so they stay with the caller. Sewing
      // already done is not undone.
      for (KorBrFace* f : faces) s->remove_face(f);
      delete s;
      return r;
    }
  }
  s->evaluate_shape();
  shell = s;
  return KorResult();
}

KorResult KorBr_CreateShell(KorBrFace* face, KorBrShell*& shell, const KorBrShellOptions* options) {
  KorArray<KorBrFace*> faces;
  faces.append(face);
  // A null face needs no test here; the list version refuses it as face 0.
  return KorBr_CreateShell(faces, shell, options);
}

// ---- wires

namespace {

// One curve of a chain with its direction of travel. The curve itself is never turned; the flag
// only swaps which end comes first.
struct Piece {
  KorCgCurve* curve;
  bool reversed;  // traversed from the curve's end to its start
  Kor3dPoint first() const { return reversed ? curve->end_position() : curve->start_position(); }
  Kor3dPoint last() const { return reversed ? curve->start_position() : curve->end_position(); }
};

// Tries to put the curve at one end of the chain; true when it fits.
bool attach_piece(std::vector<Piece>& chain, KorCgCurve* c, double tol) {
  const Kor3dPoint s = chain.front().first(), e = chain.back().last();
  const Kor3dPoint cs = c->start_position(), ce = c->end_position();
  // The end of the chain is tried before its start, and the curve's own direction before the
  // reverse. For a chain ending at x = 1, a curve from 2 to 1 is appended reversed, and the chain
  // then ends at 2.
  if (cs.distance(e) <= tol) {
    chain.push_back(Piece{c, false});
  } else if (ce.distance(e) <= tol) {
    chain.push_back(Piece{c, true});
  } else if (ce.distance(s) <= tol) {
    // At the front the roles are swapped: the curve must finish where the chain begins, so one
    // that ends there goes in forward and one that starts there goes in reversed.
    chain.insert(chain.begin(), Piece{c, false});
  } else if (cs.distance(s) <= tol) {
    chain.insert(chain.begin(), Piece{c, true});
  } else {
    return false;
  }
  return true;
}

KorBrWire* make_wire(const std::vector<Piece>& chain, double tol) {
  const std::size_t n = chain.size();
  KorArray<KorBrVertex*> vertices;
  vertices.append(new KorBrVertex(chain[0].first(), tol));
  for (std::size_t i = 0; i < n; ++i) {
    // The last piece reuses the first vertex when it comes back to it, so a closed wire shares one
    // vertex instead of having two at the same place. The list has n + 1 entries in either case.
    const bool closes = i + 1 == n && chain[i].last().distance(chain[0].first()) <= tol &&
                        (n > 1 || chain[i].last().distance(chain[i].first()) <= tol);
    vertices.append(closes ? vertices[0] : new KorBrVertex(chain[i].last(), tol));
  }
  auto* wire = new KorBrWire(tol);
  for (std::size_t i = 0; i < n; ++i) {
    const Piece& p = chain[i];
    KorBrVertex* a = vertices[i];
    KorBrVertex* b = vertices[i + 1];
    // The edge runs with its curve even when the chain travels it backwards, so a reversed piece
    // swaps its two vertices.
    auto* edge = new KorBrEdge(p.curve, p.curve->range(), false, p.reversed ? b : a, p.reversed ? a : b, tol);
    wire->add_edge(edge);
  }
  // Vertices that no edge took (none expected) go here.
  for (KorBrVertex* v : vertices)
    if (v->n_refs() == 0 && v->n_edges() == 0) delete v;
  wire->evaluate_shape(false);
  return wire;
}

}  // namespace

KorResult KorBr_CreateWires(const KorArray<KorCgCurve*>& curves, KorArray<KorBrWire*>& wires, double tolerance,
                            int sorter) {
  if (curves.is_empty()) return kor_br::fail("KorBr_CreateWires: no curves");
  if (!(tolerance >= 0.0) || !std::isfinite(tolerance))
    return kor_br::fail("KorBr_CreateWires: negative or non-finite tolerance");
  for (std::size_t i = 0; i < curves.size(); ++i)
    if (!curves[i] || !curves[i]->is_valid())
      return kor_br::fail("KorBr_CreateWires: curve " + std::to_string(i) + " is null or not valid");
  // Each curve goes into an edge of its own, so a curve listed twice would be shared by two edges.
  for (std::size_t i = 0; i < curves.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (curves[i] == curves[j]) return kor_br::fail("KorBr_CreateWires: a curve is listed twice");
  const double tol = std::max(tolerance, Kor3dResObj::same_point_tol());
  std::vector<std::vector<Piece>> chains;
  // Sorter 1 searches all unused curves for each chain; other values keep the given order and try
  // only the latest chain. For curves 0 to 1, 5 to 6 and 1 to 2, sorter 1 gives two wires and the
  // others give three.
  if (sorter == 1) {
    std::vector<bool> used(curves.size(), false);
    for (std::size_t start = 0; start < curves.size(); ++start) {
      if (used[start]) continue;
      used[start] = true;
      std::vector<Piece> chain{Piece{curves[start], false}};
      bool grew = true;
      while (grew) {
        grew = false;
        // The search starts again at the first curve after each addition, since the new end may
        // fit a curve that was passed over before.
        for (std::size_t i = 0; i < curves.size() && !grew; ++i) {
          if (used[i]) continue;
          // Stop at a closed chain.
          if (chain.back().last().distance(chain.front().first()) <= tol && chain.size() > 1) break;
          if (attach_piece(chain, curves[i], tol)) {
            used[i] = true;
            grew = true;
          }
        }
      }
      chains.push_back(std::move(chain));
    }
  } else {
    for (KorCgCurve* c : curves) {
      if (!chains.empty()) {
        std::vector<Piece>& chain = chains.back();
        const bool closed = chain.size() > 1 && chain.back().last().distance(chain.front().first()) <= tol;
        if (!closed && attach_piece(chain, c, tol)) continue;
      }
      chains.push_back(std::vector<Piece>{Piece{c, false}});
    }
  }
  // The wires are added to those already in the array, and only after every check has passed, so a
  // failure leaves the array unchanged.
  for (const auto& chain : chains) wires.append(make_wire(chain, tol));
  return KorResult();
}

KorResult KorBr_get_wire_end_vertices(const KorBrWire* wire, KorBrVertex*& start, KorBrVertex*& end) {
  start = end = nullptr;
  if (!wire || wire->n_edges() == 0) return kor_br::fail("KorBr_get_wire_end_vertices: no wire or no edges");
  start = wire->start_vertex();
  end = wire->end_vertex();
  return KorResult();
}

bool KorBr_is_forward_edge(const KorBrEdge* edge, const KorBrWire* wire) {
  if (!edge || !wire) return false;
  const long at = wire->index_of(edge);
  // An edge that is not in the wire gives false, the same answer as one that runs backward in it.
  return at >= 0 && wire->is_forward(static_cast<std::size_t>(at));
}

KorResult KorBr_rotate_closed_wire(KorBrWire* wire, const KorBrVertex* vertex) {
  if (!wire) return kor_br::fail("KorBr_rotate_closed_wire: no wire");
  // The shape is evaluated anew instead of relying on an earlier result, as only a closed wire can
  // start at another vertex without a break.
  if (wire->evaluate_shape(false) != KorBrWire::Closed)
    return kor_br::fail("KorBr_rotate_closed_wire: the wire is not closed");
  // Without a vertex, the call only confirms that the wire is closed.
  if (!vertex) return KorResult();
  KorArray<bool> senses;
  wire->get_senses(senses);
  for (std::size_t i = 0; i < wire->n_edges(); ++i) {
    // This picks the vertex at which the wire enters the edge: the start vertex of a forward edge,
    // the end vertex of a reversed one.
    if (wire->edge(i)->vertex(!senses[i]) == vertex) return wire->rotate(i);
  }
  return kor_br::fail("KorBr_rotate_closed_wire: the wire does not pass the vertex");
}

// ---- faces

bool KorBr_face_is_trimmed_at_isocurves(const KorBrFace* face, KorInterval& u, KorInterval& v, bool accept_natural) {
  if (!face || !face->geometry()) return false;
  if (face->natural_boundary()) {
    // u and v are written only when the answer is true; on false they keep the caller's values.
    if (!accept_natural) return false;
    u = face->geometry()->range_u();
    v = face->geometry()->range_v();
    return true;
  }
  if (face->n_boundaries() != 1) return false;
  const KorBrBoundary* b = face->boundary(0);
  // A second loop means the face is not a plain uv rectangle.
  if (!b->loop1() || b->loop2()) return false;
  KorInterval bu, bv;
  if (face->get_uv_ranges(bu, bv).failed()) return false;
  // The tolerance follows the longer uv range but is at least 1e-9; a range of length 200 gives
  // 2e-7.
  const double tol = 1e-9 * std::max({1.0, bu.length(), bv.length()});
  const KorBrLoop* l = b->loop1();
  for (std::size_t i = 0; i < l->n_diredges(); ++i) {
    const KorBrSurfaceCurve* c = l->diredge(i)->surface_curve(0);
    if (!c) return false;
    const KorBrSrfCrvIsoKind kind = c->compute_iso_kind(tol);
    if (kind == KorBrSrfCrvNoIso || kind == KorBrSrfCrvIsoUndefined) return false;
    const KorUVPar p = c->control_point(0);
    // One control point is enough, because the curve has just been found to keep this parameter
    // constant within the tolerance. It must lie on a side of the uv box; an isocurve through the
    // interior, as in an L-shaped trim, is refused.
    if (kind == KorBrSrfCrvIsoU) {
      if (std::fabs(p.u() - bu.start()) > tol && std::fabs(p.u() - bu.end()) > tol) return false;
    } else {
      if (std::fabs(p.v() - bv.start()) > tol && std::fabs(p.v() - bv.end()) > tol) return false;
    }
  }
  u = bu;
  v = bv;
  return true;
}

KorResult KorBr_resize_planar_face(KorBrFace* face, const Kor3dBBox& box) {
  if (!face || !face->natural_boundary())
    return kor_br::fail("KorBr_resize_planar_face: not a face with natural boundary");
  auto* plane = dynamic_cast<KorCgPlane*>(face->geometry());
  if (!plane) return kor_br::fail("KorBr_resize_planar_face: the face does not lie on a plane");
  if (box.is_empty()) return kor_br::fail("KorBr_resize_planar_face: the box is empty");
  const Kor3dVector a = plane->u_axis(), b = plane->v_axis();
  // These are the dot products of the axes. Solving with them gives correct parameters even when
  // the axes are not of unit length or not perpendicular; det is zero when they are parallel.
  const double aa = a % a, ab = a % b, bb = b % b, det = aa * bb - ab * ab;
  if (!(std::fabs(det) > 0.0)) return kor_br::fail("KorBr_resize_planar_face: degenerate plane");
  KorInterval u, v;
  for (int i = 0; i < 8; ++i) {
    // The three bits of i choose the corner: i = 5 takes the largest x, the smallest y and the
    // largest z.
    const Kor3dPoint c((i & 1) ? box.max().x() : box.min().x(), (i & 2) ? box.max().y() : box.min().y(),
                       (i & 4) ? box.max().z() : box.min().z());
    const Kor3dVector d = c - plane->basepoint();
    const double da = d % a, db = d % b;
    // For axes (2,0,0) and (0,1,0), det is 4. A corner offset of (6,3,5) has da = 12 and db = 3,
    // hence u = 12 * 1 / 4 = 3 and v = 3 * 4 / 4 = 3; the offset along the normal drops out.
    u.include((da * bb - db * ab) / det);
    v.include((db * aa - da * ab) / det);
  }
  // A box that is flat in the wrong direction, such as one without x extent over the xy plane,
  // leaves no area for the face.
  if (!(u.length() > 0.0) || !(v.length() > 0.0))
    return kor_br::fail("KorBr_resize_planar_face: the box projects onto a line or a point");
  // The plane is changed in place, and the boundary is rebuilt afterwards because its curves still
  // follow the old uv range.
  KorResult r = plane->trim_extend(u, v);
  if (r.failed()) return r;
  return face->rebuild_natural_boundary();
}

KorResult KorBr_get_curve3d_from_diredge(const KorBrDirEdge* diredge, double tolerance, KorCgCurve*& curve) {
  curve = nullptr;
  if (!diredge) return kor_br::fail("KorBr_get_curve3d_from_diredge: no directed edge");
  const KorBrEdge* e = diredge->edge();
  if (e && e->geometry()) {
    const KorCgCurve* c = e->geometry();
    KorCgCurve* copy = nullptr;
    const KorInterval r = e->range();
    // When the edge uses the whole curve no trimming is needed: copy stays null here and a plain
    // clone is made below.
    KorResult res = (r.start() <= c->start_param() && r.end() >= c->end_param())
                        ? KorResult()
                        : KelCgCurveParamTrafo(c, r.start(), r.end(), copy);
    if (res.failed()) return res;
    if (!copy) copy = c->clone();
    // The copy runs with the edge's geometry; turn it when the directed edge
    // runs the other way.
    const bool against = diredge->reversed_from_edge() != e->geometry_reversed_from_edge();
    if (against) {
      res = copy->reverse();
      if (res.failed()) {
        delete copy;
        return res;
      }
    }
    // The caller receives a curve of its own; the edge's geometry is not touched.
    curve = copy;
    return KorResult();
  }
  // Without a space curve on the edge, one is approximated from the surface curve; the tolerance
  // matters only on this path.
  return KorBrUtils::KorBrSurfaceCurve_Get3dCurve(diredge->surface_curve(0), diredge->interval(), tolerance, curve);
}
