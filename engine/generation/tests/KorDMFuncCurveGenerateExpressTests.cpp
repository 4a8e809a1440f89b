// Express curves of the curve-generation function: points from pick lines on
// a tilted plane and, along the pick direction, on a cylinder (with the
// projection settings put back), the segment variant's tangent joints
// measured from its samples, snapping to the ends of snap objects, removal
// and the preview's take-back, and refused input.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CurveGenerateTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestQuadrics.h"
#include "KorDMControl.h"
#include "KorDMFuncCurveGenerate.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMParam.h"
#include "KorDMProjBase.h"
#include "KorDMTestDatabase.h"

namespace {

constexpr const char* kCrvExpressStem = "kordmfunccurvegenerate";

// The shared session scene with the function set up for express curves of
// the given type (rep type as set_parameter makes it).
struct CrvExpressScene : CrvGenScene {
  explicit CrvExpressScene(int express_type, int rep_type = 3, int order = 4, double follow = 0.5) {
    function.set_parameter(&objects, order, 1, 0, 3, express_type, rep_type, true, false, 0, 0.0, follow, 0.0, false);
  }

  // The points of the first new curve (a polygon with rep type 3).
  std::vector<Kor3dPoint> polygon_points() {
    std::vector<Kor3dPoint> points;
    const KorArray<KorDMObject*>& made = function.local_data()->new_curves;
    if (made.empty()) return points;
    const auto* polygon = dynamic_cast<const KorCgPolygon*>(made[0]->get_working_entity());
    if (!polygon) return points;
    for (const Kor3dPoint& p : polygon->points()) points.push_back(p);
    return points;
  }
};

// The snap objects of the snapping tests, stored in the scene's database: a
// straight curve from a to b and a polygon from c through (2, 5), (4, 5),
// (6, 5) to d; `keys` lists their keys.
struct CrvExpressSnapObjects {
  CrvExpressSnapObjects(CrvExpressScene& scene, const Kor3dPoint& a, const Kor3dPoint& b, const Kor3dPoint& c,
                        const Kor3dPoint& d) {
    for (KorCgEntity* entity : {static_cast<KorCgEntity*>(new KorCgBezierCurve({a, b})),
                                static_cast<KorCgEntity*>(new KorCgPolygon(KorArray<Kor3dPoint>{
                                    c, Kor3dPoint(2, 5, 0), Kor3dPoint(4, 5, 0), Kor3dPoint(6, 5, 0), d}))}) {
      KorDMObject stored(entity, nullptr);
      EXPECT_TRUE(stored.store_in_db(&scene.db, false));
      owned.emplace_back(dynamic_cast<KorDbItemKey*>(stored.get_db_item_key(true)->clone()));
      keys.append(owned.back().get());
    }
  }
  std::vector<std::unique_ptr<KorDbItemKey>> owned;
  KorArray<const KorDbItemKey*> keys;
};

// The pick line through (x, y, 10) looking down along `down`.
Kor3dLine crv_express_pick(double x, double y, const Kor3dVector& down = Kor3dVector(0, 0, -1)) {
  return Kor3dLine(Kor3dPoint(x, y, 10.0), down);
}

// Derivative at t = 0 of the polynomial through q0, q1, q2 (and q3 when
// given) sampled at t = 0, h, 2h (3h): Lagrange's formula, exact for
// polynomials of that degree.
Kor3dVector crv_express_start_derivative(const std::vector<Kor3dPoint>& q, double h) {
  const Kor3dPoint& a = q[0];
  if (q.size() == 3) return ((q[1] - a) * 4.0 - (q[2] - a)) * (1.0 / (2.0 * h));
  return ((q[1] - a) * 18.0 - (q[2] - a) * 9.0 + (q[3] - a) * 2.0) * (1.0 / (6.0 * h));
}
// Derivative at the last of three samples spaced h of a quadratic.
Kor3dVector crv_express_end_derivative(const Kor3dPoint& q0, const Kor3dPoint& q1, const Kor3dPoint& q2, double h) {
  return ((q2 - q1) * 4.0 - (q2 - q0)) * (1.0 / (2.0 * h));
}

double crv_express_sine(const Kor3dVector& a, const Kor3dVector& b) {
  return (a * b).length() / (a.length() * b.length());
}

}  // namespace

