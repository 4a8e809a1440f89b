// Tests of the one-parameter fit (korap_fit_curve): reproduction of a spline
// sampled on its own basis, fairing, under-determined data, exact
// constraints, bad input; the fairing energy against closed forms and the
// chord-length parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "KorApFit.h"

namespace {

// Checks the least-squares fit of one-parameter splines, the fairing energy and the chord-length
// parameters. Most fit tests draw a spline with random coefficients from a fixed seed, sample it
// into observations, fit a second spline and compare coefficients, derivatives or the report.
// Comparing coefficients works because both splines then share one basis. Other tests use
// parabolas, cubics and straight lines, for which residuals and energies can be worked out by
// hand. Tests of failing calls keep a copy of the spline and require that it is unchanged
// afterwards.
KorSbQrt1Spline random_spline(const KorSbQrtBSpline& basis, int dim, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  KorSbQrt1Spline s(basis, dim);
  for (std::size_t i = 0; i < s.n_coeff(); ++i)
    for (int c = 0; c < dim; ++c) s.coeff(i, c) = d(gen);
  return s;
}

// Samples of s at n parameters spread over its range (ends included).
KorApCurveData sample(const KorSbQrt1Spline& s, int n, double jitter = 0.0, unsigned seed = 1) {
  std::mt19937 gen(seed);
  // A normal distribution needs a standard deviation above zero, so 1.0 stands in when jitter is
  // 0. The distribution is not drawn from in that case.
  std::normal_distribution<double> noise(0.0, jitter > 0.0 ? jitter : 1.0);
  KorApCurveData data(s.dim());
  std::vector<double> v(static_cast<std::size_t>(s.dim()));
  for (int k = 0; k < n; ++k) {
    // The division by n - 1.0 includes both ends of the range and requires n to be at least 2.
    const double t = s.start_param() + (s.end_param() - s.start_param()) * k / (n - 1.0);
    s.evaluate(t, 0, v.data());
    if (jitter > 0.0)
      for (double& x : v) x += jitter * noise(gen);
    data.add_point(t, v.data());
  }
  return data;
}

// Compares the raw coefficient arrays over the length of a, so both splines must have the same
// basis and dimension. A result of exactly 0.0 is how the failure tests show that a spline was
// left alone.
double max_coeff_diff(const KorSbQrt1Spline& a, const KorSbQrt1Spline& b) {
  double m = 0.0;
  for (std::size_t k = 0; k < a.coeffs().size(); ++k) m = std::max(m, std::fabs(a.coeffs()[k] - b.coeffs()[k]));
  return m;
}

struct BasisCase {
  const char* name;
  KorSbQrtBSpline basis;
  int dim;
};

// A basis is given by degree, breakpoints and multiplicities. End multiplicities of degree + 1
// clamp the spline, and the coefficient count is then the sum of multiplicities less degree + 1:
// the uneven cubic has 12 - 4 = 8. Inner multiplicities of 2 lower the smoothness there, and the
// periodic case has multiplicity 1 at its ends.
std::vector<BasisCase> basis_cases() {
  return {
      {"linear", KorSbQrtBSpline(1, {0.0, 0.3, 1.0}, {2, 1, 2}), 3},
      {"quadratic", KorSbQrtBSpline(2, {0.0, 0.5, 1.0, 2.0}, {3, 1, 2, 3}), 2},
      {"cubic uneven", KorSbQrtBSpline(3, {-1.0, 0.0, 0.2, 0.25, 3.0}, {4, 1, 2, 1, 4}), 3},
      {"quintic", KorSbQrtBSpline(5, {0.0, 1.0, 2.0}, {6, 2, 6}), 4},
      {"cubic periodic", KorSbQrtBSpline(3, {0.0, 0.25, 0.5, 0.75, 1.0}, {1, 1, 1, 1, 1}), 3},
  };
}

TEST(KorApFitCurve, SplineSampledOnItsOwnBasisIsReproduced) {
  for (const BasisCase& bc : basis_cases()) {
    ASSERT_TRUE(bc.basis.is_valid()) << bc.name << ": " << bc.basis.status().message().c_str();
    const KorSbQrt1Spline original = random_spline(bc.basis, bc.dim, 42);
    // Sixty samples are far more than the coefficients of these bases, so the least-squares
    // solution is unique and has to be the original.
    const KorApCurveData data = sample(original, 60);
    KorSbQrt1Spline fitted(bc.basis, bc.dim);
    KorApFitReport report;
    const KorResult r = korap_fit_curve(fitted, data, {}, &report);
    ASSERT_TRUE(r.normal()) << bc.name << ": " << r.message().c_str();
    EXPECT_LT(max_coeff_diff(original, fitted), 1e-10) << bc.name;
    EXPECT_LT(report.max_deviation, 1e-10) << bc.name;
    EXPECT_FALSE(report.underdetermined) << bc.name;
    EXPECT_EQ(report.n_observations, 60u);
  }
}

TEST(KorApFitCurve, ReportMeasuresTheFittedFunction) {
  // A straight-line fit of points on a parabola: the worst residual is known.
  KorSbQrt1Spline line(KorSbQrtBSpline(1, {0.0, 1.0}, {2, 2}), 1);
  KorApCurveData data(1);
  for (int k = 0; k <= 10; ++k) {
    const double t = k / 10.0, y = t * t;
    data.add_point(t, &y);
  }
  KorApFitReport report;
  // The least-squares line through the eleven points is t - 0.15, because t has mean 0.5 and t * t
  // has mean 0.35. It misses the parabola by 0.15 at both ends and by 0.10 in the middle.
  ASSERT_TRUE(korap_fit_curve(line, data, {}, &report).ok());
  double worst = 0.0, at = 0.0, sum2 = 0.0;
  for (int k = 0; k <= 10; ++k) {
    const double t = k / 10.0;
    double v;
    line.evaluate(t, 0, &v);
    const double d = std::fabs(v - t * t);
    sum2 += d * d;
    // The two ends tie at 0.15 apart from rounding. The strict comparison keeps the first one met,
    // and the parameter in the report has to agree with that choice.
    if (d > worst) {
      worst = d;
      at = t;
    }
  }
  EXPECT_DOUBLE_EQ(report.max_deviation, worst);
  EXPECT_DOUBLE_EQ(report.max_param_u, at);
  // The mean is taken over the 11 observations, with no correction for the two coefficients
  // fitted.
  EXPECT_NEAR(report.rms_deviation, std::sqrt(sum2 / 11.0), 1e-15);
  EXPECT_GT(worst, 0.05);
}

TEST(KorApFitCurve, SmoothingLowersTheFairingEnergyOfNoisyData) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 21, 1);
  const KorSbQrt1Spline truth = random_spline(KorSbQrtBSpline(3, KorInterval(0.0, 1.0), 3, 1), 3, 7);
  KorSbQrt1Spline shape(basis, 3);
  ASSERT_TRUE(korap_fit_curve(shape, sample(truth, 300)).ok());  // the smooth truth on the fine basis
  const KorApCurveData noisy = sample(shape, 300, 0.02, 9);

  double previous_energy = 0.0, previous_dev = 0.0;
  // The values must rise, since each run is compared with the one before. A larger weight on the
  // energy trades closeness to the data for a smoother curve, so the energy falls while the
  // deviation grows.
  const double values[] = {0.0, 1e-4, 1e-2, 1.0};
  for (int k = 0; k < 4; ++k) {
    KorSbQrt1Spline fitted(basis, 3);
    KorApFitOptions opt;
    opt.smoothing = values[k];
    KorApFitReport report;
    ASSERT_TRUE(korap_fit_curve(fitted, noisy, opt, &report).ok());
    const double e = korap_fairing_energy(fitted, 2);
    if (k > 0) {
      EXPECT_LT(e, previous_energy) << values[k];
      // The factor 0.999999 leaves room for rounding when two neighbouring weights give almost the
      // same deviation.
      EXPECT_GE(report.rms_deviation, previous_dev * 0.999999) << values[k];
      EXPECT_GT(report.smoothing_weight, 0.0);
    } else {
      EXPECT_EQ(report.smoothing_weight, 0.0);
    }
    previous_energy = e;
    previous_dev = report.rms_deviation;
  }
}

