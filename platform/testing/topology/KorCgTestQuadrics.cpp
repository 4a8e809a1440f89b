// Exact sphere and cylinder as rational spline surfaces.
#include "KorCgTestQuadrics.h"

#include <cmath>

#include "KorArray.h"
#include "KorCgSplineSurface.h"
#include "KorSbQrtBSpline.h"

namespace {
// The unit circle as nine rational quadratic control points (four quarters).
const double kCircle[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};

double circle_weight(int i) {
  return i % 2 == 0 ? 1.0 : std::sqrt(0.5);
}
}  // namespace

KorCgSplineSurface* KorCgTest_make_sphere(const Kor3dPoint& centre, double radius) {
  const KorSbQrtBSpline bu(2, {0.0, 1.0, 2.0, 3.0, 4.0}, {3, 2, 2, 2, 3});
  const KorSbQrtBSpline bv(2, {0.0, 1.0, 2.0}, {3, 2, 3});
  // Half circle from the south to the north pole in the (rho, z) plane.
  const double profile[5][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}};
  KorArray<Kor3dPoint> points;
  KorArray<double> weights;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 9; ++i) {
      const double rho = profile[j][0] * radius;
      points.append(centre + Kor3dVector(kCircle[i][0] * rho, kCircle[i][1] * rho, profile[j][1] * radius));
      weights.append(circle_weight(i) * circle_weight(j));
    }
  return new KorCgSplineSurface(bu, bv, points, &weights, true);
}

KorCgSplineSurface* KorCgTest_make_cylinder_x(double radius, double x0, double x1) {
  const KorSbQrtBSpline bu(2, {0.0, 1.0, 2.0, 3.0, 4.0}, {3, 2, 2, 2, 3});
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
