// Creators: levels, the versioned list of sets (type 1 only), refusals with
// their lines, traces and the undo slots.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorCMCache.h"
#include "KorDMControl.h"
#include "KorDMCreate.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorJournalRecorder.h"

namespace {

using Lines = std::vector<std::pair<std::string, int>>;

}  // namespace

TEST(KorDMCreate, StartsAtViewLevelOneAndDebugLevelZero) {
  KorDMCreate creater;
  EXPECT_EQ(creater.get_view_level(), 1);
  EXPECT_EQ(creater.get_debug_level(), 0);
  EXPECT_TRUE(creater.is_valid());
  EXPECT_FALSE(creater.is_physically_deletable());
  // A plain control starts at 0, so the level 1 above is the creator's own starting value.
  EXPECT_EQ(KorDMControl().get_view_level(), 0);
}

// The single expected report belongs to the refused type 2; attaching the same set again succeeds
// silently and adds no second entry.
TEST(KorDMCreate, TakesOnlySetsOfTypeOneAndEachOnce) {
  KorAssertionRecorder recorder;
  KorDMControl control;
  KorDMCreate creater;
  KorDMObjectSet references(&control, 1, 2);
  KorDMObjectSet objects(&control, 1, 1);
  EXPECT_FALSE(references.attach_to_creater(&creater, 2));  // type 2: refused by the creator
  EXPECT_TRUE(creater.object_sets().empty());
  EXPECT_TRUE(objects.attach_to_creater(&creater, 1));
  EXPECT_TRUE(objects.attach_to_creater(&creater, 1));  // already attached with that type
  ASSERT_EQ(creater.object_sets().size(), 1u);
  EXPECT_EQ(creater.object_sets()[0], &objects);
  EXPECT_EQ(objects.get_creater(1), &creater);
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmobjectset", 521}}));
}

TEST(KorDMCreate, DetachingTwiceReportsLine560) {
  KorAssertionRecorder recorder;
  KorDMControl control;
  KorDMCreate creater;  // built before the set: a session ends its sets first
  KorDMObjectSet set(&control, 1, 1);
  ASSERT_TRUE(set.attach_to_creater(&creater, 1));
  ASSERT_TRUE(set.detach_from_creater(&creater));
  EXPECT_TRUE(creater.object_sets().empty());
  // The first detachment has already emptied the creator's list, so this one answers false and the
  // set reports it.
  EXPECT_FALSE(set.detach_from_creater(&creater));
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmobjectset", 560}}));
}

TEST(KorDMCreate, SetDebugLevelTracesAtTheHigherLevel) {
  KorJournalRecorder journal;
  KorDMCreate creater(&journal);
  creater.set_debug_level(3);
  // Raising the level may itself write a trace, so the journal is emptied before the call under
  // test.
  journal.clear();
  creater.set_debug_level(0);  // written at level 3, then stored
  EXPECT_EQ(journal.lines(), (std::vector<std::string>{"in: KorDMCreate::set_debug_level"}));
  creater.set_view_level(2);  // now at level 0: nothing written
  creater.enable_undo();
  creater.undo_redo();
  // The one line left is from lowering the level; the three calls since then added nothing.
  EXPECT_EQ(journal.lines().size(), 1u);
  EXPECT_EQ(creater.get_view_level(), 2);
  creater.set_debug_level(1);
  journal.clear();
  creater.enable_undo();
  creater.undo_redo();
  EXPECT_EQ(journal.lines(), (std::vector<std::string>{"in: KorDMCreate::enable_undo", "in: KorDMCreate::undo_redo"}));
}

// Step 1 attaches the set and step 2 deletes the creator. Going to 1 brings back a valid creator
// with its set, going to 0 also undoes the attachment, and going to 2 deletes the creator again.
// The cache is declared first so that it outlives the objects it versions.
TEST(KorDMCreate, DeleteTwiceReportsAndUndoRestores) {
  KorAssertionRecorder recorder;
  KorCMCache cache;
  KorDMCreate creater;
  KorDMControl control;
  KorDMObjectSet set(&control, 1, 1);
  ASSERT_TRUE(cache.open_step(1));
  ASSERT_TRUE(set.attach_to_creater(&creater, 1));
  ASSERT_TRUE(cache.close_step());
  ASSERT_TRUE(cache.open_step(2));
  creater.delete_object();
  EXPECT_FALSE(creater.is_valid());
  // Only this second deletion is reported; the first one was regular.
  creater.delete_object();
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmcreate", 106}}));
  ASSERT_TRUE(cache.close_step());
  ASSERT_TRUE(cache.undo_redo(1));
  EXPECT_TRUE(creater.is_valid());
  EXPECT_EQ(creater.object_sets().size(), 1u);
  ASSERT_TRUE(cache.undo_redo(0));
  EXPECT_TRUE(creater.object_sets().empty());
  ASSERT_TRUE(cache.undo_redo(2));
  EXPECT_FALSE(creater.is_valid());
  // The check looks at the entity and not at the creator, which is deleted at this point. The
  // temporary owner frees the curve at the end of the statement.
  EXPECT_TRUE(creater.is_valid_entity(std::unique_ptr<KorCgEntity>(basics_test_curve()).get()));
  EXPECT_FALSE(creater.is_valid_entity(nullptr));
}

TEST(KorDMCreate, RemovedObjectThatIsNotValidIsReported) {
  KorAssertionRecorder recorder;
  KorDMControl control;
  KorDMCreate creater;
  KorDMObjectSet set(&control, 1, 1);
  ASSERT_TRUE(set.attach_to_creater(&creater, 1));
  KorCgEntity* entity = basics_test_curve();
  auto* object = new KorDMObject(entity, nullptr);
  ASSERT_TRUE(set.add_object(object, true, false));
  // Taking the curve out makes the object invalid while it is still a member of the set; the
  // unique_ptr now owns the curve.
  std::unique_ptr<KorCgEntity> released(object->release_entity());
  // The removal still succeeds: the creator reports the invalid object but does not stop the set.
  ASSERT_TRUE(set.remove_object(object, true, false));  // the creator sees an invalid object
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmcreate", 261}}));
}
