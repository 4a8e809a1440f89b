// Tests of the global closest point on surfaces against dense sampling: wavy
// bicubic nets (the benchmark's kind), surfaces with a C0 crease, a rational
// cylinder, surfaces changed between calls and more surfaces than the search
// keeps at hand; and answers that would not be finite, which fail.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "KelCgDist.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"

namespace {

// A wavy bicubic n x n net over [0, 1]^2 with noise (fixed seed).
KorCgSplineSurface wavy_net(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> noise(-0.05, 0.05);
  KorArray<Kor3dPoint> pts;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const double x = i / (n - 1.0), y = j / (n - 1.0);
      pts.append(Kor3dPoint(x + noise(gen), y + noise(gen), 0.2 * std::sin(3.0 * x) * std::cos(2.0 * y) + noise(gen)));
    }
  const KorSbQrtBSpline b(3, KorInterval(0.0, 1.0), static_cast<size_t>(n - 2), 1);
  return KorCgSplineSurface(b, b, pts, nullptr, true);
}

// A bicubic surface with a C0 crease along u = 0.5 (breakpoint of
// multiplicity 3): a ridge or a valley of the given slope, with noise.
KorCgSplineSurface creased(unsigned seed, double slope) {
  const KorSbQrtBSpline bu(3, {0.0, 0.5, 1.0}, {4, 3, 4}), bv(3, KorInterval(0.0, 1.0), 4, 1);
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> noise(-0.03, 0.03);
  KorArray<Kor3dPoint> pts;
  const int nu = 7, nv = 6;
  const double xs[nu] = {0.0, 1.0 / 6, 2.0 / 6, 0.5, 4.0 / 6, 5.0 / 6, 1.0};
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) {
      const double x = xs[i], y = j / (nv - 1.0);
      pts.append(
          Kor3dPoint(x, y + noise(gen), slope * (0.5 - std::fabs(x - 0.5)) + 0.1 * std::sin(4 * y) + noise(gen)));
    }
  return KorCgSplineSurface(bu, bv, pts, nullptr, true);
}

// The nearest of (n + 1)^2 samples of the surface: never nearer than the
// true closest point.
double sampled_distance(const KorCgSurface& s, const Kor3dPoint& p, int n) {
  const KorUVPar lo = s.uv_min(), hi = s.uv_max();
  double best = INFINITY;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const KorUVPar uv(lo.u() + (hi.u() - lo.u()) * i / n, lo.v() + (hi.v() - lo.v()) * j / n);
      best = std::min(best, s.position(uv).distance(p));
    }
  return best;
}

void expect_no_sample_nearer(const KorCgSurface& s, const Kor3dPoint& p, int n, const char* what, int k) {
  KorUVPar uv;
  double d = -1.0;
  Kor3dPoint foot;
  ASSERT_TRUE(KelCgSrfDistPt(&s, p, 1e-9, uv, d, &foot).ok()) << what << " " << k;
  EXPECT_NEAR(s.position(uv).distance(p), d, 1e-12) << what << " " << k;
  EXPECT_NEAR(foot.distance(s.position(uv)), 0.0, 1e-12);
  const double sampled = sampled_distance(s, p, n);
  EXPECT_LE(d, sampled + 1e-9) << what << " case " << k << ": found " << d << ", a sample is at " << sampled;
  EXPECT_GT(d, sampled - 2e-3) << what << " case " << k;
}

TEST(KelCgSrfDistPtGlobal, WavyNetsAgreeWithDenseSampling) {
  const KorCgSplineSurface s = wavy_net(20, 20240611);
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> par(0.0, 1.0), off(-0.3, 0.3), far(-1.0, 2.0);
  for (int k = 0; k < 60; ++k) {
    // Near the surface along its normal, and anywhere around it.
    const KorUVPar uv(par(gen), par(gen));
    Kor3dVector n;
    ASSERT_TRUE(s.normal(uv, n));
    expect_no_sample_nearer(s, s.position(uv) + n * off(gen), 150, "near", k);
    expect_no_sample_nearer(s, Kor3dPoint(far(gen), far(gen), far(gen)), 150, "far", k);
  }
}

