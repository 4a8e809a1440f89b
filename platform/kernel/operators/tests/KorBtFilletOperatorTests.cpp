// The tri-tangent fillet measured by the test: parallel walls 4 apart under a
// perpendicular top give a half cylinder of radius 2 whose axis lies 2 below
// the top; drafted walls the cylinder of the circle tangent to the three
// cross-section lines; curved (bicubic) walls and top a fillet whose centres
// lie r from each shell and whose G1 (and, asked, G2) continuity holds; the
// minimum radius; trimmed supports sewn to the fillet; the error conditions
// from real input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBtFilletOperator.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorCgTestContinuity.h"
#include "KorObjectDependency.h"
#include "KorSbQrtBSpline.h"

namespace {
constexpr double kFilletTestPi = 3.14159265358979323846;

KorBrShell* PlaneShell(const Kor3dPoint& base, const Kor3dVector& u, const Kor3dVector& v) {
  KorArray<KorBrFace*> faces;
  faces.append(new KorBrFace(new KorCgPlane(base, u, v), true));
  return new KorBrShell(faces, 1e-6, 1e-6);
}

// Two walls of height h below the top z = 0, `width` apart at the top, each
// leaning out by the draft angle going down, `length` along y; the top spans
// exactly between them.
struct Rib {
  std::unique_ptr<KorBrShell> wall1, wall2, top;
  Rib(double width, double draft, double length, double h = 10.0, double top_length = -1.0) {
    const double lean = h * std::tan(draft);
    wall1.reset(PlaneShell(Kor3dPoint(0, 0, 0), Kor3dVector(0, length, 0), Kor3dVector(-lean, 0, -h)));
    wall2.reset(PlaneShell(Kor3dPoint(width, 0, 0), Kor3dVector(0, length, 0), Kor3dVector(lean, 0, -h)));
    const double t = top_length > 0.0 ? top_length : length;
    top.reset(PlaneShell(Kor3dPoint(0, 0.5 * (length - t), 0), Kor3dVector(width, 0, 0), Kor3dVector(0, t, 0)));
  }
};

struct Fillet {
  KorBtFilletOperator op;
  KorArray<KorBrShell*> merged, trimmed;
  KorArray<KorCgEntity*> intermediate;
  Fillet(KorBrShell* s1, KorBrShell* s2, KorBrShell* limit, double offset = 0.0,
         KorObjectDependency* recorder = nullptr)
      : op(s1, s2, limit, recorder, offset, false, false, false) {}
  ~Fillet() {
    for (KorBrShell* s : merged) delete s;
    for (KorBrShell* s : trimmed) delete s;
    for (KorCgEntity* e : intermediate) delete e;
  }
  KorResult run() {
    KorResult r = op.perform_operation();
    if (r.failed()) return r;
    KorResult shells = op.get_result_shells(trimmed);
    if (shells.failed()) return shells;
    r = op.get_merged_results(merged);
    op.get_intermediate_entities(intermediate);
    return r;
  }
  // The fillet face: the first face of the merged shell.
  const KorBrFace* face() const { return merged.size() > 0 ? merged[0]->face(0) : nullptr; }
  int condition() const { return op.get_error_condition().number; }
  int indicator() const {
    const auto& i = op.get_error_condition().indicators;
    return i.empty() ? 0 : i.front();
  }
};

// Largest distance of sampled fillet points from the line through `a` along
// y, against the radius.
double CylinderError(const KorCgSurface& s, double ax, double az, double radius) {
  double worst = 0.0;
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j <= 16; ++j) {
      const Kor3dPoint p = s.position(KorUVPar(i / 20.0, j / 16.0));
      worst = std::max(worst, std::fabs(std::hypot(p.x() - ax, p.z() - az) - radius));
    }
  return worst;
}

// Largest angle between the normals of the fillet along its boundary v and of
// the shell at the closest points, both from the surfaces' own evaluation.
double G1Along(const KorCgSurface& s, double v, const KorBrFace& shell_face) {
  double worst = 0.0;
  for (int i = 0; i <= 20; ++i) {
    const KorUVPar uv(i / 20.0, v);
    const KorUVPar q = KorCgTest_closest_uv(shell_face, s.position(uv));
    const double c = std::fabs(s.normal(uv) % shell_face.normal(q));
    worst = std::max(worst, std::acos(std::min(1.0, c)));
  }
  return worst;
}

