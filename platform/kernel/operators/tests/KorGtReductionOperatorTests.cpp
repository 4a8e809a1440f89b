// The reduction operator: inserted knots (into one cubic span and into a wave
// of several) and elevated degrees come back out,
// kinks at or above the bend angle stay, every result lies within the
// maximum deviation by an independent sampled measure, preserved segments
// stay, and refused inputs fail.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "KorBrTestShapes.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorGtReductionOperator.h"

namespace {
// The tests build a curve or surface, often by refining a simpler one whose size is known, run the
// reduction and compare pole counts, segment counts and distances. Distance is measured between
// points at equal parameters, which is never less than the closest distance at those samples, so a
// result that drifts in its parametrization fails as well. The operator must perform before its
// result or deviation is asked for, and the caller owns the result it hands out.
double ReductionCurveDistance(const KorCgCurve& a, const KorCgCurve& b) {
  double m = 0.0;
  const double t0 = a.start_param(), t1 = a.end_param();
  for (int i = 0; i <= 5000; ++i) {
    const double t = t0 + (t1 - t0) * i / 5000;
    m = std::max(m, (a.position(t) - b.position(t)).length());
  }
  return m;
}

// Samples 251 by 251 points including the borders. The range comes from the first surface alone,
// so the second must be defined over it too.
double ReductionSurfaceDistance(const KorCgSurface& a, const KorCgSurface& b) {
  double m = 0.0;
  const KorUVPar lo = a.uv_min(), hi = a.uv_max();
  for (int j = 0; j <= 250; ++j)
    for (int i = 0; i <= 250; ++i) {
      const KorUVPar uv(lo.u() + (hi.u() - lo.u()) * i / 250, lo.v() + (hi.v() - lo.v()) * j / 250);
      m = std::max(m, (a.position(uv) - b.position(uv)).length());
    }
  return m;
}

// EXPECT is used because ASSERT cannot return from a function with a value. After a failure the
// pointer may be null, so callers check it before use. The operator dies here; a test that needs
// the deviation has to run its own.
std::unique_ptr<KorCgEntity> Reduce(const KorCgEntity* entity, double max, double bend = 0.0, bool preserve = false) {
  KorGtReductionOperator op(entity, 2, max, bend, preserve);
  const KorResult r = op.perform_operation();
  EXPECT_TRUE(r.ok()) << r.message().c_str();
  KorCgEntity* result = nullptr;
  op.get_result_model(result);
  return std::unique_ptr<KorCgEntity>(result);
}

// One cubic span: end multiplicities 4 and 4 less the order 4 leave 4 poles, the count that the
// reduction has to find again.
KorCgSplineCurve CubicWithInsertedKnots() {
  const KorSbQrtBSpline b(3, {0.0, 1.0}, {4, 4});
  KorCgSplineCurve c(
      b, KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 2, 0), Kor3dPoint(3, -1, 1), Kor3dPoint(4, 1, 0)});
  return c;
}
}  // namespace

TEST(KorGtReduction, CubicWithInsertedKnotsReturnsToOneSegment) {
  const KorCgSplineCurve original = CubicWithInsertedKnots();
  KorCgSplineCurve refined = original;
  ASSERT_TRUE(refined.insert_bp(0.3, 1).ok());
  ASSERT_TRUE(refined.insert_bp(0.5, 2).ok());
  ASSERT_TRUE(refined.insert_bp(0.8, 1).ok());
  int u = 0, v = 0;
  KorGtReductionOperator::get_number_of_controlpoints(&refined, u, v);
  // Each inserted knot adds a pole: 4 + 1 + 2 + 1 = 8. A curve counts as 1 in v, so the product u
  // * v works for both kinds.
  ASSERT_EQ(u, 8);
  EXPECT_EQ(v, 1);
  KorGtReductionOperator op(&refined, 2, 1e-9, 0.0, false);
  ASSERT_TRUE(op.perform_operation().ok());
  KorCgEntity* result = nullptr;
  ASSERT_TRUE(op.get_result_model(result).ok());
  std::unique_ptr<KorCgEntity> owner(result);
  KorGtReductionOperator::get_number_of_segments(result, u, v);
  EXPECT_EQ(u, 1);
  KorGtReductionOperator::get_number_of_controlpoints(result, u, v);
  EXPECT_EQ(u * v, 4);
  EXPECT_LT(ReductionCurveDistance(*dynamic_cast<KorCgCurve*>(result), original), 1e-12);
  Kor3dPoint p, q;
  // Starts at 1 so that a call that leaves it unset fails the bound below.
  double deviation = 1.0;
  ASSERT_TRUE(op.get_deviation(&refined, p, q, deviation).ok());
  EXPECT_LT(deviation, 1e-12);
}

