// Tests of the analytic test curves: circle values and derivatives against
// the closed forms (derivatives also against difference quotients), the
// switches, digitization, the spline wrapper under a rotation, the C1 circle
// approximation measured against the circle, and the debug blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "KorAssertionRecorder.h"
#include "Utl1MCurve.h"
#include "UtlTestGeometrySupport.h"

namespace {

// Evaluates curves of known geometry and compares points, first derivatives and the answers about
// range, bends and periodicity with numbers computed in the tests. curve_test_rotation and
// curve_test_spline supply the motion and the spline that several tests share. Output buffers are
// often filled with 7 beforehand, so that a refused call can be seen to write nothing. A
// KorAssertionRecorder has to exist before the call whose report it counts by unit name and
// number. The circle's derivatives carry a factor 10 until set_adjust_derivatives(false), which
// must come before a comparison with difference quotients.
constexpr double kCurvePi = 3.14159265358979323846;

// Rotation by beta in the plane of the first two axes (e0 turns towards e1).
MdAffineMap curve_test_rotation(int dim, double beta) {
  // A point acts as a row vector from the left, so row i of the matrix is the image of axis i: for
  // beta = pi / 2 row 0 becomes (0, 1) and e0 lands on e1. The entries outside the upper left 2 by
  // 2 block stay as the constructor made them, and dim must be at least 2.
  MdAffineMap g(dim);
  g.mat()(0, 0) = std::cos(beta);
  g.mat()(0, 1) = std::sin(beta);
  g.mat()(1, 0) = -std::sin(beta);
  g.mat()(1, 1) = std::cos(beta);
  return g;
}

// A default circle accepts not even the parameter 0, and a refused call leaves the caller's buffer
// as it was.
TEST(Utl1MCircle, DefaultCircleRejectsEveryParameter) {
  const Utl1MCircle c;
  double out[2] = {7, 7};
  for (double t : {-1.0, 0.0, 0.5, 1.0, 2.0}) EXPECT_FALSE(c.native_value(t, out)) << t;
  EXPECT_EQ(out[0], 7);
}

TEST(Utl1MCircle, ValuesFollowTheArcUnderTheEmbeddedMap) {
  const double r = 3, alpha = 2.0, t0 = 1, t1 = 5, beta = 0.4;
  Utl1MCircle c(3, r, alpha, t0, t1);
  c.transform(curve_test_rotation(3, beta));
  // The maps act in the order of the calls: the translation comes second and is therefore not
  // turned by beta. In the other order the offset (1, 2, 3) would be rotated as well.
  c.transform(MdAffineMap(utl_vec({1, 2, 3})));
  for (double t : {1.0, 2.2, 4.0, 5.0}) {
    double p[3];
    ASSERT_TRUE(c.native_value(t, p)) << t;
    // The angle grows linearly with t and the rotation adds to it: t = 2.2 gives (1.2 / 4) * 2 +
    // 0.4 = 1, hence the point (3 cos 1 + 1, 3 sin 1 + 2, 3).
    const double phi = (t - t0) / (t1 - t0) * alpha + beta;
    EXPECT_NEAR(p[0], r * std::cos(phi) + 1, 1e-14);
    EXPECT_NEAR(p[1], r * std::sin(phi) + 2, 1e-14);
    EXPECT_NEAR(p[2], 3, 1e-14);
  }
  double p[3];
  EXPECT_FALSE(c.native_value(0.99, p));
  EXPECT_FALSE(c.native_value(5.01, p));
}

TEST(Utl1MCircle, DerivativesWithAndWithoutTheFactorTen) {
  const double r = 2, alpha = kCurvePi, t0 = 0, t1 = 4;
  Utl1MCircle c(2, r, alpha, t0, t1);
  double d[2];
  // At t0 the tangent points along the second axis. By the chain rule its length is r * alpha /
  // (t1 - t0) = 2 pi / 4, about 1.571, and the default factor makes it 15.71.
  ASSERT_TRUE(c.native_derivative(t0, KorEvalFromRight, 1, d));
  EXPECT_NEAR(d[0], 0, 1e-14);
  EXPECT_NEAR(d[1], 10 * r * alpha / (t1 - t0), 1e-14);
  c.set_adjust_derivatives(false);
  ASSERT_TRUE(c.native_derivative(t0, KorEvalFromRight, 1, d));
  EXPECT_NEAR(d[1], r * alpha / (t1 - t0), 1e-14);
  // Against central differences of the values, under a rotation.
  c.transform(curve_test_rotation(2, 1.1));
  for (double t : {0.5, 1.7, 3.2}) {
    // The parameters keep t - h and t + h inside [0, 4], where native_value answers. With this h
    // the truncation error is of order 1e-12 and rounding adds about 1e-10, both well below the
    // tolerance 1e-8.
    const double h = 1e-6;
    double a[2], b[2];
    ASSERT_TRUE(c.native_value(t + h, a));
    ASSERT_TRUE(c.native_value(t - h, b));
    ASSERT_TRUE(c.native_derivative(t, KorEvalFromRight, 1, d));
    for (int i = 0; i < 2; ++i) EXPECT_NEAR(d[i], (a[i] - b[i]) / (2 * h), 1e-8) << t << " " << i;
  }
}

TEST(Utl1MCircle, DerivativeSwitchesAndOrders) {
  Utl1MCircle c(2, 1, 1, 0, 1);
  EXPECT_TRUE(c.derivative_available(0.5, KorEvalFromRight, 0));
  EXPECT_TRUE(c.derivative_available(0.5, KorEvalFromRight, 1));
  EXPECT_FALSE(c.derivative_available(0.5, KorEvalFromRight, 2));
  EXPECT_TRUE(c.include_derivative(0.5, KorEvalFromRight, 1));
  // The switch acts on the query and on the evaluation alike, so a caller that skips
  // derivative_available still gets false and an untouched buffer.
  c.set_derivatives_available(false);
  EXPECT_FALSE(c.derivative_available(0.5, KorEvalFromRight, 1));
  double d[2] = {7, 7};
  EXPECT_FALSE(c.native_derivative(0.5, KorEvalFromRight, 1, d));
  EXPECT_EQ(d[0], 7);
  EXPECT_EQ(d[1], 7);
}

TEST(Utl1MCircle, RangeOfLengthZeroHoldsTheStartPoint) {
  // With t0 = t1 = 3 the share (t - t0) / (t1 - t0) would be 0 / 0, so the value has to fall back
  // on the start angle. A derivative needs the division by t1 - t0 and is refused.
  const Utl1MCircle c(2, 2, 1, 3, 3);
  double p[2];
  ASSERT_TRUE(c.native_value(3, p));
  EXPECT_EQ(p[0], 2);
  EXPECT_EQ(p[1], 0);
  double d[2] = {7, 7};
  EXPECT_FALSE(c.native_derivative(3, KorEvalFromRight, 1, d));
  EXPECT_EQ(d[0], 7);
}

TEST(Utl1MCircle, BendParametersAndPeriodicity) {
  KorAssertionRecorder recorder;
  const Utl1MCircle full(2, 1, 2 * kCurvePi, 0, 1);
  EXPECT_EQ(full.n_bend(), 2u);
  EXPECT_EQ(full.bend_param(0), 0);
  EXPECT_EQ(full.bend_param(1), 1);
  // The two bends are the ends of the range, so index 2 is one past the last: it is reported once
  // and answered with 1e20.
  EXPECT_EQ(full.bend_param(2), 1e20);
  EXPECT_EQ(recorder.count_of("utl1mcircle", 188), 1u);
  EXPECT_TRUE(full.is_periodic());
  EXPECT_EQ(full.bnd_transition_quality(), 1000);
  const Utl1MCircle half(2, 1, kCurvePi, 0, 1);
  EXPECT_FALSE(half.is_periodic());
  EXPECT_EQ(half.bnd_transition_quality(), -1);
}

TEST(Utl1MCircle, LowDimensionReportsAndWritesOnlyItsCoordinates) {
  KorAssertionRecorder recorder;
  const Utl1MCircle c(1, 1, 1, 0, 1);
  // One element more than the dimension, so that a write past the single coordinate would show in
  // out[1]. The low dimension is reported, yet both calls answer true.
  double out[2] = {7, 7};
  EXPECT_TRUE(c.native_value(0, out));
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 7);
  EXPECT_TRUE(c.native_derivative(0, KorEvalFromRight, 1, out));
  EXPECT_EQ(out[1], 7);
  EXPECT_EQ(recorder.count_of("utl1mcircle", 97), 1u);
  EXPECT_EQ(recorder.count_of("utl1mcircle", 131), 1u);
}

