// Tests of the analytic test surfaces: sphere and torus against their closed
// forms (derivatives also against difference quotients), reparametrisation
// keeping points, the order pairs, the spline wrapper under a rotation, the
// spline-curve family, misuse and the debug blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "KorAssertionRecorder.h"
#include "Utl2MSurface.h"
#include "UtlTestGeometrySupport.h"

namespace {

// Compares surfaces with points and first derivatives found by a second route, and probes their
// limits: ranges of length zero, too low a dimension, a null spline, derivative orders that are
// not served. surface_test_differences works from values alone, so for sphere and torus the factor
// 10 must be switched off before its quotients are compared. surface_test_spline feeds both the
// spline wrapper and the curve family, whose answers are held against the spline's own evaluate.
// Parameters and angles are separate things: set_param_range relabels the same surface, while
// restrict_map takes angles and cuts a part out of it.
constexpr double kSurfacePi = 3.14159265358979323846;

// Central difference quotients of a surface's values in u and in v.
void surface_test_differences(const KorAp2MFunction& f, double u, double v, double h, double* du, double* dv) {
  // The answers of value are not looked at, so the caller must choose u and v at least h inside
  // the range. du and dv need room for dim() numbers.
  const int n = f.dim();
  std::vector<double> a(n), b(n);
  f.value(u + h, v, a.data());
  f.value(u - h, v, b.data());
  // The u quotients have to be finished here, because both buffers are filled again for v.
  for (int i = 0; i < n; ++i) du[i] = (a[i] - b[i]) / (2 * h);
  f.value(u, v + h, a.data());
  f.value(u, v - h, b.data());
  for (int i = 0; i < n; ++i) dv[i] = (a[i] - b[i]) / (2 * h);
}

TEST(Utl2MSphere, DefaultSphereValuesAndPeriodicity) {
  const Utl2MSphere s;
  EXPECT_EQ(s.dim(), 3);
  EXPECT_EQ(s.radius(), 100);
  double p[3];
  ASSERT_TRUE(s.native_value(0, 0, p));
  EXPECT_TRUE(utl_near(utl_vec({p[0], p[1], p[2]}), utl_vec({100, 0, 0}), 1e-12));
  // At theta = pi / 2 the cosine of theta vanishes, so the longitude 1.3 has no influence and the
  // result is the pole.
  ASSERT_TRUE(s.native_value(1.3, kSurfacePi / 2, p));
  EXPECT_TRUE(utl_near(utl_vec({p[0], p[1], p[2]}), utl_vec({0, 0, 100}), 1e-12));
  // phi closes on itself after 2 pi, whereas theta ends at the poles and has no continuation; the
  // quality is -1 in the direction that is not periodic.
  EXPECT_TRUE(s.is_periodic(KorDirU));
  EXPECT_EQ(s.bnd_transition_quality(KorDirU), 2);
  EXPECT_FALSE(s.is_periodic(KorDirV));
  EXPECT_EQ(s.bnd_transition_quality(KorDirV), -1);
  const KorArray<double> c = s.center();
  EXPECT_TRUE(utl_near(c, utl_vec({0, 0, 0}), 0));
}

TEST(Utl2MSphere, ValuesAreOnTheSphereAroundItsMovedCenter) {
  // In dimension 4 the sphere stays within the first three axes. The last coordinate is therefore
  // that of the centre, 4, at the tested points, and the radius is measured without it.
  Utl2MSphere s(4, 7);
  s.transform(MdAffineMap(utl_vec({1, -2, 3, 4})));
  const KorArray<double> c = s.center();
  ASSERT_TRUE(utl_near(c, utl_vec({1, -2, 3, 4}), 0));
  for (double u : {0.1, 2.0, 5.5}) {
    for (double v : {-1.2, 0.0, 0.7}) {
      double p[4];
      ASSERT_TRUE(s.native_value(u, v, p));
      EXPECT_NEAR(std::sqrt(std::pow(p[0] - 1, 2) + std::pow(p[1] + 2, 2) + std::pow(p[2] - 3, 2)), 7, 1e-13);
      EXPECT_EQ(p[3], 4);
      EXPECT_NEAR(p[0] - 1, 7 * std::cos(v) * std::cos(u), 1e-13);
    }
  }
}

TEST(Utl2MSphere, DerivativesAgainstTheClosedFormAndDifferences) {
  Utl2MSphere s;
  double d[3];
  ASSERT_TRUE(s.native_derivative(0, 0, KorEvalFromRight, KorEvalFromRight, 1, 0, d));
  // The u tangent at (0, 0) has length R cos(theta) = 100 and points along the second axis; the
  // default factor turns it into 1000.
  EXPECT_TRUE(utl_near(utl_vec({d[0], d[1], d[2]}), utl_vec({0, 1000, 0}), 1e-12));
  s.set_adjust_derivatives(false, false);
  ASSERT_TRUE(s.native_derivative(0, 0, KorEvalFromRight, KorEvalFromRight, 1, 0, d));
  EXPECT_TRUE(utl_near(utl_vec({d[0], d[1], d[2]}), utl_vec({0, 100, 0}), 1e-12));
  // The new ranges bring in chain rule factors, 2 pi for u and pi / 2 for v, which the analytic
  // derivatives must contain to agree with the quotients. The map set next has to reach the
  // derivatives too.
  s.set_param_range(KorInterval(0, 1), KorInterval(0, 2));
  s.transform(MdAffineMap(utl_vec({0, 0, 0}), MdOrthoFrame(3, 2), 0.3));
  for (double u : {0.2, 0.55}) {
    for (double v : {0.4, 1.3}) {
      double du[3], dv[3], a[3], b[3];
      surface_test_differences(s, u, v, 1e-6, du, dv);
      ASSERT_TRUE(s.native_derivative(u, v, KorEvalFromRight, KorEvalFromRight, 1, 0, a));
      ASSERT_TRUE(s.native_derivative(u, v, KorEvalFromRight, KorEvalFromRight, 0, 1, b));
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(a[i], du[i], 1e-5 * 100) << u << v << i;
        EXPECT_NEAR(b[i], dv[i], 1e-5 * 100) << u << v << i;
      }
    }
  }
  // The first flag belongs to u and the second to v. The v derivative asked for below thus carries
  // the factor 10 although u is switched off.
  s.set_adjust_derivatives(false, true);
  double a[3], b[3];
  ASSERT_TRUE(s.native_derivative(0.3, 0.3, KorEvalFromRight, KorEvalFromRight, 0, 1, a));
  s.set_adjust_derivatives(false, false);
  ASSERT_TRUE(s.native_derivative(0.3, 0.3, KorEvalFromRight, KorEvalFromRight, 0, 1, b));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], 10 * b[i], 1e-11);
}

