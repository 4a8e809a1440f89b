// feature_design: refusals, objects following references moved to their
// targets (sampled against moved copies), edges standing for their curves and
// the modifier's projection settings left alone.
#include <gtest/gtest.h>

#include <memory>

#include "GlobalModellingTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrEdge.h"
#include "KorCgPolygon.h"
#include "KorDMControl.h"
#include "KorDMGlobalModelling.h"
#include "KorDMModify.h"

namespace {

// Three different components, none of them zero, so that a dropped or swapped axis shows up in the
// comparisons.
const Kor3dVector kFdShift(1.0, 2.0, 3.0);

// feature_design with the settings the tests use: outside mode 1, no
// rotation, no projection, no deviation limit, no smoothing.
int fd_run(KorDMControl* control, KorArray<KorCgEntity*>& objects, KorArray<KorCgEntity*>& references,
           KorArray<KorCgEntity*>& targets, int min_order = 0) {
  // A result of 0 does not prove that anything was done: a null control answers 0 as well. The
  // tests therefore also look at the objects.
  return feature_design(control, objects, references, targets, false, false, false, false, Kor3dDirection::z_dir(),
                        false, 0.0, false, 0.0, min_order);
}

}  // namespace

TEST(FeatureDesign, RefusalsReportAndAnswerAsStated) {
  struct Row {
    const char* name;
    bool control;
    int n_objects;
    int n_references;
    int target;  // 0 null, 1 moved plane, 2 a curve (another kind)
    int expected;
    std::vector<std::pair<std::string, int>> reports;
    // Tells how far the run got: empty lists are refused before the operation's modifier is
    // created, an unusable target only afterwards.
    bool modifier_made;
  };
  const std::vector<Row> rows = {
      {"null control", false, 1, 1, 1, 0, {}, false},
      {"no objects", true, 0, 1, 1, -1, {{"feature_design", 300}}, false},
      {"no references", true, 1, 0, 1, -1, {{"feature_design", 300}}, false},
      {"null target", true, 1, 1, 0, -1, {{"feature_design", 264}}, true},
      {"target of another kind", true, 1, 1, 2, -1, {{"feature_design", 264}}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Built in the null control row too, so that its tables can be checked for staying without a
    // modifier.
    KorDMControl control;
    KorArray<KorCgEntity*> objects, references, targets;
    std::unique_ptr<KorCgEntity> object_entity(gm_curve(0.5, 2.0));
    std::unique_ptr<KorCgEntity> reference(gm_surface(6, -1.0, 8.0, 0.0, 0.0));
    // The branches yield different pointer types, so they are cast to the common base to make the
    // conditional compile.
    std::unique_ptr<KorCgEntity> target(row.target == 1   ? static_cast<KorCgEntity*>(gm_surface(6, 0.0, 8.0, 1.0, 0.0))
                                        : row.target == 2 ? static_cast<KorCgEntity*>(gm_curve(0.0, 0.0))
                                                          : nullptr);
    if (row.n_objects) objects.append(object_entity.get());
    // Reference and target are added as a pair, so the two lists have the same length in each row.
    if (row.n_references) {
      references.append(reference.get());
      targets.append(target.get());
    }
    // Copied before the run, because a refusal that comes late may already have had the object in
    // its hands.
    const std::unique_ptr<KorCgEntity> before(object_entity->clone());
    KorAssertionRecorder recorder;
    EXPECT_EQ(fd_run(row.control ? &control : nullptr, objects, references, targets), row.expected);
    // Only looks for the expected reports; further ones do not fail the row.
    for (const auto& report : row.reports) EXPECT_TRUE(recorder.contains(report.first, report.second));
    EXPECT_EQ(control.get_tables()->all_modifiers.contains(kFeatureDesignOperation), row.modifier_made);
    // Whatever was refused, the object is no worse: unchanged or released back.
    if (row.n_objects) {
      ASSERT_EQ(objects.size(), 1u);
      ASSERT_EQ(objects[0], object_entity.get());
      const auto& curve = *static_cast<const KorCgCurve*>(objects[0]);
      EXPECT_LT(gm_curve_gap(curve, [&](double t) { return static_cast<KorCgCurve*>(before.get())->position(t); }),
                1e-12);
    }
    // The caller's targets stay the caller's.
    if (row.n_references) {
      EXPECT_EQ(targets[0], target.get());
    }
  }
}

TEST(FeatureDesign, ObjectsFollowTheirReferenceMovedToItsTarget) {
  // Creating the modifier in advance gives the test a pointer to the one the operation uses, as a
  // later request for the same operation returns the existing modifier.
  KorDMControl control;
  // The modifier's projection settings stay as they were.
  KorDMModify* modifier = control.create_modifier(kFeatureDesignOperation);
  const KorDMParam::ProjControl projection(true, true, true, false, false, KorDMProjDiagOptions());
  modifier->set_parameter_proj(projection);

  // Curve and polygon are plain pointers without an owner in the test. What stands in the list
  // after the run is deleted by the loop at the end.
  KorCgSplineCurve* curve = gm_curve(0.5, 2.0);
  const std::unique_ptr<KorCgSplineCurve> curve_before(curve->clone());
  // With the shift of (1, 2, 3), the first point (1, 1, 2) has to arrive at (2, 3, 5) and the
  // second at (3, 4, 5.5).
  auto* polygon = new KorCgPolygon(KorArray<Kor3dPoint>{{1, 1, 2}, {2, 2, 2.5}, {4, 3, 2}});
  const std::unique_ptr<KorCgPolygon> polygon_before(polygon->clone());
  const std::unique_ptr<KorCgSplineSurface> plane(gm_surface(6, -1.0, 8.0, 0.0, 0.0));
  const std::unique_ptr<KorCgSplineSurface> plane_before(plane->clone());
  // The target is the reference moved as a whole, so the expected result is the same shift at each
  // point and needs no reference solution.
  const std::unique_ptr<KorCgSplineSurface> moved_plane(gm_moved(*plane, kFdShift));
  KorArray<KorCgEntity*> objects{curve, polygon};
  KorArray<KorCgEntity*> references{plane.get()};
  KorArray<KorCgEntity*> targets{moved_plane.get()};

  EXPECT_EQ(fd_run(&control, objects, references, targets, 2), 0);
  ASSERT_EQ(objects.size(), 2u);
  const auto* followed = dynamic_cast<const KorCgCurve*>(objects[0]);
  ASSERT_NE(followed, nullptr);
  EXPECT_LT(gm_curve_gap(*followed, [&](double t) { return curve_before->position(t) + kFdShift; }), 1e-9);
  // min_order 2 changes no order.
  const auto* spline = dynamic_cast<const KorCgSplineCurve*>(followed);
  ASSERT_NE(spline, nullptr);
  // Degree 3 is order 4, already above the 2 asked for, so the curve must not be raised.
  EXPECT_EQ(spline->basis().degree(), 3);
  const auto* followed_polygon = dynamic_cast<const KorCgPolygon*>(objects[1]);
  ASSERT_NE(followed_polygon, nullptr);
  ASSERT_EQ(followed_polygon->n_points(), 3u);
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_LT(followed_polygon->get_point(i).distance(polygon_before->get_point(i) + kFdShift), 1e-9);
  // The caller's reference and target are untouched.
  EXPECT_LT(gm_surface_gap(*plane, [&](const KorUVPar& uv) { return plane_before->position(uv); }), 1e-12);
  // fd_run asks for no projection, so a setting that was overwritten and not put back would show
  // here as false.
  EXPECT_TRUE(modifier->get_parameter_proj().projection_on);
  EXPECT_TRUE(modifier->get_parameter_proj().diagnosis_switch);
  for (KorCgEntity* entity : objects) delete entity;
}

TEST(FeatureDesign, AnEdgeObjectComesBackAsItsDeformedCurveAndTheEdgeKeepsItsCurve) {
  KorDMControl control;
  KorCgSplineCurve* edge_curve = gm_curve(0.5, 2.0);
  // The edge works with edge_curve itself, so only a copy taken now can show later whether it was
  // changed.
  const std::unique_ptr<KorCgSplineCurve> curve_before(edge_curve->clone());
  KorBrEdge edge(edge_curve, KorInterval(0.0, 1.0), false, nullptr, nullptr);
  // The target is an edge too: it stands for its curve.
  const std::unique_ptr<KorCgSplineCurve> reference(gm_curve(0.5, 0.0));
  KorBrEdge target(gm_moved(*reference, kFdShift), KorInterval(0.0, 1.0), false, nullptr, nullptr);
  // The list points to an edge on the stack, which must never be deleted. The run has to replace
  // the entry with a curve of its own.
  KorArray<KorCgEntity*> objects{&edge};
  KorArray<KorCgEntity*> references{reference.get()};
  KorArray<KorCgEntity*> targets{&target};

  EXPECT_EQ(fd_run(&control, objects, references, targets), 0);
  ASSERT_EQ(objects.size(), 1u);
  // Fatal on purpose: the last statement deletes objects[0], and that would be ruinous if the edge
  // were still there.
  ASSERT_NE(objects[0], &edge);
  const auto* followed = dynamic_cast<const KorCgCurve*>(objects[0]);
  ASSERT_NE(followed, nullptr);
  // The result must not be the edge's own curve either, or deleting it would leave the edge with a
  // dangling pointer.
  EXPECT_NE(followed, edge.geometry());
  EXPECT_LT(gm_curve_gap(*followed, [&](double t) { return curve_before->position(t) + kFdShift; }), 1e-9);
  // Both are needed: the same address shows that the curve was not exchanged, and the samples show
  // that it was not deformed in place.
  ASSERT_EQ(edge.geometry(), edge_curve);
  EXPECT_LT(gm_curve_gap(*edge.geometry(), [&](double t) { return curve_before->position(t); }), 1e-12);
  delete objects[0];
}
