// Sweeps confirmed by the test's own measurement: a circle along a line is a
// cylinder, along a circular arc a torus patch; skins through two equal
// parallel circles and through three profiles; a second guide reached; the
// deviations against an independent measurement; the error numbers from real
// input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "KelCgDist.h"
#include "KelCgFit.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrVertex.h"
#include "KorBtMovingFrame.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgSplineCurve.h"
#include "KorCgSurface.h"
#include "KorSweep.h"

namespace {
// Angles are written as multiples of this: one for a quarter arc, two for a half circle, four for
// a full turn.
constexpr double kHalfPi = 1.57079632679489661923;

// Callers pass freshly allocated entities and delete none of them themselves. The sweep gets plain
// pointers to the container, so the returned owner has to outlive the run.
std::unique_ptr<KorBtContainer> Hold(std::vector<KorCgEntity*> entities) {
  auto c = std::make_unique<KorBtContainer>();
  for (KorCgEntity* e : entities) c->add_member(e);
  return c;
}

// The two vectors run from the centre to the curve at parameters 0 and pi/2. They must be
// perpendicular and of equal length for a circle, and that length is the radius. The parameter
// range closes the curve.
KorCgEllipse* Circle(const Kor3dPoint& c, const Kor3dVector& a, const Kor3dVector& b) {
  return new KorCgEllipse(0.0, 4 * kHalfPi, c, a, b);
}

// Rotation-minimising frames along the guide.
std::unique_ptr<KorBtContainer> FramesAlong(KorBtContainer* guide) {
  // The spine is used over its whole range 0 to 1, the same range the tests later pass to
  // guides(). The operation has to run before its result objects are fetched.
  KorBtMovingFrame frames;
  frames.set_spine(guide, 0.0, 1.0, 0);
  frames.set_parameter(1, false, false);
  auto out = std::make_unique<KorBtContainer>();
  EXPECT_TRUE(frames.perform_operation().ok());
  frames.get_result_objects(out.get());
  return out;
}

// The result container is declared before the operator because the operator's initialiser takes
// its address. Members are built in declaration order and destroyed in reverse, so the container
// exists for the operator's whole life.
struct SweepRun {
  KorBtContainer result;
  KorSweep op{9, nullptr, &result, nullptr, true, true};
  // The type selects the kind of sweep: 0 skins through profiles without a guide, 1 follows one
  // guide, 2 adds a second guide and 4 extends the section to a touch surface. Inputs must be set
  // on op before this call.
  KorResult run(int type = 1) {
    op.set_tolerance(0.02, 0.01, 0, 0);
    op.parameter(1, type, 0, Kor3dPlane(), false, false);
    return op.run();
  }
  // Gives null unless the run left exactly one shell with exactly one face, so a result split into
  // several faces counts as a failure. The surface still belongs to the result container and is
  // valid only while this object lives.
  const KorCgSurface* surface() const {
    if (result.size() != 1) return nullptr;
    const auto* shell = dynamic_cast<const KorBrShell*>(result.member(0));
    return shell && shell->n_faces() == 1 ? shell->face(0)->geometry() : nullptr;
  }
  // Sampled surface points (a 21 x 21 grid).
  std::vector<Kor3dPoint> points() const {
    // Needs a run that left a single face, since the surface is used directly. Both ends of u and
    // v are included, so the samples reach the borders of the patch.
    std::vector<Kor3dPoint> out;
    const KorCgSurface* s = surface();
    for (int i = 0; i <= 20; ++i)
      for (int j = 0; j <= 20; ++j) {
        const double u = s->uv_min().u() + (s->uv_max().u() - s->uv_min().u()) * i / 20;
        const double v = s->uv_min().v() + (s->uv_max().v() - s->uv_min().v()) * j / 20;
        Kor3dPoint p;
        s->evaluate(KorUVPar(u, v), &p);
        out.push_back(p);
      }
    return out;
  }
};

// A closest-point search over the surface, so the result does not depend on how the sweep laid out
// its parameters.
double SurfaceDistance(const KorCgSurface* s, const Kor3dPoint& p) {
  KorUVPar uv;
  double d = 0.0;
  EXPECT_TRUE(KelCgSrfDistPt(s, p, 1e-12, uv, d).ok());
  return d;
}

TEST(KorSweep, CircleAlongALineIsACylinder) {
  auto guide = Hold({new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(0, 0, 20))});
  auto frames = FramesAlong(guide.get());
  auto profile = Hold({Circle(Kor3dPoint(0, 0, 0), Kor3dVector(5, 0, 0), Kor3dVector(0, 5, 0))});
  SweepRun run;
  run.op.guides(guide.get(), 0.0, 1.0);
  run.op.moving_frame(frames.get());
  run.op.profiles(profile.get());
  ASSERT_TRUE(run.run().ok());
  ASSERT_NE(run.surface(), nullptr);
  // Started the wrong way round so that the first sample replaces both. Together they show that
  // the cylinder ends exactly at the guide's ends, neither short nor beyond.
  double zmin = 1e9, zmax = -1e9;
  for (const Kor3dPoint& p : run.points()) {
    EXPECT_NEAR(std::hypot(p.x(), p.y()), 5.0, 1e-3);
    zmin = std::min(zmin, p.z());
    zmax = std::max(zmax, p.z());
  }
  EXPECT_NEAR(zmin, 0.0, 1e-9);
  EXPECT_NEAR(zmax, 20.0, 1e-9);
  // Deviations: the profile lies on the surface, the axis 5 away.
  KorArray<Kor3dPoint> at;
  KorArray<double> values;
  // The return value is the largest deviation, while the array receives one value for each
  // profile: one here, three for the skin through three circles.
  EXPECT_LE(run.op.deviation_curve(at, values), 1e-3);
  EXPECT_EQ(values.size(), 1u);
  EXPECT_NEAR(run.op.deviation_stringer(at, values), 5.0, 1e-3);
  // No second guide was given, so there is nothing to measure. The call answers -1 rather than 0,
  // which would read as a perfect fit, and empties the array filled by the call before.
  EXPECT_EQ(run.op.deviation_trimming(at, values), -1.0);
  EXPECT_EQ(values.size(), 0u);
}

