// The N-sided fill, checked by the tests' own measurement: the hole of the
// square with a hole filled G1 is planar; a hole in a cylinder filled G1 and a
// hole in the wave filled G2 meet their neighbours within the tolerances
// (normals and curvatures measured here from finite differences of
// positions); the continuity codes follow their positions; the error numbers
// from real input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "KorBrContainer.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrLoop.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorCgLine.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestContinuity.h"
#include "KorCgTestQuadrics.h"
#include "KorCgTestSurfaceCurve.h"
#include "KorFill.h"
#include "KorSbQrtBSpline.h"

namespace {
constexpr double kFillPi = 3.14159265358979323846;

// A fill run: containers kept here, the result taken from the result container.
struct FillRun {
  KorBtContainer curves, result, temporary, base, reference;
  KorArray<KorBtContainer*> bases;
  KorFill op{3, nullptr, &result, &temporary, true, true, true, true, true};
  FillRun() { bases.append(&base); }
  KorResult Run(int type, const KorArray<int>& codes, const KorArray<Kor3dPoint>& positions = {}, double tol0 = 1e-5,
                double tol1 = 5e-5, double tol2 = 5.0, bool trim = false) {
    KorGtApproximationOptions options;
    options.set_G0_length_tolerance(tol0);
    options.set_G1_angle_tolerance(tol1);
    options.set_G2_relative_tolerance(tol2);
    op.set_parameter(type, 1e-4, 0.5);
    op.set_curves(&curves, codes, positions);
    op.set_projection_base(bases);
    if (type == 1) op.set_reference(&reference);
    op.set_single_surface(trim, 0.0, -1);
    op.set_approximation_parameters(options);
    return op.run();
  }
  const KorBrFace* Face() const {
    if (result.size() != 1) return nullptr;
    const KorBrShell* shell = KorBrShell::cast(result.member(0));
    return shell && shell->n_faces() == 1 ? shell->face(0) : nullptr;
  }
  KorArray<int> States() const {
    KorArray<int> s;
    op.continuity_states(s);
    return s;
  }
};

// Normal of a surface at uv from central differences of positions.
Kor3dVector FillTestNormal(const KorCgSurface& s, const KorUVPar& uv) {
  const double h = 1e-5;
  const Kor3dVector su =
      (s.position(KorUVPar(uv.u() + h, uv.v())) - s.position(KorUVPar(uv.u() - h, uv.v()))) / (2 * h);
  const Kor3dVector sv =
      (s.position(KorUVPar(uv.u(), uv.v() + h)) - s.position(KorUVPar(uv.u(), uv.v() - h))) / (2 * h);
  return (su * sv).normalized();
}

// Largest gap and normal angle between the fill and a neighbour along a curve,
// by brute-force closest points on both.
void FillTestMeasure(const KorCgSurface& fill, const KorCgSurface& neighbour, const KorCgCurve& curve, double& gap,
                     double& angle, int samples = 40) {
  gap = angle = 0.0;
  for (int k = 0; k < samples; ++k) {
    const double t = curve.start_param() + (curve.end_param() - curve.start_param()) * (k + 0.25) / samples;
    const Kor3dPoint c = curve.position(t);
    const KorUVPar a = KorCgTest_closest_uv(fill, c), b = KorCgTest_closest_uv(neighbour, c);
    gap = std::max(gap, fill.position(a).distance(c));
    const double cosine = std::fabs(FillTestNormal(fill, a) % FillTestNormal(neighbour, b));
    angle = std::max(angle, std::acos(std::min(1.0, cosine)));
  }
}

TEST(KorFill, HoleOfTheSquareFilledG1IsPlanar) {
  FillRun run;
  KorBrShell* shell = KorBrTest_make_shell(KorBrTest_make_square_with_hole(0.25));
  ASSERT_NE(shell, nullptr);
  run.base.add_member(shell);
  // The hole's edge, with shell topology: its face is the neighbour.
  KorArray<KorBrDirEdge*> diredges;
  const KorBrEdge* hole = nullptr;
  shell->face(0)->get_diredges(diredges);
  for (KorBrDirEdge* d : diredges)
    if (d->edge()->is_closed()) hole = d->edge();
  ASSERT_NE(hole, nullptr);
  // The edge stays the shell's: handed back before the containers go.
  struct HandBack {
    KorBtContainer& from;
    KorCgEntity* edge;
    ~HandBack() { from.remove_member(edge); }
  } handBack{run.curves, const_cast<KorBrEdge*>(hole)};
  run.curves.add_member(handBack.edge);
  ASSERT_TRUE(run.Run(0, {1}).ok());
  ASSERT_TRUE(run.op.selection_ok());
  const KorBrFace* face = run.Face();
  ASSERT_NE(face, nullptr);
  const auto* s = dynamic_cast<const KorCgSplineSurface*>(face->geometry());
  ASSERT_NE(s, nullptr);
  KorArray<Kor3dPoint> poles;
  s->get_control_points(poles);
  for (const Kor3dPoint& p : poles) EXPECT_NEAR(p.z(), 0.0, 1e-9);
  EXPECT_EQ(run.States(), KorArray<int>({1}));
  KorArray<Kor3dPoint> where;
  KorArray<double> values;
  EXPECT_LT(run.op.point_deviations(where, values), 1e-5);
  EXPECT_EQ(values.size(), 1u);
  EXPECT_LT(run.op.angle_deviations(where, values), 5e-5);
}

TEST(KorFill, HoleInACylinderFilledG1MeetsItWithinTheTolerances) {
  FillRun run;
  KorCgSplineSurface* cylinder = KorCgTest_make_cylinder_x(1.0, -1.0, 1.0);
  run.base.add_member(new KorBrFace(cylinder, true));
  // A hole of about 0.3 x 0.3 on top of the cylinder (u = 1 is the top).
  KorCgCurve* curve = KorCgTest_make_uv_circle_curve(cylinder, KorUVPar(1.0, 0.0), 0.15 / (kFillPi / 2), 0.15);
  run.curves.add_member(curve);
  ASSERT_TRUE(run.Run(0, {1}).ok());
  const KorBrFace* face = run.Face();
  ASSERT_NE(face, nullptr);
  double gap = 0.0, angle = 0.0;
  FillTestMeasure(*face->geometry(), *cylinder, *curve, gap, angle);
  EXPECT_LT(gap, 1e-4);
  EXPECT_LT(angle, 1e-4);
  EXPECT_EQ(run.States(), KorArray<int>({1}));
  KorArray<Kor3dPoint> where;
  KorArray<double> values;
  // The reported deviations agree with the independent measurement.
  EXPECT_NEAR(run.op.angle_deviations(where, values), angle, 2e-5);
}

TEST(KorFill, G2FillOnTheWaveIsWithinTheCurvatureTolerance) {
  FillRun run;
  KorCgSplineSurface* wave = KorBrTest_make_wave_surface(20, 10.0, 0.87);
  run.base.add_member(new KorBrFace(wave, true));
  KorCgCurve* curve = KorCgTest_make_uv_circle_curve(wave, KorUVPar(5.0, 5.0), 1.0, 1.0);
  run.curves.add_member(curve);
  ASSERT_TRUE(run.Run(0, {2}, {}, 1e-4, 1e-4, 5.0).ok());
  EXPECT_EQ(run.States(), KorArray<int>({2}));
  EXPECT_LE(run.op.curvature_deviation(), 0.05);
  double gap = 0.0, angle = 0.0;
  FillTestMeasure(*run.Face()->geometry(), *wave, *curve, gap, angle);
  EXPECT_LT(gap, 1e-4);
  EXPECT_LT(angle, 1e-4);
}

// ---- trimmed fills toward exact neighbours

// z = s (a x^2 + b y^2 + c xy + d x) over a box, as an exact bicubic Bezier patch (the quadratic's blossom
// at the control points).
KorCgSplineSurface* FillQuadraticPatch(const double q[4], double scale, double x0, double x1, double y0, double y1) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 2, 1);
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      const double dx = x1 - x0, dy = y1 - y0;
      const double xi = x0 + dx * i / 3.0, yj = y0 + dy * j / 3.0;
      const double xx = x0 * x0 + 2.0 * x0 * dx * i / 3.0 + dx * dx * i * (i - 1) / 6.0;
      const double yy = y0 * y0 + 2.0 * y0 * dy * j / 3.0 + dy * dy * j * (j - 1) / 6.0;
      points.append(Kor3dPoint(xi, yj, scale * (q[0] * xx + q[1] * yy + q[2] * xi * yj + q[3] * xi)));
    }
  return new KorCgSplineSurface(basis, basis, points, nullptr, true);
}

