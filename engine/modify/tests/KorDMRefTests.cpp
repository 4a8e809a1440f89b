// Global modeller: parameters and what they drop, references and the single
// coordinate-system case, notifications and their merge rule, crowning
// attachment and relations shared between undo versions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>

#include "GlobalModellingTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorCMCache.h"
#include "KorCgPolygon.h"
#include "KorDMFuncCrowning.h"
#include "KorDMFunctions.h"
#include "KorDMModify.h"
#include "KorDMRef.h"
#include "KorDMRefBase.h"

namespace {

// The modeller owns its rigid components, adjust infos and data version: a
// copy would share them with the original and both would delete them.
static_assert(!std::is_copy_constructible_v<KorDMRef> && !std::is_copy_assignable_v<KorDMRef>);
static_assert(!std::is_copy_constructible_v<KorDMModify> && !std::is_copy_assignable_v<KorDMModify>);

// Sets the parameters, adds one reference and one object and builds the relation.
void ref_test_bind(KorDMRef& modeller, KorDMObject* reference, KorDMObject* object, int outside_mode) {
  modeller.set_parameter(gm_params(outside_mode));
  modeller.add_ref_object(reference, true, true);
  modeller.add_object(object, true);
  modeller.update_relations(false);
}

// A plane and a polygon above it under a cache; step 1 builds the relation.
struct GmUndoScene {
  GmObjects owner;
  KorDMObject* plane = owner.add(gm_surface(4, 0.0, 4.0, 0.0, 0.0));
  KorDMObject* poly = owner.add(new KorCgPolygon(KorArray<Kor3dPoint>{{1, 1, 2}, {2, 1, 2}}));
  KorCMCache cache;
  KorDMRef modeller;
  KorDMRefBase* first_step() {
    if (!cache.open_step(1)) return nullptr;
    ref_test_bind(modeller, plane, poly, 3);
    return cache.close_step() ? modeller.get_relation(poly) : nullptr;
  }
};

// Two reference patches far apart and a polygon above each.
struct GmTwoPatches {
  GmObjects owner;
  KorDMObject* ref_a;
  KorDMObject* ref_b;
  KorDMObject* obj_a;
  KorDMObject* obj_b;
  KorDMRef modeller;
  GmTwoPatches()
      : ref_a(owner.add(gm_surface(4, 0.0, 4.0, 0.0, 0.0))),
        ref_b(owner.add(gm_surface(4, 100.0, 4.0, 0.0, 0.0))),
        obj_a(owner.add(new KorCgPolygon(KorArray<Kor3dPoint>{{1, 1, 2}, {2, 1, 2}, {3, 2, 2}}))),
        obj_b(owner.add(new KorCgPolygon(KorArray<Kor3dPoint>{{101, 101, 2}, {102, 101, 2}}))) {
    modeller.set_parameter(gm_params());
    modeller.add_ref_object(ref_a, true, true);
    modeller.add_ref_object(ref_b, true, true);
    modeller.add_object(obj_a, true);
    modeller.add_object(obj_b, true);
    modeller.update_relations(false);
  }
};

}  // namespace

