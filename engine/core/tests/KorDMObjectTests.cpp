// Modelled objects: construction and the versioning switch, the main road
// without a cache (wrap, attach a set, release, delete the set), deletion
// rules, relations, property and diagnoses.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgPlane.h"
#include "KorCgPolygon.h"
#include "KorDMControl.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMProjDiag.h"
#include "KorDMTopo.h"
#include "KorJournalRecorder.h"

namespace {

// The by-value parameter is the variable that the constructor sets to null. This lets a test pass
// a freshly made entity directly, without a variable of its own.
KorDMObject* object_of(KorCgEntity* entity, KorCMCache* cache = nullptr) {
  return new KorDMObject(entity, cache);
}

}  // namespace

TEST(KorDMObject, ConstructionRecordsNoVersionsAndRestoresTheSwitch) {
  // Both starting values are tried, because a constructor that simply switched the flag off at its
  // end would pass with false and fail with true.
  for (bool before : {false, true}) {
    KorDMDataSet::prepare_for_modification_disabled_ = before;
    KorCMCache cache;
    // A step is open, so changes could be recorded as versions; the counts of one below show that
    // construction does not do so.
    ASSERT_TRUE(cache.open_step(1));
    KorCgEntity* curve = basics_test_curve();
    auto* object = new KorDMObject(curve, &cache);
    // The object has taken the entity over, and the cleared pointer keeps the caller from using or
    // freeing it.
    EXPECT_EQ(curve, nullptr);
    EXPECT_EQ(KorDMDataSet::prepare_for_modification_disabled_, before);
    EXPECT_EQ(object->n_versions(), 1);
    EXPECT_EQ(object->n_geometry_versions(), 1u);
    EXPECT_TRUE(object->is_valid());
    EXPECT_TRUE(KorDMObject::is_registered(object));
    cache.close_step();
    // The switch is static and would otherwise stay on for the next round and for later tests.
    KorDMDataSet::prepare_for_modification_disabled_ = false;
  }
}

TEST(KorDMObject, MainRoadWithoutCacheLeavesEntitiesWithTheCallerAndFreesObjects) {
  KorAssertionRecorder recorder;
  const int registered = KorDMObject::n_registered();
  KorDMControl control;
  KorDMModify modifier(nullptr, nullptr, nullptr, nullptr);
  auto* set = new KorDMObjectSet(&control, 7, 1);
  ASSERT_TRUE(set->attach_to_modifier(&modifier, 1));
  // Declared outside the loops so that the released curves outlive the objects and the set, and
  // can be examined at the end.
  std::unique_ptr<KorCgEntity> curves[3];
  KorDMObject* objects[3];
  for (int i = 0; i < 3; ++i) {
    KorCgEntity* entity = basics_test_curve(1.0 + i);
    objects[i] = object_of(entity);
    // Only the last addition passes true as the second argument; the type must be there after
    // every addition all the same.
    ASSERT_TRUE(set->add_object(objects[i], i == 2, false));
    EXPECT_EQ(objects[i]->get_object_type(&modifier), 1);
  }
  EXPECT_EQ(modifier.get_topo(1)->n_objects(), 3);
  for (int i = 0; i < 3; ++i) {
    // Releasing hands the curve over to the caller. The object becomes invalid but stays a member,
    // so it still has to be freed through its set.
    curves[i].reset(objects[i]->release_entity());
    ASSERT_NE(curves[i], nullptr);
    EXPECT_FALSE(objects[i]->is_valid());
  }
  delete set;  // still valid: lets its objects go, which frees them
  EXPECT_EQ(KorDMObject::n_registered(), registered);
  EXPECT_FALSE(modifier.has_object_set(set));
  // The topology record had three objects before; it must drop them all when the set goes, or it
  // would keep pointers to freed objects.
  EXPECT_EQ(modifier.get_topo(1)->n_objects(), 0);
  // Freeing the objects must not touch the curves, which have belonged to the test since their
  // release.
  for (const auto& curve : curves) EXPECT_TRUE(curve->is_valid());
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMObject, DeletionWaitsForTheLastSetAndRefusesTwice) {
  KorAssertionRecorder recorder;
  KorDMControl control;
  KorDMObjectSet a(&control, 1, 1);
  KorDMObjectSet b(&control, 1, 2);
  // Read before the object is made, so the equal count at the end proves that it was destroyed.
  const int registered = KorDMObject::n_registered();
  KorDMObject* object = object_of(basics_test_curve());
  ASSERT_TRUE(a.add_object(object, true, false));
  ASSERT_TRUE(b.add_object(object, true, false));
  object->delete_object(false);  // in two sets: silently left alone
  EXPECT_TRUE(object->is_valid());
  ASSERT_TRUE(a.remove_object(object, true, false));
  // Still registered because the second set holds it. Only the registry is asked, which needs no
  // access to the object itself.
  EXPECT_TRUE(KorDMObject::is_registered(object));
  ASSERT_TRUE(b.remove_object(object, true, false));  // the last set lets go: destroyed
  EXPECT_EQ(KorDMObject::n_registered(), registered);
  // Neither the ignored deletion nor the two removals may leave a report, as waiting for the last
  // set is ordinary behaviour.
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMObject, DeletionUnderCacheIsDeferredAndUndone) {
  KorCMCache cache;
  KorDMControl control;
  auto* set = new KorDMObjectSet(&control, 1, 1);
  KorDMObject* object = object_of(basics_test_curve(), &cache);
  ASSERT_TRUE(cache.open_step(1));
  // Addition and removal go into separate steps, so that code 1 is a state in which the object is
  // a member.
  ASSERT_TRUE(set->add_object(object, true, false));
  ASSERT_TRUE(cache.close_step());
  ASSERT_TRUE(cache.open_step(2));
  ASSERT_TRUE(set->remove_object(object, true, false));
  EXPECT_FALSE(object->is_valid());
  ASSERT_TRUE(cache.close_step());
  // The cache keeps the invalid object instead of freeing it, and this is what the undo below
  // relies on.
  EXPECT_TRUE(cache.holds(object));
  ASSERT_TRUE(cache.undo_redo(1));
  EXPECT_TRUE(object->is_valid());
  // Undo must restore the link in both directions; the set's list and the object's list are
  // separate records.
  EXPECT_TRUE(set->is_member(object));
  EXPECT_TRUE(object->is_in_object_set(set));
  delete set;
}

