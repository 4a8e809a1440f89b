// Closest points with a projection info: the distance to the point, the
// distance across a vector (to the line through the point along it), and
// the refused infos.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "KelCgDist.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"

namespace {

// The parabola y = x^2 in z = 0, x in [-2, 2], as a cubic spline with 6 control points.
KorCgSplineCurve* projection_parabola() {
  const KorSbQrtBSpline basis(2, KorInterval(-2.0, 2.0), 2, 1);
  KorArray<Kor3dPoint> points{Kor3dPoint(-2, 4, 0), Kor3dPoint(0, -4, 0), Kor3dPoint(2, 4, 0)};
  return new KorCgSplineCurve(basis, points);
}

// S(u, v) = (u, v, 0.2 u v + 0.1 u^2) over [0, 1]^2 (biquadratic Bezier net).
KorCgSplineSurface* projection_sheet() {
  const KorSbQrtBSpline q(2, KorInterval(0.0, 1.0), 2, 1);
  KorArray<Kor3dPoint> points;
  // Control points of u, v, u v and u^2 in the quadratic Bernstein basis.
  const double cu[3] = {0.0, 0.5, 1.0};
  const double cu2[3] = {0.0, 0.0, 1.0};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) points.append(Kor3dPoint(cu[i], cu[j], 0.2 * cu[i] * cu[j] + 0.1 * cu2[i]));
  return new KorCgSplineSurface(q, q, points, nullptr, true);
}

KelCgProjectionInfo projection_across(const Kor3dVector& v) {
  KelCgProjectionInfo info;
  info.direction_type = 1;
  info.vector = v;
  return info;
}

}  // namespace

TEST(KelCgDistProjection, CurveDistanceAcrossTheViewIsTheDistanceInTheViewPlane) {
  std::unique_ptr<KorCgSplineCurve> curve(projection_parabola());
  // Seen along z, the target (1, 3, 7) is nearest where the plane distance to (1, 3, 0) is.
  double t_plain = 0.0, d_plain = 0.0;
  ASSERT_TRUE(KelCgCrvDistPt(curve.get(), Kor3dPoint(1, 3, 0), 1e-12, t_plain, d_plain).ok());
  double t = 0.0, d = 0.0;
  ASSERT_TRUE(KelCgCrvDistPt(curve.get(), Kor3dPoint(1, 3, 7), 1e-12, t, d, -2.0, nullptr,
                             projection_across(Kor3dVector(0, 0, -3)))
                  .ok());
  EXPECT_NEAR(t, t_plain, 1e-9);
  EXPECT_NEAR(d, d_plain, 1e-9);
  // Direction type 0 is the plain distance to the point.
  KelCgProjectionInfo plain;
  ASSERT_TRUE(KelCgCrvDistPt(curve.get(), Kor3dPoint(1, 3, 7), 1e-12, t, d, 0.5, nullptr, plain).ok());
  EXPECT_NEAR(d, std::hypot(d_plain, 7.0), 1e-9);
  // A view line that crosses the curve: distance 0 where it crosses.
  ASSERT_TRUE(KelCgCrvDistPt(curve.get(), Kor3dPoint(1.5, 0, 0), 1e-12, t, d, 0.0, nullptr,
                             projection_across(Kor3dVector(0, 1, 0)))
                  .ok());
  EXPECT_NEAR(curve->position(t).x(), 1.5, 1e-9);
  EXPECT_LT(d, 1e-9);
}

