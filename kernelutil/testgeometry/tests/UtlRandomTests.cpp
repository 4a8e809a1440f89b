// Tests of the shared pseudo-random sequence and the tolerant comparisons:
// the sequence checked step by step against an independent model, the
// documented values right after loading in a fresh child process, and the
// comparison tables.
#include <gtest/gtest.h>

#include <unistd.h>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "UtlRandom.h"
#include "UtlTestGeometrySupport.h"

namespace {

TEST(UtlRandom, RandomValueFollowsTheModelledSequence) {
  UtlRefSequence ref = UtlRefSequence::synced();
  for (int i = 0; i < 50; ++i) {
    const double expected = ref.next_value(-3.0, 7.0);
    EXPECT_DOUBLE_EQ(random_value(-3.0, 7.0), expected) << i;
  }
  // b below a is allowed: the width is negative.
  const double expected = ref.next_value(5.0, 1.0);
  EXPECT_DOUBLE_EQ(random_value(5.0, 1.0), expected);
}

TEST(UtlRandom, EveryFunctionAdvancesTheStateByOneStep) {
  UtlRefSequence ref = UtlRefSequence::synced();
  EXPECT_EQ(random_switch(0), 0);
  ref.skip(1);
  const double u1 = ref.next_unit();
  EXPECT_EQ(coin(), (static_cast<int>(u1 * 2000) % 2) != 0);
  const double u2 = ref.next_unit();
  EXPECT_EQ(random_switch(7), static_cast<int>(u2 * 7));
  const double u3 = ref.next_unit();
  EXPECT_EQ(random_integer(-4, 9), static_cast<int>(std::floor(u3 * 13 - 4 - 1e-10)));
  const double u4 = ref.next_unit();
  EXPECT_DOUBLE_EQ(random_value(0.0, 1.0), u4);
}

TEST(UtlRandom, PeriodIs32769Steps) {
  double first[8];
  for (double& v : first) v = random_value(0.0, 1.0);
  for (int i = 0; i < 32769 - 8; ++i) random_value(0.0, 1.0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(random_value(0.0, 1.0), first[i]) << i;
  // No shorter period: the values of one period are all different.
  const double v0 = random_value(0.0, 1.0);
  for (int i = 1; i < 32769; ++i) ASSERT_NE(random_value(0.0, 1.0), v0) << i;
}

TEST(UtlRandom, RandomIntegerExcludesItsUpperBoundOverAWholePeriod) {
  int seen[10] = {};
  for (int i = 0; i < 32769; ++i) {
    const int r = random_integer(0, 10);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 10);
    ++seen[r];
  }
  for (int k = 0; k < 10; ++k) EXPECT_GT(seen[k], 3000) << k;
  EXPECT_EQ(random_integer(5, 5), 5);
  EXPECT_EQ(random_integer(5, 2), 5);
}

TEST(UtlRandom, RandomSwitchStaysBelowN) {
  for (int i = 0; i < 2000; ++i) {
    const int r = random_switch(3);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 3);
  }
}

TEST(UtlRandom, RandomIntegerOverARangeWiderThanIntDoesNotOverflow) {
  UtlRefSequence ref = UtlRefSequence::synced();
  for (int i = 0; i < 200; ++i) {
    const double u = ref.next_unit();
    const int r = random_integer(INT_MIN, INT_MAX);
    const double expected = std::floor(u * 4294967295.0 + static_cast<double>(INT_MIN) - 1e-10);
    ASSERT_EQ(static_cast<double>(r), std::max(expected, static_cast<double>(INT_MIN))) << i;
    ASSERT_LT(r, INT_MAX);
  }
  for (int i = 0; i < 200; ++i) {
    const int r = random_integer(-2000000000, 2000000000);
    ASSERT_GE(r, -2000000000);
    ASSERT_LT(r, 2000000000);
  }
}

struct PrecisionCase {
  double a, b;
  int digits;
};

TEST(UtlRandom, PrecisionCountsAgreeingDigits) {
  const PrecisionCase cases[] = {
      {1, 1, 14}, {0, 1e-17, 14}, {1, 1.001, 3},  {1, 1.1, 1},      {1, 2, 0},
      {2, 1, 0},  {-1, -1.01, 2}, {1e-20, 0, 14}, {1, 1.000001, 6}, {1, -1, 0},
  };
  for (const PrecisionCase& c : cases) EXPECT_EQ(precision(c.a, c.b), c.digits) << c.a << " " << c.b;
}

struct SameValueCase {
  double a, b, tol;
  bool same;
};

TEST(UtlRandom, SameValueAcceptsAbsoluteOrRelativeDifferences) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const SameValueCase cases[] = {
      {100, 100.05, 1e-3, true},  // relative 5e-4
      {100, 100.5, 1e-3, false},  // relative 5e-3
      {1, 1.0005, 1e-3, true},    // absolute
      {0, 1e-21, 0, false},       // near zero: absolute only
      {0, 1e-21, 1e-21, true},   {1e-25, -1e-25, 1e-30, false}, {nan, 1, 0, true}, {1, nan, 0, true},
      {-5, -5.004, 1e-3, true},  {-5, 5, 1e-3, false},          {2, 2, 0, true},
  };
  for (const SameValueCase& c : cases) EXPECT_EQ(same_value(c.a, c.b, c.tol), c.same) << c.a << " " << c.b;
}

TEST(UtlRandom, SameValuesStopsAtTheFirstFailingPair) {
  const double x[] = {1, 2, 3};
  const double y[] = {1, 2.5, 3};
  EXPECT_TRUE(same_values(1, x, y, 0));
  EXPECT_FALSE(same_values(3, x, y, 1e-3));
  EXPECT_TRUE(same_values(3, x, y, 0.5));
  EXPECT_TRUE(same_values(0, nullptr, nullptr, 0));
  EXPECT_TRUE(same_values(-3, nullptr, nullptr, 0));
}

// --- right after loading ----------------------------------------------------
// The process-wide state starts at 0 when the library is loaded and cannot be
// reset, so these checks run in child processes of this executable started
// just for them (the environment variable below marks such a child). The
// parent starts two children and compares what they drew.

TEST(UtlRandomFreshProcess, SequenceStartsFromStateZeroAtLoad) {
  if (!in_fresh_child()) {
    const std::string first = run_fresh_child("UtlRandomFreshProcess.SequenceStartsFromStateZeroAtLoad");
    const std::string second = run_fresh_child("UtlRandomFreshProcess.SequenceStartsFromStateZeroAtLoad");
    EXPECT_NE(first.find("[  PASSED  ] 1 test"), std::string::npos) << first;
    EXPECT_NE(second.find("[  PASSED  ] 1 test"), std::string::npos) << second;
    EXPECT_FALSE(drawn_lines(first).empty()) << first;
    EXPECT_EQ(drawn_lines(first), drawn_lines(second));
    return;
  }
  // 1495 / 32769 and 2990 / 32769.
  EXPECT_EQ(random_value(0, 1), 0.04562238701211511);
  EXPECT_EQ(random_value(0, 1), 0.09124477402423022);
  std::printf("DRAWN %.17g\n", random_value(-1, 1));
}

TEST(UtlRandomFreshProcess, CoinStartsTrueThenFalse) {
  if (!in_fresh_child()) {
    const std::string out = run_fresh_child("UtlRandomFreshProcess.CoinStartsTrueThenFalse");
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    return;
  }
  EXPECT_TRUE(coin());   // k = 91
  EXPECT_FALSE(coin());  // k = 182
}

}  // namespace
