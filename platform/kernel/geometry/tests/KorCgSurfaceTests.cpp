// Tests of the surface classes: planes, the two control-point orders of the
// constructors, rational surfaces (a cylinder patch exact to 1e-12, partials
// against finite differences, the rational grid), normals, isoparametric
// curves, reversal and exchange of directions, a weight that makes a surface
// rational, bad input, and weights 0 that would leave a point of 0 / 0.
#include "KelCg.h"
#include "KorGeometryTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using geomtest::dist;

// Quarter cylinder of radius 2 around the z axis, height 3: rational quadratic
// in u, linear in v.
KorCgSplineSurface quarter_cylinder() {
  // The weight cos(45 degrees) of the corner point makes each cross-section an exact quarter
  // circle.
  const double s = std::sqrt(0.5);
  KorArray<Kor3dPoint> p;
  KorArray<double> w;
  // Two rows of three points, at z = 0 and z = 3, with u running fastest. Weights are appended in
  // step with the points, since they are matched by position.
  for (int j = 0; j < 2; ++j) {
    const double z = 3.0 * j;
    p.append(Kor3dPoint(2, 0, z));
    p.append(Kor3dPoint(2, 2, z));
    p.append(Kor3dPoint(0, 2, z));
    w.append(1.0);
    w.append(s);
    w.append(1.0);
  }
  return KorCgSplineSurface(KorSbQrtBSpline(2, {0.0, 1.0}, {3, 3}), KorSbQrtBSpline(1, {0.0, 1.0}, {2, 2}), p, &w,
                            true);
}

KorCgSplineSurface random_bicubic(unsigned seed) {
  // The multiplicities give 4 + 1 + 4 - 4 = 5 coefficients in each direction, hence 25 points with
  // three random values each.
  const KorSbQrtBSpline b(3, {0.0, 0.5, 1.0}, {4, 1, 4});
  const std::vector<double> c = geomtest::random_values(25 * 3, seed);
  KorArray<Kor3dPoint> p;
  // Starts from a regular grid and shifts x and y by a fifth of a random value, while z is fully
  // random. The result has no symmetry that could hide swapped or reversed directions.
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i)
      p.append(Kor3dPoint(i + 0.2 * c[(i + 5 * j) * 3], j + 0.2 * c[(i + 5 * j) * 3 + 1], c[(i + 5 * j) * 3 + 2]));
  return KorCgSplineSurface(b, b, p, nullptr, true);
}

TEST(Surfaces, PlaneEvaluationAndRange) {
  const KorInterval ur(-1.0, 2.0);
  // Just the u range is given; the null v range falls back to [0, 1].
  const KorCgPlane pl(Kor3dPoint(0, 0, 1), Kor3dVector(1, 0, 0), Kor3dVector(0, 2, 0), &ur, nullptr);
  ASSERT_TRUE(pl.is_valid());
  EXPECT_EQ(pl.uv_min().u(), -1.0);
  EXPECT_EQ(pl.uv_max().v(), 1.0);
  // The axes are used at their own length: v = 0.5 along (0, 2, 0) moves the point by 1 in y.
  EXPECT_LT(dist(pl.position(KorUVPar(0.5, 0.5)), Kor3dPoint(0.5, 1, 1)), 1e-15);
  EXPECT_LT(dist(pl.normal(KorUVPar(0.2, 0.3)), Kor3dVector(0, 0, 1)), 1e-15);
  KorCgCurve* iso = nullptr;
  // Direction 1 fixes v at 0.5 and lets the curve run along u, so it inherits the u range that
  // starts at -1.
  ASSERT_TRUE(pl.extract_isoparametric_curve(1, 0.5, iso).ok());
  std::unique_ptr<KorCgCurve> hold(iso);
  EXPECT_EQ(iso->start_param(), -1.0);
  EXPECT_LT(dist(iso->position(2.0), Kor3dPoint(2, 1, 1)), 1e-15);
  // Parallel axes span no plane.
  EXPECT_FALSE(KorCgPlane(Kor3dPoint(), Kor3dVector(1, 0, 0), Kor3dVector(2, 0, 0)).is_valid());
}

