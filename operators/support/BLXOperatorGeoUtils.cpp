// Geometric tests on host bodies: continuity of shells and the position of a
// cell picked by a reference.
#include "BLXOperatorGeoUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "BLXKorBody.h"
#include "KorBrContainer.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorCgCurve.h"
#include "KorCgSurface.h"

namespace {

// Answers two questions about host bodies by measuring: do the faces of a shell meet along their
// edges, and where in a list of bodies does a referenced cell sit. Both rest on the curve and
// surface distance functions, which sample coarsely for a start and then refine. For the second
// question pick reduces the reference to a face, an edge and a point, which are then compared with
// each cell in turn. The constant here is the match limit for cells and the smallest tolerance
// used in the shell test.
constexpr double kSameCell = 1e-6;

// Distance from a point to a curve over a parameter range: 33 samples, then
// Newton steps on (C(t) - p) . C'(t) = 0 kept inside the range.
double curve_distance(const KorCgCurve& curve, double t0, double t1, const Kor3dPoint& p) {
  // std::clamp below needs its lower bound first, so a range given backwards is turned round.
  if (t1 < t0) std::swap(t0, t1);
  double best_t = t0, best = std::numeric_limits<double>::infinity();
  for (int k = 0; k <= 32; ++k) {
    const double t = t0 + (t1 - t0) * k / 32.0;
    const double d = (curve.position(t) - p).length();
    if (d < best) best = d, best_t = t;
  }
  // The best sample chooses which part of the curve is refined; the steps alone would only settle
  // near wherever they began.
  double t = best_t;
  for (int it = 0; it < 20; ++it) {
    Kor3dPoint c;
    Kor3dVector d1;
    curve.evaluate(t, KorEvalFromRight, &c, &d1);
    // The second-derivative term is left out of the step, so first derivatives are enough and the
    // denominator cannot be negative. For C(t) = (t, 0, 0), p = (3, 4, 0) and t = 0, the step is 3
    // and the distance found is 4.
    const double denominator = d1 % d1;
    if (denominator <= 0.0) break;
    t = std::clamp(t - ((c - p) % d1) / denominator, t0, t1);
  }
  // No step is tested for improvement, so the best sample is kept as an upper bound on the answer.
  return std::min(best, (curve.position(t) - p).length());
}

// Distance from a point to a surface over its uv box: 9 x 9 samples, then
// Gauss-Newton steps kept inside the box.
double surface_distance(const KorCgSurfaceEval& surface, const Kor3dPoint& p) {
  const KorUVPar lo = surface.uv_min(), hi = surface.uv_max();
  KorUVPar best_uv = lo;
  double best = std::numeric_limits<double>::infinity();
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j) {
      const KorUVPar uv(lo.u() + (hi.u() - lo.u()) * i / 8.0, lo.v() + (hi.v() - lo.v()) * j / 8.0);
      const double d = (surface.position(uv) - p).length();
      if (d < best) best = d, best_uv = uv;
    }
  double u = best_uv.u(), v = best_uv.v();
  for (int it = 0; it < 20; ++it) {
    Kor3dPoint s;
    Kor3dVector su, sv;
    surface.evaluate(KorUVPar(u, v), &s, &su, &sv);
    const Kor3dVector r = s - p;
    // These are the terms of the 2 x 2 normal equations for the step in u and v, solved below by
    // Cramer's rule.
    const double a = su % su, b = su % sv, c = sv % sv, ru = r % su, rv = r % sv;
    const double det = a * c - b * b;
    // The determinant vanishes where su and sv are parallel or zero, as at the pole of a sphere.
    // Written as a negated comparison, the test stops on NaN as well.
    if (!(std::fabs(det) > 0.0)) break;
    u = std::clamp(u - (c * ru - b * rv) / det, lo.u(), hi.u());
    // ru and rv were taken before u changed, so both steps belong to the same surface point.
    v = std::clamp(v - (a * rv - b * ru) / det, lo.v(), hi.v());
  }
  return std::min(best, (surface.position(KorUVPar(u, v)) - p).length());
}

