// Tests of the tensor-product spline function: evaluation against the tensor
// of one-parameter splines, all partials against finite differences, the grid
// evaluator against point evaluation, isolines, per-direction operations,
// trimming of a periodic direction, and the exchange of u and v.
#include "KorGeometryTestSupport.h"
#include "KorSbQrt2Spline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Reaches the same number along two routes and bounds the difference, so no table of expected
// values is needed. Several tests start from the helper below, which joins a cubic basis on [0, 3]
// in u with a quadratic one on [-1, 1] in v and fills the net with seeded random coefficients.
// Operations that change a surface run on copies, which leaves the original as the reference.
// Comparison is exact where two paths must do the same arithmetic, and looser where difference
// quotients or huge parameters cost digits.
KorSbQrt2Spline random_surface(int dim, unsigned seed) {
  const KorSbQrtBSpline bu = geomtest::cubic_basis();
  // Unequal degrees, ranges and sizes in u and v make a mix-up of the directions show. The
  // multiplicities 3 + 1 + 2 + 3 give 9 knots, and with degree 2 that leaves 9 - 3 = 6
  // coefficients, against 7 in u.
  const KorSbQrtBSpline bv(2, {-1.0, 0.0, 0.5, 1.0}, {3, 1, 2, 3});
  const std::vector<double> c = geomtest::random_values(bu.n_coeff() * bv.n_coeff() * dim, seed);
  // The count passed is that of coefficient points, not of doubles: 7 * 6 = 42 here, while c holds
  // 42 * dim values.
  return KorSbQrt2Spline(bu, bv, dim, static_cast<int>(bu.n_coeff() * bv.n_coeff()), c.data());
}

TEST(Spline2, ValueIsTheTensorOfTheBases) {
  const KorSbQrt2Spline s = random_surface(3, 5);
  ASSERT_TRUE(s.is_valid());
  const size_t nu = s.n_coeff_u(), nv = s.n_coeff_v();
  std::vector<double> Nu(nu), Nv(nv);
  for (double u : {0.1, 1.3, 2.0, 2.9})
    for (double v : {-0.8, 0.0, 0.7}) {
      // eval_all fills one value per basis function, zeros included, so the double sum below can
      // run over the whole net without knowing the span.
      s.qrt_bspline_u().eval_all(u, 0, Nu.data());
      s.qrt_bspline_v().eval_all(v, 0, Nv.data());
      double out[3];
      ASSERT_TRUE(s.evaluate(u, v, out));
      for (int c = 0; c < 3; ++c) {
        double e = 0.0;
        for (size_t j = 0; j < nv; ++j)
          for (size_t i = 0; i < nu; ++i) e += Nu[i] * Nv[j] * s.coeff(i, j, c);
        EXPECT_NEAR(out[c], e, 1e-13);
      }
    }
}

