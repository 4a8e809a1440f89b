// Tests of the one-parameter spline function: evaluation against closed forms
// and finite differences, side limits, the exact operations (shape kept to
// 1e-12) and the approximate ones (removal of an inserted knot restores the
// original; measured deviations), periodic splines and bad input.
#include "KorGeometryTestSupport.h"
#include "KorSb.h"
#include "KorSbQrt1Spline.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

using geomtest::cubic_basis;
using geomtest::random_spline;

double bernstein(int n, int i, double t) {
  double c = 1.0;
  for (int k = 1; k <= i; ++k) c = c * (n - k + 1) / k;
  return c * std::pow(t, i) * std::pow(1.0 - t, n - i);
}

TEST(Spline1, BezierEvaluationMatchesBernsteinForm) {
  const int n = 5;
  const KorSbQrtBSpline b(n, {0.0, 1.0}, {n + 1, n + 1});
  const KorSbQrt1Spline s = random_spline(b, 2, 7);
  for (double t : {0.0, 0.13, 0.5, 0.77, 1.0}) {
    double v[2];
    ASSERT_TRUE(s.evaluate(t, 0, v));
    for (int c = 0; c < 2; ++c) {
      double e = 0.0;
      for (int i = 0; i <= n; ++i) e += bernstein(n, i, t) * s.coeff(i, c);
      EXPECT_NEAR(v[c], e, 1e-14);
    }
  }
}

TEST(Spline1, DerivativesAgreeWithFiniteDifferences) {
  const KorSbQrt1Spline s = random_spline(cubic_basis(), 3, 11);
  const double h = 1e-5;
  for (double t : {0.2, 0.9, 1.5, 2.6}) {
    double all[12], vp[3], vm[3], dp[3], dm[3];
    ASSERT_TRUE(s.evaluate(t, 3, all, KorEvalFromRight, true));
    s.evaluate(t + h, 0, vp);
    s.evaluate(t - h, 0, vm);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(all[3 + c], (vp[c] - vm[c]) / (2 * h), 1e-7);
    s.evaluate(t + h, 1, dp);
    s.evaluate(t - h, 1, dm);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(all[6 + c], (dp[c] - dm[c]) / (2 * h), 1e-6);
    s.evaluate(t + h, 2, dp);
    s.evaluate(t - h, 2, dm);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(all[9 + c], (dp[c] - dm[c]) / (2 * h), 1e-5);
    // single-order request equals the matching slot of the all-orders request
    double d2[3];
    s.evaluate(t, 2, d2);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(d2[c], all[6 + c]);
  }
  double d4[3];
  ASSERT_TRUE(s.evaluate(0.5, 4, d4));
  for (double x : d4) EXPECT_EQ(x, 0.0);
}

TEST(Spline1, SideLimitsAtAC1Breakpoint) {
  // the double knot at 2 makes the second derivative jump there
  const KorSbQrt1Spline s = random_spline(cubic_basis(), 1, 3);
  double l[3], r[3];
  s.evaluate(2.0, 2, l, KorEvalFromLeft, true);
  s.evaluate(2.0, 2, r, KorEvalFromRight, true);
  EXPECT_NEAR(l[0], r[0], 1e-13);
  EXPECT_NEAR(l[1], r[1], 1e-12);
  double ln[3], rn[3];
  s.evaluate(2.0 - 1e-9, 2, ln, KorEvalFromRight, true);
  s.evaluate(2.0 + 1e-9, 2, rn, KorEvalFromRight, true);
  EXPECT_NEAR(l[2], ln[2], 1e-6);
  EXPECT_NEAR(r[2], rn[2], 1e-6);
  EXPECT_GT(std::fabs(l[2] - r[2]), 1e-3);
}

