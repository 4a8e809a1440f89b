// Reference relations: objects bound to references follow them when the
// references move, checked by sampling the objects against transformed
// copies of their originals; outside modes on a trimmed face, the maximum
// deviation, the single coordinate system, rigid weights, kept objects and
// the base fit of smoothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numbers>

#include "GlobalModellingTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorDMRef.h"
#include "KorDMRefBase.h"
#include "KorDMRefBaseInfo.h"
#include "KorDaGa.h"
#include "KorDiDraw.h"
#include "KorDiItem.h"
#include "KorScElements.h"
#include "KorScMesh.h"

namespace {

// A cubic spline curve of five control points at height z.
KorCgSplineCurve* rel_curve(double z) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 3, 1);
  // The heights stay between z - 0.2 and z + 0.3, so at z = 2 the curve lies wholly above the
  // plane z = 0 and its offsets differ from point to point.
  return new KorCgSplineCurve(basis,
                              KorArray<Kor3dPoint>{{1, 1, z}, {2, 3, z + 0.3}, {3, 2, z - 0.2}, {4, 4, z}, {5, 3, z}});
}

// Activates the relation of the object and runs one evaluation step.
bool rel_step(KorDMRef& modeller, KorDMObject* object) {
  // The order is fixed: init has to succeed before doit may run. With the three lists left null,
  // the result of doit goes into the object itself; a missing relation counts as a failed step.
  KorDMRefBase* relation = modeller.get_relation(object);
  if (!relation || !relation->init(true)) return false;
  return relation->doit(nullptr, nullptr, nullptr);
}

// Valid for polygon objects alone, as the cast is unchecked. The reference returned is to the live
// points, which change with a step, so a test that needs the old positions has to copy them first.
const KorArray<Kor3dPoint>& rel_points(const KorDMObject* object) {
  return static_cast<const KorCgPolygon*>(object->get_working_entity())->points();
}

}  // namespace

TEST(KorDMRefBase, ObjectsTwoAboveAPlaneFollowItsTranslation) {
  const Kor3dVector shift(1, 2, 3);
  GmObjects owner;
  KorDMObject* plane = owner.add(gm_surface(4, -5.0, 20.0, 0.0, 0.0));
  KorDMObject* patch = owner.add(gm_surface(6, 0.0, 5.0, 2.0, 0.3));
  KorDMObject* patch10 = owner.add(gm_surface(10, 0.0, 6.0, 2.0, 0.3));
  KorDMObject* curve = owner.add(rel_curve(2.0));
  KorDMObject* polygon = owner.add(new KorCgPolygon(KorArray<Kor3dPoint>{{1, 1, 2}, {2, 5, 2.5}, {6, 2, 2}}));
  // The steps overwrite the working entities, so the originals are cloned before anything is bound
  // or moved.
  const std::unique_ptr<KorCgSurface> patch0(static_cast<KorCgSurface*>(patch->get_working_entity()->clone()));
  const std::unique_ptr<KorCgSurface> patch100(static_cast<KorCgSurface*>(patch10->get_working_entity()->clone()));
  const std::unique_ptr<KorCgCurve> curve0(static_cast<KorCgCurve*>(curve->get_working_entity()->clone()));
  const KorArray<Kor3dPoint> polygon0 = rel_points(polygon);
  KorDMRef modeller;
  KorDMRef modeller_kp;  // the 10 x 10 patch follows through its control points
  modeller.set_parameter(gm_params());
  // The third argument asks for following through the defining points instead of a discretisation.
  modeller_kp.set_parameter(gm_params(3, false, true));
  modeller.add_ref_object(plane, true, true);
  modeller_kp.add_ref_object(plane, true, true);
  for (KorDMObject* object : {patch, curve, polygon}) modeller.add_object(object, true);
  modeller_kp.add_object(patch10, true);
  // Building the relations records where each object stands relative to the plane, so it must come
  // before the plane is moved. Done afterwards, the moved plane would be taken as the rest
  // position and nothing would follow.
  modeller.update_relations(false);
  modeller_kp.update_relations(false);
  EXPECT_TRUE(modeller_kp.get_relation(patch10)->is_defining_points());
  // One info for each of the 10 x 10 control points.
  EXPECT_EQ(modeller_kp.get_relation(patch10)->n_infos(), 100u);

  ASSERT_TRUE(plane->get_working_entity()->transform(Kor3dTransform::translation(shift)).ok());
  for (KorDMObject* object : {patch, curve, polygon}) EXPECT_TRUE(rel_step(modeller, object));
  rel_step(modeller_kp, patch10);

  const auto* moved_patch = static_cast<const KorCgSurface*>(patch->get_working_entity());
  // The moved patch is compared as a shape, at sampled parameters, and not by its control points;
  // this also holds for an object that was fitted to discretised points.
  EXPECT_LT(gm_surface_gap(*moved_patch, [&](const KorUVPar& uv) { return patch0->position(uv) + shift; }), 1e-9);
  const auto* moved_patch10 = static_cast<const KorCgSurface*>(patch10->get_working_entity());
  EXPECT_LT(gm_surface_gap(*moved_patch10, [&](const KorUVPar& uv) { return patch100->position(uv) + shift; }), 1e-9);
  const auto* moved_curve = static_cast<const KorCgCurve*>(curve->get_working_entity());
  EXPECT_LT(gm_curve_gap(*moved_curve, [&](double t) { return curve0->position(t) + shift; }), 1e-9);
  for (std::size_t i = 0; i < polygon0.size(); ++i)
    EXPECT_LT(rel_points(polygon)[i].distance(polygon0[i] + shift), 1e-9);
}

