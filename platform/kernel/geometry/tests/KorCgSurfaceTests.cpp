// Tests of the surface classes: planes, the two control-point orders of the
// constructors, rational surfaces (a cylinder patch exact to 1e-12, partials
// against finite differences, the rational grid), normals, isoparametric
// curves, reversal and exchange of directions, a weight that makes a surface
// rational, and bad input.
#include "KelCg.h"
#include "KorGeometryTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using geomtest::dist;

// Quarter cylinder of radius 2 around the z axis, height 3: rational quadratic
// in u, linear in v.
KorCgSplineSurface quarter_cylinder() {
  const double s = std::sqrt(0.5);
  KorArray<Kor3dPoint> p;
  KorArray<double> w;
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
  const KorSbQrtBSpline b(3, {0.0, 0.5, 1.0}, {4, 1, 4});
  const std::vector<double> c = geomtest::random_values(25 * 3, seed);
  KorArray<Kor3dPoint> p;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i)
      p.append(Kor3dPoint(i + 0.2 * c[(i + 5 * j) * 3], j + 0.2 * c[(i + 5 * j) * 3 + 1], c[(i + 5 * j) * 3 + 2]));
  return KorCgSplineSurface(b, b, p, nullptr, true);
}

TEST(Surfaces, PlaneEvaluationAndRange) {
  const KorInterval ur(-1.0, 2.0);
  const KorCgPlane pl(Kor3dPoint(0, 0, 1), Kor3dVector(1, 0, 0), Kor3dVector(0, 2, 0), &ur, nullptr);
  ASSERT_TRUE(pl.is_valid());
  EXPECT_EQ(pl.uv_min().u(), -1.0);
  EXPECT_EQ(pl.uv_max().v(), 1.0);
  EXPECT_LT(dist(pl.position(KorUVPar(0.5, 0.5)), Kor3dPoint(0.5, 1, 1)), 1e-15);
  EXPECT_LT(dist(pl.normal(KorUVPar(0.2, 0.3)), Kor3dVector(0, 0, 1)), 1e-15);
  KorCgCurve* iso = nullptr;
  ASSERT_TRUE(pl.extract_isoparametric_curve(1, 0.5, iso).ok());
  std::unique_ptr<KorCgCurve> hold(iso);
  EXPECT_EQ(iso->start_param(), -1.0);
  EXPECT_LT(dist(iso->position(2.0), Kor3dPoint(2, 1, 1)), 1e-15);
  EXPECT_FALSE(KorCgPlane(Kor3dPoint(), Kor3dVector(1, 0, 0), Kor3dVector(2, 0, 0)).is_valid());
}

TEST(Surfaces, ConstructorOrdersOfControlPoints) {
  // 3 x 2 net: point (i, j) = (i, j, i * 10 + j)
  KorArray<Kor3dPoint> ufast, umajor;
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
  b.get_control_points(back, false);
  for (size_t k = 0; k < back.size(); ++k) EXPECT_LT(dist(back[k], umajor[k]), 1e-15);
  KorArray<KorArray<Kor3dPoint>> net(3);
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
      Kor3dVector n;
      ASSERT_TRUE(cyl.normal(uv, n));
      // the normal of the cylinder is radial
      EXPECT_LT((n * Kor3dVector(p.x(), p.y(), 0)).length(), 1e-12);
    }
  KorCgSurfaceJet jet;
  const KorUVPar uv(0.37, 0.6);
  cyl.evaluate_jet(uv, jet, 3);
  const double h = 1e-5;
  for (int total = 0; total <= 2; ++total)
    for (int j = 0; j <= total; ++j) {
      const int i = total - j;
      KorCgSurfaceJet pu, mu, pv, mv;
      cyl.evaluate_jet(KorUVPar(uv.u() + h, uv.v()), pu, 3);
      cyl.evaluate_jet(KorUVPar(uv.u() - h, uv.v()), mu, 3);
      cyl.evaluate_jet(KorUVPar(uv.u(), uv.v() + h), pv, 3);
      cyl.evaluate_jet(KorUVPar(uv.u(), uv.v() - h), mv, 3);
      auto get = [&](const KorCgSurfaceJet& J, int a, int b) {
        return (a == 0 && b == 0) ? J.position().vector() : J.partial(a, b);
      };
      const Kor3dVector fu = (get(pu, i, j) - get(mu, i, j)) / (2 * h);
      const Kor3dVector fv = (get(pv, i, j) - get(mv, i, j)) / (2 * h);
      EXPECT_LT(dist(jet.partial(i + 1, j), fu), 2e-5) << i << j;
      EXPECT_LT(dist(jet.partial(i, j + 1), fv), 2e-5) << i << j;
    }
}

