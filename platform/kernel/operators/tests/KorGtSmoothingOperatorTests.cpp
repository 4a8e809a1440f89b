// The smoothing operator: what stays (affine planes and lines, factor or
// blend 0, kept boundary rows), what goes (the bending energy of a noisy
// surface, measured by an own quadrature), the reported deviation against an
// independent sampled measure, and the refused inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "KorCgLine.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorGtSmoothingOperator.h"

namespace {
// A clamped uniform basis of `poles` coefficients over [0, 1].
KorSbQrtBSpline SmoothingTestBasis(int degree, int poles) {
  // The third argument counts distinct knots: spans plus one. Degree 3 with 12 poles needs 9
  // spans, hence 12 - 3 + 1 = 10 knots.
  return KorSbQrtBSpline(degree, KorInterval(0.0, 1.0), static_cast<std::size_t>(poles - degree + 1), 1);
}

// Greville abscissa i of a basis: poles placed there reproduce an affine map.
double SmoothingTestGreville(const KorSbQrtBSpline& b, int i) {
  KorArray<double> knots;
  b.get_knots(knots);
  double s = 0.0;
  // The mean of the `degree` knots that follow knot i. For a clamped cubic, i = 0 averages three
  // start knots and gives exactly 0, and the last pole gives 1.
  for (int k = 1; k <= b.degree(); ++k) s += knots[i + k];
  return s / b.degree();
}

// A bicubic surface over [0, 1]^2 of n x n poles: z = amplitude * wave, plus
// seeded noise of the given size on the inner poles.
std::unique_ptr<KorCgSplineSurface> SmoothingTestSurface(int n, double noise, int degree = 3, unsigned seed = 7) {
  const KorSbQrtBSpline b = SmoothingTestBasis(degree, n);
  // A fixed seed repeats the same noise, so two calls with equal arguments give equal surfaces.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> jitter(-noise, noise);
  KorArray<Kor3dPoint> poles;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // Poles at the Greville abscissae make x = 10u and y = 10v exactly; the parametrisation is
      // affine in the plane and only z carries shape.
      const double x = 10.0 * SmoothingTestGreville(b, i), y = 10.0 * SmoothingTestGreville(b, j);
      double z = 0.8 * std::sin(0.4 * x) * std::cos(0.3 * y);
      // The jitter goes to z alone and to each pole, border rows included. With noise 0 nothing is
      // drawn and the plain wave remains.
      if (noise > 0.0) z += jitter(rng);
      poles.push_back(Kor3dPoint(x, y, z));
    }
  return std::make_unique<KorCgSplineSurface>(b, b, poles, nullptr, true);
}

// Bending energy by the midpoint rule on a 120 x 120 grid of the surface's own
// second derivatives.
double SmoothingTestBending(const KorCgControlPointSurface& s) {
  const int n = 120;
  // Order 2 fills six vectors of three numbers: position at 0, Su at 3, Sv at 6, Suu at 9, Suv at
  // 12 and Svv at 15.
  double e = 0.0, d[18];
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      s.evaluate_derivs((i + 0.5) / n, (j + 0.5) / n, 2, d);
      // Adds |Suu|^2 + 2 |Suv|^2 + |Svv|^2; the mixed term counts twice because it stands for both
      // Suv and Svu.
      for (int k = 0; k < 3; ++k) e += d[9 + k] * d[9 + k] + 2.0 * d[12 + k] * d[12 + k] + d[15 + k] * d[15 + k];
    }
  // Each cell of the unit square has the area 1 / n^2.
  return e / (n * n);
}

// Largest parameter-matched distance of two surfaces on an n x n grid of [0, 1]^2.
double SmoothingTestDistance(const KorCgSurface& a, const KorCgSurface& b, int n = 301) {
  // Both ends of the range are sampled, so the borders count. A grid can only miss the peak, never
  // exceed it, which is why callers compare with a relative tolerance.
  double m = 0.0;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const KorUVPar uv(static_cast<double>(i) / n, static_cast<double>(j) / n);
      m = std::max(m, (a.position(uv) - b.position(uv)).length());
    }
  return m;
}

// Runs the operator and takes the result over into a smart pointer. A failure is recorded without
// stopping the test, so callers must still check for null before using the surface.
std::unique_ptr<KorCgSurface> Smooth(KorGtSmoothingOperator& op) {
  const KorResult r = op.perform_operation();
  EXPECT_TRUE(r.ok()) << r.message().c_str();
  KorCgSurface* s = nullptr;
  op.get_result_surface(s);
  return std::unique_ptr<KorCgSurface>(s);
}
}  // namespace