TEST(KorDMRefBase, OutsideModesDecideWhetherAPointBeyondATrimmedFaceFollows) {
  // The modes -4 and 9 lie outside the range 1 to 3 and give the results of its ends: -4 leaves
  // the far point fixed as 1 does, and 9 lets it follow as 3 does.
  struct Row {
    int mode;
    bool beyond_follows;
  } const rows[] = {{1, false}, {2, true}, {3, true}, {-4, false}, {9, true}};
  const Kor3dVector shift(1, 2, 3);
  for (const Row& r : rows) {
    GmObjects owner;
    KorDMObject* face = owner.add(KorBrTest_make_square_with_hole(0.25));
    // Both points are one unit above the face. The first has its foot on the trimmed face and
    // follows in each mode; the second lies past the edge in x, so its fate depends on the mode.
    const Kor3dPoint inside(0.2, 0.2, 1.0), beyond(1.5, 0.5, 1.0);
    KorDMObject* polygon = owner.add(new KorCgPolygon(KorArray<Kor3dPoint>{inside, beyond}));
    KorDMRef modeller;
    modeller.set_parameter(gm_params(r.mode));
    modeller.add_ref_object(face, true, true);
    modeller.add_object(polygon, true);
    modeller.update_relations(false);
    ASSERT_TRUE(face->get_working_entity()->transform(Kor3dTransform::translation(shift)).ok());
    // The step succeeds even when one of the points is held fixed: staying in place is a valid
    // result for a point, not a failure.
    EXPECT_TRUE(rel_step(modeller, polygon)) << r.mode;
    EXPECT_LT(rel_points(polygon)[0].distance(inside + shift), 1e-9) << r.mode;
    EXPECT_LT(rel_points(polygon)[1].distance(r.beyond_follows ? beyond + shift : beyond), 1e-9) << r.mode;
  }
}

