// Tests of the approximation-function interfaces: difference-quotient
// derivatives, distances, digitisation, the spline-curve family and the
// adaptive spline approximations with their measured deviation.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "KorApFunction.h"

namespace {

// A unit circle arc over [0, pi] in the plane; derivatives on request.
class Arc : public KorAp1MFunction {
 public:
  explicit Arc(bool with_derivatives) : with_(with_derivatives) {}
  int dim() const override { return 2; }
  double bend_param(std::uint64_t i) const override { return i == 0 ? 0.0 : M_PI; }
  // Only order 1 is ever announced as available, and only when the flag is set; an arc built with
  // false leaves each derivative to the difference quotients.
  bool derivative_available(double, KorEvalLimit, int order) const override { return with_ && order == 1; }
  bool native_value(double t, double* out) const override {
    // Outside [0, pi] the arc has no value, so a quotient at either end can only be formed from
    // samples on the inner side.
    if (t < 0.0 || t > M_PI) return false;
    out[0] = std::cos(t);
    out[1] = std::sin(t);
    return true;
  }
  bool native_derivative(double t, KorEvalLimit, int order, double* out) const override {
    if (order != 1) return false;
    out[0] = -std::sin(t);
    out[1] = std::cos(t);
    ++native_calls;
    return true;
  }
  // Mutable because native_derivative is const; the count shows whether a derivative came from
  // here or from quotients.
  mutable int native_calls = 0;