// The hole [x0, x0 + w] x [y0, y0 + w] framed by four neighbour strips of width `frame`; its four sides
// (the hole patch's boundary curves) in loop order.
struct FramedHole {
  std::vector<const KorCgSurface*> neighbours;
  std::vector<const KorCgCurve*> sides;
  FramedHole(FillRun& run, const double q[4], double scale, double x0, double y0, double w, double frame) {
    const double x1 = x0 + w, y1 = y0 + w;
    const double boxes[4][4] = {{x0, x1, y0 - frame, y0},
                                {x1, x1 + frame, y0 - frame, y1 + frame},
                                {x0, x1, y1, y1 + frame},
                                {x0 - frame, x0, y0 - frame, y1 + frame}};
    for (const auto& b : boxes) {
      KorCgSplineSurface* s = FillQuadraticPatch(q, scale, b[0], b[1], b[2], b[3]);
      run.base.add_member(new KorBrFace(s, true));
      neighbours.push_back(s);
    }
    std::unique_ptr<KorCgSplineSurface> hole(FillQuadraticPatch(q, scale, x0, x1, y0, y1));
    const int kinds[4] = {1, 0, 1, 0};
    const double values[4] = {0.0, 1.0, 1.0, 0.0};
    for (int k = 0; k < 4; ++k) {
      KorCgCurve* curve = nullptr;
      EXPECT_TRUE(hole->extract_isoparametric_curve(kinds[k], values[k], curve).ok());
      if (k >= 2) curve->reverse();
      run.curves.add_member(curve);
      sides.push_back(curve);
    }
  }
};

