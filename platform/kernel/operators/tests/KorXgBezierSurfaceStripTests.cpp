// The Bezier strip: its jet against the strip surface sampled from the row
// curves' own positions, the rows in use, the normal, taking rows over, deep
// clones and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KorCgSplineCurve.h"
#include "KorXgBezierSurfaceStrip.h"

namespace {

// The rows must not be evenly spaced, or the higher cross derivatives would vanish and prove
// nothing. The x shift 0.1 k^2 gives 0, 0.1, 0.4, 0.9 with second differences of 0.2, and the
// phase k in the sine keeps the third difference from vanishing too.
KorCgCurve* strip_row(int k) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 2.0), 4, 1);
  KorArray<Kor3dPoint> pts;
  for (size_t i = 0; i < basis.n_coeff(); ++i)
    pts.append(Kor3dPoint(static_cast<double>(i) + 0.1 * k * k, 0.3 * std::sin(1.3 * i + k), 0.5 * k + 0.05 * i * k));
  return new KorCgSplineCurve(basis, pts);
}

// The rows go in from 0 upwards before the highest row is set, since that call refuses a strip
// whose needed rows are missing. A pointer that comes back null shows that the strip has taken the
// curve over.
KorXgBezierSurfaceStrip make_strip(int highest) {
  KorXgBezierSurfaceStrip strip;
  for (int k = 0; k <= highest; ++k) {
    KorCgCurve* c = strip_row(k);
    EXPECT_TRUE(strip.set_curve(k, c).ok());
    EXPECT_EQ(c, nullptr);
  }
  EXPECT_TRUE(strip.set_highest_row(highest).ok());
  return strip;
}

// S(t, w) from the row curves' positions (the cubic in w extends beyond 0..1).
Kor3dPoint strip_point(const KorXgBezierSurfaceStrip& s, double t, double w) {
  // The weight of row k contains the factor w^k. Rows above the highest one can therefore be left
  // out without changing any derivative at w = 0 up to that order, which is where the jets are
  // taken.
  const double b[4] = {(1 - w) * (1 - w) * (1 - w), 3 * w * (1 - w) * (1 - w), 3 * w * w * (1 - w), w * w * w};
  Kor3dVector sum;
  for (int k = 0; k <= s.highest_row(); ++k) sum += b[k] * s.curve(k)->position(t).vector();
  return Kor3dPoint(sum);
}

}  // namespace

TEST(KorXgBezierSurfaceStrip, JetMatchesTheStripSurfaceSampledFromItsRows) {
  const KorXgBezierSurfaceStrip strip = make_strip(3);
  // A compromise between two errors: a larger step worsens the truncation, while a smaller one
  // magnifies rounding, because the third difference divides by 2 h^3 = 2e-9. That is why the
  // bound for the third derivative is the loosest.
  const double t = 0.7, h = 1e-3;
  KorCgSurfaceJet jet;
  ASSERT_TRUE(strip.evaluate_surface_jet(t, 3, jet));
  EXPECT_NEAR(jet.position().distance(strip_point(strip, t, 0.0)), 0.0, 1e-12);
  auto s = [&](double a, double b) { return strip_point(strip, t + a, b).vector(); };
  const Kor3dVector dw = (s(0, h) - s(0, -h)) / (2 * h);
  const Kor3dVector dww = (s(0, h) - 2.0 * s(0, 0) + s(0, -h)) / (h * h);
  const Kor3dVector dwww = (s(0, 2 * h) - 2.0 * s(0, h) + 2.0 * s(0, -h) - s(0, -2 * h)) / (2 * h * h * h);
  const Kor3dVector dtw = (s(h, h) - s(h, -h) - s(-h, h) + s(-h, -h)) / (4 * h * h);
  EXPECT_NEAR((jet.partial(0, 1) - dw).length(), 0.0, 1e-5);
  EXPECT_NEAR((jet.partial(0, 2) - dww).length(), 0.0, 1e-4);
  EXPECT_NEAR((jet.partial(0, 3) - dwww).length(), 0.0, 1e-3);
  EXPECT_NEAR((jet.partial(1, 1) - dtw).length(), 0.0, 1e-4);
  // At w = 0 the strip is row 0 itself, so the pure t derivatives are those of that curve and need
  // no differences.
  EXPECT_NEAR((jet.partial(1, 0) - strip.curve(0)->derivative(t, 1)).length(), 0.0, 1e-12);
  EXPECT_NEAR((jet.partial(2, 0) - strip.curve(0)->derivative(t, 2)).length(), 0.0, 1e-12);
}