TEST(KorSweep, LineAlongALineIsExactlyPlanar) {
  auto guide = Hold({new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(0, 0, 20))});
  auto frames = FramesAlong(guide.get());
  // The profile's direction (3, 4, 0) and the guide's z direction span the plane 4x - 3y = 0. The
  // profile's end (3, 4, 0) gives 12 - 12 = 0. The bound is 1e-9 instead of 1e-3 because straight
  // input needs no approximation.
  auto profile = Hold({new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(3, 4, 0))});
  SweepRun run;
  run.op.guides(guide.get(), 0.0, 1.0);
  run.op.moving_frame(frames.get());
  run.op.profiles(profile.get());
  ASSERT_TRUE(run.run().ok());
  for (const Kor3dPoint& p : run.points()) EXPECT_NEAR(4 * p.x() - 3 * p.y(), 0.0, 1e-9);
}

TEST(KorSweep, CircleAlongAnArcIsATorusPatch) {
  auto guide =
      Hold({new KorCgEllipse(0.0, kHalfPi, Kor3dPoint(0, 0, 0), Kor3dVector(20, 0, 0), Kor3dVector(0, 20, 0))});
  auto frames = FramesAlong(guide.get());
  // Centred on the guide's start and lying in the xz plane, which is perpendicular to the guide's
  // tangent there. The sections therefore stand square to the arc and the result is a true torus.
  auto profile = Hold({Circle(Kor3dPoint(20, 0, 0), Kor3dVector(2, 0, 0), Kor3dVector(0, 0, 2))});
  SweepRun run;
  run.op.guides(guide.get(), 0.0, 1.0);
  run.op.moving_frame(frames.get());
  run.op.profiles(profile.get());
  ASSERT_TRUE(run.run().ok());
  double worst = 0.0;
  for (const Kor3dPoint& p : run.points()) {
    // The inner hypot is the distance from the z axis. Subtracting 20 gives the offset from the
    // guide circle within the section plane. For (22, 0, 0) this is hypot(2, 0) = 2, the tube's
    // radius.
    const double tube = std::hypot(std::hypot(p.x(), p.y()) - 20.0, p.z());
    worst = std::max(worst, std::fabs(tube - 2.0));
    EXPECT_GE(p.x(), -1e-6);  // the quarter only
    EXPECT_GE(p.y(), -1e-6);
  }
  EXPECT_LT(worst, 1e-3);
}

