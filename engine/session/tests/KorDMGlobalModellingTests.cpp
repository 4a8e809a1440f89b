// Dynamic global-modelling entries: init, begin, five steps, end and exit on
// entity arrays with and without clone and release (sampled against moved
// copies), edges consumed or kept, the output order, a coordinate-system
// reference carrying a line, an ellipse, a rational spline and a surface, and
// refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "GlobalModellingTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrEdge.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorDMControl.h"
#include "KorDMGlobalModelling.h"
#include "KorDMModify.h"
#include "KorGtConvertToBezier.h"

namespace {

using GmMap = KorScHashMap<KorDMObject*, int>;

// Fixes the options these tests do not vary and leaves clone and rotation open. The control and
// both maps are passed by reference, because init creates them and hands them back through the
// caller's pointers.
int gm_init(KorDMControl*& control, KorArray<KorCgEntity*>& objects, KorArray<KorCgEntity*>& references, bool clone,
            GmMap*& object_map, GmMap*& reference_map, bool rotation = false) {
  return global_modeling_init(control, objects, references, false, rotation, false, false, Kor3dDirection::z_dir(),
                              false, 0.0, false, 0.0, 0, clone, object_map, reference_map);
}

// The working entity of the reference object entered for caller index i.
KorCgEntity* gm_reference_entity(const GmMap& map, int index) {
  // Searches by value, since the map leads from object to caller index. Null means that no
  // reference was entered for this index.
  for (const auto& entry : map)
    if (entry.second == index) return entry.first->get_working_entity();
  return nullptr;
}

// Hands over an empty reference map and no new reference entities, so a step sees just what the
// test did to the working entities directly. A null object map is allowed and changes the order of
// the output.
int gm_step(KorDMControl* control, GmMap* object_map, KorArray<const KorCgEntity*>& output) {
  const GmMap unused_map;
  KorArray<KorCgEntity*> unused_entities;
  return global_modeling_step(control, unused_map, unused_entities, object_map, output);
}

}  // namespace