TEST(KorFill, TrimmedFillMeetsExactNeighboursAtEveryContinuity) {
  const double q[4] = {0.15, -0.10, 0.08, 0.05};
  for (double scale : {0.3, 0.55, 1.0}) {
    for (int code : {0, 1, 2}) {
      const std::string label = "s " + std::to_string(scale) + " G" + std::to_string(code);
      FillRun run;
      FramedHole hole(run, q, scale, 1.0, 1.0, 1.0, 1.0);
      const KorResult result = run.Run(0, {code, code, code, code}, {}, 1e-4, 1e-3, 5.0, true);
      ASSERT_TRUE(result.ok()) << label << " " << run.op.error_number();
      EXPECT_EQ(run.States(), KorArray<int>({code, code, code, code})) << label;
      const KorBrFace* face = run.Face();
      ASSERT_NE(face, nullptr) << label;
      EXPECT_FALSE(face->natural_boundary()) << label;
      for (int k = 0; k < 4; ++k) {
        double gap = 0.0, angle = 0.0;
        FillTestMeasure(*face->geometry(), *hole.neighbours[k], *hole.sides[k], gap, angle, 12);
        EXPECT_LT(gap, 1e-4) << label << " side " << k;
        if (code >= 1) EXPECT_LT(angle, 1e-3) << label << " side " << k;
      }
    }
  }
}

TEST(KorFill, FailedRunReportsNoContinuity) {
  // A fill that is measured and then cannot be kept (no result container): the run fails and reports
  // no continuity for its pieces.
  const double q[4] = {0.15, -0.10, 0.08, 0.05};
  FillRun run;
  FramedHole hole(run, q, 0.55, 1.0, 1.0, 1.0, 1.0);
  KorFill op(3, nullptr, nullptr, &run.temporary, true, true, true, true, true);
  KorGtApproximationOptions options;
  options.set_G0_length_tolerance(1e-4);
  options.set_G1_angle_tolerance(1e-3);
  op.set_parameter(0, 1e-4, 0.5);
  op.set_curves(&run.curves, {1, 1, 1, 1}, {});
  op.set_projection_base(run.bases);
  op.set_single_surface(true, 0.0, -1);
  op.set_approximation_parameters(options);
  EXPECT_TRUE(op.run().failed());
  EXPECT_EQ(op.error_number(), KorFill::UnsoundResult);
  KorArray<int> states;
  op.continuity_states(states);
  EXPECT_EQ(states.size(), 0u);
  // The same fill kept: every piece meets G1.
  ASSERT_TRUE(run.Run(0, {1, 1, 1, 1}, {}, 1e-4, 1e-3, 5.0, true).ok());
  EXPECT_EQ(run.States(), KorArray<int>({1, 1, 1, 1}));
}