TEST(Spline1, BadInputIsRefused) {
  const KorSbQrtBSpline b = cubic_basis();
  std::vector<double> c(b.n_coeff() * 3, 1.0);
  EXPECT_FALSE(KorSbQrt1Spline(b, 3, static_cast<int>(b.n_coeff()) - 1, c.data()).is_valid());
  EXPECT_FALSE(KorSbQrt1Spline(b, 0).is_valid());
  EXPECT_FALSE(KorSbQrt1Spline(b, 3, static_cast<int>(b.n_coeff()), nullptr).is_valid());
  c[4] = std::numeric_limits<double>::quiet_NaN();
  const KorSbQrt1Spline bad(b, 3, static_cast<int>(b.n_coeff()), c.data());
  EXPECT_FALSE(bad.is_valid());
  EXPECT_TRUE(bad.status().failed());
  double out[3];
  EXPECT_FALSE(bad.evaluate(0.5, 0, out));
  EXPECT_FALSE(KorSbQrt1Spline(KorSbQrtBSpline(), 2).is_valid());
  // out-of-range coefficient access answers a neutral value
  KorSbQrt1Spline ok(b, 3);
  EXPECT_EQ(ok.coeff(99, 0), 0.0);
  EXPECT_EQ(static_cast<const KorSbQrt1Spline&>(ok).coeff(0, 7), 0.0);
  EXPECT_EQ(ok.coeff().size(), b.n_coeff() * 3);
}

// The exact operations keep the function; each case changes the spline in one way.
struct ExactCase {
  const char* name;
  std::function<KorResult(KorSbQrt1Spline&)> op;
};

void PrintTo(const ExactCase& c, std::ostream* os) {
  *os << c.name;
}

class Spline1Exact : public ::testing::TestWithParam<ExactCase> {};

TEST_P(Spline1Exact, ShapeIsKept) {
  const KorSbQrt1Spline orig = random_spline(cubic_basis(), 3, 21);
  KorSbQrt1Spline s = orig;
  ASSERT_TRUE(GetParam().op(s).ok()) << GetParam().name;
  ASSERT_TRUE(s.is_valid());
  EXPECT_LT(orig.max_deviation(s), 1e-12) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Spline1Exact,
    ::testing::Values(ExactCase{"insert_new", [](KorSbQrt1Spline& s) { return s.insert_bp(0.4, 1); }},
                      ExactCase{"insert_triple", [](KorSbQrt1Spline& s) { return s.insert_bp(2.7, 3); }},
                      ExactCase{"raise_existing", [](KorSbQrt1Spline& s) { return s.insert_bp(2.0, 2); }},
                      ExactCase{"elevate_by_one", [](KorSbQrt1Spline& s) { return s.elevate_degree(4); }},
                      ExactCase{"elevate_by_three", [](KorSbQrt1Spline& s) { return s.elevate_degree(6); }},
                      ExactCase{"restrict", [](KorSbQrt1Spline& s) { return s.trim_extend(0.3, 2.2); }},
                      ExactCase{"extend", [](KorSbQrt1Spline& s) { return s.trim_extend(-1.0, 4.5); }}),
    [](const ::testing::TestParamInfo<ExactCase>& info) { return std::string(info.param.name); });