// The limit belongs to the following side: a point exactly at the maximum distance still follows.
TEST(KorDMRefBase, MaximumDeviationKeepsFartherPointsFixed) {
  const Kor3dVector shift(1, 2, 3);
  GmObjects owner;
  KorDMObject* plane = owner.add(gm_surface(4, -5.0, 20.0, 0.0, 0.0));
  // The plane lies at z = 0, so the heights are the distances: 50.0 equals the limit of 50 set
  // below, and 50.1 is just past it.
  const Kor3dPoint at(1, 1, 50.0), beyond(2, 2, 50.1);
  KorDMObject* polygon = owner.add(new KorCgPolygon(KorArray<Kor3dPoint>{at, beyond}));
  KorDMRef modeller;
  modeller.set_parameter(gm_params(3, false, false, true, 50.0));
  modeller.add_ref_object(plane, true, true);
  modeller.add_object(polygon, true);
  modeller.update_relations(false);
  const KorDMRefBase* relation = modeller.get_relation(polygon);
  ASSERT_NE(relation, nullptr);
  // The choice is made for each point on its own when the relation is built, so one object can
  // hold infos of different kinds.
  EXPECT_NE(dynamic_cast<const KorDMRefBaseTranslate*>(relation->get_info(0)), nullptr);
  EXPECT_NE(dynamic_cast<const KorDMRefBaseFix*>(relation->get_info(1)), nullptr);
  // One following point is enough for the relation to count the plane among its references.
  EXPECT_TRUE(relation->has_reference(plane));
  ASSERT_TRUE(plane->get_working_entity()->transform(Kor3dTransform::translation(shift)).ok());
  EXPECT_TRUE(rel_step(modeller, polygon));
  EXPECT_LT(rel_points(polygon)[0].distance(at + shift), 1e-9);
  // The fixed point is written back from its stored position, hence the tighter bound than for the
  // point that follows.
  EXPECT_LT(rel_points(polygon)[1].distance(beyond), 1e-12);
}

// A rigid motion applied to the defining points of these entities moves the whole shape exactly,
// so no fit to sampled points is involved and the bounds can be 1e-12 instead of the 1e-9 used for
// fitted objects.
TEST(KorDMRefBase, SingleCoordinateSystemCarriesObjectsThroughTheirDefiningPoints) {
  GmObjects owner;
  KorDMObject* frame = owner.add(new KorDMCoordSys(Kor3dCoordSys()));
  KorDMObject* line = owner.add(new KorCgLine(Kor3dPoint(1, 2, 3), Kor3dVector(2, 0, 1)));
  KorDMObject* ellipse =
      owner.add(new KorCgEllipse(0.0, 4.0, Kor3dPoint(0, 1, 0), Kor3dVector(3, 0, 0), Kor3dVector(0, 1, 0)));
  const KorSbQrtBSpline basis(2, KorInterval(0.0, 1.0), 3, 1);
  // Unequal weights make the curve truly rational. Its shape follows the motion only if the
  // weights stay as they are while the control points move.
  const KorArray<double> weights{1.0, 0.5, 2.0, 1.0};
  KorDMObject* rational = owner.add(
      new KorCgSplineCurve(basis, KorArray<Kor3dPoint>{{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 0, 0}}, &weights));
  KorDMObject* patch = owner.add(gm_surface(5, 0.0, 4.0, 1.0, 0.5));
  const std::unique_ptr<KorCgCurve> line0(static_cast<KorCgCurve*>(line->get_working_entity()->clone()));
  const std::unique_ptr<KorCgCurve> ellipse0(static_cast<KorCgCurve*>(ellipse->get_working_entity()->clone()));
  const std::unique_ptr<KorCgSplineCurve> rational0(
      static_cast<KorCgSplineCurve*>(rational->get_working_entity()->clone()));
  const std::unique_ptr<KorCgSplineSurface> patch0(
      static_cast<KorCgSplineSurface*>(patch->get_working_entity()->clone()));
  KorDMRef modeller;
  modeller.set_parameter(gm_params());
  modeller.add_ref_object(frame, true, true);
  for (KorDMObject* object : {line, ellipse, rational, patch}) modeller.add_object(object, true);
  modeller.update_relations(false);
  for (KorDMObject* object : {line, ellipse, rational, patch}) {
    ASSERT_NE(modeller.get_relation(object), nullptr);
    // The parameters do not ask for defining points here; having a single coordinate system as
    // reference is what selects them.
    EXPECT_TRUE(modeller.get_relation(object)->is_defining_points());
    EXPECT_NE(dynamic_cast<const KorDMRefBaseCoordSys*>(modeller.get_relation(object)->get_info(0)), nullptr);
  }
  const Kor3dTransform motion = Kor3dTransform::translation(Kor3dVector(3, -1, 2)) *
                                Kor3dTransform::rotation(Kor3dPoint(1, 0, 0), Kor3dVector(1, 2, 2), 0.8);
  ASSERT_TRUE(frame->get_working_entity()->transform(motion).ok());
  for (KorDMObject* object : {line, ellipse, rational, patch}) EXPECT_TRUE(rel_step(modeller, object));

  const auto* moved_line = static_cast<const KorCgCurve*>(line->get_working_entity());
  EXPECT_LT(gm_curve_gap(*moved_line, [&](double t) { return motion.apply(line0->position(t)); }), 1e-12);
  const auto* moved_ellipse = static_cast<const KorCgCurve*>(ellipse->get_working_entity());
  EXPECT_LT(gm_curve_gap(*moved_ellipse, [&](double t) { return motion.apply(ellipse0->position(t)); }), 1e-12);
  const auto* moved_rational = static_cast<const KorCgSplineCurve*>(rational->get_working_entity());
  // Checked point by point, since a changed weight could hide behind a small gap between sampled
  // curves.
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_LT(moved_rational->control_point(i).distance(motion.apply(rational0->control_point(i))), 1e-12);
    EXPECT_EQ(moved_rational->weight(i), weights[i]);
  }
  const auto* moved_patch = static_cast<const KorCgSplineSurface*>(patch->get_working_entity());
  for (std::size_t i = 0; i < 5; ++i)
    for (std::size_t j = 0; j < 5; ++j)
      EXPECT_LT(moved_patch->control_point(i, j).distance(motion.apply(patch0->control_point(i, j))), 1e-12);
}