// Normal curvature along the tangent direction d, from the surface's own
// second derivatives.
double NormalCurvatureOf(const KorCgSurfaceEval& s, const KorUVPar& uv, const Kor3dVector& d, const Kor3dVector& n) {
  KorCgSurfaceJet jet;
  s.evaluate_jet(uv, jet, 2);
  const Kor3dVector &su = jet.du(), &sv = jet.dv();
  const double e = su % su, f = su % sv, g = sv % sv, det = e * g - f * f;
  const double a = (g * (d % su) - f * (d % sv)) / det, b = (e * (d % sv) - f * (d % su)) / det;
  const Kor3dVector w = su * a + sv * b;
  return (n % (jet.duu() * (a * a) + jet.duv() * (2 * a * b) + jet.dvv() * (b * b))) / (w % w);
}

// Largest relative difference of the normal curvatures across the fillet's
// boundary v, against the shell at the closest points.
double G2Along(const KorCgSurface& s, double v, const KorBrFace& shell_face) {
  double worst = 0.0;
  for (int i = 0; i <= 20; ++i) {
    const KorUVPar uv(i / 20.0, v);
    KorCgSurfaceJet jet;
    s.evaluate_jet(uv, jet, 1);
    const Kor3dVector n = s.normal(uv), d = (n * jet.du()).normalized();
    const KorUVPar q = KorCgTest_closest_uv(shell_face, jet.position());
    const double ks = NormalCurvatureOf(s, uv, d, n), kn = NormalCurvatureOf(shell_face, q, d, n);
    worst = std::max(worst, std::fabs(ks - kn) / std::max({std::fabs(ks), std::fabs(kn), 1e-6}));
  }
  return worst;
}

TEST(KorBtFilletOperator, ParallelWallsGiveAHalfCylinderOfRadiusTwo) {
  Rib rib(4.0, 0.0, 30.0);
  Fillet f(rib.wall1.get(), rib.wall2.get(), rib.top.get());
  ASSERT_TRUE(f.run().ok()) << f.condition() << " " << f.indicator();
  ASSERT_NE(f.face(), nullptr);
  const KorCgSurface& s = *f.face()->geometry();
  EXPECT_LT(CylinderError(s, 2.0, -2.0, 2.0), 1e-6);
  // A half cylinder: ends on the walls at the axis' height, top at z = 0,
  // covering the whole length.
  const Kor3dPoint p1 = s.position(KorUVPar(0.3, 0.0)), p3 = s.position(KorUVPar(0.3, 0.5)),
                   p2 = s.position(KorUVPar(0.3, 1.0));
  EXPECT_NEAR(p1.x(), 0.0, 1e-9);
  EXPECT_NEAR(p1.z(), -2.0, 1e-9);
  EXPECT_NEAR(p2.x(), 4.0, 1e-9);
  EXPECT_NEAR(p3.z(), 0.0, 1e-9);
  const double y0 = s.position(KorUVPar(0.0, 0.5)).y(), y1 = s.position(KorUVPar(1.0, 0.5)).y();
  EXPECT_NEAR(std::min(y0, y1), 0.0, 1e-6);
  EXPECT_NEAR(std::max(y0, y1), 30.0, 1e-6);
  EXPECT_LT(G1Along(s, 0.0, *rib.wall1->face(0)), 1e-6);
  EXPECT_LT(G1Along(s, 1.0, *rib.wall2->face(0)), 1e-6);
  for (const KorBtFilletOperator::Station& st : f.op.stations()) EXPECT_NEAR(st.radius, 2.0, 1e-9);
}

