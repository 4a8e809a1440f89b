// Alignment of a bicubic net to Bezier strips along its sides: round trip,
// taking over the cross derivatives of a second surface on the same bases
// (measured with the surfaces' own evaluation), sides without rows, refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorGtSurfaceEdgeAlign.h"
#include "KorXgBezierSurfaceStrip.h"

namespace {

// Five distinct knots make four spans, and with degree 3 that gives 7 coefficients, matching the 7
// x 7 nets. Being static, the basis outlives the tests that keep its address.
const KorSbQrtBSpline& align_basis_u() {
  static const KorSbQrtBSpline b(3, KorInterval(0.0, 1.0), 5, 1);
  return b;
}
// The v range is twice as long as the u range, so a mix-up of the two directions would show in the
// derivatives.
const KorSbQrtBSpline& align_basis_v() {
  static const KorSbQrtBSpline b(3, KorInterval(0.0, 2.0), 5, 1);
  return b;
}

// `lift` scales only the wave in z. Two nets of different lift share x, y and the term 0.1 i j, so
// lifts 1 and -0.7 differ by 1.7 times the sine.
KorMatrix<Kor3dPoint> align_net(double lift) {
  KorMatrix<Kor3dPoint> net(7, 7);
  for (size_t i = 0; i < 7; ++i)
    for (size_t j = 0; j < 7; ++j)
      net(i, j) = Kor3dPoint(1.0 * i, 2.0 * j, lift * std::sin(0.9 * i + 0.6 * j) + 0.1 * i * j);
  return net;
}

KorCgSplineSurface align_surface(const KorMatrix<Kor3dPoint>& net) {
  KorArray<Kor3dPoint> pts;
  // The first index of the net belongs to u, and the surface expects u to run fastest, so j is the
  // outer loop.
  for (size_t j = 0; j < net.cols(); ++j)
    for (size_t i = 0; i < net.rows(); ++i) pts.append(net(i, j));
  return KorCgSplineSurface(align_basis_u(), align_basis_v(), pts, nullptr, true);
}

// Derivative of order k along side s's inward direction at the side's
// parameter a, from the surface's own evaluation.
Kor3dVector align_cross(const KorCgSplineSurface& s, int side, double a, int k) {
  const KorUVPar lo = s.uv_min(), hi = s.uv_max();
  KorUVPar uv;
  int i = 0, j = 0;
  double sign = 1.0;
  // Sides 0 to 3 are v-min, u-max, v-max and u-min. At u-max and v-max inward means falling
  // parameters, so odd orders change sign there; even orders do not.
  switch (side) {
    case 0:
      uv = KorUVPar(a, lo.v());
      j = k;
      break;
    case 1:
      uv = KorUVPar(hi.u(), a);
      i = k;
      sign = (k % 2) ? -1.0 : 1.0;
      break;
    case 2:
      uv = KorUVPar(a, hi.v());
      j = k;
      sign = (k % 2) ? -1.0 : 1.0;
      break;
    default:
      uv = KorUVPar(lo.u(), a);
      i = k;
      break;
  }
  KorCgSurfaceJet jet;
  // At u-max and v-max the last span lies to the left of the parameter, so the cross derivatives
  // are taken from that side.
  s.evaluate_jet(uv, jet, 3, i > 0 && side == 1 ? KorEvalFromLeft : KorEvalFromRight,
                 j > 0 && side == 2 ? KorEvalFromLeft : KorEvalFromRight);
  // Order 0 is the position itself and takes no sign.
  return k == 0 ? jet.position().vector() : sign * jet.partial(i, j);
}

// Strips whose rows 0..highest are the Bezier rows of `source` across each
// side (fitted exactly: the cross derivatives are splines on the along basis).
struct AlignStrips {
  KorXgBezierSurfaceStrip strip[4];
  KorArray<double> samples_u, samples_v;
  KorArray<double> params[4];
  // Holds pointers to the members above. The object must stay where it was built: a copy would
  // still point into the first one.
  KorGtSurfaceEdgeStrips in;

