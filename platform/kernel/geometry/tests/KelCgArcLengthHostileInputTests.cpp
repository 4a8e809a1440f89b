// Arc length on hostile curves: a speed that is not a finite number or not bounded
// (a control point at 1e154, a rational extension across its pole) is refused with
// a message instead of being subdivided without end, and lengths of many turns on
// periodic curves are reduced by whole periods (the work does not grow with them).
#include "KelCg.h"
#include "KorGeometryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using geomtest::kPi;

bool says(const KorResult& r, const char* text) {
  return r.failed() && r.message().str().find(text) != std::string::npos;
}

TEST(ArcLengthHostile, SpeedThatIsNotFiniteIsRefused) {
  const KorSbQrtBSpline basis = geomtest::cubic_basis();
  KorArray<Kor3dPoint> points;
  for (size_t i = 0; i < basis.n_coeff(); ++i) points.append(Kor3dPoint(static_cast<double>(i), 0.0, 0.0));
  points[2] = Kor3dPoint(1e155, -1e155, 1e155);  // the speed overflows
  const KorCgSplineCurve far(basis, points);
  ASSERT_TRUE(far.is_valid());
  double length = -1.0;
  const KorResult r = KelCgCrvArcLength(&far, 0.0, 3.0, length);
  EXPECT_TRUE(says(r, "not a finite number")) << r.message().c_str();
  EXPECT_EQ(length, 0.0);
  // A length that the curve reaches only where its speed overflows.
  double t = -1.0;
  EXPECT_TRUE(says(KelCgCrvParamAtArcLength(&far, 0.0, 1e300, t), "not a finite number"));
  EXPECT_EQ(t, 0.0) << "the start parameter on failure";
  // A short length lies where the speed is finite but climbs by a factor of 1e150 over
  // the range: an answer must keep the chord within the length (it did not, at 1e91).
  const KorResult r_short = KelCgCrvParamAtArcLength(&far, 0.0, 0.5, t);
  if (r_short.ok())
    EXPECT_LE(far.position(0.0).distance(far.position(t)), 0.5 * (1.0 + 1e-9));
  else
    EXPECT_TRUE(says(r_short, "does not converge")) << r_short.message().c_str();
}

TEST(ArcLengthHostile, RationalExtensionAcrossItsPoleIsRefused) {
  // Weights 1 and 0.1: the weight 1 - 0.9 t of the extension vanishes at t = 1/0.9.
  const KorArray<Kor3dPoint> points{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 0)};
  const KorArray<double> weights{1.0, 0.1};
  const KorCgBezierCurve segment(points, &weights);
  ASSERT_TRUE(segment.is_valid());
  double length = -1.0;
  // Inside the range the length is the chord (a straight segment): sqrt(2).
  ASSERT_TRUE(KelCgCrvArcLength(&segment, 0.0, 1.0, length).ok());
  EXPECT_NEAR(length, std::sqrt(2.0), 1e-12);
  for (double end : {1.2, 2.0, 1e3}) {
    const KorResult across = KelCgCrvArcLength(&segment, 0.0, end, length);
    EXPECT_TRUE(says(across, "has a pole")) << end << ": " << across.message().c_str();
    EXPECT_EQ(length, 0.0);
  }
  // A weight (t - 2)(t - 2.001) / 4.002 in Bernstein form: positive on the range and at
  // the ends of [0, 4], negative only on a sliver that no first node falls into.
  const double w2 = 1.001 / 4.002, w1 = 1.0 - 4.001 / (2.0 * 4.002);
  const KorArray<Kor3dPoint> arch{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(2, 0, 0)};
  const KorArray<double> arch_weights{1.0, w1, w2};
  const KorCgBezierCurve two_poles(arch, &arch_weights);
  ASSERT_TRUE(two_poles.is_valid());
  // Refused as a pole once a split point falls into the sliver, or for want of
  // convergence when the work bound comes first.
  const KorResult sliver = KelCgCrvArcLength(&two_poles, 0.0, 4.0, length);
  EXPECT_TRUE(says(sliver, "has a pole") || says(sliver, "does not converge")) << sliver.message().c_str();
  ASSERT_TRUE(KelCgCrvArcLength(&two_poles, 0.0, 1.9, length).ok());
  EXPECT_GT(length, two_poles.position(0.0).distance(two_poles.position(1.9)));
  // Every length is reached short of the pole (the length grows without bound there); the
  // curve is straight, so the length is the distance from the start.
  for (double target : {10.0, 1000.0}) {
    double t = -1.0;
    ASSERT_TRUE(KelCgCrvParamAtArcLength(&segment, 0.0, target, t).ok()) << target;
    EXPECT_NEAR(segment.position(0.0).distance(segment.position(t)), target, 1e-9 * target);
    EXPECT_LT(t, 1.0 / 0.9);
  }
}