TEST(Surfaces, GridOfRationalSurfaceMatchesPoints) {
  const KorCgSplineSurface cyl = quarter_cylinder();
  const double us[] = {0.0, 0.2, 0.5, 0.9, 1.0};
  const double vs[] = {0.0, 0.4, 1.0};
  const KorSbGridBasis gu(cyl.basis_u(), us, 5, 1), gv(cyl.basis_v(), vs, 3, 1);
  double P[45], Du[45], Dv[45];
  ASSERT_TRUE(cyl.evaluate_grid(gu, gv, P, Du, Dv).ok());
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 5; ++i) {
      Kor3dPoint p;
      Kor3dVector du, dv;
      cyl.evaluate(KorUVPar(us[i], vs[j]), &p, &du, &dv);
      const int k = (i + 5 * j) * 3;
      EXPECT_LT(dist(Kor3dPoint(P[k], P[k + 1], P[k + 2]), p), 1e-13);
      EXPECT_LT(dist(Kor3dVector(Du[k], Du[k + 1], Du[k + 2]), du), 1e-12);
      EXPECT_LT(dist(Kor3dVector(Dv[k], Dv[k + 1], Dv[k + 2]), dv), 1e-12);
    }
}

TEST(Surfaces, IsoparametricCurvesLieOnTheSurface) {
  const KorCgSplineSurface s = random_bicubic(3);
  const KorCgSplineSurface cyl = quarter_cylinder();
  for (const KorCgControlPointSurface* srf :
       {static_cast<const KorCgControlPointSurface*>(&s), static_cast<const KorCgControlPointSurface*>(&cyl)}) {
    KorCgCurve* cu = nullptr;
    KorCgCurve* cv = nullptr;
    ASSERT_TRUE(srf->extract_isoparametric_curve(1, 0.3, cu).ok());
    ASSERT_TRUE(srf->extract_isoparametric_curve(0, 0.6, cv).ok());
    std::unique_ptr<KorCgCurve> h1(cu), h2(cv);
    EXPECT_EQ(cu->is_rational(), srf->is_rational());
    for (double t : {0.0, 0.45, 1.0}) {
      EXPECT_LT(dist(cu->position(t), srf->position(KorUVPar(t, 0.3))), 1e-13);
      EXPECT_LT(dist(cv->position(t), srf->position(KorUVPar(0.6, t))), 1e-13);
    }
    KorCgCurve* bad = nullptr;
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
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i) pts.append(Kor3dPoint(i, j, i == 1 ? 1.0 : 0.0));
  KorCgBezierSurface s(2, 1, pts, nullptr, true);
  ASSERT_TRUE(s.is_valid());
  ASSERT_FALSE(s.is_rational());
  const Kor3dPoint corner = s.point_at(1.0, 1.0);
  const double middle = s.point_at(0.5, 0.5).z();
  ASSERT_TRUE(s.set_weight(1, 0, 3.0).ok());
  EXPECT_TRUE(s.is_rational());
  EXPECT_EQ(s.weight(1, 0), 3.0);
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
    ASSERT_TRUE(triangle.normal(KorUVPar(0.4, 0.5), inside));
    ASSERT_LT(dist(inside, Kor3dVector(0, 0, 1)), 1e-12);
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
  EXPECT_LT(dist(s.position(KorUVPar(0.2, 0.7)), orig.position(KorUVPar(0.7, 0.8))), 1e-13);
  KorCgPlane pl(Kor3dPoint(), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  ASSERT_TRUE(pl.reverse_u().ok());
  EXPECT_LT(dist(pl.position(KorUVPar(0.0, 0.0)), Kor3dPoint(1, 0, 0)), 1e-15);
}

TEST(Surfaces, BadInputIsRefused) {
  const KorSbQrtBSpline b(1, {0.0, 1.0}, {2, 2});
  KorArray<Kor3dPoint> p{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(0, 1, 0), Kor3dPoint(1, 1, 0)};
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
  EXPECT_LT(dist(good.control_point(5, 5), Kor3dPoint()), 1e-15);
  // a degenerate (collapsed) corner still yields a normal from second order terms
  KorArray<Kor3dPoint> tri{Kor3dPoint(0, 0, 0), Kor3dPoint(0, 0, 0), Kor3dPoint(0, 1, 0), Kor3dPoint(1, 1, 0)};
  const KorCgSplineSurface deg(b, b, tri, nullptr, true);
  Kor3dVector n;
  EXPECT_TRUE(deg.normal(KorUVPar(0.0, 0.0), n));
  EXPECT_NEAR(std::fabs(n.z()), 1.0, 1e-12);
}

}  // namespace