  // highest[s] is the last row to build for side s; with -1 the loop below does not run and the
  // side gets no curves.
  AlignStrips(const KorCgSplineSurface& source, const int highest[4]) {
    // Twenty samples from end to end; m = 19 hits the end parameters 1 and 2 exactly.
    for (int m = 0; m < 20; ++m) {
      samples_u.append(m / 19.0);
      samples_v.append(2.0 * m / 19.0);
    }
    for (int s = 0; s < 4; ++s) {
      // Sides 0 and 2 run along u, sides 1 and 3 along v.
      const KorSbQrtBSpline& along = (s % 2 == 0) ? align_basis_u() : align_basis_v();
      params[s] = (s % 2 == 0) ? samples_u : samples_v;
      // Interpolate the rows on the along basis at n points (exact: the cross
      // derivatives are splines of that basis).
      for (int r = 0; r <= highest[s]; ++r) {
        KorArray<Kor3dPoint> ctrl;
        const size_t n = along.n_coeff();
        // Seven evenly spaced sites for seven coefficients, on u at 0, 1/6, ... 1. Each lies where
        // its own basis function is positive, so the matrix can be solved.
        KorArray<double> at;
        for (size_t q = 0; q < n; ++q)
          at.append(along.start_param() + (along.end_param() - along.start_param()) * q / (n - 1.0));
        // Solve the interpolation by the basis matrix.
        std::vector<std::vector<double>> m(n, std::vector<double>(n));
        // Row q holds the values of the basis functions at site q. The last site is the end knot,
        // which has a span only on its left.
        for (size_t q = 0; q < n; ++q)
          along.eval_all(at[q], 0, m[q].data(), q + 1 == n ? KorEvalFromLeft : KorEvalFromRight);
        std::vector<Kor3dVector> rhs(n);
        for (size_t q = 0; q < n; ++q) {
          const Kor3dVector d0 = align_cross(source, s, at[q], 0), d1 = align_cross(source, s, at[q], 1),
                            d2 = align_cross(source, s, at[q], 2), d3 = align_cross(source, s, at[q], 3);
          // Turns the derivatives at the side into the control points of a cubic over a unit
          // interval. With d0 = 0, d1 = 3 and the rest 0, the rows become 0, 1, 2 and 3. Row r
          // needs derivatives up to order r only.
          const Kor3dVector rows[4] = {d0, d0 + d1 / 3.0, d0 + 2.0 / 3.0 * d1 + d2 / 6.0,
                                       d0 + d1 + 0.5 * d2 + d3 / 6.0};
          rhs[q] = rows[r];
        }
        // Gaussian elimination with partial pivoting.
        for (size_t c = 0; c < n; ++c) {
          size_t p = c;
          for (size_t q = c + 1; q < n; ++q)
            if (std::fabs(m[q][c]) > std::fabs(m[p][c])) p = q;
          std::swap(m[c], m[p]);
          // The right-hand side has to change places together with its matrix row.
          std::swap(rhs[c], rhs[p]);
          for (size_t q = c + 1; q < n; ++q) {
            const double f = m[q][c] / m[c][c];
            for (size_t e = c; e < n; ++e) m[q][e] -= f * m[c][e];
            rhs[q] -= f * rhs[c];
          }
        }
        std::vector<Kor3dVector> x(n);
        // Counts from n - 1 down to 0. The test comes before the decrement, so the unsigned index
        // ends the loop without wrapping into it.
        for (size_t c = n; c-- > 0;) {
          Kor3dVector v = rhs[c];
          for (size_t e = c + 1; e < n; ++e) v -= m[c][e] * x[e];
          x[c] = v / m[c][c];
        }
        for (size_t q = 0; q < n; ++q) ctrl.append(Kor3dPoint(x[q]));
        KorCgCurve* c = new KorCgSplineCurve(along, ctrl);
        EXPECT_TRUE(strip[s].set_curve(r, c).ok());
      }
      EXPECT_TRUE(strip[s].set_highest_row(highest[s]).ok());
      // Strips and parameter lists are passed by address, so this object must outlive the
      // alignment calls that use `in`.
      in.strips[s] = &strip[s];
      in.strip_params[s] = &params[s];
    }
    in.samples_u = &samples_u;
    in.samples_v = &samples_v;
  }
};

// An empty weight matrix stands for a net that is not rational; a filled one of uneven weights is
// refused further down.
const KorMatrix<double> kAlignNoWeights;

}  // namespace

TEST(KorGtSurfaceEdgeAlign, RowsTakenFromTheSurfaceItselfLeaveItsNetUnchanged) {
  KorMatrix<Kor3dPoint> net = align_net(1.0);
  const KorMatrix<Kor3dPoint> before = net;
  const int highest[4] = {2, 2, 2, 2};
  AlignStrips strips(align_surface(net), highest);
  // The first-order call also sets the positions, so no separate call for order 0 is needed. The
  // second order builds on its outcome and comes after it.
  ASSERT_TRUE(KorGt_align_surface_edge_g1(net, kAlignNoWeights, align_basis_u(), align_basis_v(), strips.in).ok());
  ASSERT_TRUE(KorGt_align_surface_edge_g2(net, kAlignNoWeights, align_basis_u(), align_basis_v(), strips.in).ok());
  // The rows went through an interpolation and back, so the poles match up to rounding rather than
  // bit for bit.
  for (size_t i = 0; i < 7; ++i)
    for (size_t j = 0; j < 7; ++j) EXPECT_NEAR(net(i, j).distance(before(i, j)), 0.0, 1e-10) << i << "," << j;
}