TEST(Spline2, AllPartialsAgreeWithFiniteDifferences) {
  const KorSbQrt2Spline s = random_surface(2, 9);
  const double h = 1e-5;
  // The point lies inside a segment in both directions, u in [1, 2] and v in [0, 0.5], so a step
  // of h never crosses a breakpoint, where higher derivatives may jump.
  const double u = 1.4, v = 0.23;
  // Ten partials of orders 0 to 3 with two coordinates each. Partial (i, j) of total order n = i +
  // j sits in slot n(n + 1)/2 + j: (2, 1) is slot 6 + 1 = 7, doubles 14 and 15.
  double d[20];
  ASSERT_TRUE(s.evaluate_derivs(u, v, 3, d));
  // every slot also equals the single-partial evaluation
  const int order[10][2] = {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}, {3, 0}, {2, 1}, {1, 2}, {0, 3}};
  for (int k = 0; k < 10; ++k) {
    double one[2];
    s.evaluate(u, v, order[k][0], order[k][1], one);
    EXPECT_NEAR(one[0], d[2 * k], 1e-11) << k;
    EXPECT_NEAR(one[1], d[2 * k + 1], 1e-11) << k;
  }
  // the first-order fast path gives the same numbers
  double d1[6];
  // Order 1 yields three partials of two coordinates, laid out like the first six values of d,
  // which is why the two arrays compare index by index.
  ASSERT_TRUE(s.evaluate_derivs(u, v, 1, d1));
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(d1[k], d[k], 1e-12);
  // first-level differences of lower partials
  for (int k = 0; k < 6; ++k) {
    // The loop stops at order 2 so that raising either index by one stays within the ten partials
    // checked above. Raising (0, 2) in v gives (0, 3), which is zero because the v basis is
    // quadratic.
    const int i = order[k][0], j = order[k][1];
    double pu[2], mu[2], pv[2], mv[2], du[2], dv[2];
    s.evaluate(u + h, v, i, j, pu);
    s.evaluate(u - h, v, i, j, mu);
    s.evaluate(u, v + h, i, j, pv);
    s.evaluate(u, v - h, i, j, mv);
    s.evaluate(u, v, i + 1, j, du);
    s.evaluate(u, v, i, j + 1, dv);
    for (int c = 0; c < 2; ++c) {
      // The factor 1 + |derivative| keeps the bound absolute for small values and relative for
      // large ones; a purely relative bound would demand exact equality where the derivative is
      // zero.
      EXPECT_NEAR(du[c], (pu[c] - mu[c]) / (2 * h), 2e-5 * (1 + std::fabs(du[c]))) << k;
      EXPECT_NEAR(dv[c], (pv[c] - mv[c]) / (2 * h), 2e-5 * (1 + std::fabs(dv[c]))) << k;
    }
  }
}

TEST(Spline2, GridEvaluatorMatchesPointEvaluation) {
  const KorSbQrt2Spline s = random_surface(3, 13);
  std::vector<double> us, vs;
  // 18 parameters in u and 12 in v, both range ends included; the unequal counts expose rows and
  // columns that are exchanged.
  for (int i = 0; i <= 17; ++i) us.push_back(3.0 * i / 17.0);
  for (int j = 0; j <= 11; ++j) vs.push_back(-1.0 + 2.0 * j / 11.0);
  // The last argument is the highest derivative order prepared, so these grid bases serve values
  // and first partials.
  const KorSbGridBasis gu(s.qrt_bspline_u(), us.data(), us.size(), 1);
  const KorSbGridBasis gv(s.qrt_bspline_v(), vs.data(), vs.size(), 1);
  std::vector<double> P(us.size() * vs.size() * 3), Du(P.size()), Dv(P.size());
  ASSERT_TRUE(s.evaluate_grid(gu, gv, P.data()).ok());
  ASSERT_TRUE(s.evaluate_grid(gu, gv, Du.data(), 1, 0).ok());
  ASSERT_TRUE(s.evaluate_grid(gu, gv, Dv.data(), 0, 1).ok());
  for (size_t j = 0; j < vs.size(); ++j)
    for (size_t i = 0; i < us.size(); ++i) {
      double p[3], du[3], dv[3];
      s.evaluate(us[i], vs[j], 0, 0, p);
      s.evaluate(us[i], vs[j], 1, 0, du);
      s.evaluate(us[i], vs[j], 0, 1, dv);
      // Points are stored with u running fastest: i = 2, j = 1 is point 2 + 18 = 20 and starts at
      // double 60.
      const size_t k = (i + j * us.size()) * 3;
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(P[k + c], p[c], 1e-13);
        EXPECT_NEAR(Du[k + c], du[c], 1e-12);
        EXPECT_NEAR(Dv[k + c], dv[c], 1e-12);
      }
    }
  // orders beyond the prepared derivatives and foreign grid bases are refused
  EXPECT_TRUE(s.evaluate_grid(gu, gv, P.data(), 2, 0).failed());
  EXPECT_TRUE(s.evaluate_grid(gv, gu, P.data()).failed());
  std::vector<double> P2(P.size());
  ASSERT_TRUE(s.evaluate_grid(us.data(), us.size(), vs.data(), vs.size(), P2.data()).ok());
  // P was also passed as output to the two refused calls above, so exact equality here also
  // requires that they left its contents alone.
  EXPECT_EQ(P, P2);
}