TEST(KorGtReduction, DegreeElevatedBicubicReturnsToFourByFour) {
  KorArray<Kor3dPoint> poles;
  // The uneven heights keep the patch from being of lower degree, which would let the reduction go
  // below 4 by 4.
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) poles.push_back(Kor3dPoint(i, j, 0.3 * ((i * 7 + j * 3) % 5) - 0.5));
  const KorSbQrtBSpline b(3, {0.0, 1.0}, {4, 4});
  const KorCgSplineSurface bicubic(b, b, poles, nullptr, true);
  KorCgSplineSurface elevated = bicubic;
  // Raising a single cubic span to degree 5 gives 6 poles in each direction.
  ASSERT_TRUE(elevated.change_degree_u(5).ok());
  ASSERT_TRUE(elevated.change_degree_v(5).ok());
  auto result = Reduce(&elevated, 1e-9);
  ASSERT_NE(result, nullptr);
  int u = 0, v = 0;
  KorGtReductionOperator::get_number_of_controlpoints(result.get(), u, v);
  EXPECT_EQ(u, 4);
  EXPECT_EQ(v, 4);
  EXPECT_LT(ReductionSurfaceDistance(*dynamic_cast<KorCgSurface*>(result.get()), bicubic), 1e-9);
}

// Knots inserted into a wave of several spans come back out, and only they:
// the wave's own knots stay (removing one moves the surface far beyond the
// maximum), the result keeps the wave's poles.
TEST(KorGtReduction, WaveWithInsertedKnotsReturnsToItsOwnPoles) {
  std::unique_ptr<KorCgSplineSurface> wave(KorBrTest_make_wave_surface(8, 10.0, 0.87));
  KorCgSplineSurface refined = *wave;
  for (int dir = 0; dir < 2; ++dir) {
    // Midpoints are taken from the unrefined wave, whose breakpoints do not shift while knots go
    // into the copy. Each span gets one knot per direction.
    const KorSbQrtBSpline b = dir == 0 ? wave->basis_u() : wave->basis_v();
    for (std::size_t s = 0; s + 1 < b.n_bp(); ++s)
      ASSERT_TRUE(refined.insert_bp(dir == 0 ? KorDirU : KorDirV, 0.5 * (b.bp_val(s) + b.bp_val(s + 1)), 1).ok());
  }
  int u = 0, v = 0;
  KorGtReductionOperator::get_number_of_controlpoints(&refined, u, v);
  ASSERT_GT(u * v, 8 * 8);
  auto result = Reduce(&refined, 1e-6);
  ASSERT_NE(result, nullptr);
  KorGtReductionOperator::get_number_of_controlpoints(result.get(), u, v);
  EXPECT_EQ(u, 8);
  EXPECT_EQ(v, 8);
  EXPECT_LT(ReductionSurfaceDistance(*dynamic_cast<KorCgSurface*>(result.get()), *wave), 1e-6);
}

TEST(KorGtReduction, KinkAboveTheBendAngleStays) {
  // Two straight cubic pieces meeting at t = 0.5 with a 30 degree turn.
  const double a = 30.0 * M_PI / 180.0;
  // Both legs have length 1 and evenly spaced poles, so the speed is equal on either side and only
  // the direction jumps. The triple knot at 0.5 in a cubic allows this kink, and 4 + 3 + 4 - 4
  // gives the 7 poles.
  const Kor3dPoint k(1, 0, 0), e(1 + std::cos(a), std::sin(a), 0);
  const KorSbQrtBSpline b(3, {0.0, 0.5, 1.0}, {4, 3, 4});
  KorArray<Kor3dPoint> poles{Kor3dPoint(0, 0, 0),
                             Kor3dPoint(1.0 / 3, 0, 0),
                             Kor3dPoint(2.0 / 3, 0, 0),
                             k,
                             k + (e - k) / 3.0,
                             k + 2.0 * (e - k) / 3.0,
                             e};
  const KorCgSplineCurve kinked(b, poles);
  // With a bend angle of 10 degrees the 30 degree turn is kept. With 0 no kink is protected, and
  // the corner may be smoothed within the 0.5 allowed.
  for (auto [bend, stays] : {std::pair{10.0, true}, std::pair{0.0, false}}) {
    auto result = Reduce(&kinked, 0.5, bend * M_PI / 180.0);
    ASSERT_NE(result, nullptr);
    const auto* c = dynamic_cast<const KorCgSplineCurve*>(result.get());
    ASSERT_NE(c, nullptr);
    // The tangent is two-valued at a kink, so each side is evaluated separately. The angle between
    // them is the turn that is left.
    const double turn = c->derivative(0.5, 1, KorEvalFromLeft).angle(c->derivative(0.5, 1, KorEvalFromRight));
    if (stays) {
      EXPECT_GE(c->basis().find_bp(0.5), 0);
      EXPECT_NEAR(turn, a, 1e-9);
      EXPECT_LT(ReductionCurveDistance(*c, kinked), 1e-12);
    } else {
      EXPECT_LT(turn, 1e-3);
    }
    EXPECT_LE(ReductionCurveDistance(*c, kinked), 0.5);
  }
}

struct WithinCase {
  const char* name;
  double max;
};

class KorGtReductionWithin : public ::testing::TestWithParam<WithinCase> {};