// ---- between the stations

// Distance in the meridian plane from (rho, z) to the ellipse (centre (c, 0), semi-axes a along rho and b
// along z, parameters t0..t1): dense samples, then golden-section refinement.
double MeridianDistance(double rho, double z, double c, double a, double b, double t0, double t1) {
  auto d = [&](double t) { return std::hypot(rho - (c + a * std::cos(t)), z - b * std::sin(t)); };
  const int n = 240;
  int best = 0;
  for (int i = 1; i <= n; ++i)
    if (d(t0 + (t1 - t0) * i / n) < d(t0 + (t1 - t0) * best / n)) best = i;
  // The minimum lies between the neighbours of the best sample. Clamping to 0 and n keeps the
  // bracket inside the profile's range, so for an open profile the distance is taken to its end
  // point and not to the missing part of the ellipse.
  double lo = t0 + (t1 - t0) * std::max(0, best - 1) / n, hi = t0 + (t1 - t0) * std::min(n, best + 1) / n;
  // Each pass keeps 0.618 of the bracket. After 80 passes about 2e-17 of it is left, which is
  // below the resolution of a double.
  for (int k = 0; k < 80; ++k) {
    const double m1 = lo + (hi - lo) * 0.382, m2 = lo + (hi - lo) * 0.618;
    if (d(m1) < d(m2))
      hi = m2;
    else
      lo = m1;
  }
  return d(0.5 * (lo + hi));
}

// The guide circles the z axis and the profile lies in a plane through that axis, so the exact
// swept surface is a surface of revolution. That lets a point be checked in two dimensions, by its
// distance from the axis and its height.
struct RevolvedSweep {
  std::string name;
  double radius;  // the guide: an arc of this radius about the z axis in z = 0, from the x axis
  double angle;   // the arc's angle
  double a, b;    // the profile: an ellipse in the xz plane about (radius, 0, 0)
  double t0, t1;  // the profile's parameter range
  double tolerance;
};