// An affine map has no second or higher derivatives, so there is nothing for the smoothing to
// reduce, whatever the factor or the measure.
TEST(KorGtSmoothing, AffinePlanesAndLinesStayForAnyFactor) {
  const KorInterval range(0.0, 1.0);
  // The two directions are neither of unit length nor perpendicular, so the case covers a general
  // affine map.
  const KorCgPlane plane(Kor3dPoint(1, 2, 3), Kor3dVector(4, 0.5, 0), Kor3dVector(-0.5, 3, 1), &range, &range);
  // The same plane written as a bicubic of 7 x 7 poles.
  const KorSbQrtBSpline b = SmoothingTestBasis(3, 7);
  KorArray<Kor3dPoint> poles;
  for (int j = 0; j < 7; ++j)
    for (int i = 0; i < 7; ++i)
      poles.push_back(plane.position(KorUVPar(SmoothingTestGreville(b, i), SmoothingTestGreville(b, j))));
  const KorCgSplineSurface spline(b, b, poles, nullptr, true);
  // The range is not [0, 1]: the samples below run from -1 to 2, so the result must keep the
  // parameters of its input.
  const KorCgLine line(Kor3dPoint(0, 1, 2), Kor3dVector(3, -1, 0.5), KorInterval(-1.0, 2.0));

  for (double factor : {0.01, 0.5, 10.0})
    for (int measure : {0, 1, 2}) {
      for (const KorCgSurface* s :
           {static_cast<const KorCgSurface*>(&plane), static_cast<const KorCgSurface*>(&spline)}) {
        // The operator takes either a surface or a curve; the other pointer stays null.
        KorGtSmoothingOperator op(s, nullptr, 4, factor);
        op.set_quality_criterion(measure);
        auto result = Smooth(op);
        ASSERT_NE(result, nullptr);
        // The spline is also compared with the plane, since its poles reproduce the plane at equal
        // parameters.
        EXPECT_LT(SmoothingTestDistance(*result, plane, 40), 1e-12) << factor << " " << measure;
      }
      KorGtSmoothingOperator op(nullptr, &line, 4, factor);
      op.set_quality_criterion(measure);
      ASSERT_TRUE(op.perform_operation().ok());
      KorCgCurve* c = nullptr;
      ASSERT_TRUE(op.get_result_curve(c).ok());
      std::unique_ptr<KorCgCurve> curve(c);
      // The samples include both ends: i = 0 gives t = -1 and i = 50 gives t = 2.
      for (int i = 0; i <= 50; ++i) {
        const double t = -1.0 + 3.0 * i / 50;
        EXPECT_LT((curve->position(t) - line.position(t)).length(), 1e-12);
      }
    }
}

TEST(KorGtSmoothing, NoisyBicubicLosesAtLeastHalfItsBendingEnergy) {
  auto noisy = SmoothingTestSurface(12, 0.15);
  KorGtSmoothingOperator op(noisy.get(), nullptr, 4, 0.5);
  auto result = Smooth(op);
  ASSERT_NE(result, nullptr);
  const double before = SmoothingTestBending(*noisy);
  // The cast to a reference throws if the result has no control points, so a wrong result type
  // fails the test. Both energies come from the quadrature above, not from the operator.
  const double after = SmoothingTestBending(dynamic_cast<const KorCgControlPointSurface&>(*result));
  EXPECT_LT(after, 0.5 * before) << before << " -> " << after;
}

TEST(KorGtSmoothing, ReportedDeviationMatchesAnIndependentMeasure) {
  auto noisy = SmoothingTestSurface(10, 0.1);
  // 0, 1 and 2 are the accepted directions; 3 is among the refused inputs further down.
  for (int direction : {0, 1, 2}) {
    KorGtSmoothingOperator op(noisy.get(), nullptr, 4, 0.3, 1.0, 1.0, 1.0, direction);
    auto result = Smooth(op);
    ASSERT_NE(result, nullptr);
    Kor3dPoint point, position;
    double deviation = 0.0;
    ASSERT_TRUE(op.get_deviation(point, position, deviation).ok());
    const double measured = SmoothingTestDistance(*result, *noisy, 400);
    // Without a real movement the next check would be empty: two zeros agree within any tolerance.
    EXPECT_GT(measured, 1e-3);
    EXPECT_NEAR(deviation, measured, 0.01 * measured) << "direction " << direction;
    // The two returned points are the pair that realises the deviation, so their distance has to
    // equal it.
    EXPECT_NEAR((point - position).length(), deviation, 1e-12);
  }
}

