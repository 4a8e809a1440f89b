// Tests of KorGtResultCheck: per-sample verdicts on tangent maps whose
// eigenvalues are known, and whole surfaces whose relation to their source is
// known by construction (exact offsets of a cylinder, a folding map of a
// plane, a result moved out of the model space).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "KorCgSplineSurface.h"
#include "KorGtResultCheck.h"
#include "KorOperatorsTestSupport.h"

using namespace offset_test;

namespace {

// A source frame that is not orthonormal (so that the check's use of the
// first fundamental form matters) and the result frame whose tangent map has
// the eigenvalues a (along su) and b (along the second eigenvector).
struct Frame {
  double su[3], sv[3], ru[3], rv[3];
};

// Source partials su = (2, 0, 0), sv = (1, 3, 0); the map M = diag(a, b) in
// the basis (su, sv): ru = a su, rv = b sv, plus a normal component, which the
// check must ignore.
Frame frame_with(double a, double b) {
  Frame f{{2, 0, 0}, {1, 3, 0}, {0, 0, 0}, {0, 0, 0}};
  for (int c = 0; c < 3; ++c) {
    f.ru[c] = a * f.su[c];
    f.rv[c] = b * f.sv[c];
  }
  f.ru[2] += 0.7;  // normal components (a variable distance's d_u N)
  f.rv[2] -= 0.3;
  return f;
}

TEST(ResultCheckSample, VerdictFollowsTheEigenvaluesOfTheTangentMap) {
  struct Case {
    const char* name;
    double a, b;
    KorGt::ResultDefect expected;
  } cases[] = {
      {"identity", 1.0, 1.0, KorGt::RESULT_SOUND},
      {"shrunk but sound", 0.01, 0.5, KorGt::RESULT_SOUND},
      {"grown", 3.0, 1.5, KorGt::RESULT_SOUND},
      {"one centre passed", -0.4, 0.8, KorGt::RESULT_INSIDE_OUT},
      {"both centres passed", -0.4, -0.8, KorGt::RESULT_INSIDE_OUT},
      {"one centre reached", 0.0, 0.8, KorGt::RESULT_COLLAPSED},
      {"both reached", 0.0, 0.0, KorGt::RESULT_COLLAPSED},
      {"just short of collapse", 2e-6, 1.0, KorGt::RESULT_SOUND},
  };
  const double p[3] = {1, 2, 3};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorGtResultCheck check;
    const Frame f = frame_with(c.a, c.b);
    check.add_frame(KorUVPar(0.5, 0.25), p, f.ru, f.rv, f.su, f.sv);
    const KorGtResultCheckReport r = check.report();
    EXPECT_EQ(r.defect, c.expected);
    EXPECT_EQ(r.judged, 1u);
    // J is the product of the eigenvalues.
    EXPECT_NEAR(r.smallest_ratio, c.a * c.b, 1e-12);
    const KorResult res = r.result("Op");
    EXPECT_EQ(res.failed(), c.expected != KorGt::RESULT_SOUND);
    if (res.failed()) {
      EXPECT_EQ(std::string(res.message().c_str()).rfind("Op: the result ", 0), 0u) << res.message().c_str();
    }
  }
}

TEST(ResultCheckSample, SomeReversedSamplesAreAFoldAllOfThemInsideOut) {
  const double p[3] = {0, 0, 0};
  const Frame good = frame_with(0.5, 1.0), bad = frame_with(-0.5, 1.0), flat = frame_with(0.0, 1.0);
  KorGtResultCheck check;
  for (int k = 0; k < 10; ++k) check.add_frame(KorUVPar(k, 0), p, good.ru, good.rv, good.su, good.sv);
  check.add_frame(KorUVPar(3.5, 1), p, flat.ru, flat.rv, flat.su, flat.sv);
  EXPECT_EQ(check.report().defect, KorGt::RESULT_COLLAPSED);
  EXPECT_EQ(check.report().where, KorUVPar(3.5, 1));
  for (int k = 0; k < 3; ++k) check.add_frame(KorUVPar(k, 2), p, bad.ru, bad.rv, bad.su, bad.sv);
  KorGtResultCheckReport r = check.report();
  // A fold outranks the collapse at its edge.
  EXPECT_EQ(r.defect, KorGt::RESULT_FOLDED);
  EXPECT_EQ(r.reversed, 3u);
  EXPECT_EQ(r.collapsed, 1u);
  EXPECT_EQ(r.judged, 14u);
  EXPECT_EQ(r.where, KorUVPar(0, 2));
  EXPECT_NE(std::string(r.result("Op").message().c_str()).find("3 of 14"), std::string::npos);

  check.reset();
  for (int k = 0; k < 5; ++k) check.add_frame(KorUVPar(k, 0), p, bad.ru, bad.rv, bad.su, bad.sv);
  EXPECT_EQ(check.report().defect, KorGt::RESULT_INSIDE_OUT);
}

