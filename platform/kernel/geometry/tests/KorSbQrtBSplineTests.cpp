// Tests of the B-spline basis: validation of bad input, coefficient counts and
// segment indices, partition of unity and derivatives, periodic bases,
// discontinuities, approximation parameters and the Gauss-Legendre rules.
#include "KorGeometryTestSupport.h"
#include "KorSb.h"
#include "KorSbBasisFuns.h"
#include "KorSbQrtBSpline.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Feeds the basis small hand-made knot layouts and compares its answers with counts, closed forms,
// difference quotients or a second evaluation path. A table of malformed layouts drives one
// parameterised test, which expects failure from both the constructor and the create function.
// Valid bases then go through a shared helper for the sum and slopes of the functions, and through
// tests of segments, seams and breakpoint changes. The derivative tests follow the order an
// evaluation needs: map the parameter, find its span, then compute the functions that act there.
struct BadBasis {
  const char* name;
  int degree;
  std::vector<double> bp;
  std::vector<int> mult;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name with a
// failure; without it the parameter would appear as raw bytes.
void PrintTo(const BadBasis& c, std::ostream* os) {
  *os << c.name;
}

class BSplineRejects : public ::testing::TestWithParam<BadBasis> {};

// The constructor cannot return an error, so it must leave an invalid object with a failed status,
// a message and no coefficients; create must return the failure directly.
TEST_P(BSplineRejects, InvalidInputGivesFailureNotCrash) {
  const BadBasis& c = GetParam();
  const KorSbQrtBSpline b(c.degree, c.bp.size(), c.bp.data(), c.mult.data());
  EXPECT_FALSE(b.is_valid()) << c.name;
  EXPECT_TRUE(b.status().failed()) << c.name;
  EXPECT_FALSE(b.status().message().is_empty()) << c.name;
  EXPECT_EQ(b.n_coeff(), 0u);
  KorSbQrtBSpline out;
  EXPECT_TRUE(KorSbQrtBSpline::create(c.degree, c.bp.size(), c.bp.data(), c.mult.data(), out).failed());
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Rows are meant to break one rule each: the degree above the maximum comes with multiplicities of
// exactly degree + 1, so only the degree is wrong. In the last row the equal end multiplicities of
// 2, below degree + 1 = 4, make the basis periodic, and its single segment supplies just 2
// coefficients where a cubic span needs 4.
INSTANTIATE_TEST_SUITE_P(Table, BSplineRejects,
                         ::testing::Values(BadBasis{"empty", 3, {}, {}}, BadBasis{"one breakpoint", 3, {0.0}, {4}},
                                           BadBasis{"decreasing", 2, {0.0, 2.0, 1.0}, {3, 1, 3}},
                                           BadBasis{"repeated value", 2, {0.0, 1.0, 1.0}, {3, 1, 3}},
                                           BadBasis{"multiplicity above degree + 1", 2, {0.0, 0.5, 1.0}, {3, 4, 3}},
                                           BadBasis{"end multiplicity above degree + 1", 2, {0.0, 1.0}, {4, 4}},
                                           BadBasis{"multiplicity zero", 2, {0.0, 0.5, 1.0}, {3, 0, 3}},
                                           BadBasis{"NaN breakpoint", 2, {0.0, kNaN, 1.0}, {3, 1, 3}},
                                           BadBasis{"negative degree", -1, {0.0, 1.0}, {1, 1}},
                                           BadBasis{"degree above maximum",
                                                    KORSB_MAX_DEGREE + 1,
                                                    {0.0, 1.0},
                                                    {KORSB_MAX_DEGREE + 2, KORSB_MAX_DEGREE + 2}},
                                           BadBasis{"ends differ", 3, {0.0, 1.0, 2.0}, {4, 1, 3}},
                                           BadBasis{"periodic too short", 3, {0.0, 1.0}, {2, 2}}),
                         [](const ::testing::TestParamInfo<BadBasis>& info) {
                           std::string s = info.param.name;
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and they must be unique: "ends differ" becomes "ends_differ".
                           // The cast matters because isalnum is undefined for negative char
                           // values.
                           for (char& ch : s)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return s;
                         });

TEST(BSpline, CountsSegmentsAndIndices) {
  const KorSbQrtBSpline b = geomtest::cubic_basis();
  ASSERT_TRUE(b.is_valid());
  EXPECT_TRUE(b.is_clamped());
  EXPECT_EQ(b.n_coeff(), 1u + 2u + 4u);  // multiplicities of breakpoints 1..3
  EXPECT_EQ(b.n_knots(), b.n_coeff() + 4);
  EXPECT_EQ(b.n_segments(), 3u);
  EXPECT_EQ(b.segment(0.5), 0u);
  // On a breakpoint the limit decides: 1.0 belongs to segment 1 seen from the right and to segment
  // 0 seen from the left.
  EXPECT_EQ(b.segment(1.0, KorEvalFromRight), 1u);
  EXPECT_EQ(b.segment(1.0, KorEvalFromLeft), 0u);
  // Parameters outside [0, 3] are assigned to the nearest end segment, not rejected.
  EXPECT_EQ(b.segment(-5.0), 0u);
  EXPECT_EQ(b.segment(9.0), 2u);
  EXPECT_EQ(b.start_index(0), 0u);
  EXPECT_EQ(b.end_index(0), 3u);
  // The start index advances by the multiplicity of each breakpoint passed: 0, then 0 + 1 = 1,
  // then 1 + 2 = 3. Four cubic functions act on a segment, so the last one ends at 3 + 3 = 6, the
  // final coefficient.
  EXPECT_EQ(b.start_index(1), 1u);
  EXPECT_EQ(b.start_index(2), 3u);
  EXPECT_EQ(b.end_index(2), 6u);
  // a cubic Bezier basis: all four coefficients act inside
  const KorSbQrtBSpline bez(3, {0.0, 1.0}, {4, 4});
  EXPECT_EQ(bez.start_index(bez.segment(0.4)), 0u);
  EXPECT_EQ(bez.end_index(bez.segment(0.4)), 3u);
}

TEST(BSpline, IntervalConstructorAndEmptyRangeMeansUnit) {
  // Five equally spaced breakpoints on [2, 4] lie 0.5 apart. The ends get multiplicity degree + 1
  // = 3, which clamps the basis, and the inner ones are simple.
  const KorSbQrtBSpline a(2, KorInterval(2.0, 4.0), 5, 0);
  ASSERT_TRUE(a.is_valid());
  EXPECT_EQ(a.n_bp(), 5u);
  EXPECT_DOUBLE_EQ(a.bp_val(1), 2.5);
  EXPECT_EQ(a.bp_mult(0), 3);
  EXPECT_EQ(a.bp_mult(2), 1);
  const KorSbQrtBSpline u(3, KorInterval(), 2, 0);  // empty interval: unit range
  ASSERT_TRUE(u.is_valid());
  EXPECT_EQ(u.start_param(), 0.0);
  EXPECT_EQ(u.end_param(), 1.0);
  EXPECT_EQ(u.n_coeff(), 4u);
}

// Checks that the functions are non-negative, sum to one and have slopes that match central
// differences. The basis must be valid and its breakpoints must stay clear of the sample points.
void check_partition_and_derivatives(const KorSbQrtBSpline& b) {
  const size_t n = b.n_coeff();
  std::vector<double> v(n), d(n), vp(n), vm(n);
  const double h = 1e-6;
  for (int k = 0; k <= 40; ++k) {
    // The offset 0.37 keeps the samples off the range ends and, for the bases used here, more than
    // 1e-3 from any breakpoint. Both points t - h and t + h therefore share a segment with t;
    // across the sixfold breakpoint of the quintic basis, where functions may jump, the quotient
    // would mean nothing.
    const double t = b.start_param() + (b.end_param() - b.start_param()) * (k + 0.37) / 41.0;
    b.eval_all(t, 0, v.data());
    double sum = 0.0;
    for (double x : v) {
      // The functions are non-negative in theory; the small negative bound leaves room for
      // rounding.
      EXPECT_GE(x, -1e-15);
      sum += x;
    }
    EXPECT_NEAR(sum, 1.0, 1e-14) << t;
    b.eval_all(t, 1, d.data());
    b.eval_all(t + h, 0, vp.data());
    b.eval_all(t - h, 0, vm.data());
    for (size_t i = 0; i < n; ++i) EXPECT_NEAR(d[i], (vp[i] - vm[i]) / (2 * h), 1e-6) << t << " " << i;
  }
}

TEST(BSpline, PartitionOfUnityAndDerivativesClamped) {
  check_partition_and_derivatives(geomtest::cubic_basis());
  check_partition_and_derivatives(KorSbQrtBSpline(5, {0.0, 0.3, 1.0, 1.7}, {6, 2, 6, 6}));
}

TEST(BSpline, PeriodicBasisWrapsAndSumsToOne) {
  // cubic periodic, seam multiplicity 1: C2 everywhere
  const KorSbQrtBSpline b(3, {0.0, 1.0, 2.0, 3.0, 4.0, 5.0}, {1, 1, 1, 1, 1, 1});
  ASSERT_TRUE(b.is_valid());
  EXPECT_TRUE(b.is_periodic());
  // The last breakpoint repeats the first one a period later, so six simple breakpoints give five
  // coefficients, not six.
  EXPECT_EQ(b.n_coeff(), 5u);
  check_partition_and_derivatives(b);
  // periodic: the basis at t and t + period agree
  std::vector<double> a(5), c(5);
  b.eval_all(0.7, 0, a.data());
  b.eval_all(5.7, 0, c.data());
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(a[i], c[i], 1e-14);
  // -4.3 is 0.7 less one period of 5, which tests wrapping from below as 5.7 does from above.
  b.eval_all(-4.3, 0, c.data());
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(a[i], c[i], 1e-14);
  // seam multiplicity 2 (C1 seam) also forms a partition of unity
  check_partition_and_derivatives(KorSbQrtBSpline(3, {0.0, 1.0, 2.5, 3.0}, {2, 1, 2, 2}));
}

TEST(BSpline, DiscontinuitiesIncludeEndsAndFollowQuality) {
  // cubic with inner multiplicities 1 (C2), 2 (C1), 3 (C0), 4 (jump)
  const KorSbQrtBSpline b(3, {0.0, 1.0, 2.0, 3.0, 4.0, 5.0}, {4, 1, 2, 3, 4, 4});
  ASSERT_TRUE(b.is_valid());
  struct Row {
    int quality;
    std::vector<double> expected;
  };
  // Breakpoint values equal their indices here. The jump at 4 is reported from quality 1 on and
  // the C0 point 3 from quality 2; the C1 point 2 is in the list for 5 and the C2 point 1 in that
  // for 7. The ends are listed even at quality 0.
  const Row rows[] = {{0, {0, 5}},          {1, {0, 4, 5}},          {2, {0, 3, 4, 5}},      {3, {0, 3, 4, 5}},
                      {5, {0, 2, 3, 4, 5}}, {7, {0, 1, 2, 3, 4, 5}}, {8, {0, 1, 2, 3, 4, 5}}};
  for (const Row& r : rows) {
    // The count must be right before the loop asks for parameters by index, so a mismatch stops
    // the test here.
    ASSERT_EQ(korsb_n_discont(b, r.quality), r.expected.size()) << r.quality;
    for (size_t k = 0; k < r.expected.size(); ++k)
      EXPECT_EQ(korsb_discont_param(b, k, r.quality), r.expected[k]) << r.quality << " " << k;
  }
}

TEST(BSpline, ApproximationParametersCoverEverySegment) {
  const KorSbQrtBSpline b = geomtest::cubic_basis();
  KorArray<double> p;
  korsb_approx_param(b, p, 1);
  // Three segments with five steps each, plus the closing end point: 16 parameters. A factor of 2
  // doubles the steps and gives 31.
  ASSERT_EQ(p.size(), 3u * 5u + 1u);
  EXPECT_EQ(p[0], 0.0);
  EXPECT_EQ(p[p.size() - 1], 3.0);
  // Strict growth shows that a breakpoint shared by two segments is entered only once.
  for (size_t i = 1; i < p.size(); ++i) EXPECT_GT(p[i], p[i - 1]);
  korsb_approx_param(b, p, 2);
  EXPECT_EQ(p.size(), 3u * 10u + 1u);
  // The array still holds 31 values from the call before; an invalid basis must empty it, not
  // leave the old parameters in place.
  korsb_approx_param(KorSbQrtBSpline(), p, 1);
  EXPECT_EQ(p.size(), 0u);
}

TEST(BSpline, ReverseAndReparametrize) {
  KorSbQrtBSpline b = geomtest::cubic_basis();
  b.reverse();
  // Reversal mirrors breakpoints on [0, 3] and takes multiplicities along: the double one at 2
  // moves to 3 - 2 = 1, and the simple one at 1 moves to 2.
  EXPECT_EQ(b.bp_val(1), 1.0);
  EXPECT_EQ(b.bp_mult(1), 2);
  EXPECT_EQ(b.bp_val(2), 2.0);
  EXPECT_EQ(b.bp_mult(2), 1);
  ASSERT_TRUE(b.reparametrize(10.0, 16.0).ok());
  // The map from [0, 3] to [10, 16] scales by 2, so 1 goes to 10 + 2 = 12.
  EXPECT_DOUBLE_EQ(b.bp_val(1), 12.0);
  EXPECT_EQ(b.end_param(), 16.0);
  // An empty range cannot be mapped to. The comparison after it expects the breakpoints of the
  // earlier call, so the refusal must not have changed them.
  EXPECT_TRUE(b.reparametrize(1.0, 1.0).failed());
  EXPECT_TRUE(b.equals(KorSbQrtBSpline(3, {10.0, 12.0, 14.0, 16.0}, {4, 2, 1, 4}), 1e-12));
}

TEST(BSpline, CopyThroughBreakPointInterface) {
  const KorSbQrtBSpline a = geomtest::cubic_basis();
  const KorSbBSpline& iface = a;
  // Passing the base-class reference selects the constructor that reads breakpoints through the
  // interface; passing a itself would select the copy constructor.
  const KorSbQrtBSpline b(iface);
  EXPECT_TRUE(b == a);
  EXPECT_EQ(KorSb::max_degree(), KORSB_MAX_DEGREE);
}

}  // namespace

namespace {

TEST(BSpline, UnrolledDegreesGiveTheGeneralRecursionsNumbers) {
  // The degrees the derivative recursion unrolls give bit for bit what the
  // recursion for any degree gives (every evaluation of derivatives runs
  // there: a last-bit difference would move every result).
  for (const KorSbQrtBSpline& b :
       {KorSbQrtBSpline(2, {-1.0, 0.0, 0.5, 1.0}, {3, 1, 2, 3}), geomtest::cubic_basis(),
        KorSbQrtBSpline(3, {0.0, 1.0, 2.5, 3.0}, {4, 3, 2, 4}), KorSbQrtBSpline(5, {0.0, 0.3, 1.0, 1.7}, {6, 2, 6, 6}),
        KorSbQrtBSpline(4, {0.0, 0.4, 1.0}, {5, 1, 5})}) {
    ASSERT_TRUE(b.is_valid());
    const int p = b.degree();
    // One list serves all the bases, so some parameters fall on breakpoints and others outside a
    // range: -0.7 is inside the quadratic basis but below the others.
    for (double t : {-0.7, 0.0, 0.05, 0.3, 0.5, 1.0, 1.2, 2.5, 2.9, 3.0}) {
      // At a breakpoint the two limits give different spans, and both must agree between the two
      // recursions.
      for (KorEvalLimit limit : {KorEvalFromLeft, KorEvalFromRight}) {
        const double tt = b.map_param(t, limit);
        const size_t k = b.span(tt, limit);
        // Orders go up to 4, beyond degrees 2 and 3, so the rows of derivatives above the degree
        // are compared as well.
        for (int nd : {0, 1, 2, 3, 4}) {
          double fast[5 * (KORSB_MAX_DEGREE + 1)], general[5 * (KORSB_MAX_DEGREE + 1)];
          korsb_ders_basis_funs(b.knots(), k, p, tt, nd, fast);
          // The template argument 0 selects the recursion written for any degree, which serves as
          // the reference.
          korsb_ders_basis_funs_of<0>(b.knots(), k, p, tt, nd, general);
          // Row d holds the d-th derivatives of the p + 1 functions acting on the span, so nd + 1
          // rows are compared.
          for (int j = 0; j < (nd + 1) * (p + 1); ++j)
            EXPECT_EQ(fast[j], general[j]) << "degree " << p << " t " << t << " order " << nd << " value " << j;
        }
      }
    }
  }
}

TEST(BSpline, FastFirstDerivativesMatchTheGeneralRecursion) {
  for (const KorSbQrtBSpline& b :
       {geomtest::cubic_basis(), KorSbQrtBSpline(5, {0.0, 0.3, 1.0, 1.7}, {6, 2, 6, 6}),
        KorSbQrtBSpline(3, {0.0, 1.0, 2.5, 3.0}, {2, 1, 2, 2}), KorSbQrtBSpline(0, {0.0, 1.0, 2.0}, {1, 1, 1})}) {
    ASSERT_TRUE(b.is_valid());
    const int p = b.degree();
    for (double t : {0.05, 0.5, 1.0, 1.2, 2.9}) {
      const double tt = b.map_param(t, KorEvalFromRight);
      const size_t k = b.span(tt, KorEvalFromRight);
      double N[KORSB_MAX_DEGREE + 1], D[KORSB_MAX_DEGREE + 1], N0[KORSB_MAX_DEGREE + 1];
      double ders[2 * (KORSB_MAX_DEGREE + 1)];
      b.basis_d1(k, tt, N, D);
      b.basis(k, tt, N0);
      korsb_ders_basis_funs(b.knots(), k, p, tt, 1, ders);
      for (int j = 0; j <= p; ++j) {
        // (outside the range the extended basis grows large: relative bounds)
        EXPECT_NEAR(N[j], ders[j], 1e-14 * (1 + std::fabs(ders[j])));
        EXPECT_NEAR(N0[j], ders[j], 1e-14 * (1 + std::fabs(ders[j])));
        // The second row of ders, starting at p + 1, holds the first derivatives; basis_d1 returns
        // them in an array of their own.
        EXPECT_NEAR(D[j], ders[p + 1 + j], 1e-12 * (1 + std::fabs(ders[p + 1 + j])));
      }
    }
  }
}

}  // namespace

namespace {

TEST(BSpline, GaussLegendreRulesAreExactUpToTheirDegree) {
  for (int n : {1, 2, 3, 4, 7, 12, 26}) {
    const double* x = nullptr;
    const double* w = nullptr;
    // The call points x and w at storage that the rule keeps, so the caller does not free it.
    korsb_gauss_legendre(n, x, w);
    ASSERT_NE(x, nullptr);
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < n; ++i) {
      EXPECT_GT(w[i], 0.0) << n;
      EXPECT_NEAR(x[i], -x[n - 1 - i], 1e-15) << n;  // symmetric nodes, ascending
      if (i > 0) {
        EXPECT_LT(x[i - 1], x[i]) << n;
      }
    }
    // integral of t^k over [-1, 1] is 2 / (k + 1) for even k, 0 for odd k
    for (int k = 0; k <= 2 * n - 1; ++k) {
      // A rule of n points is exact up to degree 2n - 1. For n = 2 the nodes are ±1/√3 with
      // weights 1, so k = 2 gives 1/3 + 1/3 = 2/3, as 2 / (k + 1) demands.
      double s = 0.0;
      for (int i = 0; i < n; ++i) s += w[i] * std::pow(x[i], k);
      EXPECT_NEAR(s, k % 2 ? 0.0 : 2.0 / (k + 1), 1e-13) << n << " " << k;
    }
    // the rule is kept: asking again gives the same storage
    const double* x2 = nullptr;
    const double* w2 = nullptr;
    korsb_gauss_legendre(n, x2, w2);
    EXPECT_EQ(x2, x);
    EXPECT_EQ(w2, w);
  }
  // fewer than one point counts as the one-point rule (the midpoint rule)
  const double* x = nullptr;
  const double* w = nullptr;
  korsb_gauss_legendre(0, x, w);
  EXPECT_EQ(x[0], 0.0);
  EXPECT_EQ(w[0], 2.0);
}

// The quadratic (order 3) and linear (order 2) bases of two equal segments on
// [0, 1], made both ways, against their closed forms.
TEST(KorSbQrtBSpline, TwoEqualSegmentsGiveTheClosedFormQuadraticAndLinearBases) {
  // With s = 2t on the left segment: (1 - s)^2, 2s - 1.5s^2, s^2 / 2, 0; the
  // right segment mirrors it (u = 2 - 2t).
  const auto quadratic = [](double t) {
    // At t = 0.25 the argument is x = 0.5 and the values are 0.25, 0.625, 0.125 and 0, which sum
    // to one.
    const auto left = [](double x) {
      return std::vector<double>{(1 - x) * (1 - x), 2 * x - 1.5 * x * x, 0.5 * x * x, 0.0};
    };
    if (t < 0.5) return left(2.0 * t);
    // The right half evaluates the left formulas at the mirrored parameter and reverses their
    // order. At t = 0.5 both branches would give 0, 0.5, 0.5, 0, so it does not matter which one
    // takes the middle.
    const std::vector<double> m = left(2.0 - 2.0 * t);
    return std::vector<double>{m[3], m[2], m[1], m[0]};
  };
  const auto linear = [](double t) {
    // Three hat functions with peaks at 0, 0.5 and 1: t = 0.25 gives 0.5, 0.5 and 0.
    return std::vector<double>{std::max(0.0, 1.0 - 2.0 * t), 1.0 - std::fabs(2.0 * t - 1.0),
                               std::max(0.0, 2.0 * t - 1.0)};
  };
  struct Case {
    KorSbQrtBSpline basis;
    // A plain function pointer, so the lambdas stored here must stay free of captures; the unary
    // plus in the table makes the conversion explicit.
    std::vector<double> (*expected)(double);
  };
  const std::vector<Case> cases = {{KorSbQrtBSpline(2, KorInterval(0.0, 1.0), 3, 1), +quadratic},
                                   {KorSbQrtBSpline(2, {0.0, 0.5, 1.0}, {3, 1, 3}), +quadratic},
                                   {KorSbQrtBSpline(1, KorInterval(0.0, 1.0), 3, 1), +linear},
                                   {KorSbQrtBSpline(1, {0.0, 0.5, 1.0}, {2, 1, 2}), +linear}};
  for (const Case& c : cases) {
    // One segment has degree + 1 functions and the simple inner breakpoint adds one more: 4 for
    // the quadratic basis, 3 for the linear.
    const std::size_t n = static_cast<std::size_t>(c.basis.degree()) + 2;
    ASSERT_EQ(c.basis.n_coeff(), n);
    for (int k = 0; k <= 20; ++k) {
      // Steps of 1/20 hit both ends and, at k = 10, the inner breakpoint exactly.
      const double t = k / 20.0;
      std::vector<double> values(n);
      c.basis.eval_all(t, 0, values.data());
      const std::vector<double> expected = c.expected(t);
      for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(values[i], expected[i], 1e-14) << t << " " << i;
    }
  }
}

}  // namespace
