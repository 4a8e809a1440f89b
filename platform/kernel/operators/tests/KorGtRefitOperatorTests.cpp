// The refit operator: a plane refitted along -z onto a cylinder and a
// perturbed cylinder patch refitted normally lie on the cylinder within the
// tolerance (distance to the axis measured independently); kept boundary
// rows keep the cross tangents; along two directions onto a polynomial hill
// the result lies on the hill and its corners where the general line/surface
// intersection puts the source corners' lines;
// targets beyond the maximum distance, too few hits and bad inputs give no
// result; on generated targets, sources and directions the reported deviation
// is no smaller than the distance measured on a grid denser than the checks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "KelCgDist.h"
#include "KorBrFace.h"
#include "KorCgSplineSurface.h"
#include "KorGtRefitOperator.h"

namespace {
constexpr double kRefitRadius = 5.0;

// A quarter cylinder about the x axis, x in [0, 10], y and z >= 0.
KorCgSplineSurface RefitCylinder() {
  const KorSbQrtBSpline u(1, {0.0, 1.0}, {2, 2});
  const KorSbQrtBSpline v(2, {0.0, 1.0}, {3, 3});
  const double w = std::sqrt(0.5), r = kRefitRadius;
  KorArray<Kor3dPoint> points;
  KorArray<double> weights;
  for (auto [y, z, wt] : {std::tuple{r, 0.0, 1.0}, std::tuple{r, r, w}, std::tuple{0.0, r, 1.0}})
    for (double x : {0.0, 10.0}) {
      points.push_back(Kor3dPoint(x, y, z));
      weights.push_back(wt);
    }
  return KorCgSplineSurface(u, v, points, &weights, true);
}

// Bicubic patch over x in [1, 9], y in [0.5, 3.5] at height z(x, y).
template <class Height>
KorCgSplineSurface RefitPatch(const Height& z) {
  const KorSbQrtBSpline b(3, {0.0, 1.0}, {4, 4});
  KorArray<Kor3dPoint> poles;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      const double x = 1.0 + 8.0 * i / 3.0, y = 0.5 + 3.0 * j / 3.0;
      poles.push_back(Kor3dPoint(x, y, z(x, y)));
    }
  return KorCgSplineSurface(b, b, poles, nullptr, true);
}

double RefitDistanceToCylinder(const KorCgSurface& s) {
  double m = 0.0;
  for (int j = 0; j <= 60; ++j)
    for (int i = 0; i <= 60; ++i) {
      const Kor3dPoint p = s.position(KorUVPar(i / 60.0, j / 60.0));
      m = std::max(m, std::fabs(std::hypot(p.y(), p.z()) - kRefitRadius));
    }
  return m;
}

std::unique_ptr<KorCgSurface> RefitResult(KorGtRefitOperator& op) {
  KorCgEntity* e = nullptr;
  op.get_result(e);
  return std::unique_ptr<KorCgSurface>(dynamic_cast<KorCgSurface*>(e));
}
}  // namespace

TEST(KorGtRefit, PlaneAlongMinusZLiesOnTheCylinder) {
  const KorCgSplineSurface cylinder = RefitCylinder();
  const KorCgSplineSurface plane = RefitPatch([](double, double) { return 8.0; });
  KorGtRefitOperator op(false, Kor3dDirection(0, 0, -1), false, 0.0, 0.005);
  op.use_deviation_tolerance(true);
  op.set_tolerance(1e-3);
  op.add_projection_target(&cylinder);
  op.set_source_model(&plane);
  const KorResult r = op.perform_operation();
  ASSERT_TRUE(r.normal()) << r.message().c_str();
  auto result = RefitResult(op);
  ASSERT_NE(result, nullptr);
  const double measured = RefitDistanceToCylinder(*result);
  EXPECT_LE(measured, 1e-3);
  Kor3dPoint p, q;
  double deviation = 1.0;
  ASSERT_TRUE(op.get_deviation(p, q, deviation).ok());
  EXPECT_LE(deviation, 1e-3);
  // The projection is vertical: x and y of the source stay at the corners.
  const Kor3dPoint corner = result->position(KorUVPar(1.0, 1.0));
  EXPECT_NEAR(corner.x(), 9.0, 1e-3);
  EXPECT_NEAR(corner.y(), 3.5, 1e-3);
}