TEST(Surfaces, ConstructorOrdersOfControlPoints) {
  // 3 x 2 net: point (i, j) = (i, j, i * 10 + j)
  KorArray<Kor3dPoint> ufast, umajor;
  // The same net is listed in both orders. The z value i * 10 + j tells the indices apart, so a
  // mix-up shows: point (2, 1) has z = 21, while (1, 2) would have 12.
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i) ufast.append(Kor3dPoint(i, j, i * 10 + j));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) umajor.append(Kor3dPoint(i, j, i * 10 + j));
  const KorCgBezierSurface a(2, 1, ufast, nullptr, true);
  const KorCgBezierSurface b(2, 1, umajor, nullptr, false);
  ASSERT_TRUE(a.is_valid());
  ASSERT_TRUE(b.is_valid());
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) {
      EXPECT_LT(dist(a.control_point(i, j), Kor3dPoint(i, j, i * 10 + j)), 1e-15);
      EXPECT_LT(dist(b.control_point(i, j), Kor3dPoint(i, j, i * 10 + j)), 1e-15);
    }
  KorArray<Kor3dPoint> back;
  // Passing false asks for the order in which v runs fastest, the one b was built from.
  b.get_control_points(back, false);
  for (size_t k = 0; k < back.size(); ++k) EXPECT_LT(dist(back[k], umajor[k]), 1e-15);
  KorArray<KorArray<Kor3dPoint>> net(3);
  // In the nested form the outer index is u and the inner one v, and the degrees follow from the
  // array sizes: 3 x 2 points give degrees 2 and 1.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) net[i].append(Kor3dPoint(i, j, i * 10 + j));
  const KorCgBezierSurface c(net, nullptr);
  ASSERT_TRUE(c.is_valid());
  EXPECT_EQ(c.degree_u(), 2);
  EXPECT_EQ(c.degree_v(), 1);
  EXPECT_LT(dist(c.position(KorUVPar(0.3, 0.6)), a.position(KorUVPar(0.3, 0.6))), 1e-15);
}

TEST(Surfaces, RationalCylinderIsExactAndDifferentiable) {
  const KorCgSplineSurface cyl = quarter_cylinder();
  ASSERT_TRUE(cyl.is_valid());
  ASSERT_TRUE(cyl.is_rational());
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j <= 4; ++j) {
      const KorUVPar uv(i / 20.0, j / 4.0);
      const Kor3dPoint p = cyl.position(uv);
      EXPECT_NEAR(std::hypot(p.x(), p.y()), 2.0, 1e-12);
      EXPECT_NEAR(p.z(), 3.0 * uv.v(), 1e-12);
      // The operator * used below on two vectors is the cross product, which vanishes when they
      // are parallel; whether the normal points in or out is left open.
      Kor3dVector n;
      ASSERT_TRUE(cyl.normal(uv, n));
      // the normal of the cylinder is radial
      EXPECT_LT((n * Kor3dVector(p.x(), p.y(), 0)).length(), 1e-12);
    }
  KorCgSurfaceJet jet;
  const KorUVPar uv(0.37, 0.6);
  cyl.evaluate_jet(uv, jet, 3);
  const double h = 1e-5;
  // Takes every partial of order 0 to 2 and differentiates it once in u and once in v, which
  // covers all partials of order 1 to 3. For i = j = 1 it checks (2, 1) and (1, 2).
  for (int total = 0; total <= 2; ++total)
    for (int j = 0; j <= total; ++j) {
      const int i = total - j;
      KorCgSurfaceJet pu, mu, pv, mv;
      cyl.evaluate_jet(KorUVPar(uv.u() + h, uv.v()), pu, 3);
      cyl.evaluate_jet(KorUVPar(uv.u() - h, uv.v()), mu, 3);
      cyl.evaluate_jet(KorUVPar(uv.u(), uv.v() + h), pv, 3);
      cyl.evaluate_jet(KorUVPar(uv.u(), uv.v() - h), mv, 3);
      // Order (0, 0) is the point itself and is read from position(), which lets the loop start at
      // total 0.
      auto get = [&](const KorCgSurfaceJet& J, int a, int b) {
        return (a == 0 && b == 0) ? J.position().vector() : J.partial(a, b);
      };
      const Kor3dVector fu = (get(pu, i, j) - get(mu, i, j)) / (2 * h);
      const Kor3dVector fv = (get(pv, i, j) - get(mv, i, j)) / (2 * h);
      // Central differences lose digits to the division by 2h, so this tolerance is far wider than
      // the one for exact points.
      EXPECT_LT(dist(jet.partial(i + 1, j), fu), 2e-5) << i << j;
      EXPECT_LT(dist(jet.partial(i, j + 1), fv), 2e-5) << i << j;
    }
}