TEST(Utl1MCircle, DigitizedCircleAnswersOnlyAtItsParameters) {
  Utl1MCircle c(2, 1, 1, 0, 1);
  // From here on 0.5 is refused although it lies in [0, 1], because the list does not hold it.
  c.digitize(utl_vec({0, 0.25, 1}));
  EXPECT_TRUE(c.is_digitized());
  ASSERT_NE(c.dig_param(), nullptr);
  double p[2] = {7, 7};
  EXPECT_FALSE(c.native_value(0.5, p));
  EXPECT_EQ(p[0], 7);
  EXPECT_TRUE(c.native_value(0.25, p));
  c.undigitize();
  EXPECT_FALSE(c.is_digitized());
  EXPECT_EQ(c.dig_param(), nullptr);
  EXPECT_TRUE(c.native_value(0.5, p));
  EXPECT_NEAR(p[0], std::cos(0.5), 1e-15);
  // Copies take the digitization along.
  c.digitize(utl_vec({0.5}));
  Utl1MCircle copy;
  copy = c;
  EXPECT_TRUE(copy.is_digitized());
  EXPECT_FALSE(copy.native_value(0.25, p));
}

TEST(Utl1MCircle, DebugBlockLineByLine) {
  KorBufferJournal journal;
  const Utl1MCircle full(2, 5, 2 * kCurvePi, 0, 1);
  // Level 1 writes nothing, so the journal is still empty for the level 2 block, which can then be
  // compared as a whole.
  full.debug(journal, 1, 0);
  EXPECT_EQ(journal.text().str(), "");
  full.debug(journal, 2, 0);
  EXPECT_EQ(journal.text().str(),
            "Utl1MCircle begin {\n"
            "\n"
            "  Radius: 5\n"
            "  Angle of aperture: 2 PI (full circle).\n"
            "\n"
            "  Parent class of this Utl1MCircle:\n"
            "  Utl1MCurve begin {\n"
            "\n"
            "    Embedded affine map / rigid motion:\n"
            "\n"
            "    MdAffineMap begin {\n"
            "\n"
            "      Rigid motion of the 2-dimensional space.\n"
            "\n"
            "    MdAffineMap end   }\n"
            "\n"
            "    Parent class of this Utl1MCurve:\n"
            "    KorAp1MFunction begin {\n"
            "      dimension 2, range [0, 1], periodic\n"
            "    KorAp1MFunction end   }\n"
            "\n"
            "  Utl1MCurve end   }\n"
            "\n"
            "Utl1MCircle end   }\n");
  journal.clear();
  const Utl1MCircle half(2, 5, 1.5, 0, 1);
  half.debug(journal, 2, 0);
  EXPECT_NE(journal.text().str().find("  Angle of aperture: 1.5 .\n"), std::string::npos) << journal.text().str();
}

