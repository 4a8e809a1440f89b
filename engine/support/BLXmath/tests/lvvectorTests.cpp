// Tests of the BLXmath vector routines: normalisation with its failures, perpendicular
// frames, angles, signed sweeps, interchange records and the element-wise operations.
#include "BLXmath.h"
#include "BLXmathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using mathtest::kNaN;
using mathtest::kPi;

// Checks routines that take scalars by address and return most results through caller-owned
// arrays, comparing them with hand-computed values, closed formulas or small tables. The tests
// share no state: each declares its own inputs, and several fill the outputs with marker values
// first, so that an output the routine must leave alone can be told from one it must write. This
// helper supplies the reference lengths and the orthogonality checks without calling the library
// under test.
double dot(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

TEST(MathVectorBasics, ElementwiseAndProducts) {
  const double a[3] = {1, -2, 3}, b[3] = {4, 5, -6}, c3[3] = {0.5, 1, 2};
  double c[3];
  lvdif3_(a, b, c);
  EXPECT_EQ(c[0], -3);
  EXPECT_EQ(c[2], 9);
  lvsum3_(a, b, c);
  EXPECT_EQ(c[1], 3);
  const double s = 2.5;
  lvmul3_(a, &s, c);
  EXPECT_EQ(c[2], 7.5);
  const int n = 3;
  lvdifn_(&n, a, b, c);
  EXPECT_EQ(c[1], -7);
  lvsumn_(&n, a, b, c);
  EXPECT_EQ(c[2], -3);
  lvmuln_(&n, b, &s, c);
  EXPECT_EQ(c[0], 10);
  double d = 0;
  lvdis3_(a, b, &d);
  // The result is the squared distance, with no root taken: the differences -3, -7 and 9 give 139.
  EXPECT_DOUBLE_EQ(d, 9 + 49 + 81);
  lvkrp3_(a, b, c);
  EXPECT_NEAR(dot(c, a), 0, 1e-12);
  EXPECT_NEAR(dot(c, b), 0, 1e-12);
  // This fixes the order of the factors: a x b starts with 12 - 15 = -3, b x a with +3, and the
  // two orthogonality checks accept either.
  EXPECT_DOUBLE_EQ(c[0], (-2) * (-6) - 3 * 5);
  EXPECT_DOUBLE_EQ(lvscl3_(a, b), 4 - 10 - 18);
  EXPECT_DOUBLE_EQ(lvscln_(&n, a, b), 4 - 10 - 18);
  // a . (b x c) equals the determinant of the three rows.
  const double det = a[0] * (b[1] * c3[2] - b[2] * c3[1]) - a[1] * (b[0] * c3[2] - b[2] * c3[0]) +
                     a[2] * (b[0] * c3[1] - b[1] * c3[0]);
  EXPECT_DOUBLE_EQ(lvspa3_(a, b, c3), det);
  EXPECT_DOUBLE_EQ(lvlgt3_(a), std::sqrt(14.0));
  EXPECT_DOUBLE_EQ(lvlgtn_(&n, b), std::sqrt(77.0));
}

TEST(MathVectorBasics, ElementwiseMultiplyAndGuardedDivide) {
  const int n = 4;
  const double a[4] = {2, 0, 1e-21, -4};
  const double b[4] = {6, 5, 7, 8};
  double c[4] = {-1, -1, -1, -1};
  const int divide = -1, multiply = 0;
  // The first array is the divisor, so c[0] = 6 / 2 = 3.
  lvmldn_(&divide, &n, a, b, c);
  EXPECT_EQ(c[0], 3);
  EXPECT_EQ(c[1], -1) << "a zero divisor keeps the old value";
  EXPECT_EQ(c[2], -1) << "a divisor below 1e-20 keeps the old value";
  EXPECT_EQ(c[3], -2);
  lvmldn_(&multiply, &n, a, b, c);
  EXPECT_EQ(c[0], 12);
  EXPECT_EQ(c[1], 0);
  EXPECT_EQ(c[3], -32);
}

struct NormCase {
  const char* name;
  double a[3];
  int status;
};

TEST(MathVectorNormalise, StatusTable) {
  const NormCase cases[] = {
      {"regular", {3, 0, 4}, 0}, {"tiny but valid", {2e-8, 0, 0}, 0}, {"below 1e-8", {5e-9, 0, 0}, 1},
      {"zero", {0, 0, 0}, 1},    {"not a number", {kNaN, 1, 0}, 1},   {"infinite", {INFINITY, 0, 0}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The markers match no expected result, so an output left unwritten fails the comparison.
    double u[3] = {9, 9, 9}, ub[3] = {9, 9, 9}, un[3] = {9, 9, 9}, len = 7;
    int s3 = -5, sb = -5, sn = -5;
    const int n = 3;
    lvnrm3_(c.a, u, &s3);
    lvnrmb_(c.a, ub, &len, &sb);
    lvnrmn_(&n, c.a, un, &sn);
    EXPECT_EQ(s3, c.status);
    EXPECT_EQ(sb, c.status);
    EXPECT_EQ(sn, c.status);
    if (c.status == 0) {
      const double l = std::sqrt(dot(c.a, c.a));
      // The tolerance scales with the length, because a fixed 1e-15 would say little about a
      // vector of length 2e-8.
      EXPECT_NEAR(len, l, 1e-15 * l);
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(u[i], c.a[i] / l, 1e-15);
        EXPECT_NEAR(ub[i], c.a[i] / l, 1e-15);
        EXPECT_NEAR(un[i], c.a[i] / l, 1e-15);
      }
    } else {
      // A failure has to clear the length and both vectors, even for infinite input; un is checked
      // through its status alone.
      EXPECT_EQ(len, 0.0);
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(u[i], 0.0);
        EXPECT_EQ(ub[i], 0.0);
      }
    }
  }
}

