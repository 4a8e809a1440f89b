// Tests of the conversions between the host's 3D values and the kernel's
// (BLXConvert3d).
#include <gtest/gtest.h>

#include <cmath>

#include "BLXAssertionRecorder.h"
#include "BLXConvert3d.h"
#include "KorAssertionRecorder.h"

namespace {

// Round trips keep every coordinate bit for bit, including signed zeros and extremes.
struct Coordinates {
  double x, y, z;
};
class Convert3dRoundTrip : public ::testing::TestWithParam<Coordinates> {};

TEST_P(Convert3dRoundTrip, PointsAndVectorsKeepTheirCoordinates) {
  const Coordinates c = GetParam();
  const Kor3dPoint kp(c.x, c.y, c.z);
  // The argument type picks the direction: a kernel point gives a host point here, and the same
  // function name leads back two lines below.
  const DRXMathPoint hp = BLXConvert3d::Point(kp);
  EXPECT_EQ(hp, DRXMathPoint(c.x, c.y, c.z));
  EXPECT_EQ(BLXConvert3d::Point(hp), kp);
  const Kor3dVector kv(c.x, c.y, c.z);
  const DRXMathVector hv = BLXConvert3d::Vector(kv);
  EXPECT_EQ(hv, DRXMathVector(c.x, c.y, c.z));
  EXPECT_EQ(BLXConvert3d::Vector(hv), kv);
  // Needed because -0.0 == 0.0 is true, so the comparisons above would miss a lost sign. The row
  // with x = -0.0 is the one that exercises it.
  EXPECT_EQ(std::signbit(hp.GetX()), std::signbit(c.x));
}

// 1e300 and -1e-300 lie outside the range of a float, so a conversion through single precision
// would not survive this row.
INSTANTIATE_TEST_SUITE_P(Values, Convert3dRoundTrip,
                         ::testing::Values(Coordinates{0.0, 0.0, 0.0}, Coordinates{-0.0, 1.5, -2.25},
                                           Coordinates{1e300, -1e-300, 123456.789}, Coordinates{-7.0, 3.0, 1e-9}));

TEST(Convert3d, DirectionsKeepTheirSense) {
  const Kor3dDirection kd(1, -1, 0);
  const DRXMathDirection hd = BLXConvert3d::Direction(kd);
  // The direction is normalised: (1, -1, 0) has length sqrt(2), so its components become about
  // 0.7071 and -0.7071. Rounding in that step is why a tolerance is used here and not for points.
  EXPECT_NEAR(hd.GetX(), std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(hd.GetY(), -std::sqrt(0.5), 1e-15);
  const Kor3dDirection back = BLXConvert3d::Direction(hd);
  EXPECT_NEAR(back.angle(kd), 0.0, 1e-15);
}

TEST(Convert3d, NullKernelDirectionIsReportedAndBecomesTheHostDefault) {
  BLXAssertionRecorder recorder;
  KorAssertionRecorder kernelRecorder;  // the kernel reports the null vector itself
  // Both recorders must already exist at this line, because the constructor itself triggers the
  // kernel's report, before any conversion.
  const Kor3dDirection kd(0.0, 0.0, 0.0);
  ASSERT_TRUE(kd.is_null());
  const DRXMathDirection hd = BLXConvert3d::Direction(kd);
  // A null vector has no sense to keep, so the result is the host's x direction.
  EXPECT_EQ(DRXMathVector(hd), DRXMathVector(1, 0, 0));
  EXPECT_EQ(recorder.CountOf("BLXConvert3d"), 1);
  EXPECT_EQ(kernelRecorder.count_of("kor3ddirection", 31), 1u);
}

TEST(Convert3d, ArraysReplaceTheTargetInOrder) {
  KorArray<Kor3dPoint> kernel;
  kernel.append(Kor3dPoint(1, 2, 3));
  kernel.append(Kor3dPoint(-4, 5, 6));
  DRXListValDRXMathPoint host;
  host.Append(DRXMathPoint(9, 9, 9));  // replaced, not appended to
  BLXConvert3d::PointArray(kernel, host);
  ASSERT_EQ(host.Size(), 2);
  // Host lists count from 1 and kernel arrays from 0, so host[1] is kernel[0].
  EXPECT_EQ(host[1], DRXMathPoint(1, 2, 3));
  EXPECT_EQ(host[2], DRXMathPoint(-4, 5, 6));

  KorArray<Kor3dPoint> back;
  // An entry that must vanish: appending would leave three points instead of two.
  back.append(Kor3dPoint(7, 7, 7));
  BLXConvert3d::PointArray(host, back);
  EXPECT_EQ(back, kernel);

  DRXListValDRXMathVector vectors;
  vectors.Append(DRXMathVector(0, 0, 1));
  KorArray<Kor3dVector> kv;
  BLXConvert3d::VectorArray(vectors, kv);
  ASSERT_EQ(kv.size(), 1u);
  EXPECT_EQ(kv[0], Kor3dVector(0, 0, 1));
  DRXListValDRXMathVector vback;
  BLXConvert3d::VectorArray(kv, vback);
  EXPECT_EQ(vback, vectors);

  KorArray<Kor3dDirection> kd;
  kd.append(Kor3dDirection::x_dir());
  kd.append(Kor3dDirection::y_dir());
  DRXListValDRXMathDirection hd;
  BLXConvert3d::DirectionArray(kd, hd);
  ASSERT_EQ(hd.Size(), 2);
  EXPECT_EQ(DRXMathVector(hd[2]), DRXMathVector(0, 1, 0));
  KorArray<Kor3dDirection> kdback;
  BLXConvert3d::DirectionArray(hd, kdback);
  // Exact comparison works here because the coordinate axes already have unit length.
  EXPECT_EQ(kdback, kd);

  // Empty sources empty the target.
  BLXConvert3d::PointArray(KorArray<Kor3dPoint>(), host);
  // The list held two points before the call, so emptiness shows that the target is cleared even
  // when there is nothing to copy.
  EXPECT_TRUE(host.IsEmpty());
}

TEST(Convert3d, PlanesKeepOriginAxesAndNormal) {
  // The given x axis is perpendicular to the normal, so it already lies in the plane and can be
  // expected back unchanged. The normal (0, 1, 1) is normalised to about (0, 0.7071, 0.7071).
  const Kor3dPlane kernel(Kor3dPoint(1, 2, 3), Kor3dDirection(0.0, 1.0, 1.0), Kor3dVector(1, 0, 0));
  const DRXMathPlane host = BLXConvert3d::Plane(kernel);
  EXPECT_EQ(host.GetOrigin(), DRXMathPoint(1, 2, 3));
  const DRXMathVector n = host.GetNormal().GetVector();
  EXPECT_NEAR(n.GetY(), std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(n.GetZ(), std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(host.GetFirstDirection().GetVector().GetX(), 1.0, 1e-15);
  const Kor3dPlane back = BLXConvert3d::Plane(host);
  // The angle compares the directions as a whole and allows for rounding; the origin below is
  // expected exactly.
  EXPECT_NEAR(back.normal().vector().angle(kernel.normal().vector()), 0.0, 1e-15);
  EXPECT_NEAR(back.x_axis().vector().angle(kernel.x_axis().vector()), 0.0, 1e-15);
  EXPECT_EQ(back.origin(), kernel.origin());
  KorArray<Kor3dPlane> planes{kernel, Kor3dPlane()};
  DRXListValDRXMathPlane list;
  BLXConvert3d::PlaneArray(planes, list);
  ASSERT_EQ(list.Size(), 2);
  KorArray<Kor3dPlane> again;
  BLXConvert3d::PlaneArray(list, again);
  ASSERT_EQ(again.size(), 2u);
  // The second plane is the default one with its normal along z, so this also shows that the order
  // is kept through both array conversions.
  EXPECT_NEAR(again[1].normal().z(), 1.0, 1e-15);
}

}  // namespace