TEST(KorDMRefBase, RigidObjectsGetWeightsByDistanceAndHandOverPointPairs) {
  GmObjects owner;
  KorDMObject* plane = owner.add(gm_surface(4, -5.0, 20.0, 0.0, 0.0));
  // The second argument 2 marks the object as rigid. Its relation does not fit it but works out
  // point pairs and weights for the caller.
  KorDMObject* level = owner.add(new KorCgPolygon(KorArray<Kor3dPoint>{{1, 1, 2}, {2, 1, 2}, {3, 3, 2}}), 2);
  KorDMObject* slanted = owner.add(new KorCgPolygon(KorArray<Kor3dPoint>{{1, 1, 1}, {2, 1, 2}, {3, 3, 4}}), 2);
  KorDMRef modeller;
  modeller.set_parameter(gm_params());
  modeller.add_ref_object(plane, true, true);
  modeller.add_object(level, true);
  modeller.add_object(slanted, true);
  modeller.update_relations(false);
  // Equal distances leave no spread to scale by; the weights are then 1 throughout, with no
  // division by the zero spread.
  EXPECT_EQ(modeller.get_relation(level)->get_weights(), (KorArray<double>{1.0, 1.0, 1.0}));
  const KorArray<double>& w = modeller.get_relation(slanted)->get_weights();
  // The points stand 1, 2 and 4 above the plane. The expected weights lie on the line from 1 at
  // the nearest to 10 at the farthest: for the middle point 1 + 9 * (2 - 1) / (4 - 1) = 4.
  ASSERT_EQ(w.size(), 3u);
  EXPECT_NEAR(w[0], 1.0, 1e-12);
  EXPECT_NEAR(w[1], 4.0, 1e-12);
  EXPECT_NEAR(w[2], 10.0, 1e-12);

  KorDMRefBase* relation = modeller.get_relation(slanted);
  ASSERT_TRUE(relation->init(true));
  {
    KorAssertionRecorder recorder;
    KorArray<Kor3dPoint> points;
    // A rigid object needs all three lists. Two of them are null here, which gives two reports,
    // and the list that was supplied stays empty.
    EXPECT_FALSE(relation->doit(&points, nullptr, nullptr));
    EXPECT_EQ(recorder.count_of("kordmrefbase", 572), 2u);
    EXPECT_TRUE(points.empty());
  }
  ASSERT_TRUE(plane->get_working_entity()->transform(Kor3dTransform::translation(Kor3dVector(0, 0, 1))).ok());
  KorArray<Kor3dPoint> points, targets;
  KorArray<double> weights;
  // The result is false although the lists are filled: for a rigid object it says that the object
  // was not changed, so a caller has to look at the lists and not at the result.
  EXPECT_FALSE(relation->doit(&points, &targets, &weights));
  ASSERT_EQ(points.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    // Each target is the point carried along by the plane, here one unit up, and stands at the
    // same index as its point and weight.
    EXPECT_LT(targets[i].distance(points[i] + Kor3dVector(0, 0, 1)), 1e-9);
    EXPECT_EQ(weights[i], w[i]);
  }
  // The rigid object itself is not moved by its relation.
  EXPECT_EQ(rel_points(slanted)[2], Kor3dPoint(3, 3, 4));
}

