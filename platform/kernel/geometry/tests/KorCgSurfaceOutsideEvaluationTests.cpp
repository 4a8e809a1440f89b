// Outside evaluation of control-point surfaces: the boundary pieces
// continued as the parameter transformation extends them (method 4, the
// default) or inside the range only (method 0).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

#include "KelCg.h"
#include "KorCgSplineSurface.h"

namespace {

// A bicubic spline with 5 x 4 control points on a wavy sheet over [0, 2] x [1, 3].
KorCgSplineSurface* outside_test_surface() {
  // Three breakpoints with one simple inner knot give 5 cubic coefficients in u; two breakpoints
  // give 4 in v.
  const KorSbQrtBSpline bu(3, KorInterval(0.0, 2.0), 3, 1);
  const KorSbQrtBSpline bv(3, KorInterval(1.0, 3.0), 2, 1);
  KorArray<Kor3dPoint> points;
  // The u index runs fastest, in agreement with the final true passed to the constructor.
  for (std::size_t j = 0; j < bv.n_coeff(); ++j)
    for (std::size_t i = 0; i < bu.n_coeff(); ++i)
      points.append(Kor3dPoint(1.0 * i, 1.0 * j, 0.3 * ((i * j) % 3) - 0.1 * i));
  return new KorCgSplineSurface(bu, bv, points, nullptr, true);
}

}  // namespace

TEST(KorCgSurfaceOutsideEvaluation, MethodFourContinuesTheBoundaryPiecesAsTheExtensionDoes) {
  std::unique_ptr<KorCgSplineSurface> surface(outside_test_surface());
  KorCgSurface* extended = nullptr;
  // The new range [-0.5, 2.6] x [0.4, 3.5] encloses the old one on all four sides. The extension
  // is a separate surface, owned by the caller, and serves as the reference.
  ASSERT_TRUE(KelCgSurfaceParamTrafo(surface.get(), KorUVPar(-0.5, 0.4), KorUVPar(2.6, 3.5), extended).ok());
  std::unique_ptr<KorCgSurface> owned(extended);
  ASSERT_TRUE(surface->set_outside_evaluation_method(4, 1.0, 1.0).ok());
  EXPECT_EQ(surface->outside_evaluation_method(), 4);
  // Two points leave the range in one direction and two in both, so sides and corners are covered.
  // They all lie inside the extended surface, which evaluates them as ordinary points.
  for (const KorUVPar uv : {KorUVPar(-0.4, 2.0), KorUVPar(2.5, 3.4), KorUVPar(1.0, 0.5), KorUVPar(-0.3, 3.3)}) {
    SCOPED_TRACE(testing::Message() << uv.u() << " " << uv.v());
    KorCgSurfaceJet a, b;
    surface->evaluate_jet(uv, a, 2);
    extended->evaluate_jet(uv, b, 2);
    EXPECT_LT(a.position().distance(b.position()), 1e-9);
    for (const auto& [i, j] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{2, 0}, std::pair{1, 1}})
      EXPECT_LT((a.partial(i, j) - b.partial(i, j)).length(), 1e-8);
    EXPECT_LT((surface->normal(uv) - extended->normal(uv)).length(), 1e-9);
  }
  // Copies keep the method; back to 0 clamps again.
  std::unique_ptr<KorCgSplineSurface> copy(surface->clone());
  EXPECT_EQ(copy->outside_evaluation_method(), 4);
  ASSERT_TRUE(surface->set_outside_evaluation_method(0, 1.0, 1.0).ok());
  // Clamping moves u = -0.4 to the boundary value 0 and leaves v alone.
  EXPECT_EQ(surface->position(KorUVPar(-0.4, 2.0)), surface->position(KorUVPar(0.0, 2.0)));
}

TEST(KorCgSurfaceOutsideEvaluation, MethodZeroEvaluatesInsideTheRangeOnly) {
  std::unique_ptr<KorCgSplineSurface> surface(outside_test_surface());
  EXPECT_EQ(surface->outside_evaluation_method(), 4);
  const Kor3dPoint beyond = surface->position(KorUVPar(3.0, 0.0));
  ASSERT_TRUE(surface->set_outside_evaluation_method(0, 1.0, 1.0).ok());
  EXPECT_NE(surface->position(KorUVPar(3.0, 0.0)), beyond);
  // Both parameters are clamped, each to its nearest end: u = 3 to 2 and v = 0 to 1.
  EXPECT_EQ(surface->position(KorUVPar(3.0, 0.0)), surface->position(KorUVPar(2.0, 1.0)));
  Kor3dPoint p, q;
  Kor3dVector du, dv, eu, ev;
  surface->evaluate(KorUVPar(-1.0, 1.5), &p, &du, &dv);
  surface->evaluate(KorUVPar(0.0, 1.5), &q, &eu, &ev);
  // Exact equality holds because the clamped parameter gives the same evaluation. The derivatives
  // are those of the boundary point, not zero as for a surface held constant outside.
  EXPECT_EQ(p, q);
  EXPECT_EQ(du, eu);
  EXPECT_EQ(dv, ev);
  // Inside the range nothing changes between the methods.
  const Kor3dPoint inside = surface->position(KorUVPar(0.7, 2.2));
  ASSERT_TRUE(surface->set_outside_evaluation_method(4, 1.0, 1.0).ok());
  EXPECT_EQ(surface->position(KorUVPar(0.7, 2.2)), inside);
}

TEST(KorCgSurfaceOutsideEvaluation, OtherMethodsAndFactorsAreRefused) {
  std::unique_ptr<KorCgSplineSurface> surface(outside_test_surface());
  // Method 4 is set first so that the last check proves something: two of the refused calls ask
  // for method 0 and must not change it halfway.
  ASSERT_TRUE(surface->set_outside_evaluation_method(4, 1.0, 1.0).ok());
  EXPECT_TRUE(surface->set_outside_evaluation_method(2, 1.0, 1.0).failed());
  // Method 0 is accepted elsewhere with factors of 1, so the factor is what is refused here.
  EXPECT_TRUE(surface->set_outside_evaluation_method(0, 2.0, 1.0).failed());
  EXPECT_TRUE(surface->set_outside_evaluation_method(0, 1.0, std::nan("")).failed());
  EXPECT_EQ(surface->outside_evaluation_method(), 4);
}