// ---- holes in the wave

// Normal curvature of a surface at uv in the 3D tangent direction d, from central differences of
// positions only (the first fundamental form maps d into uv).
double FillTestCurvature(const KorCgSurface& s, const KorUVPar& uv, const Kor3dVector& d, const Kor3dVector& n) {
  const double h = 1e-4;
  auto at = [&](double du, double dv) { return s.position(KorUVPar(uv.u() + du, uv.v() + dv)); };
  const Kor3dPoint p = at(0, 0);
  const Kor3dVector su = (at(h, 0) - at(-h, 0)) / (2 * h), sv = (at(0, h) - at(0, -h)) / (2 * h);
  const Kor3dVector suu = ((at(h, 0) - p) - (p - at(-h, 0))) / (h * h);
  const Kor3dVector svv = ((at(0, h) - p) - (p - at(0, -h))) / (h * h);
  const Kor3dVector suv = ((at(h, h) - at(h, -h)) - (at(-h, h) - at(-h, -h))) / (4 * h * h);
  const double e = su % su, f = su % sv, g = sv % sv, det = e * g - f * f;
  const double a = (g * (d % su) - f * (d % sv)) / det, b = (e * (d % sv) - f * (d % su)) / det;
  const Kor3dVector w = su * a + sv * b;
  return (n % (suu * (a * a) + suv * (2 * a * b) + svv * (b * b))) / (w % w);
}

// Largest relative difference of the normal curvatures across the curve between the fill and the
// neighbour, floored at 0.1 / diameter as the fill measures it.
double FillTestCurvatureGap(const KorCgSurface& fill, const KorCgSurface& neighbour, const KorCgCurve& curve,
                            double diameter) {
  double worst = 0.0;
  for (int k = 0; k < 8; ++k) {
    const double t = curve.start_param() + (curve.end_param() - curve.start_param()) * (k + 0.4) / 8.0;
    const Kor3dPoint c = curve.position(t);
    Kor3dVector tangent = curve.position(t + 1e-6) - curve.position(t - 1e-6);
    const KorUVPar a = KorCgTest_closest_uv(fill, c), b = KorCgTest_closest_uv(neighbour, c);
    const Kor3dVector nf = FillTestNormal(fill, a);
    Kor3dVector nn = FillTestNormal(neighbour, b);
    if (nn % nf < 0.0) nn = -nn;
    Kor3dVector across = nf * tangent;
    if (!across.normalize()) continue;
    const double kf = FillTestCurvature(fill, a, across, nf), kn = FillTestCurvature(neighbour, b, across, nn);
    worst = std::max(worst, std::fabs(kf - kn) / std::max({std::fabs(kf), std::fabs(kn), 0.1 / diameter}));
  }
  return worst;
}

// A hole in the 10 x 10 wave: a rectangle [x0, x0 + w] x [y0, y0 + h] of isoparametric sides, or (round) the
// ellipse of those radii about (x0, y0), filled at G0, G1 and G2 (trimmed or not) within the default
// tolerances, measured here.
struct WaveHole {
  double x0, y0, w, h;
  bool round, trim;
};
constexpr double kWaveG0 = 1e-3, kWaveG1 = 0.00436, kWaveG2 = 0.05;