TEST(KorDMRefBase, KeptObjectsGetNoInfosAndNeverBecomeActive) {
  GmObjects owner;
  KorDMObject* plane = owner.add(gm_surface(4, -5.0, 20.0, 0.0, 0.0));
  // The second argument 1 marks the object as kept. It still gets a relation, so a lookup does not
  // return null, but that relation holds no infos.
  KorDMObject* kept = owner.add(new KorCgPolygon(KorArray<Kor3dPoint>{{1, 1, 2}, {2, 1, 2}}), 1);
  KorDMRef modeller;
  modeller.set_parameter(gm_params());
  modeller.add_ref_object(plane, true, true);
  modeller.add_object(kept, true);
  modeller.update_relations(false);
  KorDMRefBase* relation = modeller.get_relation(kept);
  ASSERT_NE(relation, nullptr);
  EXPECT_EQ(relation->n_infos(), 0u);
  // Without infos the relation cannot be activated, and doit refuses to run on a relation that is
  // not active.
  EXPECT_FALSE(relation->init(true));
  EXPECT_FALSE(relation->doit(nullptr, nullptr, nullptr));
}

TEST(KorDMRefBase, WithSmoothingAnUnchangedReferenceLeavesTheObjectAtItsBaseFit) {
  GmObjects owner;
  KorDMObject* plane = owner.add(gm_surface(4, -5.0, 20.0, 0.0, 0.0));
  KorDMObject* curve = owner.add(rel_curve(2.0));
  const std::unique_ptr<KorCgCurve> curve0(static_cast<KorCgCurve*>(curve->get_working_entity()->clone()));
  KorDMRef modeller;
  // The last argument is the smoothing. A value above zero switches the relation to difference
  // mode: displacements are smoothed and added to a base fit, in place of fitting the followed
  // positions directly.
  modeller.set_parameter(gm_params(3, false, false, false, 50.0, 0.5));
  modeller.add_ref_object(plane, true, true);
  modeller.add_object(curve, true);
  modeller.update_relations(false);
  const KorDMRefBase* relation = modeller.get_relation(curve);
  ASSERT_TRUE(relation->is_difference_mode());
  const auto* base = dynamic_cast<const KorCgCurve*>(relation->get_base_fit());
  ASSERT_NE(base, nullptr);
  // The base fit has to reproduce the original closely; whatever it misses would stay in the
  // object even when the reference does not move.
  EXPECT_LT(gm_curve_gap(*base, [&](double t) { return curve0->position(t); }), 1e-9);
  EXPECT_TRUE(rel_step(modeller, curve));
  // This pointer is read again after the second step below, so the test relies on a step writing
  // into the same working entity and not replacing it.
  const auto* now = static_cast<const KorCgCurve*>(curve->get_working_entity());
  EXPECT_LT(gm_curve_gap(*now, [&](double t) { return base->position(t); }), 1e-9);
  // A moved reference moves the object by the smoothed displacement.
  ASSERT_TRUE(plane->get_working_entity()->transform(Kor3dTransform::translation(Kor3dVector(0, 0, 1))).ok());
  EXPECT_TRUE(rel_step(modeller, curve));
  // The displacement is the same all along the curve, so smoothing leaves it as it is and the full
  // unit arrives. It is added to the base fit, not to the outcome of the earlier step.
  EXPECT_LT(gm_curve_gap(*now, [&](double t) { return curve0->position(t) + Kor3dVector(0, 0, 1); }), 1e-9);
}