TEST(KorXgBezierSurfaceStrip, OnlyTheRowsUpToTheHighestIndexAndTheOrderCount) {
  KorXgBezierSurfaceStrip strip = make_strip(3);
  // Rows 2 and 3 stay stored but must no longer count.
  ASSERT_TRUE(strip.set_highest_row(1).ok());
  KorCgSurfaceJet jet;
  ASSERT_TRUE(strip.evaluate_surface_jet(1.2, 3, jet));
  // The cubic's first derivative at w = 0 is three times the step from row 0 to row 1.
  const Kor3dVector cross = 3.0 * (strip.curve(1)->position(1.2) - strip.curve(0)->position(1.2));
  EXPECT_NEAR((jet.partial(0, 1) - cross).length(), 0.0, 1e-12);
  EXPECT_EQ(jet.partial(0, 2).length(), 0.0);
  EXPECT_EQ(jet.partial(0, 3).length(), 0.0);
  // The same jet object still holds order-3 results, so old second-order values would show up here
  // if they were not cleared.
  ASSERT_TRUE(strip.evaluate_surface_jet(1.2, 1, jet));
  EXPECT_EQ(jet.partial(2, 0).length(), 0.0);
  EXPECT_EQ(jet.partial(1, 1).length(), 0.0);
}

TEST(KorXgBezierSurfaceStrip, NormalIsAlongTheBaseTangentCrossTheFirstRowStep) {
  const KorXgBezierSurfaceStrip strip = make_strip(1);
  KorCgSurfaceJet jet;
  Kor3dVector n;
  ASSERT_TRUE(strip.evaluate_surface_jet(0.4, 1, jet, &n));
  // The product of two vectors is the cross product. The factor 3 of the cross derivative is
  // missing because only the direction matters once the vector is divided by its length.
  const Kor3dVector expect =
      strip.curve(0)->derivative(0.4, 1) * (strip.curve(1)->position(0.4) - strip.curve(0)->position(0.4));
  EXPECT_NEAR(n.length(), 1.0, 1e-12);
  EXPECT_NEAR((n - expect / expect.length()).length(), 0.0, 1e-12);
  Kor3dVector untouched(9, 9, 9);
  const KorXgBezierSurfaceStrip only_base = make_strip(0);
  // With the base row alone there is no direction across the strip and so no normal. The call
  // still succeeds and leaves the caller's vector as it was.
  ASSERT_TRUE(only_base.evaluate_surface_jet(0.4, 1, jet, &untouched));
  EXPECT_EQ(untouched, Kor3dVector(9, 9, 9));
}

TEST(KorXgBezierSurfaceStrip, CloneOwnsItsRows) {
  auto* strip = new KorXgBezierSurfaceStrip(make_strip(2));
  std::unique_ptr<KorXgBezierSurfaceStrip> copy(strip->clone());
  EXPECT_NE(copy->curve(0), strip->curve(0));
  KorCgSurfaceJet before;
  ASSERT_TRUE(strip->evaluate_surface_jet(0.9, 2, before));
  // The original goes before the copy is evaluated, so a clone that shared its rows would read
  // freed curves. Equality is exact because both evaluate identical data.
  delete strip;
  KorCgSurfaceJet after;
  ASSERT_TRUE(copy->evaluate_surface_jet(0.9, 2, after));
  EXPECT_EQ(after.partial(0, 2), before.partial(0, 2));
  EXPECT_EQ(copy->highest_row(), 2);
}

TEST(KorXgBezierSurfaceStrip, RefusesBadRowsAndParameters) {
  KorXgBezierSurfaceStrip strip;
  // This owner keeps the curve through all the refusals, and c is only a second pointer to it. A
  // refused call may neither clear c nor delete the curve.
  std::unique_ptr<KorCgCurve> keep(strip_row(0));
  KorCgCurve* c = keep.get();
  EXPECT_FALSE(strip.set_curve(4, c).ok());
  EXPECT_FALSE(strip.set_curve(-1, c).ok());
  EXPECT_EQ(c, keep.get());  // the caller keeps a refused curve
  KorCgCurve* none = nullptr;
  EXPECT_FALSE(strip.set_curve(0, none).ok());
  EXPECT_FALSE(strip.set_highest_row(0).ok());  // row 0 missing
  EXPECT_FALSE(strip.set_highest_row(4).ok());
  KorCgSurfaceJet jet;
  EXPECT_FALSE(strip.evaluate_surface_jet(0.5, 0, jet));  // no rows
  KorXgBezierSurfaceStrip full = make_strip(1);
  // The rows are defined for t from 0 to 2, and a value outside is refused rather than clamped or
  // extrapolated.
  EXPECT_FALSE(full.evaluate_surface_jet(2.5, 0, jet));
  EXPECT_FALSE(full.evaluate_surface_jet(std::nan(""), 0, jet));
  EXPECT_FALSE(full.evaluate_surface_jet(0.5, 4, jet));
  EXPECT_EQ(full.curve(7), nullptr);
}