TEST(KorApFitCurve, UnderDeterminedDataAreFaired) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 9, 1);  // 10 coefficients
  // Two points: the smallest bending energy through them is the straight line.
  KorSbQrt1Spline s(basis, 3);
  KorApCurveData data(3);
  data.add_point(0.2, Kor3dPoint(1, 2, 3));
  data.add_point(0.7, Kor3dPoint(2, 0, 3));
  KorApFitReport report;
  const KorResult r = korap_fit_curve(s, data, {}, &report);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.is_warning());
  EXPECT_TRUE(report.underdetermined);
  EXPECT_LT(report.max_deviation, 1e-6);
  double d2[3];
  // The parameters 0.0, 0.9 and 1.0 lie outside the data range of 0.2 to 0.7, so the curve must
  // also stay straight where no point holds it.
  for (double t : {0.0, 0.33, 0.9, 1.0}) {
    s.evaluate(t, 2, d2);
    EXPECT_LT(std::fabs(d2[0]) + std::fabs(d2[1]) + std::fabs(d2[2]), 1e-4) << t;
  }
  // A single point: the result stays finite and passes through it.
  KorSbQrt1Spline one(basis, 3);
  KorApCurveData single(3);
  // Straight lines of whatever slope through one point have zero bending energy, so that energy
  // alone does not single out a solution.
  single.add_point(0.5, Kor3dPoint(1, 1, 1));
  ASSERT_TRUE(korap_fit_curve(one, single, {}, &report).ok());
  EXPECT_TRUE(report.underdetermined);
  EXPECT_LT(report.max_deviation, 1e-6);
}