TEST(KorDMFuncCurveGenerateExpress, PicksLandOnATiltedPlaneAlongThePickDirection) {
  KorAssertionRecorder recorder;
  CrvExpressScene scene(1);
  const Kor3dVector n(0.2, 0.1, 1.0);
  const Kor3dPlane plane(Kor3dPoint(0, 0, 1), Kor3dDirection(n));
  const Kor3dVector down(0.1, -0.2, -1.0);
  const std::vector<std::pair<double, double>> picks = {{0, 0}, {1, 0.5}, {2.5, 1}, {4, 0}};
  for (const auto& [x, y] : picks)
    EXPECT_TRUE(scene.function.set_point_express(crv_express_pick(x, y, down), plane, false, 0.1, false));
  // A pick line along (1, -2, 0), parallel to the plane (its normal's dot
  // product is 0), meets it nowhere: nothing is added.
  EXPECT_FALSE(scene.function.set_point_express(Kor3dLine(Kor3dPoint(1, 1, 3), Kor3dVector(1, -2, 0)), plane, false,
                                                0.1, false));

  const std::vector<Kor3dPoint> points = scene.polygon_points();
  ASSERT_EQ(points.size(), picks.size());
  for (std::size_t i = 0; i < picks.size(); ++i) {
    const Kor3dLine line = crv_express_pick(picks[i].first, picks[i].second, down);
    // On the plane (its own equation) and on the pick line.
    EXPECT_NEAR(((points[i] - Kor3dPoint(0, 0, 1)) % n) / n.length(), 0.0, 1e-12) << i;
    EXPECT_NEAR(((points[i] - line.point()) * down).length() / down.length(), 0.0, 1e-12) << i;
  }
  // get_points lists the path's points: the same ones here.
  const KorArray<Kor3dPoint>& path = scene.function.get_points();
  ASSERT_EQ(path.size(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i) EXPECT_LT(path[i].distance(points[i]), 1e-12);
  EXPECT_TRUE(crvgen_quiet(recorder));
}

TEST(KorDMFuncCurveGenerateExpress, WithAProjectionObjectPicksLandOnItAndTheSettingsComeBack) {
  KorAssertionRecorder recorder;
  CrvExpressScene scene(1);
  // The cylinder of radius 2 about the x axis; the base projects along y
  // until the express picks ask otherwise.
  KorCgEntity* cylinder = KorCgTest_make_cylinder_x(2.0, -5.0, 15.0);
  KorDMProjBase* base = scene.control.get_proj_base();
  const KorDMParam::Proj before(4, true, true, 30.0, 0.25, true, true, false, 2, 7, 1, 5, Kor3dDirection::y_dir());
  base->set_parameter(before);
  ASSERT_TRUE(scene.control.get_proj_object_set()->add_object(new KorDMObject(cylinder, nullptr), false, false));
  scene.modifier.set_parameter_proj(KorDMParam::ProjControl(false, true, true, false, false, KorDMProjDiagOptions()));
  ASSERT_TRUE(scene.modifier.project_geometry());

  const std::vector<std::pair<double, double>> picks = {{0, 0}, {1, 0.5}, {2.5, 1.2}, {4, -1.5}, {6, 1.9}};
  for (const auto& [x, y] : picks)
    EXPECT_TRUE(scene.function.set_point_express(crv_express_pick(x, y), Kor3dPlane(), false, 0.1, false));
  // A pick line that passes the cylinder adds nothing.
  EXPECT_FALSE(scene.function.set_point_express(crv_express_pick(7, 3), Kor3dPlane(), false, 0.1, false));
  const std::vector<Kor3dPoint> points = scene.polygon_points();
  ASSERT_EQ(points.size(), picks.size());
  for (std::size_t i = 0; i < picks.size(); ++i) {
    const Kor3dPoint& p = points[i];
    // On the cylinder, on the upper side the pick line meets first, and on the pick line.
    EXPECT_NEAR(std::hypot(p.y(), p.z()), 2.0, 1e-9) << i;
    EXPECT_GT(p.z(), 0.0) << i;
    EXPECT_NEAR(p.x(), picks[i].first, 1e-9) << i;
    EXPECT_NEAR(p.y(), picks[i].second, 1e-9) << i;
  }
  KorDMParam::Proj after;
  base->get_parameter(after);
  EXPECT_EQ(after.projection_type, before.projection_type);
  EXPECT_EQ(after.along_direction, before.along_direction);
  EXPECT_EQ(after.limit_distance, before.limit_distance);
  EXPECT_EQ(after.max_distance, before.max_distance);
  EXPECT_EQ(after.approximation_value, before.approximation_value);
  EXPECT_EQ(after.object_option, before.object_option);
  EXPECT_EQ(after.adjust_pick_line, before.adjust_pick_line);
  EXPECT_TRUE(after.direction == before.direction);
  // The base projects along y again: (3, -5, 0) reaches the cylinder at (3, -2, 0).
  Kor3dPoint hit;
  ASSERT_TRUE(base->project_point(Kor3dPoint(3, -5, 0), hit));
  EXPECT_LT(hit.distance(Kor3dPoint(3, -2, 0)), 1e-9);
  EXPECT_TRUE(crvgen_quiet(recorder));
}

TEST(KorDMFuncCurveGenerateExpress, SegmentsLeaveTheLastPointAlongItsTangent) {
  KorAssertionRecorder recorder;
  CrvExpressScene scene(2, 1, 4, 0.5);
  const Kor3dPlane plane;
  // First pick: one point; second: only the start tangent, toward (3, 1).
  ASSERT_TRUE(scene.function.set_point_express(crv_express_pick(0, 0), plane, false, 0.1, false));
  ASSERT_TRUE(scene.function.set_point_express(crv_express_pick(3, 1), plane, false, 0.1, false));
  ASSERT_EQ(scene.function.get_points().size(), 1u);
  // Third pick: a quadratic segment of ten samples; fourth: a cubic one
  // going on from its end.
  ASSERT_TRUE(scene.function.set_point_express(crv_express_pick(6, 4), plane, false, 0.1, false));
  ASSERT_TRUE(scene.function.set_point_express(crv_express_pick(8, 9), plane, false, 0.1, false));
  const std::vector<Kor3dPoint> p = scene.polygon_points();
  ASSERT_EQ(p.size(), 21u);
  for (const Kor3dPoint& q : p) EXPECT_NEAR(q.z(), 0.0, 1e-12);

  // The first segment leaves (0, 0) along the tangent the second pick gave.
  const Kor3dVector start = crv_express_start_derivative({p[0], p[1], p[2]}, 0.1);
  EXPECT_LT(crv_express_sine(start, Kor3dVector(3, 1, 0)), 1e-9);
  EXPECT_GT(start % Kor3dVector(3, 1, 0), 0.0);
  // The second segment leaves the first one's end with its derivative.
  const Kor3dVector arrive = crv_express_end_derivative(p[8], p[9], p[10], 0.1);
  const Kor3dVector leave = crv_express_start_derivative({p[10], p[11], p[12], p[13]}, 0.1);
  EXPECT_LT((leave - arrive).length(), 1e-7 * arrive.length());
  // Each segment bends toward its pick: the last sample lies nearer the
  // pick than the segment's start.
  EXPECT_LT(Kor3dPoint(6, 4, 0).distance(p[10]), Kor3dPoint(6, 4, 0).distance(p[0]));
  EXPECT_LT(Kor3dPoint(8, 9, 0).distance(p[20]), Kor3dPoint(8, 9, 0).distance(p[10]));
  EXPECT_TRUE(crvgen_quiet(recorder));
}

TEST(KorDMFuncCurveGenerateExpress, ASegmentPreviewShowsTheSegmentAndTheTangentAndAddsNothing) {
  KorAssertionRecorder recorder;
  CrvExpressScene scene(2, 1, 4, 0.5);
  const Kor3dPlane plane;
  ASSERT_TRUE(scene.function.set_point_express(crv_express_pick(0, 0), plane, false, 0.1, false));
  ASSERT_TRUE(scene.function.set_point_express(crv_express_pick(3, 1), plane, false, 0.1, false));
  ASSERT_TRUE(scene.function.preview(crv_express_pick(6, 4), plane));
  EXPECT_EQ(scene.function.get_points().size(), 1u);
  // The segment leaves (0, 0, 0) along the start tangent and ends where the
  // preview's one sample lies; the tangent line leaves that end, 100 long.
  const KorCgBezierCurve* segment = scene.function.preview_segment();
  const KorCgBezierCurve* tangent = scene.function.preview_line();
  ASSERT_NE(segment, nullptr);
  ASSERT_NE(tangent, nullptr);
  EXPECT_LT(segment->start_position().distance(Kor3dPoint(0, 0, 0)), 1e-12);
  EXPECT_LT(crv_express_sine(segment->derivative(0.0, 1), Kor3dVector(3, 1, 0)), 1e-9);
  EXPECT_LT(tangent->start_position().distance(segment->end_position()), 1e-12);
  EXPECT_NEAR(tangent->start_position().distance(tangent->end_position()), 100.0, 1e-9);
  // A real pick afterwards (the previews go) takes ten samples of the same segment.
  const Kor3dPoint end = segment->end_position();
  ASSERT_TRUE(scene.function.set_point_express(crv_express_pick(6, 4), plane, false, 0.1, false));
  EXPECT_EQ(scene.function.get_points().size(), 11u);
  EXPECT_LT(scene.function.get_points()[10].distance(end), 1e-9);
  EXPECT_TRUE(crvgen_quiet(recorder));
}

TEST(KorDMFuncCurveGenerateExpress, RubberBandStepsGoATenthOfTheWayTowardThePick) {
  KorAssertionRecorder recorder;
  CrvExpressScene scene(3);
  const Kor3dPlane plane;
  ASSERT_TRUE(scene.function.set_point_express(crv_express_pick(1, 1), plane, false, 0.1, false));
  ASSERT_TRUE(scene.function.set_point_express(crv_express_pick(11, 6), plane, false, 0.1, false));
  ASSERT_TRUE(scene.function.set_point_express(crv_express_pick(11, 6), plane, false, 0.1, false));
  const std::vector<Kor3dPoint> p = scene.polygon_points();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_LT(p[1].distance(Kor3dPoint(2, 1.5, 0)), 1e-12);
  EXPECT_LT(p[2].distance(Kor3dPoint(2.9, 1.95, 0)), 1e-12);
  // The rubber band runs from the newest point to the pick line's hit on the plane.
  ASSERT_NE(scene.function.preview_line(), nullptr);
  EXPECT_LT(scene.function.preview_line()->start_position().distance(Kor3dPoint(2.9, 1.95, 0)), 1e-12);
  EXPECT_LT(scene.function.preview_line()->end_position().distance(Kor3dPoint(11, 6, 0)), 1e-12);
  EXPECT_TRUE(crvgen_quiet(recorder));
}

TEST(KorDMFuncCurveGenerateExpress, TheFirstPointSnapsToTheNearerEndWithinThePickTolerance) {
  // The snap objects: a straight curve from (0, 0) to (10, 0) and a polygon
  // through (0, 5), (2, 5), (4, 5), (6, 5), (8, 5), stored in the database.
  struct Row {
    const char* name;
    double x, y, tolerance;
    Kor3dPoint expected;
  };
  const Kor3dPoint a(0, 0, 0), b(10, 0, 0), c(0, 5, 0), d(8, 5, 0);
  // The pick finds an object the snap line passes within its aperture
  // (a thousandth of the objects' box); the ends count within the pick
  // tolerance.
  for (const Row& row : {
           Row{"curve start", 1.0, 0.005, 1.5, a},
           Row{"curve end", 8.8, -0.005, 1.5, b},
           Row{"curve inside, ends too far", 3.0, 0.005, 0.1, Kor3dPoint(3, 0, 0)},
           Row{"polygon start", 1.5, 5.005, 2.0, c},
           Row{"polygon end", 6.5, 4.995, 2.0, d},
           // A polygon is picked at its point nearest the foot.
           Row{"polygon inside, ends too far", 4.02, 5.003, 0.1, Kor3dPoint(4, 5, 0)},
           Row{"picked point beyond the tolerance", 4.4, 5.003, 0.1, Kor3dPoint(4.4, 5.003, 0)},
           Row{"nothing under the snap line", 5.0, 2.0, 0.5, Kor3dPoint(5, 2, 0)},
       }) {
    SCOPED_TRACE(row.name);
    KorAssertionRecorder recorder;
    CrvExpressScene scene(1);
    CrvExpressSnapObjects snap(scene, a, b, c, d);
    scene.function.set_snap_objects(snap.keys);
    ASSERT_TRUE(
        scene.function.set_point_express(crv_express_pick(row.x, row.y), Kor3dPlane(), false, row.tolerance, false));
    const KorArray<Kor3dPoint>& points = scene.function.get_points();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_LT(points[0].distance(row.expected), 1e-9);
    EXPECT_TRUE(crvgen_quiet(recorder));
  }
}

TEST(KorDMFuncCurveGenerateExpress, WithoutSnapObjectsNothingElseIsSnappedTo) {
  KorAssertionRecorder recorder;
  CrvExpressScene scene(1);
  // A curve of the set under the pick: it is no snap object.
  KorCgEntity* entity = new KorCgBezierCurve({Kor3dPoint(0, 0, 0), Kor3dPoint(10, 0, 0)});
  ASSERT_TRUE(scene.objects.add_object(new KorDMObject(entity, nullptr), false, false));
  ASSERT_TRUE(scene.function.set_point_express(crv_express_pick(1, 0.005), Kor3dPlane(), false, 1.5, false));
  ASSERT_EQ(scene.function.get_points().size(), 1u);
  EXPECT_LT(scene.function.get_points()[0].distance(Kor3dPoint(1, 0.005, 0)), 1e-12);
  EXPECT_TRUE(crvgen_quiet(recorder));
}

TEST(KorDMFuncCurveGenerateExpress, TheLastPointSnapsWhenTheFunctionFinishes) {
  KorAssertionRecorder recorder;
  CrvExpressScene scene(1);
  const Kor3dPoint a(0, 0, 0), b(10, 0, 0);
  CrvExpressSnapObjects snap(scene, a, b, Kor3dPoint(0, 5, 0), Kor3dPoint(8, 5, 0));
  scene.function.set_snap_objects(snap.keys);
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{3, 2}, {6, 1}, {9.9, 0.004}})
    ASSERT_TRUE(scene.function.set_point_express(crv_express_pick(x, y), Kor3dPlane(), false, 0.5, false));
  // Only the first point is snapped while picking: (3, 2) has nothing under it.
  std::vector<Kor3dPoint> points = scene.polygon_points();
  ASSERT_EQ(points.size(), 3u);
  EXPECT_LT(points[0].distance(Kor3dPoint(3, 2, 0)), 1e-12);
  EXPECT_LT(points[2].distance(Kor3dPoint(9.9, 0.004, 0)), 1e-12);
  ASSERT_EQ(scene.function.get_new_curves(true).size(), 1u);
  points = scene.polygon_points();
  ASSERT_EQ(points.size(), 3u);
  EXPECT_LT(points[2].distance(b), 1e-9);
  EXPECT_TRUE(crvgen_quiet(recorder));
}

