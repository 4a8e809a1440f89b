// The uv spline function of curves on surfaces: handing one over
// (KorBrSplSurfaceCurve::set_spl1_map) and taking it out (get_spl1_map) in
// dimension 2 (u, v) or 3 (w*u, w*v, w).
#include <gtest/gtest.h>

#include "KorTopologyTestSupport.h"

using namespace breptest;

namespace {

// Degree 2 with knots 0, 0.25 and 1 of multiplicity 3, 1 and 3 makes 7 knots, so 7 - 2 - 1 = 4
// coefficients. The coefficient arrays below must therefore hold 4 times the dimension.
const KorSbQrtBSpline& quadratic() {
  static const KorSbQrtBSpline basis(2, {0.0, 0.25, 1.0}, {3, 1, 3});
  return basis;
}

}  // namespace

TEST(BrepSurfaceCurveSplineMap, PolynomialUvSplineGoesInAndComesOutExactly) {
  Owned<KorCgPlane> plane(unit_plane());
  const double c[] = {0.1, 0.2, 0.4, 0.9, 0.7, 0.1, 0.9, 0.8};
  Owned<KorBrSplSurfaceCurve> curve(new KorBrSplSurfaceCurve(false));
  curve->set_surface_ref(plane.get());
  // The coefficients lie point by point, so c[2] and c[3] are the (0.4, 0.9) that control_point(1)
  // gives back below.
  ASSERT_TRUE(curve->set_spl1_map(new KorSbQrt1Spline(quadratic(), 2, 4, c)).ok());
  ASSERT_TRUE(curve->is_valid());
  EXPECT_FALSE(curve->is_rational());
  // On the unit plane u = x and v = y: the space point is the uv point.
  const KorUVPar uv = curve->uv(0.6);
  EXPECT_LT(curve->position(0.6).distance(Kor3dPoint(uv.u(), uv.v(), 0.0)), 1e-15);
  EXPECT_EQ(curve->control_point(1), KorUVPar(0.4, 0.9));

  Owned<KorSbQrt1Spline> out(curve->get_spl1_map());
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->dim(), 2);
  ASSERT_EQ(out->n_coeff(), 4u);
  // Compared for equality, with no tolerance: the round trip has to hand back the same 4 * 2
  // doubles, not recomputed ones.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out->coeff_data()[i], c[i]) << i;
  EXPECT_TRUE(out->b_spline() == quadratic());
}

TEST(BrepSurfaceCurveSplineMap, RationalUvSplineKeepsItsHomogeneousCoefficients) {
  Owned<KorCgPlane> plane(unit_plane());
  // (w*u, w*v, w) with weights 1, 2, 0.5, 1.
  const double c[] = {0.1, 0.2, 1.0, 0.8, 1.8, 2.0, 0.35, 0.05, 0.5, 0.9, 0.8, 1.0};
  // The constructor's argument sets the natural boundary flag, as the next check shows. What makes
  // the curve rational is the dimension 3 of the spline it is given.
  Owned<KorBrSplSurfaceCurve> curve(new KorBrSplSurfaceCurve(true));
  EXPECT_TRUE(curve->natural_boundary_flag());
  curve->set_surface_ref(plane.get());
  ASSERT_TRUE(curve->set_spl1_map(new KorSbQrt1Spline(quadratic(), 3, 4, c)).ok());
  EXPECT_TRUE(curve->is_rational());
  EXPECT_DOUBLE_EQ(curve->weight(1), 2.0);
  // Control points come back divided by their weight: the third triple is (0.35, 0.05, 0.5), so u
  // = 0.35 / 0.5 = 0.7.
  EXPECT_DOUBLE_EQ(curve->control_point(2).u(), 0.7);
  Owned<KorSbQrt1Spline> out(curve->get_spl1_map());
  ASSERT_EQ(out->dim(), 3);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(out->coeff_data()[i], c[i]) << i;
}

TEST(BrepSurfaceCurveSplineMap, RefusedSplinesLeaveTheDefinition) {
  const double c2[] = {0.1, 0.2, 0.4, 0.9, 0.7, 0.1, 0.9, 0.8};
  Owned<KorBrSplSurfaceCurve> curve(new KorBrSplSurfaceCurve(false));
  // No surface is set here: a uv spline is accepted without one.
  ASSERT_TRUE(curve->set_spl1_map(new KorSbQrt1Spline(quadratic(), 2, 4, c2)).ok());
  const double c4[16] = {};
  // The second triple ends in 0.0, a weight that the uv point cannot be divided by.
  const double bad_weight[] = {0.1, 0.2, 1.0, 0.8, 1.8, 0.0, 0.35, 0.05, 0.5, 0.9, 0.8, 1.0};
  struct Case {
    const char* what;
    KorSbQrt1Spline* spline;
  } cases[] = {
      {"null", nullptr},
      {"dimension 4", new KorSbQrt1Spline(quadratic(), 4, 4, c4)},
      {"dimension 1", new KorSbQrt1Spline(quadratic(), 1, 4, c4)},
      {"zero weight", new KorSbQrt1Spline(quadratic(), 3, 4, bad_weight)},
      {"invalid", new KorSbQrt1Spline()},
  };
  // One curve goes through all the refusals, so its second control point must still be the one
  // from c2 after each of them.
  for (const Case& k : cases) {
    EXPECT_TRUE(curve->set_spl1_map(k.spline).failed()) << k.what;
    EXPECT_EQ(curve->control_point(1), KorUVPar(0.4, 0.9)) << k.what;
  }
}

TEST(BrepSurfaceCurveSplineMap, BezierSurfaceCurveAndEmptyCurve) {
  Owned<KorCgPlane> plane(unit_plane());
  KorArray<KorUVPar> pts{KorUVPar(0.0, 0.0), KorUVPar(0.5, 1.0), KorUVPar(1.0, 0.0)};
  KorBrBezSurfaceCurve bez(plane.get(), pts);
  Owned<KorSbQrt1Spline> out(bez.get_spl1_map());
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->dim(), 2);
  EXPECT_EQ(out->degree(), 2);
  // The first index picks the control point and the second the coordinate: (1, 0) is u of the
  // middle point (0.5, 1.0).
  EXPECT_EQ(out->coeff(1, 0), 0.5);
  EXPECT_EQ(out->coeff(1, 1), 1.0);
  KorBrSplSurfaceCurve empty(false);
  EXPECT_EQ(empty.get_spl1_map(), nullptr);
  EXPECT_FALSE(empty.is_valid());
}
