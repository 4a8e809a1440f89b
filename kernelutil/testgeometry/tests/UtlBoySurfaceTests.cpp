// Tests of Boy's surface: values against the complex closed form, the scale
// from its own sample, first derivatives against central differences, the
// ranges and the debug block.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "UtlBoySurface.h"

namespace {

// Compares surface points with a formula in complex arithmetic, then compares first derivatives
// with difference quotients of those points, so the derivative check rests on the value check.
// Tolerances follow the size of the surface or of the derivative, because the coordinates grow
// with the scale. The remaining tests fix how parameter ranges decide periodicity, what refused
// requests leave behind and which lines frame the debug text.
constexpr double kBoyTwoPi = 6.283185307179586;

// sigma (N1, N2, -N3) / |N|^2 with w = v e^(iu), D = w^6 + kappa w^3 - 1.
void boy_test_closed_form(double u, double v, double sigma, double kappa, double delta, double* out) {
  const std::complex<double> w = std::polar(v, u);
  const std::complex<double> D = std::pow(w, 6) + kappa * std::pow(w, 3) - 1.0;
  const double n1 = -1.5 * std::imag(w * (1.0 - std::pow(w, 4)) / D);
  const double n2 = -1.5 * std::real(w * (1.0 + std::pow(w, 4)) / D);
  const double n3 = std::imag((1.0 + std::pow(w, 6)) / D) + delta;
  // Dividing by the squared length inverts the point (n1, n2, n3) in a sphere, and sigma then sets
  // the size.
  const double q = sigma / (n1 * n1 + n2 * n2 + n3 * n3);
  out[0] = q * n1;
  out[1] = q * n2;
  out[2] = -q * n3;
}

TEST(UtlBoySurface, DefaultSurfaceSpansTheHeightOverItsSample) {
  const UtlBoySurface boy;
  EXPECT_EQ(boy.start_param(KorDirU), 0);
  EXPECT_EQ(boy.end_param(KorDirU), kBoyTwoPi);
  EXPECT_EQ(boy.start_param(KorDirV), 0);
  EXPECT_EQ(boy.end_param(KorDirV), 1);
  double lo = 1e20, hi = -1e20;
  // Steps of 1/49 put 50 samples on each range with both ends included. The height is 100 on this
  // grid; another grid could meet other extremes and miss the 1e-9 tolerance.
  for (int i = 0; i < 50; ++i) {
    for (int j = 0; j < 50; ++j) {
      double p[3];
      ASSERT_TRUE(boy.value(kBoyTwoPi / 49 * i, 1.0 / 49 * j, p));
      lo = std::min(lo, p[2]);
      hi = std::max(hi, p[2]);
    }
  }
  EXPECT_NEAR(hi - lo, 100, 1e-9);
  // With the reversed intervals (1, 0) the scale still matches the default surface, so a tenth of
  // the height gives a tenth of the scale.
  const UtlBoySurface small(KorInterval(1, 0), KorInterval(1, 0), 10);
  EXPECT_NEAR(small.scale(), boy.scale() / 10, 1e-12 * boy.scale());
}

TEST(UtlBoySurface, ValuesFollowTheComplexClosedForm) {
  const UtlBoySurface boy;
  for (double u : {0.0, 0.9, 2.5, 4.0}) {
    double p[3];
    ASSERT_TRUE(boy.native_value(u, 0, p));
    EXPECT_NEAR(p[0], 0, 1e-12);
    EXPECT_NEAR(p[1], 0, 1e-12);
    // At v = 0 every u gives the same point. There w = 0 and D = -1, so n1 = n2 = 0, n3 = -0.5 and
    // q = 4 sigma, which makes z = 2 sigma.
    EXPECT_NEAR(p[2], 2 * boy.scale(), 1e-10);
    for (double v : {0.2, 0.55, 0.9, 1.0}) {
      double q[3];
      ASSERT_TRUE(boy.native_value(u, v, p));
      // The values 2.236068 and -0.5 stand for kappa and delta of the default surface; the formula
      // has to be given the same pair.
      boy_test_closed_form(u, v, boy.scale(), 2.236068, -0.5, q);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], q[i], 1e-9 * boy.scale()) << u << " " << v << " " << i;
    }
  }
}