TEST(Surfaces, GridOfRationalSurfaceMatchesPoints) {
  const KorCgSplineSurface cyl = quarter_cylinder();
  const double us[] = {0.0, 0.2, 0.5, 0.9, 1.0};
  const double vs[] = {0.0, 0.4, 1.0};
  // The basis values are computed once per direction, with first derivatives, and then combined
  // for all 5 x 3 pairs.
  const KorSbGridBasis gu(cyl.basis_u(), us, 5, 1), gv(cyl.basis_v(), vs, 3, 1);
  // 5 x 3 points with 3 coordinates each make 45 numbers per array.
  double P[45], Du[45], Dv[45];
  ASSERT_TRUE(cyl.evaluate_grid(gu, gv, P, Du, Dv).ok());
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 5; ++i) {
      Kor3dPoint p;
      Kor3dVector du, dv;
      cyl.evaluate(KorUVPar(us[i], vs[j]), &p, &du, &dv);
      // Results are stored with u fastest and three coordinates per point: i = 2, j = 1 starts at
      // (2 + 5) * 3 = 21.
      const int k = (i + 5 * j) * 3;
      EXPECT_LT(dist(Kor3dPoint(P[k], P[k + 1], P[k + 2]), p), 1e-13);
      EXPECT_LT(dist(Kor3dVector(Du[k], Du[k + 1], Du[k + 2]), du), 1e-12);
      EXPECT_LT(dist(Kor3dVector(Dv[k], Dv[k + 1], Dv[k + 2]), dv), 1e-12);
    }
}

TEST(Surfaces, IsoparametricCurvesLieOnTheSurface) {
  const KorCgSplineSurface s = random_bicubic(3);
  const KorCgSplineSurface cyl = quarter_cylinder();
  // Runs the same checks on a polynomial and on a rational surface. The casts give both list
  // elements one type, which the braced list needs.
  for (const KorCgControlPointSurface* srf :
       {static_cast<const KorCgControlPointSurface*>(&s), static_cast<const KorCgControlPointSurface*>(&cyl)}) {
    KorCgCurve* cu = nullptr;
    KorCgCurve* cv = nullptr;
    // The first argument names the direction that stays fixed: 1 holds v at 0.3, and 0 in the next
    // call holds u at 0.6.
    ASSERT_TRUE(srf->extract_isoparametric_curve(1, 0.3, cu).ok());
    ASSERT_TRUE(srf->extract_isoparametric_curve(0, 0.6, cv).ok());
    std::unique_ptr<KorCgCurve> h1(cu), h2(cv);
    // A curve taken from a rational surface has to be rational too, or it would leave the surface
    // between its ends.
    EXPECT_EQ(cu->is_rational(), srf->is_rational());
    for (double t : {0.0, 0.45, 1.0}) {
      EXPECT_LT(dist(cu->position(t), srf->position(KorUVPar(t, 0.3))), 1e-13);
      EXPECT_LT(dist(cv->position(t), srf->position(KorUVPar(0.6, t))), 1e-13);
    }
    KorCgCurve* bad = nullptr;
    // There are just the directions 0 and 1; any other is refused and leaves the pointer null.
    EXPECT_TRUE(srf->extract_isoparametric_curve(2, 0.3, bad).failed());
    EXPECT_EQ(bad, nullptr);
  }
  // a Bezier surface gives Bezier curves
  KorCgBezierSurface bez(
      1, 1, KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(0, 1, 0), Kor3dPoint(1, 1, 1)},
      nullptr, true);
  KorCgCurve* c = nullptr;
  ASSERT_TRUE(bez.extract_isoparametric_curve(1, 0.5, c).ok());
  std::unique_ptr<KorCgCurve> h3(c);
  EXPECT_TRUE(c->isA(KorCgBezierCurve::type_id()));
}

