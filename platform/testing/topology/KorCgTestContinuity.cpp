// Brute-force continuity measurement for tests.
#include "KorCgTestContinuity.h"

#include <algorithm>
#include <cmath>

#include "KorCgCurve.h"
#include "KorCgSurface.h"

namespace {
// Clamping into the range keeps stencil and search points that rounding pushes past an edge on the
// surface.
Kor3dPoint At(const KorCgSurfaceEval& s, double u, double v) {
  const KorUVPar lo = s.uv_min(), hi = s.uv_max();
  u = std::clamp(u, lo.u(), hi.u());
  v = std::clamp(v, lo.v(), hi.v());
  Kor3dPoint p;
  s.evaluate(KorUVPar(u, v), &p);
  return p;
}

// The fraction r follows the rising parameter on each side, so sides 2 and 3 are not run backwards
// as they are in KorCgTest_side_uv.
KorUVPar SideUV(const KorCgSurfaceEval& s, int side, double r) {
  const KorUVPar lo = s.uv_min(), hi = s.uv_max();
  const double u = lo.u() + (hi.u() - lo.u()) * r, v = lo.v() + (hi.v() - lo.v()) * r;
  switch (side) {
    case 0:
      return KorUVPar(u, lo.v());
    case 1:
      return KorUVPar(hi.u(), v);
    case 2:
      return KorUVPar(u, hi.v());
    default:
      return KorUVPar(lo.u(), v);
  }
}

// Partials by central differences (one-sided at the range ends).
void Partials(const KorCgSurfaceEval& s, const KorUVPar& uv, Kor3dVector& pu, Kor3dVector& pv) {
  const KorUVPar lo = s.uv_min(), hi = s.uv_max();
  const double hu = (hi.u() - lo.u()) * 1e-6, hv = (hi.v() - lo.v()) * 1e-6;
  // At a range end one of the two points falls back onto uv, so the quotients divide by the real
  // spacing: for a range 0..1 at u = 0 that is 1e-6, inside it 2e-6.
  const double u0 = std::max(lo.u(), uv.u() - hu), u1 = std::min(hi.u(), uv.u() + hu);
  const double v0 = std::max(lo.v(), uv.v() - hv), v1 = std::min(hi.v(), uv.v() + hv);
  pu = (At(s, u1, uv.v()) - At(s, u0, uv.v())) / (u1 - u0);
  pv = (At(s, uv.u(), v1) - At(s, uv.u(), v0)) / (v1 - v0);
}

// The product of two vectors is the cross product and % the dot product; the partials must be
// independent for the normal to exist.
Kor3dVector Normal(const KorCgSurfaceEval& s, const KorUVPar& uv) {
  Kor3dVector pu, pv;
  Partials(s, uv, pu, pv);
  return (pu * pv).normalized();
}

// Normal curvature along the tangent direction d: second difference of positions along the uv
// direction that maps onto d, kept inside the range by shifting the stencil.
double Curvature(const KorCgSurfaceEval& s, const KorUVPar& uv, const Kor3dVector& d, const Kor3dVector& n) {
  Kor3dVector pu, pv;
  Partials(s, uv, pu, pv);
  // Solves a * pu + b * pv = d through the first fundamental form. With pu = (2, 0, 0), pv = (0,
  // 1, 0) and d = (1, 0, 0), det is 4, a is 0.5 and b is 0.
  const double g11 = pu % pu, g12 = pu % pv, g22 = pv % pv, det = g11 * g22 - g12 * g12;
  const double a = (g22 * (d % pu) - g12 * (d % pv)) / det, b = (g11 * (d % pv) - g12 * (d % pu)) / det;
  const KorUVPar lo = s.uv_min(), hi = s.uv_max();
  const double scale = std::max(hi.u() - lo.u(), hi.v() - lo.v());
  const double len = std::sqrt(a * a + b * b);
  // Makes the uv step 1e-3 of the longer range whatever the size of a and b: for a = 0.5, b = 0
  // and scale 1, e is 0.002 and the step in u 0.001.
  const double e = scale * 1e-3 / len;
  // Centre of the stencil moved inside so that all three points lie in the range.
  double cu = uv.u(), cv = uv.v();
  // On a boundary the curvature is therefore taken one step inside it. The clamps need a range at
  // least two steps wide in each direction.
  for (int k = 0; k < 2; ++k) {
    cu = std::clamp(cu, lo.u() + std::fabs(a) * e, hi.u() - std::fabs(a) * e);
    cv = std::clamp(cv, lo.v() + std::fabs(b) * e, hi.v() - std::fabs(b) * e);
  }
  const Kor3dPoint pm = At(s, cu - a * e, cv - b * e), p0 = At(s, cu, cv), pp = At(s, cu + a * e, cv + b * e);
  const Kor3dVector second = ((pp - p0) - (p0 - pm)) / (e * e);
  const Kor3dVector first = (pp - pm) / (2 * e);
  // Dividing by the squared speed makes the value independent of the length of d. Its sign follows
  // n: a sphere of radius 2 gives 0.5 for an inward normal and -0.5 for an outward one.
  return (second % n) / (first % first);
}
}  // namespace