TEST(KorDMObject, ReleaseOfAHalfEdgeIsRefusedAndDeleteOfADeletedObjectIsQuiet) {
  KorAssertionRecorder recorder;
  KorDMObject* object = object_of(basics_test_curve());
  object->set_half_edge(true);
  // A refused release gives null and leaves the curve with the object, so it can be released
  // properly once the flag is off.
  EXPECT_EQ(object->release_entity(), nullptr);
  EXPECT_TRUE(recorder.contains("kordmobject", 622));
  object->set_half_edge(false);
  std::unique_ptr<KorCgEntity> entity(object->release_entity());
  // Forgets the report of the refused release, so that the next check speaks only for the
  // deletion.
  recorder.clear();
  object->delete_object(true);  // released, kept: nothing
  EXPECT_TRUE(recorder.empty());
  object->delete_object(false);  // released and in no set: destroyed, the entity stays
  EXPECT_TRUE(entity->is_valid());
}

TEST(KorDMObject, CopyAllAttributesPassesNoPropertyWhenTheSourceHasNone) {
  KorAssertionRecorder recorder;
  KorDMControl control;
  KorDMObjectSet set(&control, 1, 1);
  KorDMObject* source = object_of(basics_test_curve());
  KorDMObject* target = object_of(basics_test_curve(2.0));
  // The target starts with a property although the source has none, so the copy has something to
  // remove.
  KorDMProperty* property = new KorDMProperty(2);
  target->set_property(property);
  ASSERT_TRUE(set.add_object(source, true, false));
  source->set_modeling_mode(1);
  KorDMObject::copy_all_attributes(source, target, true);
  // The copy replaces and does not merge: an absent property in the source clears the one in the
  // target.
  EXPECT_EQ(target->get_property(), nullptr);
  EXPECT_EQ(target->get_modeling_mode(), 1);
  // The target was never added to the set by the test; it became a member through the copy.
  EXPECT_TRUE(set.is_member(target));
  KorDMObject::copy_all_attributes(nullptr, target, true);  // nothing
  property = new KorDMPropertySymmetric(Kor3dPoint(), Kor3dVector(1, 0, 0));
  source->set_property(property);
  KorDMObject::copy_all_attributes(source, target, false);
  ASSERT_NE(target->get_property(), nullptr);
  // The target must get its own property object of the same type. A shared pointer would tie the
  // two objects together when one of them changes or ends.
  EXPECT_NE(target->get_property(), source->get_property());
  EXPECT_EQ(target->get_property()->get_type(), 3);
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMObject, DiagnosesKeptForUndoAreFreedWhenTheObjectEnds) {
  // LeakSanitizer checks that every diagnosis goes.
  KorCMCache cache;
  KorDMObject* object = object_of(basics_test_curve(), &cache);
  // Each step makes a diagnosis and deletes it again, so several deleted ones are waiting in the
  // cache when the object ends.
  for (int step = 1; step <= 3; ++step) {
    ASSERT_TRUE(cache.open_step(step));
    KorDMProjDiag* diagnosis = object->get_proj_diag();
    ASSERT_NE(diagnosis, nullptr);
    EXPECT_EQ(diagnosis->kind(), KorDMProjDiag::Curve);
    object->delete_proj_diag();
    // The pointer can still be read because the cache keeps the deleted diagnosis for undo; it is
    // only marked invalid.
    EXPECT_FALSE(diagnosis->is_valid());
    ASSERT_TRUE(cache.close_step());
  }
  // Leaves the test in the middle of the history, so the kept data has to be freed on both sides
  // of the current step.
  ASSERT_TRUE(cache.undo_redo(1));
  // Without a cache the diagnosis goes at once.
  KorDMObject* plain = object_of(new KorCgPolygon(KorArray<Kor3dPoint>{Kor3dPoint(), Kor3dPoint(1, 0, 0)}));
  ASSERT_NE(plain->get_proj_diag(), nullptr);
  plain->delete_proj_diag();
  // Asking again after the deletion makes a new diagnosis and does not return null.
  EXPECT_EQ(plain->get_proj_diag()->kind(), KorDMProjDiag::Curve);
  plain->delete_object(false);
}