// Faces are compared with the edge's curve, not directly with each other. The first sample outside
// the tolerance ends the test, and a shell without faces passes.
bool shell_continuous(const KorBrShell& shell) {
  for (std::size_t f = 0; f < shell.n_faces(); ++f) {
    KorArray<KorBrDirEdge*> diredges;
    shell.face(f)->get_diredges(diredges);
    for (const KorBrDirEdge* d : diredges) {
      const KorBrEdge* edge = d->edge();
      // Without a usable edge curve there is nothing to measure against, so such edges do not
      // count against the shell.
      if (!edge || edge->is_degenerated() || !edge->geometry()) continue;
      // The floor of 1e-6 keeps rounding from failing a shell whose stored tolerances are zero or
      // very small.
      const double tolerance = std::max({shell.edge_tolerance(), edge->tolerance(), kSameCell});
      for (std::size_t c = 0; c < d->n_surface_curves(); ++c) {
        const KorBrSurfaceCurve* curve = d->surface_curve(c);
        if (!curve) continue;
        const KorInterval range = curve->range();
        for (int k = 0; k <= 8; ++k) {
          const Kor3dPoint p = curve->position(range.start() + (range.end() - range.start()) * k / 8.0);
          if (curve_distance(*edge->geometry(), edge->range().start(), edge->range().end(), p) > tolerance)
            return false;
        }
      }
    }
  }
  return true;
}

bool faces_equal(const KorBrFace& reference, const KorBrFace& cell) {
  const KorUVPar lo = reference.uv_min(), hi = reference.uv_max();
  // A cheap rejection before up to 50 distance searches, 25 in each direction.
  if (!reference.bbox().intersects(cell.bbox(), kSameCell)) return false;
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j) {
      const KorUVPar uv(lo.u() + (hi.u() - lo.u()) * i / 4.0, lo.v() + (hi.v() - lo.v()) * j / 4.0);
      if (surface_distance(cell, reference.position(uv)) > kSameCell) return false;
    }
  // And the other way round, so that a part of a face does not pass for it.
  const KorUVPar clo = cell.uv_min(), chi = cell.uv_max();
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j) {
      const KorUVPar uv(clo.u() + (chi.u() - clo.u()) * i / 4.0, clo.v() + (chi.v() - clo.v()) * j / 4.0);
      if (surface_distance(reference, cell.position(uv)) > kSameCell) return false;
    }
  return true;
}

bool edges_equal(const KorBrEdge& reference, const KorBrEdge& cell) {
  Kor3dPoint a0, a1, b0, b1;
  if (!reference.start_point(a0) || !reference.end_point(a1) || !cell.start_point(b0) || !cell.end_point(b1))
    return false;
  // On a closed edge the start and end coincide, so both flags can be true.
  const bool same = (a0 - b0).length() <= kSameCell && (a1 - b1).length() <= kSameCell;
  const bool reversed = (a0 - b1).length() <= kSameCell && (a1 - b0).length() <= kSameCell;
  if (!same && !reversed) return false;
  const KorCgCurve* rc = reference.geometry();
  const KorCgCurve* cc = cell.geometry();
  if (!rc || !cc) return false;
  // The middle tells apart edges that share both ends, such as the two halves of a circle. It is
  // measured against the whole cell curve because the two edges may be parametrized differently.
  const Kor3dPoint middle = rc->position(0.5 * (reference.range().start() + reference.range().end()));
  return curve_distance(*cc, cell.range().start(), cell.range().end(), middle) <= kSameCell;
}

bool point_on_face(const Kor3dPoint& p, const KorBrFace& face) {
  return surface_distance(face, p) <= kSameCell;
}

bool point_on_edge(const Kor3dPoint& p, const KorBrEdge& edge) {
  return edge.geometry() && curve_distance(*edge.geometry(), edge.range().start(), edge.range().end(), p) <= kSameCell;
}

// What the reference gives: its first face, else its first edge, and a point.
struct Picked {
  // Both pointers are borrowed from the reference's container and are valid only as long as it is.
  const KorBrFace* face = nullptr;
  const KorBrEdge* edge = nullptr;
  bool has_point = false;
  Kor3dPoint point;
};

