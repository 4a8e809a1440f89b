// Surfaces for the operator tests (a plane, an exact quarter cylinder, a
// doubly curved bicubic patch, a wave), a chessboard shell of one surface and
// an independent measurement of an offset result: the test's own exact offset
// S + d N from the surface's first derivatives, compared with the result at
// the same parameters; the distance of sampled points from a cylinder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "KelCg.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorSbQrtBSpline.h"

namespace offset_test {

// z = 0 plane over [0, 10] x [0, 6] with its normal along +z.
inline std::unique_ptr<KorCgPlane> make_plane() {
  const KorInterval ur(0.0, 10.0), vr(0.0, 6.0);
  return std::make_unique<KorCgPlane>(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), &ur, &vr);
}

// The quarter of the cylinder x^2 + y^2 = r^2 between angles 0 and pi/2 (u, an
// exact rational quadratic arc over [0, 1]) and heights 0..length (v, linear).
// Su x Sv points away from the axis.
inline std::unique_ptr<KorCgSplineSurface> make_quarter_cylinder(double r, double length) {
  const KorSbQrtBSpline bu(2, {0.0, 1.0}, {3, 3}), bv(1, {0.0, 1.0}, {2, 2});
  const double w = std::sqrt(0.5);
  const Kor3dPoint arc[3] = {{r, 0, 0}, {r, r, 0}, {0, r, 0}};
  const double wu[3] = {1.0, w, 1.0};
  KorArray<Kor3dPoint> pts;
  KorArray<double> weights;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i) {
      pts.append(Kor3dPoint(arc[i].x(), arc[i].y(), j * length));
      weights.append(wu[i]);
    }
  return std::make_unique<KorCgSplineSurface>(bu, bv, pts, &weights, true);
}

// A doubly curved bicubic patch (5 x 4 control points, one inner breakpoint in
// u) over [0, 2] x [0, 1], roughly 40 x 30 in size with bulges of a few units.
inline std::unique_ptr<KorCgSplineSurface> make_bicubic() {
  const KorSbQrtBSpline bu(3, {0.0, 1.0, 2.0}, {4, 1, 4}), bv(3, {0.0, 1.0}, {4, 4});
  KorArray<Kor3dPoint> pts;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 5; ++i) {
      const double x = 10.0 * i, y = 10.0 * j;
      const double z = 4.0 * std::sin(0.7 * i + 0.3) * std::cos(0.9 * j) + 0.05 * x;
      pts.append(Kor3dPoint(x, y, z));
    }
  return std::make_unique<KorCgSplineSurface>(bu, bv, pts, nullptr, true);
}

// Bicubic wave with n x n control points over [0, 10]^2: heights
// a sin(x) sin(y) at the Greville abscissae.
inline std::unique_ptr<KorCgSplineSurface> make_wave(double a, int n = 20) {
  const KorSbQrtBSpline b(3, KorInterval(0.0, 10.0), static_cast<size_t>(n - 2), 1);
  KorArray<double> knots;
  b.get_knots(knots);
  std::vector<double> g(n);
  for (int i = 0; i < n; ++i) g[i] = (knots[i + 1] + knots[i + 2] + knots[i + 3]) / 3.0;
  KorArray<Kor3dPoint> pts;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) pts.append(Kor3dPoint(g[i], g[j], a * std::sin(g[i]) * std::sin(g[j])));
  return std::make_unique<KorCgSplineSurface>(b, b, pts, nullptr, true);
}

// A bicubic patch whose v = 0 side collapses into one point (a triangle-like
// patch): Su vanishes there and the normal exists only as a limit.
inline std::unique_ptr<KorCgSplineSurface> make_collapsed() {
  const KorSbQrtBSpline b(3, {0.0, 1.0}, {4, 4});
  KorArray<Kor3dPoint> pts;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      const double s = j / 3.0;
      pts.append(Kor3dPoint(10.0 * s * (i - 1.5), 10.0 * j, 1.0 * s * (i - 1.5) * (i - 1.5)));
    }
  return std::make_unique<KorCgSplineSurface>(b, b, pts, nullptr, true);
}

