// The global modeller's run: init, doit and exit. Objects are checked by
// sampling them against transformed copies of their originals: free-form
// objects follow their moved references, rigid components move as one body,
// kept objects never change, neighbours joined in a topology are readjusted,
// and under a cache a run is undone and redone.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "GlobalModellingTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorCMCache.h"
#include "KorCgJets.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMFuncCrowning.h"
#include "KorDMFunctions.h"
#include "KorDMRef.h"
#include "KorDMRefBase.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDMTopoConnectPar.h"
#include "KorJournalRecorder.h"

namespace {

const KorSbQrtBSpline run_basis(3, KorInterval(0.0, 1.0), 4, 1);
const int run_n = static_cast<int>(run_basis.n_coeff());

// A cubic spline curve along x, 3 long, starting at height z.
KorCgSplineCurve* run_curve(double x0, double z, double wave = 0.3) {
  KorArray<Kor3dPoint> points;
  for (int i = 0; i < run_n; ++i) {
    const double s = 3.0 * i / (run_n - 1);
    points.append(Kor3dPoint(x0 + s, 1.0 + wave * std::sin(1.1 * i), z + 0.2 * s));
  }
  return new KorCgSplineCurve(run_basis, points);
}

KorArray<Kor3dPoint> run_control_points(const KorDMObject* object) {
  KorArray<Kor3dPoint> out;
  const auto* c = static_cast<const KorCgSplineCurve*>(object->get_working_entity());
  for (std::size_t i = 0; i < c->n_control_points(); ++i) out.append(c->control_point(i));
  return out;
}

// A copy of the curve moved so that it starts where the curve ends.
KorCgCurve* run_continued(const KorDMObject* object) {
  auto* copy = static_cast<KorCgCurve*>(object->get_working_entity()->clone());
  const KorArray<Kor3dPoint> points = run_control_points(object);
  EXPECT_TRUE(copy->transform(Kor3dTransform::translation(points[points.size() - 1] - points[0])).ok());
  return copy;
}

const KorCgCurve& run_as_curve(const KorDMObject* object) {
  return *static_cast<const KorCgCurve*>(object->get_working_entity());
}

// How far points moved as one body by `turn` are from that: the largest
// change of a pairwise distance and the largest gap to the turned original.
struct RigidGaps {
  double pair = 0.0, turn = 0.0;
};
RigidGaps run_rigid_gaps(const KorArray<Kor3dPoint>& before, const KorArray<Kor3dPoint>& after,
                         const Kor3dTransform& turn) {
  RigidGaps g;
  for (std::size_t i = 0; i < before.size(); ++i) {
    g.turn = std::max(g.turn, after[i].distance(turn.apply(before[i])));
    for (std::size_t j = i + 1; j < before.size(); ++j)
      g.pair = std::max(g.pair, std::abs(after[i].distance(after[j]) - before[i].distance(before[j])));
  }
  return g;
}

KorDMParam::Topo run_topo_settings() {
  return KorDMParam::Topo(1, true, false, false, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, false, false, false,
                          false, 28, 24, 11, 19);
}

// A large reference plane at z = 0 and a modeller bound to it.
struct RunScene {
  GmObjects owner;
  KorDMObject* plane = owner.add(gm_surface(4, -10.0, 30.0, 0.0, 0.0));
  KorDMRef modeller;
  explicit RunScene(bool rotation = false) {
    modeller.set_parameter(gm_params(3, rotation));
    modeller.add_ref_object(plane, true, true);
  }
  // The plane is moved after the relations were built, as a function moves a
  // reference during a run, and the modeller is told before init.
  void move_plane(const Kor3dTransform& t) {
    modeller.update_relations(false);
    ASSERT_TRUE(plane->get_working_entity()->transform(t).ok());
    ASSERT_TRUE(modeller.ref_object_is_modified(plane, 0));
  }
};

}  // namespace