TEST(KorBtFilletOperator, DraftedWallsGiveTheCircleTangentToTheThreeLines) {
  const double width = 4.0, draft = 10.0 * kFilletTestPi / 180.0;
  Rib rib(width, draft, 20.0);
  Fillet f(rib.wall1.get(), rib.wall2.get(), rib.top.get());
  ASSERT_TRUE(f.run().ok());
  // The centre (w/2, -r) lies r from the top and from each wall line through
  // (0, 0) and (w, 0) leaning by the draft: r (1 - sin a) = w/2 cos a.
  const double r = 0.5 * width * std::cos(draft) / (1.0 - std::sin(draft));
  EXPECT_LT(CylinderError(*f.face()->geometry(), 0.5 * width, -r, r), 1e-6);
  EXPECT_LT(G1Along(*f.face()->geometry(), 0.0, *rib.wall1->face(0)), 1e-6);
  EXPECT_LT(G1Along(*f.face()->geometry(), 1.0, *rib.wall2->face(0)), 1e-6);
}

// The shared curved rib: bicubic walls and top.
struct CurvedRib {
  std::unique_ptr<KorBrShell> wall1, wall2, top;
  explicit CurvedRib(double length = 20.0) {
    KorBrShell *w1 = nullptr, *w2 = nullptr, *t = nullptr;
    KorBrTest_make_curved_rib(length, w1, w2, t);
    wall1.reset(w1);
    wall2.reset(w2);
    top.reset(t);
  }
};

TEST(KorBtFilletOperator, CurvedShellsKeepTheBallTangentAndTheContinuity) {
  for (int quality : {2, 4}) {
    CurvedRib rib;
    Fillet f(rib.wall1.get(), rib.wall2.get(), rib.top.get());
    f.op.set_continuity_to_shell(0, quality);
    f.op.set_continuity_to_shell(1, quality);
    ASSERT_TRUE(f.run().ok()) << quality << " " << f.condition() << " " << f.indicator();
    const KorBrShell* shells[3] = {rib.wall1.get(), rib.wall2.get(), rib.top.get()};
    ASSERT_GE(f.op.stations().size(), 3u);
    for (const KorBtFilletOperator::Station& st : f.op.stations())
      for (const KorBrShell* shell : shells) {
        const KorBrFace& face = *shell->face(0);
        const KorUVPar uv = KorCgTest_closest_uv(face, st.centre);
        EXPECT_NEAR(face.position(uv).distance(st.centre), st.radius, 1e-6) << quality;
      }
    const KorCgSurface& s = *f.face()->geometry();
    const double g1 = f.op.approximation_options().get_G1_angle_tolerance();
    for (int side : {0, 2}) {
      const KorCgTestContinuity c = KorCgTest_boundary_continuity(s, side, *shells[side / 2]->face(0), 15);
      EXPECT_LT(c.g0, 1e-3) << quality << " side " << side;
      EXPECT_LT(c.g1, g1) << quality << " side " << side;
      // G2 asked is reached; the circular sections of G1 are far from it.
      const double g2 = G2Along(s, side == 0 ? 0.0 : 1.0, *shells[side / 2]->face(0));
      if (quality == 4) {
        EXPECT_LT(g2, 0.05) << side;
      } else {
        EXPECT_GT(g2, 0.5) << side;
      }
    }
  }
}

// ---- between the stations: the exact rolling-ball surface

// A one-face shell on the bicubic surface of 8 x 8 poles through f over [0, 1]^2 (control points at the
// Greville abscissae).
KorBrShell* RibShell(const std::function<Kor3dPoint(double, double)>& f) {
  const int poles = 8;
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), static_cast<size_t>(poles - 2), 1);
  KorArray<double> knots;
  basis.get_knots(knots);
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < poles; ++j)
    for (int i = 0; i < poles; ++i)
      points.append(
          f((knots[i + 1] + knots[i + 2] + knots[i + 3]) / 3.0, (knots[j + 1] + knots[j + 2] + knots[j + 3]) / 3.0));
  KorArray<KorBrFace*> faces;
  faces.append(new KorBrFace(new KorCgSplineSurface(basis, basis, points, nullptr, true), true));
  return new KorBrShell(faces, 1e-6, 1e-6);
}