TEST(KorDMFuncCurveGenerateExpress, RemovalDropsOnlyPointsNearThePickLineAndOnlyWhatIsThere) {
  KorAssertionRecorder recorder;
  CrvExpressScene scene(1);
  const Kor3dPlane plane;
  for (double x : {0.0, 2.0, 4.0})
    ASSERT_TRUE(scene.function.set_point_express(crv_express_pick(x, 0), plane, false, 0.1, false));
  // The last point lies 0.5 from this line: a tolerance below that removes nothing.
  EXPECT_FALSE(scene.function.set_point_express(crv_express_pick(4, 0.5), plane, true, 0.4, false));
  EXPECT_EQ(scene.polygon_points().size(), 3u);
  EXPECT_TRUE(scene.function.set_point_express(crv_express_pick(4, 0.5), plane, true, 0.6, false));
  ASSERT_EQ(scene.polygon_points().size(), 2u);
  EXPECT_LT(scene.polygon_points()[1].distance(Kor3dPoint(2, 0, 0)), 1e-12);
  EXPECT_EQ(scene.function.get_points().size(), 2u);
  EXPECT_TRUE(crvgen_quiet(recorder));

  // A point shown by a preview call has no path point and no jet: taking it
  // away again drops the point alone.
  CrvExpressScene fresh(1);
  EXPECT_TRUE(fresh.function.set_point_express(crv_express_pick(1, 1), plane, false, 0.1, true));
  EXPECT_TRUE(fresh.function.set_point_express(crv_express_pick(1, 1), plane, true, 0.1, false));
  EXPECT_TRUE(fresh.function.get_points().empty());
  ASSERT_TRUE(fresh.function.set_point_express(crv_express_pick(2, 1), plane, false, 0.1, false));
  ASSERT_TRUE(fresh.function.set_point_express(crv_express_pick(3, 1), plane, false, 0.1, false));
  EXPECT_EQ(fresh.function.get_points().size(), 2u);
  EXPECT_TRUE(crvgen_quiet(recorder));
}