TEST(Utl2MSphere, OtherOrderPairsWriteNothingAndAnswerFalse) {
  const Utl2MSphere s;
  const Utl2MTorus t;
  // None of these pairs is a single first derivative. Even (0, 0) is refused, so a point has to be
  // asked for with native_value.
  for (const auto& pair : std::vector<std::pair<int, int>>{{1, 1}, {0, 0}, {2, 0}, {0, 2}}) {
    double d[3] = {7, 7, 7};
    EXPECT_FALSE(s.native_derivative(1, 0.5, KorEvalFromRight, KorEvalFromRight, pair.first, pair.second, d));
    EXPECT_FALSE(t.native_derivative(1, 0.5, KorEvalFromRight, KorEvalFromRight, pair.first, pair.second, d));
    EXPECT_TRUE(utl_near(utl_vec({d[0], d[1], d[2]}), utl_vec({7, 7, 7}), 0));
  }
}

TEST(Utl2MSphere, RestrictMapKeepsThePointsOfTheNarrowedRange) {
  Utl2MSphere s;
  double before[3], after[3];
  ASSERT_TRUE(s.native_value(3 * kSurfacePi / 4, 0.3, before));
  // A reversed interval such as (1, 0) leaves its direction as it is. The parameter range shrinks
  // together with phi, so 3 pi / 4 still names the same point.
  s.restrict_map(KorInterval(kSurfacePi / 2, kSurfacePi), KorInterval(1, 0));
  EXPECT_DOUBLE_EQ(s.start_param(KorDirU), kSurfacePi / 2);
  EXPECT_DOUBLE_EQ(s.end_param(KorDirU), kSurfacePi);
  ASSERT_TRUE(s.native_value(3 * kSurfacePi / 4, 0.3, after));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(after[i], before[i], 1e-12);
  // A quarter turn no longer meets itself, so the periodicity is lost.
  EXPECT_FALSE(s.is_periodic(KorDirU));
  // Narrowing theta on a reparametrised sphere also keeps the points.
  Utl2MSphere t;
  t.set_param_range(KorInterval(0, 1), KorInterval(0, 1));
  double p[3], q[3];
  ASSERT_TRUE(t.native_value(0.3, 0.6, p));
  // The interval is given in angles, not in parameters. With v in [0, 1] the angle theta sits at v
  // = 0.5 + theta / pi, so theta in [0, 1] becomes v in [0.5, 0.818]. The test point v = 0.6 has
  // theta = 0.314 and survives the cut.
  t.restrict_map(KorInterval(1, 0), KorInterval(0, 1));
  EXPECT_NEAR(t.start_param(KorDirV), 0.5 + 0 / kSurfacePi, 1e-15);
  EXPECT_NEAR(t.end_param(KorDirV), 0.5 + 1 / kSurfacePi, 1e-15);
  ASSERT_TRUE(t.native_value(0.3, 0.6, q));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], q[i], 1e-12);
}