// A cubic spline in 3-space with an inner C0 breakpoint.
KorSbQrt1Spline curve_test_spline() {
  // Multiplicities 4, 3, 4 at degree 3 give 11 - 4 = 7 coefficients, the rows of c. The threefold
  // breakpoint makes the curve pass through c[3] = (3, 3, 1) at t = 1, where the derivative jumps
  // from 3 (c[3] - c[2]) = (3, 0, 0) to 3 (c[4] - c[3]) = (3, -6, 3).
  const KorSbQrtBSpline B(3, {0.0, 1, 2}, {4, 3, 4});
  KorSbQrt1Spline s(B, 3);
  const double c[7][3] = {{0, 0, 0}, {1, 2, 0}, {2, 3, 1}, {3, 3, 1}, {4, 1, 2}, {5, 0, 0}, {6, 1, 1}};
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 3; ++j) s.coeff(i, j) = c[i][j];
  return s;
}

TEST(Utl1MSplFunction, ReproducesTheSplineUnderARotation) {
  const KorSbQrt1Spline s = curve_test_spline();
  Utl1MSplFunction f(&s);
  EXPECT_EQ(f.dim(), 3);
  const double beta = 0.6;
  f.transform(curve_test_rotation(3, beta));
  // The derivative jumps at t = 1, so the wrapper and the spline must be asked for the same side
  // below.
  for (double t : {0.0, 0.3, 1.0, 1.5, 2.0}) {
    double p[3], q[3], d[3], e[3];
    ASSERT_TRUE(f.native_value(t, p)) << t;
    ASSERT_TRUE(s.evaluate(t, 0, q));
    EXPECT_NEAR(p[0], q[0] * std::cos(beta) - q[1] * std::sin(beta), 1e-13);
    EXPECT_NEAR(p[1], q[0] * std::sin(beta) + q[1] * std::cos(beta), 1e-13);
    EXPECT_NEAR(p[2], q[2], 1e-13);
    ASSERT_TRUE(f.native_derivative(t, KorEvalFromRight, 1, d));
    ASSERT_TRUE(s.evaluate(t, 1, e, KorEvalFromRight));
    // Rotation is linear, so the derivative turns like the point. The factor 10 is present here
    // without any switch being set.
    EXPECT_NEAR(d[0], 10 * (e[0] * std::cos(beta) - e[1] * std::sin(beta)), 1e-12);
    EXPECT_NEAR(d[1], 10 * (e[0] * std::sin(beta) + e[1] * std::cos(beta)), 1e-12);
    EXPECT_NEAR(d[2], 10 * e[2], 1e-12);
  }
  double p[3];
  EXPECT_FALSE(f.native_value(2.5, p));
  // Unlike the circle, the wrapper does not count order 0 as an available derivative.
  EXPECT_FALSE(f.derivative_available(1, KorEvalFromRight, 0));
  EXPECT_TRUE(f.derivative_available(1, KorEvalFromRight, 1));
  EXPECT_FALSE(f.derivative_available(1, KorEvalFromRight, 2));
  EXPECT_EQ(f.bend_param(0), 0);
  EXPECT_EQ(f.bend_param(f.n_bend() - 1), 2);
  EXPECT_GE(f.n_bend(), 2u);
  EXPECT_FALSE(f.is_periodic());
  EXPECT_EQ(f.bnd_transition_quality(), -1);
}

