// Tests of the host 3D values (DRXMath.h): arithmetic, normalization,
// directions, planes and value lists.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DRXMath.h"

namespace {

// Checks points, vectors, directions, planes and lists with small inputs whose results can be
// worked out by hand, using tolerances where rounding may enter. Invalid input is covered too:
// Normalize returns -1, a direction falls back to the x axis, and a plane from parallel vectors
// still has a unit normal. kNaN is the non-finite input shared by these tests.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(DRXMathValues, PointAndVectorArithmetic) {
  const DRXMathPoint p(1.0, 2.0, 3.0);
  const DRXMathPoint q(4.0, 6.0, 3.0);
  const DRXMathVector d = q - p;
  EXPECT_EQ(d, DRXMathVector(3.0, 4.0, 0.0));
  EXPECT_DOUBLE_EQ(d.Norm(), 5.0);
  EXPECT_DOUBLE_EQ(p.DistanceTo(q), 5.0);
  EXPECT_EQ(p + d, q);
  EXPECT_EQ(q - d, p);
  const DRXMathVector x(1, 0, 0), y(0, 1, 0);
  // The operator ^ is the cross product, so swapping operands flips the sign. In C++ it binds more
  // loosely than + and ==, so mixed expressions need parentheses.
  EXPECT_EQ(x ^ y, DRXMathVector(0, 0, 1));  // left operand first
  EXPECT_EQ(y ^ x, DRXMathVector(0, 0, -1));
  // The operator * between vectors is the dot product: 3*1 + 4*1 + 0*1 = 7.
  EXPECT_DOUBLE_EQ(d * DRXMathVector(1, 1, 1), 7.0);
  EXPECT_NEAR(x.GetAngleTo(y), M_PI / 2, 1e-15);
}

TEST(DRXMathValues, NormalizeRefusesNullAndNonFiniteVectors) {
  DRXMathVector v(0, 3, 4);
  EXPECT_EQ(v.Normalize(), 0);
  EXPECT_EQ(v, DRXMathVector(0, 0.6, 0.8));
  for (DRXMathVector bad : {DRXMathVector(0, 0, 0), DRXMathVector(kNaN, 1, 0)}) {
    const DRXMathVector before = bad;
    EXPECT_EQ(bad.Normalize(), -1);
    // NaN is unequal even to itself, so the second vector cannot be compared with its copy; its x
    // still being NaN is checked instead.
    EXPECT_TRUE(bad == before || std::isnan(bad.GetX()));
  }
}

TEST(DRXMathValues, DirectionsAreUnitAndFallBackToTheXAxis) {
  const DRXMathDirection d(0, 0, 5);
  EXPECT_EQ(DRXMathVector(d), DRXMathVector(0, 0, 1));
  EXPECT_EQ(DRXMathVector(DRXMathDirection()), DRXMathVector(1, 0, 0));
  EXPECT_FALSE(DRXMathDirection::IsValid(0, 0, 0));
  EXPECT_FALSE(DRXMathDirection::IsValid(kNaN, 0, 1));
  EXPECT_EQ(DRXMathVector(DRXMathDirection(0, 0, 0)), DRXMathVector(1, 0, 0));
  EXPECT_EQ(DRXMathVector(DRXMathDirection(kNaN, 0, 1)), DRXMathVector(1, 0, 0));
  EXPECT_EQ(DRXMathVector(-d), DRXMathVector(0, 0, -1));
}

TEST(DRXMathValues, PlanesProjectAndMeasure) {
  const DRXMathPlane xy;
  EXPECT_EQ(DRXMathVector(xy.GetNormal()), DRXMathVector(0, 0, 1));
  // Skewed spanning vectors are made orthogonal within the plane.
  const DRXMathPlane p(DRXMathPoint(0, 0, 2), DRXMathVector(2, 0, 0), DRXMathVector(1, 1, 0));
  // Taking the part along x out of (1, 1, 0) leaves (0, 1, 0).
  EXPECT_EQ(DRXMathVector(p.GetSecondDirection()), DRXMathVector(0, 1, 0));
  // The plane lies at z = 2 with its normal along +z, so the distance is -1 - 2 = -3, negative
  // below the plane.
  EXPECT_DOUBLE_EQ(p.SignedDistanceTo(DRXMathPoint(5, 5, -1)), -3.0);
  EXPECT_EQ(p.Project(DRXMathPoint(5, 5, -1)), DRXMathPoint(5, 5, 2));
  const DRXMathPlane n = DRXMathPlane::FromNormal(DRXMathPoint(1, 1, 1), DRXMathVector(0, 3, 0));
  EXPECT_NEAR(DRXMathVector(n.GetNormal()).GetY(), 1.0, 1e-15);
  // The normal (0, 3, 0) is scaled to unit length, which gives the plane y = 1 and the distance 4
  // - 1 = 3.
  EXPECT_NEAR(n.DistanceTo(DRXMathPoint(7, 4, -2)), 3.0, 1e-14);
  // Parallel spanning vectors: the plane orthogonal to the first one.
  const DRXMathPlane degenerate(DRXMathPoint(), DRXMathVector(0, 0, 1), DRXMathVector(0, 0, 2));
  EXPECT_NEAR(std::fabs(DRXMathVector(degenerate.GetNormal()).GetZ()), 1.0, 1e-15);
}

TEST(DRXMathValues, ListsFindValuesByExactEquality) {
  DRXListValDRXMathPoint points;
  points.Append(DRXMathPoint(1, 2, 3));
  points.Append(DRXMathPoint(4, 5, 6));
  // Locate counts from 1, and 0 means not found.
  EXPECT_EQ(points.Locate(DRXMathPoint(4, 5, 6)), 2);
  EXPECT_EQ(points.Locate(DRXMathPoint(4, 5, 6.0000001)), 0);
}

}  // namespace
