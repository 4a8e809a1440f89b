// Moving frames measured on the frame body they hand out: along a helix the
// rotation-minimising frames are orthonormal, normal to the tangent and do
// not turn about it; a straight spine with a fixed direction gives constant
// frames; a second curve offset by a constant vector gives the x axis along
// it; an alignment plane gives its normal; coupling moves the target point;
// the error numbers come from real input.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "KelCgFit.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrVertex.h"
#include "KorBtMovingFrame.h"
#include "KorCgLine.h"
#include "KorCgSplineCurve.h"
#include "KorCgSurface.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

// A null entity leaves the container empty; the error test builds its empty spine that way.
std::unique_ptr<KorBtContainer> Holding(KorCgEntity* entity) {
  auto c = std::make_unique<KorBtContainer>();
  if (entity) c->add_member(entity);
  return c;
}

// A cubic spline through n points of the helix (radius r, rise h per turn).
KorCgSplineCurve* Helix(double r, double h, double turns, int n) {
  KorArray<Kor3dPoint> points;
  for (int i = 0; i < n; ++i) {
    // Dividing by n - 1 puts the last point exactly at the full angle, so n must be at least 2.
    // With turns 0.25 and n 30, i = 29 gives a = pi / 2, a quarter turn. The height follows the
    // same angle: rise 4 over 1.5 turns ends at z = 6.
    const double a = 2 * kPi * turns * i / (n - 1);
    points.append(Kor3dPoint(r * std::cos(a), r * std::sin(a), h * a / (2 * kPi)));
  }
  KorCgSplineCurve* curve = nullptr;
  // EXPECT is used because gtest's ASSERT macros return without a value and so do not compile in a
  // function that returns a pointer.
  EXPECT_TRUE(KelCgCrvConvertPolygonToSpline(points, curve, 3).ok());
  return curve;
}

// One operator together with the body it produced. Set the inputs on op, call run(), and only then
// ask at() for frames. The surface is looked up through result, so it should not be used after
// this object is gone.
struct FrameRun {
  KorBtMovingFrame op;
  KorBtContainer result;
  const KorCgSurface* surface = nullptr;
  KorResult run() {
    op.set_surface_journal_type(3);
    op.set_tolerance(0.02, 0.01, 0, 0);
    KorResult r = op.perform_operation();
    // Results are fetched only after success, so a failed first run leaves result empty and
    // surface null. The error test relies on this when it expects a size of 0.
    if (r.ok()) {
      op.get_result_objects(&result);
      surface = KorBt_moving_frame_surface(&result);
    }
    return r;
  }
  // Reads a frame back from the body's surface, not from the operator's own list, and records a
  // test failure if the lookup refuses. The parameter is the surface's u: it ends at 1 in most
  // tests here, but at the arc length under domain mode 1.
  KorBtFrame at(double u) const {
    KorBtFrame f;
    EXPECT_TRUE(KorBt_moving_frame_at(surface, u, f));
    return f;
  }
};

// Checks the surface twice: by raw evaluation of its rulings, and through the frames read back by
// at(). The turning rate comes from a central difference of the x axis.
TEST(KorBtMovingFrame, RotationMinimisingAlongAHelix) {
  auto spine = Holding(Helix(5.0, 4.0, 1.5, 120));
  FrameRun run;
  run.op.set_spine(spine.get(), 0.0, 1.0, 0);
  // The first argument selects where the x axis comes from. In these tests 0 goes with a fixed
  // direction, 1 with the rotation-minimising rule, 2 with a second curve and 3 with alignment
  // surfaces. The third argument gives the direction found to the y axis instead of the x axis.
  run.op.set_parameter(1, false, false);
  ASSERT_TRUE(run.run().ok());
  ASSERT_NE(run.surface, nullptr);
  EXPECT_EQ(run.result.size(), 1u);
  const double h = 1e-4;
  double worstRate = 0.0, worstNormal = 0.0;
  // Starting at 1 and stopping at 99 keeps u - h and u + h inside [0, 1]: the outermost samples
  // are 0.0099 and 0.9901.
  for (int i = 1; i < 100; ++i) {
    const double u = i / 100.0;
    Kor3dPoint a, b;
    Kor3dVector du;
    // The line v = 0 is the spine and v = 1 is the spine moved by the x axis, so the difference of
    // the two points is the axis itself and du is the spine's derivative.
    run.surface->evaluate(KorUVPar(u, 0.0), &a, &du);
    run.surface->evaluate(KorUVPar(u, 1.0), &b);
    const Kor3dVector rawX = b - a;
    // The ruling is the unit x axis, normal to the spine's tangent.
    EXPECT_NEAR(rawX.length(), 1.0, 1e-6);
    // The % operator is the dot product. With both vectors of unit length the value is the sine of
    // the angle by which the ruling leaves the normal plane.
    worstNormal = std::max(worstNormal, std::fabs(rawX % du.normalized()));
    const KorBtFrame f = run.at(u), f0 = run.at(u - h), f1 = run.at(u + h);
    EXPECT_NEAR(f.x % f.y, 0.0, 1e-12);
    EXPECT_NEAR(f.y.length(), 1.0, 1e-12);
    // Turning about the tangent per unit length: x' . y / |C'|.
    const double rate = std::fabs(((f1.x - f0.x) / (2 * h)) % f.y) / du.length();
    worstRate = std::max(worstRate, rate);
  }
  EXPECT_LT(worstNormal, 1e-5);  // far within the angle tolerance 0.01
  EXPECT_LT(worstRate, 1e-6);
}

