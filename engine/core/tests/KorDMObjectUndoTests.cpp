// Modelled objects under the undo cache: a curve object changed in its
// geometry, then in its memberships, then deleted, undone and redone code by
// code; geometry, memberships on both sides and validity come back, and the
// cache's end frees everything.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorCMCache.h"
#include "KorDMControl.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMTopo.h"

namespace {

// Takes 21 points in steps of 0.1, from start_param() to start_param() + 2.0. The curve must
// therefore be defined over a parameter length of at least 2.
std::vector<Kor3dPoint> undo_samples(const KorCgCurve& curve) {
  std::vector<Kor3dPoint> points;
  for (int i = 0; i <= 20; ++i) points.push_back(curve.position(curve.start_param() + 0.1 * i));
  return points;
}

// Gives the largest distance between points of equal index, so a single moved stretch of the curve
// is enough to be seen. The expected list needs at least as many points as undo_samples returns,
// since the loop runs over the new samples.
double undo_sample_distance(const KorCgCurve& curve, const std::vector<Kor3dPoint>& expected) {
  const std::vector<Kor3dPoint> got = undo_samples(curve);
  double worst = 0.0;
  for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, got[i].distance(expected[i]));
  return worst;
}

}  // namespace

TEST(KorDMObjectUndo, ThreeStepsUndoneAndRedoneCodeByCode) {
  KorAssertionRecorder recorder;
  const int registered = KorDMObject::n_registered();
  {
    KorCMCache cache;
    {
      // The inner block ends the sets, the modifier and the control first, while the cache with
      // its kept versions is still alive.
      KorDMControl control;
      KorDMModify modifier(nullptr, nullptr, nullptr, &cache);
      KorDMObjectSet set_a(&control, 3, 1);
      KorDMObjectSet set_b(&control, 3, 2);
      ASSERT_TRUE(set_a.attach_to_modifier(&modifier, 1));
      KorCgEntity* entity = basics_test_curve(1.0);
      auto* object = new KorDMObject(entity, &cache);
      // Added before any step is opened, so membership in the first set is part of code 0 and
      // survives every undo.
      ASSERT_TRUE(set_a.add_object(object, true, false));

      // The shapes before and after the geometry step, built independently.
      std::unique_ptr<KorCgSplineCurve> original(basics_test_curve(1.0));
      // Receives the same change as the object's curve will, so the expected shape does not depend
      // on the versioning under test.
      std::unique_ptr<KorCgSplineCurve> moved(basics_test_curve(1.0));
      ASSERT_TRUE(moved->set_control_point(2, Kor3dPoint(2.0, 3.0, 1.0)).ok());
      const std::vector<Kor3dPoint> before = undo_samples(*original);
      const std::vector<Kor3dPoint> after = undo_samples(*moved);

      ASSERT_TRUE(cache.open_step(1));  // geometry
      // Must come before the curve is changed: it sets a version aside for undo. Without it the
      // change would hit the only version, and code 0 would show the moved shape.
      ASSERT_TRUE(object->prepare_for_geometry_modification());
      // Fetched after the preparation, so that the change goes into the version that belongs to
      // this step.
      auto* curve = static_cast<KorCgSplineCurve*>(object->get_working_entity());
      ASSERT_TRUE(curve->set_control_point(2, Kor3dPoint(2.0, 3.0, 1.0)).ok());
      object->is_modified(0, false);
      ASSERT_TRUE(cache.close_step());
      // One message although the object is changed once and prepared once: only is_modified tells
      // the modifier. The second set is not involved yet.
      EXPECT_EQ(modifier.n_modified_notifications(), 1);

      ASSERT_TRUE(cache.open_step(2));  // membership
      ASSERT_TRUE(set_b.add_object(object, true, false));
      ASSERT_TRUE(cache.close_step());

      ASSERT_TRUE(cache.open_step(3));  // deletion
      ASSERT_TRUE(set_b.remove_object(object, true, false));
      // The object leaves its last set here, which is what deletes it; the removal from the second
      // set alone would have left it valid.
      ASSERT_TRUE(set_a.remove_object(object, true, false));
      ASSERT_TRUE(cache.close_step());

      // One row gives the state expected at a code. The rows begin at code 3, where the history
      // already stands, go back to 0 and forward to 3 again, so each step is undone and redone.
      // The moved value matters only in rows where the object is valid.
      struct Row {
        int code;
        bool valid, in_a, in_b, moved;
      } const rows[] = {{3, false, false, false, true}, {2, true, true, true, true},  {1, true, true, false, true},
                        {0, true, true, false, false},  {1, true, true, false, true}, {2, true, true, true, true},
                        {3, false, false, false, true}};
      for (const Row& r : rows) {
        ASSERT_TRUE(cache.undo_redo(r.code)) << r.code;
        EXPECT_EQ(object->is_valid(), r.valid) << r.code;
        EXPECT_EQ(set_a.is_member(object), r.in_a) << r.code;
        EXPECT_EQ(object->is_in_object_set(&set_a), r.in_a) << r.code;
        EXPECT_EQ(set_b.is_member(object), r.in_b) << r.code;
        EXPECT_EQ(object->is_in_object_set(&set_b), r.in_b) << r.code;
        // Only the first set is attached to the modifier, so the object's attachment, the
        // modifier's list and its topology follow in_a and are not affected by the second set.
        EXPECT_EQ(object->is_attached_to(&modifier), r.in_a) << r.code;
        EXPECT_EQ(modifier.get_objects(1)->contains(object), r.in_a) << r.code;
        EXPECT_EQ(modifier.get_topo(1)->contains(object), r.in_a) << r.code;
        // At code 3 the object is deleted, and its geometry is not asked for.
        if (r.valid) {
          const auto* shown = static_cast<const KorCgCurve*>(object->get_working_entity());
          ASSERT_NE(shown, nullptr);
          EXPECT_LT(undo_sample_distance(*shown, r.moved ? after : before), 1e-12) << r.code;
        }
      }
      // Back at code 2, so that the sets let the object go when they end.
      ASSERT_TRUE(cache.undo_redo(2));
      EXPECT_TRUE(object->is_valid());
    }
    // The cache still holds versions after the sets and the modifier have ended, so the count
    // check below really tests that the cache frees them.
    EXPECT_GT(cache.n_data_sets(), 0u);
  }
  // Taken after the cache has ended, because until then it may hold the object for undo.
  EXPECT_EQ(KorDMObject::n_registered(), registered);
  EXPECT_TRUE(recorder.empty()) << recorder.count();
}