TEST(Spline2, GridRowsInStripsEqualTheWholeGrid) {
  // Dimensions 3 and 2 (the unrolled bicubic path and the general one), and
  // a net of more than 64 points per row (the row buffer off the stack).
  for (int dim : {3, 2}) {
    for (bool wide : {false, true}) {
      std::vector<double> bps{0.0};
      std::vector<int> mults{4};
      // 69 inner breakpoints of multiplicity 1 plus the two ends of 4 give 77 knots, hence 77 - 4
      // = 73 coefficients in u, enough to pass the 64 named above.
      for (int k = 1; k < 70; ++k) bps.push_back(3.0 * k / 70.0), mults.push_back(1);
      bps.push_back(3.0);
      mults.push_back(4);
      const KorSbQrtBSpline wide_u =
          wide ? KorSbQrtBSpline(3, bps.size(), bps.data(), mults.data()) : geomtest::cubic_basis();
      const KorSbQrtBSpline bv(2, {-1.0, 0.0, 0.5, 1.0}, {3, 1, 2, 3});
      const std::vector<double> c = geomtest::random_values(wide_u.n_coeff() * bv.n_coeff() * dim, 21);
      const KorSbQrt2Spline s(wide_u, bv, dim, static_cast<int>(wide_u.n_coeff() * bv.n_coeff()), c.data());
      ASSERT_TRUE(s.is_valid());
      std::vector<double> us, vs;
      for (int i = 0; i <= 23; ++i) us.push_back(3.0 * i / 23.0);
      for (int j = 0; j <= 9; ++j) vs.push_back(-1.0 + 2.0 * j / 9.0);
      const KorSbGridBasis gu(s.qrt_bspline_u(), us.data(), us.size(), 1);
      const KorSbGridBasis gv(s.qrt_bspline_v(), vs.data(), vs.size(), 1);
      const std::size_t row = us.size() * dim;
      for (int o = 0; o < 3; ++o) {
        // o selects the value (0), the first u partial (1) or the first v partial (2).
        const int ou = o == 1, ov = o == 2;
        // NaN compares unequal even to itself, so a row that no strip writes makes the comparison
        // of the two vectors fail.
        std::vector<double> whole(row * vs.size()), strips(whole.size(), NAN);
        ASSERT_TRUE(s.evaluate_grid(gu, gv, whole.data(), ou, ov).ok());
        for (std::size_t j0 = 0; j0 < vs.size(); j0 += 4) {
          // Ten rows in steps of four give the half-open strips [0, 4), [4, 8) and [8, 10); the
          // minimum shortens the last. Each strip writes from the start of its own pointer, hence
          // the offset j0 * row.
          const std::size_t j1 = std::min(vs.size(), j0 + 4);
          ASSERT_TRUE(s.evaluate_grid_rows(gu, gv, j0, j1, strips.data() + j0 * row, ou, ov).ok());
        }
        EXPECT_EQ(whole, strips) << "dim " << dim << " order " << o << (wide ? " wide" : "");
        // The whole grid against the point evaluator.
        double p[3];
        s.evaluate(us[7], vs[5], ou, ov, p);
        for (int k = 0; k < dim; ++k) EXPECT_NEAR(whole[5 * row + 7 * dim + k], p[k], 1e-12);
      }
      std::vector<double> out(row * vs.size());
      // A reversed range and one that ends past the last row are errors, whereas an empty range
      // succeeds even with a null output.
      EXPECT_TRUE(s.evaluate_grid_rows(gu, gv, 3, 2, out.data()).failed());
      EXPECT_TRUE(s.evaluate_grid_rows(gu, gv, 0, vs.size() + 1, out.data()).failed());
      EXPECT_TRUE(s.evaluate_grid_rows(gu, gv, 2, 2, nullptr).ok());  // no rows, nothing written
    }
  }
}