TEST(ResultCheckSample, PositionsOutsideTheModelSpaceOrNotFiniteAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Frame f = frame_with(1.0, 1.0);
  struct Case {
    const char* name;
    double p[3];
    KorGt::ResultDefect expected;
  } cases[] = {
      {"inside", {9e5, 0, 0}, KorGt::RESULT_SOUND},
      {"on the border", {6e5, 8e5, 0}, KorGt::RESULT_SOUND},
      {"just outside", {6e5, 8e5, 1e3}, KorGt::RESULT_OUTSIDE_MODEL},
      {"far", {0, 0, 1e300}, KorGt::RESULT_OUTSIDE_MODEL},
      {"infinite", {0, inf, 0}, KorGt::RESULT_NOT_FINITE},
      {"NaN", {nan, 0, 0}, KorGt::RESULT_NOT_FINITE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorGtResultCheck frames, points;
    frames.add_frame(KorUVPar(1, 1), c.p, f.ru, f.rv, f.su, f.sv);
    points.add_point(KorUVPar(1, 1), c.p);
    EXPECT_EQ(frames.report().defect, c.expected);
    EXPECT_EQ(points.report().defect, c.expected);
  }
  // A NaN partial is not finite either, and a smaller extent is honoured.
  Frame g = f;
  g.rv[1] = nan;
  const double origin[3] = {0, 0, 0}, ten[3] = {10, 0, 0};
  KorGtResultCheck check;
  check.add_frame(KorUVPar(), origin, g.ru, g.rv, g.su, g.sv);
  EXPECT_EQ(check.report().defect, KorGt::RESULT_NOT_FINITE);
  KorGtResultCheckLimits small;
  small.model_extent = 5.0;
  KorGtResultCheck bounded(small);
  bounded.add_point(KorUVPar(), ten);
  EXPECT_EQ(bounded.report().defect, KorGt::RESULT_OUTSIDE_MODEL);
  EXPECT_DOUBLE_EQ(bounded.report().largest_radius, 10.0);
}

TEST(ResultCheckSample, DegenerateSourceFramesAreNotJudged) {
  const double p[3] = {0, 0, 0};
  const double su[3] = {0, 0, 0}, sv[3] = {0, 1, 0}, ru[3] = {0, 0, 0}, rv[3] = {0, -1, 0};
  KorGtResultCheck check;
  check.add_frame(KorUVPar(), p, ru, rv, su, sv);
  const KorGtResultCheckReport r = check.report();
  EXPECT_TRUE(r.sound());
  EXPECT_EQ(r.samples, 1u);
  EXPECT_EQ(r.judged, 0u);
}

// Grid parameters over [lo, hi] with n steps.
std::vector<double> steps(double lo, double hi, int n) {
  std::vector<double> t(n + 1);
  for (int i = 0; i <= n; ++i) t[i] = lo + (hi - lo) * i / n;
  return t;
}

TEST(ResultCheckVolume, ClosedResultsAreJudgedByTheSignAndSizeOfTheirVolume) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    double source, result;
    KorGt::ResultDefect expected;
  } cases[] = {
      {"grown", 1.0, 8.0, KorGt::RESULT_SOUND},
      {"shrunk", 1.0, 0.008, KorGt::RESULT_SOUND},
      {"inward shell", -1.0, -0.5, KorGt::RESULT_SOUND},
      {"inside out", 1.0, -0.2, KorGt::RESULT_INSIDE_OUT},
      {"inward shell inside out", -2.0, 3.0, KorGt::RESULT_INSIDE_OUT},
      {"collapsed", 1.0, 1e-17, KorGt::RESULT_COLLAPSED},
      {"nothing to judge", 0.0, -1.0, KorGt::RESULT_SOUND},
      {"not finite", 1.0, nan, KorGt::RESULT_NOT_FINITE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KorGtResultCheckReport r = korgt_check_enclosed_volume(c.source, c.result);
    EXPECT_EQ(r.defect, c.expected);
    EXPECT_EQ(r.result("Op").ok(), c.expected == KorGt::RESULT_SOUND);
    if (c.expected != KorGt::RESULT_SOUND)
      EXPECT_NE(std::string(r.result("Op").message().c_str()).find(KorGt::result_defect_name(c.expected)),
                std::string::npos);
  }
}

