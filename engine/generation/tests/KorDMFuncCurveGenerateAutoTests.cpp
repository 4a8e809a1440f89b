// Automatic curves of the curve-generation function: polylines chained in any
// order and orientation (each junction once), Y-junctions, the tolerance
// floor, a closed polyline, entities that give no points, refused calls, and
// the curve fitted through the chained points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CurveGenerateTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorDMControl.h"
#include "KorDMFuncCurveGenerate.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"

namespace {

constexpr const char* kCrvAutoStem = "kordmfunccurvegenerate";

// The shared session scene with the function set up for automatic curves
// (rep type 3: the chained points stay a polygon).
struct CrvAutoScene : CrvGenScene {
  explicit CrvAutoScene(double tolerance, int rep_type = 3, int mode = 4, int segments = 1) {
    function.set_parameter(&objects, 4, segments, 0, mode, 1, rep_type, true, false, 0, 0.0, 0.0, tolerance, false);
  }

  // The points of each new polygon, in the order of the new curves.
  std::vector<std::vector<Kor3dPoint>> polygons() {
    std::vector<std::vector<Kor3dPoint>> all;
    for (KorDMObject* object : function.local_data()->new_curves) {
      const auto* polygon = dynamic_cast<const KorCgPolygon*>(object->get_working_entity());
      all.emplace_back();
      if (polygon)
        for (const Kor3dPoint& p : polygon->points()) all.back().push_back(p);
    }
    return all;
  }
};

// The polyline of `count` points from a to b (evenly spaced), or reversed.
KorCgPolygon* crv_auto_polyline(const Kor3dPoint& a, const Kor3dPoint& b, int count, bool reversed = false) {
  KorArray<Kor3dPoint> points;
  for (int i = 0; i < count; ++i) {
    const double s = static_cast<double>(reversed ? count - 1 - i : i) / (count - 1);
    points.append(Kor3dPoint::interpolate(a, b, s));
  }
  return new KorCgPolygon(points);
}

// Index of the point in the list equal to p within 1e-12, or -1.
int crv_auto_find(const std::vector<Kor3dPoint>& points, const Kor3dPoint& p) {
  for (std::size_t i = 0; i < points.size(); ++i)
    if (points[i].distance(p) <= 1e-12) return static_cast<int>(i);
  return -1;
}

}  // namespace

TEST(KorDMFuncCurveGenerateAuto, PolylinesInAnyOrderAndOrientationMakeOneChainWithEachJunctionOnce) {
  // The path (0,0) -> (3,0) -> (3,2) -> (6,4) as three polylines of 4, 3 and
  // 5 points; each row gives them in another order and orientation, with the
  // junctions apart by up to 4e-4 (tolerance 1e-3).
  const Kor3dPoint a(0, 0, 0), b(3, 0, 0), c(3, 2, 0), d(6, 4, 0);
  const Kor3dVector gap(0, 0, 4e-4);
  struct Row {
    const char* name;
    std::vector<int> order;
    std::vector<bool> reversed;
  };
  for (const Row& row : {
           Row{"in order", {0, 1, 2}, {false, false, false}},
           Row{"shuffled", {2, 0, 1}, {false, false, false}},
           Row{"shuffled and turned", {1, 2, 0}, {true, false, true}},
           Row{"all turned", {2, 1, 0}, {true, true, true}},
       }) {
    SCOPED_TRACE(row.name);
    KorAssertionRecorder recorder;
    CrvAutoScene scene(1e-3);
    KorCgPolygon* pieces[3] = {crv_auto_polyline(a, b, 4), crv_auto_polyline(b + gap, c, 3),
                               crv_auto_polyline(c - gap, d, 5)};
    KorArray<KorCgEntity*> given;
    for (std::size_t i = 0; i < 3; ++i) {
      const int k = row.order[i];
      if (row.reversed[i]) pieces[k]->reverse();
      given.append(pieces[k]);
    }
    ASSERT_TRUE(scene.function.set_auto_curve(given));
    const auto polygons = scene.polygons();
    ASSERT_EQ(polygons.size(), 1u);
    const std::vector<Kor3dPoint>& p = polygons[0];
    // 4 + 3 + 5 points, the two junctions once each (the first point of a
    // pair wins; the second lies within the tolerance of it).
    EXPECT_EQ(p.size(), 10u);
    int at_b = crv_auto_find(p, b) >= 0 ? crv_auto_find(p, b) : crv_auto_find(p, b + gap);
    int at_c = crv_auto_find(p, c) >= 0 ? crv_auto_find(p, c) : crv_auto_find(p, c - gap);
    ASSERT_GE(at_b, 0);
    ASSERT_GE(at_c, 0);
    EXPECT_EQ(crv_auto_find(p, b) >= 0 && crv_auto_find(p, b + gap) >= 0, false);
    EXPECT_EQ(crv_auto_find(p, c) >= 0 && crv_auto_find(p, c - gap) >= 0, false);
    // The chain runs from one end of the path to the other, every step
    // within one polyline's spacing.
    const bool forward = p.front().distance(a) < 1e-12;
    EXPECT_TRUE(forward ? p.back().distance(d) < 1e-12
                        : (p.front().distance(d) < 1e-12 && p.back().distance(a) < 1e-12));
    for (std::size_t i = 1; i < p.size(); ++i) {
      EXPECT_GT(p[i].distance(p[i - 1]), 0.5) << i;
      EXPECT_LT(p[i].distance(p[i - 1]), 1.1) << i;
    }
    EXPECT_EQ(std::abs(at_c - at_b), 2);
    // The path's points are the chain's.
    const KorArray<Kor3dPoint>& path = scene.function.get_points();
    ASSERT_EQ(path.size(), p.size());
    for (std::size_t i = 0; i < p.size(); ++i) EXPECT_EQ(path[i], p[i]) << i;
    EXPECT_TRUE(crvgen_quiet(recorder));
  }
}