struct SideCase {
  // Entry d - 1 belongs to natural direction d.
  int quality[4];  // natural directions 1 v-min, 2 u-max, 3 v-max, 4 u-min
  const char* name;
};

class KorGtSmoothingSides : public ::testing::TestWithParam<SideCase> {};

// Position, and the cross derivative, along a side: natural direction d at s.
void SmoothingTestSide(const KorCgControlPointSurface& s, int d, double t, Kor3dVector& p, Kor3dVector& cross) {
  // Sides 2 and 4 fix u at 1 and 0 and run along v; sides 1 and 3 fix v at 0 and 1 and run along
  // u.
  const double u = d == 2 ? 1.0 : (d == 4 ? 0.0 : t);
  const double v = d == 1 ? 0.0 : (d == 3 ? 1.0 : t);
  double o[9];
  s.evaluate_derivs(u, v, 1, o);
  p = Kor3dVector(o[0], o[1], o[2]);
  // Across a v side the derivative is Sv (entries 6 to 8), across a u side Su (entries 3 to 5).
  cross = (d == 1 || d == 3) ? Kor3dVector(o[6], o[7], o[8]) : Kor3dVector(o[3], o[4], o[5]);
}

TEST_P(KorGtSmoothingSides, KeptSidesStayAndFreeSidesMove) {
  const SideCase& c = GetParam();
  auto noisy = SmoothingTestSurface(10, 0.2);
  KorGtSmoothingOperator op(noisy.get(), nullptr, 4, 1.0);
  // Directions count from 1, the array from 0. The conditions must be set before the run.
  for (int d = 1; d <= 4; ++d) ASSERT_TRUE(op.set_boundary_condition(d, c.quality[d - 1]).ok());
  auto result = Smooth(op);
  ASSERT_NE(result, nullptr);
  const auto& r = dynamic_cast<const KorCgControlPointSurface&>(*result);
  for (int d = 1; d <= 4; ++d) {
    // Largest change of position and of cross derivative over 41 samples of the side, corners
    // included.
    double moved = 0.0, turned = 0.0;
    for (int i = 0; i <= 40; ++i) {
      Kor3dVector p0, c0, p1, c1;
      SmoothingTestSide(*noisy, d, i / 40.0, p0, c0);
      SmoothingTestSide(r, d, i / 40.0, p1, c1);
      moved = std::max(moved, (p1 - p0).length());
      turned = std::max(turned, (c1 - c0).length());
    }
    const int q = c.quality[d - 1];
    if (q == KorCg::DC) {
      EXPECT_GT(moved, 1e-3) << "side " << d;
    }
    // The comparisons need the codes to rise with the order, DC below C0 below C1; a C2 or C3 side
    // therefore passes through this check and the next.
    if (q >= KorCg::C0) {
      EXPECT_LT(moved, 1e-10) << "side " << d;
    }
    if (q >= KorCg::C1) {
      EXPECT_LT(turned, 1e-10) << "side " << d;
    }
    // A C0 side must hold its position yet still turn, which shows that no more is kept than was
    // asked for.
    if (q == KorCg::C0) {
      EXPECT_GT(turned, 1e-3) << "side " << d;
    }
  }
}