// All control points on one line: the normal vanishes everywhere.
inline std::unique_ptr<KorCgSplineSurface> make_flat_line() {
  const KorSbQrtBSpline b(1, {0.0, 1.0}, {2, 2});
  KorArray<Kor3dPoint> pts;
  for (int k = 0; k < 4; ++k) pts.append(Kor3dPoint(k, 0, 0));
  return std::make_unique<KorCgSplineSurface>(b, b, pts, nullptr, true);
}

// The test's own exact offset: S + d N with N from the first derivatives.
inline Kor3dPoint exact_offset(const KorCgSurface& s, const KorUVPar& uv, double d) {
  Kor3dPoint p;
  Kor3dVector su, sv;
  s.evaluate(uv, &p, &su, &sv);
  Kor3dVector n = su * sv;
  n.normalize();
  return p + n * d;
}

// Bilinear blend of corner distances in corner order (umin,vmin), (umin,vmax),
// (umax,vmax), (umax,vmin) over the box [lo, hi].
inline double blend(const double d[4], const KorUVPar& lo, const KorUVPar& hi, const KorUVPar& uv) {
  const double s = (uv.u() - lo.u()) / (hi.u() - lo.u()), t = (uv.v() - lo.v()) / (hi.v() - lo.v());
  return (1 - s) * (1 - t) * d[0] + (1 - s) * t * d[1] + s * t * d[2] + s * (1 - t) * d[3];
}

// Largest |R(u, v) - O(u, v)| over a grid of (n + 1)^2 points and `n_random`
// random parameters (fixed seed) of the box; `distance` gives d at a parameter.
template <class Distance>
double independent_deviation(const KorCgSurface& surface, const KorCgSurface& result, const KorUVPar& lo,
                             const KorUVPar& hi, Distance distance, int n = 97, int n_random = 2000) {
  double worst = 0.0;
  auto probe = [&](const KorUVPar& uv) {
    worst = std::max(worst, result.position(uv).distance(exact_offset(surface, uv, distance(uv))));
  };
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i)
      probe(KorUVPar(lo.u() + (hi.u() - lo.u()) * i / n, lo.v() + (hi.v() - lo.v()) * j / n));
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> fu(lo.u(), hi.u()), fv(lo.v(), hi.v());
  for (int k = 0; k < n_random; ++k) probe(KorUVPar(fu(rng), fv(rng)));
  return worst;
}

// An n x n chessboard of the surface's uv box as one sewn shell (owned by the
// caller; null, with a failed check, when it cannot be made).
inline KorBrShell* make_chessboard(const KorCgSurface& s, int n) {
  KorArray<KorBrFace*> faces;
  const KorUVPar lo = s.uv_min(), hi = s.uv_max();
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const KorUVPar a(lo.u() + (hi.u() - lo.u()) * i / n, lo.v() + (hi.v() - lo.v()) * j / n);
      const KorUVPar b(lo.u() + (hi.u() - lo.u()) * (i + 1) / n, lo.v() + (hi.v() - lo.v()) * (j + 1) / n);
      KorCgSurface* piece = nullptr;
      EXPECT_TRUE(KelCgSurfaceParamTrafo(&s, a, b, piece).ok());
      faces.append(new KorBrFace(piece, true));
    }
  KorBrShell* shell = nullptr;
  EXPECT_TRUE(KorBr_CreateShell(faces, shell).ok());
  return shell;
}

// The largest distance from the cylinder of the radius about the z axis of
// the surface's points on a 101 x 11 grid of its parameter box.
inline double cylinder_radial_error(const KorCgSurface* s, double radius) {
  double worst = 0.0;
  const KorUVPar lo = s->uv_min(), hi = s->uv_max();
  for (int i = 0; i <= 100; ++i)
    for (int j = 0; j <= 10; ++j) {
      const Kor3dPoint p =
          s->position(KorUVPar(lo.u() + (hi.u() - lo.u()) * i / 100.0, lo.v() + (hi.v() - lo.v()) * j / 10.0));
      worst = std::max(worst, std::fabs(std::hypot(p.x(), p.y()) - radius));
    }
  return worst;
}

}  // namespace offset_test