// Sweeps the case and measures a 61 x 61 sample of the result against the exact swept surface (the
// surface of revolution of the profile); returns that distance, the reported profile deviation in out.
double SweepAgainstRevolution(const RevolvedSweep& c, double& reported, bool& ok) {
  auto guide = Hold(
      {new KorCgEllipse(0.0, c.angle, Kor3dPoint(0, 0, 0), Kor3dVector(c.radius, 0, 0), Kor3dVector(0, c.radius, 0))});
  auto frames = FramesAlong(guide.get());
  auto profile =
      Hold({new KorCgEllipse(c.t0, c.t1, Kor3dPoint(c.radius, 0, 0), Kor3dVector(c.a, 0, 0), Kor3dVector(0, 0, c.b))});
  SweepRun run;
  run.op.guides(guide.get(), 0.0, 1.0);
  run.op.moving_frame(frames.get());
  run.op.profiles(profile.get());
  KorGtApproximationOptions options;
  // run() gives every sweep the same coarse 0.02 through set_tolerance. The case's own tolerance,
  // down to 1e-5, reaches the operator through these options.
  options.use_deviation_tolerance(true);
  options.set_tolerance(c.tolerance);
  run.op.set_approximation_parameters(options);
  ok = run.run().ok() && run.surface();
  // Here the reported value is left as the caller set it. Callers assert ok before they look at
  // either number.
  if (!ok) return HUGE_VAL;
  KorArray<Kor3dPoint> at;
  KorArray<double> values;
  reported = run.op.deviation_curve(at, values);
  // The caller's quality check sees the same deviation.
  EXPECT_TRUE(run.op.result_qualities().has_g0_deviation());
  // Compared for exact equality, since both calls must hand out the same stored number and not two
  // separate measurements.
  EXPECT_EQ(run.op.result_qualities().get_g0_deviation(), reported);
  const KorCgSurface* s = run.surface();
  // The guide's deviation: the largest closest distance of its 33 samples from the surface (the guide
  // runs inside the tube, every section about equally near), each found here by a global search.
  double along = 0.0;
  // The 33 angles, both ends included, have to match the places where the operator samples the
  // guide. Other angles could give a slightly different maximum and miss the tight bound below.
  for (int k = 0; k <= 32; ++k) {
    const double a = c.angle * k / 32;
    along = std::max(along, SurfaceDistance(s, Kor3dPoint(c.radius * std::cos(a), c.radius * std::sin(a), 0.0)));
  }
  EXPECT_NEAR(run.op.deviation_stringer(at, values), along, 1e-9 * (1.0 + along)) << c.name;
  double worst = 0.0;
  for (int i = 0; i <= 60; ++i)
    for (int j = 0; j <= 60; ++j) {
      const double u = s->uv_min().u() + (s->uv_max().u() - s->uv_min().u()) * i / 60;
      const double v = s->uv_min().v() + (s->uv_max().v() - s->uv_min().v()) * j / 60;
      Kor3dPoint p;
      s->evaluate(KorUVPar(u, v), &p);
      // Turning the point about the z axis into the profile's plane leaves the pair (hypot(x, y),
      // z), which is measured directly against the profile ellipse.
      worst = std::max(worst, MeridianDistance(std::hypot(p.x(), p.y()), p.z(), c.radius, c.a, c.b, c.t0, c.t1));
    }
  return worst;
}

TEST(KorSweepBetweenStations, NamedSweepsHoldTheirToleranceAndReportABound) {
  // In each case the profile's extent towards the axis stays below the guide's radius, so sections
  // do not cross. The tightest is the circle of radius 5 on the arc of radius 8, whose inner side
  // comes within 3 of the axis.
  const RevolvedSweep cases[] = {
      {"circle r 3 along an arc r 20, 1e-5", 20.0, kHalfPi, 3.0, 3.0, 0.0, 4 * kHalfPi, 1e-5},
      {"circle r 3 along an arc r 20, 1e-4", 20.0, kHalfPi, 3.0, 3.0, 0.0, 4 * kHalfPi, 1e-4},
      {"circle r 5 along a half circle r 8, 1e-5", 8.0, 2 * kHalfPi, 5.0, 5.0, 0.0, 4 * kHalfPi, 1e-5},
      {"ellipse 4 x 1 along an arc r 12, 1e-5", 12.0, 1.2, 4.0, 1.0, 0.0, 4 * kHalfPi, 1e-5},
      {"open half ellipse along an arc r 30, 1e-5", 30.0, 2.5, 2.0, 6.0, -kHalfPi, kHalfPi, 1e-5},
  };
  for (const RevolvedSweep& c : cases) {
    double reported = -1.0;
    bool ok = false;
    const double measured = SweepAgainstRevolution(c, reported, ok);
    // Stops before the comparisons, because a failed sweep returns an infinite distance and leaves
    // reported at -1.
    ASSERT_TRUE(ok) << c.name;
    EXPECT_LE(measured, c.tolerance) << c.name;
    EXPECT_LE(reported, c.tolerance) << c.name;
    // The reported deviation bounds the dense measurement (to the measurement's own accuracy).
    EXPECT_GE(reported * 1.05 + 1e-9, measured) << c.name << " reported " << reported;
  }
}