void FillWaveHole(const WaveHole& hole, const std::string& label) {
  for (int code : {0, 1, 2}) {
    FillRun run;
    KorCgSplineSurface* wave = KorBrTest_make_wave_surface(20, 10.0, 0.87);
    run.base.add_member(new KorBrFace(wave, true));
    std::vector<const KorCgCurve*> sides;
    double diameter = std::hypot(hole.w, hole.h);
    if (hole.round) {
      KorCgCurve* c = KorCgTest_make_uv_circle_curve(wave, KorUVPar(hole.x0, hole.y0), hole.w, hole.h);
      run.curves.add_member(c);
      sides.push_back(c);
      diameter = 2.0 * std::max(hole.w, hole.h);
    } else {
      const double x1 = hole.x0 + hole.w, y1 = hole.y0 + hole.h;
      const double iso[4][4] = {
          {1, hole.y0, hole.x0, x1}, {0, x1, hole.y0, y1}, {1, y1, hole.x0, x1}, {0, hole.x0, hole.y0, y1}};
      for (int k = 0; k < 4; ++k) {
        KorCgCurve* c = nullptr;
        ASSERT_TRUE(wave->extract_isoparametric_curve(static_cast<int>(iso[k][0]), iso[k][1], c).ok());
        ASSERT_TRUE(c->trim_extend(KorInterval(iso[k][2], iso[k][3])).ok());
        if (k >= 2) c->reverse();
        run.curves.add_member(c);
        sides.push_back(c);
      }
    }
    KorArray<int> codes;
    for (std::size_t k = 0; k < sides.size(); ++k) codes.append(code);
    const std::string at = label + " G" + std::to_string(code);
    const KorResult r = run.Run(0, codes, {}, kWaveG0, kWaveG1, 100.0 * kWaveG2, hole.trim);
    ASSERT_TRUE(r.ok()) << at << " error " << run.op.error_number();
    EXPECT_EQ(run.States(), codes) << at;
    ASSERT_NE(run.Face(), nullptr) << at;
    for (const KorCgCurve* c : sides) {
      double gap = 0.0, angle = 0.0;
      FillTestMeasure(*run.Face()->geometry(), *wave, *c, gap, angle, sides.size() == 1 ? 24 : 10);
      EXPECT_LT(gap, kWaveG0) << at;
      if (code >= 1) EXPECT_LT(angle, kWaveG1) << at;
      if (code >= 2) EXPECT_LT(FillTestCurvatureGap(*run.Face()->geometry(), *wave, *c, diameter), kWaveG2) << at;
    }
  }
}

TEST(KorFill, HolesInTheWaveAreFilledAtEveryContinuity) {
  const struct {
    const char* name;
    WaveHole hole;
  } cases[] = {
      {"1.5 x 1.5 at the middle, trimmed", {4.25, 4.25, 1.5, 1.5, false, true}},
      {"1.5 x 1.5 on a slope, trimmed", {2.0, 3.0, 1.5, 1.5, false, true}},
      {"2.5 x 2.5, trimmed", {3.5, 3.5, 2.5, 2.5, false, true}},
      {"2.5 x 1.5 across a ridge", {1.0, 5.5, 2.5, 1.5, false, true}},
      {"round, 1.5 wide", {3.0, 4.0, 0.75, 0.75, true, true}},
      {"round, 2.5 by 5", {5.0, 5.0, 1.25, 2.5, true, false}},
  };
  for (const auto& c : cases) FillWaveHole(c.hole, c.name);
}

TEST(KorFill, GeneratedHolesInTheWaveAreFilledAtEveryContinuity) {
  std::mt19937 rng(6303);
  for (int instance = 0; instance < 5; ++instance) {
    const unsigned seed = rng();
    std::mt19937 g(seed);
    auto in = [&](double lo, double hi) { return lo + (hi - lo) * std::uniform_real_distribution<double>(0, 1)(g); };
    WaveHole hole;
    hole.round = g() % 2 == 0;
    hole.trim = g() % 2 == 0;
    hole.w = in(0.5, 2.5);
    hole.h = in(0.5, 2.5);
    if (hole.round) {
      hole.w *= 0.5;
      hole.h *= 0.5;
      hole.x0 = in(0.5 + hole.w, 9.5 - hole.w);
      hole.y0 = in(0.5 + hole.h, 9.5 - hole.h);
    } else {
      hole.x0 = in(0.5, 9.5 - hole.w);
      hole.y0 = in(0.5, 9.5 - hole.h);
    }
    FillWaveHole(hole, "seed " + std::to_string(seed));
  }
}

// Four lines of a square in z = 0 with a G1 code toward a plane; the codes by position.
struct SquareLoop {
  FillRun run;
  SquareLoop(double gapAtLastCorner = 0.0) {
    const Kor3dPoint p[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int k = 0; k < 4; ++k) {
      const Kor3dPoint end = k == 3 ? Kor3dPoint(0, gapAtLastCorner, 0) : p[(k + 1) % 4];
      run.curves.add_member(new KorCgLine(p[k], end - p[k]));
    }
    run.base.add_member(KorBrTest_make_planar_square(1.0));
  }
};