TEST(Utl2MSphere, InvalidRestrictionReportsAndChangesNothing) {
  KorAssertionRecorder recorder;
  Utl2MSphere s;
  // The three refused intervals are phi starting below 0, theta ending at 2 and thus beyond pi / 2
  // = 1.571, and one of length zero. The reversed intervals beside them are not reported.
  s.restrict_map(KorInterval(-1, 1), KorInterval(1, 0));
  s.restrict_map(KorInterval(1, 0), KorInterval(0, 2));
  s.restrict_map(KorInterval(1, 1), KorInterval(1, 0));
  EXPECT_EQ(recorder.count_of("utl2msphere", 214), 2u);
  EXPECT_EQ(recorder.count_of("utl2msphere", 226), 1u);
  EXPECT_EQ(s.start_param(KorDirU), 0);
  EXPECT_DOUBLE_EQ(s.end_param(KorDirU), 2 * kSurfacePi);
  EXPECT_TRUE(s.is_periodic(KorDirU));
  EXPECT_EQ(s.bend_param(KorDirU, 2), 1e20);
  EXPECT_EQ(recorder.count_of("utl2msphere", 171), 1u);
}

TEST(Utl2MSphere, UnitSquareParametrisesTheWholeSphere) {
  Utl2MSphere s;
  s.set_param_range(KorInterval(0, 1), KorInterval(0, 1));
  double p[3];
  // u = 0.5 means phi = pi and v = 0.5 means theta = 0, the point opposite the start. Below, v = 1
  // means theta = pi / 2, the pole.
  ASSERT_TRUE(s.native_value(0.5, 0.5, p));
  EXPECT_TRUE(utl_near(utl_vec({p[0], p[1], p[2]}), utl_vec({-100, 0, 0}), 1e-12));
  ASSERT_TRUE(s.native_value(0, 1, p));
  EXPECT_TRUE(utl_near(utl_vec({p[0], p[1], p[2]}), utl_vec({0, 0, 100}), 1e-12));
}

TEST(Utl2MTorus, ValuesRangesAndDerivatives) {
  Utl2MTorus t;
  double p[3] = {7, 7, 7};
  ASSERT_TRUE(t.native_value(0, 0, p));
  // With both angles 0 the point lies on the first axis at R + r = 200 + 100.
  EXPECT_TRUE(utl_near(utl_vec({p[0], p[1], p[2]}), utl_vec({300, 0, 0}), 1e-12));
  // The accepted call has overwritten p, so the marker is set again. Then 7 lies past the end 2 pi
  // = 6.283 of u, and -0.1 before the start of v.
  p[0] = 7;
  EXPECT_FALSE(t.native_value(7, 0, p));
  EXPECT_FALSE(t.native_value(1, -0.1, p));
  EXPECT_EQ(p[0], 7);
  EXPECT_EQ(t.bnd_transition_quality(KorDirU), 2);
  EXPECT_EQ(t.bnd_transition_quality(KorDirV), 2);
  EXPECT_TRUE(t.is_periodic(KorDirV));
  // Every value lies on the tube: distance r from the centre circle.
  for (double u : {0.5, 3.0}) {
    for (double v : {1.0, 4.0}) {
      ASSERT_TRUE(t.native_value(u, v, p));
      EXPECT_NEAR(std::hypot(std::hypot(p[0], p[1]) - 200, p[2]), 100, 1e-11);
    }
  }
  // The factors by which the derivatives must grow are now 2 pi / 2 for u and 2 pi / 3 for v.
  t.set_param_range(KorInterval(0, 2), KorInterval(0, 3));
  t.set_adjust_derivatives(false, false);
  for (double u : {0.3, 1.5}) {
    for (double v : {0.2, 2.5}) {
      double du[3], dv[3], a[3], b[3];
      surface_test_differences(t, u, v, 1e-6, du, dv);
      ASSERT_TRUE(t.native_derivative(u, v, KorEvalFromRight, KorEvalFromRight, 1, 0, a));
      ASSERT_TRUE(t.native_derivative(u, v, KorEvalFromRight, KorEvalFromRight, 0, 1, b));
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(a[i], du[i], 1e-3) << i;
        EXPECT_NEAR(b[i], dv[i], 1e-3) << i;
      }
    }
  }
  KorAssertionRecorder recorder;
  // Index 2 is reported as for the sphere, but the answer is 2, equal to the end of the u range
  // set above, and not 1e20.
  EXPECT_EQ(t.bend_param(KorDirU, 2), 2);
  EXPECT_EQ(recorder.count_of("utl2mtorus", 122), 1u);
}