TEST(KorDMRefRun, InitRefusesWhatCannotRunAndLeavesTheModellerIdle) {
  KorJournalRecorder journal;
  GmObjects owner;
  KorDMObject* plane = owner.add(gm_surface(4, 0.0, 4.0, 0.0, 0.0));
  KorDMObject* curve = owner.add(run_curve(0.0, 2.0));
  KorDMObject* kept = owner.add(run_curve(0.0, 3.0), 1);
  {
    KorDMRef modeller;  // no parameters yet
    modeller.attach_journal(&journal);
    modeller.set_debug_level(1);
    modeller.add_ref_object(plane, true, true);
    modeller.add_object(curve, true);
    EXPECT_FALSE(modeller.init());
    EXPECT_FALSE(modeller.is_active());
    EXPECT_NE(journal.text().find("in: KorDMRef::init"), std::string::npos);
  }
  {
    KorDMRef modeller;  // no reference
    modeller.set_parameter(gm_params());
    modeller.add_object(curve, true);
    EXPECT_FALSE(modeller.init());
    EXPECT_FALSE(modeller.is_active());
  }
  {
    KorDMRef modeller;  // only a kept object, its reference moved
    modeller.set_parameter(gm_params());
    modeller.add_ref_object(plane, true, true);
    modeller.add_object(kept, true);
    modeller.ref_object_is_modified(plane, 0);
    EXPECT_FALSE(modeller.init());
    EXPECT_FALSE(modeller.is_active());
  }
  {
    KorDMRef modeller;  // nothing recorded on the reference: no relation to run
    modeller.set_parameter(gm_params());
    modeller.add_ref_object(plane, true, true);
    modeller.add_object(curve, true);
    EXPECT_FALSE(modeller.init());
    EXPECT_FALSE(modeller.is_active());
    EXPECT_NE(modeller.get_relation(curve), nullptr);  // built lazily all the same
    EXPECT_FALSE(modeller.doit());
    EXPECT_FALSE(modeller.exit());
  }
}

TEST(KorDMRefRun, WithACrowningFunctionInitStartsAndPreparesEveryObject) {
  KorAssertionRecorder recorder;
  KorCMCache cache;
  KorCgEntity* plane_entity = gm_surface(4, -10.0, 30.0, 0.0, 0.0);
  KorCgEntity* curve_entity = run_curve(0.0, 2.0);
  KorCgEntity* kept_entity = run_curve(0.0, 3.0);
  auto* plane = new KorDMObject(plane_entity, &cache);
  auto* curve = new KorDMObject(curve_entity, &cache);
  auto* kept = new KorDMObject(kept_entity, &cache);
  KorDMProperty* keep = new KorDMProperty(1);
  kept->set_property(keep);
  {
    KorDMFuncCrowning crowning(nullptr);
    KorDMRef modeller;
    ASSERT_TRUE(cache.open_step(1));
    modeller.set_parameter(gm_params());
    // Attached first, the crowning function records every object it is told of.
    ASSERT_TRUE(modeller.attach_crowning(&crowning));
    modeller.add_ref_object(plane, true, true);
    modeller.add_object(curve, true);
    modeller.add_object(kept, true);
    ASSERT_TRUE(cache.close_step());
    const std::size_t curve_versions = curve->n_geometry_versions();
    const std::size_t kept_versions = kept->n_geometry_versions();
    ASSERT_TRUE(cache.open_step(2));
    // No reference was modified: no relation runs, the crowning function does.
    EXPECT_TRUE(modeller.init());
    EXPECT_TRUE(modeller.is_active());
    EXPECT_EQ(modeller.n_working_relations(), 0u);
    EXPECT_GT(curve->n_geometry_versions(), curve_versions);
    EXPECT_GT(kept->n_geometry_versions(), kept_versions);
    // A second init prepares again and keeps the run.
    EXPECT_TRUE(modeller.init());
    EXPECT_TRUE(modeller.is_active());
    EXPECT_TRUE(modeller.exit());
    ASSERT_TRUE(cache.close_step());
  }
  for (KorDMObject* o : {curve, kept, plane}) o->delete_object(false);
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
}

