// The projection step: the merge of modification types, the run (init, doit,
// exit) over free-form objects and rigid groups, checked by sampling the
// moved curves against the reference plane, the ownership of groups and
// motions (second init, copies, a member that carried a motion), and the
// deviation refresh.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorCgSplineCurve.h"
#include "KorCgSurface.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMParam.h"
#include "KorDMProj.h"
#include "KorDMProjBase.h"
#include "KorDMProjDiag.h"
#include "KorDMProjDiagOptions.h"
#include "KorDMRigidMotion.h"
#include "KorDMTopo.h"
#include "KorDiDraw.h"
#include "KorJournalRecorder.h"

class KorDMProjTestAccess {
 public:
  static KorArray<KorScHashMap<KorDMObject*, void*>*>& groups(KorDMProj& step) { return step.rigid_components_; }
};

namespace {

using Lines = std::vector<std::pair<std::string, int>>;

// The reference: the plane z = 0.2 x + 0.1 y over x in [-1, 7], y in [-3, 4].
KorCgPlane* proj_step_slope() {
  const KorInterval u(-1.0, 7.0), v(-3.0, 4.0);
  return new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0.2), Kor3dVector(0, 1, 0.1), &u, &v);
}

double proj_step_height(const Kor3dPoint& p) {
  return p.z() - (0.2 * p.x() + 0.1 * p.y());
}

// A cubic spline over [0, 1] whose control points follow `path` (x, y) and
// lie `lift` above the reference: the whole curve lies in the plane parallel
// to the reference, `lift` higher.
KorCgSplineCurve* proj_step_curve(const std::function<Kor3dPoint(double)>& path, double lift) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 4, 1);
  KorArray<Kor3dPoint> points;
  for (std::size_t i = 0; i < basis.n_coeff(); ++i) {
    const Kor3dPoint xy = path(static_cast<double>(i) / static_cast<double>(basis.n_coeff() - 1));
    points.append(Kor3dPoint(xy.x(), xy.y(), 0.2 * xy.x() + 0.1 * xy.y() + lift));
  }
  return new KorCgSplineCurve(basis, points);
}

Kor3dPoint proj_step_path_a(double s) {
  return Kor3dPoint(3.0 * s, 1.0 + std::sin(2.0 * s), 0.0);
}
Kor3dPoint proj_step_path_b(double s) {
  const Kor3dPoint end = proj_step_path_a(1.0);
  return Kor3dPoint(end.x() + 2.0 * s, end.y() - 2.5 * s * s, 0.0);
}

const KorCgCurve* proj_step_entity(const KorDMObject* object) {
  return static_cast<const KorCgCurve*>(object->get_working_entity());
}

std::vector<Kor3dPoint> proj_step_samples(const KorDMObject* object, int n = 40) {
  const KorCgCurve* c = proj_step_entity(object);
  std::vector<Kor3dPoint> out;
  for (int i = 0; i <= n; ++i)
    out.push_back(c->position(c->start_param() + (c->end_param() - c->start_param()) * i / n));
  return out;
}

double proj_step_worst_height(const KorDMObject* object) {
  double worst = 0.0;
  for (const Kor3dPoint& p : proj_step_samples(object)) worst = std::max(worst, std::fabs(proj_step_height(p)));
  return worst;
}

KorDMParam::Topo proj_step_topo_settings() {
  return KorDMParam::Topo(1, true, false, false, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, false, false, false,
                          false, 28, 24, 11, 19);
}

// A projection base with the reference plane (surface projection, closest
// point, sample-grid fits) and the objects of one test.
struct ProjStepScene {
  ProjStepScene() {
    KorCgEntity* plane = proj_step_slope();
    reference = new KorDMObject(plane, nullptr);
    EXPECT_TRUE(base.add_proj_object(reference, true));
    base.set_parameter(
        KorDMParam::Proj(2, false, false, 50.0, 0.0, false, false, false, 2, 7, 1, 5, Kor3dDirection::z_dir()));
    options.flags[1] = true;
  }
  ~ProjStepScene() {
    for (KorDMObject* o : owned) o->delete_object(false);
    base.remove_proj_object(reference, true);
    reference->delete_object(false);
  }
  KorDMObject* curve(KorCgEntity* entity, int property = 0) {
    owned.push_back(new KorDMObject(entity, nullptr));
    if (property != 0) {
      KorDMProperty* p = new KorDMProperty(property);
      owned.back()->set_property(p);
    }
    return owned.back();
  }
  KorDMObject* lifted(double lift, int property = 0) {
    return curve(proj_step_curve(proj_step_path_a, lift), property);
  }