TEST(ResultCheckSurface, ExactOffsetsOfACylinder) {
  // The quarter cylinder of radius 20 (normal away from the axis); its offset
  // by d along the normal is the quarter cylinder of radius 20 + d with the
  // same parametrisation: radius 25 (outward 5), 15 (inward 5), 0 (inward 20:
  // onto the axis), -10 (inward 30: through the axis, inside out).
  const auto source = make_quarter_cylinder(20.0, 30.0);
  const std::vector<double> us = steps(0, 1, 20), vs = steps(0, 1, 10);
  struct Case {
    double radius;
    KorGt::ResultDefect expected;
  } cases[] = {{25.0, KorGt::RESULT_SOUND},
               {15.0, KorGt::RESULT_SOUND},
               {0.0, KorGt::RESULT_COLLAPSED},
               {-10.0, KorGt::RESULT_INSIDE_OUT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    const auto result = make_quarter_cylinder(c.radius, 30.0);
    const KorGtResultCheckReport r = korgt_check_result_surface(*result, *source, us, vs);
    EXPECT_EQ(r.defect, c.expected);
    EXPECT_EQ(r.samples, us.size() * vs.size());
    EXPECT_EQ(r.judged, r.samples);
    // The area ratio of a cylinder offset is radius / 20 everywhere.
    EXPECT_NEAR(r.smallest_ratio, c.radius / 20.0, 1e-9);
  }
}

TEST(ResultCheckSurface, APartlyReversedMapIsAFold) {
  // Source: the plane z = 0 over [0, 1]^2. Result: x = f(u) = u - 1.5 u^2, y = v
  // (a quadratic in u with Bezier points 0, 0.5, -0.5): it runs back for
  // u > 1/3, so exactly the samples there are reversed.
  const KorSbQrtBSpline bu(2, {0.0, 1.0}, {3, 3}), bv(1, {0.0, 1.0}, {2, 2});
  KorArray<Kor3dPoint> rp, sp;
  const double fx[3] = {0.0, 0.5, -0.5}, sx[3] = {0.0, 0.5, 1.0};
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i) {
      rp.append(Kor3dPoint(fx[i], j, 0.0));
      sp.append(Kor3dPoint(sx[i], j, 0.0));
    }
  const KorCgSplineSurface result(bu, bv, rp, nullptr, true), source(bu, bv, sp, nullptr, true);
  const std::vector<double> us = steps(0, 1, 40), vs = steps(0, 1, 4);
  const KorGtResultCheckReport r = korgt_check_result_surface(result, source, us, vs);
  std::size_t expected_reversed = 0;
  for (double u : us) expected_reversed += (1.0 - 3.0 * u < -1e-6) ? vs.size() : 0;
  EXPECT_EQ(r.defect, KorGt::RESULT_FOLDED);
  EXPECT_EQ(r.reversed, expected_reversed);
  EXPECT_GT(r.where.u(), 1.0 / 3.0);
}

TEST(ResultCheckSurface, AResultMovedOutOfTheModelSpace) {
  const auto source = make_bicubic();
  auto result = make_bicubic();
  ASSERT_TRUE(result->transform(Kor3dTransform::translation(Kor3dVector(0, 0, 2e6))).ok());
  const std::vector<double> us = steps(0, 2, 8), vs = steps(0, 1, 8);
  EXPECT_TRUE(korgt_check_result_surface(*source, *source, us, vs).sound());
  const KorGtResultCheckReport r = korgt_check_result_surface(*result, *source, us, vs);
  EXPECT_EQ(r.defect, KorGt::RESULT_OUTSIDE_MODEL);
  EXPECT_EQ(r.outside, r.samples);
  EXPECT_NE(std::string(r.result("Op").message().c_str()).find("model space"), std::string::npos);
}

}  // namespace
