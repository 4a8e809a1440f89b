// The disc surface: its boundary lies on the circle, its inside in the plane
// within the radius, and discs that cannot be made give no surface.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "BLXDiagFlatRegionDiscSurface.h"
#include "KorCgSplineSurface.h"

namespace {
TEST(FlatRegionDiscSurface, BoundaryIsTheCircleAndTheInsideTheFlatDisc) {
  std::unique_ptr<KorCgBezierSurface> disc(BLXMakeFlatRegionDisc(Kor3dPoint(0, 0, 0), Kor3dDirection(0, 0, 1), 2.0));
  ASSERT_NE(disc, nullptr);
  for (int i = 0; i <= 16; ++i)
    for (int j = 0; j <= 16; ++j) {
      const Kor3dPoint p = disc->position(KorUVPar(i / 16.0, j / 16.0));
      EXPECT_NEAR(p.z(), 0.0, 1e-12);
      if (i == 0 || j == 0 || i == 16 || j == 16)
        EXPECT_NEAR(p.vector().length(), 2.0, 1e-12);
      else
        EXPECT_LT(p.vector().length(), 2.0);
    }
}

TEST(FlatRegionDiscSurface, NoDiscWithoutRadiusOrNormal) {
  EXPECT_EQ(BLXMakeFlatRegionDisc(Kor3dPoint(), Kor3dDirection(0, 0, 1), 0.0), nullptr);
  EXPECT_EQ(BLXMakeFlatRegionDisc(Kor3dPoint(), Kor3dDirection(0, 0, 1), std::nan("")), nullptr);
  EXPECT_EQ(BLXMakeFlatRegionDisc(Kor3dPoint(), Kor3dDirection(), -1.0), nullptr);
}
}  // namespace
