// Tests of the plane fit, the splines through and near polygons, the polygon
// approximation of curves and the refits of kernel curves and surfaces.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <utility>

#include "KelCgDist.h"
#include "KelCgFit.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgPolygon.h"

namespace {

// Checks plane fitting, polygon-to-curve conversion and the refits of existing curves and surfaces
// against shapes whose answer is known in closed form. A typical test builds its points, calls the
// fit, then measures the returned plane, curve or surface itself and compares that with the
// expected or reported deviation. The arc built by arc_points is the smooth input that several
// tests share. Curves handed back through a raw pointer belong to the caller, so the tests delete
// them or wrap them at once. Degenerate or inconsistent input has to come back as a failed result.
KorArray<Kor3dPoint> arc_points(int n, double radius, double angle) {
  KorArray<Kor3dPoint> pts;
  for (int i = 0; i < n; ++i) {
    // Dividing by n - 1.0 puts the last point on the full angle, so n must be at least 2. With n =
    // 5 and angle = 1 the points lie at 0, 0.25, 0.5, 0.75 and 1.
    const double a = angle * i / (n - 1.0);
    // The z coordinate rises by 0.1 per radian, so the arc is not planar: at angle 3 it ends at z
    // = 0.3.
    pts.append(Kor3dPoint(radius * std::cos(a), radius * std::sin(a), 0.1 * a));
  }
  return pts;
}

TEST(KelCgPlaneFit, RecoversATiltedPlaneAndMeasuresTheDeviation) {
  const Kor3dDirection normal(1.0, -2.0, 2.0);  // unit (1, -2, 2) / 3
  const Kor3dVector e1 = Kor3dVector(2, 1, 0).normalized();
  // Between two vectors * is the cross product and % the dot product. The normal and e1 are
  // perpendicular unit vectors, so e2 is a unit vector that completes the frame.
  const Kor3dVector e2 = normal.vector() * e1;
  std::mt19937 gen(1);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  KorArray<Kor3dPoint> pts;
  double largest = 0.0;
  for (int k = 0; k < 50; ++k) {
    const double h = 1e-3 * d(gen);
    largest = std::max(largest, std::fabs(h));
    // The spread is up to 5 along e1 but up to 1 along e2. This difference is what lets the x axis
    // of the fitted plane be predicted below.
    pts.append(Kor3dPoint(1, 2, 3) + e1 * (5 * d(gen)) + e2 * d(gen) + normal.vector() * h);
  }
  Kor3dPlane plane;
  double dev = -1;
  ASSERT_TRUE(KelCgPlaneFit(pts, plane, &dev).ok());
  // The sign of the normal is left open here, hence the absolute value. A cosine above 1 - 1e-6
  // means a tilt below about 1.4e-3 radians.
  EXPECT_GT(std::fabs(plane.normal() % normal), 1.0 - 1e-6);
  EXPECT_GT(std::fabs(plane.x_axis() % e1), 0.99);  // largest spread along e1
  double measured = 0.0;
  for (std::size_t k = 0; k < pts.size(); ++k) measured = std::max(measured, plane.distance(pts[k]));
  EXPECT_DOUBLE_EQ(dev, measured);
  // The fitted plane need not be the one the points were offset from, so its largest distance may
  // exceed the largest offset h. Twice that offset is the allowance.
  EXPECT_LE(dev, 2.0 * largest);
}

TEST(KelCgPlaneFit, NormalFollowsTheTurningSense) {
  // The corners run counterclockwise when seen from +z, so the right-hand rule gives the normal
  // +z. Reversing the order below must flip it.
  KorArray<Kor3dPoint> square;
  square.append(Kor3dPoint(0, 0, 0));
  square.append(Kor3dPoint(1, 0, 0));
  square.append(Kor3dPoint(1, 1, 0));
  square.append(Kor3dPoint(0, 1, 0));
  Kor3dPlane plane;
  ASSERT_TRUE(KelCgPlaneFit(square, plane).ok());
  EXPECT_NEAR(plane.normal().z(), 1.0, 1e-14);
  EXPECT_NEAR(plane.origin().x(), 0.5, 1e-15);
  KorArray<Kor3dPoint> reversed;
  for (int k = 3; k >= 0; --k) reversed.append(square[static_cast<std::size_t>(k)]);
  ASSERT_TRUE(KelCgPlaneFit(reversed, plane).ok());
  EXPECT_NEAR(plane.normal().z(), -1.0, 1e-14);
}

TEST(KelCgPlaneFit, FittedPlaneValueCarriesTheNormalFirstAndItsOrientationRule) {
  // A square loop in the tilted plane x + 2y + 2z = 0 (unit normal (1, 2, 2) / 3).
  const Kor3dVector n(1.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0);
  const Kor3dVector e1 = Kor3dVector(2, -1, 0).normalized();
  const Kor3dVector e2 = n * e1;
  KorArray<Kor3dPoint> loop;
  // The offset 0.01 (a - b) is linear in a and b, so the four corners stay coplanar in a plane
  // tilted slightly away from n. Its unit normal has the dot product 1 / sqrt(1.0002) =
  // 0.999900015 with n, which misses 1 by 9.9985e-5. That is just inside the 1e-4 tolerance below,
  // so a larger offset would need a wider tolerance.
  for (const auto& [a, b] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}})
    loop.append(Kor3dPoint(3, 1, 2) + e1 * a + e2 * b + n * (0.01 * (a - b)));
  KorArray<Kor3dPoint> reversed;
  for (std::size_t k = loop.size(); k-- > 0;) reversed.append(loop[k]);
  // The loop holds pointers so that the address can tell below which of the two orders is being
  // tested.
  for (const KorArray<Kor3dPoint>* points : {&loop, &reversed}) {
    const Kor3dFittedPlane free_sign = Kor3d_fit_plane_to_points(*points, false);
    ASSERT_TRUE(free_sign.valid);
    // Largest component positive whatever the order of the points.
    EXPECT_NEAR(free_sign.normal.vector() % n, 1.0, 1e-4);
    double largest = 0.0;
    for (std::size_t k = 0; k < points->size(); ++k)
      largest = std::max(largest, std::fabs(((*points)[k] - free_sign.origin) % free_sign.normal.vector()));
    EXPECT_NEAR(free_sign.max_deviation, largest, 1e-12);
    // The turning sense follows the order of the points.
    const Kor3dFittedPlane turning = Kor3d_fit_plane_to_points(*points, true);
    ASSERT_TRUE(turning.valid);
    // The cross product of e1 and e2 gives back n, so sense is 1. The loop in its own order must
    // yield +1 and the reversed loop -1.
    const double sense = (e1 * e2) % n;
    EXPECT_NEAR(turning.normal.vector() % n, points == &loop ? sense : -sense, 1e-4);
  }
  KorArray<Kor3dPoint> line;
  for (int k = 0; k < 4; ++k) line.append(Kor3dPoint(k, k, k));
  // Points on one line lie in infinitely many planes, so the result is marked invalid. Its normal
  // still has z = 1, so a caller must test valid before using the plane.
  const Kor3dFittedPlane none = Kor3d_fit_plane_to_points(line, false);
  EXPECT_FALSE(none.valid);
  EXPECT_EQ(none.normal.vector().z(), 1.0);
}