  KorDMProjBase base{nullptr};
  KorDMObject* reference = nullptr;
  std::vector<KorDMObject*> owned;
  KorDMProjDiagOptions options;
};

// Two rigid curves A and B, B starting where A ends, 0.5 above the plane
// and joined in a topology.
struct ProjStepRigidPair : ProjStepScene {
  ProjStepRigidPair() {
    a = curve(proj_step_curve(proj_step_path_a, 0.5), 2);
    b = curve(proj_step_curve(proj_step_path_b, 0.5), 2);
    topo.set_parameter(proj_step_topo_settings());
    EXPECT_TRUE(topo.add_object(a, false));
    EXPECT_TRUE(topo.add_object(b, false));
    topo.connect_all(2, 1, 1, 1, nullptr);
    step.attach_topo(&topo);
  }
  ~ProjStepRigidPair() {
    step.exit();
    topo.remove_object(a, false);
    topo.remove_object(b, false);
  }
  KorDMObject* a = nullptr;
  KorDMObject* b = nullptr;
  KorDMTopo topo;
  KorDMProj step{&base};
};

}  // namespace

TEST(KorDMProj, ModificationTypesMergeWithTwoFinalAndZeroYielding) {
  struct Row {
    std::vector<int> types;
    int stored;
  };
  const Row rows[] = {
      {{0, 1, 3}, 1}, {{0, 1, 3, 2}, 2}, {{0, 1, 3, 2, 1}, 2}, {{3, 1}, 3}, {{0, 0}, 0}, {{1, 0}, 1}, {{2, 0, 3}, 2},
  };
  ProjStepScene scene;
  KorDMObject* object = scene.lifted(0.5);
  for (const Row& row : rows) {
    KorDMProj step(&scene.base);
    for (int type : row.types) EXPECT_TRUE(step.object_is_modified(object, type));
    const int* stored = step.get_modified_objects().find(object);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(*stored, row.stored) << ::testing::PrintToString(row.types);
  }
  // While active nothing is recorded, and the report is still accepted.
  KorDMProj step(&scene.base);
  step.object_is_modified(object, 1);
  ASSERT_TRUE(step.init());
  KorDMObject* other = scene.lifted(0.7);
  EXPECT_TRUE(step.object_is_modified(other, 2));
  EXPECT_TRUE(step.object_is_modified(object, 2));
  EXPECT_FALSE(step.get_modified_objects().contains(other));
  EXPECT_EQ(*step.get_modified_objects().find(object), 1);
  step.reset();
  EXPECT_TRUE(step.get_modified_objects().empty());
  EXPECT_TRUE(step.exit());
}

TEST(KorDMProj, DoitProjectsTheFreeFormObjectsOntoTheReferenceAndExitEndsTheRun) {
  KorAssertionRecorder recorder;
  ProjStepScene scene;
  KorDMObject* free_form = scene.lifted(0.5);
  KorDMObject* projected_like_free = scene.curve(proj_step_curve(proj_step_path_b, -0.3), 3);
  KorDMObject* kept = scene.lifted(0.8, 1);
  KorDMProj step(&scene.base);
  EXPECT_FALSE(step.init());  // nothing collected
  EXPECT_FALSE(step.is_active());
  EXPECT_FALSE(step.compute_deviation(scene.options));
  for (KorDMObject* o : {free_form, projected_like_free, kept}) step.object_is_modified(o, 1);
  EXPECT_FALSE(step.compute_deviation(scene.options));  // before init
  EXPECT_FALSE(step.doit(scene.options));

  ASSERT_TRUE(step.init());
  EXPECT_TRUE(step.is_active());
  ASSERT_EQ(step.get_objects().size(), 2u);  // the kept curve is not projected
  EXPECT_FALSE(step.get_objects().contains(kept));
  EXPECT_TRUE(step.doit(scene.options));
  EXPECT_LE(proj_step_worst_height(free_form), 1e-6);
  EXPECT_LE(proj_step_worst_height(projected_like_free), 1e-6);
  EXPECT_NEAR(proj_step_worst_height(kept), 0.8, 1e-12);

  // Every collected object's diagnosis is refreshed, the kept one's too.
  ASSERT_TRUE(step.compute_deviation(scene.options));
  for (KorDMObject* o : {free_form, kept}) {
    const KorDMProjDiag* diagnosis = o->get_proj_diag();
    ASSERT_NE(diagnosis, nullptr);
    ASSERT_GT(diagnosis->get_number_points(), 0);
    for (int i = 0; i < diagnosis->get_number_points(); ++i) {
      // The distance measured along the plane's normal.
      const double expected = o == kept ? 0.8 / std::sqrt(1.0 + 0.04 + 0.01) : 0.0;
      EXPECT_NEAR(std::fabs(diagnosis->get_distance(i)), expected, 1e-5) << i;
    }
  }

  EXPECT_TRUE(step.exit());
  EXPECT_FALSE(step.is_active());
  EXPECT_TRUE(step.get_modified_objects().empty());
  EXPECT_TRUE(step.get_objects().empty());
  EXPECT_FALSE(step.doit(scene.options));
  EXPECT_FALSE(step.exit());  // inactive: false, still nothing left
  EXPECT_TRUE(step.get_modified_objects().empty());
  EXPECT_TRUE(recorder.empty()) << recorder.count();

  KorDMProj without_base(nullptr);
  without_base.object_is_modified(free_form, 1);
  EXPECT_FALSE(without_base.init());
  EXPECT_FALSE(without_base.compute_deviation(scene.options));
}