TEST(GlobalModelling, ObjectsFollowAReferenceMovedInFiveStepsWithAndWithoutCloneAndRelease) {
  struct Row {
    const char* name;
    bool clone;
    bool release;
  };
  // Clone decides whether the session works on the caller's entities or on copies, and release
  // decides who deletes the working entities at exit. The four rows cover each combination.
  const Row rows[] = {{"shared, released", false, true},
                      {"shared, not released", false, false},
                      {"cloned, released", true, true},
                      {"cloned, not released", true, false}};
  const Kor3dVector step_shift(0.2, 0.4, 0.6);  // five steps make (1, 2, 3)
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    KorCgSplineCurve* curve = gm_curve(0.5, 2.0);
    // Copied before init, because in the shared rows the curve itself is deformed and could no
    // longer serve as the starting shape.
    const std::unique_ptr<KorCgSplineCurve> curve_before(curve->clone());
    KorCgSplineSurface* plane = gm_surface(6, -1.0, 8.0, 0.0, 0.0);
    const std::unique_ptr<KorCgSplineSurface> plane_before(plane->clone());
    KorArray<KorCgEntity*> objects{curve};
    KorArray<KorCgEntity*> references{plane};
    KorDMControl* control = nullptr;
    GmMap* object_map = nullptr;
    GmMap* reference_map = nullptr;

    EXPECT_EQ(gm_init(control, objects, references, row.clone, object_map, reference_map), 0);
    ASSERT_NE(control, nullptr);
    ASSERT_NE(object_map, nullptr);
    ASSERT_EQ(object_map->size(), 1u);
    // Asked for by its operation, this must be the modifier that init set up: a fresh one would
    // have automatic choice switched on and fail the checks below.
    KorDMModify* modifier = control->create_modifier(kGlobalModellingOperation);
    // Projection switched off by a record of its own (a fresh modifier chooses automatically).
    EXPECT_FALSE(modifier->get_parameter_proj().projection_on);
    EXPECT_FALSE(modifier->get_parameter_proj().automatic_choice);
    EXPECT_FALSE(modifier->project_geometry());
    KorCgEntity* moved = gm_reference_entity(*reference_map, 0);
    ASSERT_NE(moved, nullptr);
    // Shared sessions work on the caller's plane itself; cloned ones must hold another entity.
    EXPECT_EQ(moved == plane, !row.clone);

    EXPECT_EQ(global_modeling_begin(control), 0);
    KorArray<const KorCgEntity*> output;
    for (int step = 1; step <= 5; ++step) {
      // The moves add up, as the same entity is transformed each time.
      moved->transform(Kor3dTransform::translation(step_shift));
      EXPECT_EQ(gm_step(control, object_map, output), 0);
      ASSERT_EQ(output.size(), 1u);
      const auto* followed = dynamic_cast<const KorCgCurve*>(output[0]);
      ASSERT_NE(followed, nullptr);
      // Measured from the original curve, not from the previous step, so drift would show. At step
      // 3 the offset is (0.6, 1.2, 1.8).
      const Kor3dVector so_far = step_shift * static_cast<double>(step);
      EXPECT_LT(gm_curve_gap(*followed, [&](double t) { return curve_before->position(t) + so_far; }), 1e-9)
          << "step " << step;
    }
    // Kept for the ownership checks after exit. The entity may be used then just in the released
    // rows; otherwise the session has deleted it.
    const KorCgEntity* last = output[0];
    EXPECT_EQ(global_modeling_end(control), 0);
    // Exit takes its pointers by reference and nulls the session and both maps, so no stale handle
    // is left with the caller.
    EXPECT_EQ(global_modeling_exit(control, object_map, reference_map, row.release), 0);
    EXPECT_EQ(control, nullptr);
    EXPECT_EQ(object_map, nullptr);
    EXPECT_EQ(reference_map, nullptr);
    // Who owns what afterwards: released entities are the caller's.
    if (!row.clone && row.release) {
      EXPECT_EQ(last, objects[0]);  // the caller's own curve, deformed in place
      EXPECT_LT(gm_curve_gap(*curve, [&](double t) { return curve_before->position(t) + step_shift * 5.0; }), 1e-9);
      delete objects[0];
      delete references[0];
    } else if (row.clone && row.release) {
      // The caller's entities are untouched; the released clones are its own.
      EXPECT_LT(gm_curve_gap(*curve, [&](double t) { return curve_before->position(t); }), 1e-12);
      EXPECT_LT(gm_surface_gap(*plane, [&](const KorUVPar& uv) { return plane_before->position(uv); }), 1e-12);
      // Here four entities are the caller's: the two released clones and the two originals.
      delete last;
      delete moved;
      delete curve;
      delete plane;
    } else if (row.clone) {
      delete curve;
      delete plane;
    }
    // Shared and not released: the session deleted the entities with itself.
  }
}

TEST(GlobalModelling, AnEdgeIsConsumedWithoutCloneAndKeptWithIt) {
  for (const bool clone : {false, true}) {
    SCOPED_TRACE(clone ? "clone" : "no clone");
    KorCgSplineCurve* edge_curve = gm_curve(0.5, 2.0);
    const std::unique_ptr<KorCgSplineCurve> curve_before(edge_curve->clone());
    // The edge is built around edge_curve, and the test later deletes the edge without deleting
    // the curve separately.
    auto* edge = new KorBrEdge(edge_curve, KorInterval(0.0, 1.0), false, nullptr, nullptr);
    KorArray<KorCgEntity*> objects{edge};
    KorArray<KorCgEntity*> references{gm_surface(6, -1.0, 8.0, 0.0, 0.0)};
    KorDMControl* control = nullptr;
    GmMap* object_map = nullptr;
    GmMap* reference_map = nullptr;
    gm_init(control, objects, references, clone, object_map, reference_map);
    ASSERT_NE(control, nullptr);
    // One object was entered, so the first entry of the map is the one wanted.
    KorCgEntity* in_object = object_map->begin()->first->get_working_entity();
    if (clone) {
      EXPECT_EQ(objects[0], edge);  // the caller's edge stays, with its curve
      EXPECT_EQ(edge->geometry(), edge_curve);
      EXPECT_NE(in_object, edge_curve);
    } else {
      // The slot takes the curve that replaced the (deleted) edge.
      EXPECT_EQ(objects[0], in_object);
    }
    const auto* curve = dynamic_cast<const KorCgCurve*>(in_object);
    ASSERT_NE(curve, nullptr);
    EXPECT_LT(gm_curve_gap(*curve, [&](double t) { return curve_before->position(t); }), 1e-12);
    // Release is the opposite of clone here: the session deletes its own clones, while shared
    // entities go back to the caller.
    global_modeling_exit(control, object_map, reference_map, !clone);
    if (!clone) {
      // The slot now holds the replacement curve. The old edge is gone since init, so deleting
      // through the edge pointer would free it twice.
      delete objects[0];
      delete references[0];
    } else {
      delete edge;
      delete references[0];
    }
  }
}