TEST(Utl1MSplFunction, WithoutSplineReportsAndAnswersFalse) {
  KorAssertionRecorder recorder;
  // A null spline leaves dimension 0; the value and the derivative are then refused and one report
  // is left under each of two numbers.
  const Utl1MSplFunction f(nullptr);
  EXPECT_EQ(f.dim(), 0);
  double out[3] = {7, 7, 7};
  EXPECT_FALSE(f.native_value(0, out));
  EXPECT_FALSE(f.native_derivative(0, KorEvalFromRight, 1, out));
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(recorder.count_of("utl1msplfunction", 111), 1u);
  EXPECT_EQ(recorder.count_of("utl1msplfunction", 161), 1u);
  const Utl1MSplFunction none;
  EXPECT_FALSE(none.native_value(0, out));
}

TEST(ApproxCircleC1, FullCircleWithFourPiecesStaysNearTheCircle) {
  const double r = 10, t0 = 2, t1 = 6;
  KorSbQrt1Spline s;
  approx_circle_C1(2, r, 2 * kCurvePi, t0, t1, 4, s);
  ASSERT_TRUE(s.is_valid());
  ASSERT_EQ(s.n_bp(), 5u);
  for (int k = 0; k <= 4; ++k) EXPECT_NEAR(s.bp_val(k), (1 - k / 4.0) * t0 + (k / 4.0) * t1, 1e-14) << k;
  double largest = 0;
  for (int i = 0; i <= 400; ++i) {
    double p[2];
    ASSERT_TRUE(s.evaluate(t0 + (t1 - t0) * i / 400.0, 0, p));
    largest = std::max(largest, std::fabs(std::hypot(p[0], p[1]) - r));
  }
  // A cubic piece of this kind over a quarter circle strays from the radius by about 2.73e-4 of
  // it, so the bound leaves little room: 0.0028 for r = 10.
  EXPECT_LE(largest, 2.8e-4 * r);
  double a[2], b[2], da[2], db[2];
  ASSERT_TRUE(s.evaluate(t0, 0, a));
  // The end is taken from the left so that the last piece answers; its point and derivative must
  // match those of the first piece for a C1 join.
  ASSERT_TRUE(s.evaluate(t1, 0, b, KorEvalFromLeft));
  EXPECT_NEAR(a[0], b[0], 1e-12);
  EXPECT_NEAR(a[1], b[1], 1e-12);
  ASSERT_TRUE(s.evaluate(t0, 1, da));
  ASSERT_TRUE(s.evaluate(t1, 1, db, KorEvalFromLeft));
  EXPECT_NEAR(da[0], db[0], 1e-9);
  EXPECT_NEAR(da[1], db[1], 1e-9);
}