// The length of [a, b] on the curve from fine polygons, extrapolated (the chord error
// falls with the square of the step): a relative error far below 1e-12 on these curves.
double polygon_length(const KorCgCurve& c, double a, double b) {
  auto polygon = [&c, a, b](int n) {
    double sum = 0.0;
    for (int k = 0; k < n; ++k) sum += c.position(a + (b - a) * k / n).distance(c.position(a + (b - a) * (k + 1) / n));
    return sum;
  };
  const double coarse = polygon(20000), fine = polygon(40000);
  return fine + (fine - coarse) / 3.0;
}

TEST(ArcLengthHostile, ManyPeriods) {
  // An elliptic arc (its parametrisation repeats after a full turn whatever its range)
  // and a closed cubic through the corners of a skewed quadrilateral (period 4).
  const KorCgEllipse ellipse(0.0, 1.0, Kor3dPoint(1, 2, 3), Kor3dVector(3, 0, 0), Kor3dVector(0, 1, 0.5));
  const KorSbQrtBSpline basis(3, {0.0, 1.0, 2.0, 3.0, 4.0}, {1, 1, 1, 1, 1});
  ASSERT_TRUE(basis.is_periodic());
  const KorArray<Kor3dPoint> corners{Kor3dPoint(0, 0, 0), Kor3dPoint(3, 0, 1), Kor3dPoint(3, 2, 0),
                                     Kor3dPoint(-1, 2, 0.5)};
  const KorCgSplineCurve loop(basis, corners);
  ASSERT_TRUE(loop.is_valid() && loop.periodic());
  struct Case {
    const KorCgCurve* curve;
    double period;
  } cases[] = {{&ellipse, 2.0 * kPi}, {&loop, 4.0}};
  const double turns = 1e4, t0 = 0.7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.curve->class_name().c_str());
    const double period_length = polygon_length(*c.curve, 0.0, c.period);
    double length = 0.0;
    ASSERT_TRUE(KelCgCrvArcLength(c.curve, t0, t0 + turns * c.period, length).ok());
    EXPECT_NEAR(length, turns * period_length, 1e-11 * length);
    ASSERT_TRUE(KelCgCrvArcLength(c.curve, t0 + turns * c.period, t0, length).ok());
    EXPECT_NEAR(length, -turns * period_length, 1e-11 * turns * period_length);
    for (double dir : {1.0, -1.0}) {
      double t = 0.0;
      // Whole turns land on the start again.
      ASSERT_TRUE(KelCgCrvParamAtArcLength(c.curve, t0, dir * turns * period_length, t).ok());
      EXPECT_NEAR(t, t0 + dir * turns * c.period, 1e-6);
      // Part of a turn after them: the rest measured on the polygon.
      ASSERT_TRUE(KelCgCrvParamAtArcLength(c.curve, t0, dir * (turns * period_length + 0.5), t).ok());
      const double rest = t - (t0 + dir * turns * c.period);
      ASSERT_GT(dir * rest, 0.0);
      ASSERT_LT(dir * rest, c.period);
      EXPECT_NEAR(polygon_length(*c.curve, std::min(t0, t0 + rest), std::max(t0, t0 + rest)), 0.5, 1e-8);
    }
  }
}

}  // namespace