TEST(GlobalModelling, StepOutputFollowsTheMapOrTheSetOrder) {
  KorArray<KorCgEntity*> objects{gm_curve(0.5, 2.0), gm_curve(0.5, 3.0), gm_curve(0.5, 4.0)};
  KorArray<KorCgEntity*> references{gm_surface(6, -1.0, 8.0, 0.0, 0.0)};
  KorDMControl* control = nullptr;
  GmMap* object_map = nullptr;
  GmMap* reference_map = nullptr;
  gm_init(control, objects, references, false, object_map, reference_map);
  global_modeling_begin(control);
  KorArray<const KorCgEntity*> output;
  // With a map, each object's result goes into the slot given by its caller index.
  gm_step(control, object_map, output);
  ASSERT_EQ(output.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(output[i], objects[i]);
  // Without a map: the set's order, here the order of entry.
  gm_step(control, nullptr, output);
  ASSERT_EQ(output.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(output[i], objects[i]);
  // An index beyond the output is reported and leaves its slot empty.
  GmMap beyond;
  // Copies the map but sends index 2 to 7, which lies outside the three output slots. The other
  // two entries keep their places.
  for (const auto& entry : *object_map) beyond.enter(entry.first, entry.second == 2 ? 7 : entry.second);
  // Created here so that it counts just what the next step reports.
  KorAssertionRecorder recorder;
  gm_step(control, &beyond, output);
  EXPECT_EQ(recorder.count_of("global_modelling", 402), 1u);
  EXPECT_EQ(output[2], nullptr);
  EXPECT_EQ(output[0], objects[0]);
  global_modeling_end(control);
  global_modeling_exit(control, object_map, reference_map, true);
  for (KorCgEntity* entity : objects) delete entity;
  for (KorCgEntity* entity : references) delete entity;
}

TEST(GlobalModelling, ACoordinateSystemMovedRigidlyCarriesLineEllipseRationalSplineAndSurface) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 3, 1);
  // Five weights for five control points, not all equal, so the spline is truly rational and lost
  // weights would change its shape.
  const KorArray<double> weights{1.0, 0.5, 2.0, 0.8, 1.0};
  auto* rational = new KorCgSplineCurve(
      basis, KorArray<Kor3dPoint>{{0, 0, 1}, {1, 2, 1}, {2, 0, 2}, {3, 1, 1}, {4, 0, 1}}, &weights);
  KorArray<KorCgEntity*> objects{
      new KorCgLine(Kor3dPoint(1, 1, 1), Kor3dVector(1, 0.5, 0), KorInterval(0.0, 2.0)),
      new KorCgEllipse(0.0, 1.5, Kor3dPoint(2, 2, 0), Kor3dVector(2, 0, 0), Kor3dVector(0, 1, 0)), rational,
      gm_surface(4, 0.0, 3.0, 1.0, 0.3)};
  KorArray<std::unique_ptr<KorCgEntity>> before;
  // Clones taken before the session starts give the expected shapes later, since the originals may
  // be deformed in place.
  for (KorCgEntity* entity : objects) before.append(std::unique_ptr<KorCgEntity>(entity->clone()));
  auto* frame = new KorDMCoordSys(Kor3dCoordSys());
  KorArray<KorCgEntity*> references{frame};
  KorDMControl* control = nullptr;
  GmMap* object_map = nullptr;
  GmMap* reference_map = nullptr;
  // This session passes true for the rotation option, which the other tests leave false, as the
  // frame is going to be turned as well as moved.
  gm_init(control, objects, references, false, object_map, reference_map, true);
  global_modeling_begin(control);
  // A turn by 30 degrees about an axis through (1, 2, 0) and a move by (1, 2, 3).
  const Kor3dTransform motion =
      Kor3dTransform::translation(Kor3dVector(1, 2, 3)) *
      Kor3dTransform::rotation(Kor3dPoint(1, 2, 0), Kor3dVector(1, 1, 1), std::acos(-1.0) / 6.0);
  // Without cloning the working entity is the caller's own frame, so the static cast is good for
  // this one reference.
  auto* moved = static_cast<KorDMCoordSys*>(gm_reference_entity(*reference_map, 0));
  ASSERT_NE(moved, nullptr);
  moved->transform(motion);
  KorArray<const KorCgEntity*> output;
  gm_step(control, object_map, output);
  ASSERT_EQ(output.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // The expected shape is the untouched copy moved by the same rigid motion. Equal positions at
    // equal parameters are required, not just the same outline.
    std::unique_ptr<KorCgEntity> expected(before[i]->clone());
    expected->transform(motion);
    if (const auto* curve = dynamic_cast<const KorCgCurve*>(output[i])) {
      const auto& want = *static_cast<const KorCgCurve*>(expected.get());
      EXPECT_LT(gm_curve_gap(*curve, [&](double t) { return want.position(t); }), 1e-9);
    } else {
      const auto* surface = dynamic_cast<const KorCgSurface*>(output[i]);
      ASSERT_NE(surface, nullptr);
      const auto& want = *static_cast<const KorCgSurface*>(expected.get());
      EXPECT_LT(gm_surface_gap(*surface, [&](const KorUVPar& uv) { return want.position(uv); }), 1e-9);
    }
  }
  // The rational spline keeps its weights and its control points are the moved ones.
  const auto* spline = dynamic_cast<const KorCgSplineCurve*>(output[2]);
  ASSERT_NE(spline, nullptr);
  for (std::size_t i = 0; i < 5; ++i) {
    // A rigid motion acts on points and leaves weights alone, so each weight must come back
    // unchanged.
    EXPECT_DOUBLE_EQ(spline->weight(i), weights[i]);
    const Kor3dPoint want = motion.apply(static_cast<const KorCgSplineCurve*>(before[2].get())->control_point(i));
    EXPECT_LT(spline->control_point(i).distance(want), 1e-12);
  }
  global_modeling_end(control);
  global_modeling_exit(control, object_map, reference_map, true);
  // Released: the entities the last step showed are the caller's now (an
  // object may have replaced the entity it was given).
  for (const KorCgEntity* entity : output) delete entity;
  // The frame was a reference and is not in the output list, so it is deleted on its own.
  delete frame;
}