TEST(KorDMFuncCurveGenerateAuto, JunctionsToleranceFloorClosedPolylinesAndCurveEntities) {
  const Kor3dPoint o(0, 0, 0), x(2, 0, 0), y(0, 2, 0), z(0, 0, 2);
  struct Row {
    const char* name;
    double tolerance;
    std::vector<KorCgEntity*> entities;
    // The number of points of each new polygon, in any order; empty: no curve.
    std::vector<std::size_t> sizes;
    bool result;
    int report;  // 0: none
  };
  const Kor3dVector tiny(0, 5e-7, 0), small(0, 2e-6, 0);
  std::vector<Row> rows = {
      {"Y-junction: three chains",
       1e-3,
       {crv_auto_polyline(o, x, 3), crv_auto_polyline(o, y, 4), crv_auto_polyline(z, o, 5)},
       {3, 4, 5},
       true,
       0},
      {"tolerance 0 chains within the point tolerance",
       0.0,
       {crv_auto_polyline(o, x, 3), crv_auto_polyline(x + tiny, y, 3)},
       {5},
       true,
       0},
      {"tolerance 0 keeps apart beyond it",
       0.0,
       {crv_auto_polyline(o, x, 3), crv_auto_polyline(x + small, y, 3)},
       {3, 3},
       true,
       0},
      {"closed polyline keeps its closing point",
       1e-3,
       {new KorCgPolygon(KorArray<Kor3dPoint>{o, x, Kor3dPoint(2, 2, 0), y, o})},
       {5},
       true,
       0},
      {"curves give no points", 1e-3, {new KorCgBezierCurve({o, x}), new KorCgBezierCurve({x, y})}, {}, false, 1384},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    CrvAutoScene scene(row.tolerance);
    KorArray<KorCgEntity*> given;
    for (KorCgEntity* e : row.entities) given.append(e);
    KorAssertionRecorder recorder;
    EXPECT_EQ(scene.function.set_auto_curve(given), row.result);
    std::vector<std::size_t> sizes;
    for (const auto& polygon : scene.polygons()) sizes.push_back(polygon.size());
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, row.sizes);
    if (row.report)
      EXPECT_TRUE(recorder.contains(kCrvAutoStem, row.report));
    else
      EXPECT_TRUE(crvgen_quiet(recorder));
  }
}