// The grid only chooses where the pattern search starts; the search then accepts nothing but
// improvements, so it refines that one minimum.
KorUVPar KorCgTest_closest_uv(const KorCgSurfaceEval& s, const Kor3dPoint& point) {
  const KorUVPar lo = s.uv_min(), hi = s.uv_max();
  const int n = 40;
  double bu = lo.u(), bv = lo.v(), best = -1.0;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      const double u = lo.u() + (hi.u() - lo.u()) * i / n, v = lo.v() + (hi.v() - lo.v()) * j / n;
      const double d = At(s, u, v).distance(point);
      if (best < 0.0 || d < best) {
        best = d;
        bu = u;
        bv = v;
      }
    }
  double su = (hi.u() - lo.u()) / n, sv = (hi.v() - lo.v()) / n;
  // Both steps halve together, so testing su is enough. From 1/40 of the range it takes 38
  // halvings to stop.
  while (su > (hi.u() - lo.u()) * 1e-13) {
    bool moved = false;
    // Tries 0 to 3 move along one parameter, 4 to 7 diagonally, which helps where the distance
    // falls along a slanted valley. A success moves the centre for the remaining tries at once.
    for (int k = 0; k < 8; ++k) {
      const double du = k == 0 ? su : k == 1 ? -su : (k == 4 || k == 5) ? su : (k == 6 || k == 7) ? -su : 0.0;
      const double dv = k == 2 ? sv : k == 3 ? -sv : (k == 4 || k == 6) ? sv : (k == 5 || k == 7) ? -sv : 0.0;
      const double u = std::clamp(bu + du, lo.u(), hi.u()), v = std::clamp(bv + dv, lo.v(), hi.v());
      const double d = At(s, u, v).distance(point);
      if (d < best) {
        best = d;
        bu = u;
        bv = v;
        moved = true;
      }
    }
    // The step shrinks only when all eight tries fail, so a helpful step size is used again.
    if (!moved) {
      su *= 0.5;
      sv *= 0.5;
    }
  }
  return KorUVPar(bu, bv);
}

KorCgTestContinuity KorCgTest_boundary_continuity(const KorCgSurfaceEval& s, int side, const KorCgSurfaceEval& nb,
                                                  int samples) {
  KorCgTestContinuity out;
  for (int i = 0; i < samples; ++i) {
    // Five samples give r = 0, 0.25, 0.5, 0.75 and 1; a single one sits at the start of the side.
    const double r = samples > 1 ? static_cast<double>(i) / (samples - 1) : 0.0;
    const KorUVPar uv = SideUV(s, side, r);
    const Kor3dPoint p = At(s, uv.u(), uv.v());
    const KorUVPar q = KorCgTest_closest_uv(nb, p);
    out.g0 = std::max(out.g0, At(nb, q.u(), q.v()).distance(p));
    const Kor3dVector ns = Normal(s, uv);
    Kor3dVector nn = Normal(nb, q);
    // Rounding can push the dot product of unit vectors just past 1, where acos gives NaN.
    const double c = std::clamp(ns % nn, -1.0, 1.0);
    out.g1 = std::max(out.g1, std::acos(std::fabs(c)));
    // Both curvatures must be signed against the same side; with opposite normals a perfect match
    // would compare k with -k.
    if (c < 0.0) nn = -nn;
    const KorUVPar a = SideUV(s, side, std::min(1.0, r + 1e-5)), b = SideUV(s, side, std::max(0.0, r - 1e-5));
    const Kor3dVector t = (At(s, a.u(), a.v()) - At(s, b.u(), b.v())).normalized();
    const Kor3dVector d = (ns * t).normalized();
    // The direction across the boundary is tangent to s only, so it is projected into the
    // neighbour's tangent plane before Curvature uses it.
    const Kor3dVector dn = (d - (d % nn) * nn).normalized();
    const double ks = Curvature(s, uv, d, ns), kn = Curvature(nb, q, dn, nn);
    // Curvatures 2 and 1.5 give 0.25; the floor of 1e-6 avoids 0 / 0 between two flat surfaces.
    out.g2 = std::max(out.g2, std::fabs(ks - kn) / std::max({std::fabs(ks), std::fabs(kn), 1e-6}));
  }
  return out;
}

double KorCgTest_boundary_distance(const KorCgSurfaceEval& s, int side, const KorCgCurve& curve, int samples) {
  double worst = 0.0;
  const double t0 = curve.start_param(), t1 = curve.end_param();
  for (int i = 0; i < samples; ++i) {
    const double r = samples > 1 ? static_cast<double>(i) / (samples - 1) : 0.0;
    const KorUVPar uv = SideUV(s, side, r);
    const Kor3dPoint p = At(s, uv.u(), uv.v());
    const int n = 400;
    double bt = t0, best = -1.0;
    for (int k = 0; k <= n; ++k) {
      const double t = t0 + (t1 - t0) * k / n;
      const double d = curve.position(t).distance(p);
      if (best < 0.0 || d < best) {
        best = d;
        bt = t;
      }
    }
    // The step halves every round, moved or not, so the search stays within two sample spacings of
    // the best sample.
    for (double step = (t1 - t0) / n; step > (t1 - t0) * 1e-14; step *= 0.5)
      for (double dt : {step, -step}) {
        const double t = std::clamp(bt + dt, t0, t1);
        const double d = curve.position(t).distance(p);
        if (d < best) {
          best = d;
          bt = t;
        }
      }
    worst = std::max(worst, best);
  }
  return worst;
}

// Measures one way only: parts of b far from a do not show. n must be at least 2, since the grid
// divides by n - 1.
double KorCgTest_surface_distance(const KorCgSurfaceEval& a, const KorCgSurfaceEval& b, int n) {
  double worst = 0.0;
  const KorUVPar lo = a.uv_min(), hi = a.uv_max();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double u = lo.u() + (hi.u() - lo.u()) * i / (n - 1), v = lo.v() + (hi.v() - lo.v()) * j / (n - 1);
      const Kor3dPoint p = At(a, u, v);
      const KorUVPar q = KorCgTest_closest_uv(b, p);
      worst = std::max(worst, At(b, q.u(), q.v()).distance(p));
    }
  return worst;
}