TEST(Spline2, IsolinesAgreeWithTheSurface) {
  const KorSbQrt2Spline s = random_surface(3, 17);
  KorSbQrt1Spline along_u, along_v;
  ASSERT_TRUE(s.isoline(KorConstV, 0.3, along_u).ok());
  ASSERT_TRUE(s.isoline(KorConstU, 2.2, along_v).ok());
  // A curve at constant v runs along u and must carry the u basis itself, not a refitted one; the
  // next line asks the same of the other direction.
  EXPECT_TRUE(along_u.qrt_bspline() == s.qrt_bspline_u());
  EXPECT_TRUE(along_v.qrt_bspline() == s.qrt_bspline_v());
  for (double t : {0.0, 0.8, 2.5}) {
    double a[3], b[3];
    along_u.evaluate(t, 0, a);
    s.evaluate(t, 0.3, b);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[c], b[c], 1e-13);
  }
  for (double t : {-1.0, 0.1, 0.9}) {
    double a[3], b[3];
    along_v.evaluate(t, 0, a);
    s.evaluate(2.2, t, b);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[c], b[c], 1e-13);
  }
  // 7 stands for neither isoline direction, and the call must report this instead of falling back
  // to one of them.
  EXPECT_TRUE(s.isoline(7, 0.3, along_u).failed());
}

TEST(Spline2, DirectionOperationsKeepTheShape) {
  const KorSbQrt2Spline orig = random_surface(3, 19);
  KorSbQrt2Spline s = orig;
  // The changes pile up on one surface: a double knot in u, a single knot in v, then degree 2
  // raised to 4 in v. Each is exact in theory, so the deviation from the original may hold only
  // rounding.
  ASSERT_TRUE(s.insert_bp(KorDirU, 0.5, 2).ok());
  ASSERT_TRUE(s.insert_bp(KorDirV, 0.25, 1).ok());
  ASSERT_TRUE(s.elevate_degree(KorDirV, 4).ok());
  EXPECT_EQ(s.degree_v(), 4);
  EXPECT_LT(orig.max_deviation(s), 1e-12);
  KorSbQrt2Spline t = orig;
  ASSERT_TRUE(t.trim_extend(KorDirU, 0.5, 2.5).ok());
  // This range extends v below its start at -1 and cuts it at 0.5 in a single call, while the u
  // call before it only cuts.
  ASSERT_TRUE(t.trim_extend(KorDirV, -2.0, 0.5).ok());
  double a[3], b[3];
  orig.evaluate(1.7, -1.5, a);  // beyond the v range of the original: its end polynomial
  t.evaluate(1.7, -1.5, b);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[c], b[c], 1e-10);
  // removal of the inserted u knot restores the coefficients
  KorSbQrt2Spline r = orig;
  ASSERT_TRUE(r.insert_bp(KorDirU, 0.5, 1).ok());
  // The start value 1.0 fails the later bound, so the test also notices a reduce_mult that
  // succeeds without reporting a deviation.
  double dev = 1.0;
  // After the insertion the u breakpoints are 0, 0.5, 1, 2, 3, so index 1 is the new one, and
  // multiplicity 0 removes it entirely.
  ASSERT_TRUE(r.reduce_mult(KorDirU, 1, 0, &dev).ok());
  EXPECT_LT(dev, 1e-11);
  for (size_t i = 0; i < r.coeffs().size(); ++i) EXPECT_NEAR(r.coeffs()[i], orig.coeffs()[i], 1e-11);
}

