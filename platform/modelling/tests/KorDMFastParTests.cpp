// Fast parameters: bound to one entity, evaluated exactly on another of the
// same kind (a moved copy), and the frame refused for position-only ones.
#include <gtest/gtest.h>

#include "KorAssertionRecorder.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMFastPar.h"
#include "KorSbQrtBSpline.h"

namespace {

// Builds a bicubic surface over the unit square with a saddle-shaped net, z = 0.2 (i - 2)(j - 1),
// so that its normal and partials differ from place to place.
KorCgSplineSurface fastpar_surface() {
  // Three breakpoints at degree 3 give five coefficients each way, hence the 5 by 5 net; the
  // points run with i, the u index, fastest.
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 3, 1);
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) points.append(Kor3dPoint(i, j, 0.2 * (i - 2) * (j - 1)));
  return KorCgSplineSurface(basis, basis, points, nullptr, true);
}

}  // namespace

TEST(KorDMFastPar, SurfaceParameterEvaluatesOnAMovedCopy) {
  const KorCgSplineSurface bound = fastpar_surface();
  KorCgSplineSurface moved = fastpar_surface();
  // The oblique axis mixes the coordinates, so values read from the bound surface instead of the
  // passed one would miss the tolerances below.
  const Kor3dTransform turn = Kor3dTransform::rotation(Kor3dPoint(1, 1, 0), Kor3dVector(0, 1, 1), 0.6);
  ASSERT_TRUE(moved.transform(turn).ok());
  const KorUVPar uv(0.35, 0.8);
  const KorDMFastSurfacePar par(uv, &bound, false);
  EXPECT_EQ(par.get_bound_entity(), &bound);
  Kor3dPoint p, p0;
  Kor3dVector n, du, dv, n0, du0, dv0;
  ASSERT_TRUE(par.evaluate_frame(moved, p, n, du, dv));
  ASSERT_TRUE(par.evaluate_frame(bound, p0, n0, du0, dv0));
  EXPECT_LT(p.distance(turn.apply(p0)), 1e-12);
  EXPECT_LT((n - turn.apply(n0)).length(), 1e-12);
  EXPECT_NEAR(n.length(), 1.0, 1e-12);
  EXPECT_LT((du - turn.apply(du0)).length(), 1e-12);
  EXPECT_LT((dv - turn.apply(dv0)).length(), 1e-12);
  Kor3dPoint q;
  ASSERT_TRUE(par.evaluate(moved, q));
  // No rotation stands between these two values, so the bound is tighter than for the turned
  // comparisons above.
  EXPECT_LT(q.distance(moved.position(uv)), 1e-15);
}

TEST(KorDMFastPar, PositionOnlyParameterRefusesTheFrame) {
  const KorCgSplineSurface surface = fastpar_surface();
  const KorDMFastSurfacePar par(KorUVPar(0.5, 0.5), &surface, true);
  // The recorder has to exist before the refused call, because the assertion is looked up in it
  // afterwards.
  KorAssertionRecorder recorder;
  // This marker value shows below that a refused frame leaves the point alone.
  Kor3dPoint p(7, 7, 7);
  Kor3dVector n, du, dv;
  EXPECT_FALSE(par.evaluate_frame(surface, p, n, du, dv));
  EXPECT_TRUE(recorder.contains("kordmfastpar", 41));
  EXPECT_EQ(p, Kor3dPoint(7, 7, 7));
  ASSERT_TRUE(par.evaluate(surface, p));
  EXPECT_LT(p.distance(surface.position(KorUVPar(0.5, 0.5))), 1e-15);
}

TEST(KorDMFastPar, CurveParameterEvaluatesOnACopyAndRefusesOtherEntities) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 2.0), 3, 1);
  const KorCgSplineCurve bound(basis, KorArray<Kor3dPoint>{{0, 0, 0}, {1, 1, 0}, {2, -1, 0}, {3, 1, 1}, {4, 0, 0}});
  KorCgSplineCurve moved = bound;
  ASSERT_TRUE(moved.transform(Kor3dTransform::translation(Kor3dVector(1, 2, 3))).ok());
  const KorDMFastCurvePar par(1.3, &bound);
  Kor3dPoint p, q;
  Kor3dVector d;
  ASSERT_TRUE(par.evaluate_tangent(moved, p, d));
  EXPECT_LT(p.distance(bound.position(1.3) + Kor3dVector(1, 2, 3)), 1e-12);
  // A translation does not change derivatives, so the tangent is compared with the bound curve's
  // own.
  EXPECT_LT((d - bound.derivative(1.3, 1)).length(), 1e-12);
  const KorCgSplineSurface surface = fastpar_surface();
  EXPECT_FALSE(par.evaluate_tangent(surface, p, d));
  EXPECT_FALSE(par.evaluate(surface, q));
}