TEST(KorDMFuncCurveGenerateAuto, RefusedCallsKeepTheEntitiesTheFunctionHolds) {
  const Kor3dPoint o(0, 0, 0), x(2, 0, 0), y(2, 2, 0);
  {
    // Not in the automatic mode: refused, the entities stay the caller's.
    CrvAutoScene scene(1e-3, 3, 1);
    KorAssertionRecorder recorder;
    std::unique_ptr<KorCgPolygon> polyline(crv_auto_polyline(o, x, 3));
    EXPECT_FALSE(scene.function.set_auto_curve(KorArray<KorCgEntity*>{polyline.get()}));
    EXPECT_TRUE(recorder.contains(kCrvAutoStem, 1256));
    EXPECT_TRUE(scene.function.get_new_curves(false).empty());
  }
  {
    // A second call is refused and the first chain stays.
    CrvAutoScene scene(1e-3);
    ASSERT_TRUE(scene.function.set_auto_curve(KorArray<KorCgEntity*>{crv_auto_polyline(o, x, 3)}));
    KorAssertionRecorder recorder;
    std::unique_ptr<KorCgPolygon> second(crv_auto_polyline(x, y, 4));
    EXPECT_FALSE(scene.function.set_auto_curve(KorArray<KorCgEntity*>{second.get()}));
    EXPECT_TRUE(recorder.contains(kCrvAutoStem, 1256));
    const auto polygons = scene.polygons();
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_EQ(polygons[0].size(), 3u);
    // A new chain tolerance computes the same entities again.
    EXPECT_TRUE(scene.function.set_parameter(&scene.objects, 4, 1, 0, 4, 1, 3, true, false, 0, 0.0, 0.0, 0.5, false));
    ASSERT_EQ(scene.polygons().size(), 1u);
    EXPECT_EQ(scene.polygons()[0].size(), 3u);
  }
  {
    // One entity given twice would be owned twice: refused, nothing taken.
    CrvAutoScene scene(1e-3);
    KorAssertionRecorder recorder;
    std::unique_ptr<KorCgPolygon> polyline(crv_auto_polyline(o, x, 3));
    EXPECT_FALSE(scene.function.set_auto_curve(KorArray<KorCgEntity*>{polyline.get(), polyline.get()}));
    EXPECT_TRUE(recorder.contains(kCrvAutoStem, 1262));
    EXPECT_TRUE(scene.function.get_new_curves(false).empty());
    // The function holds nothing: a proper call still goes through.
    EXPECT_TRUE(scene.function.set_auto_curve(KorArray<KorCgEntity*>{crv_auto_polyline(o, x, 3)}));
  }
  {
    // A polyline with a point that is not finite: refused, nothing taken.
    CrvAutoScene scene(1e-3);
    KorAssertionRecorder recorder;
    std::unique_ptr<KorCgPolygon> good(crv_auto_polyline(o, x, 3));
    std::unique_ptr<KorCgPolygon> bad(new KorCgPolygon(KorArray<Kor3dPoint>{x, Kor3dPoint(std::nan(""), 1, 0), y}));
    EXPECT_FALSE(scene.function.set_auto_curve(KorArray<KorCgEntity*>{good.get(), bad.get()}));
    EXPECT_TRUE(recorder.contains(kCrvAutoStem, 1263));
    EXPECT_TRUE(scene.function.auto_entities().empty());
    EXPECT_TRUE(scene.function.local_data()->new_curves.empty());
  }
}

TEST(KorDMFuncCurveGenerateAuto, TheFittedCurveStaysWithinItsReportedDeviationOfEveryPolylinePoint) {
  // Three polylines of 8 points along (x, sin x, 0.1 x) for x in [0, 6],
  // meeting exactly, fitted as one Bezier curve or one B-spline.
  struct Row {
    const char* name;
    int rep_type, order, segments;
    double bound;  // the fit is no worse than this
  };
  for (const Row& row : {Row{"Bezier of degree 7", 1, 8, 1, 0.1}, Row{"cubic B-spline of 8 segments", 2, 4, 8, 0.02}}) {
    SCOPED_TRACE(row.name);
    KorAssertionRecorder recorder;
    CrvAutoScene scene(1e-3, row.rep_type, 4, row.segments);
    scene.function.set_parameter(&scene.objects, row.order, row.segments, 0, 4, 1, row.rep_type, true, false, 0, 0.0,
                                 0.0, 1e-3, false);
    std::vector<Kor3dPoint> vertices;
    KorArray<KorCgEntity*> given;
    for (int piece : {2, 0, 1}) {
      KorArray<Kor3dPoint> points;
      for (int i = 0; i < 8; ++i) {
        const double x = 2.0 * piece + 2.0 * i / 7.0;
        points.append(Kor3dPoint(x, std::sin(x), 0.1 * x));
        vertices.push_back(points.last());
      }
      given.append(new KorCgPolygon(points));
    }
    ASSERT_TRUE(scene.function.set_auto_curve(given));
    ASSERT_EQ(scene.function.local_data()->new_curves.size(), 1u);
    const auto* curve =
        dynamic_cast<const KorCgCurve*>(scene.function.local_data()->new_curves[0]->get_working_entity());
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->degree(), row.order - 1);
    const double deviation = scene.function.get_conversion_deviation();
    EXPECT_GT(deviation, 0.0);
    EXPECT_LT(deviation, row.bound);
    // Each polyline point's distance from the curve: the best of 2,000
    // samples, refined by a ternary search around it.
    const int n = 2000;
    const double t0 = curve->start_param(), step = (curve->end_param() - t0) / n;
    std::vector<Kor3dPoint> samples;
    for (int i = 0; i <= n; ++i) samples.push_back(curve->position(t0 + step * i));
    for (const Kor3dPoint& v : vertices) {
      int best = 0;
      for (int i = 1; i <= n; ++i)
        if (samples[i].distance(v) < samples[best].distance(v)) best = i;
      double lo = t0 + step * std::max(0, best - 1), hi = t0 + step * std::min(n, best + 1);
      for (int k = 0; k < 60; ++k) {
        const double a = lo + (hi - lo) / 3.0, b = hi - (hi - lo) / 3.0;
        if (curve->position(a).distance(v) < curve->position(b).distance(v))
          hi = b;
        else
          lo = a;
      }
      EXPECT_LE(curve->position(0.5 * (lo + hi)).distance(v), deviation + 1e-12);
    }
    EXPECT_TRUE(crvgen_quiet(recorder));
  }
}