// Refinements and elevations of bases with two knots a hair apart keep the
// function to rounding: a coefficient is taken from the blossom of a piece
// on a wide interval of its support, not from the thin one between the close
// knots (from there the rounding of the piece grows by about (support /
// interval) to the degree). Seeded: degrees 3 to 5, the close pair 1e-3 to
// 1e-8 apart, then several knots of random multiplicity inserted elsewhere.
TEST(Spline1, RefinementNextToCloseKnotsKeepsTheFunction) {
  std::mt19937 rng(4242);
  for (int instance = 0; instance < 200; ++instance) {
    const unsigned seed = rng();
    std::mt19937 r(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int degree = 3 + static_cast<int>(r() % 3);
    const double gap = std::pow(10.0, -3.0 - 5.0 * unit(r));
    const double at = 0.2 + 0.6 * unit(r);
    std::vector<double> bp = {0.0, at, at + gap, 1.0};
    std::vector<int> mu = {degree + 1, 1 + static_cast<int>(r() % 3), 1, degree + 1};
    const double extra = 0.05 + 0.9 * unit(r);
    if (std::fabs(extra - at) > 0.02 && std::fabs(extra - at - gap) > 0.02) {
      const auto pos = std::upper_bound(bp.begin(), bp.end(), extra) - bp.begin();
      bp.insert(bp.begin() + pos, extra);
      mu.insert(mu.begin() + pos, 1);
    }
    const KorSbQrtBSpline basis(degree, bp.size(), bp.data(), mu.data());
    ASSERT_TRUE(basis.is_valid()) << "seed " << seed;
    const KorSbQrt1Spline orig = random_spline(basis, 3, seed);
    KorSbQrt1Spline s = orig;
    double scale = 1.0;
    for (double v : orig.coeff()) scale = std::max(scale, std::fabs(v));
    for (int k = 0; k < 4; ++k) {
      const double t = 0.02 + 0.96 * unit(r);
      const int mult = 1 + static_cast<int>(r() % static_cast<unsigned>(degree - 1));
      if (s.insert_bp(t, mult).failed()) continue;
      EXPECT_LT(orig.max_deviation(s, 16), 1e-11 * scale) << "seed " << seed << " insert " << t << " x" << mult;
    }
    KorSbQrt1Spline e = orig;
    ASSERT_TRUE(e.elevate_degree(degree + 1).ok()) << "seed " << seed;
    EXPECT_LT(orig.max_deviation(e, 16), 1e-11 * scale) << "seed " << seed << " elevation";
  }
}

TEST(Spline1, ElevationKeepsContinuityStructure) {
  KorSbQrt1Spline s = random_spline(cubic_basis(), 2, 5);
  ASSERT_TRUE(s.elevate_degree(5).ok());
  EXPECT_EQ(s.degree(), 5);
  EXPECT_EQ(s.bp_mult(0), 6);
  EXPECT_EQ(s.bp_mult(1), 3);
  EXPECT_EQ(s.bp_mult(2), 4);
  EXPECT_TRUE(s.elevate_degree(4).failed());
  EXPECT_TRUE(s.elevate_degree(KorSb::max_degree() + 1).failed());
}

TEST(Spline1, ExtensionContinuesTheEndPolynomials) {
  const KorSbQrt1Spline s = random_spline(cubic_basis(), 2, 8);
  KorSbQrt1Spline e = s;
  ASSERT_TRUE(e.trim_extend(-2.0, 5.0).ok());
  EXPECT_EQ(e.start_param(), -2.0);
  EXPECT_EQ(e.end_param(), 5.0);
  // outside evaluation of the original already continues the end polynomials
  for (double t : {-2.0, -0.7, 3.3, 5.0}) {
    double a[2], b[2];
    s.evaluate(t, 0, a);
    e.evaluate(t, 0, b);
    EXPECT_NEAR(a[0], b[0], 1e-9 * (1 + std::fabs(a[0])));
    EXPECT_NEAR(a[1], b[1], 1e-9 * (1 + std::fabs(a[1])));
  }
  EXPECT_TRUE(e.trim_extend(1.0, 1.0).failed());
  EXPECT_TRUE(e.trim_extend(std::nan(""), 1.0).failed());
}

TEST(Spline1, RemovingAnInsertedKnotRestoresTheOriginal) {
  const KorSbQrt1Spline orig = random_spline(cubic_basis(), 3, 31);
  KorSbQrt1Spline s = orig;
  ASSERT_TRUE(s.insert_bp(0.6, 2).ok());
  ASSERT_EQ(s.n_bp(), 5u);
  int removed = 0;
  double dev = 1.0;
  ASSERT_TRUE(s.remove_knot(0.6, 1e-10, &removed, &dev).ok());
  EXPECT_EQ(removed, 2);
  EXPECT_LT(dev, 1e-10);
  ASSERT_EQ(s.n_bp(), orig.n_bp());
  for (size_t i = 0; i < s.coeffs().size(); ++i) EXPECT_NEAR(s.coeffs()[i], orig.coeffs()[i], 1e-11);
  // the original knot at 1 is not removable within a tiny tolerance
  KorSbQrt1Spline t = orig;
  ASSERT_FALSE(t.remove_knot(1.0, 1e-12, &removed, &dev).failed());
  EXPECT_EQ(removed, 0);
  EXPECT_EQ(t.n_bp(), orig.n_bp());
  EXPECT_TRUE(t.remove_knot(0.5, 1.0).failed());  // not a breakpoint
  EXPECT_TRUE(t.remove_knot(0.0, 1.0).failed());  // an end
}

TEST(Spline1, ForcedReductionReportsMeasuredDeviation) {
  const KorSbQrt1Spline orig = random_spline(cubic_basis(), 1, 41);
  KorSbQrt1Spline s = orig;
  double dev = -1.0;
  ASSERT_TRUE(s.reduce_mult(2, 1, &dev).ok());
  EXPECT_EQ(s.bp_mult(2), 1);
  EXPECT_GT(dev, 0.0);
  EXPECT_NEAR(dev, orig.max_deviation(s), 1e-12);
  // the ends stay where they were
  double a[1], b[1];
  orig.evaluate(0.0, 0, a);
  s.evaluate(0.0, 0, b);
  EXPECT_NEAR(a[0], b[0], 1e-14);
  orig.evaluate(3.0, 0, a, KorEvalFromLeft);
  s.evaluate(3.0, 0, b, KorEvalFromLeft);
  EXPECT_NEAR(a[0], b[0], 1e-14);
  EXPECT_TRUE(s.reduce_mult(0, 1).failed());
  EXPECT_TRUE(s.reduce_mult(2, 3).failed());
}

TEST(Spline1, PeriodicBoundaryMultiplicityRoundTrip) {
  // a C2 periodic cubic; raising the seam to 4 clamps it exactly, lowering it
  // back to 1 restores it
  const KorSbQrtBSpline pb(3, {0.0, 1.0, 2.0, 3.0, 4.0}, {1, 1, 1, 1, 1});
  const KorSbQrt1Spline orig = random_spline(pb, 2, 51);
  ASSERT_TRUE(orig.is_valid());
  ASSERT_TRUE(orig.is_periodic());
  KorSbQrt1Spline s = orig;
  ASSERT_TRUE(s.elevate_bnd_mult(4).ok());
  EXPECT_FALSE(s.is_periodic());
  EXPECT_EQ(s.n_coeff(), orig.n_coeff() + 3);
  EXPECT_LT(orig.max_deviation(s), 1e-12);
  double dev = 1.0;
  ASSERT_TRUE(s.reduce_bnd_mult(1, &dev).ok());
  EXPECT_TRUE(s.is_periodic());
  EXPECT_LT(dev, 1e-10);
  for (size_t i = 0; i < s.coeffs().size(); ++i) EXPECT_NEAR(s.coeffs()[i], orig.coeffs()[i], 1e-9);
  // the seam is smooth: derivatives from both sides agree
  double l[6], r[6];
  orig.evaluate(0.0, 2, l, KorEvalFromLeft, true);
  orig.evaluate(0.0, 2, r, KorEvalFromRight, true);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(l[k], r[k], 1e-12);
  EXPECT_TRUE(s.reduce_bnd_mult(4).failed());
}

TEST(Spline1, ReverseRunsBackwards) {
  const KorSbQrtBSpline pb(3, {0.0, 1.0, 2.5, 3.0, 4.0}, {2, 1, 2, 1, 2});
  for (const KorSbQrt1Spline& orig : {random_spline(cubic_basis(), 2, 61), random_spline(pb, 2, 62)}) {
    ASSERT_TRUE(orig.is_valid());
    KorSbQrt1Spline r = orig;
    r.reverse();
    const double a = orig.start_param(), b = orig.end_param();
    for (int k = 0; k <= 20; ++k) {
      const double t = a + (b - a) * (k + 0.31) / 21.0;
      double x[2], y[2];
      orig.evaluate(t, 0, x);
      r.evaluate(a + b - t, 0, y);
      EXPECT_NEAR(x[0], y[0], 1e-13);
      EXPECT_NEAR(x[1], y[1], 1e-13);
    }
  }
}

TEST(Spline1, PeriodicInsertionAndRestrictionAcrossTheSeam) {
  const KorSbQrtBSpline pb(2, {0.0, 1.0, 2.0, 3.0}, {1, 1, 1, 1});
  const KorSbQrt1Spline orig = random_spline(pb, 1, 71);
  KorSbQrt1Spline s = orig;
  ASSERT_TRUE(s.insert_bp(1.5, 1).ok());
  EXPECT_LT(orig.max_deviation(s), 1e-12);
  KorSbQrt1Spline c = orig;
  ASSERT_TRUE(c.trim_extend(2.0, 4.5).ok());  // crosses the seam at 3
  for (double t : {2.1, 2.9, 3.0, 3.4, 4.4}) {
    double x[1], y[1];
    orig.evaluate(t, 0, x);
    c.evaluate(t, 0, y);
    EXPECT_NEAR(x[0], y[0], 1e-12) << t;
  }
}

// Ranges for trim_extend of a periodic spline (period 3) and of a clamped
// one: a periodic spline takes at most one period anywhere, however many
// periods away; longer ranges (which walked every period) and ranges whose
// period index or coefficients leave the doubles are refused and leave the
// spline as it was.
TEST(Spline1, TrimExtendRefusesHostileRanges) {
  struct Row {
    const char* name;
    bool periodic;
    double a, b;
    bool accepted;
  };
  const Row rows[] = {
      {"OnePeriodAcrossTheSeam", true, 2.0, 5.0, true},
      {"FarAway", true, 2e9, 2e9 + 1.5, true},
      {"FarAwayBelow", true, -1e9 - 0.5, -1e9 + 2.4, true},
      {"JustBeyondOnePeriod", true, 0.5, 3.6, false},
      {"TwoBillionPeriods", true, 0.0, 2e9, false},
      {"UpToTheLargestDoubles", true, 0.0, 1e300, false},
      {"AtTheLargestDoubles", true, 1e300, 1e300 + 1e285, false},
      {"RangeLengthOverflows", true, -1e300, 1e300, false},
      {"Infinite", true, 0.0, std::numeric_limits<double>::infinity(), false},
      {"ClampedRangeLengthOverflows", false, -1e300, 1e300, false},
      {"ClampedCoefficientsOverflow", false, -1e200, 1.0, false},
      {"ClampedFarExtension", false, -50.0, 60.0, true},
  };
  const KorSbQrtBSpline pb(2, {0.0, 1.0, 2.0, 3.0}, {1, 1, 1, 1});
  for (const Row& row : rows) {
    const KorSbQrt1Spline orig = random_spline(row.periodic ? pb : cubic_basis(), 2, 91);
    KorSbQrt1Spline s = orig;
    const KorResult r = s.trim_extend(row.a, row.b);
    EXPECT_EQ(r.ok(), row.accepted) << row.name << ": " << r.message().c_str();
    if (!row.accepted) {
      EXPECT_LT(orig.max_deviation(s), 1e-300) << row.name;
      EXPECT_EQ(s.n_coeff(), orig.n_coeff()) << row.name;
      continue;
    }
    EXPECT_EQ(s.start_param(), row.a) << row.name;
    EXPECT_EQ(s.end_param(), row.b) << row.name;
    // the trimmed spline follows the original (whose parameter wraps); far
    // from 0 the parameter itself is known only to its last bits
    const double slack = 1e-9 + 1e-13 * std::fabs(row.a);
    for (int k = 0; k <= 20; ++k) {
      const double t = row.a + (row.b - row.a) * k / 20.0;
      double x[2], y[2];
      orig.evaluate(t, 0, x);
      s.evaluate(t, 0, y);
      for (int c = 0; c < 2; ++c) EXPECT_NEAR(x[c], y[c], slack * (1.0 + std::fabs(x[c]))) << row.name << " at " << t;
    }
  }
}

// A periodic spline approximated on a basis whose range lies far away or is
// as long as the doubles allow: the periods its breakpoints repeat over are
// counted in doubles (the index of 1e300 periods was cast to an integer) and
// only a bounded number of them is walked; nearby, the approximation of a
// quadratic periodic spline on a fine quadratic basis of the same breaks is
// exact.
TEST(Spline1, PeriodicApproximationOnFarBasesStaysBounded) {
  const KorSbQrtBSpline pb(2, {0.0, 1.0, 2.0, 3.0}, {1, 1, 1, 1});
  const KorSbQrt1Spline orig = random_spline(pb, 1, 93);
  for (const double far : {1e300, -1e300, 1e17, 3e6}) {
    const KorSbQrtBSpline target(2, {far, far + std::fabs(far) * 1e-3}, {3, 3});
    ASSERT_TRUE(target.is_valid()) << far;
    KorSbQrt1Spline out;
    orig.approximate_on(target, out, false);  // any answer, but in bounded time and without undefined behaviour
  }
  const KorSbQrtBSpline near(2, {3.0, 4.0, 5.0, 6.0}, {3, 1, 1, 3});
  KorSbQrt1Spline out;
  double deviation = 1.0;
  ASSERT_TRUE(orig.approximate_on(near, out, false, &deviation).ok());
  EXPECT_LT(orig.max_deviation(out), 1e-12);
}

TEST(Spline1, ApproximationOnOwnBasisReproduces) {
  const KorSbQrt1Spline orig = random_spline(cubic_basis(), 3, 81);
  KorSbQrt1Spline out;
  double dev = 1.0;
  ASSERT_TRUE(orig.approximate_on(cubic_basis(), out, true, &dev).ok());
  EXPECT_LT(dev, 1e-11);
}

}  // namespace
