// Version lists of the engine's own objects under the undo cache: copy on
// write, closing, undo and redo, trimming, the global switch and refusals.
#include <gtest/gtest.h>

#include "KorAssertionRecorder.h"
#include "KorCMCache.h"
#include "KorDMUndoRedo.h"

namespace {

struct UndoValueData : KorDMData {
  int value = 0;
  KorDMData* clone(bool copy_contents) const override {
    auto* copy = new UndoValueData();
    if (copy_contents) copy->value = value;
    return copy;
  }
};

int value_of(const KorDMData* d) {
  return d ? static_cast<const UndoValueData*>(d)->value : -999;
}

// An engine object around a version list, driven by the cache.
class UndoValueOwner : public KorDMUndoRedo {
 public:
  UndoValueOwner() : list_(new UndoValueData(), this, false) {}
  KorDMDataSet& list() { return list_; }
  bool enable_undo(int code, int depth) override { return list_.enable_undo(code, depth) != nullptr; }
  bool undo_redo(int code) override { return list_.undo_redo(code) != nullptr; }
  bool prepare_for_modification(bool keep) override { return list_.prepare_for_modification(keep) != nullptr; }
  void delete_object() override {}
  bool is_physically_deletable() const override { return false; }
  bool is_valid() const override { return list_.current() != nullptr; }

 private:
  KorDMDataSet list_;
};

// Sets the value through the copy on write, as every writer does.
void write_value(KorDMDataSet& list, int value) {
  static_cast<UndoValueData*>(list.prepare_for_modification(true))->value = value;
}

}  // namespace

TEST(KorDMDataSet, WithoutCacheChangesGoIntoTheOnlyVersion) {
  KorDMDataSet list(new UndoValueData(), nullptr, false);
  write_value(list, 4);
  write_value(list, 5);
  EXPECT_EQ(list.count(), 1u);
  EXPECT_EQ(value_of(list.current()), 5);
}

TEST(KorDMDataSet, StepsOpenCloseUndoAndRedo) {
  KorCMCache cache;
  UndoValueOwner owner;
  KorDMDataSet& list = owner.list();
  EXPECT_EQ(list.current()->get_undo_code(), 0);  // built outside a step at code 0
  KorDMData* first = list.current();

  ASSERT_TRUE(cache.open_step(1));
  write_value(list, 10);
  // The object that was current stays current (and is the one changed);
  // a copy of the old state takes its former place.
  EXPECT_EQ(list.current(), first);
  ASSERT_EQ(list.count(), 2u);
  EXPECT_EQ(value_of(list.version(0)), 0);
  EXPECT_EQ(list.current()->get_undo_code(), -1);
  write_value(list, 11);  // a second change in the same step makes no version
  EXPECT_EQ(list.count(), 2u);
  ASSERT_TRUE(cache.close_step());
  EXPECT_EQ(list.current()->get_undo_code(), 1);

  ASSERT_TRUE(cache.open_step(2));
  write_value(list, 20);
  ASSERT_TRUE(cache.close_step());
  ASSERT_EQ(list.count(), 3u);

  const int expected[] = {0, 11, 20};
  for (int code : {1, 0, 2, 1}) {
    ASSERT_TRUE(cache.undo_redo(code));
    EXPECT_EQ(value_of(list.current()), expected[code]) << code;
  }
  // A new step after an undo replaces the redo branch.
  ASSERT_TRUE(cache.open_step(3));
  EXPECT_EQ(list.count(), 2u);
  write_value(list, 30);
  ASSERT_TRUE(cache.close_step());
  ASSERT_TRUE(cache.undo_redo(1));
  EXPECT_EQ(value_of(list.current()), 11);
  ASSERT_TRUE(cache.undo_redo(3));
  EXPECT_EQ(value_of(list.current()), 30);
}

TEST(KorDMDataSet, DepthDropsVersionsOlderThanTheLimitButKeepsTheOneCurrentThere) {
  KorCMCache cache;
  UndoValueOwner owner;
  KorDMDataSet& list = owner.list();
  for (int code = 1; code <= 5; ++code) {
    ASSERT_TRUE(cache.open_step(code));
    write_value(list, code * 10);
    ASSERT_TRUE(cache.close_step(2));
  }
  // Limit 5 - 2 = 3: versions 3, 4 and 5 stay.
  ASSERT_EQ(list.count(), 3u);
  EXPECT_EQ(list.version(0)->get_undo_code(), 3);
  EXPECT_TRUE(list.remove(4, 3));
  ASSERT_EQ(list.count(), 2u);
  EXPECT_EQ(list.version(0)->get_undo_code(), 3);
  EXPECT_FALSE(list.remove(2, 1));
}

TEST(KorDMDataSet, GlobalSwitchStopsVersioning) {
  KorCMCache cache;
  UndoValueOwner owner;
  KorDMDataSet& list = owner.list();
  ASSERT_TRUE(cache.open_step(1));
  const bool was = KorDMDataSet::prepare_for_modification_disabled_;
  KorDMDataSet::prepare_for_modification_disabled_ = true;
  write_value(list, 3);
  KorDMDataSet::prepare_for_modification_disabled_ = was;
  EXPECT_EQ(list.count(), 1u);
  EXPECT_EQ(value_of(list.current()), 3);
  cache.close_step();
}

TEST(KorDMDataSet, BadEnableAndEmptyListReport) {
  KorAssertionRecorder recorder;
  KorDMDataSet list(new UndoValueData(), nullptr, false);
  EXPECT_EQ(list.enable_undo(-1, 5), nullptr);
  EXPECT_EQ(list.enable_undo(3, 0), nullptr);
  EXPECT_EQ(recorder.count_of("kordmdataset", 247), 2u);
  KorDMDataSet empty(nullptr, nullptr, false);
  EXPECT_EQ(empty.prepare_for_modification(true), nullptr);
  EXPECT_TRUE(recorder.contains("kordmdataset", 113));
}

TEST(KorCMCache, StepProtocolRefusesCallsOutOfOrder) {
  KorCMCache cache;
  EXPECT_FALSE(cache.close_step());
  EXPECT_FALSE(cache.undo_redo(1));  // nothing closed yet
  EXPECT_TRUE(cache.open_step(1));
  EXPECT_TRUE(cache.get_prepare_for_modification_mode());
  EXPECT_EQ(KorDMUndoRedo::get_current_undo_code(), 1);
  EXPECT_FALSE(cache.open_step(2));
  EXPECT_FALSE(cache.undo_redo(0));
  EXPECT_FALSE(cache.remove(1, 0));
  EXPECT_TRUE(cache.close_step());
  EXPECT_FALSE(cache.get_prepare_for_modification_mode());
  EXPECT_FALSE(cache.open_step(1));  // codes rise
  EXPECT_TRUE(cache.undo_redo(0));
  EXPECT_EQ(cache.get_current_undo_code(), 0);
  EXPECT_FALSE(cache.undo_redo(2));
}

TEST(KorDMRCObj, CountNeverDropsBelowZero) {
  KorAssertionRecorder recorder;
  KorDMRCObj object;
  EXPECT_EQ(object.add_ref(), 1);
  EXPECT_EQ(object.remove_ref(), 0);
  EXPECT_EQ(object.remove_ref(), 0);
  EXPECT_TRUE(recorder.contains("kordmrcobj", 31));
}