TEST(Surfaces, SettingAWeightMakesTheSurfaceRational) {
  // bilinear-by-quadratic patch, u fastest
  KorArray<Kor3dPoint> pts;
  // The middle column is raised to z = 1, which makes a ridge along v with z = 0.5 at u = 0.5.
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i) pts.append(Kor3dPoint(i, j, i == 1 ? 1.0 : 0.0));
  KorCgBezierSurface s(2, 1, pts, nullptr, true);
  ASSERT_TRUE(s.is_valid());
  ASSERT_FALSE(s.is_rational());
  const Kor3dPoint corner = s.point_at(1.0, 1.0);
  const double middle = s.point_at(0.5, 0.5).z();
  // The weight goes to the middle point of the side v = 0. At (0.5, 0) the factors become 0.25,
  // 1.5 and 0.25, so z grows from 0.5 to 1.5 / 2 = 0.75.
  ASSERT_TRUE(s.set_weight(1, 0, 3.0).ok());
  EXPECT_TRUE(s.is_rational());
  EXPECT_EQ(s.weight(1, 0), 3.0);
  // Weights that were not set start at 1 when the surface turns rational, which keeps the other
  // points in place.
  EXPECT_EQ(s.weight(1, 1), 1.0);
  // every control point keeps its place, and so do the corners
  for (size_t j = 0; j < 2; ++j)
    for (size_t i = 0; i < 3; ++i) EXPECT_LT(dist(s.control_point(i, j), pts[i + 3 * j]), 1e-15) << i << " " << j;
  EXPECT_LT(dist(s.point_at(1.0, 1.0), corner), 1e-15);
  // the heavier point pulls its side of the patch up
  EXPECT_GT(s.point_at(0.5, 0.0).z(), middle);
}

// A flat triangle as a bilinear patch whose side v = 0 or v = 1 collapses to
// a point: the normal there is the limit from inside the patch, the same as
// everywhere else (+z), whichever end of the range the collapsed side takes.
TEST(Surfaces, NormalAtACollapsedSideIsTheLimitFromInside) {
  const KorSbQrtBSpline b(1, {0.0, 1.0}, {2, 2});
  const Kor3dPoint tip(0.5, 1.0, 0.0);
  for (const bool top : {false, true}) {
    // Bottom: (0, 0) - (1, 0) at v = 0, the tip at v = 1; top: the tip at v = 0.
    KorArray<Kor3dPoint> net = top ? KorArray<Kor3dPoint>{tip, tip, Kor3dPoint(0, 2, 0), Kor3dPoint(1, 2, 0)}
                                   : KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), tip, tip};
    const KorCgSplineSurface triangle(b, b, net, nullptr, true);
    Kor3dVector inside;
    // The reference normal is taken in the middle of the patch, where both first partials are
    // non-zero, and is checked itself before it is used.
    ASSERT_TRUE(triangle.normal(KorUVPar(0.4, 0.5), inside));
    ASSERT_LT(dist(inside, Kor3dVector(0, 0, 1)), 1e-12);
    // The two control points of the collapsed side coincide, so the u partial is zero there and
    // the cross product of the first partials gives no direction. The ends and an inner value of u
    // must still agree with the reference.
    for (double u : {0.0, 0.3, 1.0}) {
      Kor3dVector n;
      ASSERT_TRUE(triangle.normal(KorUVPar(u, top ? 0.0 : 1.0), n)) << top << " " << u;
      EXPECT_LT(dist(n, inside), 1e-12) << top << " " << u;
    }
  }
}