TEST(KelCgPlaneFit, DegenerateInputFails) {
  Kor3dPlane plane;
  KorArray<Kor3dPoint> line;
  for (int k = 0; k < 5; ++k) line.append(Kor3dPoint(k, 2 * k, 0));
  EXPECT_TRUE(KelCgPlaneFit(line, plane).failed());
  KorArray<Kor3dPoint> two;
  two.append(Kor3dPoint());
  two.append(Kor3dPoint(1, 0, 0));
  EXPECT_TRUE(KelCgPlaneFit(two, plane).failed());
  KorArray<Kor3dPoint> nan = arc_points(5, 1, 1);
  nan[2] = Kor3dPoint(0, std::nan(""), 0);
  EXPECT_TRUE(KelCgPlaneFit(nan, plane).failed());
  // There is one weight per point, and a single negative one is enough to make the fit fail
  // although the points themselves are good.
  KorArray<double> w(5, 1.0);
  w[1] = -1.0;
  EXPECT_TRUE(KelCgPlaneFit(arc_points(5, 1, 1), plane, nullptr, &w).failed());
}

TEST(KelCgCrvConvertPolygonToSpline, LinearReproducesThePolygonCubicInterpolates) {
  KorArray<Kor3dPoint> pts = arc_points(7, 2.0, 2.0);
  KorCgSplineCurve* c = nullptr;
  ASSERT_TRUE(KelCgCrvConvertPolygonToSpline(pts, c).ok());
  ASSERT_NE(c, nullptr);
  EXPECT_DOUBLE_EQ(c->start_param(), 0.0);
  EXPECT_DOUBLE_EQ(c->end_param(), 1.0);
  EXPECT_EQ(c->degree(), 1);
  // The arc points are evenly spaced, so point i belongs to t = i / 6 whether parameters follow
  // the index or the chord length. Adding 1/12 goes half a span further, where a linear spline
  // must hit the middle of the chord.
  for (int i = 0; i < 6; ++i) {
    const double t = i / 6.0;
    EXPECT_LT(c->position(t).distance(pts[static_cast<std::size_t>(i)]), 1e-14);
    const Kor3dPoint mid = (pts[static_cast<std::size_t>(i)] + pts[static_cast<std::size_t>(i + 1)]) * 0.5;
    EXPECT_LT(c->position(t + 1.0 / 12.0).distance(mid), 1e-14);
  }
  delete c;
  ASSERT_TRUE(KelCgCrvConvertPolygonToSpline(pts, c, 3).ok());
  EXPECT_EQ(c->degree(), 3);
  for (int i = 0; i <= 6; ++i) EXPECT_LT(c->position(i / 6.0).distance(pts[static_cast<std::size_t>(i)]), 1e-12);
  delete c;
  KorArray<Kor3dPoint> one;
  one.append(Kor3dPoint());
  // At this point c still holds the address of the deleted cubic, so the null check below shows
  // that a failing call resets its output.
  EXPECT_TRUE(KelCgCrvConvertPolygonToSpline(one, c).failed());
  EXPECT_EQ(c, nullptr);
}