TEST(KorDMRefRun, FreeFormObjectsFollowAndStepsDoNotAddUp) {
  RunScene s;
  KorDMObject* curve = s.owner.add(run_curve(0.0, 2.0));
  KorDMObject* polygon = s.owner.add(new KorCgPolygon(KorArray<Kor3dPoint>{{1, 1, 2}, {2, 5, 2.5}, {6, 2, 2}}));
  KorDMObject* kept = s.owner.add(run_curve(0.0, 4.0), 1);
  const std::unique_ptr<KorCgCurve> curve0(static_cast<KorCgCurve*>(run_as_curve(curve).clone()));
  const KorArray<Kor3dPoint> polygon0 = static_cast<const KorCgPolygon*>(polygon->get_working_entity())->points();
  const KorArray<Kor3dPoint> kept0 = run_control_points(kept);
  for (KorDMObject* o : {curve, polygon, kept}) s.modeller.add_object(o, true);
  const Kor3dVector shift(1, 2, 3);
  s.move_plane(Kor3dTransform::translation(shift));

  ASSERT_TRUE(s.modeller.init());
  EXPECT_TRUE(s.modeller.is_active());
  EXPECT_EQ(s.modeller.n_working_relations(), 2u);  // the kept object does not run
  for (int step = 0; step < 3; ++step) {
    EXPECT_TRUE(s.modeller.doit());
    EXPECT_LT(gm_curve_gap(run_as_curve(curve), [&](double t) { return curve0->position(t) + shift; }), 1e-9);
    const KorArray<Kor3dPoint>& now = static_cast<const KorCgPolygon*>(polygon->get_working_entity())->points();
    for (std::size_t i = 0; i < polygon0.size(); ++i) EXPECT_LT(now[i].distance(polygon0[i] + shift), 1e-9);
    EXPECT_EQ(run_control_points(kept), kept0);
  }
  // Notifications of the run's own changes are ignored while it runs.
  EXPECT_TRUE(s.modeller.object_is_modified(curve, 2));
  EXPECT_NE(s.modeller.get_relation(curve), nullptr);
  EXPECT_TRUE(s.modeller.exit());
  EXPECT_FALSE(s.modeller.is_active());
  EXPECT_FALSE(s.modeller.exit());
  EXPECT_FALSE(s.modeller.doit());
}

TEST(KorDMRefRun, ASecondInitEndsTheRun) {
  RunScene s;
  KorDMObject* curve = s.owner.add(run_curve(0.0, 2.0));
  s.modeller.add_object(curve, true);
  s.move_plane(Kor3dTransform::translation(Kor3dVector(0, 0, 1)));
  ASSERT_TRUE(s.modeller.init());
  EXPECT_FALSE(s.modeller.init());
  EXPECT_FALSE(s.modeller.is_active());
  EXPECT_FALSE(s.modeller.doit());
}

// Two rigid curves joined in a topology, a rigid curve outside the
// topology, a rigid curve of the topology that is no object to modify, a
// free-form curve and a kept one; the plane turns about the z axis.
TEST(KorDMRefRun, ARigidComponentMovesAsOneBodyAndMembersWithoutRelationStayOut) {
  KorAssertionRecorder recorder;
  RunScene s(true);
  // B starts where A ends, the stranger where B ends.
  KorDMObject* a = s.owner.add(run_curve(0.0, 1.0), 2);
  KorDMObject* b = s.owner.add(run_continued(a), 2);
  KorDMObject* stranger = s.owner.add(run_continued(b), 2);
  KorDMObject* lone = s.owner.add(run_curve(0.0, 5.0), 2);
  KorDMObject* kept = s.owner.add(run_curve(0.0, 7.0), 1);
  KorDMTopo topo;
  topo.set_parameter(run_topo_settings());
  for (KorDMObject* o : {a, b, stranger}) ASSERT_TRUE(topo.add_object(o, false));
  topo.connect_all(2, 1, 1, 1, nullptr);
  for (KorDMObject* o : {a, b, lone, kept}) s.modeller.add_object(o, true);
  s.modeller.attach_topo(&topo);
  const KorArray<Kor3dPoint> a0 = run_control_points(a), b0 = run_control_points(b);
  const KorArray<Kor3dPoint> lone0 = run_control_points(lone);
  const KorArray<Kor3dPoint> kept0 = run_control_points(kept);
  const Kor3dTransform turn = Kor3dTransform::rotation(Kor3dPoint(1, 2, 0), Kor3dVector(0, 0, 1), 0.35);
  s.move_plane(turn);

  ASSERT_TRUE(s.modeller.init());
  ASSERT_EQ(s.modeller.get_rigid_components().size(), 1u);
  const auto& component = *s.modeller.get_rigid_components()[0];
  EXPECT_EQ(component.size(), 2u);
  EXPECT_FALSE(component.contains(stranger));
  for (const auto& entry : component) EXPECT_EQ(entry.second, s.modeller.get_relation(entry.first));
  EXPECT_EQ(s.modeller.n_working_relations(), 0u);
  s.modeller.doit();

  KorArray<Kor3dPoint> before, after;
  for (const auto* points : {&a0, &b0})
    for (const Kor3dPoint& p : *points) before.append(p);
  for (KorDMObject* o : {a, b})
    for (const Kor3dPoint& p : run_control_points(o)) after.append(p);
  ASSERT_EQ(before.size(), after.size());
  const RigidGaps gaps = run_rigid_gaps(before, after, turn);
  EXPECT_LT(gaps.pair, 1e-12);
  EXPECT_LT(gaps.turn, 1e-9);  // the points of a turned plane are carried exactly
  EXPECT_EQ(run_control_points(lone), lone0);
  EXPECT_EQ(run_control_points(kept), kept0);
  EXPECT_TRUE(s.modeller.exit());
  EXPECT_TRUE(s.modeller.get_rigid_components().empty());
  EXPECT_TRUE(recorder.empty()) << recorder.count();
  for (KorDMObject* o : {a, b, stranger}) topo.remove_object(o, false);
}