TEST(Surfaces, ReverseAndSwapDirections) {
  const KorCgSplineSurface orig = random_bicubic(5);
  KorCgSplineSurface s = orig;
  ASSERT_TRUE(s.reverse_v().ok());
  ASSERT_TRUE(s.swap_uv().ok());
  // After reverse_v the surface at (u, v) is the original at (u, 1 - v); after the swap it is the
  // original at (v, 1 - u). So (0.2, 0.7) maps to (0.7, 0.8). The order of the two calls matters.
  EXPECT_LT(dist(s.position(KorUVPar(0.2, 0.7)), orig.position(KorUVPar(0.7, 0.8))), 1e-13);
  KorCgPlane pl(Kor3dPoint(), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  ASSERT_TRUE(pl.reverse_u().ok());
  // Reversal keeps the range [0, 1], so u = 0 now gives the former end point at u = 1.
  EXPECT_LT(dist(pl.position(KorUVPar(0.0, 0.0)), Kor3dPoint(1, 0, 0)), 1e-15);
}

TEST(Surfaces, BadInputIsRefused) {
  const KorSbQrtBSpline b(1, {0.0, 1.0}, {2, 2});
  KorArray<Kor3dPoint> p{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(0, 1, 0), Kor3dPoint(1, 1, 0)};
  // The zero weight belongs to a corner, and a corner is reached exactly, so the denominator there
  // would be that weight alone.
  KorArray<double> w{1.0, 1.0, 0.0, 1.0};
  EXPECT_FALSE(KorCgSplineSurface(b, b, p, &w, true).is_valid());
  KorArray<Kor3dPoint> three{Kor3dPoint(), Kor3dPoint(), Kor3dPoint()};
  EXPECT_FALSE(KorCgSplineSurface(b, b, three, nullptr, true).is_valid());
  KorArray<Kor3dPoint> nan = p;
  nan[3] = Kor3dPoint(0, std::nan(""), 0);
  KorCgSplineSurface s;
  EXPECT_TRUE(s.set(b, b, nan, nullptr, true).failed());
  EXPECT_TRUE(s.set(b, KorSbQrtBSpline(), p, nullptr, true).failed());
  EXPECT_TRUE(s.set_spl2_map(nullptr).failed());
  KorCgSplineSurface good(b, b, p, nullptr, true);
  EXPECT_TRUE(good.set_weight(0, 0, -1.0).failed());
  EXPECT_TRUE(good.set_control_point(2, 0, Kor3dPoint()).failed());
  // Reading outside the net gives the neutral point, whereas writing outside it fails.
  EXPECT_LT(dist(good.control_point(5, 5), Kor3dPoint()), 1e-15);
  // a degenerate (collapsed) corner still yields a normal from second order terms
  KorArray<Kor3dPoint> tri{Kor3dPoint(0, 0, 0), Kor3dPoint(0, 0, 0), Kor3dPoint(0, 1, 0), Kor3dPoint(1, 1, 0)};
  // The patch is (u * v, v, 0): the u partial vanishes at v = 0, but the mixed partial (1, 0, 0)
  // still gives the direction. The sign is not checked here.
  const KorCgSplineSurface deg(b, b, tri, nullptr, true);
  Kor3dVector n;
  EXPECT_TRUE(deg.normal(KorUVPar(0.0, 0.0), n));
  EXPECT_NEAR(std::fabs(n.z()), 1.0, 1e-12);
}

// A rational net over the bases with every weight 1 except those listed (u
// index, v index), which are 0; points on a gently waved grid.
struct ZeroWeightNet {
  const char* name;
  KorSbQrtBSpline bu, bv;
  std::vector<std::pair<size_t, size_t>> zeros;
  // The expected outcome: true if the denominator stays positive everywhere despite the zeros.
  bool accepted;
};

// Builds the net and returns the result of set() unchanged, so that callers can check refusals as
// well. An empty w0 means weight 1 throughout; otherwise w0 holds nu * nv values with u fastest.
KorResult set_zero_weight_net(KorCgSplineSurface& s, const KorSbQrtBSpline& bu, const KorSbQrtBSpline& bv,
                              const std::vector<std::pair<size_t, size_t>>& zeros, const std::vector<double>& w0) {
  const size_t nu = bu.n_coeff(), nv = bv.n_coeff();
  KorArray<Kor3dPoint> p;
  KorArray<double> w;
  for (size_t j = 0; j < nv; ++j)
    for (size_t i = 0; i < nu; ++i) {
      p.append(Kor3dPoint(double(i), double(j), 0.3 * std::sin(double(i + 2 * j))));
      w.append(w0.empty() ? 1.0 : w0[i + j * nu]);
    }
  // The zeros are written last and override w0. Their indices must lie inside the net, as nothing
  // checks them here.
  for (const auto& z : zeros) w[z.first + z.second * nu] = 0.0;
  return s.set(bu, bv, p, &w, true);
}

// Every breakpoint of a basis with the sides it is evaluated from.
std::vector<std::pair<double, KorEvalLimit>> surface_test_breakpoints(const KorSbQrtBSpline& b) {
  std::vector<std::pair<double, KorEvalLimit>> out;
  const std::vector<double>& bp = b.bp_values();
  // An inner breakpoint is listed twice, as the pieces on its two sides are evaluated separately;
  // the ends have one side each. Breakpoints 0, 0.5, 1 give four entries: 0 right, 0.5 right, 0.5
  // left, 1 left.
  for (size_t a = 0; a < bp.size(); ++a) {
    if (a + 1 < bp.size()) out.emplace_back(bp[a], KorEvalFromRight);
    if (a > 0) out.emplace_back(bp[a], KorEvalFromLeft);
  }
  return out;
}

// Smallest weight coordinate of the homogeneous net (evaluated as a plain
// spline, not through the surface) over the breakpoint pairs.
double smallest_denominator_at_breakpoints(const KorSbQrtBSpline& bu, const KorSbQrtBSpline& bv,
                                           const std::vector<std::pair<size_t, size_t>>& zeros,
                                           const std::vector<double>& w0) {
  const size_t nu = bu.n_coeff(), nv = bv.n_coeff();
  // Four coordinates per coefficient, of which the last is the weight. The others stay 0, because
  // just the denominator is of interest.
  std::vector<double> c(nu * nv * 4, 0.0);
  for (size_t k = 0; k < nu * nv; ++k) c[k * 4 + 3] = w0.empty() ? 1.0 : w0[k];
  for (const auto& z : zeros) c[(z.first + z.second * nu) * 4 + 3] = 0.0;
  const KorSbQrt2Spline h(bu, bv, 4, static_cast<int>(nu * nv), c.data());
  // Starts above any real weight, so the first evaluated pair replaces it.
  double smallest = 1e300;
  for (const auto& u : surface_test_breakpoints(bu))
    for (const auto& v : surface_test_breakpoints(bv)) {
      double out[4];
      EXPECT_TRUE(h.evaluate(u.first, v.first, 0, 0, out, u.second, v.second));
      smallest = std::min(smallest, out[3]);
    }
  return smallest;
}

bool surface_finite_everywhere(const KorCgSplineSurface& s, std::mt19937& gen) {
  auto finite = [](const double* d, int n) {
    for (int i = 0; i < n; ++i)
      if (!std::isfinite(d[i])) return false;
    return true;
  };
  // Order 1 yields the point and the two first partials, three numbers each.
  double out[9];
  // A 0 / 0 can sit at a single parameter pair that random points would practically never hit, so
  // the breakpoint pairs are tried one by one, from both sides.
  for (const auto& u : surface_test_breakpoints(s.basis_u()))
    for (const auto& v : surface_test_breakpoints(s.basis_v()))
      if (!s.evaluate_derivs(u.first, v.first, 1, out, u.second, v.second) || !finite(out, 9)) return false;
  // The generator is passed by reference, so successive surfaces get different sample points.
  std::uniform_real_distribution<double> fu(s.uv_min().u(), s.uv_max().u()), fv(s.uv_min().v(), s.uv_max().v());
  for (int k = 0; k < 40; ++k)
    if (!s.evaluate_derivs(fu(gen), fv(gen), 1, out) || !finite(out, 9)) return false;
  return true;
}

TEST(Surfaces, WeightsZeroThatLeaveAPointOfZeroOverZeroAreRefused) {
  // Where the inner multiplicity equals the degree, one coefficient is reached exactly: index 2 at
  // 0.5 here. If two such lines cross at a point of weight 0, nothing else contributes and the
  // denominator is 0.
  const KorSbQrtBSpline quad_c0(2, {0.0, 0.5, 1.0}, {3, 2, 3});                  // 5 coefficients, C0 at 0.5
  const KorSbQrtBSpline quad_c1(2, {0.0, 0.5, 1.0}, {3, 1, 3});                  // 4 coefficients
  const KorSbQrtBSpline lin3(1, {0.0, 0.5, 1.0}, {2, 1, 2});                     // 3 coefficients, C0 at 0.5
  const KorSbQrtBSpline quad6(2, {0.0, 0.25, 0.5, 0.75, 1.0}, {3, 1, 1, 1, 3});  // 6 coefficients, C1
  const KorSbQrtBSpline cub_c0(3, {0.0, 0.5, 1.0}, {4, 3, 4});                   // 7 coefficients, C0 at 0.5
  // On the line u = 0.5 just row 2 counts, and quad6 at v = 0.5 blends its coefficients 2 and 3.
  // Zeros at both leave nothing, hence the refusal; zeros at 1 and 3 still leave coefficient 2
  // with weight 1.
  const std::vector<ZeroWeightNet> table = {
      {"QuadraticC0LinesCross", quad_c0, quad_c0, {{2, 2}}, false},
      {"BilinearInnerPoint", lin3, lin3, {{1, 1}}, false},
      {"CubicC0LinesCross", cub_c0, cub_c0, {{3, 3}}, false},
      {"MixedDegreesC0LinesCross", quad_c0, cub_c0, {{2, 3}}, false},
      {"StretchAlongAC0Line", quad_c0, quad6, {{2, 2}, {2, 3}}, false},
      {"C0LineMeetsSmoothDirection", quad_c0, quad_c1, {{2, 1}}, true},
      {"TwoApartOnAC0Line", quad_c0, quad6, {{2, 1}, {2, 3}}, true},
      {"SmoothBothWays", quad_c1, quad_c1, {{1, 1}, {2, 2}}, true},
      {"C0LinesCrossBesideTheZero", quad_c0, quad_c0, {{1, 2}, {3, 3}}, true},
  };
  std::mt19937 gen(7);
  for (const ZeroWeightNet& row : table) {
    KorCgSplineSurface s;
    const KorResult r = set_zero_weight_net(s, row.bu, row.bv, row.zeros, {});
    EXPECT_EQ(r.ok(), row.accepted) << row.name << ": " << r.message().c_str();
    EXPECT_EQ(s.is_valid(), row.accepted) << row.name;
    if (row.accepted) {
      EXPECT_TRUE(surface_finite_everywhere(s, gen)) << row.name;
    } else {
      // The message has to name the cause, so that a refusal for some other reason does not pass.
      EXPECT_NE(std::string(r.message().c_str()).find("0 / 0"), std::string::npos) << row.name;
      // the spline function handed over as it is is refused the same way
      KorCgSplineSurface t;
      KorCgSplineSurface good;
      // The net is first accepted with all weights 1 and then changed through its spline function,
      // which bypasses the checks in set().
      ASSERT_TRUE(set_zero_weight_net(good, row.bu, row.bv, {}, {}).ok());
      KorSbQrt2Spline* f = good.get_spl2_map();
      // All four homogeneous coordinates are cleared, since a zero weight with non-zero x, y or z
      // would not be a 0 / 0.
      for (const auto& z : row.zeros)
        for (int k = 0; k < 4; ++k) f->coeff(z.first, z.second, k) = 0.0;
      EXPECT_TRUE(t.set_spl2_map(f).failed()) << row.name;
      EXPECT_FALSE(t.is_valid()) << row.name;
    }
  }
}

// Random bases (degrees 1 to 3, inner multiplicities up to the degree, so C0
// lines where they reach it), random positive weights and a few inner weights
// 0, single or side by side. Every accepted surface evaluates finitely at every
// breakpoint pair and at random points; every refused one has a breakpoint
// pair where the homogeneous net's weight coordinate, evaluated on its own,
// is 0.
TEST(Surfaces, GeneratedZeroWeightNetsAreAcceptedExactlyWhenTheyStayFinite) {
  int accepted = 0, refused = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    // Every seed gets a generator of its own, so a reported seed reproduces its net without the
    // ones before it. Bases, weights and zeros are drawn from it in turn, so reordering the draws
    // changes all the nets.
    std::mt19937 gen(seed);
    auto basis = [&gen]() {
      const int p = 1 + static_cast<int>(gen() % 3);
      const int inner = 1 + static_cast<int>(gen() % 3);
      std::vector<double> bp{0.0};
      std::vector<int> m{p + 1};
      for (int k = 0; k < inner; ++k) {
        // Steps lie between 0.2 and 0.9, which keeps the breakpoints strictly increasing.
        bp.push_back(bp.back() + 0.2 + 0.1 * (gen() % 8));
        // Half of the draws force the multiplicity p, so that C0 lines are frequent enough to
        // produce refusals; the rest range from 1 to p.
        m.push_back(gen() % 2 ? p : 1 + static_cast<int>(gen() % p));
      }
      bp.push_back(bp.back() + 0.5);
      m.push_back(p + 1);
      return KorSbQrtBSpline(p, bp.size(), bp.data(), m.data());
    };
    const KorSbQrtBSpline bu = basis(), bv = basis();
    ASSERT_TRUE(bu.is_valid() && bv.is_valid()) << "seed " << seed;
    const size_t nu = bu.n_coeff(), nv = bv.n_coeff();
    std::vector<double> w0(nu * nv);
    std::uniform_real_distribution<double> fw(0.5, 2.0);
    for (double& w : w0) w = fw(gen);
    std::vector<std::pair<size_t, size_t>> zeros;
    const int n_zero = 1 + static_cast<int>(gen() % 3);
    for (int k = 0; k < n_zero; ++k) {
      // Picks an index from 1 to nu - 2, so the border of the net keeps positive weights. The
      // smallest basis, degree 1 with one simple inner breakpoint, has 3 coefficients, so the
      // modulus is at least 1.
      size_t i = 1 + gen() % (nu - 2), j = 1 + gen() % (nv - 2);
      if (k > 0 && gen() % 2) {  // beside the previous one
        // Moves 0 or 1 step on from the previous zero and stops at the last inner index. Two steps
        // of 0 repeat the point, which merely sets the same weight to 0 again.
        i = std::min(nu - 2, zeros.back().first + gen() % 2);
        j = std::min(nv - 2, zeros.back().second + gen() % 2);
      }
      zeros.emplace_back(i, j);
    }
    KorCgSplineSurface s;
    const KorResult r = set_zero_weight_net(s, bu, bv, zeros, w0);
    // A second opinion that does not go through the surface class: the decision made by set() is
    // compared with the denominator itself.
    const double smallest = smallest_denominator_at_breakpoints(bu, bv, zeros, w0);
    if (r.ok()) {
      ++accepted;
      // The two limits leave a gap: a smallest weight between 1e-12 and 1e-9 fails the test
      // whichever way the surface was judged, so a borderline net cannot pass unnoticed.
      EXPECT_GT(smallest, 1e-9) << "seed " << seed;
      EXPECT_TRUE(surface_finite_everywhere(s, gen)) << "seed " << seed;
    } else {
      ++refused;
      EXPECT_LT(smallest, 1e-12) << "seed " << seed << ": " << r.message().c_str();
    }
  }
  // the generator reaches both outcomes
  EXPECT_GT(accepted, 30);
  // Without these minimum counts, a change to the generator could leave one branch untested and
  // the test would still pass.
  EXPECT_GT(refused, 30);
}

}  // namespace