TEST(KorBtMovingFrame, StraightSpineWithAFixedDirectionGivesConstantFrames) {
  auto spine = Holding(new KorCgLine(Kor3dPoint(1, 2, 3), Kor3dVector(10, 0, 0)));
  // The tangent of a straight spine never turns, so the fixed-direction rule and the
  // rotation-minimising rule must give the same frames from the same starting direction.
  for (int mode : {0, 1}) {
    FrameRun run;
    run.op.set_spine(spine.get(), 0.0, 1.0, 0);
    // Removing the part of (1, 1, 0) along the tangent (1, 0, 0) leaves (0, 1, 0), which already
    // has unit length.
    run.op.set_plane(nullptr, Kor3dVector(1, 1, 0));  // projected: +y
    run.op.set_parameter(mode, false, false);
    ASSERT_TRUE(run.run().ok()) << mode;
    for (double u : {0.0, 0.3, 0.77, 1.0}) {
      const KorBtFrame f = run.at(u);
      EXPECT_NEAR((f.x - Kor3dVector(0, 1, 0)).length(), 0.0, 1e-12) << mode << " " << u;
      EXPECT_NEAR((f.tangent - Kor3dVector(1, 0, 0)).length(), 0.0, 1e-12);
      // The origin follows the spine linearly: u = 0.3 gives (4, 2, 3).
      EXPECT_NEAR(f.origin.distance(Kor3dPoint(1 + 10 * u, 2, 3)), 0.0, 1e-9);
    }
  }
}

TEST(KorBtMovingFrame, SecondCurveOffsetByAConstantVectorGivesTheXAxisAlongIt) {
  KorCgSplineCurve* s = Helix(8.0, 0.0, 0.25, 30);  // a quarter circle in z = 0
  KorCgCurve* second = s->clone();
  // The offset is perpendicular to the plane of the arc, so the vector between matching points is
  // normal to the tangent everywhere. No projection alters it, and scaling 2.5 to unit length
  // gives exactly +z.
  second->transform(Kor3dTransform::translation(Kor3dVector(0, 0, 2.5)));
  auto spine = Holding(s);
  auto other = Holding(second);
  FrameRun run;
  run.op.set_spine(spine.get(), 0.0, 1.0, 0);
  run.op.set_second_curve(other.get(), 0.0, 1.0, 0);
  run.op.set_parameter(2, false, false);
  ASSERT_TRUE(run.run().ok());
  for (double u : {0.0, 0.25, 0.6, 1.0}) EXPECT_NEAR(run.at(u).x.z(), 1.0, 1e-9) << u;
  // Flipped x.
  FrameRun flipped;
  flipped.op.set_spine(spine.get(), 0.0, 1.0, 0);
  flipped.op.set_second_curve(other.get(), 0.0, 1.0, 0);
  flipped.op.set_parameter(2, false, false);
  // The first argument reverses x; the inputs are otherwise those of the run above, so only the
  // sign of the result may change.
  flipped.op.set_flip(true, false);
  ASSERT_TRUE(flipped.run().ok());
  EXPECT_NEAR(flipped.at(0.5).x.z(), -1.0, 1e-9);
}