TEST(KelCgDistProjection, SurfacePointAcrossAVectorLiesOnTheLine) {
  std::unique_ptr<KorCgSplineSurface> sheet(projection_sheet());
  for (const Kor3dVector& v : {Kor3dVector(0, 0, 1), Kor3dVector(1, 0.5, 2)}) {
    const Kor3dPoint target = Kor3dPoint(0.3, 0.4, 0.03) + 0.75 * v;
    KorUVPar uv;
    double d = -1.0;
    Kor3dPoint foot;
    ASSERT_TRUE(
        KelCgSrfDistPt(sheet.get(), target, 1e-12, uv, d, KorUVPar(0.9, 0.9), &foot, projection_across(v)).ok());
    // The line meets the sheet inside its range: the foot lies on the line.
    const Kor3dVector off = foot - target;
    EXPECT_LT((off - (off % v) / v.sq_length() * v).length(), 1e-9);
    EXPECT_LT(d, 1e-9);
    EXPECT_LT(sheet->position(uv).distance(foot), 1e-12);
  }
  // Beyond the range the answer stays on the boundary, at the least distance across.
  KorUVPar uv;
  double d = 0.0;
  ASSERT_TRUE(KelCgSrfDistPt(sheet.get(), Kor3dPoint(1.5, 0.5, 0), 1e-12, uv, d, KorUVPar(0.5, 0.5), nullptr,
                             projection_across(Kor3dVector(0, 0, 1)))
                  .ok());
  EXPECT_NEAR(uv.u(), 1.0, 1e-12);
  EXPECT_NEAR(uv.v(), 0.5, 1e-9);
  EXPECT_NEAR(d, 0.5, 1e-9);
}

TEST(KelCgDistProjection, InfosThatAreNotAnsweredFailAndLeaveTheOutputs) {
  std::unique_ptr<KorCgSplineCurve> curve(projection_parabola());
  std::unique_ptr<KorCgSplineSurface> sheet(projection_sheet());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  KelCgProjectionInfo result_one;
  result_one.result_type = 1;
  KelCgProjectionInfo type_two;
  type_two.direction_type = 2;
  for (const KelCgProjectionInfo& info :
       {result_one, type_two, projection_across(Kor3dVector()), projection_across(Kor3dVector(nan, 0, 1))}) {
    double t = 42.0, d = 43.0;
    EXPECT_TRUE(KelCgCrvDistPt(curve.get(), Kor3dPoint(0, 1, 0), 0.0, t, d, 0.0, nullptr, info).failed());
    EXPECT_EQ(t, 42.0);
    EXPECT_EQ(d, 43.0);
    KorUVPar uv(4, 5);
    EXPECT_TRUE(KelCgSrfDistPt(sheet.get(), Kor3dPoint(0, 1, 0), 0.0, uv, d, KorUVPar(), nullptr, info).failed());
    EXPECT_EQ(uv.u(), 4.0);
  }
  double t = 0.0, d = 0.0;
  EXPECT_TRUE(KelCgCrvDistPt(curve.get(), Kor3dPoint(nan, 1, 0), 0.0, t, d, 0.0, nullptr,
                             projection_across(Kor3dVector(0, 0, 1)))
                  .failed());
  // points beyond the model space (radius 1e6) are refused before any search
  for (const Kor3dPoint& far : {Kor3dPoint(0, 2e6, 0), Kor3dPoint(1e200, 1, 0), Kor3dPoint(-1e300, 0, 1e300)}) {
    t = 42.0;
    d = 43.0;
    const KorResult rc =
        KelCgCrvDistPt(curve.get(), far, 0.0, t, d, 0.0, nullptr, projection_across(Kor3dVector(0, 0, 1)));
    EXPECT_TRUE(rc.failed());
    EXPECT_NE(std::string(rc.message().c_str()).find("outside the model space"), std::string::npos);
    EXPECT_EQ(t, 42.0);
    KorUVPar uv(4, 5);
    const KorResult rs =
        KelCgSrfDistPt(sheet.get(), far, 0.0, uv, d, KorUVPar(), nullptr, projection_across(Kor3dVector(0, 0, 1)));
    EXPECT_TRUE(rs.failed());
    EXPECT_NE(std::string(rs.message().c_str()).find("outside the model space"), std::string::npos);
    EXPECT_EQ(uv.u(), 4.0);
    EXPECT_EQ(d, 43.0);
  }
}
