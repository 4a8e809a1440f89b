// Completion of Bezier nets and the disc it makes with a weight-0 centre:
// the Coons rule reproduces bilinear nets, the disc's boundary is the
// circle and its inside lies in the plane within the radius; zero weights on
// the boundary and negative weights stay refused.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KorAnalysisTestDisc.h"
#include "KorCgSplineSurface.h"
#include "KorGtCompleteBezierNet.h"

namespace {
// Runs net completion on point arrays and then examines rational Bezier surfaces, whose validity
// depends on where a zero weight sits. Completion works in place: the boundary points are input,
// the inner points are overwritten, and the returned result tells whether the net was usable. The
// disc test samples the finished surface against plane and radius, and the last test fixes which
// weights a surface accepts.
TEST(KorGtCompleteBezierNet, ReproducesABilinearNetFromItsBoundary) {
  KorArray<KorArray<Kor3dPoint>> net(4, KorArray<Kor3dPoint>(3));
  auto bilinear = [](double s, double t) { return Kor3dPoint(2 * s + t, 3 * t - s, s * t); };
  // Only the inner points (1, 1) and (2, 1) start as 99s, so a completion that left them alone
  // would miss by more than 100. For i = 1 the expected point is bilinear(1/3, 1/2), about (1.167,
  // 1.167, 0.167).
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j)
      net[i][j] = (i == 0 || j == 0 || i == 3 || j == 2) ? bilinear(i / 3.0, j / 2.0) : Kor3dPoint(99, 99, 99);
  ASSERT_TRUE(KorGt_complete_bezier_net(net).ok());
  for (int i = 1; i < 3; ++i) EXPECT_LE(net[i][1].distance(bilinear(i / 3.0, 0.5)), 1e-12);
}

TEST(KorGtCompleteBezierNet, RefusesRaggedOrTinyNetsAndNaNBoundaries) {
  KorArray<KorArray<Kor3dPoint>> tiny(1, KorArray<Kor3dPoint>(3));
  EXPECT_TRUE(KorGt_complete_bezier_net(tiny).failed());
  KorArray<KorArray<Kor3dPoint>> ragged(3, KorArray<Kor3dPoint>(3));
  // Row 1 now has two points while rows 0 and 2 keep three, so the net is no longer a rectangle.
  ragged[1].set_size(2);
  EXPECT_TRUE(KorGt_complete_bezier_net(ragged).failed());
  KorArray<KorArray<Kor3dPoint>> nan(3, KorArray<Kor3dPoint>(3));
  nan[0][1] = Kor3dPoint(std::nan(""), 0, 0);
  EXPECT_TRUE(KorGt_complete_bezier_net(nan).failed());
}

TEST(KorGtCompleteBezierNet, DiscWithAWeightZeroCentreIsTheFlatDisc) {
  const Kor3dPoint centre(1, 2, 3);
  const Kor3dVector normal = Kor3dVector(1, 1, 1).normalized();
  std::unique_ptr<KorCgBezierSurface> disc(KorAnalysisTest_make_disc(centre, normal, 2.0));
  ASSERT_NE(disc, nullptr);
  ASSERT_TRUE(disc->is_valid());
  EXPECT_EQ(disc->weight(1, 1), 0.0);
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j <= 20; ++j) {
      // With weight 0 the middle control point drops out of both the weighted sum and the
      // denominator; the other weights keep the denominator above zero.
      const Kor3dPoint p = disc->position(KorUVPar(i / 20.0, j / 20.0));
      const Kor3dVector q = p - centre;
      EXPECT_NEAR(q % normal, 0.0, 1e-12);
      if (i == 0 || j == 0 || i == 20 || j == 20)
        EXPECT_NEAR(q.length(), 2.0, 1e-12);
      else
        EXPECT_LT(q.length(), 2.0);
    }
  EXPECT_LE(disc->position(KorUVPar(0.5, 0.5)).distance(centre), 1e-12);
}

TEST(KorGtCompleteBezierNet, ZeroWeightsOnTheBoundaryAndNegativeWeightsStayRefused) {
  KorArray<KorArray<Kor3dPoint>> net(3, KorArray<Kor3dPoint>(3));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) net[i][j] = Kor3dPoint(i, j, 0);
  KorArray<KorArray<double>> boundaryZero(3, KorArray<double>(3, 1.0));
  boundaryZero[0][1] = 0.0;
  EXPECT_FALSE(KorCgBezierSurface(net, &boundaryZero).is_valid());
  KorArray<KorArray<double>> negative(3, KorArray<double>(3, 1.0));
  negative[1][1] = -1.0;
  EXPECT_FALSE(KorCgBezierSurface(net, &negative).is_valid());
  // The counterpart to the refusals: the same net with its only zero at the inner point must stay
  // valid, or the disc above could not be built.
  KorArray<KorArray<double>> innerZero(3, KorArray<double>(3, 1.0));
  innerZero[1][1] = 0.0;
  EXPECT_TRUE(KorCgBezierSurface(net, &innerZero).is_valid());
}
}  // namespace
