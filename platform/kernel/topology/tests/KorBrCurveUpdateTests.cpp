// In-place curve and surface updates, surface-curve classification and data,
// and the Bezier law.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KorBrCurveUpdate.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgPlane.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"

namespace {

// Checks that curves and surfaces can take over another's definition in place, that unsuitable
// sources are refused, and that surface curves are classified and give up their spline data.
// make_cubic supplies spline curves over one fixed basis whose shape depends on lift, so two lifts
// give different curves over the same range. The last test covers the scaled Bernstein weights of
// KorGt_bezier_law.
KorCgSplineCurve make_cubic(double lift) {
  const KorSbQrtBSpline basis(3, {0.0, 1.0, 2.0}, {4, 1, 4});
  // Multiplicities 4 + 1 + 4 make 9 knots, so degree 3 needs 9 - 3 - 1 = 5 points.
  KorArray<Kor3dPoint> pts{Kor3dPoint(0, 0, 0), Kor3dPoint(1, lift, 0), Kor3dPoint(2, -lift, 0), Kor3dPoint(3, lift, 0),
                           Kor3dPoint(4, 0, 0)};
  return KorCgSplineCurve(basis, pts);
}

}  // namespace

TEST(KorBrCurveUpdate, SplineCurveTakesTheSourceDefinitionAndKeepsItsIdentity) {
  KorCgSplineCurve target = make_cubic(1.0);
  const KorCgSplineCurve source = make_cubic(3.0);
  // Taken before the update, to show that the object itself survives and just its definition
  // changes.
  const int identity = target.identity();
  ASSERT_TRUE(update_qrt_curve_from_qrt_curve(&target, &source, false).ok());
  EXPECT_EQ(target.identity(), identity);
  for (double t : {0.0, 0.4, 1.3, 2.0}) EXPECT_LT(target.position(t).distance(source.position(t)), 1e-15);
}

TEST(KorBrCurveUpdate, RefusesNullInvalidAndMixedClasses) {
  KorCgSplineCurve target = make_cubic(1.0);
  const KorCgSplineCurve before = make_cubic(1.0);
  KorCgPolygon polygon(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0)});
  // A default-constructed curve serves as the invalid source.
  KorCgSplineCurve empty;
  EXPECT_FALSE(update_qrt_curve_from_qrt_curve(nullptr, &before, false).ok());
  EXPECT_FALSE(update_qrt_curve_from_qrt_curve(&target, nullptr, false).ok());
  EXPECT_FALSE(update_qrt_curve_from_qrt_curve(&target, &empty, false).ok());
  // A polygon is a curve too, but of another class than the target, so its definition cannot be
  // taken over.
  EXPECT_FALSE(update_qrt_curve_from_qrt_curve(&target, &polygon, false).ok());
  // After the refusals the target must still match an untouched twin.
  EXPECT_LT(target.position(0.7).distance(before.position(0.7)), 1e-15);
}