TEST(KorDMRefRun, RigidSurfacesJoinedInTheSurfaceTopologyMoveAsOneBody) {
  KorAssertionRecorder recorder;
  RunScene s(true);
  // Two flat bicubic squares 1 above the plane, sharing the edge x = 3.
  const auto square = [](double x0) {
    const KorSbQrtBSpline b(3, KorInterval(0.0, 1.0), 2, 1);
    KorArray<Kor3dPoint> pts;
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) pts.append(Kor3dPoint(x0 + i, j, 1.0));
    return new KorCgSplineSurface(b, b, pts, nullptr, true);
  };
  KorDMObject* a = s.owner.add(square(0.0), 2);
  KorDMObject* b = s.owner.add(square(3.0), 2);
  KorDMTopo topo;
  topo.set_parameter(run_topo_settings());
  topo.connect_all(1, 1, 1, 1, nullptr);
  for (KorDMObject* o : {a, b}) ASSERT_TRUE(topo.add_object(o, false));
  {
    // A's u-max side joined to B's u-min side with position continuity.
    KorDMTopoConnectPar pa(KorUVPar(1.0, 0.5)), pb(KorUVPar(0.0, 0.5));
    KorDMTopoAdjustInfo* info = nullptr;
    KorArray<KorDMObject*> touched;
    ASSERT_TRUE(topo.connect_single(a, b, pa, pb, true, 2, Kor3dVector(), 1, 0.0, 1, 1, info, touched));
    delete info;
  }
  for (KorDMObject* o : {a, b}) s.modeller.add_object(o, true);
  s.modeller.attach_topo(&topo);
  const auto points_of = [](const KorDMObject* o) {
    KorArray<Kor3dPoint> out;
    static_cast<const KorCgSplineSurface*>(o->get_working_entity())->get_control_points(out);
    return out;
  };
  KorArray<Kor3dPoint> before = points_of(a);
  for (const Kor3dPoint& p : points_of(b)) before.append(p);
  const Kor3dTransform turn = Kor3dTransform::rotation(Kor3dPoint(1, 2, 0), Kor3dVector(0, 0, 1), 0.35);
  s.move_plane(turn);

  ASSERT_TRUE(s.modeller.init());
  ASSERT_EQ(s.modeller.get_rigid_components().size(), 1u);
  EXPECT_EQ(s.modeller.get_rigid_components()[0]->size(), 2u);
  s.modeller.doit();
  KorArray<Kor3dPoint> after = points_of(a);
  for (const Kor3dPoint& p : points_of(b)) after.append(p);
  ASSERT_EQ(before.size(), after.size());
  const RigidGaps gaps = run_rigid_gaps(before, after, turn);
  EXPECT_LT(gaps.pair, 1e-12);
  EXPECT_LT(gaps.turn, 1e-9);
  EXPECT_TRUE(s.modeller.exit());
  EXPECT_TRUE(recorder.empty()) << recorder.count();
  for (KorDMObject* o : {a, b}) topo.remove_object(o, false);
}