TEST(KorDMRefBase, WithRotationACurveFollowsATurnedReference) {
  const Kor3dTransform turn =
      Kor3dTransform::rotation(Kor3dPoint(1, 0, 0), Kor3dVector(1, 1, 1), 30.0 * std::numbers::pi / 180.0);
  // The second argument of gm_params turns rotation on; with it the infos are rotated ones,
  // without it translated ones.
  for (bool rotation : {true, false}) {
    GmObjects owner;
    // The reference is curved and reaches beyond the curve on all sides, so the curve's points
    // have their feet inside it and the normals differ from foot to foot.
    KorDMObject* reference = owner.add(gm_surface(6, -1.0, 7.0, 0.0, 0.4));
    KorDMObject* curve = owner.add(rel_curve(1.5));
    const std::unique_ptr<KorCgCurve> curve0(static_cast<KorCgCurve*>(curve->get_working_entity()->clone()));
    KorDMRef modeller;
    modeller.set_parameter(gm_params(3, rotation));
    modeller.add_ref_object(reference, true, true);
    modeller.add_object(curve, true);
    modeller.update_relations(false);
    // Info 3 stands as a sample for the kind chosen; the cast gives null for a translated info.
    EXPECT_EQ(dynamic_cast<const KorDMRefBaseRotate*>(modeller.get_relation(curve)->get_info(3)) != nullptr, rotation);
    ASSERT_TRUE(reference->get_working_entity()->transform(turn).ok());
    EXPECT_TRUE(rel_step(modeller, curve));
    const auto* moved = static_cast<const KorCgCurve*>(curve->get_working_entity());
    const double gap = gm_curve_gap(*moved, [&](double t) { return turn.apply(curve0->position(t)); });
    // A translated offset keeps its old direction. One of length 1.5 straight along z would end 2
    // * 1.5 * sqrt(2/3) * sin(15 degrees), about 0.63, away from its turned place, well above the
    // bound of 0.1.
    if (rotation)
      EXPECT_LT(gap, 1e-9);
    else
      EXPECT_GT(gap, 0.1);  // translated offsets do not turn
  }
}

TEST(KorDMRefBase, MeshVerticesAndProjectedPointsFollowATranslation) {
  const Kor3dVector shift(1, 2, 3);
  GmObjects owner;
  KorDMObject* plane = owner.add(gm_surface(4, -5.0, 20.0, 0.0, 0.0));
  auto* mesh = new KorScMesh1();
  KorArray<KorScVertex*> v{mesh->create_vertex(Kor3dPoint(0, 0, 2)), mesh->create_vertex(Kor3dPoint(1, 0, 2.3)),
                           mesh->create_vertex(Kor3dPoint(0, 1, 2.5)), mesh->create_vertex(Kor3dPoint(1, 1, 3))};
  // The vertices are listed around the square, (0, 0), (1, 0), (1, 1), (0, 1). In the order of
  // their creation the outline would cross itself.
  mesh->create_face(KorArray<KorScVertex*>{v[0], v[1], v[3], v[2]});
  // The vertices are moved in place, so their positions are copied out first; the pointers in v
  // stay in use for the comparison after the step.
  KorArray<Kor3dPoint> mesh0;
  for (KorScVertex* vertex : v) mesh0.append(vertex->point());
  KorDMObject* mesh_object = owner.add(mesh);
  // Points on both sides of the plane, searched along z.
  const KorArray<Kor3dPoint> polygon0{{2, 2, 4}, {3, 2, -1}};
  KorDMObject* polygon = owner.add(new KorCgPolygon(polygon0));
  KorDMRef modeller;
  KorDMParam::GlobMod p = gm_params();
  // With this flag the foot is sought along a direction instead of at the nearest point. It must
  // be set before the parameters are handed to the modeller, which the relations are then built
  // from.
  p.along_direction = true;
  modeller.set_parameter(p);
  modeller.add_ref_object(plane, true, true);
  modeller.add_object(mesh_object, true);
  modeller.add_object(polygon, true);
  modeller.update_relations(false);
  ASSERT_TRUE(plane->get_working_entity()->transform(Kor3dTransform::translation(shift)).ok());
  EXPECT_TRUE(rel_step(modeller, mesh_object));
  EXPECT_TRUE(rel_step(modeller, polygon));
  // Mesh vertices receive their followed positions one by one, so the uneven heights of the four
  // vertices must survive the move.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_LT(v[i]->point().distance(mesh0[i] + shift), 1e-9);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_LT(rel_points(polygon)[i].distance(polygon0[i] + shift), 1e-9);
}