TEST(KorDMRef, SetParameterClampsTheOutsideModeAndRoundTrips) {
  KorDMRef modeller;
  const int rows[][2] = {{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {99, 3}};
  for (const auto& row : rows) {
    KorDMParam::GlobMod in = gm_params(row[0], true, true, true, 12.5, 0.25);
    ASSERT_TRUE(modeller.set_parameter(in));
    KorDMParam::GlobMod out;
    out.pick_references = false;
    modeller.get_parameter(out);
    EXPECT_EQ(out.outside_mode, row[1]) << row[0];
    EXPECT_TRUE(out.rotation);
    EXPECT_TRUE(out.key_point_option);
    EXPECT_TRUE(out.limit_deviation);
    EXPECT_EQ(out.max_deviation, 12.5);
    EXPECT_EQ(out.smoothing_factor, 0.25);
    EXPECT_FALSE(out.pick_references);  // not a field of the modeller
  }
}

TEST(KorDMRef, NonFiniteParametersAreReportedAndChangeNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  KorDMRef modeller;
  ASSERT_TRUE(modeller.set_parameter(gm_params(2, false, false, true, 7.0, 0.5)));
  KorDMParam::GlobMod bad[3] = {gm_params(1, false, false, true, nan), gm_params(1, false, false, true, 1.0, nan),
                                gm_params(1)};
  bad[2].direction = Kor3dDirection(Kor3dVector(nan, 0.0, 1.0));
  for (const auto& record : bad) {
    KorAssertionRecorder recorder;
    EXPECT_FALSE(modeller.set_parameter(record));
    EXPECT_TRUE(recorder.contains("kordmref", 390));
    KorDMParam::GlobMod out;
    modeller.get_parameter(out);
    EXPECT_EQ(out.outside_mode, 2);
    EXPECT_EQ(out.max_deviation, 7.0);
    EXPECT_EQ(out.smoothing_factor, 0.5);
  }
}

TEST(KorDMRef, ParameterChangesDropRelationsOnlyWhenTheyMatter) {
  GmTwoPatches s;
  KorDMRefBase* a = s.modeller.get_relation(s.obj_a);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(s.modeller.get_relation(s.obj_b), nullptr);
  // The direction is not used while projection is off.
  KorDMParam::GlobMod p = gm_params();
  p.direction = Kor3dDirection(Kor3dVector(1.0, 0.0, 0.0));
  ASSERT_TRUE(s.modeller.set_parameter(p));
  EXPECT_EQ(s.modeller.get_relation(s.obj_a), a);
  // Nor the deviation while it is not used.
  p.max_deviation = 3.0;
  ASSERT_TRUE(s.modeller.set_parameter(p));
  EXPECT_EQ(s.modeller.get_relation(s.obj_a), a);
  p.outside_mode = 1;
  ASSERT_TRUE(s.modeller.set_parameter(p));
  EXPECT_EQ(s.modeller.get_relation(s.obj_a), nullptr);
  EXPECT_EQ(s.modeller.get_relation(s.obj_b), nullptr);
  EXPECT_TRUE(s.modeller.is_object(s.obj_a));
  s.modeller.update_relations(false);
  EXPECT_NE(s.modeller.get_relation(s.obj_a), nullptr);
}

TEST(KorDMRef, ReferenceModificationOfTypeTwoDropsOnlyTheRelationsOnThatReference) {
  GmTwoPatches s;
  KorDMRefBase* b = s.modeller.get_relation(s.obj_b);
  ASSERT_TRUE(s.modeller.get_relation(s.obj_a)->has_reference(s.ref_a));
  ASSERT_FALSE(s.modeller.get_relation(s.obj_a)->has_reference(s.ref_b));
  EXPECT_TRUE(s.modeller.ref_object_is_modified(s.ref_a, 1));
  EXPECT_NE(s.modeller.get_relation(s.obj_a), nullptr);
  EXPECT_TRUE(s.modeller.ref_object_is_modified(s.ref_a, 2));
  EXPECT_EQ(s.modeller.get_relation(s.obj_a), nullptr);
  EXPECT_EQ(s.modeller.get_relation(s.obj_b), b);
  // The evaluation flag of a reference drops the same relations.
  s.modeller.update_relations(false);
  EXPECT_EQ(s.modeller.get_evaluation(s.ref_b), 1);
  EXPECT_TRUE(s.modeller.set_evaluation(s.ref_b, false));
  EXPECT_EQ(s.modeller.get_evaluation(s.ref_b), 0);
  EXPECT_NE(s.modeller.get_relation(s.obj_a), nullptr);
  EXPECT_EQ(s.modeller.get_relation(s.obj_b), nullptr);
  // An object's own modification drops its relation only.
  s.modeller.update_relations(false);
  EXPECT_TRUE(s.modeller.object_is_modified(s.obj_a, 0));
  EXPECT_EQ(s.modeller.get_relation(s.obj_a), nullptr);
  EXPECT_NE(s.modeller.get_relation(s.obj_b), nullptr);
}

TEST(KorDMRef, NotificationsForObjectsOfTheWrongSetAreReported) {
  GmTwoPatches s;
  KorAssertionRecorder recorder;
  EXPECT_FALSE(s.modeller.object_is_modified(s.ref_a, 2));
  EXPECT_FALSE(s.modeller.ref_object_is_modified(s.obj_a, 2));
  EXPECT_FALSE(s.modeller.object_is_modified(nullptr, 2));
  EXPECT_EQ(recorder.count_of("kordmref", 310), 3u);
  EXPECT_FALSE(s.modeller.add_object(s.obj_a, true));
  EXPECT_FALSE(s.modeller.add_ref_object(s.ref_a, true, true));
  EXPECT_FALSE(s.modeller.remove_object(s.ref_a, true));
  EXPECT_FALSE(s.modeller.remove_ref_object(s.obj_a, true));
  EXPECT_FALSE(s.modeller.set_evaluation(s.obj_a, true));
  EXPECT_EQ(s.modeller.n_objects(), 2u);
  EXPECT_EQ(s.modeller.n_ref_objects(), 2u);
}

TEST(KorDMRef, ModificationRecordsKeepTheStrongestType) {
  struct Row {
    int first, second, kept;
  } const rows[] = {{2, 1, 2}, {1, 0, 1}, {0, 1, 1}, {0, 2, 2}, {1, 2, 2}, {2, 0, 2}, {3, 1, 3}, {1, 3, 1}};
  for (const Row& r : rows) {
    GmTwoPatches s;
    s.modeller.object_is_modified(s.obj_a, r.first);
    s.modeller.object_is_modified(s.obj_a, r.second);
    s.modeller.ref_object_is_modified(s.ref_b, r.first);
    s.modeller.ref_object_is_modified(s.ref_b, r.second);
    EXPECT_EQ(s.modeller.get_object_modification(s.obj_a), r.kept) << r.first << " then " << r.second;
    EXPECT_EQ(s.modeller.get_ref_modification(s.ref_b), r.kept) << r.first << " then " << r.second;
    s.modeller.reset_modification();
    EXPECT_EQ(s.modeller.get_object_modification(s.obj_a), -1);
  }
}

TEST(KorDMRef, SingleCoordinateSystemCaseFollowsTheReferenceList) {
  GmObjects owner;
  KorDMObject* frame = owner.add(new KorDMCoordSys(Kor3dCoordSys()));
  KorDMObject* plane = owner.add(gm_surface(4, 0.0, 4.0, 0.0, 0.0));
  KorDMObject* curve = owner.add(new KorCgPolygon(KorArray<Kor3dPoint>{{1, 1, 1}, {2, 2, 1}}));
  KorDMRef modeller;
  modeller.set_parameter(gm_params());
  modeller.add_object(curve, true);
  ASSERT_TRUE(modeller.add_ref_object(frame, true, true));
  EXPECT_TRUE(modeller.is_single_coordsys());
  ASSERT_TRUE(modeller.add_ref_object(plane, true, true));
  EXPECT_FALSE(modeller.is_single_coordsys());
  modeller.update_relations(false);
  // The polygon's points lie over the plane: the relation is built on the
  // plane only, yet returning to the single case drops it.
  ASSERT_NE(modeller.get_relation(curve), nullptr);
  EXPECT_FALSE(modeller.get_relation(curve)->has_reference(frame));
  ASSERT_TRUE(modeller.remove_ref_object(plane, true));
  EXPECT_TRUE(modeller.is_single_coordsys());
  EXPECT_EQ(modeller.get_relation(curve), nullptr);
}

TEST(KorDMRef, CrowningAttachesOnceAndEachChangeDropsTheRelations) {
  GmTwoPatches s;
  KorDMFuncCrowning crowning(nullptr), other(nullptr);
  EXPECT_FALSE(s.modeller.detach_crowning());
  ASSERT_TRUE(s.modeller.attach_crowning(&crowning));
  EXPECT_FALSE(s.modeller.attach_crowning(&other));
  EXPECT_EQ(s.modeller.get_crowning(), &crowning);
  EXPECT_EQ(s.modeller.get_relation(s.obj_a), nullptr);
  s.modeller.update_relations(false);
  EXPECT_NE(s.modeller.get_relation(s.obj_a), nullptr);
  ASSERT_TRUE(s.modeller.detach_crowning());
  EXPECT_EQ(s.modeller.get_relation(s.obj_a), nullptr);
  EXPECT_EQ(s.modeller.get_crowning(), nullptr);
}

TEST(KorDMRef, RelationsAreSharedByUndoVersionsAndParametersSurviveAnUndo) {
  KorAssertionRecorder recorder;
  {
    GmUndoScene u;
    KorCMCache& cache = u.cache;
    KorDMRef& modeller = u.modeller;
    KorDMObject* poly = u.poly;
    KorDMRefBase* built = u.first_step();
    ASSERT_NE(built, nullptr);

    // A second step changes only the outside mode: the new version drops the
    // relation, the version of step 1 still holds it.
    ASSERT_TRUE(cache.open_step(2));
    modeller.set_parameter(gm_params(1));
    ASSERT_TRUE(cache.close_step());
    EXPECT_EQ(modeller.get_relation(poly), nullptr);
    EXPECT_GE(modeller.n_data_versions(), 2u);
    EXPECT_EQ(built->n_refs(), 1);

    // Back at step 1, whose version was built under mode 3: once the undo
    // state is enabled again the current parameters stay and the relation
    // built under the old ones is dropped.
    ASSERT_TRUE(cache.undo_redo(1));
    ASSERT_TRUE(cache.open_step(2));
    ASSERT_TRUE(cache.close_step());
    KorDMParam::GlobMod out;
    modeller.get_parameter(out);
    EXPECT_EQ(out.outside_mode, 1);
    EXPECT_EQ(modeller.get_relation(poly), nullptr);
    modeller.update_relations(false);
    EXPECT_NE(modeller.get_relation(poly), nullptr);
  }
  EXPECT_TRUE(recorder.empty()) << recorder.count();
}

TEST(KorDMRef, ARelationSharedByTwoVersionsSurvivesTheFirstVersion) {
  GmUndoScene u;
  KorCMCache& cache = u.cache;
  KorDMRef& modeller = u.modeller;
  KorDMObject* poly = u.poly;
  KorDMObject* plane = u.plane;
  GmObjects& owner = u.owner;
  KorDMRefBase* relation = u.first_step();
  ASSERT_NE(relation, nullptr);
  // Step 2 copies the version (the relation gains a holder) and changes
  // something that keeps it.
  ASSERT_TRUE(cache.open_step(2));
  ASSERT_TRUE(modeller.set_evaluation(plane, true));
  modeller.reset_modification();
  KorDMObject* extra = owner.add(new KorCgPolygon(KorArray<Kor3dPoint>{{3, 3, 1}}));
  ASSERT_TRUE(modeller.add_object(extra, true));
  ASSERT_TRUE(cache.close_step());
  EXPECT_EQ(relation->n_refs(), 2);
  // Closing step 3 with depth 1 lets the oldest version go; the relation
  // lives on in the newer one.
  ASSERT_TRUE(cache.open_step(3));
  ASSERT_TRUE(modeller.remove_object(extra, true));
  ASSERT_TRUE(cache.close_step(1));
  EXPECT_EQ(modeller.get_relation(poly), relation);
  EXPECT_GE(relation->n_refs(), 1);
  EXPECT_EQ(relation->get_object(), poly);
}

TEST(KorDMRef, NothingIsBuiltWithoutParametersReferencesOrTargets) {
  GmObjects owner;
  KorDMObject* plane = owner.add(gm_surface(4, 0.0, 4.0, 0.0, 0.0));
  KorDMObject* poly = owner.add(new KorCgPolygon(KorArray<Kor3dPoint>{{1, 1, 2}}));
  KorDMRef modeller;
  EXPECT_FALSE(modeller.add_object(nullptr, true));
  EXPECT_FALSE(modeller.add_ref_object(nullptr, true, true));
  EXPECT_FALSE(modeller.remove_object(nullptr, true));
  ASSERT_TRUE(modeller.add_object(poly, true));
  modeller.update_relations(false);  // no parameters yet
  EXPECT_EQ(modeller.get_relation(poly), nullptr);
  modeller.set_parameter(gm_params());
  modeller.update_relations(false);  // no reference yet
  EXPECT_EQ(modeller.get_relation(poly), nullptr);
  ASSERT_TRUE(modeller.add_ref_object(plane, true, false));
  EXPECT_EQ(modeller.get_evaluation(plane), 0);
  EXPECT_EQ(modeller.get_evaluation(poly), -1);
  modeller.update_relations(false);
  EXPECT_NE(modeller.get_relation(poly), nullptr);
  ASSERT_TRUE(modeller.remove_object(poly, true));
  EXPECT_EQ(modeller.n_objects(), 0u);
}