TEST(KorDMObject, ObjectTypeReportsMissingModifiers) {
  KorAssertionRecorder recorder;
  KorDMModify modifier(nullptr, nullptr, nullptr, nullptr);
  KorDMObject* object = object_of(basics_test_curve());
  // Two causes give the same answer 0 and differ only in the reported line: here the object is
  // valid but not attached to the modifier.
  EXPECT_EQ(object->get_object_type(&modifier), 0);
  EXPECT_TRUE(recorder.contains("kordmobject_i", 266));
  // Releasing the curve makes the object invalid, which is the second cause. The curve is kept so
  // that it is freed after the test.
  std::unique_ptr<KorCgEntity> entity(object->release_entity());
  recorder.clear();
  EXPECT_EQ(object->get_object_type(&modifier), 0);
  EXPECT_TRUE(recorder.contains("kordmobject_i", 257));
  object->delete_object(false);
}

TEST(KorDMObject, HalfEdgeWithoutMotherFaceTellsOnlyItsOwnSets) {
  KorAssertionRecorder recorder;
  KorDMControl control;
  KorDMModify modifier(nullptr, nullptr, nullptr, nullptr);
  KorDMObjectSet set(&control, 1, 1);
  ASSERT_TRUE(set.attach_to_modifier(&modifier, 1));
  KorCgPlane plane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  KorDMObject* object = object_of(KorBrSplSurfaceCurve::make_segment(&plane, KorUVPar(0, 0), KorUVPar(1, 1), 0.0, 1.0));
  ASSERT_TRUE(set.add_object(object, true, false));
  object->set_half_edge(true);  // a half-edge flag with an empty face list
  EXPECT_EQ(object->get_mother_face(), nullptr);
  object->is_modified(1, false);
  // Exactly one message: the object's own set passes it to the modifier, and without a mother face
  // there is no second path that could repeat it.
  EXPECT_EQ(modifier.n_modified_notifications(), 1);
  EXPECT_TRUE(recorder.empty());
  // Takes the flag off before the set ends, so that it lets go of an ordinary object and not of a
  // half-edge without a face.
  object->set_half_edge(false);
}

TEST(KorDMObject, PrintDebugWritesGeometryThenObjectData) {
  KorDMObject* object = object_of(basics_test_curve());
  KorJournalRecorder journal;
  object->print_debug(journal, nullptr);
  // Geometry and object data keep separate version lists, so each part prints its own count and
  // its own current entry. Both have a single version with undo code 0, as no step was ever
  // opened.
  const std::vector<std::string> expected = {
      "    type = KorDMGeometry",
      "    number of data = 1",
      "    data[0] --> is current data",
      "        undo code = 0, active = 1",
      "    type = KorDMObject",
      "    has no preview data",
      "    number of data = 1",
      "    data[0] --> is current data",
      "        undo code = 0, active = 1",
      "            object_data  = ...",
  };
  // All lines are compared, including their indentation and order, so any change to the debug
  // output has to be made here as well.
  EXPECT_EQ(journal.lines(), expected);
  object->delete_object(false);
}