// A rib along y of the given length: walls x = a1 sin(pi s) + k1 (t - 0.2)^2 and
// x = width - a2 sin(pi s) - k2 (t - 0.2)^2 going down from z = 1 to z = -8, a top
// z = lift sin(pi s) - kt (x - width / 2)^2 over them.
struct RibShape {
  double length, width, a1, a2, k1, k2, lift, kt;
};
struct ShapedRib {
  std::unique_ptr<KorBrShell> wall1, wall2, top;
  explicit ShapedRib(const RibShape& r) {
    wall1.reset(RibShell([=](double s, double t) {
      return Kor3dPoint(r.a1 * std::sin(kFilletTestPi * s) + r.k1 * (t - 0.2) * (t - 0.2), r.length * s, 1.0 - 9.0 * t);
    }));
    wall2.reset(RibShell([=](double s, double t) {
      return Kor3dPoint(r.width - r.a2 * std::sin(kFilletTestPi * s) - r.k2 * (t - 0.2) * (t - 0.2), r.length * s,
                        1.0 - 9.0 * t);
    }));
    top.reset(RibShell([=](double s, double t) {
      const double x = -0.5 + (r.width + 1.0) * t;
      return Kor3dPoint(x, r.length * s,
                        r.lift * std::sin(kFilletTestPi * s) - r.kt * (x - 0.5 * r.width) * (x - 0.5 * r.width));
    }));
  }
};

// The exact rolling balls of the three shells, found independently: in each plane y = const the ball
// centre (x, z) and radius r with equal distances to the three faces (Newton on the distances from
// brute-force closest points, whose gradients are the unit vectors from the feet).
struct ExactBalls {
  std::vector<Kor3dPoint> centres;
  std::vector<double> radii;
  // The foot of p on the face's surface by Newton from uv (the first one by brute force).
  static Kor3dPoint Foot(const KorBrFace& face, const Kor3dPoint& p, KorUVPar& uv, bool& seeded) {
    if (!seeded) {
      uv = KorCgTest_closest_uv(face, p);
      seeded = true;
    }
    for (int it = 0; it < 20; ++it) {
      KorCgSurfaceJet jet;
      face.evaluate_jet(uv, jet, 2);
      const Kor3dVector d = jet.position() - p;
      const double fu = d % jet.du(), fv = d % jet.dv();
      const double a = jet.du() % jet.du() + d % jet.duu(), b = jet.du() % jet.dv() + d % jet.duv(),
                   c = jet.dv() % jet.dv() + d % jet.dvv();
      const double det = a * c - b * b;
      if (!(std::fabs(det) > 1e-300)) break;
      const double du = (c * fu - b * fv) / det, dv = (a * fv - b * fu) / det;
      uv = KorUVPar(uv.u() - du, uv.v() - dv);
      if (std::fabs(du) + std::fabs(dv) < 1e-14) break;
    }
    return face.position(uv);
  }
  bool solve(const KorBrFace* faces[3], double y0, double y1, int n, Kor3dPoint seed, double seed_radius) {
    Kor3dPoint c = seed;
    double r = seed_radius;
    KorUVPar uvs[3];
    bool seeded[3] = {false, false, false};
    for (int k = 0; k <= n; ++k) {
      const double y = y0 + (y1 - y0) * k / n;
      c = Kor3dPoint(c.x(), y, c.z());
      bool converged = false;
      for (int it = 0; it < 30 && !converged; ++it) {
        double a[3][4];
        for (int i = 0; i < 3; ++i) {
          const Kor3dPoint foot = Foot(*faces[i], c, uvs[i], seeded[i]);
          const Kor3dVector d = c - foot;
          const double len = d.length();
          if (!(len > 0.0)) return false;
          a[i][0] = d.x() / len;
          a[i][1] = d.z() / len;
          a[i][2] = -1.0;
          a[i][3] = -(len - r);
        }
        // Cramer's rule on the 3 x 3 system.
        auto det = [](double m[3][3]) {
          return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                 m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        };
        double m[3][3];
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) m[i][j] = a[i][j];
        const double d0 = det(m);
        if (!(std::fabs(d0) > 1e-14)) return false;
        double x[3];
        for (int col = 0; col < 3; ++col) {
          double mc[3][3];
          for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) mc[i][j] = j == col ? a[i][3] : a[i][j];
          x[col] = det(mc) / d0;
        }
        c = Kor3dPoint(c.x() + x[0], y, c.z() + x[1]);
        r += x[2];
        converged = std::fabs(x[0]) + std::fabs(x[1]) + std::fabs(x[2]) < 1e-12;
      }
      if (!converged) return false;
      centres.push_back(c);
      radii.push_back(r);
    }
    return true;
  }
  // Signed distance of p from the union of the balls (negative inside), refined by a parabola.
  double distance(const Kor3dPoint& p) const {
    std::size_t best = 0;
    auto e = [&](std::size_t i) { return p.distance(centres[i]) - radii[i]; };
    for (std::size_t i = 1; i < centres.size(); ++i)
      if (e(i) < e(best)) best = i;
    double value = e(best);
    if (best > 0 && best + 1 < centres.size()) {
      const double a = e(best - 1), c = e(best + 1), k = a - 2.0 * value + c;
      if (k > 0.0) value -= (c - a) * (c - a) / (8.0 * k);
    }
    return value;
  }
};