// Face, edge and point are each filled by the first member that offers one, so they may come from
// different members.
Picked pick(const KorBtContainer& container) {
  Picked picked;
  for (KorCgEntity* member : container) {
    if (!picked.face) {
      if (const KorBrShell* shell = KorBrShell::cast(member))
        picked.face = shell->face(0);
      else if (const KorBrFace* face = KorBrFace::cast(member))
        picked.face = face;
    }
    if (!picked.edge) {
      if (const KorBrWire* wire = KorBrWire::cast(member))
        picked.edge = wire->edge(0);
      else if (const KorBrEdge* edge = KorBrEdge::cast(member))
        picked.edge = edge;
    }
    if (!picked.has_point) {
      if (const KorBrVertex* vertex = KorBrVertex::cast(member)) {
        picked.point = vertex->geometry();
        picked.has_point = true;
      }
    }
  }
  // Done after the loop so that a vertex wins even when it follows the edge in the container.
  if (!picked.has_point && picked.edge) picked.has_point = picked.edge->start_point(picked.point);
  return picked;
}

}  // namespace

bool BLXOperatorGeoUtils::CheckContinuity(const BLXBody* object, int level) {
  const KorBtContainer* container = BLXGetBodyContainer(object);
  if (!container) return false;
  for (KorCgEntity* member : *container) {
    // A vertex is accepted too. An unknown member fails the body at every level.
    const bool known = KorBrShell::cast(member) || KorBrFace::cast(member) || KorBrWire::cast(member) ||
                       KorBrEdge::cast(member) || KorBrVertex::cast(member) ||
                       dynamic_cast<const KorCgSurface*>(member) || dynamic_cast<const KorCgCurve*>(member);
    if (!known) return false;
    // Moves on instead of returning, so later members still have their type tested.
    if (level < 2) continue;
    if (const KorBrShell* shell = KorBrShell::cast(member))
      if (!shell_continuous(*shell)) return false;
  }
  return true;
}

bool BLXOperatorGeoUtils::FindCellPosition(const BLXBody* reference, const DRXListValBLXBody_var& objects, int kind,
                                           int& cell, int& member, int& sub) {
  const KorBtContainer* picked_from = BLXGetBodyContainer(reference);
  if (!picked_from || (kind != 1 && kind != 2)) return false;
  const Picked picked = pick(*picked_from);
  if (kind == 2 && !picked.face && !picked.edge) return false;
  if (kind == 1 && !picked.has_point) return false;
  const auto face_matches = [&](const KorBrFace* face) {
    // Null is expected here: a bare member is cast both to a face and to an edge below, and at
    // least one cast fails.
    if (!face) return false;
    return kind == 2 ? picked.face && faces_equal(*picked.face, *face) : point_on_face(picked.point, *face);
  };
  const auto edge_matches = [&](const KorBrEdge* edge) {
    if (!edge) return false;
    // A reference that has a face is never compared with edges, even if it also holds one.
    return kind == 2 ? !picked.face && picked.edge && edges_equal(*picked.edge, *edge)
                     : point_on_edge(picked.point, *edge);
  };
  // The list is 1-based. An object without kernel content is skipped but still counts in the
  // position.
  for (int i = 1; i <= objects.Size(); ++i) {
    const KorBtContainer* container = BLXGetBodyContainer(objects[i]);
    if (!container) continue;
    KorArray<KorCgEntity*> members;
    container->get_members_in_order_of_addition(members);
    for (std::size_t m = 0; m < members.size(); ++m) {
      // Zero means no match, so positions are stored one higher than the index: the third face has
      // f = 2 and gives 3.
      int found = 0;
      if (const KorBrShell* shell = KorBrShell::cast(members[m])) {
        for (std::size_t f = 0; f < shell->n_faces() && !found; ++f)
          if (face_matches(shell->face(f))) found = static_cast<int>(f) + 1;
      } else if (const KorBrWire* wire = KorBrWire::cast(members[m])) {
        for (std::size_t e = 0; e < wire->n_edges() && !found; ++e)
          if (edge_matches(wire->edge(e))) found = static_cast<int>(e) + 1;
      } else if (face_matches(KorBrFace::cast(members[m])) || edge_matches(KorBrEdge::cast(members[m]))) {
        found = 1;
      }
      if (found) {
        // The outputs are written only here, together, so a failed search leaves the caller's
        // values alone.
        cell = i;
        member = static_cast<int>(m) + 1;
        sub = found;
        return true;
      }
    }
  }
  return false;
}