TEST(KorDMRefRun, AComponentWithoutAMovingMemberIsDroppedAndDoesNotMove) {
  GmObjects owner;
  KorDMObject* plane = owner.add(gm_surface(4, -10.0, 30.0, 0.0, 0.0));
  KorDMObject* other = owner.add(gm_surface(4, -10.0, 30.0, -50.0, 0.0));
  KorDMObject* near_other = owner.add(run_curve(0.0, -49.0), 2);  // bound to the plane that stays
  KorDMObject* curve = owner.add(run_curve(0.0, 2.0));
  KorDMTopo topo;
  topo.set_parameter(run_topo_settings());
  ASSERT_TRUE(topo.add_object(near_other, false));
  KorDMRef modeller;
  modeller.set_parameter(gm_params());
  modeller.add_ref_object(plane, true, true);
  modeller.add_ref_object(other, true, true);
  modeller.add_object(near_other, true);
  modeller.add_object(curve, true);
  modeller.attach_topo(&topo);
  modeller.update_relations(false);
  const KorArray<Kor3dPoint> rigid0 = run_control_points(near_other);
  ASSERT_TRUE(plane->get_working_entity()->transform(Kor3dTransform::translation(Kor3dVector(0, 0, 1))).ok());
  modeller.ref_object_is_modified(plane, 0);
  ASSERT_TRUE(modeller.init());
  EXPECT_TRUE(modeller.get_rigid_components().empty());
  EXPECT_TRUE(modeller.doit());
  EXPECT_EQ(run_control_points(near_other), rigid0);
  modeller.exit();
  topo.remove_object(near_other, false);
}

// A follows the plane; B, joined to A's end with tangent continuity in the
// topology, is no object to modify and is readjusted after every step.
TEST(KorDMRefRun, ANeighbourJoinedWithTangentContinuityIsReadjusted) {
  RunScene s;
  KorArray<Kor3dPoint> pa, pb;
  for (int i = 0; i < run_n; ++i) pa.append(Kor3dPoint(0.5 * i, std::sin(0.4 * i), 2.0 + 0.05 * i * i));
  // B starts at A's end along A's end tangent.
  const Kor3dPoint end = pa[run_n - 1];
  const Kor3dVector tangent = end - pa[run_n - 2];
  pb.append(end);
  pb.append(end + tangent);
  for (int i = 2; i < run_n; ++i) pb.append(end + tangent + Kor3dVector(0.5 * (i - 1), 0.3 * (i - 1), -0.4 * (i - 1)));
  KorDMObject* a = s.owner.add(new KorCgSplineCurve(run_basis, pa));
  KorDMObject* b = s.owner.add(new KorCgSplineCurve(run_basis, pb));
  KorDMTopo topo;
  topo.set_parameter(run_topo_settings());
  ASSERT_TRUE(topo.add_object(a, false));
  ASSERT_TRUE(topo.add_object(b, false));
  topo.connect_all(2, 2, 1, 1, nullptr);
  s.modeller.add_object(a, true);
  s.modeller.attach_topo(&topo);
  const std::unique_ptr<KorCgCurve> a0(static_cast<KorCgCurve*>(run_as_curve(a).clone()));
  const KorArray<Kor3dPoint> b0 = run_control_points(b);
  s.move_plane(Kor3dTransform::translation(Kor3dVector(0.5, -0.5, 1.5)));
  ASSERT_TRUE(s.modeller.init());
  EXPECT_TRUE(s.modeller.doit());
  EXPECT_LT(gm_curve_gap(run_as_curve(a), [&](double t) { return a0->position(t) + Kor3dVector(0.5, -0.5, 1.5); }),
            1e-9);
  const KorCgCurve& ca = run_as_curve(a);
  const KorCgCurve& cb = run_as_curve(b);
  Kor3dPoint end_a, start_b;
  Kor3dVector da, db;
  ca.evaluate(ca.end_param(), KorEvalFromLeft, &end_a, &da, nullptr, nullptr);
  cb.evaluate(cb.start_param(), KorEvalFromRight, &start_b, &db, nullptr, nullptr);
  EXPECT_LT(end_a.distance(start_b), 1e-9);
  EXPECT_LT(da.angle(db), 1e-9);
  EXPECT_GT(run_control_points(b)[0].distance(b0[0]), 1.0);  // B was pulled along
  s.modeller.exit();
  topo.remove_object(a, false);
  topo.remove_object(b, false);
}