// A periodic direction is trimmed to at most one period, however far away:
// a range of two billion periods walked every one of them.
TEST(Spline2, PeriodicDirectionTakesAtMostOnePeriod) {
  const KorSbQrtBSpline bu(2, {0.0, 1.0, 2.0, 3.0}, {1, 1, 1, 1});  // periodic, period 3
  const KorSbQrtBSpline bv(2, {0.0, 1.0}, {3, 3});
  const std::vector<double> c = geomtest::random_values(bu.n_coeff() * bv.n_coeff() * 3, 29);
  const KorSbQrt2Spline orig(bu, bv, 3, static_cast<int>(bu.n_coeff() * bv.n_coeff()), c.data());
  ASSERT_TRUE(orig.is_valid());
  // The first pair spells out its type because the braced elements after it give the compiler
  // nothing to deduce from. The last range, 3.5 long, exceeds the period of 3 only slightly.
  for (const auto& [a, b] : {std::pair<double, double>(0.0, 2e9), {0.0, 1e300}, {-1e300, 1e300}, {0.0, 3.5}}) {
    KorSbQrt2Spline s = orig;
    EXPECT_TRUE(s.trim_extend(KorDirU, a, b).failed()) << a << " " << b;
    // A refused trim must leave the surface untouched; a bound of 1e-300 amounts to asking for
    // zero deviation.
    EXPECT_LT(orig.max_deviation(s), 1e-300) << a << " " << b;
  }
  KorSbQrt2Spline s = orig;
  // The length 2.5 is below the period, so this trim is allowed. As 2e9 leaves remainder 2 on
  // division by 3, the range starts at 2 within the period, crosses the seam and ends at 1.5.
  ASSERT_TRUE(s.trim_extend(KorDirU, 2e9, 2e9 + 2.5).ok());
  for (double f : {0.0, 0.3, 0.9, 1.0}) {
    const double u = 2e9 + 2.5 * f;
    double x[3], y[3];
    orig.evaluate(u, 0.4, x);
    s.evaluate(u, 0.4, y);
    // Near 2e9 neighbouring doubles are about 2.4e-7 apart, so the parameters themselves are
    // coarse and the bound has to be far wider than elsewhere.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(x[k], y[k], 1e-4) << u;
  }
}

TEST(Spline2, ReverseAndSwap) {
  const KorSbQrt2Spline orig = random_surface(2, 23);
  KorSbQrt2Spline s = orig;
  s.reverse(KorDirU);
  s.swap_uv();
  double a[2], b[2];
  orig.evaluate(0.7, 0.4, a);
  // Reversal maps u to 3 - u on the range [0, 3], and the swap then puts v first: the original at
  // (0.7, 0.4) is found at (0.4, 2.3).
  s.evaluate(0.4, 3.0 - 0.7, b);
  EXPECT_NEAR(a[0], b[0], 1e-13);
  EXPECT_NEAR(a[1], b[1], 1e-13);
}