TEST(KorApFitCurve, ExactConstraintsHoldAndEndsCanBeKept) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 2.0), 6, 1);
  const KorSbQrt1Spline old = random_spline(basis, 3, 3);
  KorApCurveData data = sample(random_spline(basis, 3, 4), 40);  // other data
  // The orders are inclusive: 1 keeps position and first derivative at the start, 2 keeps position
  // and two derivatives at the end. That makes 2 + 3 = 5 constraints.
  korap_keep_ends(old, 1, 2, data);
  ASSERT_EQ(data.constraints().size(), 5u);
  // Six breakpoints give a cubic 8 coefficients per component. With this sixth constraint two of
  // them are left to follow the data.
  data.add_constraint(1.3, 0, Kor3dVector(0.5, 0.5, 0.5));
  KorSbQrt1Spline fitted(basis, 3);
  KorApFitReport report;
  ASSERT_TRUE(korap_fit_curve(fitted, data, {}, &report).ok());
  EXPECT_LT(report.max_constraint_deviation, 1e-9);
  double a[3], b[3];
  for (int order = 0; order <= 1; ++order) {
    old.evaluate(0.0, order, a);
    fitted.evaluate(0.0, order, b);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[c], b[c], 1e-9);
  }
  for (int order = 0; order <= 2; ++order) {
    // The spline ends at 2.0, so its derivatives there are taken from the span on the left.
    old.evaluate(2.0, order, a, KorEvalFromLeft);
    fitted.evaluate(2.0, order, b, KorEvalFromLeft);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[c], b[c], 1e-8);
  }
  fitted.evaluate(1.3, 0, b);
  EXPECT_NEAR(b[1], 0.5, 1e-10);
}

TEST(KorApFitCurve, ContradictingConstraintsFail) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 4, 1);
  KorSbQrt1Spline s = random_spline(basis, 3, 5);
  const KorSbQrt1Spline before = s;
  KorApCurveData data = sample(before, 20);
  // The two constraints ask for x = 0 and x = 1 at the same parameter. The samples come from the
  // spline itself and would fit, so the failure can come from the constraints alone.
  data.add_constraint(0.5, 0, Kor3dVector(0, 0, 0));
  data.add_constraint(0.5, 0, Kor3dVector(1, 0, 0));
  EXPECT_TRUE(korap_fit_curve(s, data).failed());
  EXPECT_EQ(max_coeff_diff(s, before), 0.0);
}