TEST(KorGtSurfaceEdgeAlign, TakesOverTheCrossDerivativesOfASecondSurfaceOnEverySide) {
  KorMatrix<Kor3dPoint> net = align_net(1.0);
  const KorCgSplineSurface second = align_surface(align_net(-0.7));
  const int highest[4] = {3, 3, 3, 3};
  AlignStrips strips(second, highest);
  ASSERT_TRUE(KorGt_align_surface_edge_g1(net, kAlignNoWeights, align_basis_u(), align_basis_v(), strips.in).ok());
  ASSERT_TRUE(KorGt_align_surface_edge_g2(net, kAlignNoWeights, align_basis_u(), align_basis_v(), strips.in).ok());
  // Up to second order each side moves three pole rows, 0 to 2 and 4 to 6 of the seven, and pole
  // (3, 3) is out of reach. The third order takes the fourth row as well, so this has to be
  // checked before that call.
  EXPECT_NEAR(net(3, 3).distance(align_net(1.0)(3, 3)), 0.0, 1e-12);  // the middle stays
  ASSERT_TRUE(KorGt_align_surface_edge_g3(net, kAlignNoWeights, align_basis_u(), align_basis_v(), strips.in).ok());
  const KorCgSplineSurface result = align_surface(net);
  for (int s = 0; s < 4; ++s)
    for (int m = 0; m < 50; ++m) {
      const double a = (s % 2 == 0 ? 1.0 : 2.0) * m / 49.0;
      for (int k = 0; k <= 3; ++k) {
        const Kor3dVector want = align_cross(second, s, a, k);
        // The tolerance grows with the derivative, since higher orders have larger values and
        // larger rounding errors.
        EXPECT_NEAR((align_cross(result, s, a, k) - want).length(), 0.0, 1e-9 * (1.0 + want.length()))
            << "side " << s << " sample " << m << " order " << k;
      }
    }
}

// Aligning orders 0 .. level in one call gives the net of the calls order by
// order bit for bit, with sides of different highest rows.
TEST(KorGtSurfaceEdgeAlign, AllOrdersInOneCallGiveTheNetOfTheCallsOrderByOrder) {
  const KorCgSplineSurface second = align_surface(align_net(-0.7));
  // Uneven on purpose of the comparison: side 1 has rows 0 and 1 only and adds nothing to orders 2
  // and 3, and side 3 gives just its position row.
  const int highest[4] = {3, 1, 2, 0};
  AlignStrips strips(second, highest);
  for (int level = 0; level <= 3; ++level) {
    KorMatrix<Kor3dPoint> stepwise = align_net(1.0);
    // Level 0 is the only one that needs the call for order 0; from level 1 on, the first-order
    // call sets the positions too.
    KorResult r =
        level == 0
            ? KorGt_align_surface_edge_g0(stepwise, kAlignNoWeights, align_basis_u(), align_basis_v(), strips.in)
            : KorGt_align_surface_edge_g1(stepwise, kAlignNoWeights, align_basis_u(), align_basis_v(), strips.in);
    // A failure stops the chain, so the result checked below is that of the first order that
    // failed.
    if (r.ok() && level >= 2)
      r = KorGt_align_surface_edge_g2(stepwise, kAlignNoWeights, align_basis_u(), align_basis_v(), strips.in);
    if (r.ok() && level >= 3)
      r = KorGt_align_surface_edge_g3(stepwise, kAlignNoWeights, align_basis_u(), align_basis_v(), strips.in);
    ASSERT_TRUE(r.ok()) << level;
    KorMatrix<Kor3dPoint> once = align_net(1.0);
    ASSERT_TRUE(
        KorGt_align_surface_edge_up_to(once, kAlignNoWeights, align_basis_u(), align_basis_v(), strips.in, level).ok());
    // Guards against an empty success: two nets that were both left alone would also be equal.
    bool moved = false;
    for (size_t i = 0; i < 7; ++i)
      for (size_t j = 0; j < 7; ++j) {
        EXPECT_EQ(once(i, j), stepwise(i, j)) << "level " << level << " at " << i << "," << j;
        moved = moved || !(once(i, j) == align_net(1.0)(i, j));
      }
    EXPECT_TRUE(moved) << level;
  }
  // A refused order leaves the net untouched, as the order-by-order calls
  // leave it to their caller: a strip parameter list of another length.
  KorArray<double> short_params;
  // One parameter against the 20 samples along u.
  short_params.append(0.0);
  // Copies the pointers only, so redirecting one entry leaves the intact strips as they are.
  KorGtSurfaceEdgeStrips broken = strips.in;
  broken.strip_params[0] = &short_params;
  KorMatrix<Kor3dPoint> net = align_net(1.0);
  EXPECT_FALSE(KorGt_align_surface_edge_up_to(net, kAlignNoWeights, align_basis_u(), align_basis_v(), broken, 2).ok());
  // Exact equality: the refusal must come without a partly aligned net, even though level 2 covers
  // several orders.
  for (size_t i = 0; i < 7; ++i)
    for (size_t j = 0; j < 7; ++j) EXPECT_EQ(net(i, j), align_net(1.0)(i, j));
}

