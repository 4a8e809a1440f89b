// Tests of the host 3D values (DRXMath.h) and of their conversions to and
// from the kernel's values (BLXConvert3d).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BLXAssertionRecorder.h"
#include "BLXConvert3d.h"
#include "KorAssertionRecorder.h"

namespace {

// Checks that host points, vectors, directions and planes compute as expected, and that
// BLXConvert3d carries values to the kernel's types and back. The conversion tests compare their
// results with the host types' own operators, so they build on the arithmetic tested first. Round
// trips run once per coordinate set, and the array tests convert into targets that are already
// filled or still empty. The NaN constant feeds the cases in which a vector or direction has no
// usable length.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(DRXMathValues, PointAndVectorArithmetic) {
  const DRXMathPoint p(1.0, 2.0, 3.0);
  const DRXMathPoint q(4.0, 6.0, 3.0);
  // The difference is (3, 4, 0), a 3-4-5 triangle, so both the norm and the distance come to 5.
  const DRXMathVector d = q - p;
  EXPECT_EQ(d, DRXMathVector(3.0, 4.0, 0.0));
  EXPECT_DOUBLE_EQ(d.Norm(), 5.0);
  EXPECT_DOUBLE_EQ(p.DistanceTo(q), 5.0);
  EXPECT_EQ(p + d, q);
  EXPECT_EQ(q - d, p);
  const DRXMathVector x(1, 0, 0), y(0, 1, 0);
  EXPECT_EQ(x ^ y, DRXMathVector(0, 0, 1));  // left operand first
  EXPECT_EQ(y ^ x, DRXMathVector(0, 0, -1));
  // Between two vectors * is the scalar product, here 3 + 4 + 0 = 7, while ^ above is the cross
  // product.
  EXPECT_DOUBLE_EQ(d * DRXMathVector(1, 1, 1), 7.0);
  EXPECT_NEAR(x.GetAngleTo(y), M_PI / 2, 1e-15);
}

TEST(DRXMathValues, NormalizeRefusesNullAndNonFiniteVectors) {
  DRXMathVector v(0, 3, 4);
  // The length is sqrt(9 + 16) = 5, which gives (0, 0.6, 0.8). A return of 0 means the vector was
  // normalized, -1 that it was refused.
  EXPECT_EQ(v.Normalize(), 0);
  EXPECT_EQ(v, DRXMathVector(0, 0.6, 0.8));
  for (DRXMathVector bad : {DRXMathVector(0, 0, 0), DRXMathVector(kNaN, 1, 0)}) {
    const DRXMathVector before = bad;
    EXPECT_EQ(bad.Normalize(), -1);
    // NaN is unequal even to itself, so the comparison alone would fail for the second vector
    // although nothing changed; the isnan test covers that case.
    EXPECT_TRUE(bad == before || std::isnan(bad.GetX()));
  }
}

TEST(DRXMathValues, DirectionsAreUnitAndFallBackToTheXAxis) {
  const DRXMathDirection d(0, 0, 5);
  EXPECT_EQ(DRXMathVector(d), DRXMathVector(0, 0, 1));
  EXPECT_EQ(DRXMathVector(DRXMathDirection()), DRXMathVector(1, 0, 0));
  EXPECT_FALSE(DRXMathDirection::IsValid(0, 0, 0));
  EXPECT_FALSE(DRXMathDirection::IsValid(kNaN, 0, 1));
  // Input that IsValid refuses does not make the constructor fail: the direction becomes the same
  // x axis that the default constructor gives.
  EXPECT_EQ(DRXMathVector(DRXMathDirection(0, 0, 0)), DRXMathVector(1, 0, 0));
  EXPECT_EQ(DRXMathVector(DRXMathDirection(kNaN, 0, 1)), DRXMathVector(1, 0, 0));
  EXPECT_EQ(DRXMathVector(-d), DRXMathVector(0, 0, -1));
}

TEST(DRXMathValues, PlanesProjectAndMeasure) {
  const DRXMathPlane xy;
  EXPECT_EQ(DRXMathVector(xy.GetNormal()), DRXMathVector(0, 0, 1));
  // Skewed spanning vectors are made orthogonal within the plane.
  const DRXMathPlane p(DRXMathPoint(0, 0, 2), DRXMathVector(2, 0, 0), DRXMathVector(1, 1, 0));
  // (1, 1, 0) loses its part along the first direction, (1, 0, 0), which leaves (0, 1, 0).
  EXPECT_EQ(DRXMathVector(p.GetSecondDirection()), DRXMathVector(0, 1, 0));
  // The normal is +z and the plane lies at z = 2, so a point at z = -1 measures -1 - 2 = -3.
  // Projecting it changes z only.
  EXPECT_DOUBLE_EQ(p.SignedDistanceTo(DRXMathPoint(5, 5, -1)), -3.0);
  EXPECT_EQ(p.Project(DRXMathPoint(5, 5, -1)), DRXMathPoint(5, 5, 2));
  const DRXMathPlane n = DRXMathPlane::FromNormal(DRXMathPoint(1, 1, 1), DRXMathVector(0, 3, 0));
  EXPECT_NEAR(DRXMathVector(n.GetNormal()).GetY(), 1.0, 1e-15);
  // The normal points along y, so only that coordinate counts: 4 - 1 = 3.
  EXPECT_NEAR(n.DistanceTo(DRXMathPoint(7, 4, -2)), 3.0, 1e-14);
  // Parallel spanning vectors: the plane orthogonal to the first one.
  const DRXMathPlane degenerate(DRXMathPoint(), DRXMathVector(0, 0, 1), DRXMathVector(0, 0, 2));
  // The absolute value accepts a normal of either sense, since the test asks only that it be
  // parallel to z.
  EXPECT_NEAR(std::fabs(DRXMathVector(degenerate.GetNormal()).GetZ()), 1.0, 1e-15);
}