TEST(KorApFitCurve, DerivativeObservationsAreFitted) {
  // A single cubic span has four coefficients, which the two values and two slopes determine
  // uniquely. At 0.5 the result must be 0.5 cubed, or 0.125.
  const KorSbQrtBSpline basis(3, {0.0, 1.0}, {4, 4});
  KorSbQrt1Spline s(basis, 1);
  KorApCurveData data(1);
  // Hermite data of t^3: value and slope at both ends determine the cubic.
  const double v0 = 0.0, v1 = 1.0, d0 = 0.0, d1 = 3.0;
  data.add_point(0.0, &v0);
  data.add_point(1.0, &v1);
  data.add_derivative(0.0, 1, &d0);
  data.add_derivative(1.0, 1, &d1);
  KorApFitReport report;
  ASSERT_TRUE(korap_fit_curve(s, data, {}, &report).normal());
  EXPECT_LT(report.max_derivative_deviation, 1e-12);
  double v;
  s.evaluate(0.5, 0, &v);
  EXPECT_NEAR(v, 0.125, 1e-12);
}

// One faulty observation; a table row spoils a single field and keeps the others valid, so a
// failure points to that field.
struct BadCase {
  const char* name;
  double t;
  double value;
  double weight;
  int order;
};

TEST(KorApFitCurve, BadInputFailsAndLeavesTheSplineUnchanged) {
  const KorSbQrtBSpline basis(2, KorInterval(0.0, 1.0), 3, 1);
  const BadCase cases[] = {
      {"nan parameter", std::nan(""), 1.0, 1.0, 0}, {"nan value", 0.5, std::nan(""), 1.0, 0},
      {"negative weight", 0.5, 1.0, -1.0, 0},       {"infinite weight", 0.5, 1.0, INFINITY, 0},
      {"parameter outside", 1.5, 1.0, 1.0, 0},      {"order 4", 0.5, 1.0, 1.0, 4},
  };
  for (const BadCase& bc : cases) {
    KorSbQrt1Spline s = random_spline(basis, 1, 8);
    const KorSbQrt1Spline before = s;
    KorApCurveData data = sample(before, 10);
    // A derivative of order 0 is a plain value, so this one call can carry all four fields of the
    // row. It joins ten good samples that would fit without it.
    data.add_derivative(bc.t, bc.order, &bc.value, bc.weight);
    EXPECT_TRUE(korap_fit_curve(s, data).failed()) << bc.name;
    EXPECT_EQ(max_coeff_diff(s, before), 0.0) << bc.name;
  }
  KorSbQrt1Spline s = random_spline(basis, 1, 8);
  EXPECT_TRUE(korap_fit_curve(s, KorApCurveData(2)).failed());  // dimension
  EXPECT_TRUE(korap_fit_curve(s, KorApCurveData(1)).failed());  // no data
  KorApCurveData zero(1);
  const double one = 1.0;
  zero.add_point(0.5, &one, 0.0);
  EXPECT_TRUE(korap_fit_curve(s, zero).failed());  // only zero weights
  KorApFitOptions opt;
  opt.fairing_order = 0;
  EXPECT_TRUE(korap_fit_curve(s, sample(s, 5), opt).failed());
  // The order is set back to a valid value so that the negative smoothing is the one thing wrong
  // in the next call.
  opt.fairing_order = 2;
  opt.smoothing = -1.0;
  EXPECT_TRUE(korap_fit_curve(s, sample(s, 5), opt).failed());
  KorSbQrt1Spline invalid;
  EXPECT_TRUE(korap_fit_curve(invalid, sample(s, 5)).failed());
}