TEST(KorGtRefit, PerturbedPatchRefitNormallyLiesOnTheCylinder) {
  const KorCgSplineSurface cylinder = RefitCylinder();
  const KorCgSplineSurface near =
      RefitPatch([](double x, double y) { return std::sqrt(kRefitRadius * kRefitRadius - y * y) + 0.2 * std::sin(x); });
  KorGtRefitOperator op(true, Kor3dDirection(), false, 0.0, 0.005);
  op.use_deviation_tolerance(true);
  op.set_tolerance(1e-3);
  op.add_projection_target(&cylinder);
  op.set_source_model(&near);
  ASSERT_TRUE(op.perform_operation().normal());
  auto result = RefitResult(op);
  ASSERT_NE(result, nullptr);
  EXPECT_LE(RefitDistanceToCylinder(*result), 1e-3);
  EXPECT_GT(RefitDistanceToCylinder(near), 0.1);
}

TEST(KorGtRefit, AlongDirectionsOntoAPolynomialHillLiesOnIt) {
  // A two-span bicubic hill over [0, 12] x [-1, 5].
  const KorSbQrtBSpline b(3, {0.0, 0.5, 1.0}, {4, 1, 4});
  KorArray<Kor3dPoint> poles;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) {
      const double x = 12.0 * i / 4.0, y = -1.0 + 6.0 * j / 4.0;
      poles.push_back(Kor3dPoint(x, y, 1.0 + 0.6 * std::sin(0.7 * x) * std::cos(0.9 * y)));
    }
  const KorCgSplineSurface hill(b, b, poles, nullptr, true);
  const KorCgSplineSurface plane = RefitPatch([](double, double) { return 8.0; });
  for (const Kor3dVector& d : {Kor3dVector(0, 0, -1), Kor3dVector(0.2, 0.1, -1)}) {
    KorGtRefitOperator op(false, Kor3dDirection(d), false, 0.0, 0.005);
    op.use_deviation_tolerance(true);
    op.set_tolerance(1e-3);
    op.add_projection_target(&hill);
    op.set_source_model(&plane);
    const KorResult r = op.perform_operation();
    ASSERT_TRUE(r.normal()) << r.message().c_str();
    const std::unique_ptr<KorCgSurface> result = RefitResult(op);
    ASSERT_NE(result, nullptr);
    double off = 0.0;
    for (int j = 0; j <= 24; ++j)
      for (int i = 0; i <= 24; ++i) {
        KorUVPar foot;
        double distance = 1.0;
        ASSERT_TRUE(KelCgSrfDistPt(&hill, result->position(KorUVPar(i / 24.0, j / 24.0)), 1e-10, foot, distance).ok());
        off = std::max(off, distance);
      }
    EXPECT_LE(off, 1e-3) << d.x();
    // The corners land where the general line/surface intersection puts
    // the source corners' lines.
    for (const KorUVPar& uv : {KorUVPar(0, 0), KorUVPar(1, 0), KorUVPar(0, 1), KorUVPar(1, 1)}) {
      KorArray<KelCgLineSrfHit> hits;
      ASSERT_TRUE(KelCgSrfIntersectLine(&hill, Kor3dLine(plane.position(uv), d), 1e-10, hits).ok());
      ASSERT_EQ(hits.size(), 1u);
      EXPECT_LT((result->position(uv) - hits[0].point).length(), 1e-3) << d.x();
    }
  }
}