TEST(KorDMRefBase, DrawShowsFreePointsAndOffsetsAtViewLevelTwoOnly) {
  GmObjects owner;
  KorDMObject* plane = owner.add(gm_surface(4, -5.0, 20.0, 0.0, 0.0));
  // The second point is 80 above the plane and so past the maximum deviation of 50: it is held
  // fixed and drawn as a free point, while the first one shows an offset.
  KorDMObject* polygon = owner.add(new KorCgPolygon(KorArray<Kor3dPoint>{{1, 1, 2}, {2, 2, 80}}));
  // The view is declared outside the inner block so that it outlives the modeller, whose relations
  // take their items out of it when they are destroyed.
  KorDiDraw view;
  {
    KorDMRef modeller;
    modeller.set_parameter(gm_params(3, false, false, true, 50.0));
    modeller.add_ref_object(plane, true, true);
    modeller.add_object(polygon, true);
    modeller.attach_view(&view);
    // The level is set before the relations exist; the items appear when update_relations builds
    // them.
    modeller.set_view_level(2);
    modeller.update_relations(false);
    const auto free_items = view.items_of_kind(KorString("KorDi3dPointArrayItem"));
    const auto offset_items = view.items_of_kind(KorString("KorDi3dVectorArrayItem"));
    // The points of one kind share a single array item, so the number of items does not grow with
    // the number of points.
    ASSERT_EQ(free_items.size(), 1u);
    ASSERT_EQ(offset_items.size(), 1u);
    const auto* free_points = free_items[0]->content_as<KorDi3dPointArrayItem>();
    ASSERT_NE(free_points, nullptr);
    EXPECT_EQ(free_points->points(), (KorArray<Kor3dPoint>{{2, 2, 80}}));
    const auto* offsets = offset_items[0]->content_as<KorDi3dVectorArrayItem>();
    ASSERT_NE(offsets, nullptr);
    ASSERT_EQ(offsets->points().size(), 1u);
    // The offset is drawn from the object's point (1, 1, 2) to its foot (1, 1, 0) on the plane,
    // and the fixed point adds no arrow.
    EXPECT_LT(offsets->points()[0].distance(Kor3dPoint(1, 1, 2)), 1e-9);
    EXPECT_LT(offsets->end_point(0).distance(Kor3dPoint(1, 1, 0)), 1e-9);
    const auto* style = free_items[0]->attribute_as<KorDaGaAttrib>();
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->colour(), 16);
    EXPECT_EQ(style->point_size(), 3);
    EXPECT_EQ(style->line_width(), 2);
    // Lowering the level removes both items at once, and raising it draws them again without
    // another update_relations.
    modeller.set_view_level(1);
    EXPECT_EQ(view.n_items(), 0u);
    modeller.set_view_level(2);
    EXPECT_EQ(view.n_items(), 2u);
  }
  // The relations took their items along when the modeller went.
  EXPECT_EQ(view.n_items(), 0u);
}

TEST(KorDMRefBase, ObjectsWithoutAShapeToFitAreReportedAndLeftAlone) {
  GmObjects owner;
  KorDMObject* plane = owner.add(gm_surface(4, -5.0, 20.0, 0.0, 0.0));
  // A polygon without points gives the relation nothing to bind, while the coordinate system below
  // gives it something to bind but cannot take the followed points back.
  KorDMObject* empty = owner.add(new KorCgPolygon());
  const Kor3dCoordSys frame(Kor3dPoint(1, 1, 2), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(0, 0, 1));
  KorDMObject* system = owner.add(new KorDMCoordSys(frame));
  KorDMRef modeller;
  modeller.set_parameter(gm_params());
  modeller.add_ref_object(plane, true, true);
  modeller.add_object(empty, true);
  modeller.add_object(system, true);
  modeller.update_relations(false);
  ASSERT_TRUE(plane->get_working_entity()->transform(Kor3dTransform::translation(Kor3dVector(1, 2, 3))).ok());
  EXPECT_EQ(modeller.get_relation(empty)->n_infos(), 0u);
  // Having nothing to move counts as success: the step reports true and the polygon stays empty.
  EXPECT_TRUE(rel_step(modeller, empty));
  EXPECT_EQ(static_cast<const KorCgPolygon*>(empty->get_working_entity())->n_points(), 0u);
  // Created after the step on the empty polygon, so it holds only what the step on the coordinate
  // system reports.
  KorAssertionRecorder recorder;
  EXPECT_FALSE(rel_step(modeller, system));
  // This is the report that write_control_points gives for an entity it cannot write to; the
  // origin is checked below because the refusal must leave the frame where it was.
  EXPECT_TRUE(recorder.contains("kordmrefbase", 1290));
  EXPECT_EQ(static_cast<const KorDMCoordSys*>(system->get_working_entity())->get_coord_sys().origin(),
            Kor3dPoint(1, 1, 2));
}