TEST(KorBtMovingFrame, AlignmentPlaneGivesItsNormal) {
  auto spine = Holding(Helix(8.0, 0.0, 0.4, 30));  // in z = 0
  // The face spans -20 to 20 in x and y and so covers the whole arc of radius 8. It lies 3 below
  // the spine, and its normal (40, 0, 0) x (0, 40, 0) points to +z.
  auto plane = Holding(
      new KorBrFace(new KorCgPlane(Kor3dPoint(-20, -20, -3), Kor3dVector(40, 0, 0), Kor3dVector(0, 40, 0)), true));
  KorArray<KorBtContainer*> surfaces;
  surfaces.append(plane.get());
  FrameRun run;
  run.op.set_spine(spine.get(), 0.0, 1.0, 0);
  run.op.set_align_surface(surfaces);
  run.op.set_parameter(3, false, false);
  ASSERT_TRUE(run.run().ok());
  for (double u : {0.0, 0.5, 1.0}) EXPECT_NEAR(run.at(u).x.z(), 1.0, 1e-9);
  // With alignment set the normal gives the y axis.
  FrameRun y;
  y.op.set_spine(spine.get(), 0.0, 1.0, 0);
  y.op.set_align_surface(surfaces);
  y.op.set_parameter(3, false, true);
  ASSERT_TRUE(y.run().ok());
  EXPECT_NEAR(y.at(0.5).y.z(), 1.0, 1e-9);
}

// The link line runs from (5, 0, 0) on the spine to (2.5, 4, 0) on the second curve. Each end
// fixes a fraction of its curve, 5 / 10 and 2.5 / 10.
TEST(KorBtMovingFrame, CouplingMovesTheTargetAlongTheSecondCurve) {
  auto spine = Holding(new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(10, 0, 0)));
  auto other = Holding(new KorCgLine(Kor3dPoint(0, 4, 0), Kor3dVector(10, 0, 0)));
  // Spine fraction 0.5 coupled to the second curve's fraction 0.25.
  auto link = Holding(new KorCgLine(Kor3dPoint(5, 0, 0), Kor3dVector(-2.5, 4, 0)));
  KorArray<KorBtContainer*> links;
  links.append(link.get());
  for (int continuity : {0, 2}) {
    FrameRun run;
    run.op.set_spine(spine.get(), 0.0, 1.0, 0);
    run.op.set_second_curve(other.get(), 0.0, 1.0, 0);
    run.op.set_parameter(2, false, false);
    run.op.set_coupling(links, -1, 1, continuity, 1, 1);
    ASSERT_TRUE(run.run().ok());
    // The unprojected direction at the middle station points to (2.5, 4, 0);
    // its projection into the normal plane is +y whatever the map.
    EXPECT_NEAR(run.at(0.5).x.y(), 1.0, 1e-9);
    const std::vector<KorBtFrame>& frames = run.op.frames();
    // Even a straight spine must be sampled at 33 stations or more, for both continuity settings.
    EXPECT_GE(frames.size(), 33u);
  }
}

TEST(KorBtMovingFrame, ErrorNumbersFromRealInput) {
  auto line = Holding(new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(10, 0, 0)));
  auto empty = Holding(nullptr);
  // This link ends on the second curve at (5, 4, 0) but starts at (5, 1, 0), one unit away from
  // the spine, so it cannot couple the two.
  auto offLink = Holding(new KorCgLine(Kor3dPoint(5, 1, 0), Kor3dVector(0, 3, 0)));
  auto other = Holding(new KorCgLine(Kor3dPoint(0, 4, 0), Kor3dVector(10, 0, 0)));
  auto alongDirection = Holding(new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0)));
  struct Case {
    const char* name;
    int number;
  };
  // Each case spoils one thing in an otherwise usable setup. 100 stands for a bad spine or
  // parameter pair, 101 for a missing or useless second curve, 102 for a missing or useless
  // direction and 103 for a link that misses the curves.
  for (const Case& c : {Case{"empty spine", 100}, Case{"reversed pair", 100}, Case{"nan pair", 100},
                        Case{"no second curve", 101}, Case{"second on spine", 101}, Case{"no direction", 102},
                        Case{"direction along spine", 102}, Case{"link off", 103}}) {
    const std::string n = c.name;
    FrameRun run;
    // The usual pair is 0.6 to 0.9. The reversed case keeps 0.6 and ends at 0.2, and the NaN case
    // replaces the start.
    run.op.set_spine(n == "empty spine" ? empty.get() : line.get(), n == "nan pair" ? std::nan("") : 0.6,
                     n == "reversed pair" ? 0.2 : 0.9, 1);
    // The mode must be the one that reads the spoiled input: 2 for second curve and link, 0 for
    // the direction. The spine and pair cases use 1, which needs neither.
    run.op.set_parameter(n == "no second curve" || n == "second on spine" || n == "link off" ? 2
                         : n == "no direction" || n == "direction along spine"               ? 0
                                                                                             : 1,
                         false, false);
    // With the spine as its own second curve, matching points coincide and there is no vector from
    // one to the other to take an axis from.
    if (n == "second on spine") run.op.set_second_curve(line.get(), 0.0, 1.0, 0);
    if (n == "link off") {
      run.op.set_second_curve(other.get(), 0.0, 1.0, 0);
      KorArray<KorBtContainer*> links;
      links.append(offLink.get());
      run.op.set_coupling(links, -1, 1, 0, 0, 0);
    }
    // (2, 0, 0) is parallel to the spine, so nothing is left of it after projection into the
    // normal plane.
    if (n == "direction along spine") run.op.set_plane(nullptr, Kor3dVector(2, 0, 0));
    const KorResult r = run.run();
    EXPECT_TRUE(r.failed()) << c.name;
    // The number must be the same whether it is read from the operator or decoded from the
    // returned result, since callers may hold only one of them.
    EXPECT_EQ(run.op.error_number(), c.number) << c.name;
    EXPECT_EQ(KorBtErr::error_number(r), c.number) << c.name;
    EXPECT_EQ(run.result.size(), 0u);
  }
  FrameRun switched;
  switched.op.set_spine(line.get(), 0.0, 1.0, 0);
  // The switch is static, so it belongs to the class and not to this object. The failing run must
  // follow at once, or the failure would hit a later operation.
  KorBtMovingFrame::set_next_failure(104);
  EXPECT_TRUE(switched.run().failed());
  EXPECT_EQ(switched.op.error_number(), 104);
  EXPECT_TRUE(switched.run().ok());  // the switch acts once
}