TEST(KorFill, ContinuityCodesFollowTheirPositions) {
  SquareLoop byOrder;
  ASSERT_TRUE(byOrder.run.Run(0, {1, 0}).ok());
  EXPECT_EQ(byOrder.run.States(), KorArray<int>({1, 0, 0, 0}));
  SquareLoop byPosition;
  ASSERT_TRUE(byPosition.run.Run(0, {0, 1}, {Kor3dPoint(0.5, 0, 0), Kor3dPoint(0, 0.5, 0)}).ok());
  EXPECT_EQ(byPosition.run.States(), KorArray<int>({0, 0, 0, 1}));
}

TEST(KorFill, ErrorNumbersFromRealInput) {
  {
    SquareLoop open(0.2);  // the last side stops short of the first corner
    EXPECT_TRUE(open.run.Run(0, {}).failed());
    EXPECT_EQ(open.run.op.error_number(), KorFill::OpenLoop);
  }
  {
    FillRun bow;  // a bow tie: its sides cross
    const Kor3dPoint p[4] = {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int k = 0; k < 4; ++k) bow.curves.add_member(new KorCgLine(p[k], p[(k + 1) % 4] - p[k]));
    EXPECT_TRUE(bow.Run(0, {}).failed());
    EXPECT_EQ(bow.op.error_number(), KorFill::SelfIntersectingLoop);
  }
  {
    FillRun lone;  // G1 asked for with nothing to meet
    const Kor3dPoint p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int k = 0; k < 3; ++k) lone.curves.add_member(new KorCgLine(p[k], p[(k + 1) % 3] - p[k]));
    EXPECT_TRUE(lone.Run(0, {0, 1}).failed());
    EXPECT_EQ(lone.op.error_number(), KorFill::ContinuityWithoutNeighbour);
  }
  {
    FillRun flat;  // there and back along one line
    flat.curves.add_member(new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0)));
    flat.curves.add_member(new KorCgLine(Kor3dPoint(1, 0, 0), Kor3dVector(-1, 0, 0)));
    EXPECT_TRUE(flat.Run(0, {}).failed());
    EXPECT_EQ(flat.op.error_number(), KorFill::DegenerateLoop);
  }
  {
    SquareLoop far;  // the reference lies beside the loop
    far.run.reference.add_member(
        new KorBrFace(new KorCgPlane(Kor3dPoint(5, 5, 1), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0)), true));
    EXPECT_TRUE(far.run.Run(1, {}).failed());
    EXPECT_EQ(far.run.op.error_number(), KorFill::ReferenceNotCovering);
  }
  {
    SquareLoop bad;
    EXPECT_TRUE(bad.run.Run(0, {3}).failed());
    EXPECT_EQ(bad.run.op.error_number(), KorFill::UnusableSettings);
  }
  {
    SquareLoop stars;
    stars.run.op.set_multiple_surface(4, 1.0, 0.0, {Kor3dPoint(0.5, 0.5, 0)}, {}, 1.0);
    EXPECT_TRUE(stars.run.Run(2, {}).failed());
    EXPECT_EQ(stars.run.op.error_number(), KorFill::InconsistentStarData);
  }
}

TEST(KorFill, SelectionWithoutCurvesOrReferenceAndTheSwitch) {
  FillRun empty;
  EXPECT_TRUE(empty.Run(0, {}).ok());
  EXPECT_FALSE(empty.op.selection_ok());
  SquareLoop noReference;
  EXPECT_FALSE(noReference.run.Run(1, {}).failed());
  EXPECT_FALSE(noReference.run.op.selection_ok());
  SquareLoop switched;
  KorFill::set_next_failure(109);
  EXPECT_TRUE(switched.run.Run(0, {}).failed());
  EXPECT_EQ(switched.run.op.error_number(), 109);
  EXPECT_TRUE(switched.run.Run(0, {}).ok());
}

