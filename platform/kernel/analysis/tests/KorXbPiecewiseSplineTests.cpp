// Piecewise surface splines: isolines across pieces joined in v checked
// against the surfaces' own points, the clamp to the v range, sorting and
// the sampling parameters.
#include <gtest/gtest.h>

#include <memory>

#include "KorCgSplineSurface.h"
#include "KorSbQrtBSpline.h"
#include "KorXbPiecewiseSpline.h"

namespace {

// A bilinear-in-u, quadratic-in-v patch over v in [v0, v0 + 1].
KorCgSplineSurface* PieceSurface(double v0) {
  // Degree 1 with end multiplicities 2 gives two coefficients in u, and degree 2 with end
  // multiplicities 3 gives three in v, so the net needs exactly 2 x 3 = 6 points.
  const KorSbQrtBSpline bu(1, {0.0, 1.0}, {2, 2});
  const KorSbQrtBSpline bv(2, {v0, v0 + 1.0}, {3, 3});
  KorArray<Kor3dPoint> points;
  // The u index runs fastest. The last row has z = 0.8 + i and the first row z = i, so two patches
  // stacked in v meet in y but lie 0.8 apart in z. That gap is what lets the isoline test tell
  // which piece answered at the joint.
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 2; ++i) points.append(Kor3dPoint(i, v0 + 0.5 * j, 0.2 * j * j + i));
  return new KorCgSplineSurface(bu, bv, points, nullptr, true);
}

TEST(KorXbPiecewiseSpline, IsolinesComeFromThePieceHoldingTheParameter) {
  std::unique_ptr<KorCgSplineSurface> first(PieceSurface(0.0)), second(PieceSurface(1.0));
  KorXbPiecewiseQrt2Spline surface;
  // The later piece goes in first, so the range 0 to 2 expected below cannot come from the append
  // order. A successful append also nulls the caller's pointer.
  for (KorCgSplineSurface* s : {second.get(), first.get()}) {
    KorSbQrt2Spline* spline = s->get_spl2_map();
    ASSERT_TRUE(surface.append(KorConstV, spline));
    EXPECT_EQ(spline, nullptr);
  }
  EXPECT_EQ(surface.start_param(1), 0.0);
  EXPECT_EQ(surface.end_param(1), 2.0);
  // One value inside each piece, the joint itself at 1.0, and 5.0, which must answer like 2.0.
  for (double t : {0.3, 1.0, 1.7, 5.0}) {
    KorXbPiecewiseQrt1Spline line;
    ASSERT_TRUE(surface.isoline(KorConstV, t, line).ok());
    ASSERT_FALSE(line.empty());
    const double clamped = std::min(t, 2.0);
    // At the joint the later piece owns the parameter, hence >= and not >.
    const KorCgSplineSurface* owner = clamped >= 1.0 ? second.get() : first.get();
    for (double u : {0.0, 0.4, 1.0}) {
      Kor3dPoint p;
      ASSERT_TRUE(line.evaluate(u, KorEvalFromRight, &p, nullptr, nullptr, nullptr));
      EXPECT_NEAR(p.distance(owner->position(KorUVPar(u, clamped))), 0.0, 1e-12) << t << " " << u;
    }
  }
  KorXbPiecewiseQrt1Spline line;
  // The pieces were appended along v, and an isoline at constant u is refused.
  EXPECT_FALSE(surface.isoline(KorConstU, 0.5, line).ok());
}

TEST(KorXbPiecewiseSpline, SortAndSamplingParameters) {
  std::unique_ptr<KorCgSplineSurface> a(PieceSurface(3.0)), b(PieceSurface(1.0));
  auto* pa = new KorXbPiecewiseQrt2Spline;
  auto* pb = new KorXbPiecewiseQrt2Spline;
  KorSbQrt2Spline* sa = a->get_spl2_map();
  KorSbQrt2Spline* sb = b->get_spl2_map();
  pa->append(KorConstV, sa);
  pb->append(KorConstV, sb);
  // pa covers v from 3 to 4 and pb from 1 to 2, so a correct sort has to swap them.
  std::vector<KorXbPiecewiseQrt2Spline*> list{pa, pb};
  ASSERT_TRUE(korxb_piecewise_sort_surfaces(list));
  EXPECT_EQ(list[0], pb);
  std::vector<KorXbPiecewiseQrt2Spline*> withNull{pa, nullptr};
  EXPECT_FALSE(korxb_piecewise_sort_surfaces(withNull));
  delete pa;
  delete pb;
  KorArray<double> params;
  ASSERT_TRUE(korxb_piecewise_approx_param(KorSbQrtBSpline(2, {0.0, 1.0, 3.0}, {3, 1, 3}), params, 1));
  // Two spans of unequal length get four steps each and share the inner knot once: 2 * 4 + 1 = 9,
  // which puts knot 1.0 at index 4.
  ASSERT_EQ(params.size(), 9u);
  EXPECT_EQ(params[0], 0.0);
  EXPECT_EQ(params[4], 1.0);
  EXPECT_EQ(params[8], 3.0);
  EXPECT_FALSE(korxb_piecewise_approx_param(KorSbQrtBSpline(2, {0.0, 1.0}, {3, 3}), params, 0));
}

}  // namespace
