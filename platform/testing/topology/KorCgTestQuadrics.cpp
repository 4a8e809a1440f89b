// Exact sphere, cylinder and paraboloid pieces as spline surfaces.
#include "KorCgTestQuadrics.h"

#include <cmath>
#include <vector>

#include "KorArray.h"
#include "KorCgSplineSurface.h"
#include "KorSbQrtBSpline.h"

namespace {
// The unit circle as nine rational quadratic control points (four quarters).
const double kCircle[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};

// Even indices are points on the circle with weight 1, odd ones the corners of the surrounding
// square with cos 45° = sqrt(0.5). At the middle of the first quarter this gives x = (1 + 2 ·
// 0.7071) / (2 + 2 · 0.7071) = 0.7071, so the arc is exact. The sphere's profile alternates the
// same way, so it shares this function.
double circle_weight(int i) {
  return i % 2 == 0 ? 1.0 : std::sqrt(0.5);
}
}  // namespace

KorCgSplineSurface* KorCgTest_make_sphere(const Kor3dPoint& centre, double radius) {
  // The multiplicities sum to 12 = 9 control points + degree 2 + 1. Each double inner knot makes
  // its quarter a separate conic arc.
  const KorSbQrtBSpline bu(2, {0.0, 1.0, 2.0, 3.0, 4.0}, {3, 2, 2, 2, 3});
  const KorSbQrtBSpline bv(2, {0.0, 1.0, 2.0}, {3, 2, 3});
  // Half circle from the south to the north pole in the (rho, z) plane.
  const double profile[5][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}};
  KorArray<Kor3dPoint> points;
  KorArray<double> weights;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 9; ++i) {
      // In rows 0 and 4 rho is 0, so nine control points coincide at a pole and Su vanishes there.
      const double rho = profile[j][0] * radius;
      points.append(centre + Kor3dVector(kCircle[i][0] * rho, kCircle[i][1] * rho, profile[j][1] * radius));
      // The tensor product of two conics multiplies their weights: 0.5 where both indices are odd.
      weights.append(circle_weight(i) * circle_weight(j));
    }
  return new KorCgSplineSurface(bu, bv, points, &weights, true);
}

KorCgSplineSurface* KorCgTest_make_cylinder_x(double radius, double x0, double x1) {
  const KorSbQrtBSpline bu(2, {0.0, 1.0, 2.0, 3.0, 4.0}, {3, 2, 2, 2, 3});
  // With degree 1 and the knots at x0 and x1, v equals x itself. This needs x0 < x1, which also
  // keeps Su x Sv outward.
  const KorSbQrtBSpline bv(1, {x0, x1}, {2, 2});
  KorArray<Kor3dPoint> points;
  KorArray<double> weights;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 9; ++i) {
      points.append(Kor3dPoint(j == 0 ? x0 : x1, kCircle[i][0] * radius, kCircle[i][1] * radius));
      weights.append(circle_weight(i));
    }
  return new KorCgSplineSurface(bu, bv, points, &weights, true);
}

KorCgSplineSurface* KorCgTest_make_graph_piece(const KorCgTestQuadraticGraph& f, double u0, double v0, double push,
                                               int n) {
  // A clamped cubic needs four control points, and n - 3 divides below.
  if (n < 4) n = 4;
  std::vector<double> knots;  // clamped, uniform over [0, 1]
  for (int k = 0; k < 3; ++k) knots.push_back(0.0);
  for (int k = 0; k <= n - 3; ++k) knots.push_back(static_cast<double>(k) / (n - 3));
  for (int k = 0; k < 3; ++k) knots.push_back(1.0);
  // Taking symmetric means over three consecutive knots reproduces t and t^2 exactly. For n = 7
  // and i = 2 the knots 0, 0.25, 0.5 give g = 0.25 and b2 = 0.0417, not g^2 = 0.0625.
  std::vector<double> g(n), b2(n);  // blossoms of t and t^2 over [0, 1]
  for (int i = 0; i < n; ++i) {
    const double a = knots[i + 1], b = knots[i + 2], c = knots[i + 3];
    g[i] = (a + b + c) / 3.0;
    b2[i] = (a * b + a * c + b * c) / 3.0;
  }
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // Shifted: u = u0 + s, so (u - cu)^2 = s^2 + 2 (u0 - cu) s + (u0 - cu)^2.
      const double du = u0 - f.cu, dv = v0 - f.cv;
      const double fu = b2[i] + 2.0 * du * g[i] + du * du;
      const double fv = b2[j] + 2.0 * dv * g[j] + dv * dv;
      const double uv = (u0 + g[i]) * (v0 + g[j]);
      double z = f.a * fu + f.b * fv + f.c * uv;
      // Column 0 stays put, so the u-min edge keeps its shape while the slope across it changes.
      if (i == 1 && j < n - 1) z += push;
      points.append(Kor3dPoint(u0 + g[i], v0 + g[j], z));
    }
  // These knots must be the ones above shifted by u0, or the control points would no longer
  // reproduce f.
  const KorSbQrtBSpline bu(3, KorInterval(u0, u0 + 1.0), static_cast<std::size_t>(n - 2), 1);
  const KorSbQrtBSpline bv(3, KorInterval(v0, v0 + 1.0), static_cast<std::size_t>(n - 2), 1);
  return new KorCgSplineSurface(bu, bv, points, nullptr, true);
}