TEST(KorXgBezierSurfaceStrip, LowerOrderJetsAndTheNormalAgreeWithTheFullJet) {
  // A jet of lower order reads fewer rows and derivatives: what it holds
  // equals the same entries of the order-3 jet, with and without the normal.
  const KorXgBezierSurfaceStrip strip = make_strip(3);
  for (const double t : {0.0, 0.7, 2.0}) {
    KorCgSurfaceJet full;
    Kor3dVector full_normal;
    ASSERT_TRUE(strip.evaluate_surface_jet(t, 3, full, &full_normal));
    for (int order = 0; order <= 3; ++order) {
      for (const bool with_normal : {false, true}) {
        KorCgSurfaceJet jet;
        Kor3dVector normal;
        // Includes order 0 with a normal requested. The normal needs first derivatives that such a
        // jet does not hold, so they have to be computed all the same.
        ASSERT_TRUE(strip.evaluate_surface_jet(t, order, jet, with_normal ? &normal : nullptr));
        EXPECT_NEAR(jet.position().distance(full.position()), 0.0, 1e-12) << t << " " << order;
        for (int a = 0; a <= order; ++a)
          for (int b = 0; a + b <= order; ++b)
            if (a + b > 0) {
              EXPECT_NEAR((jet.partial(a, b) - full.partial(a, b)).length(), 0.0, 1e-9) << t << " " << a << b;
            }
        if (with_normal) {
          EXPECT_NEAR((normal - full_normal).length(), 0.0, 1e-12) << t << " " << order;
        }
      }
    }
  }
}

TEST(KorXgBezierSurfaceStrip, CrossDerivativesMatchTheStripSurfaceSampledAcrossAndTheRefusedJets) {
  // Measured on S(t, w) built from the rows' own positions (w-differences of
  // the cubic, exact for it up to rounding with a wide step), for every
  // highest row and order; orders above the highest row give zero.
  const double h = 0.25;
  for (int highest = 0; highest <= 3; ++highest) {
    const KorXgBezierSurfaceStrip strip = make_strip(highest);
    for (double t : {0.0, 0.7, 1.35, 2.0}) {
      auto s = [&](double w) { return strip_point(strip, t, w).vector(); };
      const Kor3dVector measured[4] = {
          s(0.0), (-s(2 * h) + 8.0 * s(h) - 8.0 * s(-h) + s(-2 * h)) / (12 * h),
          (-s(2 * h) + 16.0 * s(h) - 30.0 * s(0.0) + 16.0 * s(-h) - s(-2 * h)) / (12 * h * h),
          (s(2 * h) - 2.0 * s(h) + 2.0 * s(-h) - s(-2 * h)) / (2 * h * h * h)};
      for (int order = 0; order <= 3; ++order) {
        // Filled with nines so that an order above the highest row must really write zero and
        // cannot pass by leaving the vector alone.
        Kor3dVector v(9.0, 9.0, 9.0);
        ASSERT_TRUE(strip.evaluate_cross_derivative(t, order, v));
        const Kor3dVector expected = order <= highest ? measured[order] : Kor3dVector();
        EXPECT_NEAR((v - expected).length(), 0.0, 1e-9) << highest << " " << t << " " << order;
      }
    }
  }
  // Every order at once: the numbers of the order-by-order evaluation.
  for (int highest = 0; highest <= 3; ++highest) {
    const KorXgBezierSurfaceStrip strip = make_strip(highest);
    for (double t : {0.0, 0.7, 1.35, 2.0})
      for (int last = 0; last <= 3; ++last) {
        Kor3dVector all[4];
        ASSERT_TRUE(strip.evaluate_cross_derivatives(t, last, all));
        for (int order = 0; order <= last; ++order) {
          Kor3dVector one;
          ASSERT_TRUE(strip.evaluate_cross_derivative(t, order, one));
          // Exact equality, so both functions have to form their sums in the same way. A faster
          // variant of one that rounds differently would fail here.
          EXPECT_EQ(all[order], one) << highest << " " << t << " " << order;
        }
      }
  }
  const KorXgBezierSurfaceStrip full = make_strip(3);
  const KorXgBezierSurfaceStrip empty;
  const Kor3dVector kept(1.0, 2.0, 3.0);
  struct Refused {
    const KorXgBezierSurfaceStrip* strip;
    double t;
    int order;
  };
  // One case for each reason to refuse: no rows, t beyond the range, t not a number, and an order
  // above or below 0 to 3. The outputs must keep their values in every case.
  for (const Refused& r : {Refused{&empty, 0.5, 0}, Refused{&full, 2.5, 1}, Refused{&full, std::nan(""), 0},
                           Refused{&full, 0.5, 4}, Refused{&full, 0.5, -1}}) {
    Kor3dVector v = kept;
    EXPECT_FALSE(r.strip->evaluate_cross_derivative(r.t, r.order, v)) << r.t << " " << r.order;
    EXPECT_EQ(v.x(), kept.x());
    Kor3dVector all[4] = {kept, kept, kept, kept};
    EXPECT_FALSE(r.strip->evaluate_cross_derivatives(r.t, r.order, all)) << r.t << " " << r.order;
    EXPECT_EQ(all[0].x(), kept.x());
    KorCgSurfaceJet jet;
    // The negative order is tried only on the two cross derivative functions.
    if (r.order >= 0) {
      EXPECT_FALSE(r.strip->evaluate_surface_jet(r.t, r.order, jet));
    }
  }
}