// The pair a, b is read in three ways on a spine of length 10, and x0 and x1 are the expected
// ends. Trim 0 ignores the pair, trim 1 takes fractions of the spine (0.3 to 0.6 gives 3 to 6),
// and trim 2 may run past the ends (-0.5 to 1.2 gives -5 to 12).
TEST(KorBtMovingFrame, TrimModesAndDomainMode) {
  auto line = Holding(new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(10, 0, 0)));
  struct Case {
    int trim;
    double a, b, x0, x1;
  };
  for (const Case& c : {Case{0, 0.3, 0.6, 0, 10}, Case{1, 0.3, 0.6, 3, 6}, Case{2, -0.5, 1.2, -5, 12}}) {
    FrameRun run;
    run.op.set_spine(line.get(), c.a, c.b, c.trim);
    // Domain mode 1 makes u run over arc length, so the last parameter is 10, 3 and 17 for the
    // three cases and at() has to be given u1 and not 1.
    run.op.set_domain_mode(1);
    ASSERT_TRUE(run.run().ok()) << c.trim;
    const double u1 = run.surface->uv_max().u();
    EXPECT_NEAR(u1, c.x1 - c.x0, 1e-6) << c.trim;  // arc length of the middle ruling
    EXPECT_NEAR(run.at(0.0).origin.x(), c.x0, 1e-9) << c.trim;
    EXPECT_NEAR(run.at(u1).origin.x(), c.x1, 1e-9) << c.trim;
  }
}

TEST(KorBtMovingFrameBody, RefusesWhatIsNotAStrip) {
  KorBrShell* shell = nullptr;
  // A single station spans no strip.
  EXPECT_TRUE(KorBt_make_moving_frame_body({Kor3dPoint(0, 0, 0)}, {Kor3dVector(0, 1, 0)}, 0, shell).failed());
  // The two points are distinct, but the second axis has length 2 where a unit axis is needed.
  EXPECT_TRUE(KorBt_make_moving_frame_body({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0)},
                                           {Kor3dVector(0, 1, 0), Kor3dVector(0, 2, 0)}, 0, shell)
                  .failed());
  EXPECT_EQ(shell, nullptr);
  auto plane =
      Holding(new KorBrFace(new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0)), true));
  // A plain planar face is a valid surface but not a moving frame body, so the lookup returns null
  // instead of the plane.
  EXPECT_EQ(KorBt_moving_frame_surface(plane.get()), nullptr);
  // The cast gives the null a container type; the lookup answers null with null.
  EXPECT_EQ(KorBt_moving_frame_surface(static_cast<const KorBtContainer*>(nullptr)), nullptr);
  KorBtFrame f;
  EXPECT_FALSE(KorBt_moving_frame_at(nullptr, 0.0, f));
}
}  // namespace