TEST(KorDMRefRun, UnderACacheARunIsUndoneAndRedone) {
  KorAssertionRecorder recorder;
  {
    KorCMCache cache;
    KorCgEntity* plane_entity = gm_surface(4, -10.0, 30.0, 0.0, 0.0);
    KorCgEntity* curve_entity = run_curve(0.0, 2.0);
    auto* plane = new KorDMObject(plane_entity, &cache);
    auto* curve = new KorDMObject(curve_entity, &cache);
    const std::unique_ptr<KorCgCurve> curve0(static_cast<KorCgCurve*>(run_as_curve(curve).clone()));
    const Kor3dVector shift(1, -2, 0.5);
    const auto moved = [&](double t) { return curve0->position(t) + shift; };
    const auto original = [&](double t) { return curve0->position(t); };
    {
      KorDMRef modeller;
      ASSERT_TRUE(cache.open_step(1));
      modeller.set_parameter(gm_params());
      modeller.add_ref_object(plane, true, true);
      modeller.add_object(curve, true);
      modeller.update_relations(false);
      ASSERT_TRUE(cache.close_step());
      KorDMRefBase* relation = modeller.get_relation(curve);
      ASSERT_NE(relation, nullptr);

      ASSERT_TRUE(cache.open_step(2));
      ASSERT_TRUE(plane->prepare_for_geometry_modification());
      ASSERT_TRUE(plane->get_working_entity()->transform(Kor3dTransform::translation(shift)).ok());
      ASSERT_TRUE(modeller.ref_object_is_modified(plane, 0));
      ASSERT_TRUE(modeller.init());
      EXPECT_TRUE(modeller.doit());
      EXPECT_TRUE(modeller.exit());
      ASSERT_TRUE(cache.close_step());
      EXPECT_LT(gm_curve_gap(run_as_curve(curve), moved), 1e-9);
      EXPECT_EQ(modeller.get_relation(curve), relation);

      ASSERT_TRUE(cache.undo_redo(1));
      EXPECT_LT(gm_curve_gap(run_as_curve(curve), original), 1e-12);
      EXPECT_EQ(modeller.get_relation(curve), relation);
      ASSERT_TRUE(cache.undo_redo(2));
      EXPECT_LT(gm_curve_gap(run_as_curve(curve), moved), 1e-9);
      EXPECT_EQ(modeller.get_relation(curve), relation);
      EXPECT_GE(relation->n_refs(), 1);

      // A second run after the redo starts from the same relation: the
      // steps do not add up.
      ASSERT_TRUE(cache.open_step(3));
      ASSERT_TRUE(modeller.ref_object_is_modified(plane, 0));
      ASSERT_TRUE(modeller.init());
      EXPECT_TRUE(modeller.doit());
      modeller.exit();
      ASSERT_TRUE(cache.close_step());
      EXPECT_LT(gm_curve_gap(run_as_curve(curve), moved), 1e-9);
    }
    curve->delete_object(false);
    plane->delete_object(false);
  }
  EXPECT_TRUE(recorder.empty()) << recorder.count();
}