TEST(KorDMFuncCurveGenerateExpress, APreviewShowsTheNextPointAndTakesItBack) {
  KorAssertionRecorder recorder;
  CrvExpressScene scene(1);
  const Kor3dPlane plane;
  ASSERT_TRUE(scene.function.set_point_express(crv_express_pick(0, 0), plane, false, 0.1, false));
  ASSERT_TRUE(scene.function.set_point_express(crv_express_pick(2, 0), plane, false, 0.1, false));
  ASSERT_TRUE(scene.function.preview(crv_express_pick(3, 2), plane));
  // The curve on screen runs to the previewed point; the points are as before.
  const std::vector<Kor3dPoint> shown = scene.polygon_points();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_LT(shown[2].distance(Kor3dPoint(3, 2, 0)), 1e-12);
  EXPECT_EQ(scene.function.get_points().size(), 2u);
  // The next real pick follows the two points.
  ASSERT_TRUE(scene.function.set_point_express(crv_express_pick(4, 1), plane, false, 0.1, false));
  const std::vector<Kor3dPoint> after = scene.polygon_points();
  ASSERT_EQ(after.size(), 3u);
  EXPECT_LT(after[2].distance(Kor3dPoint(4, 1, 0)), 1e-12);
  EXPECT_TRUE(crvgen_quiet(recorder));

  // Modes 1 and 2 preview the foot of the last point on the pick line.
  KorDMObjectSet chain{&scene.control, 1, 1};
  ASSERT_TRUE(chain.attach_to_modifier(&scene.modifier, 1));
  KorDMFuncCurveGenerate through;
  scene.modifier.attach_static_function(&through);
  through.set_parameter(&chain, 2, 1, 0, 2, 1, 3, true, false, 0, 0.0, 0.0, 0.0, false);
  ASSERT_TRUE(through.set_point(0, Kor3dPoint(0, 0, 0)));
  ASSERT_TRUE(through.set_point(1, Kor3dPoint(2, 0, 0)));
  // The line through (2, 3, 0) along y passes the last point: nothing to show.
  EXPECT_FALSE(through.preview(Kor3dLine(Kor3dPoint(2, 3, 0), Kor3dVector(0, 1, 0)), plane));
  // The line (s, 4 - s, 0): the foot of (2, 0, 0) is (3, 1, 0).
  ASSERT_TRUE(through.preview(Kor3dLine(Kor3dPoint(0, 4, 0), Kor3dVector(1, -1, 0)), plane));
  ASSERT_EQ(through.get_new_curves(false).size(), 1u);
  const auto* curve = dynamic_cast<const KorCgCurve*>(through.get_new_curves(false)[0]->get_working_entity());
  ASSERT_NE(curve, nullptr);
  EXPECT_LT(curve->end_position().distance(Kor3dPoint(3, 1, 0)), 1e-12);
  EXPECT_EQ(through.get_points().size(), 2u);
  // The next point goes after the two.
  ASSERT_TRUE(through.set_point(2, Kor3dPoint(2, 2, 0)));
  EXPECT_EQ(through.get_points().size(), 3u);
  scene.modifier.detach_static_function();
  EXPECT_TRUE(crvgen_quiet(recorder));
}