TEST(MathVectorFrame, PerpendicularUnitFrames) {
  // The second and third directions are parallel to (0, 1, 0), where the first cross product
  // vanishes and another axis is needed; (1e-3, 1, 0) comes close to that case.
  const double dirs[][3] = {{1, 2, 3}, {0, 1, 0}, {0, -5, 0}, {0, 0, 1}, {1e-3, 1, 0}, {-2, 0.1, 0.3}};
  for (const auto& a : dirs) {
    double e1[3], e2[3];
    int st = -1;
    lvo23_(a, e1, e2, &st);
    ASSERT_EQ(st, 0);
    EXPECT_NEAR(dot(e1, e1), 1, 1e-14);
    EXPECT_NEAR(dot(e2, e2), 1, 1e-14);
    EXPECT_NEAR(dot(e1, a), 0, 1e-12);
    EXPECT_NEAR(dot(e2, a), 0, 1e-12);
    EXPECT_NEAR(dot(e1, e2), 0, 1e-14);
  }
  // The first try is a^ x (0, 1, 0).
  const double x[3] = {1, 0, 0};
  double e1[3], e2[3];
  int st = -1;
  lvo23_(x, e1, e2, &st);
  // (1, 0, 0) x (0, 1, 0) = (0, 0, 1), which shows that no other axis was tried.
  EXPECT_NEAR(e1[2], 1, 1e-15);
  const double zero[3] = {0, 0, 0}, nan3[3] = {kNaN, 0, 0};
  double k1[3] = {7, 7, 7}, k2[3] = {7, 7, 7};
  lvo23_(zero, k1, k2, &st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(k1[0], 7) << "a failure leaves the outputs alone";
  lvo23_(nan3, k1, k2, &st);
  EXPECT_EQ(st, 1);
}

TEST(MathVectorAngles, AngleBetweenAndArcCosine) {
  const double x[3] = {2, 0, 0}, y[3] = {0, 3, 0}, mx[3] = {-1, 0, 0}, d[3] = {1, 1, 0}, tiny[3] = {1e-9, 0, 0};
  EXPECT_NEAR(lvwin3_(x, y), kPi / 2, 1e-15);
  EXPECT_NEAR(lvwin3_(x, mx), kPi, 1e-15);
  EXPECT_NEAR(lvwin3_(x, d), kPi / 4, 1e-15);
  EXPECT_EQ(lvwin3_(x, x), 0.0);
  // A length of 1e-9 is below the normalisation limit of 1e-8, and the angle is then reported as
  // 0.
  EXPECT_EQ(lvwin3_(x, tiny), 0.0);
  // Arguments outside [-1, 1] are clamped to the nearer end, since rounding can push the cosine of
  // two unit vectors just past 1.
  const double big = 1.0000001, small = -3.0, half = 0.5;
  EXPECT_EQ(haacos_(&big), 0.0);
  EXPECT_NEAR(haacos_(&small), kPi, 1e-15);
  EXPECT_NEAR(haacos_(&half), kPi / 3, 1e-15);
}

struct SweepCase {
  double a1, a2;
  int sense;
  double expected;
};

TEST(MathVectorAngles, SignedSweepTable) {
  const double tp = 6.283185307179586;
  // Sense 1 asks for a positive sweep and 0 for a negative one, so going from 1 to 0 with sense 1
  // gives 2 pi - 1. Angles that agree to within 5e-5 count as a full turn, not as an almost empty
  // sweep.
  const SweepCase cases[] = {
      {0, 0, 1, tp},     {0, 0, 0, -tp},    {0, 5e-5, 1, tp}, {0, 5e-5, 0, -tp},  {0, 1, 1, 1},
      {1, 0, 1, tp - 1}, {0, 1, 0, 1 - tp}, {1, 0, 0, -1},    {0.5, 3.0, 1, 2.5}, {3.0, 0.5, 0, -2.5},
  };
  for (const auto& c : cases) {
    double d = 0;
    lvwiwi_(&c.a1, &c.a2, &c.sense, &d);
    EXPECT_NEAR(d, c.expected, 1e-15) << c.a1 << " -> " << c.a2 << " sense " << c.sense;
  }
}

TEST(MathVectorInterchange, ForwardAndBackwardAreInverse) {
  const int n = 5;
  const int ip[5] = {3, 3, 5, 4, 5};
  const double a[5] = {10, 20, 30, 40, 50};
  double b[5], back[5];
  const int fwd = 1, bwd = -1;
  lvprmn_(&fwd, &n, a, b, ip);
  // i=1: swap 1,3 -> 30 20 10 40 50; i=2: swap 2,3 -> 30 10 20 40 50; i=3: swap 3,5 -> 30 10 50 40 20.
  const double expected[5] = {30, 10, 50, 40, 20};
  for (int i = 0; i < n; ++i) EXPECT_EQ(b[i], expected[i]);
  // Position 3 takes part in three of the swaps, so they do not commute and must be undone from
  // last to first.
  lvprmn_(&bwd, &n, b, back, ip);
  for (int i = 0; i < n; ++i) EXPECT_EQ(back[i], a[i]);
  // In place, and records out of range are ignored.
  const int bad[5] = {0, 7, -2, 4, 1};
  double c[5] = {1, 2, 3, 4, 5};
  lvprmn_(&fwd, &n, c, c, bad);
  // Records 0, 7 and -2 are skipped, 4 swaps with itself, and the last record swaps positions 5
  // and 1.
  const double expected_bad[5] = {5, 2, 3, 4, 1};
  for (int i = 0; i < n; ++i) EXPECT_EQ(c[i], expected_bad[i]);
}

}  // namespace