TEST(KorDMProj, ASecondInitEndsTheRunAndFreesTheGroups) {
  ProjStepRigidPair pair;
  pair.step.object_is_modified(pair.a, 1);
  ASSERT_TRUE(pair.step.init());
  ASSERT_EQ(pair.step.get_rigid_components().size(), 1u);
  EXPECT_FALSE(pair.step.init());
  EXPECT_FALSE(pair.step.is_active());
  EXPECT_TRUE(pair.step.get_rigid_components().empty());
  EXPECT_TRUE(pair.step.get_modified_objects().empty());
  EXPECT_FALSE(pair.step.doit(pair.options));
  EXPECT_FALSE(pair.step.compute_deviation(pair.options));
  // The motions went with the groups (LeakSanitizer checks).
}

TEST(KorDMProj, TwoConnectedRigidCurvesMoveByOneMotionOntoTheReferenceAndStayJoined) {
  ProjStepRigidPair pair;
  const std::vector<Kor3dPoint> before_a = proj_step_samples(pair.a);
  const std::vector<Kor3dPoint> before_b = proj_step_samples(pair.b);
  ASSERT_LE(proj_step_entity(pair.a)->end_position().distance(proj_step_entity(pair.b)->start_position()), 1e-12);

  pair.step.object_is_modified(pair.a, 1);  // B was not modified: the group brings it along
  ASSERT_TRUE(pair.step.init());
  EXPECT_TRUE(pair.step.get_objects().empty());  // rigid objects are not projected one by one
  ASSERT_EQ(pair.step.get_rigid_components().size(), 1u);
  const KorScHashMap<KorDMObject*, void*>& group = *pair.step.get_rigid_components()[0];
  ASSERT_EQ(group.size(), 2u);
  for (KorDMObject* o : {pair.a, pair.b}) {
    const void* const* motion = group.find(o);
    ASSERT_NE(motion, nullptr);
    EXPECT_NE(*motion, nullptr);
  }
  EXPECT_TRUE(pair.step.doit(pair.options));

  // Both lie on the reference now, their joint is still closed, and each
  // kept its shape: the same distances between its samples as before.
  EXPECT_LE(proj_step_worst_height(pair.a), 1e-6);
  EXPECT_LE(proj_step_worst_height(pair.b), 1e-6);
  EXPECT_LE(proj_step_entity(pair.a)->end_position().distance(proj_step_entity(pair.b)->start_position()), 1e-9);
  const std::vector<Kor3dPoint> after_a = proj_step_samples(pair.a);
  const std::vector<Kor3dPoint> after_b = proj_step_samples(pair.b);
  for (std::size_t i = 0; i < after_a.size(); i += 7) {
    EXPECT_NEAR(after_a[i].distance(after_b[i]), before_a[i].distance(before_b[i]), 1e-9) << i;
    EXPECT_NEAR(after_a[i].distance(after_a.back()), before_a[i].distance(before_a.back()), 1e-9) << i;
  }
  // The one motion is a translation along the normal by the lift.
  const Kor3dVector shift = after_a[0] - before_a[0];
  EXPECT_NEAR(shift.length(), 0.5 / std::sqrt(1.05), 1e-6);
  EXPECT_NEAR((after_b[13] - before_b[13] - shift).length(), 0.0, 1e-9);
}

