/*
 * Runs the smoothing function on small generated polygons and curves and checks which points move,
 * how far, and what gets reported. A scene puts one object into an object set and ties the set and
 * the function to a modifier. From there a set-up call puts the function into a mode, the modifier
 * applies it, and the test reads the object's working entity back. The modes checked are 0 for
 * off, 1 for the static smoothing set-ups, 2 for express smoothing along a pick line and 3 for
 * projection. A static polygon run ends in mode 0, so another run needs a new set-up first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <type_traits>

#include "KorArray.h"
#include "KorAssertionRecorder.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMApprox.h"
#include "KorDMControl.h"
#include "KorDMFuncSmooth.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMOutput.h"

namespace {

// A polygon object to modify, attached to a modifier that runs the smoothing
// function as its static function.
struct SmoothScene {
  // The checks are EXPECT because gtest's ASSERT macros cannot be used in a constructor. A failure
  // here does not stop the test, so later failures may just follow from it.
  explicit SmoothScene(KorCgEntity* entity) {
    object = new KorDMObject(entity, nullptr);
    EXPECT_TRUE(objects.add_object(object, false, false));
    EXPECT_TRUE(objects.attach_to_modifier(&modifier, 1));
    modifier.attach_static_function(&function);
  }
  // Passes on the modifier's result, which is false when the last set-up was refused. The output
  // object is dropped because the tests read the changed points from the scene.
  bool run() {
    KorDMOutput output;
    return modifier.apply_static_function(Kor3dDirection::z_dir(), output);
  }
  // Valid for polygon scenes only: for another entity type the cast gives null. It returns a
  // reference into the working entity, so a test that needs the points from before a run must copy
  // them.
  const KorArray<Kor3dPoint>& points() const {
    return dynamic_cast<const KorCgPolygon*>(object->get_working_entity())->points();
  }
  // Declared first because the modifier and the object set below are built from it; members are
  // constructed in declaration order and destroyed in reverse.
  KorDMControl control;
  KorDMModify modifier{control.get_proj_base()};
  KorDMObjectSet objects{&control, 1, 1};
  KorDMFuncSmooth function;
  KorDMObject* object = nullptr;
};

// A sine over [0, 2 pi] in n points with noise of amplitude `noise` in y
// (fixed seed).
KorCgPolygon* smooth_noisy_sine(int n, double noise) {
  // The fixed seed gives the same noise on each call with the same arguments, so a failure can be
  // repeated.
  std::mt19937 random(4711);
  std::uniform_real_distribution<double> jitter(-noise, noise);
  KorArray<Kor3dPoint> points;
  for (int i = 0; i < n; ++i) {
    // Needs n of at least 2, as n = 1 would divide by zero. With n = 200 the step in x is 2 pi /
    // 199, about 0.032, and the last point lands on 2 pi.
    const double x = 2.0 * M_PI * i / (n - 1);
    points.append(Kor3dPoint(x, std::sin(x) + jitter(random), 0.0));
  }
  return new KorCgPolygon(points);
}

// Sum of the squared second differences of the points.
double smooth_fairness(const KorArray<Kor3dPoint>& points) {
  double energy = 0.0;
  // Written as i + 1 < size so that the unsigned index cannot wrap for an empty array; fewer than
  // three points give 0. For (0,0), (1,1), (2,0) the second difference is (0,-2) and the energy is
  // 4.
  for (std::size_t i = 1; i + 1 < points.size(); ++i)
    energy += ((points[i + 1] - points[i]) - (points[i] - points[i - 1])).sq_length();
  return energy;
}

}  // namespace

static_assert(!std::is_copy_constructible_v<KorDMFuncSmooth>);

TEST(KorDMFuncSmooth, StaticSmoothingOfANoisySineHalvesTheFairnessEnergyWithinTheTolerance) {
  KorAssertionRecorder recorder;
  SmoothScene s(smooth_noisy_sine(200, 0.02));
  // A copy, not a reference, because the run changes the points of the working entity.
  const KorArray<Kor3dPoint> before = s.points();
  // The range 0, 0 stands for the whole polygon here: the checks below expect all points but the
  // two ends to move.
  s.function.set_static_polygon_smoothing(s.object, 0.05, 0, 0);
  ASSERT_TRUE(s.run());
  const KorArray<Kor3dPoint>& after = s.points();
  ASSERT_EQ(after.size(), before.size());
  EXPECT_LT(smooth_fairness(after), 0.5 * smooth_fairness(before));
  double largest = 0.0;
  std::size_t moved = 0;
  for (std::size_t i = 0; i < after.size(); ++i) {
    largest = std::max(largest, after[i].distance(before[i]));
    if (after[i].distance(before[i]) > 0.0) ++moved;
  }
  // The tolerance limits how far a point may move from its start; the 1e-12 only absorbs rounding.
  EXPECT_LE(largest, 0.05 + 1e-12);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[199], before[199]);
  // 200 points less the two fixed ends. Counting them shows that the energy did not drop through a
  // few points alone.
  EXPECT_EQ(moved, 198u);
  // The smoothed points still follow the sine.
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_NEAR(after[i].y(), std::sin(after[i].x()), 0.05) << i;
  EXPECT_EQ(s.function.get_mode(), 0);  // exit
  EXPECT_TRUE(recorder.empty()) << recorder.count();
}

TEST(KorDMFuncSmooth, RangeAndSmallPolygonsFollowTheirLocalFits) {
  KorAssertionRecorder recorder;
  {
    // Only the points first ... end - 2 move.
    SmoothScene s(smooth_noisy_sine(40, 0.05));
    const KorArray<Kor3dPoint> before = s.points();
    // With the range 10, 20 the last point that may move is 20 - 2 = 18. The wide tolerance of 1.0
    // keeps the limit on movement from hiding a wrong range.
    s.function.set_static_polygon_smoothing(s.object, 1.0, 10, 20);
    ASSERT_TRUE(s.run());
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (i < 10 || i > 18) {
        EXPECT_EQ(s.points()[i], before[i]) << i;
      }
    }
    EXPECT_LT(smooth_fairness(s.points()), smooth_fairness(before));
  }
  {
    // Three points: the middle one goes to the middle of the line through the ends.
    SmoothScene s(new KorCgPolygon({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(2, 0, 0)}));
    // The middle point has to travel a distance of 1, from (1,1,0) to (1,0,0), so the tolerance of
    // 10 leaves it room.
    s.function.set_static_polygon_smoothing(s.object, 10.0, 0, 0);
    ASSERT_TRUE(s.run());
    EXPECT_LT(s.points()[1].distance(Kor3dPoint(1, 0, 0)), 1e-6);
  }
  // Checked before the next block, which produces a report on purpose.
  EXPECT_TRUE(recorder.empty()) << recorder.count();
  {
    // Coinciding neighbours: no chord, the point stays.
    SmoothScene s(new KorCgPolygon({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(0, 0, 0)}));
    s.function.set_static_polygon_smoothing(s.object, 10.0, 0, 0);
    // The run still succeeds: a point that cannot be fitted is reported and skipped, and does not
    // make the whole run fail.
    ASSERT_TRUE(s.run());
    EXPECT_EQ(s.points()[1], Kor3dPoint(1, 1, 0));
    EXPECT_TRUE(recorder.contains("kordmfuncsmooth", 492));
  }
}

TEST(KorDMFuncSmooth, RefusedSetUpsLeaveTheFunctionOffAndTheObjectUnchanged) {
  KorAssertionRecorder recorder;
  SmoothScene s(smooth_noisy_sine(20, 0.1));
  const KorArray<Kor3dPoint> before = s.points();
  // A real curve object in the same set, so that the rows with the wrong entity type differ from a
  // valid call in the type alone.
  KorCgEntity* curve_entity =
      new KorCgBezierCurve({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(2, 0, 0), Kor3dPoint(3, 1, 0)});
  KorDMObject* curve = new KorDMObject(curve_entity, nullptr);
  ASSERT_TRUE(s.objects.add_object(curve, false, false));
  // NaN fails every ordered comparison, so a check written as value <= 0 would let it through. The
  // NaN rows hold the set-ups to refusing it.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    int kind;  // 0 static polygon, 1 static curve, 2 express
    KorDMObject* object;
    // The radius counts for kind 2 only; the other kinds ignore it.
    double value, radius;
    int line;
  } rows[] = {
      {"null polygon", 0, nullptr, 0.1, 0, 99},       {"curve as polygon", 0, curve, 0.1, 0, 99},
      {"zero tolerance", 0, s.object, 0.0, 0, 99},    {"NaN tolerance", 0, s.object, nan, 0, 99},
      {"polygon as curve", 1, s.object, 1.0, 0, 119}, {"zero curve value", 1, curve, 0.0, 0, 119},
      {"negative value", 1, curve, -1.0, 0, 119},     {"zero radius", 2, s.object, 0.1, 0.0, 139},
      {"NaN radius", 2, s.object, 0.1, nan, 139},     {"curve in express", 2, curve, 0.1, 1.0, 139},
  };
  for (const auto& row : rows) {
    // Starting from mode 1 shows that a refused set-up switches the function off. Without this
    // step the mode could be 0 merely because nothing had been set.
    s.function.set_static_polygon_smoothing(s.object, 0.5, 0, 0);  // a valid set-up first
    ASSERT_EQ(s.function.get_mode(), 1);
    // Clears the reports of earlier rows, several of which share the same number, so that the
    // report found below belongs to this row.
    recorder.clear();
    if (row.kind == 0) s.function.set_static_polygon_smoothing(row.object, row.value, 0, 0);
    if (row.kind == 1) s.function.set_static_curve_smoothing(row.object, row.value);
    if (row.kind == 2) s.function.set_express_polygon_smoothing_init(row.object, row.value, row.radius);
    EXPECT_TRUE(recorder.contains("kordmfuncsmooth", row.line)) << row.name;
    EXPECT_EQ(s.function.get_mode(), 0) << row.name;
    bool gm = true, refs = true;
    EXPECT_FALSE(s.function.init(gm, refs)) << row.name;
    EXPECT_FALSE(s.run()) << row.name;
    EXPECT_EQ(s.points(), before) << row.name;
  }
  // Without a modifier nothing is smoothed.
  KorDMFuncSmooth alone;
  // The object is valid and so are the values; what is lacking is a modifier, so apply has to
  // return false.
  alone.set_static_polygon_smoothing(s.object, 0.5, 0, 0);
  EXPECT_FALSE(alone.apply());
  EXPECT_EQ(s.points(), before);
}

TEST(KorDMFuncSmooth, ExpressSmoothingMovesOnlyTheRunOfPointsWithinTheRadius) {
  KorAssertionRecorder recorder;
  SmoothScene s(smooth_noisy_sine(100, 0.05));
  const KorArray<Kor3dPoint> before = s.points();
  const double radius = 0.2;
  // A vertical pick line through point 50.
  const Kor3dLine line(Kor3dPoint(before[50].x(), before[50].y(), 5.0), Kor3dVector(0, 0, -1));
  // The scene has already attached the same function as the static one; express mode runs it
  // through the modifier's dynamic steps instead. The order is set-up, init, then a pick line and
  // a doit for each stroke, and exit at the end.
  s.modifier.attach_dynamic_function(&s.function);
  s.function.set_express_polygon_smoothing_init(s.object, 0.05, radius);
  ASSERT_EQ(s.function.get_mode(), 2);
  KorDMOutput output;
  ASSERT_TRUE(s.modifier.apply_dynamic_function_init(Kor3dDirection::z_dir(), output));
  s.function.set_express_polygon_smoothing_doit(line);
  EXPECT_TRUE(s.modifier.apply_dynamic_function_doit(output));
  // The run within the radius around point 50 (measured on the start points).
  std::size_t lo = 50, hi = 50;
  while (lo > 0 && line.distance(before[lo - 1]) <= radius) --lo;
  while (hi + 1 < before.size() && line.distance(before[hi + 1]) <= radius) ++hi;
  // Guards the test data. The x step is 2 pi / 99, about 0.063, so four steps already exceed the
  // radius of 0.2 and at most three points on either side of point 50 can belong to the run.
  ASSERT_LT(hi - lo, 20u);
  std::size_t moved = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    const double d = s.points()[i].distance(before[i]);
    // The point right after the run may move as well; beyond it the distance must be exactly zero.
    if (i < lo || i > hi + 1) {
      EXPECT_EQ(d, 0.0) << i;
    }
    EXPECT_LE(d, 0.05 + 1e-12) << i;
    if (d > 0.0) ++moved;
  }
  // Without this the checks above would also pass if nothing had moved.
  EXPECT_GT(moved, 0u);

  // A pick line through the middle of a segment, farther than a small
  // radius from both of its points, moves nothing; a line that misses the
  // polygon is reported and moves nothing either.
  const KorArray<Kor3dPoint> middle = s.points();
  // Ends the first express session before the function is set up again with a smaller radius.
  ASSERT_TRUE(s.modifier.apply_dynamic_function_exit());
  s.function.set_express_polygon_smoothing_init(s.object, 0.05, 0.01);
  ASSERT_TRUE(s.modifier.apply_dynamic_function_init(Kor3dDirection::z_dir(), output));
  // Neighbouring points here are at least 0.063 apart, so the middle of the segment is over 0.03
  // from both, well outside the radius of 0.01.
  const Kor3dPoint between = middle[20] + (middle[21] - middle[20]) * 0.5;
  s.function.set_express_polygon_smoothing_doit(Kor3dLine(between + Kor3dVector(0, 0, 5), Kor3dVector(0, 0, -1)));
  EXPECT_TRUE(s.modifier.apply_dynamic_function_doit(output));
  EXPECT_EQ(s.points(), middle);
  // Hitting a segment with no point in reach is not reported, unlike the miss that follows.
  EXPECT_TRUE(recorder.empty()) << recorder.count();
  // Point 20 lies near y = 0.95 and the line is moved up by 1, while the polygon stays below about
  // 1.05, so the line passes well clear of it.
  s.function.set_express_polygon_smoothing_doit(
      Kor3dLine(Kor3dPoint(middle[20].x(), middle[20].y() + 1.0, 5.0), Kor3dVector(0, 0, -1)));
  EXPECT_TRUE(s.modifier.apply_dynamic_function_doit(output));
  EXPECT_EQ(s.points(), middle);
  EXPECT_TRUE(recorder.contains("kordmfuncsmooth", 250));
  EXPECT_TRUE(s.modifier.apply_dynamic_function_exit());

  // Outside express mode the line is reported and kept.
  s.function.set_express_polygon_smoothing_doit(line);
  EXPECT_TRUE(recorder.contains("kordmfuncsmooth", 156));
  EXPECT_TRUE(s.function.has_pick_line());
}

TEST(KorDMFuncSmooth, CurveSmoothingLowersTheBendingEnergy) {
  KorAssertionRecorder recorder;
  const int n = 12;
  // The count n - 2 = 10 matches 12 control points: a cubic over 10 simple knots has 9 spans and 9
  // + 3 = 12 coefficients.
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), static_cast<std::size_t>(n - 2), 1);
  KorArray<Kor3dPoint> control;
  // The y values alternate between -0.05 and 0.05, which gives the curve much bending to remove.
  for (int i = 0; i < n; ++i) control.append(Kor3dPoint(i / (n - 1.0), (i % 2 ? 0.05 : -0.05), 0.0));
  SmoothScene s(new KorCgSplineCurve(basis, control));
  // Approximates the integral of the squared second derivative over [0, 1] by 401 samples. It asks
  // the object for its working entity on every call, so the value after the run describes the
  // current curve.
  auto bending = [&s]() {
    const auto* curve = dynamic_cast<const KorCgCurve*>(s.object->get_working_entity());
    double energy = 0.0;
    const int samples = 400;
    for (int k = 0; k <= samples; ++k) energy += curve->derivative(k / double(samples), 2).sq_length() / samples;
    return energy;
  };
  const double before = bending();
  s.function.set_static_curve_smoothing(s.object, 0.01);
  ASSERT_EQ(s.function.get_mode(), 1);
  ASSERT_TRUE(s.run());
  EXPECT_LT(bending(), 0.5 * before);
  EXPECT_TRUE(recorder.empty()) << recorder.count();
}

TEST(KorDMFuncSmooth, PolygonProjectionPutsEveryPointOnThePlaneAndConsumesTheTargets) {
  KorAssertionRecorder recorder;
  SmoothScene s(smooth_noisy_sine(50, 0.05));
  const KorArray<Kor3dPoint> before = s.points();
  // The plane z = -2 over [-1, 8] x [-3, 3] as a bicubic patch.
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 2, 1);
  KorArray<Kor3dPoint> grid;
  // The index i runs fastest, so the points are stored row by row in u. Even spacing makes the
  // patch linear in u and v, and it covers the polygon, whose x lies in [0, 2 pi] and y within
  // 1.05 of zero.
  for (std::size_t j = 0; j < basis.n_coeff(); ++j)
    for (std::size_t i = 0; i < basis.n_coeff(); ++i)
      grid.append(Kor3dPoint(-1.0 + 9.0 * i / (basis.n_coeff() - 1.0), -3.0 + 6.0 * j / (basis.n_coeff() - 1.0), -2.0));
  KorArray<KorCgEntity*> targets;
  targets.append(new KorCgSplineSurface(basis, basis, grid, nullptr, true));
  s.function.set_polygon_projection(s.object, targets);
  ASSERT_EQ(s.function.get_mode(), 3);
  // Samples taken before the run must not survive it.
  ASSERT_NE(s.object->get_discretization(1), nullptr);
  ASSERT_TRUE(s.run());
  EXPECT_EQ(s.function.n_projection_targets(), 0u);
  ASSERT_EQ(s.points().size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_NEAR(s.points()[i].z(), -2.0, 1e-9) << i;
    // The plane is perpendicular to z, so x and y must stay as they were, whether a point is
    // projected along z or along the normal.
    EXPECT_NEAR(s.points()[i].x(), before[i].x(), 1e-9) << i;
    EXPECT_NEAR(s.points()[i].y(), before[i].y(), 1e-9) << i;
  }
  const KorDMDiscretization* samples = s.object->get_discretization(1);
  ASSERT_NE(samples, nullptr);
  ASSERT_GT(samples->n_points(), 0u);
  for (const Kor3dPoint& p : samples->points()) EXPECT_NEAR(p.z(), -2.0, 1e-9);
  EXPECT_TRUE(recorder.empty()) << recorder.count();

  // No target: refused, nothing happens.
  s.function.set_polygon_projection(s.object, KorArray<KorCgEntity*>());
  EXPECT_TRUE(recorder.contains("kordmfuncsmooth", 166));
  EXPECT_EQ(s.function.get_mode(), 0);
  EXPECT_FALSE(s.run());
}

TEST(KorDMFuncSmooth, APointGoesWhereTheCubicFittedThroughItsNeighboursPasses) {
  // One moving point among fixed ones: its new position is the cubic Bezier
  // fitted (KorDMApprox) through its neighbours at chord-length parameters,
  // evaluated at the mean parameter of its two direct neighbours.
  const struct {
    const char* name;
    KorArray<Kor3dPoint> points;
    // Must be at least 1, since the expected value needs a direct neighbour on both sides.
    int moving;
  } rows[] = {
      {"four neighbours",
       {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0.4, 0.1), Kor3dPoint(2, 1.5, 0), Kor3dPoint(3.5, 0.2, -0.3),
        Kor3dPoint(4, -0.5, 0.2)},
       2},
      {"three neighbours at the start",
       {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0.9, 0.1), Kor3dPoint(2.2, 0.3, 0), Kor3dPoint(3, 0.6, 0.4)},
       1},
  };
  for (const auto& row : rows) {
    KorArray<Kor3dPoint> fit;
    // Takes up to two points on each side and clips at the ends. Moving point 2 of five gives
    // points 0, 1, 3, 4; moving point 1 of four gives 0, 2, 3.
    for (int k = row.moving - 2; k <= row.moving + 2; ++k)
      if (k >= 0 && k < static_cast<int>(row.points.size()) && k != row.moving) fit.append(row.points[k]);
    KorArray<double> t{0.0};
    for (std::size_t k = 1; k < fit.size(); ++k) t.append(t[k - 1] + fit[k].distance(fit[k - 1]));
    // Index within the fit array of the direct predecessor: 1 when two earlier points were taken,
    // 0 when there was just one.
    const std::size_t before = row.moving >= 2 ? 1 : 0;
    const double total = t[t.size() - 1];
    // Uses the raw chord lengths, so it has to come before the loop that scales them. In the first
    // row they are about 0, 1.082, 3.621 and 4.616, which gives 0.5 * (1.082 + 3.621) / 4.616,
    // about 0.509.
    const double at = 0.5 * (t[before] + t[before + 1]) / total;
    for (double& value : t) value /= total;
    KorCgBezierCurve cubic({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(2, 0, 0), Kor3dPoint(3, 0, 0)});
    const double weight = 1000.0;
    KorDMApprox approx;
    // Four points at distinct parameters determine a cubic, while three leave it open, so the
    // weight is passed only for three.
    ASSERT_TRUE(approx.curve(&cubic, t, fit, fit.size() == 4 ? nullptr : &weight)) << row.name;
    Kor3dPoint expected;
    cubic.evaluate(at, &expected);

    SmoothScene s(new KorCgPolygon(row.points));
    // A range from moving to moving + 2 leaves exactly one point free, so its neighbours keep the
    // positions used in the fit above.
    s.function.set_static_polygon_smoothing(s.object, 100.0, row.moving, row.moving + 2);
    ASSERT_TRUE(s.run()) << row.name;
    for (std::size_t i = 0; i < row.points.size(); ++i) {
      if (static_cast<int>(i) == row.moving) {
        EXPECT_LT(s.points()[i].distance(expected), 1e-9) << row.name;
      } else {
        EXPECT_EQ(s.points()[i], row.points[i]) << row.name << " " << i;
      }
    }
  }
}