// Runs the rational (G1) fillet of the rib at the tolerance; the largest distance of a dense sample of
// the fillet from the exact rolling-ball surface, and the reported G0 quality.
double FilletAgainstRollingBall(const RibShape& shape, double tolerance, double& reported, bool& ok) {
  ShapedRib rib(shape);
  Fillet f(rib.wall1.get(), rib.wall2.get(), rib.top.get());
  f.op.approximation_options().use_deviation_tolerance(true);
  f.op.approximation_options().set_tolerance(tolerance);
  ok = f.run().ok() && f.face();
  if (!ok) return HUGE_VAL;
  reported = f.op.get_result_qualities().get_g0_deviation();
  const KorBrFace* faces[3] = {rib.wall1->face(0), rib.wall2->face(0), rib.top->face(0)};
  const KorBtFilletOperator::Station& first = f.op.stations().front();
  const KorBtFilletOperator::Station& last = f.op.stations().back();
  ExactBalls balls;
  const double y0 = std::min(first.centre.y(), last.centre.y()), y1 = std::max(first.centre.y(), last.centre.y());
  const Kor3dPoint seed = first.centre.y() <= last.centre.y() ? first.centre : last.centre;
  const double seed_radius = first.centre.y() <= last.centre.y() ? first.radius : last.radius;
  // Balls 1/40 apart: the parabola's error between them stays far below the tolerances.
  if (!balls.solve(faces, y0, y1, static_cast<int>(std::ceil(40.0 * (y1 - y0))), seed, seed_radius)) {
    ok = false;
    return HUGE_VAL;
  }
  const KorCgSurface& s = *f.face()->geometry();
  double worst = 0.0;
  for (int i = 0; i <= 160; ++i)
    for (int j = 0; j <= 16; ++j)
      worst = std::max(worst, std::fabs(balls.distance(s.position(KorUVPar(i / 160.0, j / 16.0)))));
  return worst;
}

const RibShape kCurvedRibShape{20.0, 4.5, 0.3, 0.4, 2.0, 1.5, 0.3, 0.05};

TEST(KorBtFilletBetweenStations, CurvedRibsLieOnTheRollingBallSurfaceWithinTheTolerance) {
  const struct {
    const char* name;
    RibShape shape;
    double tolerance;
  } cases[] = {
      {"bench rib 100, 1e-3", {100.0, 4.5, 0.3, 0.4, 2.0, 1.5, 0.3, 0.05}, 1e-3},
      {"curved ribs, 1e-4", kCurvedRibShape, 1e-4},
      {"curved ribs, 1e-5", kCurvedRibShape, 1e-5},
      {"narrowing walls, 1e-4", {16.0, 4.0, 0.0, 0.8, 0.0, 0.0, 0.0, 0.0}, 1e-4},
      {"arched top between straight walls, 1e-4", {24.0, 5.0, 0.0, 0.0, 0.5, 0.5, 1.2, 0.02}, 1e-4},
  };
  for (const auto& c : cases) {
    double reported = -1.0;
    bool ok = false;
    const double measured = FilletAgainstRollingBall(c.shape, c.tolerance, reported, ok);
    ASSERT_TRUE(ok) << c.name;
    EXPECT_LE(measured, c.tolerance) << c.name;
    EXPECT_LE(reported, c.tolerance) << c.name;
    EXPECT_GE(reported, measured) << c.name << " reported " << reported;
  }
}