TEST(KorBrCurveUpdate, SurfaceCurveTakesTheUvDefinitionAndOptionallyKeepsItsSurface) {
  KorCgPlane plane_a(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  // This plane is raised to z = 5 and has axes twice as long, so a change of surface shows in the
  // positions.
  KorCgPlane plane_b(Kor3dPoint(0, 0, 5), Kor3dVector(2, 0, 0), Kor3dVector(0, 2, 0));
  std::unique_ptr<KorBrSplSurfaceCurve> target(
      KorBrSplSurfaceCurve::make_segment(&plane_a, KorUVPar(0, 0), KorUVPar(1, 1), 0.0, 1.0));
  std::unique_ptr<KorBrSplSurfaceCurve> source(
      KorBrSplSurfaceCurve::make_segment(&plane_b, KorUVPar(0.2, 0.1), KorUVPar(0.8, 0.3), 0.0, 1.0));
  // With true the target takes the new uv curve but stays on its own plane; with false, below, it
  // refers to the source's plane itself and not to a copy.
  ASSERT_TRUE(update_qrt_curve_from_qrt_curve(target.get(), source.get(), true).ok());
  EXPECT_EQ(target->surface_ref(), &plane_a);
  EXPECT_NEAR(target->uv(1.0).u(), 0.8, 1e-15);
  EXPECT_NEAR(target->uv(1.0).v(), 0.3, 1e-15);
  ASSERT_TRUE(update_qrt_curve_from_qrt_curve(target.get(), source.get(), false).ok());
  EXPECT_EQ(target->surface_ref(), &plane_b);
  EXPECT_NEAR(target->position(0.0).z(), 5.0, 1e-15);
}

TEST(KorBrCurveUpdate, SurfaceOfTheSameClassIsOverwritten) {
  KorCgPlane target(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  const KorCgPlane source(Kor3dPoint(1, 2, 3), Kor3dVector(0, 1, 0), Kor3dVector(0, 0, 1));
  ASSERT_TRUE(update_qrt_surface_from_qrt_surface(&target, &source, false).ok());
  // (1, 2, 3) + 0.5 (0, 1, 0) + 0.5 (0, 0, 1) = (1, 2.5, 3.5).
  EXPECT_LT(target.position(KorUVPar(0.5, 0.5)).distance(Kor3dPoint(1, 2.5, 3.5)), 1e-15);
  EXPECT_FALSE(update_qrt_surface_from_qrt_surface(&target, nullptr, false).ok());
}

TEST(KorBrCurveUpdate, ClassifiesSurfaceCurvesAndGivesTheirSplineData) {
  KorCgPlane plane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  KorArray<KorUVPar> pts{KorUVPar(0, 0), KorUVPar(0.5, 1), KorUVPar(1, 0)};
  KorArray<double> w{1.0, 0.5, 1.0};
  KorBrBezSurfaceCurve bezier(&plane, pts, &w);
  std::unique_ptr<KorBrSplSurfaceCurve> spline(
      KorBrSplSurfaceCurve::make_segment(&plane, KorUVPar(0, 0), KorUVPar(1, 1), 0.0, 1.0));
  const KorCgSplineCurve space = make_cubic(1.0);
  EXPECT_TRUE(is_bezier_surface_curve(&bezier));
  EXPECT_FALSE(is_spline_surface_curve(&bezier));
  EXPECT_TRUE(is_spline_surface_curve(spline.get()));
  // A curve in space lies on no surface, so it is neither kind; null is likewise answered with
  // false.
  EXPECT_FALSE(is_bezier_surface_curve(&space));
  EXPECT_FALSE(is_spline_surface_curve(nullptr));

  KorArray<KorUVPar> got;
  KorArray<double> weights;
  bool has_weights = false;
  KorSbQrtBSpline basis;
  ASSERT_TRUE(KorGt_get_curve_data(&bezier, got, weights, has_weights, basis).ok());
  ASSERT_EQ(got.size(), 3u);
  EXPECT_TRUE(has_weights);
  EXPECT_DOUBLE_EQ(weights[1], 0.5);
  // Three Bezier points mean degree 2 with three coefficients.
  EXPECT_EQ(basis.degree(), 2);
  EXPECT_EQ(basis.n_coeff(), 3u);
  // The spline rebuilt from the data is the same curve.
  KorBrSplSurfaceCurve rebuilt(&plane, basis, got, &weights);
  for (double t : {0.0, 0.25, 0.6, 1.0}) EXPECT_LT(rebuilt.position(t).distance(bezier.position(t)), 1e-14);
  EXPECT_FALSE(KorGt_get_curve_data(nullptr, got, weights, has_weights, basis).ok());
}

TEST(KorBrCurveUpdate, BezierLawPeaksAtTheNearestControlPointAndFollowsBernstein) {
  KorArray<double> c;
  ASSERT_TRUE(KorGt_bezier_law(c, 0.0, 4));
  ASSERT_EQ(c.size(), 4u);
  // At parameter 0 the first Bernstein value is 1 and the others vanish.
  EXPECT_DOUBLE_EQ(c[0], 1.0);
  EXPECT_DOUBLE_EQ(c[3], 0.0);
  ASSERT_TRUE(KorGt_bezier_law(c, 0.5, 3));
  // Bernstein values 0.25, 0.5, 0.25 scaled by the largest.
  EXPECT_DOUBLE_EQ(c[0], 0.5);
  EXPECT_DOUBLE_EQ(c[1], 1.0);
  EXPECT_DOUBLE_EQ(c[2], 0.5);
  // With one control point the degree is 0 and the single value is 1 at any parameter.
  ASSERT_TRUE(KorGt_bezier_law(c, 0.3, 1));
  EXPECT_DOUBLE_EQ(c[0], 1.0);
  // Parameters outside 0 to 1 are refused, and so is NaN, which an ordinary pair of range
  // comparisons can let through.
  for (double s : {-0.1, 1.5, std::nan("")}) EXPECT_FALSE(KorGt_bezier_law(c, s, 3)) << s;
  EXPECT_FALSE(KorGt_bezier_law(c, 0.5, 0));
  // The refusal of a zero count leaves the list empty, although an earlier call had filled it.
  EXPECT_TRUE(c.empty());
}