TEST(KorDMRefBase, PointsFollowReferencesOfEveryCurveAndMeshKind) {
  // A polygon's or a mesh's nearest vertex stands for a foot point between
  // vertices: the point keeps its place while the reference stays and moves
  // with it when it moves.
  const Kor3dVector shift(1, 2, 3);
  // Factories are used because each pass needs a new entity: the pass hands it to its own owner
  // and then moves it.
  const std::function<KorCgEntity*()> makers[] = {
      [] {
        // Both test points have (0, 0, 0) as their nearest vertex, at squared distances 6 and 14,
        // so their offsets are the points themselves, (1, 1, 2) and (2, 3, 1).
        return new KorCgPolygon(KorArray<Kor3dPoint>{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
      },
      [] {
        auto* mesh = new KorScMesh1();
        KorArray<KorScVertex*> v{mesh->create_vertex(Kor3dPoint(-5, -5, 0)), mesh->create_vertex(Kor3dPoint(15, -5, 0)),
                                 mesh->create_vertex(Kor3dPoint(-5, 15, 0)),
                                 mesh->create_vertex(Kor3dPoint(15, 15, 0))};
        // Listed around the outline, as the vertices were created row by row.
        mesh->create_face(KorArray<KorScVertex*>{v[0], v[1], v[3], v[2]});
        return mesh;
      },
      [] { return new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(1, 1, 0)); },
      [] { return new KorCgEllipse(0.0, 6.0, Kor3dPoint(0, 0, 0), Kor3dVector(3, 0, 0), Kor3dVector(0, 3, 0)); },
      [] { return rel_curve(0.0); },
  };
  const KorArray<Kor3dPoint> polygon0{{1, 1, 2}, {2, 3, 1}};
  int kind = 0;
  for (const auto& make : makers) {
    // Puts the index of the failing kind into the messages, counting from 0 in the order of the
    // list above: 0 is the polygon, 4 the spline curve.
    SCOPED_TRACE(kind++);
    GmObjects owner;
    KorDMObject* reference = owner.add(make());
    KorDMObject* polygon = owner.add(new KorCgPolygon(polygon0));
    KorDMRef modeller;
    modeller.set_parameter(gm_params());
    modeller.add_ref_object(reference, true, true);
    modeller.add_object(polygon, true);
    // Started before the relations are built, so the final check covers the search for foot points
    // as well as both steps.
    KorAssertionRecorder recorder;
    modeller.update_relations(false);
    EXPECT_TRUE(rel_step(modeller, polygon));
    // A step with the reference at rest must give back the starting points. If the offset were
    // taken from the true foot between two vertices but added to the nearest vertex, the points
    // would already jump here.
    for (std::size_t i = 0; i < 2; ++i) EXPECT_LT(rel_points(polygon)[i].distance(polygon0[i]), 1e-12);
    ASSERT_TRUE(reference->get_working_entity()->transform(Kor3dTransform::translation(shift)).ok());
    EXPECT_TRUE(rel_step(modeller, polygon));
    // The second step measures from the positions at binding, so running a step before the move
    // adds nothing to the result.
    for (std::size_t i = 0; i < 2; ++i) EXPECT_LT(rel_points(polygon)[i].distance(polygon0[i] + shift), 1e-9);
    EXPECT_TRUE(recorder.empty());
  }
}