TEST(KorGtRefit, C1OnTheUMaxEdgeKeepsTheCrossTangents) {
  const KorCgSplineSurface cylinder = RefitCylinder();
  const KorCgSplineSurface plane = RefitPatch([](double, double) { return 8.0; });
  KorGtRefitOperator op(false, Kor3dDirection(0, 0, -1), false, 0.0, 0.005);
  op.use_deviation_tolerance(true);
  op.set_tolerance(1e-2);
  op.add_projection_target(&cylinder);
  op.set_source_model(&plane);
  ASSERT_TRUE(op.set_boundary_condition(2, KorCg::C1).ok());
  ASSERT_TRUE(op.perform_operation().ok());
  auto result = RefitResult(op);
  ASSERT_NE(result, nullptr);
  for (int i = 0; i <= 20; ++i) {
    const KorUVPar uv(1.0, i / 20.0);
    Kor3dPoint a, b;
    Kor3dVector au, av, bu, bv;
    plane.evaluate(uv, &a, &au, &av);
    result->evaluate(uv, &b, &bu, &bv);
    EXPECT_LT((a - b).length(), 1e-10);
    EXPECT_LT((au - bu).length(), 1e-9);
  }
}

TEST(KorGtRefit, TargetsBeyondTheMaximumDistanceAndTooFewHitsGiveNoResult) {
  const KorCgSplineSurface cylinder = RefitCylinder();
  const KorCgSplineSurface plane = RefitPatch([](double, double) { return 30.0; });
  for (auto [use, distance, fraction, found] :
       {std::tuple{true, 10.0, 0.005, false}, std::tuple{false, 10.0, 0.005, true}, std::tuple{true, 40.0, 0.005, true},
        std::tuple{false, 0.0, 1.5, false}}) {
    KorGtRefitOperator op(false, Kor3dDirection(0, 0, -1), use, distance, fraction);
    op.add_projection_target(&cylinder);
    op.set_source_model(&plane);
    EXPECT_EQ(op.perform_operation().ok(), found) << use << " " << distance << " " << fraction;
    KorCgEntity* e = nullptr;
    EXPECT_EQ(op.get_result(e).ok(), found);
    delete e;
  }
}

TEST(KorGtRefit, BadInputsFail) {
  const KorCgSplineSurface cylinder = RefitCylinder();
  const KorCgSplineSurface plane = RefitPatch([](double, double) { return 8.0; });
  KorGtRefitOperator none(true, Kor3dDirection(), false, 0.0, 0.005);
  EXPECT_TRUE(none.perform_operation().failed());
  none.set_source_model(&plane);
  EXPECT_TRUE(none.perform_operation().failed());  // no target
  KorGtRefitOperator nan(true, Kor3dDirection(), true, std::nan(""), 0.005);
  nan.add_projection_target(&cylinder);
  nan.set_source_model(&plane);
  EXPECT_TRUE(nan.perform_operation().failed());
  EXPECT_TRUE(nan.set_boundary_condition(0, KorCg::C0).failed());
}

namespace {
// A seeded height field: three waves, z(x, y) = sum a sin(f x + p) cos(g y - p).
struct RefitWaves {
  double w[3][4];
  RefitWaves(std::mt19937& rng, double amplitude) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (auto& k : w) {
      k[0] = amplitude * unit(rng);
      k[1] = 0.2 + 0.6 * unit(rng);
      k[2] = 0.2 + 0.6 * unit(rng);
      k[3] = 6.3 * unit(rng);
    }
  }
  double operator()(double x, double y) const {
    double z = 0.0;
    for (const auto& k : w) z += k[0] * std::sin(k[1] * x + k[3]) * std::cos(k[2] * y - k[3]);
    return z;
  }
};

// A bicubic surface of n x n poles over [lo, hi] x [lo, hi] at the height z.
template <class Height>
KorCgSplineSurface RefitHeightField(int n, double lo, double hi, const Height& z) {
  const KorSbQrtBSpline b(3, KorInterval(0.0, 1.0), n - 2, 1);  // n - 2 breakpoints: n poles
  KorArray<Kor3dPoint> poles;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const double x = lo + (hi - lo) * i / (n - 1), y = lo + (hi - lo) * j / (n - 1);
      poles.push_back(Kor3dPoint(x, y, z(x, y)));
    }
  return KorCgSplineSurface(b, b, poles, nullptr, true);
}