TEST(KorGtApproximatePolygon, MeetsTheToleranceAndReportsTheMeasuredDeviation) {
  const KorArray<Kor3dPoint> pts = arc_points(60, 5.0, 3.0);
  // The chords of this polygon stand 1.6e-3 off the arc it was sampled from:
  // a smooth curve can come that close to the polygon, not closer.
  for (double tol : {1e-2, 3e-3}) {
    KorCgCurve* raw = nullptr;
    double dev = -1, at = -1;
    Kor3dPoint where;
    const KorResult r = KorGt_approximate_polygon(pts, 3, raw, tol, dev, at, &where);
    // Ownership is taken before the first ASSERT, because a failing ASSERT leaves the function at
    // once and would leak the curve.
    std::unique_ptr<KorCgCurve> c(raw);
    ASSERT_TRUE(r.normal()) << r.message().c_str();
    ASSERT_NE(c, nullptr);
    EXPECT_LE(dev, tol);
    EXPECT_LT(c->start_position().distance(pts.first()), 1e-10);
    EXPECT_LT(c->end_position().distance(pts.last()), 1e-10);
    KorArray<double> params;
    ASSERT_TRUE(korap_chord_length_params(pts, params).ok());
    // The reported deviation is measured at the chord-length parameters of the points, so it can
    // be recomputed from the curve alone.
    EXPECT_DOUBLE_EQ(dev, korap_polygon_deviation(*c, pts, params));
    EXPECT_LT(where.distance(c->position(at)), 1e-12);
  }
}

