// Tests of the shell centre: a half cylinder in three faces, the cube, and
// shells without area.
#include "KorGtShellCenter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KorBr.h"
#include "KorBrTestShapes.h"
#include "KorCgSplineSurface.h"

namespace {
// The arc of x^2 + z^2 = 100 from angle a0 to a1 (degrees), 0 <= y <= 20, as
// an exact rational surface; Su x Sv points away from the y axis.
KorBrFace* CenterArcFace(double a0, double a1) {
  const double r = 10.0, pi = std::acos(-1.0);
  const double s = a0 * pi / 180.0, e = a1 * pi / 180.0, m = 0.5 * (s + e), h = 0.5 * (e - s);
  const KorSbQrtBSpline u(1, {0.0, 1.0}, {2, 2});
  const KorSbQrtBSpline v(2, {0.0, 1.0}, {3, 3});
  KorArray<Kor3dPoint> points;
  KorArray<double> weights;
  const double rm = r / std::cos(h);
  for (auto [x, z, w] :
       {std::tuple{r * std::cos(s), r * std::sin(s), 1.0}, std::tuple{rm * std::cos(m), rm * std::sin(m), std::cos(h)},
        std::tuple{r * std::cos(e), r * std::sin(e), 1.0}})
    for (double y : {0.0, 20.0}) {
      points.push_back(Kor3dPoint(x, y, z));
      weights.push_back(w);
    }
  return new KorBrFace(new KorCgSplineSurface(u, v, points, &weights, true), true);
}

TEST(KorGtShellCenter, HalfCylinderCentreAndNormal) {
  KorArray<KorBrFace*> faces{CenterArcFace(0, 60), CenterArcFace(60, 120), CenterArcFace(120, 180)};
  KorBrShell* raw = nullptr;
  ASSERT_TRUE(KorBr_CreateShell(faces, raw).ok());
  std::unique_ptr<KorBrShell> shell(raw);
  KorBrFace* face = nullptr;
  KorUVPar uv;
  const Kor3dPoint centre = KorGt_shell_center(shell.get(), face, uv);
  ASSERT_NE(face, nullptr);
  EXPECT_LT(centre.distance(Kor3dPoint(0.0, 10.0, 10.0)), 1e-9);
  EXPECT_LT(face->position(uv).distance(centre), 1e-12);
  Kor3dVector normal;
  ASSERT_TRUE(face->oriented_normal(uv, normal));
  EXPECT_LT((normal - Kor3dVector(0.0, 0.0, 1.0)).length(), 1e-9);
}

TEST(KorGtShellCenter, CubeAndShellsWithoutArea) {
  std::unique_ptr<KorBrShell> cube(KorBrTest_make_unit_cube());
  KorBrFace* face = nullptr;
  KorUVPar uv;
  const Kor3dPoint centre = KorGt_shell_center(cube.get(), face, uv);
  ASSERT_NE(face, nullptr);
  EXPECT_NEAR(centre.distance(Kor3dPoint(0.5, 0.5, 0.5)), 0.5, 1e-9);
  KorBrShell empty;
  KorGt_shell_center(&empty, face, uv);
  EXPECT_EQ(face, nullptr);
  KorGt_shell_center(nullptr, face, uv);
  EXPECT_EQ(face, nullptr);
}
}  // namespace