TEST(KelCgSrfDistPtGlobal, CreasedSurfacesAreSearchedOnBothSidesOfTheCrease) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> x(-0.2, 1.2), z(-0.6, 0.9);
  int k = 0;
  for (double slope : {2.0, -2.0, 0.8, -0.8})
    for (unsigned seed = 1; seed <= 3; ++seed) {
      const KorCgSplineSurface s = creased(seed, slope);
      for (int i = 0; i < 10; ++i, ++k)
        expect_no_sample_nearer(s, Kor3dPoint(x(gen), x(gen), z(gen)), 150, "crease", k);
    }
}

TEST(KelCgSrfDistPtGlobal, RationalCylinderHasTheClosedForm) {
  // Quarter cylinder of radius 2 around the z axis, 0 <= z <= 3.
  const KorSbQrtBSpline bu(2, {0.0, 1.0}, {3, 3}), bv(1, {0.0, 1.0}, {2, 2});
  const double w = std::sqrt(0.5);
  KorArray<Kor3dPoint> pts;
  KorArray<double> weights;
  for (double z : {0.0, 3.0}) {
    pts.append(Kor3dPoint(2, 0, z));
    pts.append(Kor3dPoint(2, 2, z));
    pts.append(Kor3dPoint(0, 2, z));
    weights.append(1.0);
    weights.append(w);
    weights.append(1.0);
  }
  const KorCgSplineSurface cyl(bu, bv, pts, &weights, true);
  for (double r : {0.5, 1.9, 2.5, 7.0})
    for (double angle : {0.1, 0.7, 1.4}) {
      const Kor3dPoint p(r * std::cos(angle), r * std::sin(angle), 1.2);
      KorUVPar uv;
      double d;
      ASSERT_TRUE(KelCgSrfDistPt(&cyl, p, 1e-9, uv, d).ok());
      EXPECT_NEAR(d, std::fabs(r - 2.0), 1e-9) << r << " " << angle;
      EXPECT_NEAR(uv.v(), 0.4, 1e-9);
    }
}

TEST(KelCgSrfDistPtGlobal, AChangedSurfaceIsSearchedAsItIsNow) {
  KorCgSplineSurface s = wavy_net(8, 5);
  const Kor3dPoint p(0.5, 0.5, 3.0);
  KorUVPar uv;
  double before = 0.0, after = 0.0;
  ASSERT_TRUE(KelCgSrfDistPt(&s, p, 1e-9, uv, before).ok());
  // Lift one inner control point far towards the point: the surface now
  // comes much closer.
  ASSERT_TRUE(s.set_control_point(4, 4, Kor3dPoint(0.55, 0.55, 2.5)).ok());
  ASSERT_TRUE(KelCgSrfDistPt(&s, p, 1e-9, uv, after).ok());
  EXPECT_LT(after, before - 0.1);
  EXPECT_LE(after, sampled_distance(s, p, 300) + 1e-9);
  // And back.
  ASSERT_TRUE(s.transform(Kor3dTransform::translation(Kor3dVector(0, 0, -10))).ok());
  ASSERT_TRUE(KelCgSrfDistPt(&s, p, 1e-9, uv, after).ok());
  EXPECT_LE(after, sampled_distance(s, p, 300) + 1e-9);
  EXPECT_GT(after, 9.0);
}

TEST(KelCgSrfDistPtGlobal, ManySurfacesInTurn) {
  std::vector<KorCgSplineSurface> surfaces;
  for (unsigned seed = 0; seed < 7; ++seed) surfaces.push_back(wavy_net(6 + static_cast<int>(seed), seed));
  std::mt19937 gen(9);
  std::uniform_real_distribution<double> x(-0.3, 1.3);
  for (int round = 0; round < 3; ++round)
    for (std::size_t k = 0; k < surfaces.size(); ++k)
      expect_no_sample_nearer(surfaces[k], Kor3dPoint(x(gen), x(gen), x(gen)), 150, "turn", static_cast<int>(k));
}