TEST(Utl2MSurface, ParameterRangesOfLengthZeroGiveFinitePointsAndNoDerivative) {
  Utl2MSphere s;
  // The share of the range covered would be 0 / 0 here, so the values must fall back on the start
  // angles. The derivatives need the same division and are refused in both directions.
  s.set_param_range(KorInterval(1, 1), KorInterval(2, 2));
  Utl2MTorus t;
  t.set_param_range(KorInterval(1, 1), KorInterval(2, 2));
  double p[3], q[3];
  ASSERT_TRUE(s.native_value(1, 2, p));
  ASSERT_TRUE(t.native_value(1, 2, q));
  // The start angles: (R, 0, -R) direction of phi 0, theta -pi/2 for the
  // sphere; phi = theta = 0 for the torus.
  EXPECT_NEAR(p[2], -100, 1e-12);
  EXPECT_NEAR(q[0], 300, 1e-12);
  for (const auto& pair : std::vector<std::pair<int, int>>{{1, 0}, {0, 1}}) {
    double d[3] = {7, 7, 7};
    EXPECT_FALSE(s.native_derivative(1, 2, KorEvalFromRight, KorEvalFromRight, pair.first, pair.second, d));
    EXPECT_FALSE(t.native_derivative(1, 2, KorEvalFromRight, KorEvalFromRight, pair.first, pair.second, d));
    EXPECT_EQ(d[0], 7);
  }
}

TEST(Utl2MSurface, LowDimensionReportsTheAssertion) {
  // The report comes from the constructor, so the recorder has to exist before the sphere. The
  // flat sphere still answers afterwards.
  KorAssertionRecorder recorder;
  const Utl2MSphere flat(2);
  EXPECT_EQ(recorder.count_of("utl2msurface", 36), 1u);
  double p[2];
  EXPECT_TRUE(flat.native_value(0, 0, p));
  EXPECT_NEAR(p[0], 100, 1e-12);
}

TEST(Utl2MSurface, DigitizationAndSwitchesPerDirection) {
  Utl2MSphere s;
  // Digitizing acts on one direction only; u keeps its whole range and a null list.
  s.digitize(KorDirV, utl_vec({0.1, 0.2}));
  EXPECT_FALSE(s.is_digitized(KorDirU));
  EXPECT_TRUE(s.is_digitized(KorDirV));
  EXPECT_EQ(s.dig_param(KorDirU), nullptr);
  ASSERT_NE(s.dig_param(KorDirV), nullptr);
  EXPECT_EQ(s.dig_param(KorDirV)->size(), 2u);
  s.undigitize(KorDirV);
  EXPECT_FALSE(s.is_digitized(KorDirV));
  // The flags stand for u and v in this order: (1, 0) is now refused while (0, 1) stays available.
  s.set_derivatives_available(false, true);
  EXPECT_FALSE(s.derivative_available(KorConstU, 0, KorEvalFromRight, 1, 0));
  EXPECT_TRUE(s.derivative_available(KorConstU, 0, KorEvalFromRight, 0, 1));
  EXPECT_FALSE(s.derivative_available(KorConstU, 0, KorEvalFromRight, 1, 1));
  EXPECT_TRUE(s.include_derivative(KorConstU, 0, KorEvalFromRight, 0, 1));
}