namespace {

// Displacement of a smoothed curve after a local bump of its reference, by
// sampling: z change against the original at 201 parameters.
struct RunBumpFigures {
  double peak = 0.0;           // largest displacement
  double peak_x = 0.0;         // where it is
  double undershoot = 0.0;     // most negative displacement
  double max_curvature = 0.0;  // of the moved curve
  int maxima = 0;              // interior local maxima of the displacement
};

// A flat 10 x 10 bicubic reference over [0, 10]^2, a 12-control-point curve 1
// above it across the reference's control point (4, 4), which then rises by 1.
RunBumpFigures run_bump(double factor, double* reference_peak) {
  GmObjects owner;
  KorDMObject* plane = owner.add(gm_surface(10, 0.0, 10.0, 0.0, 0.0));
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 9, 1);
  const double y = 40.0 / 9.0;
  KorArray<Kor3dPoint> points;
  for (std::size_t i = 0; i < basis.n_coeff(); ++i)
    points.append(Kor3dPoint(0.5 + 9.0 * i / (basis.n_coeff() - 1), y, 1.0));
  KorDMObject* curve = owner.add(new KorCgSplineCurve(basis, points));
  const std::unique_ptr<KorCgCurve> c0(static_cast<KorCgCurve*>(run_as_curve(curve).clone()));
  KorDMRef modeller;
  modeller.set_parameter(gm_params(3, false, false, false, 50.0, factor));
  modeller.add_ref_object(plane, true, true);
  modeller.add_object(curve, true);
  modeller.update_relations(false);
  auto* reference = static_cast<KorCgSplineSurface*>(plane->get_working_entity());
  EXPECT_TRUE(reference->set_control_point(4, 4, reference->control_point(4, 4) + Kor3dVector(0, 0, 1)).ok());
  modeller.ref_object_is_modified(plane, 0);
  EXPECT_TRUE(modeller.init());
  EXPECT_TRUE(modeller.doit());
  modeller.exit();
  if (reference_peak) {
    // The bump's height along the curve's line, on the reference itself.
    *reference_peak = 0.0;
    for (int k = 0; k <= 200; ++k) {
      const double x = 0.5 + 9.0 * k / 200.0;
      *reference_peak = std::max(*reference_peak, reference->position(KorUVPar(x / 10.0, y / 10.0)).z());
    }
  }
  RunBumpFigures f;
  const KorCgCurve& c = run_as_curve(curve);
  double before = 0.0, last = 0.0;
  for (int k = 0; k <= 200; ++k) {
    const double t = c.start_param() + (c.end_param() - c.start_param()) * k / 200.0;
    Kor3dPoint p;
    Kor3dVector d1, d2;
    c.evaluate(t, KorEvalFromRight, &p, &d1, &d2, nullptr);
    const double d = p.z() - c0->position(t).z();
    if (d > f.peak) {
      f.peak = d;
      f.peak_x = p.x();
    }
    f.undershoot = std::min(f.undershoot, d);
    f.max_curvature = std::max(f.max_curvature, d1.cross(d2).length() / std::pow(d1.length(), 3));
    if (k >= 2 && last > before && last > d) ++f.maxima;
    before = last;
    last = d;
  }
  return f;
}

}  // namespace

// Measured figures (printed): the unsmoothed fit follows the bump with small
// wiggles; smoothing spreads it into one hump of lower curvature.
TEST(KorDMRefRun, SmoothingFadesALocalBumpOutInOneHump) {
  double reference_peak = 0.0;
  const RunBumpFigures direct = run_bump(0.0, &reference_peak);
  EXPECT_NEAR(direct.peak, reference_peak, 0.01);
  std::printf("smoothing 0: peak %.4f undershoot %.4f max curvature %.4f maxima %d\n", direct.peak, direct.undershoot,
              direct.max_curvature, direct.maxima);
  for (double factor : {1.0, 10.0}) {
    const RunBumpFigures f = run_bump(factor, nullptr);
    std::printf("smoothing %g: peak %.4f undershoot %.4f max curvature %.4f maxima %d\n", factor, f.peak, f.undershoot,
                f.max_curvature, f.maxima);
    EXPECT_EQ(f.maxima, 1) << factor;
    EXPECT_NEAR(f.peak_x, 40.0 / 9.0, 0.5) << factor;
    EXPECT_GT(f.peak, 0.25 * direct.peak) << factor;
    EXPECT_LT(f.peak, direct.peak) << factor;
    EXPECT_LT(f.max_curvature, 0.5 * direct.max_curvature) << factor;
    // The penalty leaves the free ends a slight dip (the measured boundary
    // effect of second-difference smoothing), never a lobe of the hump's size.
    EXPECT_GT(f.undershoot, -0.3 * f.peak) << factor;
  }
}