TEST(UtlBoySurface, FirstDerivativesMatchCentralDifferences) {
  // Kappa and delta differ from the defaults here, so derivatives that ignored them would fail.
  const UtlBoySurface boy(KorInterval(0, 6), KorInterval(0, 1), 50, 1.9, -0.3);
  // With this step u - h, u + h, v - h and v + h stay inside the ranges for all the samples, so no
  // difference is taken across an end.
  const double h = 1e-5;
  for (double u : {0.3, 1.4, 3.3, 5.1}) {
    for (double v : {0.05, 0.4, 0.75, 0.95}) {
      double du[3], dv[3], a[3], b[3];
      ASSERT_TRUE(boy.native_derivative(u, v, KorEvalFromRight, KorEvalFromRight, 1, 0, du));
      ASSERT_TRUE(boy.native_derivative(u, v, KorEvalFromRight, KorEvalFromRight, 0, 1, dv));
      boy.value(u + h, v, a);
      boy.value(u - h, v, b);
      double scale = 0;
      // The largest component sets the tolerance, because a component near zero would otherwise be
      // held to an impossibly small error.
      for (int i = 0; i < 3; ++i) scale = std::max(scale, std::fabs(du[i]));
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(du[i], (a[i] - b[i]) / (2 * h), 1e-6 * scale) << u << " " << v;
      boy.value(u, v + h, a);
      boy.value(u, v - h, b);
      scale = 0;
      for (int i = 0; i < 3; ++i) scale = std::max(scale, std::fabs(dv[i]));
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(dv[i], (a[i] - b[i]) / (2 * h), 1e-6 * scale) << u << " " << v;
    }
  }
}

TEST(UtlBoySurface, RangesPeriodicityAndOrderPairs) {
  UtlBoySurface boy;
  EXPECT_TRUE(boy.is_periodic(KorDirU));
  EXPECT_EQ(boy.bnd_transition_quality(KorDirU), 2);
  EXPECT_FALSE(boy.is_periodic(KorDirV));
  // The value 5 lies inside the range, 1.28 from its end and 5 from its start, and still comes
  // back as the end. In v, 3 comes back as 1.
  EXPECT_EQ(boy.bend_param(KorDirU, 5), kBoyTwoPi);
  EXPECT_EQ(boy.bend_param(KorDirV, 3), 1);
  double d[3] = {7, 7, 7};
  // The mixed derivative is refused, and the 7 checked next shows that the output was not written.
  EXPECT_FALSE(boy.native_derivative(1, 0.5, KorEvalFromRight, KorEvalFromRight, 1, 1, d));
  EXPECT_EQ(d[0], 7);
  // The flags change only what derivative_available answers; native_derivative still computes the
  // same order.
  boy.set_derivatives_available(false, true);
  EXPECT_FALSE(boy.derivative_available(KorConstU, 0, KorEvalFromRight, 1, 0));
  EXPECT_TRUE(boy.native_derivative(1, 0.5, KorEvalFromRight, KorEvalFromRight, 1, 0, d));
  // The range 0 to 6 stops short of the full turn of about 6.283, so the surface does not close in
  // u.
  const UtlBoySurface part(KorInterval(0, 6), KorInterval(1, 0));
  EXPECT_FALSE(part.is_periodic(KorDirU));
  EXPECT_EQ(part.bnd_transition_quality(KorDirU), -1);
}

TEST(UtlBoySurface, DebugBlockLineByLine) {
  KorBufferJournal journal;
  const UtlBoySurface boy;
  boy.debug(journal, 1, 0);
  EXPECT_EQ(journal.text().str(), "");
  boy.debug(journal, 2, 0);
  const std::string text = journal.text().str();
  // Only the two ends of the text are compared, since the parent class prints its own lines
  // between them.
  const std::string head =
      "UtlBoySurface begin {\n"
      "\n"
      "\n"
      "  Parent class of this UtlBoySurface:\n"
      "  Utl2MSurface begin {\n";
  const std::string tail =
      "  Utl2MSurface end   }\n"
      "\n"
      "UtlBoySurface end   }\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  // This has to stop the test: with a shorter text the unsigned subtraction below would wrap and
  // substr would throw.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

}  // namespace