TEST(KorFill, ReferenceDrawsTheInsideAndTrimKeepsTheLoop) {
  SquareLoop lifted;
  // A reference plane at z = 0.1 above the square: the inside rises toward it.
  lifted.run.reference.add_member(
      new KorBrFace(new KorCgPlane(Kor3dPoint(-1, -1, 0.1), Kor3dVector(3, 0, 0), Kor3dVector(0, 3, 0)), true));
  ASSERT_TRUE(lifted.run.Run(1, {}, {}, 1e-4, 1e-3, 5.0, true).ok());
  const KorBrFace* face = lifted.run.Face();
  ASSERT_NE(face, nullptr);
  EXPECT_FALSE(face->natural_boundary());
  const Kor3dPoint mid = face->geometry()->position(KorUVPar(0.5, 0.5));
  EXPECT_GT(std::fabs(mid.z()), 0.01);
  KorArray<Kor3dPoint> where;
  KorArray<double> values;
  EXPECT_LT(lifted.run.op.point_deviations(where, values), 1e-4);
}
}  // namespace

namespace {
// A regular pentagon of radius 1 in z = 0 over a planar neighbour.
struct PentagonHole {
  FillRun run;
  PentagonHole() {
    for (int k = 0; k < 5; ++k) {
      const double a = 2 * kFillPi * k / 5, b = 2 * kFillPi * (k + 1) / 5;
      const Kor3dPoint p(std::cos(a), std::sin(a), 0), q(std::cos(b), std::sin(b), 0);
      run.curves.add_member(new KorCgLine(p, q - p));
    }
    run.base.add_member(
        new KorBrFace(new KorCgPlane(Kor3dPoint(-2, -2, 0), Kor3dVector(4, 0, 0), Kor3dVector(0, 4, 0)), true));
  }
};

TEST(KorFill, FiveSidedHoleGivesFivePatchesMeetingG1AtTheStar) {
  PentagonHole hole;
  hole.run.op.set_multiple_surface(4, 1.0, 0.2, {}, {}, 1.0);
  const KorResult made = hole.run.Run(2, {1, 1, 1, 1, 1}, {}, 1e-4, 1e-3);
  ASSERT_TRUE(made.ok()) << made.message().c_str() << " " << hole.run.op.error_number();
  ASSERT_EQ(hole.run.result.size(), 1u);
  const KorBrShell* shell = KorBrShell::cast(hole.run.result.member(0));
  ASSERT_NE(shell, nullptr);
  ASSERT_EQ(shell->n_faces(), 5u);
  // Star data: the centre lifted by 0.2 x the diameter, the plane's normal along z.
  KorArray<Kor3dPoint> stars;
  hole.run.op.star_position(stars);
  ASSERT_EQ(stars.size(), 1u);
  EXPECT_NEAR(stars[0].x(), 0.0, 1e-9);
  EXPECT_NEAR(std::fabs(stars[0].z()), 0.2 * 2 * std::sin(2 * kFillPi / 5), 0.05);
  KorArray<Kor3dPlane> planes;
  double scaling = 0.0;
  hole.run.op.star_plane(planes, scaling);
  ASSERT_EQ(planes.size(), 1u);
  EXPECT_NEAR(std::fabs(planes[0].normal().z()), 1.0, 1e-9);
  EXPECT_EQ(scaling, 1.0);
  // Neighbouring patches meet G1 along their common spoke, and every patch's
  // normal at the star is the star plane's, measured here by finite differences.
  for (std::size_t k = 0; k < 5; ++k) {
    const KorCgSurface& a = *shell->face(k)->geometry();
    const KorCgSurface& b = *shell->face((k + 1) % 5)->geometry();
    const KorCgTestContinuity c = KorCgTest_boundary_continuity(a, 2, b, 9);  // spoke k: v = 1 of patch k
    EXPECT_LT(c.g0, 1e-6) << k;
    EXPECT_LT(c.g1, 1e-3) << k;
    const Kor3dVector n = FillTestNormal(a, KorUVPar(0.001, 0.999));  // near the star, P(0, 1)
    EXPECT_LT(std::acos(std::min(1.0, std::fabs(n.z()))), 0.02) << k;
  }
  EXPECT_EQ(hole.run.States(), KorArray<int>({1, 1, 1, 1, 1}));
}

TEST(KorFill, StarOutsideTheLoopIsInconsistent) {
  PentagonHole hole;
  hole.run.op.set_multiple_surface(4, 1.0, 0.0, {Kor3dPoint(5, 5, 0)}, {Kor3dPlane()}, 1.0);
  EXPECT_TRUE(hole.run.Run(2, {}).failed());
  EXPECT_EQ(hole.run.op.error_number(), KorFill::InconsistentStarData);
}
}  // namespace