// Degree 2 in u with multiplicities 3, 1, 3 gives 7 - 3 = 4 coefficients, and degree 3 in v with
// 4, 4 gives 8 - 4 = 4, so the net is 4 by 4. The simple breakpoint at u = 1 keeps the first
// derivative continuous. The first two coordinates hold the indices and tell the directions apart,
// while the third bends the surface.
KorSbQrt2Spline surface_test_spline() {
  const KorSbQrtBSpline bu(2, {0.0, 1, 2}, {3, 1, 3});
  const KorSbQrtBSpline bv(3, {0.0, 1}, {4, 4});
  KorSbQrt2Spline s(bu, bv, 3);
  for (std::size_t iu = 0; iu < s.n_coeff_u(); ++iu)
    for (std::size_t iv = 0; iv < s.n_coeff_v(); ++iv) {
      s.coeff(iu, iv, 0) = iu;
      s.coeff(iu, iv, 1) = iv;
      s.coeff(iu, iv, 2) = std::sin(1.0 + iu * iv);
    }
  return s;
}

TEST(Utl2MSplFunction, RotatedSplineGivesRotatedDerivatives) {
  const KorSbQrt2Spline s = surface_test_spline();
  Utl2MSplFunction f(&s);
  EXPECT_EQ(f.dim(), 3);
  const double beta = 0.8;
  MdAffineMap rot(3);
  // Row i is the image of axis i, which leads to the expected q[0] cos(beta) - q[1] sin(beta) for
  // the first coordinate below.
  rot.mat()(0, 0) = std::cos(beta);
  rot.mat()(0, 1) = std::sin(beta);
  rot.mat()(1, 0) = -std::sin(beta);
  rot.mat()(1, 1) = std::cos(beta);
  f.transform(rot);
  for (double u : {0.0, 0.7, 1.6}) {
    for (double v : {0.2, 1.0}) {
      double p[3], q[3];
      ASSERT_TRUE(f.native_value(u, v, p));
      ASSERT_TRUE(s.evaluate(u, v, q));
      EXPECT_NEAR(p[0], q[0] * std::cos(beta) - q[1] * std::sin(beta), 1e-13);
      EXPECT_NEAR(p[1], q[0] * std::sin(beta) + q[1] * std::cos(beta), 1e-13);
      for (const auto& pair : std::vector<std::pair<int, int>>{{1, 0}, {0, 1}}) {
        double d[3], e[3];
        ASSERT_TRUE(f.native_derivative(u, v, KorEvalFromRight, KorEvalFromRight, pair.first, pair.second, d));
        ASSERT_TRUE(s.evaluate(u, v, pair.first, pair.second, e));
        // No factor 10 appears although nothing was switched off, unlike in the wrapper for spline
        // curves.
        EXPECT_NEAR(d[0], e[0] * std::cos(beta) - e[1] * std::sin(beta), 1e-12);
        EXPECT_NEAR(d[1], e[0] * std::sin(beta) + e[1] * std::cos(beta), 1e-12);
        EXPECT_NEAR(d[2], e[2], 1e-12);
      }
    }
  }
  double d[3] = {7, 7, 7};
  // The wrapper refuses the mixed derivative as well and leaves the buffer untouched.
  EXPECT_FALSE(f.native_derivative(0.5, 0.5, KorEvalFromRight, KorEvalFromRight, 1, 1, d));
  EXPECT_EQ(d[0], 7);
  EXPECT_EQ(f.bend_param(KorDirU, 0), 0);
  EXPECT_EQ(f.bend_param(KorDirU, f.n_bend(KorDirU) - 1), 2);
  EXPECT_EQ(f.bend_param(KorDirV, f.n_bend(KorDirV) - 1), 1);
  EXPECT_FALSE(f.is_periodic(KorDirU));
  EXPECT_EQ(f.bnd_transition_quality(KorDirV), 3 - 4);
}