TEST(KorSweepBetweenStations, GeneratedProfilesAndGuidesHoldTheirTolerance) {
  std::mt19937 rng(6304);
  for (int instance = 0; instance < 10; ++instance) {
    // Every instance gets its own generator from a seed that is printed in the label. A failing
    // instance can be repeated alone, and a change in how many values one instance draws does not
    // shift the others.
    const unsigned seed = rng();
    std::mt19937 g(seed);
    auto in = [&](double lo, double hi) { return lo + (hi - lo) * std::uniform_real_distribution<double>(0, 1)(g); };
    RevolvedSweep c;
    c.radius = in(6.0, 40.0);
    c.angle = in(0.3, 3.0);
    // This keeps the radial semi-axis between 0.18 and 0.48 of the guide's radius, for example 1.8
    // to 4.8 at radius 10, so the section never reaches the axis and the sweep stays possible.
    c.a = in(0.3, 0.8) * c.radius * 0.6;
    c.b = in(0.3, 6.0);
    const bool open = g() % 2 == 0;
    // Open profiles span 0.8 to 3.0 radians, well short of a full turn. The range draws happen
    // only for open profiles, so the order of these statements determines which numbers the
    // tolerance choice below receives.
    c.t0 = open ? in(-2.5, 0.0) : 0.0;
    c.t1 = open ? c.t0 + in(0.8, 3.0) : 4 * kHalfPi;
    const double tolerances[3] = {1e-3, 1e-4, 1e-5};
    c.tolerance = tolerances[g() % 3];
    const std::string label = "seed " + std::to_string(seed) + " r " + std::to_string(c.radius) + " angle " +
                              std::to_string(c.angle) + " a " + std::to_string(c.a) + " b " + std::to_string(c.b) +
                              " t " + std::to_string(c.t0) + ".." + std::to_string(c.t1) + " tol " +
                              std::to_string(c.tolerance);
    c.name = label;
    double reported = -1.0;
    bool ok = false;
    const double measured = SweepAgainstRevolution(c, reported, ok);
    ASSERT_TRUE(ok) << label;
    EXPECT_LE(measured, c.tolerance) << label;
    EXPECT_LE(reported, c.tolerance) << label;
    EXPECT_GE(reported * 1.05 + 1e-9, measured) << label << " reported " << reported;
  }
}

TEST(KorSweep, SkinsThroughProfiles) {
  {
    auto profiles = Hold({Circle(Kor3dPoint(0, 0, 0), Kor3dVector(3, 0, 0), Kor3dVector(0, 3, 0)),
                          Circle(Kor3dPoint(0, 0, 8), Kor3dVector(3, 0, 0), Kor3dVector(0, 3, 0))});
    SweepRun run;
    // A skin gets neither guide nor moving frames. The profiles alone, in container order, define
    // the surface.
    run.op.profiles(profiles.get());
    ASSERT_TRUE(run.run(0).ok());
    for (const Kor3dPoint& p : run.points()) EXPECT_NEAR(std::hypot(p.x(), p.y()), 3.0, 1e-3);
  }
  {
    // Unequal radii that grow and then shrink make the surface bend between the circles. Only the
    // circles themselves have a known position, so the check runs from points on them to the
    // surface and not the other way round.
    const double radii[3] = {2.0, 3.0, 2.5};
    std::vector<KorCgEntity*> circles;
    for (int k = 0; k < 3; ++k)
      circles.push_back(Circle(Kor3dPoint(0, 0, 5.0 * k), Kor3dVector(radii[k], 0, 0), Kor3dVector(0, radii[k], 0)));
    auto profiles = Hold(circles);
    SweepRun run;
    run.op.profiles(profiles.get());
    ASSERT_TRUE(run.run(0).ok());
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 24; ++j) {
        // Steps of 15 degrees, so 24 of them go once round. For k = 1 and j = 6 the angle is 90
        // degrees and the point is (0, 3, 5).
        const double a = j * kHalfPi / 6;
        const Kor3dPoint p(radii[k] * std::cos(a), radii[k] * std::sin(a), 5.0 * k);
        EXPECT_LT(SurfaceDistance(run.surface(), p), 1e-3) << k << " " << j;
      }
    KorArray<Kor3dPoint> at;
    KorArray<double> values;
    EXPECT_LE(run.op.deviation_curve(at, values), 1e-3);
    EXPECT_EQ(values.size(), 3u);
  }
}