TEST(ApproxCircleC1, ControlPointsOfAnOpenArc) {
  const double r = 3;
  KorSbQrt1Spline s;
  approx_circle_C1(3, r, kCurvePi / 2, 0, 1, 1, s);
  ASSERT_EQ(s.n_bp(), 2u);
  EXPECT_EQ(s.bp_mult(0), 4);
  EXPECT_EQ(s.bp_mult(1), 4);
  // For a piece of angle a the inner control points lie 4 / 3 * tan(a / 4) * r along the end
  // tangents. With a = pi / 2 and r = 3 this is 1.6569, and the four points are (3, 0), (3,
  // 1.6569), (1.6569, 3) and (0, 3).
  const double h = std::tan(kCurvePi / 8) * r * 4 / 3;
  EXPECT_DOUBLE_EQ(s.coeff(1, 0), r);
  EXPECT_DOUBLE_EQ(s.coeff(1, 1), h);
  EXPECT_NEAR(s.coeff(3, 0), 0, 1e-15);
  EXPECT_DOUBLE_EQ(s.coeff(3, 1), r);
  EXPECT_EQ(s.coeff(2, 2), 0);
  KorSbQrt1Spline four;
  approx_circle_C1(2, r, 2 * kCurvePi, 0, 1, 4, four);
  // Joined at its ends the spline is periodic and numbers its coefficients
  // from the seam; the control point (r, h) of the first piece is among them.
  const double h4 = std::tan(kCurvePi / 8) * r * 4 / 3;
  bool found = false;
  for (std::size_t i = 0; i < four.n_coeff(); ++i)
    found = found || (std::fabs(four.coeff(i, 0) - r) < 1e-9 && std::fabs(four.coeff(i, 1) - h4) < 1e-9);
  EXPECT_TRUE(found);
}

TEST(ApproxCircleC1, NoPieceReportsAndLeavesTheSplineAlone) {
  KorAssertionRecorder recorder;
  const KorSbQrt1Spline before = curve_test_spline();
  // Starting from a filled spline shows that the refusal neither clears nor resizes it.
  KorSbQrt1Spline s = before;
  approx_circle_C1(2, 1, 1, 0, 1, 0, s);
  approx_circle_C1(2, 1, 1, 0, 1, -3, s);
  EXPECT_EQ(recorder.count_of("utl1mcircle", 251), 2u);
  EXPECT_EQ(s.coeffs(), before.coeffs());
  EXPECT_EQ(s.n_bp(), before.n_bp());
}

}  // namespace