TEST(KorDMProj, AGroupWithoutAModifiedMemberIsDropped) {
  ProjStepRigidPair pair;
  KorDMObject* other = pair.lifted(0.2);
  pair.step.object_is_modified(other, 1);
  ASSERT_TRUE(pair.step.init());
  EXPECT_TRUE(pair.step.get_rigid_components().empty());
  EXPECT_EQ(pair.step.get_objects().size(), 1u);
  EXPECT_TRUE(pair.step.doit(pair.options));
  EXPECT_NEAR(proj_step_worst_height(pair.a), 0.5, 1e-12);  // the rigid pair stays where it was
}

TEST(KorDMProj, AMemberThatCarriedAMotionHasTheOldOneDeleted) {
  KorAssertionRecorder recorder;
  ProjStepScene scene;
  KorDMObject* a = scene.lifted(0.5, 2);
  KorDMProj step(&scene.base);
  auto* group = new KorScHashMap<KorDMObject*, void*>();
  group->enter(a, new KorDMRigidMotion(a));
  KorDMProjTestAccess::groups(step).append(group);
  step.object_is_modified(a, 1);
  ASSERT_TRUE(step.init());  // groups without a topology are reported and kept
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmproj", 198}, {"kordmproj", 237}}));
  ASSERT_EQ(step.get_rigid_components().size(), 1u);
  EXPECT_TRUE(step.doit(scene.options));
  EXPECT_LE(proj_step_worst_height(a), 1e-6);
  // The replaced motion was deleted at once, the new one by exit (LeakSanitizer).
  EXPECT_TRUE(step.exit());
}

TEST(KorDMProj, ACopyOfAnActiveStepStartsIdleAndOwnsNothing) {
  ProjStepRigidPair pair;
  pair.step.attach_journal(nullptr);
  pair.step.set_view_level(3);
  pair.step.object_is_modified(pair.a, 2);
  ASSERT_TRUE(pair.step.init());
  ASSERT_EQ(pair.step.get_rigid_components().size(), 1u);

  KorDMProj copy(pair.step);
  EXPECT_FALSE(copy.is_active());
  EXPECT_TRUE(copy.get_rigid_components().empty());
  EXPECT_TRUE(copy.get_objects().empty());
  EXPECT_EQ(copy.get_topo(), &pair.topo);
  EXPECT_EQ(copy.get_proj_base(), &pair.base);
  EXPECT_EQ(copy.get_view_level(), 3);
  ASSERT_NE(copy.get_modified_objects().find(pair.a), nullptr);
  EXPECT_EQ(*copy.get_modified_objects().find(pair.a), 2);
  EXPECT_FALSE(copy.doit(pair.options));

  // Assigned over an active step: that step's groups go, nothing is shared.
  KorDMProj other(&pair.base);
  other.attach_topo(&pair.topo);
  other.object_is_modified(pair.b, 1);
  ASSERT_TRUE(other.init());
  ASSERT_EQ(other.get_rigid_components().size(), 1u);
  other = pair.step;
  EXPECT_FALSE(other.is_active());
  EXPECT_TRUE(other.get_rigid_components().empty());
  const KorDMProj& same = other;
  other = same;  // assignment to itself changes nothing
  EXPECT_EQ(other.get_modified_objects().size(), pair.step.get_modified_objects().size());

  // The original still runs with its own groups.
  EXPECT_TRUE(pair.step.doit(pair.options));
  EXPECT_LE(proj_step_worst_height(pair.b), 1e-6);
}

TEST(KorDMProj, DisplayOperationsTraceAndTheTopologyReportsTheFirstAttachment) {
  KorJournalRecorder journal;
  KorDMProj step(nullptr);
  step.attach_journal(&journal);
  step.set_debug_level(1);
  KorDiDraw view;
  step.attach_view(&view);
  step.set_view_level(0);
  step.draw();
  EXPECT_EQ(journal.lines(), (std::vector<std::string>{"in: KorDMProj::attach_view", "in: KorDMProj::set_view_level",
                                                       "in: KorDMProj::draw"}));
  EXPECT_EQ(step.get_view(), &view);
  KorDMTopo topo;
  EXPECT_TRUE(step.attach_topo(&topo));
  EXPECT_FALSE(step.attach_topo(&topo));
  EXPECT_EQ(step.get_topo(), &topo);
}
