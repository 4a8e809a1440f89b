// Approximation of a surface curve: the equator of a sphere as a space
// spline within the tolerance of the exact circle (measured independently),
// and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KorBrSurfaceCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestQuadrics.h"
#include "KorGtApproximateSurfaceCurve.h"

namespace {
// Approximates an arc of a sphere's equator, given as a straight segment in surface parameters, by
// a space curve and measures the result against the exact circle. The first test checks the
// reported deviation, the sampled distance and the ends; the second sends spoiled arguments and
// expects failure without a curve.
TEST(KorGtApproximateSurfaceCurve, EquatorArcWithinTheToleranceOfTheCircle) {
  std::unique_ptr<KorCgSplineSurface> sphere(KorCgTest_make_sphere(Kor3dPoint(), 10.0));
  std::unique_ptr<KorBrSplSurfaceCurve> arc(
      KorBrSplSurfaceCurve::make_segment(sphere.get(), KorUVPar(0.2, 1.0), KorUVPar(2.7, 1.0), 0.0, 1.0));
  KorCgCurve* curve = nullptr;
  // Starting at -1 shows whether param was written at all, since the check below requires at least
  // 0.
  double deviation = -1.0, angle = -1.0, param = -1.0;
  ASSERT_TRUE(KorGt_approximate_surface_curve(arc.get(), 2, 3, 0.001, 5, curve, deviation, angle, param, nullptr, 0,
                                              false, 1e-6)
                  .normal());
  // The curve belongs to the caller; taking it over here frees it even when a later assertion
  // leaves the test.
  std::unique_ptr<KorCgCurve> owned(curve);
  ASSERT_NE(curve, nullptr);
  EXPECT_LE(deviation, 0.001);
  EXPECT_GE(param, 0.0);
  EXPECT_LE(param, 1.0);
  double worst = 0.0;
  const KorInterval r = curve->range();
  for (int k = 0; k <= 1000; ++k) {
    const Kor3dPoint p = curve->position(r.start() + (r.end() - r.start()) * k / 1000.0);
    // Distance from the circle of radius 10 in z = 0, worked out without the reported deviation.
    worst = std::max(worst, std::hypot(std::hypot(p.x(), p.y()) - 10.0, p.z()));
  }
  EXPECT_LE(worst, 0.001);
  // The ends are held to 1e-9, far tighter than the 0.001 allowed along the curve.
  EXPECT_LE(curve->start_position().distance(arc->start_position()), 1e-9);
  EXPECT_LE(curve->end_position().distance(arc->end_position()), 1e-9);
}

TEST(KorGtApproximateSurfaceCurve, RefusesDegreeBelowOneAndBadTolerances) {
  std::unique_ptr<KorCgSplineSurface> sphere(KorCgTest_make_sphere(Kor3dPoint(), 10.0));
  std::unique_ptr<KorBrSplSurfaceCurve> arc(
      KorBrSplSurfaceCurve::make_segment(sphere.get(), KorUVPar(0.2, 1.0), KorUVPar(2.7, 1.0), 0.0, 1.0));
  // Shared by the four refused calls, so the final null check covers them all.
  KorCgCurve* curve = nullptr;
  double deviation = 0.0, angle = 0.0, param = 0.0;
  EXPECT_TRUE(KorGt_approximate_surface_curve(arc.get(), 0, 0, 0.001, 5, curve, deviation, angle, param, nullptr, 0,
                                              false, 1e-6)
                  .failed());
  EXPECT_TRUE(
      KorGt_approximate_surface_curve(arc.get(), 1, 3, 0.0, 5, curve, deviation, angle, param, nullptr, 0, false, 1e-6)
          .failed());
  EXPECT_TRUE(KorGt_approximate_surface_curve(arc.get(), 1, 3, std::nan(""), 5, curve, deviation, angle, param, nullptr,
                                              0, false, 1e-6)
                  .failed());
  EXPECT_TRUE(
      KorGt_approximate_surface_curve(nullptr, 1, 3, 0.001, 5, curve, deviation, angle, param, nullptr, 0, false, 1e-6)
          .failed());
  EXPECT_EQ(curve, nullptr);
}
}  // namespace
