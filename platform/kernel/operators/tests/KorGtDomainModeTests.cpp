// Domain modes of result surfaces: mode 0 keeps [0, 1]^2, mode 1 takes the
// arc lengths of the middle isoparametric lines, and the surface keeps its
// points.
#include <gtest/gtest.h>

#include <memory>

#include "KorCgSplineSurface.h"
#include "KorGtDomainMode.h"
#include "KorSbQrtBSpline.h"

namespace {
// Both tests use a flat bilinear rectangle whose width and height are the arc lengths expected in
// u and v. A zero width leaves the middle line in u with no length, so no arc length range can be
// formed.
std::unique_ptr<KorCgSplineSurface> DomainTestSquare(double width, double height) {
  const KorSbQrtBSpline linear(1, {0.0, 1.0}, {2, 2});
  KorArray<Kor3dPoint> pts{Kor3dPoint(0, 0, 0), Kor3dPoint(width, 0, 0), Kor3dPoint(0, height, 0),
                           Kor3dPoint(width, height, 0)};
  return std::make_unique<KorCgSplineSurface>(linear, linear, pts, nullptr, true);
}

TEST(KorGtDomainMode, UnitAndArcLengthRanges) {
  auto s = DomainTestSquare(3.0, 2.0);
  ASSERT_TRUE(korgt_apply_domain_mode(*s, KorGtDomain::Unit).ok());
  EXPECT_DOUBLE_EQ(s->uv_max().u(), 1.0);
  ASSERT_TRUE(korgt_apply_domain_mode(*s, KorGtDomain::ArcLength).ok());
  EXPECT_NEAR(s->uv_max().u(), 3.0, 1e-12);
  EXPECT_NEAR(s->uv_max().v(), 2.0, 1e-12);
  // The middle of the new 3 by 2 range must still be the middle of the rectangle.
  const Kor3dPoint p = s->position(KorUVPar(1.5, 1.0));
  EXPECT_NEAR(p.x(), 1.5, 1e-12);
  EXPECT_NEAR(p.y(), 1.0, 1e-12);
}

TEST(KorGtDomainMode, ACollapsedSurfaceIsRefusedAndKept) {
  auto s = DomainTestSquare(0.0, 2.0);
  EXPECT_TRUE(korgt_apply_domain_mode(*s, KorGtDomain::ArcLength).failed());
  // The refused call leaves u at 1, although v alone had a usable length of 2.
  EXPECT_DOUBLE_EQ(s->uv_max().u(), 1.0);
}
}  // namespace