TEST(Spline2, DerivativesFromGivenBasesAreTheSameNumbers) {
  // evaluate_derivs_from with the spans and basis derivatives at the point
  // gives bit for bit what evaluate_derivs gives there (the bicubic net of
  // three coordinates takes the unrolled sums; others the general ones).
  const KorSbQrtBSpline cubic = geomtest::cubic_basis();
  const KorSbQrtBSpline quadratic(2, {-1.0, 0.0, 0.5, 1.0}, {3, 1, 2, 3});
  const KorSbQrtBSpline quintic(5, {0.0, 0.3, 1.0, 1.7}, {6, 2, 6, 6});
  const std::pair<const KorSbQrtBSpline*, const KorSbQrtBSpline*> bases[] = {
      {&cubic, &cubic}, {&cubic, &quadratic}, {&quintic, &cubic}};
  unsigned seed = 21;
  for (const auto& [bu, bv] : bases)
    for (int dim : {3, 4}) {
      const std::vector<double> c = geomtest::random_values(bu->n_coeff() * bv->n_coeff() * dim, ++seed);
      const KorSbQrt2Spline s(*bu, *bv, dim, static_cast<int>(bu->n_coeff() * bv->n_coeff()), c.data());
      ASSERT_TRUE(s.is_valid());
      const std::vector<double> us = geomtest::random_values(6, ++seed, bu->start_param(), bu->end_param());
      const std::vector<double> vs = geomtest::random_values(6, ++seed, bv->start_param(), bv->end_param());
      for (double u : us)
        for (double v : vs)
          for (int n : {2, 3}) {
            // Four rows, for derivative orders 0 to 3, at the largest degree; the 40 doubles below
            // hold ten partials of up to four coordinates.
            double Du[4 * (KORSB_MAX_DEGREE + 1)], Dv[4 * (KORSB_MAX_DEGREE + 1)];
            const size_t ku = bu->span(u, KorEvalFromRight), kv = bv->span(v, KorEvalFromRight);
            bu->basis_derivs(ku, u, n, Du);
            bv->basis_derivs(kv, v, n, Dv);
            double expected[40], given[40];
            ASSERT_TRUE(s.evaluate_derivs(u, v, n, expected));
            ASSERT_TRUE(s.evaluate_derivs_from(ku, Du, kv, Dv, n, given));
            // (n + 1)(n + 2)/2 partials exist up to order n: 6 for n = 2 and 10 for n = 3, each
            // with dim coordinates.
            for (int k = 0; k < (n + 1) * (n + 2) / 2 * dim; ++k)
              EXPECT_EQ(given[k], expected[k]) << "dim " << dim << " order " << n << " value " << k;
          }
      // Orders it does not serve and spans outside the bases are refused.
      double Du[4 * (KORSB_MAX_DEGREE + 1)] = {}, Dv[4 * (KORSB_MAX_DEGREE + 1)] = {}, out[40];
      const size_t ku = bu->span(bu->start_param(), KorEvalFromRight);
      const size_t kv = bv->span(bv->start_param(), KorEvalFromRight);
      EXPECT_FALSE(s.evaluate_derivs_from(ku, Du, kv, Dv, 1, out));
      EXPECT_FALSE(s.evaluate_derivs_from(ku, Du, kv, Dv, 4, out));
      // A span index is also the index of the last coefficient acting there, so n_eval_coeff() is
      // the first one too large. Span 0 in the next check is too small, since a span of degree p
      // needs p coefficients before it.
      EXPECT_FALSE(s.evaluate_derivs_from(bu->n_eval_coeff(), Du, kv, Dv, 2, out));
      EXPECT_FALSE(s.evaluate_derivs_from(ku, Du, 0, Dv, 2, out));
    }
}

TEST(Spline2, BadInputIsRefused) {
  const KorSbQrtBSpline bu = geomtest::cubic_basis();
  std::vector<double> c(bu.n_coeff() * bu.n_coeff() * 3, 0.0);
  // The net needs 7 * 7 = 49 coefficient points, so a stated count of 5 must be rejected.
  EXPECT_FALSE(KorSbQrt2Spline(bu, bu, 3, 5, c.data()).is_valid());
  EXPECT_FALSE(KorSbQrt2Spline(bu, KorSbQrtBSpline(), 3).is_valid());
  c[1] = std::nan("");
  EXPECT_FALSE(KorSbQrt2Spline(bu, bu, 3, static_cast<int>(bu.n_coeff() * bu.n_coeff()), c.data()).is_valid());
  KorSbQrt2Spline ok(bu, bu, 3);
  // Index 100 lies beyond the 7 coefficients in u; the accessor answers zero instead of reading
  // outside the net.
  EXPECT_EQ(ok.coeff(100, 0, 0), 0.0);
  double out[3];
  EXPECT_FALSE(KorSbQrt2Spline().evaluate(0.0, 0.0, out));
}

}  // namespace
