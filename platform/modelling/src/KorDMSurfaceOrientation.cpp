// map_surface_orientation_according_to_edges: corner slots of a face for
// the corner distances ordered by a U and a V boundary wire.
#include "KorDMSurfaceOrientation.h"

#include <algorithm>
#include <cmath>

#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrWire.h"
#include "KorCgCurve.h"
#include "KorCgSurface.h"
#include "KorGt.h"

namespace {

KorResult fail(const char* what) {
  return KorResult::failure(KorString("map_surface_orientation_according_to_edges: ") + KorString(what));
}

// The first and the last point of the wire in its running sense.
bool wire_ends(const KorBrWire& wire, Kor3dPoint& first, Kor3dPoint& last) {
  const std::size_t n = wire.n_edges();
  if (n == 0 || !wire.edge(0) || !wire.edge(n - 1)) return false;
  const KorBrEdge& e0 = *wire.edge(0);
  const KorBrEdge& e1 = *wire.edge(n - 1);
  const bool ok0 = wire.is_forward(0) ? e0.start_point(first) : e0.end_point(first);
  const bool ok1 = wire.is_forward(n - 1) ? e1.end_point(last) : e1.start_point(last);
  return ok0 && ok1;
}

// The corner slot whose point lies within tol of p and nearest to it; -1 for
// none.
int slot_of(const Kor3dPoint& p, const Kor3dPoint corners[4], double tol) {
  int best = -1;
  double best_d = tol;
  for (int k = 0; k < 4; ++k) {
    const double d = p.distance(corners[k]);
    if (d <= best_d) {
      best = k;
      best_d = d;
    }
  }
  return best;
}

// Neighbouring slots share a side of the box (the slots run around it).
bool neighbours(int a, int b) {
  return a >= 0 && b >= 0 && ((a - b + 4) % 4 == 1 || (b - a + 4) % 4 == 1);
}

// Distance of p from the side curve S(side, s) (const_u) or S(s, side),
// s in [s0, s1]: dense samples, then a ternary search around the nearest.
double side_distance(const KorCgSurface& surface, bool const_u, double side, double s0, double s1,
                     const Kor3dPoint& p) {
  auto at = [&](double s) { return surface.position(const_u ? KorUVPar(side, s) : KorUVPar(s, side)).distance(p); };
  const int n = 128;
  int best = 0;
  double best_d = at(s0);
  for (int i = 1; i <= n; ++i) {
    const double d = at(s0 + (s1 - s0) * i / n);
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  double a = s0 + (s1 - s0) * std::max(0, best - 1) / n, b = s0 + (s1 - s0) * std::min(n, best + 1) / n;
  for (int it = 0; it < 60; ++it) {
    const double m1 = a + (b - a) / 3.0, m2 = b - (b - a) / 3.0;
    if (at(m1) < at(m2))
      b = m2;
    else
      a = m1;
  }
  return std::min(best_d, at(0.5 * (a + b)));
}

// Whether the inner points of the wire stay on the box side between the
// corners a and b (neighbours) within tol.
bool runs_along_side(const KorBrWire& wire, const KorCgSurface& surface, const KorUVPar& lo, const KorUVPar& hi, int a,
                     int b, double tol) {
  const KorUVPar pa = KorGt::corner_parameter(a, lo, hi), pb = KorGt::corner_parameter(b, lo, hi);
  const bool const_u = pa.u() == pb.u();
  const double side = const_u ? pa.u() : pa.v();
  const double s0 = const_u ? std::min(pa.v(), pb.v()) : std::min(pa.u(), pb.u());
  const double s1 = const_u ? std::max(pa.v(), pb.v()) : std::max(pa.u(), pb.u());
  for (std::size_t i = 0; i < wire.n_edges(); ++i) {
    const KorBrEdge* edge = wire.edge(i);
    const KorCgCurve* curve = edge ? edge->geometry() : nullptr;
    if (!curve) continue;
    for (double f : {0.25, 0.5, 0.75})
      if (side_distance(surface, const_u, side, s0, s1, curve->position(edge->range().param(f))) > tol) return false;
  }
  return true;
}

}  // namespace

KorResult map_surface_orientation_according_to_edges(const KorBrShell* shell, const KorBrWire* u_wire,
                                                     const KorBrWire* v_wire, int indices[4]) {
  if (!indices) return fail("no index array");
  for (int k = 0; k < 4; ++k) indices[k] = -1;
  if (!shell) return fail("no shell");
  const KorBrFace* face = shell->face(0);
  if (!face) return fail("the shell has no face");
  const KorCgSurface* surface = face->geometry();
  if (!surface || !surface->is_valid()) return fail("the face has no surface");
  if (!u_wire || !v_wire) return fail("a boundary wire is missing");

  KorInterval ur, vr;
  if (face->get_uv_ranges(ur, vr).failed() || !(ur.start() < ur.end()) || !(vr.start() < vr.end()))
    return fail("the face has no parameter box");
  const KorUVPar lo(ur.start(), vr.start()), hi(ur.end(), vr.end());
  Kor3dPoint corners[4];
  for (int k = 0; k < 4; ++k) corners[k] = surface->position(KorGt::corner_parameter(k, lo, hi));
  double diag = 0.0;
  for (int a = 0; a < 4; ++a)
    for (int b = a + 1; b < 4; ++b) diag = std::max(diag, corners[a].distance(corners[b]));
  const double tol = std::max(1e-3, 1e-6 * diag);
  for (int a = 0; a < 4; ++a)
    for (int b = a + 1; b < 4; ++b)
      if (!(corners[a].distance(corners[b]) > tol)) return fail("corners of the face coincide");

  Kor3dPoint u_first, u_last, v_first, v_last;
  if (!wire_ends(*u_wire, u_first, u_last) || !wire_ends(*v_wire, v_first, v_last))
    return fail("a boundary wire has no end points");
  const int u0 = slot_of(u_first, corners, tol), u1 = slot_of(u_last, corners, tol);
  const int v0 = slot_of(v_first, corners, tol), v1 = slot_of(v_last, corners, tol);
  if (u0 < 0 || u1 < 0 || v0 < 0 || v1 < 0) return fail("a boundary wire does not end at corners of the face");
  if (!neighbours(u0, u1) || !neighbours(v0, v1))
    return fail("a boundary wire does not join two neighbouring corners of the face");

  int common = -1;
  int n_common = 0;
  for (int a : {u0, u1})
    for (int b : {v0, v1})
      if (a == b) {
        common = a;
        ++n_common;
      }
  if (n_common != 1) return fail("the boundary wires do not share exactly one corner");
  const int u_other = u0 == common ? u1 : u0;
  const int v_other = v0 == common ? v1 : v0;
  indices[0] = common;
  indices[1] = u_other;
  indices[2] = v_other;
  indices[3] = 6 - common - u_other - v_other;  // the slots add up to 0 + 1 + 2 + 3

  if (!runs_along_side(*u_wire, *surface, lo, hi, u0, u1, tol) ||
      !runs_along_side(*v_wire, *surface, lo, hi, v0, v1, tol))
    return KorResult::warning(
        "map_surface_orientation_according_to_edges: a boundary wire leaves the side between its corners");
  return KorResult();
}