TEST(KorBtFilletBetweenStations, GeneratedRibsLieOnTheRollingBallSurface) {
  std::mt19937 rng(6306);
  for (int instance = 0; instance < 10; ++instance) {
    const unsigned seed = rng();
    std::mt19937 g(seed);
    auto in = [&](double lo, double hi) { return lo + (hi - lo) * std::uniform_real_distribution<double>(0, 1)(g); };
    const RibShape shape{in(12.0, 30.0), in(3.5, 5.5), in(0.0, 0.5), in(0.0, 0.5),
                         in(0.0, 2.0),   in(0.0, 2.0), in(0.0, 0.6), in(0.0, 0.06)};
    const double tolerance = g() % 2 ? 1e-4 : 1e-5;
    double reported = -1.0;
    bool ok = false;
    const double measured = FilletAgainstRollingBall(shape, tolerance, reported, ok);
    ASSERT_TRUE(ok) << "seed " << seed;
    EXPECT_LE(measured, tolerance) << "seed " << seed;
    EXPECT_GE(reported, measured) << "seed " << seed << " reported " << reported;
  }
}

TEST(KorBtFilletOperator, SegmentTypesChooseTheStations) {
  // Stations by segment type: 4 to 6 refine to the segment tolerance instead
  // of the approximation tolerance; 1 and 2 start from fixed counts.
  auto stations = [](int type, double seg_tolerance, double* deviation) {
    CurvedRib rib;
    Fillet f(rib.wall1.get(), rib.wall2.get(), rib.top.get());
    f.op.set_segment_type(type);
    f.op.set_seg_tolerance(seg_tolerance);
    EXPECT_TRUE(f.run().ok()) << type;
    if (deviation) *deviation = f.op.get_result_qualities().get_g0_deviation();
    return f.op.stations().size();
  };
  double coarse = 0.0, fine = 0.0;
  const std::size_t n_coarse = stations(5, 1e-2, &coarse), n_fine = stations(5, 1e-6, &fine);
  EXPECT_LT(n_coarse, n_fine);
  EXPECT_LE(coarse, 1e-2);
  EXPECT_LE(fine, 1e-6);
  EXPECT_GE(stations(1, 0.0, nullptr), 9u);
  EXPECT_GE(stations(2, 0.0, nullptr), 17u);
}

TEST(KorBtFilletOperator, MinimumRadiusHoldsAndTouchesOnlyTheSupports) {
  const double width = 4.0, draft = 10.0 * kFilletTestPi / 180.0;
  const double r0 = 0.5 * width * std::cos(draft) / (1.0 - std::sin(draft));
  Rib rib(width, draft, 20.0);
  Fillet f(rib.wall1.get(), rib.wall2.get(), rib.top.get());
  f.op.set_midradius(1.25 * r0);
  ASSERT_TRUE(f.run().ok()) << f.condition() << " " << f.indicator();
  // Three points of a section give its circle: radius 1.25 r0, centre on the
  // symmetry plane, below the top by more than the radius.
  const KorCgSurface& s = *f.face()->geometry();
  const Kor3dPoint a = s.position(KorUVPar(0.5, 0.0)), b = s.position(KorUVPar(0.5, 0.3)),
                   c = s.position(KorUVPar(0.5, 0.5));
  const double ab = a.distance(b), bc = b.distance(c), ca = c.distance(a);
  const double area2 = ((b - a) * (c - a)).length();
  EXPECT_NEAR(ab * bc * ca / (2.0 * area2), 1.25 * r0, 1e-6);
  EXPECT_LT(c.z(), -1e-3);
  for (const KorBtFilletOperator::Station& st : f.op.stations()) EXPECT_NEAR(st.radius, 1.25 * r0, 1e-9);
}