TEST(KorGtApproximatePolygon, CornersCannotBeMetButEveryPointIsPassed) {
  KorArray<Kor3dPoint> zigzag;
  for (int k = 0; k < 8; ++k) zigzag.append(Kor3dPoint(k, k % 2, 0));
  zigzag.append(Kor3dPoint(7, 1, 0));  // a duplicate of the last point
  KorCgCurve* raw = nullptr;
  double dev = 0, at = 0;
  // No smooth cubic of moderate size follows the corners to 1e-6, so the call returns the curve
  // with a warning. That still counts as ok(), which is why dev has to be checked by the caller.
  const KorResult r = KorGt_approximate_polygon(zigzag, 3, raw, 1e-6, dev, at);
  std::unique_ptr<KorCgCurve> c(raw);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.is_warning());
  EXPECT_GT(dev, 1e-6);
  ASSERT_NE(c, nullptr);
  // Interpolation was the last resort: every point is on the curve.
  for (std::size_t k = 0; k < zigzag.size(); ++k) {
    double t, d;
    ASSERT_TRUE(KelCgCrvDistPt(c.get(), zigzag[k], 1e-9, t, d).ok());
    EXPECT_LT(d, 1e-8) << k;
  }
}

TEST(KorGtApproximatePolygon, BadInputFails) {
  KorCgCurve* c = nullptr;
  double dev, at;
  const KorArray<Kor3dPoint> pts = arc_points(10, 1, 1);
  EXPECT_TRUE(KorGt_approximate_polygon(pts, 0, c, 0.1, dev, at).failed());
  EXPECT_TRUE(KorGt_approximate_polygon(pts, 3, c, 0.0, dev, at).failed());
  KorArray<Kor3dPoint> same;
  for (int k = 0; k < 4; ++k) same.append(Kor3dPoint(1, 1, 1));
  EXPECT_TRUE(KorGt_approximate_polygon(same, 3, c, 0.1, dev, at).failed());
  // The points have indices 0 to 9, so 12 is out of range.
  KorArray<int> bad_index;
  bad_index.append(12);
  EXPECT_TRUE(KorGt_approximate_polygon(pts, 3, c, 0.1, dev, at, nullptr, &bad_index).failed());
  // Ten equal parameters do not increase, so they cannot order the points along a curve.
  KorArray<double> descending(10, 0.0);
  EXPECT_TRUE(KorGt_approximate_polygon(pts, 3, c, 0.1, dev, at, nullptr, nullptr, &descending).failed());
  EXPECT_EQ(c, nullptr);
}

TEST(KelCgCrvApproxPlgn, FinerResolutionLowersTheChordDeviation) {
  const KorCgEllipse circle(0.0, 2.0 * M_PI, Kor3dPoint(0, 0, 0), Kor3dVector(3, 0, 0), Kor3dVector(0, 3, 0));
  KorArray<Kor3dPoint> coarse, fine;
  KorArray<double> tc, tf;
  double dc = 0, df = 0;
  const KorInterval half(0.0, M_PI);
  ASSERT_TRUE(KelCgCrvApproxPlgn(&circle, 1, coarse, tc, &half, &dc).ok());
  ASSERT_TRUE(KelCgCrvApproxPlgn(&circle, 10, fine, tf, &half, &df).ok());
  EXPECT_GT(fine.size(), coarse.size());
  EXPECT_LT(df, dc);
  EXPECT_DOUBLE_EQ(tf.first(), 0.0);
  EXPECT_DOUBLE_EQ(tf.last(), M_PI);
  EXPECT_LT(fine.last().distance(Kor3dPoint(-3, 0, 0)), 1e-14);
  // Chord height of an arc of angle a on radius r: r (1 - cos(a / 2)).
  const double step = tf[1] - tf[0];
  EXPECT_NEAR(df, 3.0 * (1.0 - std::cos(step / 2.0)), 1e-12);

  KorArray<Kor3dPoint> pp;
  for (int k = 0; k < 4; ++k) pp.append(Kor3dPoint(k, k * k, 0));
  const KorCgPolygon poly(pp);
  // A polygon is returned by its own four vertices, whatever resolution is asked for.
  ASSERT_TRUE(KelCgCrvApproxPlgn(&poly, 5, coarse, tc).ok());
  ASSERT_EQ(coarse.size(), 4u);
  EXPECT_EQ(coarse[2], pp[2]);
  EXPECT_TRUE(KelCgCrvApproxPlgn(nullptr, 5, coarse, tc).failed());
}