TEST(KorGtSurfaceEdgeAlign, SidesWithoutRowsImposeNothing) {
  KorMatrix<Kor3dPoint> net = align_net(1.0);
  const KorMatrix<Kor3dPoint> before = net;
  const KorCgSplineSurface second = align_surface(align_net(-0.7));
  // Side 0 supplies its position row alone; the other three supply nothing.
  const int highest[4] = {0, -1, -1, -1};
  AlignStrips strips(second, highest);
  ASSERT_TRUE(KorGt_align_surface_edge_g0(net, kAlignNoWeights, align_basis_u(), align_basis_v(), strips.in).ok());
  const KorCgSplineSurface result = align_surface(net);
  for (int m = 0; m < 50; ++m)
    EXPECT_NEAR((align_cross(result, 0, m / 49.0, 0) - align_cross(second, 0, m / 49.0, 0)).length(), 0.0, 1e-9);
  // Starts at j = 1 because only the pole row along v-min may change; the others must stay bit for
  // bit, also where they touch the sides without rows.
  for (size_t i = 0; i < 7; ++i)
    for (size_t j = 1; j < 7; ++j) EXPECT_EQ(net(i, j), before(i, j)) << i << "," << j;
}

TEST(KorGtSurfaceEdgeAlign, RefusesBadInputAndLeavesTheMatrixUntouched) {
  const int highest[4] = {2, 2, 2, 2};
  AlignStrips strips(align_surface(align_net(-0.7)), highest);
  const KorMatrix<Kor3dPoint> good = align_net(1.0);
  KorArray<double> short_list;
  short_list.append(0.5);
  KorMatrix<double> rational(7, 7);
  for (size_t i = 0; i < 7; ++i)
    for (size_t j = 0; j < 7; ++j) rational(i, j) = 1.0 + 0.1 * i;
  const KorSbQrtBSpline linear(1, KorInterval(0.0, 2.0), 7, 1);  // 7 coefficients, degree 1 across u-sides
  // Each case carries its own net, while the weights and the v basis are borrowed and must outlive
  // the loop.
  struct Case {
    const char* name;
    KorMatrix<Kor3dPoint> net;
    const KorMatrix<double>* weights;
    const KorSbQrtBSpline* bv;
    bool short_strip;
  };
  KorMatrix<Kor3dPoint> with_nan = good;
  with_nan(2, 4) = Kor3dPoint(std::nan(""), 0, 0);
  const Case cases[] = {
      {"no control points", KorMatrix<Kor3dPoint>(), &kAlignNoWeights, &align_basis_v(), false},
      {"rational net", good, &rational, &align_basis_v(), false},
      {"too low a degree across", good, &kAlignNoWeights, &linear, false},
      {"wrong strip length", good, &kAlignNoWeights, &align_basis_v(), true},
      {"nan control point", with_nan, &kAlignNoWeights, &align_basis_v(), false},
  };
  for (const Case& c : cases) {
    KorGtSurfaceEdgeStrips in = strips.in;
    // `in` is a fresh copy for each case, so the one-value list for side 2 does not reach the next
    // case.
    if (c.short_strip) in.strip_params[2] = &short_list;
    KorMatrix<Kor3dPoint> net = c.net;
    if (c.bv != &linear) {  // degree 1 across still serves the first order
      EXPECT_FALSE(KorGt_align_surface_edge_g1(net, *c.weights, align_basis_u(), *c.bv, in).ok()) << c.name;
    }
    EXPECT_FALSE(KorGt_align_surface_edge_g2(net, *c.weights, align_basis_u(), *c.bv, in).ok()) << c.name;
    // The size comes first: the loops below index both nets by the same bounds. For the empty net
    // this is the only check, as the loops do not run.
    ASSERT_EQ(net.rows(), c.net.rows());
    for (size_t i = 0; i < net.rows(); ++i)
      for (size_t j = 0; j < net.cols(); ++j) {
        // NaN is unequal to itself, so the spoilt pole would look changed; it is recognised by the
        // NaN in the input instead.
        const bool same = net(i, j) == c.net(i, j) || std::isnan(c.net(i, j).x());
        EXPECT_TRUE(same) << c.name;
      }
  }
}