TEST(KorSweep, SecondGuideIsReached) {
  auto guide = Hold({new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(0, 0, 10))});
  // Runs from (2, 0, 0), the end of the profile, to (4, 3, 10). The section has to turn and grow
  // from length 2 to hypot(4, 3) = 5 on the way, so a rigid copy of the profile would miss this
  // guide.
  auto second = Hold({new KorCgLine(Kor3dPoint(2, 0, 0), Kor3dVector(2, 3, 10))});
  auto frames = FramesAlong(guide.get());
  auto profile = Hold({new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(2, 0, 0))});
  SweepRun run;
  run.op.guides(guide.get(), 0.0, 1.0);
  run.op.guide2s(second.get(), 0.0, 1.0);
  run.op.moving_frame(frames.get());
  run.op.profiles(profile.get());
  ASSERT_TRUE(run.run(2).ok());
  double worst = 0.0;
  for (int i = 0; i <= 20; ++i) {
    const double t = i / 20.0;
    // The point on the second guide at t; at t = 0.5 it is (3, 1.5, 5).
    worst = std::max(worst, SurfaceDistance(run.surface(), Kor3dPoint(2 + 2 * t, 3 * t, 10 * t)));
  }
  EXPECT_LT(worst, 1e-3);
  KorArray<Kor3dPoint> at;
  KorArray<double> values;
  const double reported = run.op.deviation_trimming(at, values);
  // The operator's own figure for the second guide must agree with the distance measured here, not
  // merely stay below a limit.
  EXPECT_NEAR(reported, worst, 1e-6);
  EXPECT_LT(run.op.deviation_stringer(at, values), 1e-9);  // the guide is the profile's start
}

TEST(KorSweep, TouchSurfaceIsReachedAndMeasured) {
  auto guide = Hold({new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(0, 0, 10))});
  auto frames = FramesAlong(guide.get());
  // This ends at x = 2, while the wall stands at x = 3 at the bottom and x = 4 at the top. Each
  // section must therefore be lengthened, by a different amount at each height.
  auto profile = Hold({new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(2, 0, 0))});
  // The plane x = 3 + 0.1 z, facing the guide.
  auto wall =
      Hold({new KorBrFace(new KorCgPlane(Kor3dPoint(3, -20, 0), Kor3dVector(0, 40, 0), Kor3dVector(1, 0, 10)), true)});
  KorArray<KorBtContainer*> touch;
  touch.append(wall.get());
  SweepRun run;
  run.op.guides(guide.get(), 0.0, 1.0);
  run.op.moving_frame(frames.get());
  run.op.profiles(profile.get());
  run.op.tch_srfs(touch);
  ASSERT_TRUE(run.run(4).ok());
  const KorCgSurface* s = run.surface();
  for (int i = 0; i <= 10; ++i) {
    Kor3dPoint p;
    // The section's end is the border at the largest v, and u runs along the guide. Only this
    // border is required to lie on the wall.
    s->evaluate(KorUVPar(s->uv_min().u() + (s->uv_max().u() - s->uv_min().u()) * i / 10, s->uv_max().v()), &p);
    EXPECT_NEAR(p.x() - 0.1 * p.z(), 3.0, 1e-9) << i;  // the section's end on the wall
  }
  KorArray<Kor3dPoint> at;
  KorArray<double> values;
  EXPECT_LT(run.op.deviation_surf(at, values), 1e-9);
  EXPECT_EQ(values.size(), 1u);
}