TEST(GlobalModelling, EmptyListsAndNullSessionsChangeNothing) {
  struct Row {
    const char* name;
    bool objects;
    bool references;
  };
  const Row rows[] = {{"no objects", false, true}, {"no references", true, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The smart pointers keep ownership although clone is off: a refused init must not take over
    // or delete what it was given.
    std::unique_ptr<KorCgEntity> curve(gm_curve(0.0, 1.0));
    std::unique_ptr<KorCgEntity> plane(gm_surface(4, 0.0, 4.0, 0.0, 0.0));
    KorArray<KorCgEntity*> objects, references;
    if (row.objects) objects.append(curve.get());
    if (row.references) references.append(plane.get());
    KorDMControl* control = nullptr;
    auto* object_map = new GmMap();  // old maps are replaced
    GmMap* reference_map = nullptr;
    KorAssertionRecorder recorder;
    // An empty list is reported through the recorder, while the return value is still 0. Callers
    // recognise the case by the null control.
    EXPECT_EQ(gm_init(control, objects, references, false, object_map, reference_map), 0);
    EXPECT_TRUE(recorder.contains("global_modelling", 410));
    EXPECT_EQ(control, nullptr);
    // Even without a session the caller gets a valid, empty map, which exit deletes and nulls
    // further down.
    ASSERT_NE(object_map, nullptr);
    EXPECT_TRUE(object_map->empty());
    // Every later entry accepts the null session.
    KorArray<const KorCgEntity*> output;
    EXPECT_EQ(global_modeling_begin(control), 0);
    EXPECT_EQ(gm_step(control, object_map, output), 0);
    EXPECT_TRUE(output.empty());
    EXPECT_EQ(global_modeling_end(control), 0);
    EXPECT_EQ(global_modeling_exit(control, object_map, reference_map, true), 0);
    EXPECT_EQ(object_map, nullptr);
  }
}

TEST(GlobalModelling, EllipseEdgesBecomeRationalCurvesOnTheEllipse) {
  const Kor3dPoint centre(2, 1, 0.5);
  const Kor3dVector a1(3, 0, 0);
  const double pi = std::acos(-1.0);
  // A quarter turn fits one rational Bezier piece, longer arcs need a spline;
  // arcs that do not start at angle 0 and conjugate (not perpendicular) axes
  // check that ellipse angles map onto the right points of the result.
  struct Row {
    double start, end;
    Kor3dVector a2;
  } const rows[] = {{0.0, pi / 2.0, {0, 1.5, 0}},
                    {0.0, 2.0 * pi, {0, 1.5, 0}},
                    {0.3, 2.0, {0, 1.5, 0}},
                    {-1.0, 0.4, {1.2, 1.5, 0.3}},
                    {0.5, 5.5, {1.2, 1.5, 0.3}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.end);
    const KorCgEllipse ellipse(r.start, r.end, centre, a1, r.a2);
    // The edge receives a clone, so the local ellipse stays available as the reference for all
    // checks below.
    auto* edge = new KorBrEdge(static_cast<KorCgEllipse*>(ellipse.clone()), KorInterval(r.start, r.end), false, nullptr,
                               nullptr);
    KorArray<KorCgEntity*> objects{edge};
    KorArray<KorCgEntity*> references{gm_surface(6, -2.0, 8.0, -1.0, 0.0)};
    KorDMControl* control = nullptr;
    GmMap* object_map = nullptr;
    GmMap* reference_map = nullptr;
    // Cloning is off, so init replaces the edge and puts the new curve into its slot in objects.
    gm_init(control, objects, references, false, object_map, reference_map);
    const auto* curve = dynamic_cast<const KorCgCurve*>(objects[0]);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(dynamic_cast<const KorCgEllipse*>(curve), nullptr);
    // Every sample satisfies the ellipse's equation in its conjugate frame.
    const double g11 = a1 % a1, g12 = a1 % r.a2, g22 = r.a2 % r.a2, det = g11 * g22 - g12 * g12;
    // On these vectors * is the cross product and % the dot product, so this is the normal of the
    // ellipse's plane.
    const Kor3dVector normal = a1 * r.a2;
    double worst = 0.0;
    for (int k = 0; k <= 40; ++k) {
      const double t = curve->start_param() + (curve->end_param() - curve->start_param()) * k / 40.0;
      const Kor3dVector d = curve->position(t) - centre;
      const double b1 = d % a1, b2 = d % r.a2;
      // Solves d = x * a1 + y * a2 from the two dot products by Cramer's rule, which also works
      // for axes that are not perpendicular. For a1 = (3, 0, 0) and a2 = (0, 1.5, 0), the offset d
      // = (3, 0, 0) gives b1 = 9, b2 = 0, det = 20.25, hence x = 1, y = 0.
      const double x = (g22 * b1 - g12 * b2) / det, y = (g11 * b2 - g12 * b1) / det;
      // The first term measures the miss in the plane, as x * x + y * y is 1 on the ellipse; the
      // second is the distance from that plane, which the first cannot see.
      worst = std::max({worst, std::abs(x * x + y * y - 1.0), std::abs(d % normal) / normal.length()});
    }
    EXPECT_LT(worst, 1e-12);
    // The ellipse angle t lies at the mapped parameter, ends included.
    double mapped_worst = 0.0;
    for (int k = 0; k <= 20; ++k) {
      const double t = r.start + (r.end - r.start) * k / 20.0;
      const double s = KorGt_bezier_parameter_of_ellipse(ellipse, t);
      // Must be checked on its own: a NaN distance would be dropped by std::max, whose comparison
      // with NaN is false, and the error would go unnoticed.
      ASSERT_TRUE(std::isfinite(s));
      mapped_worst = std::max(mapped_worst, curve->position(s).distance(ellipse.position(t)));
    }
    EXPECT_LT(mapped_worst, 1e-12);
    EXPECT_NEAR(curve->start_param(), KorGt_bezier_parameter_of_ellipse(ellipse, r.start), 1e-14);
    EXPECT_NEAR(curve->end_param(), KorGt_bezier_parameter_of_ellipse(ellipse, r.end), 1e-14);
    global_modeling_exit(control, object_map, reference_map, true);
    delete objects[0];
    delete references[0];
  }
}

TEST(GlobalModelling, EdgesWithoutCurveAndNullEntitiesAreReportedAndLeftOut) {
  // Bare and wound live on the stack, so no session may delete them; the checks on the slots below
  // make sure they stay in place.
  KorBrEdge bare;
  // An ellipse wound more than once has no rational form that runs once along
  // it; its edge is refused like an edge without curve.
  KorBrEdge wound(new KorCgEllipse(0.0, 7.5, Kor3dPoint(1, 1, 2), Kor3dVector(2, 0, 0), Kor3dVector(0, 1, 0)),
                  KorInterval(0.0, 7.5), false, nullptr, nullptr);
  std::unique_ptr<KorCgEntity> curve(gm_curve(0.5, 2.0));
  // Built with the same arguments as the curve above, since that one is deformed in the second
  // half of the test.
  const std::unique_ptr<KorCgSplineCurve> curve_before(gm_curve(0.5, 2.0));
  std::unique_ptr<KorCgEntity> plane(gm_surface(6, -1.0, 8.0, 0.0, 0.0));
  {
    KorArray<KorCgEntity*> objects{&bare, nullptr, &wound, curve.get()};
    KorArray<KorCgEntity*> references{plane.get()};
    KorDMControl* control = nullptr;
    GmMap* object_map = nullptr;
    GmMap* reference_map = nullptr;
    KorAssertionRecorder recorder;
    gm_init(control, objects, references, true, object_map, reference_map);
    // One report each for the bare edge, the null entry and the wound edge, whose span of 7.5
    // exceeds a full turn of about 6.28.
    EXPECT_EQ(recorder.count_of("global_modelling", 420), 3u);
    ASSERT_EQ(object_map->size(), 1u);
    // The map keeps the caller's index: the curve is the only object left but still has number 3,
    // not 0.
    EXPECT_EQ(object_map->begin()->second, 3);
    EXPECT_EQ(objects[0], &bare);
    global_modeling_exit(control, object_map, reference_map, false);
  }
  KorDMControl control;
  KorArray<KorCgEntity*> objects{&bare, &wound, curve.get()};
  KorArray<KorCgEntity*> references{plane.get()};
  // The target differs from the reference by a lift of 1 in z, which is the shift expected of the
  // curve at the end.
  std::unique_ptr<KorCgEntity> target(gm_surface(6, -1.0, 8.0, 1.0, 0.0));
  KorArray<KorCgEntity*> targets{target.get()};
  KorAssertionRecorder recorder;
  // The result is -1 because two edges were refused, even though the remaining curve is still
  // processed.
  EXPECT_EQ(feature_design(&control, objects, references, targets, false, false, false, false, Kor3dDirection::z_dir(),
                           false, 0.0, false, 0.0, 0),
            -1);
  EXPECT_EQ(recorder.count_of("feature_design", 310), 2u);
  EXPECT_EQ(objects[0], &bare);
  EXPECT_EQ(objects[1], &wound);
  // The slot must hold the same address, because the smart pointer above still owns the curve and
  // deletes it at the end.
  ASSERT_EQ(objects[2], curve.get());  // the other object still followed and came back
  EXPECT_LT(gm_curve_gap(*static_cast<const KorCgCurve*>(objects[2]),
                         [&](double t) { return curve_before->position(t) + Kor3dVector(0, 0, 1); }),
            1e-9);
}
