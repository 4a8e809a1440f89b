// Bases whose spans would make NaN or infinite values (a span of 5e-324, breakpoints
// whose distance overflows) are refused, bases at the edge of the normal numbers
// evaluate to finite values, and a refused reparametrisation leaves the basis as it was.
#include "KorCgSplineCurve.h"
#include "KorGeometryTestSupport.h"
#include "KorSbQrt1Spline.h"
#include "KorSbQrt2Spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kMaxDouble = std::numeric_limits<double>::max();
constexpr double kMinNormal = std::numeric_limits<double>::min();

struct BasisCase {
  const char* name;
  int degree;
  std::vector<double> bps;
  std::vector<int> mults;
  const char* reason;  // part of the refusal message, null when the basis is valid
};

const BasisCase kCases[] = {
    {"span of 5e-324", 3, {0.0, 5e-324}, {4, 4}, "smallest normal"},
    {"subnormal inner span", 2, {0.0, 1e-310, 1.0}, {3, 1, 3}, "smallest normal"},
    {"span overflows", 1, {-1e308, 1e308}, {2, 2}, "span overflows"},
    {"range overflows", 2, {-1.7e308, 0.0, 1.7e308}, {3, 2, 3}, "range overflows"},
    {"periodic extension overflows", 3, {1e308, 1.2e308, 1.4e308, 1.6e308, 1.7e308}, {1, 1, 1, 1, 1}, "periodic"},
    {"smallest normal span", 3, {0.0, kMinNormal}, {4, 4}, nullptr},
    {"widest finite range", 3, {-0.45 * kMaxDouble, 0.0, 0.45 * kMaxDouble}, {4, 1, 4}, nullptr},
    {"periodic near the top", 2, {1e307, 2e307, 3e307, 4e307}, {1, 1, 1, 1}, nullptr},
};

TEST(BasisHostile, SpansThatBreakEvaluationAreRefused) {
  for (const BasisCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const KorSbQrtBSpline basis(c.degree, c.bps.size(), c.bps.data(), c.mults.data());
    const KorResult checked = KorSbQrtBSpline::check(c.degree, c.bps.size(), c.bps.data(), c.mults.data());
    if (c.reason) {
      EXPECT_FALSE(basis.is_valid());
      EXPECT_TRUE(checked.failed());
      EXPECT_NE(basis.status().message().str().find(c.reason), std::string::npos) << basis.status().message().c_str();
      continue;
    }
    ASSERT_TRUE(basis.is_valid()) << basis.status().message().c_str();
    ASSERT_TRUE(checked.ok());
    // Every basis function and its first derivative are finite over the range, and the
    // functions sum to one.
    std::vector<double> values(basis.n_coeff()), slopes(basis.n_coeff());
    const double a = c.bps.front(), b = c.bps.back();
    for (int k = 0; k <= 64; ++k) {
      const double t = a + (b - a) * (k / 64.0);
      basis.eval_all(t, 0, values.data());
      basis.eval_all(t, 1, slopes.data());
      double sum = 0.0;
      for (size_t i = 0; i < values.size(); ++i) {
        ASSERT_TRUE(std::isfinite(values[i]) && std::isfinite(slopes[i])) << "t = " << t << ", function " << i;
        sum += values[i];
      }
      EXPECT_NEAR(sum, 1.0, 1e-12) << "t = " << t;
    }
  }
}

TEST(BasisHostile, RefusedReparametrisationLeavesTheBasis) {
  const KorSbQrtBSpline original = geomtest::cubic_basis();
  const KorSbQrt1Spline function = geomtest::random_spline(original, 3, 11);
  struct Range {
    double start, end;
  } refused[] = {
      {1.0, 1.0 + 2.2e-16},  // the inner breakpoints collapse onto the ends
      {0.0, 1e-310},         // spans below the normal numbers
      {-kMaxDouble, kMaxDouble},
  };
  for (const Range& range : refused) {
    SCOPED_TRACE(testing::Message() << range.start << " .. " << range.end);
    KorSbQrtBSpline basis = original;
    EXPECT_TRUE(basis.reparametrize(range.start, range.end).failed());
    EXPECT_TRUE(basis.is_valid());
    EXPECT_TRUE(basis.equals(original));
    KorSbQrt1Spline spline = function;
    EXPECT_TRUE(spline.reparametrize(range.start, range.end).failed());
    EXPECT_TRUE(spline.qrt_bspline().equals(original));
    // The evaluation knots went with the breakpoints: the function is the same.
    for (double t : {0.0, 0.4, 1.0, 2.0, 2.7, 3.0}) {
      double before[3], after[3];
      ASSERT_TRUE(function.evaluate(t, 0, before));
      ASSERT_TRUE(spline.evaluate(t, 0, after));
      for (int j = 0; j < 3; ++j) EXPECT_EQ(before[j], after[j]) << "t = " << t;
    }
    KorSbQrt2Spline surface(original, original, 3);
    EXPECT_TRUE(surface.reparametrize(KorDirV, range.start, range.end).failed());
    EXPECT_TRUE(surface.qrt_bspline_v().equals(original));
  }
  // An ordinary range still maps the breakpoints.
  KorSbQrtBSpline basis = original;
  ASSERT_TRUE(basis.reparametrize(10.0, 16.0).ok());
  EXPECT_EQ(basis.bp_val(1), 12.0);
  EXPECT_EQ(basis.bp_val(2), 14.0);
}

}  // namespace