TEST(KorDMObjectUndo, AddingTenObjectsInOneStepIsUndoneAsOne) {
  KorCMCache cache;
  KorDMControl control;
  auto* set = new KorDMObjectSet(&control, 1, 1);
  std::vector<KorDMObject*> objects;
  for (int i = 0; i < 10; ++i) {
    KorCgEntity* entity = basics_test_curve(1.0 + i);
    // The objects are made before the step is opened, so undoing it takes away their memberships
    // but not the objects.
    objects.push_back(new KorDMObject(entity, &cache));
  }
  ASSERT_TRUE(cache.open_step(1));
  // All ten additions share one step, so a single call has to take them all back and a single call
  // has to restore them.
  for (KorDMObject* object : objects) ASSERT_TRUE(set->add_object(object, false, false));
  ASSERT_TRUE(cache.close_step());
  ASSERT_TRUE(cache.undo_redo(0));
  EXPECT_EQ(set->n_objects(), 0);
  // The objects' own lists must be empty too; an undo that reset only the set would leave ten
  // links to it behind.
  for (KorDMObject* object : objects) EXPECT_EQ(object->n_object_sets(), 0);
  ASSERT_TRUE(cache.undo_redo(1));
  EXPECT_EQ(set->n_objects(), 10);
  for (KorDMObject* object : objects) EXPECT_TRUE(object->is_in_object_set(set));
  // Deleted while the set has its ten members again and the cache and control are still alive, so
  // it can let them go in good order.
  delete set;
}