// A plate 1 above a flat reference of the same extent, whose inner control
// point (4, 4) then rises by 1: the plate follows the bump, and its sides,
// over the reference's unmoved border, stay exactly where they were, in a
// plain refit and in a smoothed refit of the displacements alike.
TEST(KorDMRefRun, SidesOverAnUnmovedBorderStayExactly) {
  for (const double factor : {0.0, 1.0}) {
    GmObjects owner;
    KorDMObject* plane = owner.add(gm_surface(10, 0.0, 10.0, 0.0, 0.0));
    KorDMObject* plate = owner.add(gm_surface(8, 0.0, 10.0, 1.0, 0.0));
    const std::unique_ptr<KorCgSurface> before(static_cast<KorCgSurface*>(plate->get_working_entity()->clone()));
    KorDMRef modeller;
    modeller.set_parameter(gm_params(3, false, false, false, 50.0, factor));
    modeller.add_ref_object(plane, true, true);
    modeller.add_object(plate, true);
    modeller.update_relations(false);
    auto* reference = static_cast<KorCgSplineSurface*>(plane->get_working_entity());
    ASSERT_TRUE(reference->set_control_point(4, 4, reference->control_point(4, 4) + Kor3dVector(0, 0, 1)).ok());
    modeller.ref_object_is_modified(plane, 0);
    ASSERT_TRUE(modeller.init()) << factor;
    EXPECT_TRUE(modeller.doit()) << factor;
    modeller.exit();
    const auto* after = dynamic_cast<const KorCgSurface*>(plate->get_working_entity());
    ASSERT_NE(after, nullptr);
    double side_gap = 0.0, lift = 0.0;
    for (int k = 0; k <= 100; ++k) {
      const double t = k / 100.0;
      for (const KorUVPar uv : {KorUVPar(0, t), KorUVPar(1, t), KorUVPar(t, 0), KorUVPar(t, 1)})
        side_gap = std::max(side_gap, after->position(uv).distance(before->position(uv)));
      for (int l = 0; l <= 100; ++l) {
        const KorUVPar uv(t, l / 100.0);
        lift = std::max(lift, after->position(uv).z() - before->position(uv).z());
      }
    }
    EXPECT_LT(side_gap, 1e-9) << factor;
    EXPECT_GT(lift, 0.1) << factor;
  }
}

// Changes during a run: new settings drop every relation of the data version
// and an object leaves the modeller; the run goes on with what it still
// holds.
TEST(KorDMRefRun, RelationsDroppedOrObjectsRemovedDuringARunAreNotUsedAfterTheirEnd) {
  RunScene s(true);
  KorDMObject* a = s.owner.add(run_curve(0.0, 1.0), 2);
  KorCgEntity* b_entity = run_continued(a);
  auto* b = new KorDMObject(b_entity, nullptr);
  KorDMObject* free_form = s.owner.add(run_curve(0.0, 4.0));
  KorDMTopo topo;
  topo.set_parameter(run_topo_settings());
  ASSERT_TRUE(topo.add_object(a, false));
  ASSERT_TRUE(topo.add_object(b, false));
  topo.connect_all(2, 1, 1, 1, nullptr);
  for (KorDMObject* o : {a, b, free_form}) s.modeller.add_object(o, true);
  s.modeller.attach_topo(&topo);
  const std::unique_ptr<KorCgCurve> free0(static_cast<KorCgCurve*>(run_as_curve(free_form).clone()));
  const Kor3dVector shift(0.5, 0.5, 1.0);
  s.move_plane(Kor3dTransform::translation(shift));
  ASSERT_TRUE(s.modeller.init());
  ASSERT_EQ(s.modeller.get_rigid_components().size(), 1u);

  ASSERT_TRUE(s.modeller.remove_object(b, true));
  EXPECT_FALSE(s.modeller.get_rigid_components()[0]->contains(b));
  ASSERT_TRUE(s.modeller.set_parameter(gm_params(2, true)));  // drops every relation
  EXPECT_EQ(s.modeller.get_relation(free_form), nullptr);

  const KorArray<Kor3dPoint> a0 = run_control_points(a);
  EXPECT_TRUE(s.modeller.doit());
  EXPECT_LT(gm_curve_gap(run_as_curve(free_form), [&](double t) { return free0->position(t) + shift; }), 1e-9);
  for (std::size_t i = 0; i < a0.size(); ++i) EXPECT_LT(run_control_points(a)[i].distance(a0[i] + shift), 1e-9);
  EXPECT_TRUE(s.modeller.exit());
  topo.remove_object(a, false);
  topo.remove_object(b, false);
  b->delete_object(false);
}