TEST(KorBtFilletOperator, TrimmedSupportsAreSewnToTheFilletAlongTheContacts) {
  Rib rib(4.0, 0.0, 30.0);
  KorObjectDependency recorder;
  Fillet f(rib.wall1.get(), rib.wall2.get(), rib.top.get(), 0.0, &recorder);
  f.op.set_trim_underlying_shell(0, true);
  f.op.set_trim_underlying_shell(1, true);
  f.op.set_detailed_dependency_result(true);
  ASSERT_TRUE(f.run().ok()) << f.op.get_merge_error_condition().number;
  ASSERT_EQ(f.merged.size(), 1u);
  ASSERT_EQ(f.trimmed.size(), 2u);
  const KorBrShell& merged = *f.merged[0];
  EXPECT_EQ(merged.n_faces(), 3u);
  EXPECT_EQ(merged.shape(), KorBrShell::Open);
  // The fillet's edges along the contacts are shared with the supports.
  KorArray<KorBrEdge*> edges;
  merged.face(0)->get_edges(edges);
  int shared = 0;
  for (KorBrEdge* e : edges) shared += merged.n_uses(e) == 2 ? 1 : 0;
  EXPECT_EQ(shared, 2);
  // The kept wall pieces lie below the contact (z <= -2), the cut-off ones
  // above it; the limit is dropped.
  for (KorBrShell* t : f.trimmed) EXPECT_LE(t->bbox().center().z(), -2.0);
  EXPECT_EQ(f.intermediate.size(), 3u);
  // Each support is recorded as split into its trimmed support, the limit as
  // the source of the fillet.
  for (int k = 0; k < 2; ++k) {
    KorArray<const KorObject*> targets;
    ASSERT_TRUE(recorder.get_target_objects(k == 0 ? rib.wall1.get() : rib.wall2.get(), targets).ok());
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0], f.trimmed[k]);
  }
  KorArray<const KorObject*> fillets;
  ASSERT_TRUE(recorder.get_target_objects(rib.top.get(), fillets).ok());
  EXPECT_EQ(fillets.size(), 1u);
  // Wall, trimmed: height 8 of the 10 left.
  for (KorBrShell* t : f.trimmed) EXPECT_NEAR(t->bbox().diagonal().z(), 8.0, 1e-6);
}

TEST(KorBtFilletOperator, MeasuredOutputsAndPlanes) {
  Rib rib(4.0, 0.0, 30.0);
  Fillet f(rib.wall1.get(), rib.wall2.get(), rib.top.get(), 0.5);
  ASSERT_TRUE(f.run().ok());
  KorArray<double> values;
  KorArray<Kor3dPoint> points;
  KorArray<Kor3dPlane> planes;
  f.op.get_deviation_values(values);
  f.op.get_deviation_points(points);
  f.op.get_manipulator_planes(planes);
  ASSERT_EQ(values.size(), 6u);
  ASSERT_EQ(points.size(), 6u);
  // The offset moves the fillet 0.5 away from each shell, parallel to it.
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(values[2 * k], 0.5, 1e-6) << k;
    EXPECT_LT(values[2 * k + 1], 1e-6) << k;
  }
  EXPECT_LT(CylinderError(*f.face()->geometry(), 2.0, -2.0, 2.5), 1e-6);
  ASSERT_EQ(planes.size(), 3u);
  for (const Kor3dPlane& p : planes) {
    EXPECT_NEAR(std::fabs(p.normal().vector().y()), 1.0, 1e-9);
    EXPECT_NEAR(p.origin().x(), 2.0, 1e-9);
    EXPECT_NEAR(p.origin().z(), -2.0, 1e-9);
  }
  EXPECT_TRUE(f.op.get_result_qualities().has_g0_deviation());
}