// Derivatives up to order k at a clamped end depend on the outer k + 1 pole rows. "Mixed" thus
// ties 3 + 2 rows in v and 1 + 4 in u, leaving 5 x 5 of the 10 x 10 poles free.
INSTANTIATE_TEST_SUITE_P(Table, KorGtSmoothingSides,
                         ::testing::Values(SideCase{{KorCg::DC, KorCg::DC, KorCg::DC, KorCg::DC}, "AllFree"},
                                           SideCase{{KorCg::C0, KorCg::DC, KorCg::C1, KorCg::DC}, "VminC0VmaxC1"},
                                           SideCase{{KorCg::DC, KorCg::C1, KorCg::DC, KorCg::C0}, "UmaxC1UminC0"},
                                           SideCase{{KorCg::C2, KorCg::C0, KorCg::C1, KorCg::C3}, "Mixed"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KorGtSmoothing, FactorZeroOrBlendZeroChangeNothing) {
  auto noisy = SmoothingTestSurface(8, 0.2);
  // Either value alone must switch the smoothing off, while the other one is set to have an
  // effect.
  for (auto [factor, blend] : {std::pair{0.0, 1.0}, std::pair{0.7, 0.0}}) {
    KorGtSmoothingOperator op(noisy.get(), nullptr, 4, factor, blend);
    auto result = Smooth(op);
    ASSERT_NE(result, nullptr);
    // Exactly zero, without a tolerance: the poles have to come back unchanged, not merely close.
    EXPECT_EQ(SmoothingTestDistance(*result, *noisy, 60), 0.0);
    Kor3dPoint p, q;
    // Starts at 1 so that a call which leaves it unwritten cannot pass the check for zero.
    double deviation = 1.0;
    ASSERT_TRUE(op.get_deviation(p, q, deviation).ok());
    EXPECT_EQ(deviation, 0.0);
  }
}

TEST(KorGtSmoothing, HalfBlendMovesHalfWay) {
  auto noisy = SmoothingTestSurface(8, 0.2);
  KorGtSmoothingOperator full(noisy.get(), nullptr, 4, 0.5, 1.0);
  KorGtSmoothingOperator half(noisy.get(), nullptr, 4, 0.5, 0.5);
  auto a = Smooth(full);
  auto b = Smooth(half);
  ASSERT_TRUE(a && b);
  for (double u : {0.1, 0.45, 0.8})
    for (double v : {0.2, 0.6}) {
      const KorUVPar uv(u, v);
      // The expected point is the original plus half of the full displacement. A surface is linear
      // in its poles on a fixed basis, so halving the movement of the poles halves it at any
      // parameter.
      const Kor3dPoint mid = noisy->position(uv) + 0.5 * (a->position(uv) - noisy->position(uv));
      EXPECT_LT((b->position(uv) - mid).length(), 1e-12);
    }
}

TEST(KorGtSmoothing, NoisyCurveIsFairedAndKeepsItsEnds) {
  const KorSbQrtBSpline b = SmoothingTestBasis(3, 14);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> jitter(-0.2, 0.2);
  KorArray<Kor3dPoint> poles;
  // The poles the end conditions keep carry no noise.
  for (int i = 0; i < 14; ++i)
    poles.push_back(Kor3dPoint(10.0 * SmoothingTestGreville(b, i), i > 1 && i < 13 ? jitter(rng) : 0.0, 0.0));
  const KorCgSplineCurve noisy(b, poles);
  KorGtSmoothingOperator op(nullptr, &noisy, 4, 0.5);
  // For a curve, 1 is the start and 2 the end. C1 holds poles 0 and 1, C0 only the last pole,
  // number 13.
  op.set_boundary_condition(1, KorCg::C1);
  op.set_boundary_condition(2, KorCg::C0);
  ASSERT_TRUE(op.perform_operation().ok());
  KorCgCurve* c = nullptr;
  ASSERT_TRUE(op.get_result_curve(c).ok());
  std::unique_ptr<KorCgCurve> curve(c);
  // Mean of the squared second derivative at 400 midpoints of [0, 1], the curve's counterpart of
  // the surface energy.
  auto bending = [](const KorCgCurve& k) {
    double e = 0.0;
    for (int i = 0; i < 400; ++i) e += k.derivative((i + 0.5) / 400, 2).sq_length();
    return e / 400;
  };
  EXPECT_LT(bending(*curve), 0.5 * bending(noisy));
  EXPECT_LT((curve->position(0.0) - noisy.position(0.0)).length(), 1e-10);
  EXPECT_LT((curve->derivative(0.0, 1) - noisy.derivative(0.0, 1)).length(), 1e-9);
  EXPECT_LT((curve->position(1.0) - noisy.position(1.0)).length(), 1e-10);
  // The end is held in position only, and its neighbour pole 12 is noisy, so the end tangent has
  // to change.
  EXPECT_GT((curve->derivative(1.0, 1) - noisy.derivative(1.0, 1)).length(), 1e-3);
}

TEST(KorGtSmoothing, ClosestPointPassKeepsTheResultNearTheOriginal) {
  auto noisy = SmoothingTestSurface(10, 0.1);
  KorGtSmoothingOperator op(noisy.get(), nullptr, 4, 0.5);
  // The list is given as 0 followed by 1; 2 is refused below.
  op.set_parametrization_methods(KorArray<int>{0, 1});
  auto result = Smooth(op);
  ASSERT_NE(result, nullptr);
  Kor3dPoint p, q;
  double deviation = 0.0;
  ASSERT_TRUE(op.get_deviation(p, q, deviation).ok());
  // The reported deviation must still agree with a measure at equal parameters after this pass.
  EXPECT_NEAR(deviation, SmoothingTestDistance(*result, *noisy, 400), 0.01 * deviation);
  // Only a drop in energy is asked for here, not the halving required of the plain run.
  EXPECT_LT(SmoothingTestBending(dynamic_cast<const KorCgControlPointSurface&>(*result)), SmoothingTestBending(*noisy));
}

// The fields follow the order in which the test hands them to the operator. Each row spoils one
// value and keeps the others at accepted ones: 4, 0.5, 1.0, 0, 0, 0.
struct RefusedCase {
  const char* name;
  int algorithm;
  double factor;
  double blend;
  int direction;
  int measure;
  int method;
};

class KorGtSmoothingRefusals : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(KorGtSmoothingRefusals, FailWithoutResult) {
  const RefusedCase& c = GetParam();
  auto surface = SmoothingTestSurface(6, 0.0);
  KorGtSmoothingOperator op(surface.get(), nullptr, c.algorithm, c.factor, c.blend, 1.0, 1.0, c.direction);
  op.set_quality_criterion(c.measure);
  op.set_parametrization_methods(KorArray<int>{c.method});
  // The refusal is looked for here, when the operation runs, not at the constructor or the
  // setters.
  EXPECT_TRUE(op.perform_operation().failed());
  KorCgSurface* s = nullptr;
  EXPECT_TRUE(op.get_result_surface(s).failed());
  // A failed getter must leave the pointer null, so that no caller frees or uses a result that
  // does not exist.
  EXPECT_EQ(s, nullptr);
  Kor3dPoint p, q;
  double d = 0.0;
  EXPECT_TRUE(op.get_deviation(p, q, d).failed());
}

INSTANTIATE_TEST_SUITE_P(Table, KorGtSmoothingRefusals,
                         ::testing::Values(RefusedCase{"Algorithm1", 1, 0.5, 1.0, 0, 0, 0},
                                           RefusedCase{"NaNFactor", 4, std::nan(""), 1.0, 0, 0, 0},
                                           RefusedCase{"NegativeFactor", 4, -1.0, 1.0, 0, 0, 0},
                                           RefusedCase{"InfiniteBlend", 4, 0.5, INFINITY, 0, 0, 0},
                                           RefusedCase{"Direction3", 4, 0.5, 1.0, 3, 0, 0},
                                           RefusedCase{"Measure3", 4, 0.5, 1.0, 0, 3, 0},
                                           RefusedCase{"Method2", 4, 0.5, 1.0, 0, 0, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KorGtSmoothing, RefusesMissingRationalAndDoubleInput) {
  auto surface = SmoothingTestSurface(6, 0.0);
  const KorCgLine line(Kor3dPoint(), Kor3dVector(1, 0, 0));
  // Neither a surface nor a curve is given here, and both at once in the next case.
  KorGtSmoothingOperator none;
  EXPECT_TRUE(none.perform_operation().failed());
  KorGtSmoothingOperator both(surface.get(), &line);
  EXPECT_TRUE(both.perform_operation().failed());
  KorArray<double> weights;
  KorArray<Kor3dPoint> poles;
  surface->get_control_points(poles);
  // Alternating weights 1 and 2 make the surface truly rational; equal weights would only describe
  // the polynomial surface again.
  for (std::size_t i = 0; i < poles.size(); ++i) weights.push_back(i % 2 ? 2.0 : 1.0);
  const KorCgSplineSurface rational(surface->basis_u(), surface->basis_v(), poles, &weights, true);
  KorGtSmoothingOperator op(&rational);
  EXPECT_TRUE(op.perform_operation().failed());
  // Unlike the values in the table above, a side outside 1 to 4 and an unknown continuity code are
  // refused by the setter itself.
  EXPECT_TRUE(op.set_boundary_condition(5, KorCg::C0).failed());
  EXPECT_TRUE(op.set_boundary_condition(1, 42).failed());
}