TEST_P(KorGtReductionWithin, ResultsStayWithinTheMaximumDeviation) {
  const double max = GetParam().max;
  std::unique_ptr<KorCgSplineSurface> wave(KorBrTest_make_wave_surface(12, 10.0, 0.87));
  auto result = Reduce(wave.get(), max);
  ASSERT_NE(result, nullptr);
  const auto* s = dynamic_cast<const KorCgSurface*>(result.get());
  const double measured = ReductionSurfaceDistance(*s, *wave);
  // The small relative slack absorbs rounding when a result uses up the whole maximum.
  EXPECT_LE(measured, max * (1.0 + 1e-6));
  // Runs the same reduction again, because the helper keeps only the result and the deviation has
  // to come from an operator that has performed.
  KorGtReductionOperator op(wave.get(), 2, max, 0.0, false);
  ASSERT_TRUE(op.perform_operation().ok());
  Kor3dPoint p, q;
  double deviation = 0.0;
  ASSERT_TRUE(op.get_deviation(wave.get(), p, q, deviation).ok());
  // The reported deviation must cover the sampled one, so a value below what the grid finds would
  // understate the error.
  EXPECT_GE(deviation, measured * (1.0 - 1e-9));
  EXPECT_LE(deviation, max * (1.0 + 1e-6));
  int before_u = 0, before_v = 0, after_u = 0, after_v = 0;
  KorGtReductionOperator::get_number_of_controlpoints(wave.get(), before_u, before_v);
  KorGtReductionOperator::get_number_of_controlpoints(result.get(), after_u, after_v);
  EXPECT_LE(after_u * after_v, before_u * before_v);
  // A tight maximum may allow no removal at all, so a real saving is demanded only from the 0.2
  // case.
  if (max >= 0.05) {
    EXPECT_LT(after_u * after_v, before_u * before_v);
  }

  // A noisy curve alike.
  const KorSbQrtBSpline b(3, KorInterval(0.0, 1.0), 20, 1);
  // The fixed seed repeats the same noise in every run. Its amplitude of 0.05 lies above the tight
  // and medium maxima but below the loose one.
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> jitter(-0.05, 0.05);
  KorArray<Kor3dPoint> poles;
  for (std::size_t i = 0; i < b.n_coeff(); ++i) poles.push_back(Kor3dPoint(i, std::sin(0.3 * i) + jitter(rng), 0.0));
  const KorCgSplineCurve curve(b, poles);
  auto reduced = Reduce(&curve, max);
  ASSERT_NE(reduced, nullptr);
  EXPECT_LE(ReductionCurveDistance(*dynamic_cast<KorCgCurve*>(reduced.get()), curve), max * (1.0 + 1e-6));
}

INSTANTIATE_TEST_SUITE_P(Table, KorGtReductionWithin,
                         ::testing::Values(WithinCase{"Tight", 1e-4}, WithinCase{"Medium", 0.01},
                                           WithinCase{"Loose", 0.2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KorGtReduction, PreservedSegmentsStay) {
  std::unique_ptr<KorCgSplineSurface> wave(KorBrTest_make_wave_surface(12, 10.0, 0.87));
  // The same wave has to lose poles at 0.2 already, so 0.5 leaves ample room and the unchanged
  // segment counts test the preserve flag. Pole counts are not compared here.
  auto result = Reduce(wave.get(), 0.5, 0.0, true);
  ASSERT_NE(result, nullptr);
  int u0, v0, u1, v1;
  KorGtReductionOperator::get_number_of_segments(wave.get(), u0, v0);
  KorGtReductionOperator::get_number_of_segments(result.get(), u1, v1);
  EXPECT_EQ(u0, u1);
  EXPECT_EQ(v0, v1);
  EXPECT_LE(ReductionSurfaceDistance(*dynamic_cast<KorCgSurface*>(result.get()), *wave), 0.5 * (1.0 + 1e-6));
}

TEST(KorGtReduction, RefusedInputsFailWithoutResult) {
  const KorCgSplineCurve cubic = CubicWithInsertedKnots();
  KorArray<Kor3dPoint> poles;
  cubic.get_control_points(poles);
  // A single weight of 2 among ones makes the curve truly rational.
  const KorArray<double> weights{1.0, 2.0, 1.0, 1.0};
  const KorCgSplineCurve rational(cubic.basis(), poles, &weights);
  struct Case {
    const KorCgEntity* entity;
    int method;
    double max, bend;
  } cases[] = {{&rational, 2, 0.1, 0.0}, {&cubic, 1, 0.1, 0.0},  {&cubic, 2, std::nan(""), 0.0},
               {&cubic, 2, -1.0, 0.0},   {&cubic, 2, 0.1, -0.1}, {&cubic, 2, 0.1, std::nan("")},
               {nullptr, 2, 0.1, 0.0}};
  for (const Case& c : cases) {
    KorGtReductionOperator op(c.entity, c.method, c.max, c.bend, false);
    EXPECT_TRUE(op.perform_operation().failed());
    // The pointer must still be null after the failed call, so there is nothing to delete.
    KorCgEntity* result = nullptr;
    EXPECT_TRUE(op.get_result_model(result).failed());
    EXPECT_EQ(result, nullptr);
  }
}