TEST(DRXMathValues, ListsFindValuesByExactEquality) {
  DRXListValDRXMathPoint points;
  points.Append(DRXMathPoint(1, 2, 3));
  points.Append(DRXMathPoint(4, 5, 6));
  // Positions count from 1, which leaves 0 free to mean not found. There is no tolerance, so a
  // difference of 1e-7 is already a miss.
  EXPECT_EQ(points.Locate(DRXMathPoint(4, 5, 6)), 2);
  EXPECT_EQ(points.Locate(DRXMathPoint(4, 5, 6.0000001)), 0);
}

// Round trips keep every coordinate bit for bit, including signed zeros and extremes.
struct Coordinates {
  double x, y, z;
};
class Convert3dRoundTrip : public ::testing::TestWithParam<Coordinates> {};

TEST_P(Convert3dRoundTrip, PointsAndVectorsKeepTheirCoordinates) {
  const Coordinates c = GetParam();
  const Kor3dPoint kp(c.x, c.y, c.z);
  const DRXMathPoint hp = BLXConvert3d::Point(kp);
  EXPECT_EQ(hp, DRXMathPoint(c.x, c.y, c.z));
  EXPECT_EQ(BLXConvert3d::Point(hp), kp);
  const Kor3dVector kv(c.x, c.y, c.z);
  const DRXMathVector hv = BLXConvert3d::Vector(kv);
  EXPECT_EQ(hv, DRXMathVector(c.x, c.y, c.z));
  EXPECT_EQ(BLXConvert3d::Vector(hv), kv);
  // -0.0 == 0.0 holds, so the comparisons above cannot notice a lost sign of zero. Only x is
  // examined, which is where the parameter list has its -0.0.
  EXPECT_EQ(std::signbit(hp.GetX()), std::signbit(c.x));
}

// Squaring 1e300 overflows and squaring 1e-300 gives zero, so the third set would expose a
// conversion that computes a length on the way.
INSTANTIATE_TEST_SUITE_P(Values, Convert3dRoundTrip,
                         ::testing::Values(Coordinates{0.0, 0.0, 0.0}, Coordinates{-0.0, 1.5, -2.25},
                                           Coordinates{1e300, -1e-300, 123456.789}, Coordinates{-7.0, 3.0, 1e-9}));

TEST(Convert3d, DirectionsKeepTheirSense) {
  const Kor3dDirection kd(1, -1, 0);
  const DRXMathDirection hd = BLXConvert3d::Direction(kd);
  // (1, -1, 0) has length sqrt(2), so each part shrinks to sqrt(0.5), about 0.7071. Normalizing
  // rounds, hence the tolerance instead of exact equality.
  EXPECT_NEAR(hd.GetX(), std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(hd.GetY(), -std::sqrt(0.5), 1e-15);
  const Kor3dDirection back = BLXConvert3d::Direction(hd);
  EXPECT_NEAR(back.angle(kd), 0.0, 1e-15);
}

TEST(Convert3d, NullKernelDirectionIsReportedAndBecomesTheHostDefault) {
  BLXAssertionRecorder recorder;
  KorAssertionRecorder kernelRecorder;  // the kernel reports the null vector itself
  // Both recorders must already be alive here, so that they catch what is reported while the null
  // direction is built and converted.
  const Kor3dDirection kd(0.0, 0.0, 0.0);
  ASSERT_TRUE(kd.is_null());
  const DRXMathDirection hd = BLXConvert3d::Direction(kd);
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
  // Host lists are indexed from 1, whereas kernel arrays start at 0, as kv[0] below shows.
  EXPECT_EQ(host[1], DRXMathPoint(1, 2, 3));
  EXPECT_EQ(host[2], DRXMathPoint(-4, 5, 6));

  KorArray<Kor3dPoint> back;
  back.append(Kor3dPoint(7, 7, 7));
  BLXConvert3d::PointArray(host, back);
  // Equality with the source also proves that the (7, 7, 7) entry is gone.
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
  EXPECT_EQ(kdback, kd);

  // Empty sources empty the target.
  BLXConvert3d::PointArray(KorArray<Kor3dPoint>(), host);
  // The list still held two points from the first conversion, so this shows that the target is
  // cleared even when there is nothing to copy.
  EXPECT_TRUE(host.IsEmpty());
}

}  // namespace