TEST(KorSweep, ErrorNumbersFromRealInput) {
  // The first guide, frames and line form a valid sweep. Every case below replaces or adds one
  // thing, except the crossing sections, which need their own guide, frames and profile together.
  auto guide = Hold({new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(0, 0, 10))});
  auto frames = FramesAlong(guide.get());
  auto arc = Hold({new KorCgEllipse(0.0, kHalfPi, Kor3dPoint(0, 0, 0), Kor3dVector(20, 0, 0), Kor3dVector(0, 20, 0))});
  auto arcFrames = FramesAlong(arc.get());
  auto otherGuide = Hold({new KorCgLine(Kor3dPoint(5, 0, 0), Kor3dVector(0, 0, 10))});
  auto otherFrames = FramesAlong(otherGuide.get());
  auto line = Hold({new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(2, 0, 0))});
  // The direction has zero length, so all parameters give the same point and there is no section
  // to sweep.
  auto point = Hold({new KorCgLine(Kor3dPoint(1, 1, 0), Kor3dVector(0, 0, 0))});
  KorArray<Kor3dPoint> bent;
  // Points that wind round the z axis while rising by 0.3 each, so no single plane holds the
  // curve.
  for (int i = 0; i < 9; ++i) bent.append(Kor3dPoint(std::cos(i * 0.5), std::sin(i * 0.5), 0.3 * i));
  KorCgSplineCurve* helix = nullptr;
  ASSERT_TRUE(KelCgCrvConvertPolygonToSpline(bent, helix, 3).ok());
  auto nonPlanar = Hold({helix});
  // Lies 3 away from the guide and 5 above the plane of the profile, so it is on neither.
  auto offAttach = Hold({new KorBrVertex(Kor3dPoint(3, 0, 5))});
  auto farPlane = Hold(
      {new KorBrFace(new KorCgPlane(Kor3dPoint(-50, -50, 0), Kor3dVector(100, 0, 0), Kor3dVector(0, 100, 0)), true)});
  KorArray<KorBtContainer*> touch;
  touch.append(farPlane.get());  // contains the guide's start: rays in the section planes run beside it
  // Its radius 25 exceeds the guide's 20. The section reaches x = -5, beyond the arc's axis, where
  // neighbouring sections run through each other.
  auto bigCircle = Hold({Circle(Kor3dPoint(20, 0, 0), Kor3dVector(25, 0, 0), Kor3dVector(0, 0, 25))});
  struct Case {
    const char* name;
    int number;
  };
  for (const Case& c : {Case{"one-point profile", 100}, Case{"non-planar profile", 100}, Case{"attach off", 101},
                        Case{"frames elsewhere", 102}, Case{"nan guide pair", 102}, Case{"touch out of reach", 103},
                        Case{"sections cross", 104}}) {
    const std::string n = c.name;
    // A new operator and result container for each case, so neither an error number nor an object
    // can carry over from the case before.
    SweepRun run;
    const bool onArc = n == "sections cross";
    run.op.guides(onArc ? arc.get() : guide.get(), n == "nan guide pair" ? std::nan("") : 0.0, 1.0);
    run.op.moving_frame(onArc ? arcFrames.get() : n == "frames elsewhere" ? otherFrames.get() : frames.get());
    run.op.profiles(n == "one-point profile"    ? point.get()
                    : n == "non-planar profile" ? nonPlanar.get()
                    : onArc                     ? bigCircle.get()
                                                : line.get());
    if (n == "attach off") run.op.att_pnt(true, offAttach.get());
    if (n == "touch out of reach") run.op.tch_srfs(touch);
    const KorResult r = run.run(n == "touch out of reach" ? 4 : 1);
    EXPECT_TRUE(r.failed()) << c.name;
    EXPECT_EQ(run.op.error_number(), c.number) << c.name;
    // A failed run must leave nothing behind in the caller's container.
    EXPECT_EQ(run.result.size(), 0u) << c.name;
  }
  SweepRun switched;
  // The switch is static and must be set before the run. This operator has no input at all, and
  // still the number reported is the requested one.
  KorSweep::set_next_failure(105);
  EXPECT_TRUE(switched.run().failed());
  EXPECT_EQ(switched.op.error_number(), 105);
}
}  // namespace