TEST(KorBtFilletOperator, ErrorConditionsFromRealInput) {
  struct Case {
    const char* name;
    int condition, indicator;
  };
  for (const Case& c :
       {Case{"G3", 5, 12}, Case{"side by side", 4, 0}, Case{"limit away", 4, 0}, Case{"offset folds", 5, 11},
        Case{"minimum radius too big", 5, 10}, Case{"support 1 shorter", 5, 3}, Case{"support 2 shorter", 5, 4},
        Case{"negative minimum radius", 3, 0}, Case{"offset not finite", 3, 0}}) {
    const std::string n = c.name;
    Rib rib(4.0, 0.0, 30.0);
    std::unique_ptr<KorBrShell> own1, own2, own3;
    KorBrShell *s1 = rib.wall1.get(), *s2 = rib.wall2.get(), *limit = rib.top.get();
    double offset = 0.0;
    if (n == "side by side") {
      // Two flat supports on either side of the rib, in one plane.
      own1.reset(s1 = PlaneShell(Kor3dPoint(-10, 0, -3), Kor3dVector(0, 30, 0), Kor3dVector(4, 0, 0)));
      own2.reset(s2 = PlaneShell(Kor3dPoint(10, 0, -3), Kor3dVector(0, 30, 0), Kor3dVector(4, 0, 0)));
    }
    if (n == "limit away")
      own3.reset(limit = PlaneShell(Kor3dPoint(20, 0, 5), Kor3dVector(4, 0, 0), Kor3dVector(0, 30, 0)));
    if (n == "offset folds") offset = -3.0;
    if (n == "offset not finite") offset = std::nan("");
    if (n == "support 1 shorter")
      own1.reset(s1 = PlaneShell(Kor3dPoint(0, 5, 0), Kor3dVector(0, 20, 0), Kor3dVector(0, 0, -10)));
    if (n == "support 2 shorter")
      own2.reset(s2 = PlaneShell(Kor3dPoint(4, 0, 0), Kor3dVector(0, 20, 0), Kor3dVector(0, 0, -10)));
    Fillet f(s1, s2, limit, offset);
    if (n == "G3") f.op.set_continuity_to_shell(1, 6);
    if (n == "minimum radius too big") f.op.set_midradius(3.0);
    if (n == "negative minimum radius") f.op.set_midradius(-1.0);
    const KorResult r = f.op.perform_operation();
    EXPECT_TRUE(r.failed()) << n;
    EXPECT_EQ(f.condition(), c.condition) << n;
    EXPECT_EQ(f.indicator(), c.indicator) << n;
    EXPECT_EQ(KorBtErr::error_number(r), c.condition) << n;
  }
}

TEST(KorBtFilletOperator, ShorterSupportEndsTheFilletWhenMatchedOrExtended) {
  for (bool match : {true, false}) {
    Rib rib(4.0, 0.0, 30.0);
    std::unique_ptr<KorBrShell> s1(PlaneShell(Kor3dPoint(0, 5, 0), Kor3dVector(0, 20, 0), Kor3dVector(0, 0, -10)));
    Fillet f(s1.get(), rib.wall2.get(), rib.top.get());
    if (match)
      f.op.set_match_edgecurves(true, true);
    else
      f.op.set_extend(true, true);
    ASSERT_TRUE(f.run().ok()) << match << " " << f.condition() << " " << f.indicator();
    const KorCgSurface& s = *f.face()->geometry();
    const double y0 = s.position(KorUVPar(0.0, 0.0)).y(), y1 = s.position(KorUVPar(1.0, 0.0)).y();
    EXPECT_NEAR(std::min(y0, y1), 5.0, 1e-6) << match;
    EXPECT_NEAR(std::max(y0, y1), 25.0, 1e-6) << match;
  }
}

TEST(KorBtFilletOperator, FailureSwitchAtTheRunAndAtTheMerge) {
  Rib rib(4.0, 0.0, 30.0);
  {
    Fillet f(rib.wall1.get(), rib.wall2.get(), rib.top.get());
    KorBtFilletOperator::set_next_failure(5, 7);
    EXPECT_TRUE(f.op.perform_operation().failed());
    EXPECT_EQ(f.condition(), 5);
    EXPECT_EQ(f.indicator(), 7);
    EXPECT_TRUE(f.op.perform_operation().ok());  // the switch acts once
  }
  {
    Fillet f(rib.wall1.get(), rib.wall2.get(), rib.top.get());
    KorBtFilletOperator::set_next_failure(6, 0, true);
    EXPECT_TRUE(f.op.perform_operation().ok());
    KorArray<KorBrShell*> shells;
    EXPECT_TRUE(f.op.get_merged_results(shells).failed());
    EXPECT_EQ(shells.size(), 0u);
    EXPECT_EQ(f.op.get_merge_error_condition().number, 6);
    EXPECT_TRUE(f.op.get_merge_error_condition().indicators.empty());
  }
}
}  // namespace