TEST(Utl2MSplFunction, WithoutSplineReportsAndAnswersFalse) {
  KorAssertionRecorder recorder;
  const Utl2MSplFunction f(nullptr);
  EXPECT_EQ(f.dim(), 0);
  // Dimension 0 is reported at construction under the same number as the 2-dimensional sphere. The
  // two refused calls below add one report under each of two other numbers.
  EXPECT_EQ(recorder.count_of("utl2msurface", 36), 1u);
  double out[3] = {7, 7, 7};
  EXPECT_FALSE(f.native_value(0, 0, out));
  EXPECT_FALSE(f.native_derivative(0, 0, KorEvalFromRight, KorEvalFromRight, 1, 0, out));
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(recorder.count_of("utl2msplfunction", 104), 1u);
  EXPECT_EQ(recorder.count_of("utl2msplfunction", 126), 1u);
}

TEST(Utl2MSplineFamily, CurvesAreTheSurfaceIsolines) {
  const KorSbQrt2Spline s = surface_test_spline();
  // This is the same basis as the one the surface has in v, so a curve at fixed u, a cubic in v on
  // [0, 1], can be represented exactly and must agree with the surface up to rounding.
  const KorSbQrtBSpline cross(3, {0.0, 1}, {4, 4});
  const Utl2MSplineFamily family(&s, &cross);
  EXPECT_EQ(family.dim(), 3);
  for (double u : {0.3, 1.2}) {
    for (double v : {0.25, 0.8}) {
      double p[3], q[3];
      ASSERT_TRUE(family.value(u, v, p));
      ASSERT_TRUE(s.evaluate(u, v, q));
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], q[i], 1e-12) << u << " " << v;
    }
  }
  const Utl2MSplineFamily empty(nullptr, &cross);
  std::vector<double> out(16, 7.0);
  // Without a surface the call still answers true but writes nothing, so the answer alone does not
  // tell that coefficients were delivered.
  EXPECT_TRUE(empty.u_line_coeffs(0.5, out.data()));
  for (double x : out) EXPECT_EQ(x, 7.0);
}

TEST(Utl2MSphere, DebugBlockLineByLine) {
  KorBufferJournal journal;
  const Utl2MSphere s;
  s.debug(journal, 1, 0);
  EXPECT_EQ(journal.text().str(), "");
  // The lines for phi and theta show angles, the parent block shows parameter ranges. They agree
  // here because no other range was set, and the numbers come with ten significant digits.
  s.debug(journal, 2, 0);
  EXPECT_EQ(journal.text().str(),
            "Utl2MSphere begin {\n"
            "\n"
            "  radius = 100\n"
            "\n"
            "  range (in polar coordinates): \n"
            "  phi  : 0, 6.283185307\n"
            "  theta: -1.570796327, 1.570796327\n"
            "\n"
            "  Parent class of this Utl2MSphere:\n"
            "  Utl2MSurface begin {\n"
            "\n"
            "    Embedded affine map / rigid motion:\n"
            "\n"
            "    MdAffineMap begin {\n"
            "\n"
            "      Rigid motion of the 3-dimensional space.\n"
            "\n"
            "    MdAffineMap end   }\n"
            "\n"
            "    Parent class of this Utl2MSurface:\n"
            "    KorAp2MFunction begin {\n"
            "      dimension 3, u range [0, 6.283185307], v range [-1.570796327, 1.570796327]\n"
            "    KorAp2MFunction end   }\n"
            "\n"
            "  Utl2MSurface end   }\n"
            "\n"
            "Utl2MSphere end   }\n");
}

TEST(Utl2MTorus, DebugBlockLineByLine) {
  KorBufferJournal journal;
  const Utl2MTorus t(3, 10, 30);
  // The last argument shifts the block to the right by two blanks.
  t.debug(journal, 2, 2);
  const std::string text = journal.text().str();
  // The searched text starts two blanks into a line that is indented by four, so the other two
  // blanks remain at the end of the expected head.
  EXPECT_EQ(text.substr(0, text.find("  Utl2MSurface begin")),
            "  Utl2MTorus begin {\n"
            "\n"
            "    r = 10\n"
            "\n"
            "    R = 30\n"
            "\n"
            "\n"
            "    Parent class of this Utl2MTorus:\n"
            "  ");
  EXPECT_NE(text.find("    Utl2MSurface begin {\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - std::string("\n    Utl2MSurface end   }\n\n  Utl2MTorus end   }\n").size()),
            "\n    Utl2MSurface end   }\n\n  Utl2MTorus end   }\n");
}

}  // namespace
