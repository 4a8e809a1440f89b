// Rotations by small angles: lmdvec_ keeps the sine of an angle whose cosine rounds
// to 1, and lmdpl_, built on it, turns vector pairs by small angles.
#include "BLXmath.h"
#include "BLXmathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using mathtest::from_rows3;

Eigen::Vector3d turned(const Eigen::Vector3d& v, const Eigen::Vector3d& axis, double angle) {
  return Eigen::AngleAxisd(angle, axis.normalized()) * v;
}

TEST(MathSmallRotation, TurnBetweenCloseDirectionsKeepsItsAngle) {
  // Angles on both sides of the point where the cosine rounds to 1 (about 1.4e-5).
  for (double angle : {1e-9, 1e-7, 1e-5, 1.3e-5, 1.5e-5, 1e-3}) {
    SCOPED_TRACE(angle);
    const double a[3] = {1, 0, 0};
    const double b[3] = {std::cos(angle), std::sin(angle), 0};
    const double f[3] = {0, 0, 1};
    double M[9];
    lmdvec_(a, b, f, M);
    EXPECT_NEAR(M[3], std::sin(angle), 1e-15) << "M[1][0]";
    EXPECT_NEAR(M[1], -std::sin(angle), 1e-15) << "M[0][1]";
    const Eigen::Matrix3d R = from_rows3(M);
    const Eigen::Vector3d moved = R * Eigen::Vector3d(a[0], a[1], a[2]);
    EXPECT_LT((moved - Eigen::Vector3d(b[0], b[1], b[2])).norm(), 1e-9);
    // Orthogonal up to the rounding of a cosine taken as 1 (an error of about angle^2).
    EXPECT_LT((R.transpose() * R - Eigen::Matrix3d::Identity()).norm(), 1e-9);
  }
  // An oblique pair at 1e-5 rad.
  const Eigen::Vector3d axis = Eigen::Vector3d(1, -2, 0.5).normalized();
  const Eigen::Vector3d a = Eigen::Vector3d(2, 1, 0).normalized();
  const Eigen::Vector3d b = turned(a, axis.cross(a), 1e-5);
  const double f[3] = {0, 0, 1};
  double M[9];
  lmdvec_(a.data(), b.data(), f, M);
  EXPECT_LT((from_rows3(M) * a - b).norm(), 1e-9);
  EXPECT_GT((from_rows3(M) * a - a).norm(), 0.99e-5) << "not the identity";
}

TEST(MathSmallRotation, PairTurnedBySmallAngles) {
  mathtest::Random rnd(77u);
  for (double angle : {1e-6, 1e-5, 1.2e-5, 1e-2}) {
    SCOPED_TRACE(angle);
    const Eigen::Vector3d a1(1, 0.2, -0.3), a2(0.1, 1, 0.4);
    const Eigen::Vector3d axis(rnd.uniform(), rnd.uniform(), rnd.uniform());
    const Eigen::Vector3d b1 = turned(a1, axis, angle), b2 = turned(a2, axis, angle);
    double M[9] = {0};
    int status = -5;
    lmdpl_(a1.data(), a2.data(), b1.data(), b2.data(), M, &status);
    ASSERT_GE(status, 0);
    const Eigen::Matrix3d R = from_rows3(M);
    EXPECT_LT((R * a1.normalized() - b1.normalized()).norm(), 1e-9);
    EXPECT_LT((R * a2.normalized() - b2.normalized()).norm(), 1e-9);
    EXPECT_LT((R - Eigen::AngleAxisd(angle, axis.normalized()).toRotationMatrix()).norm(), 1e-9);
  }
  // Single vectors (no second pair) at 1e-5 rad.
  const Eigen::Vector3d a(0, 0, 1), b = turned(a, Eigen::Vector3d(1, 1, 0), 1e-5);
  const double none[3] = {0, 0, 0};
  double M[9] = {0};
  int status = -5;
  lmdpl_(a.data(), none, b.data(), none, M, &status);
  ASSERT_EQ(status, 0);
  EXPECT_LT((from_rows3(M) * a - b).norm(), 1e-9);
}

}  // namespace