TEST(KelCgCrvFit, RefitsTheControlPointsOfAKernelCurve) {
  KorArray<Kor3dPoint> cps;
  for (int k = 0; k < 6; ++k) cps.append(Kor3dPoint(2, k, 0));  // starts where the data start
  // Four breakpoints give three spans, and a cubic then has 3 + 3 = 6 coefficients, one for each
  // control point.
  KorCgSplineCurve curve(KorSbQrtBSpline(3, KorInterval(0.0, 1.0), 4, 1), cps);
  const Kor3dPoint start = curve.start_position();
  const KorArray<Kor3dPoint> pts = arc_points(30, 2.0, 1.5);
  KorArray<double> params;
  ASSERT_TRUE(korap_chord_length_params(pts, params).ok());
  KorApFitReport report;
  const double smoothing = 1e-6;
  // The 0 keeps the position at the start, and the -1 leaves the end free to move to the data.
  ASSERT_TRUE(KelCgCrvFit(&curve, params, pts, &smoothing, 0, -1, &report).ok());
  EXPECT_LT(curve.start_position().distance(start), 1e-10);  // start kept
  EXPECT_LT(report.max_deviation, 0.05);
  // The rising arc is not a cubic spline, so a deviation of exactly zero would mean that the
  // report was not filled in.
  EXPECT_GT(report.max_deviation, 0.0);

  KorArray<double> w;
  w.append(1.0);
  w.append(2.0);
  KorArray<Kor3dPoint> two;
  two.append(Kor3dPoint());
  two.append(Kor3dPoint(1, 0, 0));
  KorCgBezierCurve rational(two, &w);
  EXPECT_TRUE(KelCgCrvFit(&rational, params, pts, nullptr).failed());
  KorArray<double> short_params(3, 0.5);
  EXPECT_TRUE(KelCgCrvFit(&curve, short_params, pts, nullptr).failed());
}

TEST(KelCgSrfFitGrid, RefitsAKernelSurface) {
  const KorSbQrtBSpline b(3, KorInterval(0.0, 1.0), 5, 1);  // 7 coefficients
  KorArray<Kor3dPoint> cps(49, Kor3dPoint());
  KorCgSplineSurface surface(b, b, cps, nullptr, true);
  KorArray<double> t;
  for (int k = 0; k <= 20; ++k) t.append(k / 20.0);
  KorArray<Kor3dPoint> pts;
  for (std::size_t j = 0; j < t.size(); ++j)
    for (std::size_t i = 0; i < t.size(); ++i) pts.append(Kor3dPoint(t[i], t[j], t[i] * t[i] * t[j]));
  KorApFitReport report;
  // The height u * u * v has degree 2 in u and 1 in v, which a bicubic surface represents exactly.
  // At (0.3, 0.7) it is 0.09 * 0.7 = 0.063.
  ASSERT_TRUE(KelCgSrfFitGrid(&surface, t, t, pts, {}, &report).normal());
  EXPECT_LT(report.max_deviation, 1e-12);  // the polynomial lies in the spline space
  EXPECT_NEAR(surface.position(KorUVPar(0.3, 0.7)).z(), 0.063, 1e-12);

  // One observation faces 49 coefficients, so the fit succeeds but must be flagged as
  // under-determined.
  KorApSurfaceData data(3);
  data.add_point(0.5, 0.5, Kor3dPoint(0.5, 0.5, 1.0));
  ASSERT_TRUE(KelCgSrfFit(&surface, data, {}, &report).ok());
  EXPECT_TRUE(report.underdetermined);
  EXPECT_LT(report.max_deviation, 1e-6);
  // The 21 x 21 parameters call for 441 points, so three must be refused.
  KorArray<Kor3dPoint> too_few(3, Kor3dPoint());
  EXPECT_TRUE(KelCgSrfFitGrid(&surface, t, t, too_few).failed());
}

}  // namespace