TEST(KorApFairingEnergy, MatchesClosedForms) {
  // C(t) = (t, t^2) on [0, 1] as a quadratic Bezier: C'' = (0, 2).
  const double c[] = {0, 0, 0.5, 0, 1, 1};
  const KorSbQrt1Spline parabola(KorSbQrtBSpline(2, {0.0, 1.0}, {3, 3}), 2, 3, c);
  EXPECT_NEAR(korap_fairing_energy(parabola, 2), 4.0, 1e-13);
  EXPECT_NEAR(korap_fairing_energy(parabola, 1), 1.0 + 4.0 / 3.0, 1e-13);
  EXPECT_NEAR(korap_fairing_energy(parabola, 3), 0.0, 1e-13);
  // The same on a refined basis (exactly the same function).
  KorSbQrt1Spline refined = parabola;
  ASSERT_TRUE(refined.insert_bp(0.3, 1).ok());
  EXPECT_NEAR(korap_fairing_energy(refined, 2), 4.0, 1e-12);
  // S(u, v) = (u, v, u v): S_uv = (0, 0, 1), thin-plate energy 2 over the unit square.
  const double sc[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1};
  const KorSbQrtBSpline lin(1, {0.0, 1.0}, {2, 2});
  const KorSbQrt2Spline bilinear(lin, lin, 3, 4, sc);
  EXPECT_NEAR(korap_fairing_energy(bilinear, 2), 2.0, 1e-13);
  EXPECT_NEAR(korap_fairing_energy(bilinear, 1), 2.0 + 2.0 / 3.0, 1e-13);
}

TEST(KorApChordLength, ParametersFollowTheChords) {
  KorArray<Kor3dPoint> pts;
  pts.append(Kor3dPoint(0, 0, 0));
  pts.append(Kor3dPoint(3, 0, 0));
  pts.append(Kor3dPoint(3, 4, 0));
  pts.append(Kor3dPoint(3, 4, 3));
  KorArray<double> t;
  // The chords are 3, 4 and 3 long, 10 in total, so the running sums 0, 3, 7 and 10 become 0, 0.3,
  // 0.7 and 1.
  ASSERT_TRUE(korap_chord_length_params(pts, t).normal());
  ASSERT_EQ(t.size(), 4u);
  EXPECT_DOUBLE_EQ(t[0], 0.0);
  EXPECT_DOUBLE_EQ(t[1], 0.3);
  EXPECT_DOUBLE_EQ(t[2], 0.7);
  EXPECT_DOUBLE_EQ(t[3], 1.0);
  // With exponent 0.5 the square roots of the chords are summed instead. The first step is then
  // sqrt(3) / 5.464 = 0.317 of the range from 2 to 4, so t[1] is about 2.634.
  ASSERT_TRUE(korap_chord_length_params(pts, t, 2.0, 4.0, 0.5).ok());  // centripetal
  const double total = std::sqrt(3.0) + 2.0 + std::sqrt(3.0);
  EXPECT_NEAR(t[1], 2.0 + 2.0 * std::sqrt(3.0) / total, 1e-15);
  EXPECT_DOUBLE_EQ(t[3], 4.0);

  KorArray<Kor3dPoint> same;
  for (int k = 0; k < 3; ++k) same.append(Kor3dPoint(1, 1, 1));
  // Coincident points have a total length of zero, which cannot be divided by. The parameters are
  // then spread evenly and the result carries a warning.
  const KorResult r = korap_chord_length_params(same, t);
  EXPECT_TRUE(r.is_warning());
  EXPECT_DOUBLE_EQ(t[1], 0.5);

  KorArray<Kor3dPoint> bad = pts;
  bad[2] = Kor3dPoint(std::nan(""), 0, 0);
  EXPECT_TRUE(korap_chord_length_params(bad, t).failed());
  EXPECT_TRUE(korap_chord_length_params(KorArray<Kor3dPoint>(), t).failed());
  // A range that starts and ends at 1.0 has no room for increasing parameters.
  EXPECT_TRUE(korap_chord_length_params(pts, t, 1.0, 1.0).failed());
}

}  // namespace