// Largest closest distance of the surface from the target over a grid of
// `per_span` steps in every span of its breakpoints: along each row the
// search starts from the foot before, each row from a global search (a local
// answer can only be farther than the closest one).
double RefitDenseDeviation(const KorCgSplineSurface& s, const KorCgSurface& target, int per_span) {
  auto params = [per_span](const KorSbQrtBSpline& b) {
    std::vector<double> t;
    for (std::size_t k = 0; k + 1 < b.n_bp(); ++k)
      for (int q = 0; q < per_span; ++q) t.push_back(b.bp_val(k) + (b.bp_val(k + 1) - b.bp_val(k)) * q / per_span);
    t.push_back(b.end_param());
    return t;
  };
  const std::vector<double> us = params(s.basis_u()), vs = params(s.basis_v());
  double worst = 0.0;
  for (double v : vs) {
    KorUVPar foot;
    bool seeded = false;
    for (double u : us) {
      const Kor3dPoint p = s.position(KorUVPar(u, v));
      double d = HUGE_VAL;
      KorUVPar uv;
      const KorResult r =
          seeded ? KelCgSrfDistPt(&target, p, 1e-10, uv, d, foot) : KelCgSrfDistPt(&target, p, 1e-10, uv, d);
      if (r.failed()) return HUGE_VAL;
      foot = uv;
      seeded = true;
      worst = std::max(worst, d);
    }
  }
  return worst;
}
}  // namespace

TEST(KorGtRefit, ReportedDeviationBoundsTheDenselyMeasuredOne) {
  constexpr double kTolerance = 1e-3;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const RefitWaves ground(rng, 0.8), bumps(rng, 0.2);
    const KorCgSplineSurface target = RefitHeightField(6 + static_cast<int>(4 * unit(rng)), 0.0, 10.0, ground);
    // Direction projection of a gently waved face above the target, or normal
    // projection of a face a little off it (every other seed).
    const bool normal = seed % 2 == 0;
    const KorCgSplineSurface source = RefitHeightField(
        4 + static_cast<int>(4 * unit(rng)), 1.0, 9.0,
        [&](double x, double y) { return normal ? ground(x, y) + 0.3 + bumps(x, y) : 6.0 + bumps(x, y); });
    const Kor3dVector direction(0.3 * (unit(rng) - 0.5), 0.3 * (unit(rng) - 0.5), -1.0);
    KorGtRefitOperator op(normal, Kor3dDirection(direction), false, 0.0, 0.005);
    op.use_deviation_tolerance(true);
    op.set_tolerance(kTolerance);
    op.add_projection_target(&target);
    op.set_source_model(&source);
    const KorResult r = op.perform_operation();
    ASSERT_TRUE(r.normal()) << "seed " << seed << ": " << r.message().c_str();
    const std::unique_ptr<KorCgSurface> result = RefitResult(op);
    const auto* spline = dynamic_cast<const KorCgSplineSurface*>(result.get());
    ASSERT_NE(spline, nullptr) << seed;
    Kor3dPoint p, q;
    double reported = HUGE_VAL;
    ASSERT_TRUE(op.get_deviation(p, q, reported).ok()) << seed;
    EXPECT_LE(reported, kTolerance) << "seed " << seed;
    // Seven steps a span: between the checks (five a span) as well as at them;
    // the distances are found to a thousandth of the tolerance.
    const double measured = RefitDenseDeviation(*spline, target, 7);
    EXPECT_LE(measured, reported + 1e-3 * kTolerance)
        << "seed " << seed << (normal ? " normal" : " along a direction") << " reported " << reported;
  }
}