 private:
  bool with_;
};

// |t| with a kink at 0 over [-1, 1], evaluable only at its digitisation when digitised.
class Kink : public KorAp1MFunction {
 public:
  int dim() const override { return 1; }
  std::uint64_t n_bend() const override { return 3; }
  double bend_param(std::uint64_t i) const override { return i == 0 ? -1.0 : (i == 1 ? 0.0 : 1.0); }
  bool is_digitized() const override { return !dig_.empty(); }
  const KorArray<double>* dig_param() const override { return is_digitized() ? &dig_ : nullptr; }
  bool native_value(double t, double* out) const override {
    // Once digitised, a parameter away from the listed ones is refused, so a caller that samples
    // anywhere else sees a failure instead of a plausible |t|.
    if (t < -1.0 || t > 1.0 || (is_digitized() && !korap_contain(&dig_, t))) return false;
    out[0] = std::fabs(t);
    return true;
  }
  // Public so that a test can fill it. The first appended parameter turns the function into a
  // digitised one.
  KorArray<double> dig_;
};

// A patch of the unit sphere over [0, 1]^2.
class SpherePatch : public KorAp2MFunction {
 public:
  int dim() const override { return 3; }
  // The result has length 1 for each (u, v), which makes the expected distance of an outside point
  // its radius minus 1.
  bool native_value(double u, double v, double* out) const override {
    out[0] = std::cos(u) * std::cos(v);
    out[1] = std::sin(u) * std::cos(v);
    out[2] = std::sin(v);
    return true;
  }
};

TEST(KorApContain, ParametersWithinTheTolerance) {
  KorArray<double> p;
  p.append(0.25);
  p.append(1e6);
  EXPECT_TRUE(korap_contain(&p, 0.25));
  EXPECT_TRUE(korap_contain(&p, 0.25 + 1e-10));
  // Near 0.25 the limit lies between an offset of 1e-10, accepted, and one of 1e-8, refused. At
  // 1e6 an offset of 1e-4 passes because it is only 1e-10 of the parameter.
  EXPECT_FALSE(korap_contain(&p, 0.25 + 1e-8));
  EXPECT_TRUE(korap_contain(&p, 1e6 + 1e-4));  // relative for large parameters
  EXPECT_FALSE(korap_contain(nullptr, 0.25));
  // A NaN compares false with each stored parameter, so the answer has to come out as not
  // contained.
  EXPECT_FALSE(korap_contain(&p, std::nan("")));
}

TEST(KorAp1MFunction, DerivativesNativeOrByDifferenceQuotients) {
  const Arc native(true), plain(false);
  double d[2];
  ASSERT_TRUE(native.derivative(1.0, KorEvalFromRight, 1, d));
  EXPECT_EQ(native.native_calls, 1);
  EXPECT_DOUBLE_EQ(d[0], -std::sin(1.0));
  struct Case {
    double t;
    int order;
  };
  // The cases cover the interior, both ends, and 1e-7, which is inside the domain but so close to
  // the start that a centred stencil with a wider step would leave it.
  const Case cases[] = {{1.0, 1}, {1.0, 2}, {1.0, 3}, {0.0, 1}, {M_PI, 2}, {1e-7, 3}};
  for (const Case& c : cases) {
    ASSERT_TRUE(plain.derivative(c.t, KorEvalFromRight, c.order, d)) << c.t << " " << c.order;
    // The k-th derivative of (cos t, sin t) is (cos(t + k pi/2), sin(t + k pi/2)).
    const double tol = c.order == 1 ? 1e-8 : (c.order == 2 ? 1e-6 : 1e-4);
    // The tolerance grows with the order because a quotient divides rounding errors by a power of
    // the step. For order 2 at pi the expected x is cos(2 pi) = 1, which is -cos(pi).
    EXPECT_NEAR(d[0], std::cos(c.t + c.order * M_PI / 2), tol) << c.t << " " << c.order;
    EXPECT_NEAR(d[1], std::sin(c.t + c.order * M_PI / 2), tol) << c.t << " " << c.order;
  }
  // Order 0 is refused; it does not stand for the value itself.
  EXPECT_FALSE(plain.derivative(1.0, KorEvalFromRight, 0, d));
  // At the kink the limit chooses the side.
  Kink kink;
  double s;
  // The samples must stay on the side the limit names: a centred quotient of |t| at 0 would give
  // (h - h) / 2h = 0, which is neither slope.
  ASSERT_TRUE(kink.derivative(0.0, KorEvalFromLeft, 1, &s));
  EXPECT_NEAR(s, -1.0, 1e-8);
  ASSERT_TRUE(kink.derivative(0.0, KorEvalFromRight, 1, &s));
  EXPECT_NEAR(s, 1.0, 1e-8);
  // With 0.5 as the only parameter, the value there exists but there is no neighbour to form a
  // quotient with.
  kink.dig_.append(0.5);
  EXPECT_FALSE(kink.derivative(0.5, KorEvalFromRight, 1, &s));  // digitised: no quotients
}

TEST(KorAp1MFunction, DistanceToThePointSet) {
  const Arc arc(false);
  const double outside[2] = {2.0 * std::cos(1.0), 2.0 * std::sin(1.0)};
  double t = -1.0;
  EXPECT_NEAR(arc.distance(outside, &t), 1.0, 1e-12);
  // The parameter gets a looser bound than the distance, since the distance is flat at its
  // minimum: a parameter error of 1e-7 changes it only by about 1e-14.
  EXPECT_NEAR(t, 1.0, 1e-7);
  // On the full circle the nearest point would be at angle -pi/4, outside [0, pi], so the search
  // has to consider the ends as well as interior minima.
  const double below[2] = {1.0, -1.0};  // nearest: the start (1, 0)
  EXPECT_NEAR(arc.distance(below), 1.0, 1e-12);
  // Two points packed as x, y pairs: (0, 3) is nearest to (0, 1), and (-3, 0) to the arc's end
  // (-1, 0), so both distances are 2.
  const double pts[4] = {0.0, 3.0, -3.0, 0.0};
  double out[2];
  ASSERT_TRUE(arc.distances(2, pts, out));
  EXPECT_NEAR(out[0], 2.0, 1e-12);
  EXPECT_NEAR(out[1], 2.0, 1e-12);
  EXPECT_EQ(arc.start_param(), 0.0);
  EXPECT_EQ(arc.end_param(), M_PI);
}

TEST(KorApApproximate, CurveWithinToleranceMeasuredIndependently) {
  const Arc arc(false);
  for (double tol : {1e-3, 1e-7}) {
    KorSbQrt1Spline s;
    double dev = -1.0;
    ASSERT_TRUE(korap_approximate(arc, 3, tol, s, &dev).normal());
    EXPECT_LE(dev, tol);
    EXPECT_GE(dev, 0.0);
    // The fixed seed repeats the same parameters on each run. They are drawn independently of
    // those used for the fit, so the check does not rely on the reported deviation.
    std::mt19937 gen(2);
    std::uniform_real_distribution<double> d(0.0, M_PI);
    double worst = 0.0, v[2] = {0.0, 0.0}, f[2] = {0.0, 0.0};
    for (int k = 0; k < 500; ++k) {
      const double t = d(gen);
      arc.value(t, v);
      s.evaluate(t, 0, f);
      worst = std::max(worst, std::hypot(v[0] - f[0], v[1] - f[1]));
    }
    EXPECT_LE(worst, 2.0 * tol);
  }
  // The kink is a bend parameter: a degree-1 fit is exact there at once.
  Kink kink;
  KorSbQrt1Spline s;
  double dev = -1.0;
  ASSERT_TRUE(korap_approximate(kink, 1, 1e-12, s, &dev).normal());
  EXPECT_LT(dev, 1e-12);
  // |t| is linear on both halves, so the break points -1, 0 and 1 suffice and no refinement may
  // add more.
  EXPECT_EQ(s.n_bp(), 3u);
}

TEST(KorApApproximate, DigitisedFunctionsAreSampledOnlyAtTheirParameters) {
  Kink kink;
  // The 21 parameters run from -1 to 1 in steps of 0.1; a sample between them would fail in
  // native_value.
  for (int k = 0; k <= 20; ++k) kink.dig_.append(-1.0 + k * 0.1);
  KorSbQrt1Spline s;
  double dev = -1.0;
  const KorResult r = korap_approximate(kink, 2, 1e-3, s, &dev);
  // Asks for ok() where the undigitised fits ask for normal(), and the deviation is only required
  // to have been set, not to meet the tolerance.
  ASSERT_TRUE(r.ok());
  EXPECT_GE(dev, 0.0);
  double v;
  s.evaluate(0.5, 0, &v);
  EXPECT_NEAR(v, 0.5, 1e-2);
}

TEST(KorApApproximate, SurfaceWithinTolerance) {
  const SpherePatch patch;
  ASSERT_TRUE(patch.is_consistent());
  KorSbQrt2Spline s;
  double dev = -1.0;
  ASSERT_TRUE(korap_approximate(patch, 3, 3, 1e-6, s, &dev).normal());
  EXPECT_LE(dev, 1e-6);
  double v[3], f[3];
  patch.value(0.37, 0.81, v);
  s.evaluate(0.37, 0.81, f);
  EXPECT_LT(std::sqrt((v[0] - f[0]) * (v[0] - f[0]) + (v[1] - f[1]) * (v[1] - f[1]) + (v[2] - f[2]) * (v[2] - f[2])),
            2e-6);
  // Difference quotients of the patch.
  double du[3];
  ASSERT_TRUE(patch.derivative(0.3, 0.4, KorEvalFromRight, KorEvalFromRight, 1, 0, du));
  EXPECT_NEAR(du[0], -std::sin(0.3) * std::cos(0.4), 1e-8);
  // The mixed derivative of cos(u) cos(v) is sin(u) sin(v), while z = sin(v) does not depend on u
  // and gives 0.
  ASSERT_TRUE(patch.derivative(0.3, 0.4, KorEvalFromRight, KorEvalFromRight, 1, 1, du));
  EXPECT_NEAR(du[2], 0.0, 1e-6);
  EXPECT_NEAR(du[0], std::sin(0.3) * std::sin(0.4), 1e-6);
  // The sphere point at u = v = 0.5 moved out to radius 2, so its foot point has those parameters
  // and lies 1 away.
  const double p[3] = {2.0 * std::cos(0.5) * std::cos(0.5), 2.0 * std::sin(0.5) * std::cos(0.5), 2.0 * std::sin(0.5)};
  double uv[2];
  EXPECT_NEAR(patch.distance(p, uv), 1.0, 1e-9);
  EXPECT_NEAR(uv[0], 0.5, 1e-6);
}

TEST(KorApApproximate, BadInputFails) {
  class Empty : public KorAp1MFunction {
    bool native_value(double, double*) const override { return false; }
  };
  KorSbQrt1Spline s;
  EXPECT_TRUE(korap_approximate(Empty(), 3, 1e-3, s).failed());
  const Arc arc(false);
  EXPECT_TRUE(korap_approximate(arc, 3, 0.0, s).failed());
  // Keeps the arc's valid dimension and bend parameters, so the failure has to come from the
  // evaluations themselves.
  class Nowhere : public Arc {
   public:
    Nowhere() : Arc(false) {}
    bool native_value(double, double*) const override { return false; }
  };
  EXPECT_TRUE(korap_approximate(Nowhere(), 3, 1e-3, s).failed());
}

// Curves on a cubic basis whose coefficients move linearly with v.
class MovingCurve : public KorAp2MSplineCurveFamily {
 public:
  MovingCurve()
      : KorAp2MSplineCurveFamily(KorSbQrtBSpline(3, KorInterval(0.0, 1.0), 3, 1),
                                 KorSbQrtBSpline(1, KorInterval(0.0, 2.0), 2, 1), 3) {}
  bool u_line_coeffs(double v, double* out) const override {
    for (std::size_t i = 0; i < u_basis().n_coeff(); ++i) {
      out[3 * i] = static_cast<double>(i);
      out[3 * i + 1] = std::sin(static_cast<double>(i));
      // Only the third component depends on v, with slope 1 + i. The derivative across the strip
      // is therefore (0, 0, 1 + i) at each v, which the test below expects.
      out[3 * i + 2] = v * (1.0 + static_cast<double>(i));
    }
    return true;
  }
};

TEST(KorAp2MSplineCurveFamily, ValuesAndCrossStripsFollowTheLineCoefficients) {
  const MovingCurve family;
  EXPECT_EQ(family.dim(), 3);
  EXPECT_EQ(family.n_bend(KorDirU), 3u);
  EXPECT_EQ(family.end_param(KorDirV), 2.0);
  std::vector<double> c(family.n_line_coeffs());
  family.u_line_coeffs(0.7, c.data());
  // A curve built directly from the line coefficients at v = 0.7 serves as the reference for the
  // family's value.
  const KorSbQrt1Spline line(family.u_basis(), 3, static_cast<int>(family.u_basis().n_coeff()), c.data());
  double a[3], b[3];
  ASSERT_TRUE(family.value(0.3, 0.7, a));
  line.evaluate(0.3, 0, b);
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(a[k], b[k]);
  std::vector<double> strip(family.n_line_coeffs());
  // Start, interior and end of the v range. At 2.0 nothing lies to the right, yet a limit from the
  // right must still be answered.
  for (double v : {0.0, 1.0, 2.0}) {
    ASSERT_TRUE(family.cross_strip_coeffs(v, KorEvalFromRight, strip.data())) << v;
    for (std::size_t i = 0; i < family.u_basis().n_coeff(); ++i) {
      EXPECT_NEAR(strip[3 * i], 0.0, 1e-9);
      EXPECT_NEAR(strip[3 * i + 2], 1.0 + static_cast<double>(i), 1e-8) << v;
    }
  }
  KorBufferJournal journal;
  family.debug(journal, 2, 0);
  EXPECT_TRUE(journal.text().starts_with("KorAp2MSplineCurveFamily begin {\n"));
  EXPECT_TRUE(journal.text().ends_with("KorAp2MSplineCurveFamily end   }\n"));
}

}  // namespace