TEST(KorDMFuncCurveGenerateExpress, RefusedInputAddsNothing) {
  const double nan = std::nan("");
  struct Row {
    const char* name;
    int mode;
    Kor3dLine line;
    Kor3dPlane plane;
    double tolerance;
    int report;
  };
  const Kor3dLine good = crv_express_pick(1, 1);
  for (const Row& row : {
           Row{"not in express mode", 1, good, Kor3dPlane(), 0.1, 837},
           Row{"zero pick direction", 3, Kor3dLine(Kor3dPoint(1, 1, 1), Kor3dVector(0, 0, 0)), Kor3dPlane(), 0.1, 846},
           Row{"pick point not finite", 3, Kor3dLine(Kor3dPoint(nan, 1, 1), Kor3dVector(0, 0, -1)), Kor3dPlane(), 0.1,
               846},
           Row{"pick direction not finite", 3, Kor3dLine(Kor3dPoint(1, 1, 1), Kor3dVector(0, nan, -1)), Kor3dPlane(),
               0.1, 846},
           Row{"plane not finite", 3, good, Kor3dPlane(Kor3dPoint(0, 0, nan), Kor3dDirection::z_dir()), 0.1, 846},
           Row{"tolerance not finite", 3, good, Kor3dPlane(), nan, 846},
           Row{"negative tolerance", 3, good, Kor3dPlane(), -1.0, 846},
       }) {
    SCOPED_TRACE(row.name);
    CrvExpressScene scene(1);
    KorDMFuncCurveGenerate other_mode;
    KorDMFuncCurveGenerate& function = row.mode == 3 ? scene.function : other_mode;
    if (row.mode != 3) {
      scene.modifier.attach_static_function(&other_mode);
      other_mode.set_parameter(&scene.objects, 4, 1, 0, row.mode, 1, 3, true, false, 0, 0.0, 0.0, 0.0, false);
    }
    KorAssertionRecorder recorder;
    EXPECT_FALSE(function.set_point_express(row.line, row.plane, false, row.tolerance, false));
    EXPECT_TRUE(recorder.contains(kCrvExpressStem, row.report));
    EXPECT_TRUE(function.get_points().empty());
    EXPECT_TRUE(function.get_new_curves(false).empty());
    scene.modifier.detach_static_function();
  }
}