TEST(KelCgDistPt, AnswersThatAreNotFiniteFail) {
  // Squared distances overflow: a point far out, or a surface far out.
  const KorCgSplineSurface s = wavy_net(6, 1);
  const Kor3dPoint far(1e200, 0.0, 0.0);
  KorUVPar uv(7, 7);
  double d = 7.0;
  EXPECT_TRUE(KelCgSrfDistPt(&s, far, 1e-9, uv, d).failed());
  EXPECT_TRUE(KelCgSrfDistPt(&s, far, 1e-9, uv, d, KorUVPar(0.5, 0.5)).failed());
  EXPECT_EQ(d, 7.0);
  EXPECT_EQ(uv, KorUVPar(7, 7));
  KorArray<Kor3dPoint> net;
  s.get_control_points(net);
  for (std::size_t k = 0; k < net.size(); ++k) net[k] = Kor3dPoint(net[k].vector() * 1e200);
  const KorCgSplineSurface huge(s.basis_u(), s.basis_v(), net, nullptr, true);
  ASSERT_TRUE(huge.is_valid());
  EXPECT_TRUE(KelCgSrfDistPt(&huge, Kor3dPoint(0, 0, 0), 1e-9, uv, d).failed());
  EXPECT_EQ(d, 7.0);

  KorArray<Kor3dPoint> pts;
  for (int i = 0; i < 4; ++i) pts.append(Kor3dPoint(i, 0, 0));
  const KorCgSplineCurve line(KorSbQrtBSpline(3, {0.0, 1.0}, {4, 4}), pts);
  double t = 7.0;
  EXPECT_TRUE(KelCgCrvDistPt(&line, far, 1e-9, t, d).failed());
  EXPECT_TRUE(KelCgCrvDistPt(&line, far, 1e-9, t, d, 0.5).failed());
  EXPECT_EQ(t, 7.0);
  EXPECT_EQ(d, 7.0);
  // A point near the edge of the model space is answered.
  ASSERT_TRUE(KelCgCrvDistPt(&line, Kor3dPoint(9e5, 0, 0), 1e-9, t, d).ok());
  EXPECT_DOUBLE_EQ(t, 1.0);
}

// Points beyond the model space (radius 1e6 about the origin) are refused by
// every closest-point entry before any search: far enough out, the squared
// distances overflowed and the cell search cast the parameter that came of
// them to an integer. A point just inside is still answered.
TEST(KelCgDistPt, PointsOutsideTheModelSpaceAreRefused) {
  const KorCgSplineSurface s = wavy_net(6, 3);
  KorArray<Kor3dPoint> pts;
  for (int i = 0; i < 4; ++i) pts.append(Kor3dPoint(i, 0.1 * i * i, 0));
  const KorCgSplineCurve curve(KorSbQrtBSpline(3, {0.0, 1.0}, {4, 4}), pts);
  struct Row {
    const char* name;
    Kor3dPoint point;
    bool answered;
  };
  const Row rows[] = {
      {"JustInside", Kor3dPoint(0.0, -9.99e5, 0.0), true},
      {"DiagonalInside", Kor3dPoint(5e5, 5e5, 5e5), true},
      {"JustOutside", Kor3dPoint(0.0, 0.0, 1.0001e6), false},
      {"DiagonalOutside", Kor3dPoint(6e5, 6e5, 6e5), false},
      {"Far", Kor3dPoint(1e200, 0.0, 0.0), false},
      {"FarBelow", Kor3dPoint(0.0, -1e250, 3.0), false},
      {"LargestDoubles", Kor3dPoint(1.7e308, 1.7e308, -1.7e308), false},
  };
  for (const Row& row : rows) {
    KorUVPar uv(7, 7);
    double d = 7.0, t = 7.0;
    const KorResult results[] = {
        KelCgSrfDistPt(&s, row.point, 1e-9, uv, d),
        KelCgSrfDistPt(&s, row.point, 1e-9, uv, d, KorUVPar(0.5, 0.5)),
        KelCgCrvDistPt(&curve, row.point, 1e-9, t, d),
        KelCgCrvDistPt(&curve, row.point, 1e-9, t, d, 0.5),
    };
    for (const KorResult& r : results) {
      EXPECT_EQ(r.ok(), row.answered) << row.name << ": " << r.message().c_str();
      if (!row.answered)
        EXPECT_NE(std::string(r.message().c_str()).find("outside the model space"), std::string::npos) << row.name;
    }
    if (!row.answered) {
      EXPECT_EQ(uv, KorUVPar(7, 7)) << row.name;
      EXPECT_EQ(t, 7.0) << row.name;
      EXPECT_EQ(d, 7.0) << row.name;
    } else {
      EXPECT_NEAR(d, row.point.distance(curve.position(t)), 1e-6 * d) << row.name;
    }
  }
}

}  // namespace
