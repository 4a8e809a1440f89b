// Versioned data sets on a real cache: copy on write, closing, undo and redo,
// trimming, preview copies, deferred versioning and deletion, and the debug
// dump line for line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KorAssertionRecorder.h"
#include "KorCMCache.h"
#include "KorCMDataSet.h"
#include "KorJournalRecorder.h"

namespace {

// A one-integer versioned set drives these tests: VersionedThing is the set, ThingData one version
// of its contents, and each refers to the other, which is why the class is named before it is
// defined. A write goes through current_data_for_mod, which makes a version when a cache step is
// open. Undo codes tell the versions apart: negative while their step is open, positive once undo
// is enabled. Undo and redo then choose the current version by code, and trimming drops versions
// that can no longer be reached.
class VersionedThing;

struct ThingData : KorCMData<VersionedThing> {
  explicit ThingData(KorCMDataSet<ThingData>* set);
  ThingData(const ThingData& source, bool copy_contents);
  // Adds the value below the base's lines, indented to match the undo code line; the dump test
  // compares this text exactly.
  void print_debug(KorJournal& journal) const override {
    KorCMGeneralData::print_debug(journal);
    journal << "            value = " << value << korEndExpr;
  }
  int value = 0;
};

// Counted up by every VersionedThing destructor and never reset, so a test must sample it first
// and compare the difference.
int g_things_destroyed = 0;

class VersionedThing : public KorCMDataSet<ThingData> {
 public:
  explicit VersionedThing(KorCMCache* cache = nullptr, bool deferred = false) : KorCMDataSet(cache, deferred) {}
  ~VersionedThing() override { ++g_things_destroyed; }
  KorString get_type_name() const override { return KorString("VersionedThing"); }
  using KorCMDataSet::set_initialized;
  // Asking for the data to modify comes before the write, so in an open step the old value stays
  // behind in an older version.
  void set_value(int v) { current_data_for_mod()->value = v; }
  // Answers -1 when no version is current, so tests should store only values that cannot be
  // mistaken for it.
  int value() const { return current_data() ? current_data()->value : -1; }
  const ThingData* current() const { return current_data(); }
  // Forces the code of version i, which lets a test start from a version of any age without
  // running the steps before it.
  void set_code(int i, int code) { KorCMGeneralDataSet::set_undo_code(const_cast<ThingData*>(version(i)), code); }
  std::vector<int> codes() const {
    std::vector<int> all;
    for (int i = 0; i < n_versions(); ++i) all.push_back(get_undo_code(version(i)));
    return all;
  }
};

// Defined after VersionedThing because the downcast needs the complete class; it holds only as
// long as ThingData serves no other set type.
ThingData::ThingData(KorCMDataSet<ThingData>* set) : KorCMData(static_cast<VersionedThing*>(set)) {}
// The copy belongs to the source's owner; without copy_contents it starts again at 0.
ThingData::ThingData(const ThingData& source, bool copy_contents)
    : KorCMData(source.owner()), value(copy_contents ? source.value : 0) {}

}  // namespace

TEST(KorCMDataSet, WithoutCacheChangesGoIntoTheSingleVersion) {
  auto* thing = new VersionedThing();
  EXPECT_FALSE(thing->prepare_for_modification(true));
  thing->set_value(7);
  EXPECT_EQ(thing->n_versions(), 1);
  EXPECT_EQ(thing->value(), 7);
  const int destroyed = g_things_destroyed;
  // With true the thing survives and can still be used; the call with false destroys it at once,
  // as no cache defers it.
  thing->delete_object(true);
  EXPECT_EQ(g_things_destroyed, destroyed);
  thing->delete_object(false);
  EXPECT_EQ(g_things_destroyed, destroyed + 1);
}

TEST(KorCMDataSet, FirstChangeAtFiveOfAVersionAtThreeAndWhatFollows) {
  KorCMCache cache;
  auto* thing = new VersionedThing(&cache);
  // Makes the first version look as if it came from step 3, so that the change at step 5 leaves a
  // gap to undo into.
  thing->set_code(0, 3);
  const ThingData* original = thing->current();
  ASSERT_TRUE(cache.open_step(5));
  EXPECT_TRUE(thing->prepare_for_modification(true));
  EXPECT_EQ(thing->codes(), (std::vector<int>{3, -5}));
  EXPECT_EQ(thing->current(), original);  // still current, now the newest
  // A step versions a thing once: the second request finds the version of step 5 and adds none.
  EXPECT_FALSE(thing->prepare_for_modification(true));
  EXPECT_EQ(thing->n_versions(), 2);
  EXPECT_TRUE(cache.get_modification_flag());

  // False means success here. The open code -5 becomes 5, which makes the version a target for
  // undo and redo.
  EXPECT_FALSE(thing->enable_undo(5, 10));
  EXPECT_EQ(thing->codes(), (std::vector<int>{3, 5}));
  EXPECT_EQ(thing->current(), original);
  // The newest code not above 4 is 3, so version 0 becomes current; asking for 4 again changes
  // nothing and answers false.
  EXPECT_TRUE(thing->undo_redo(4));
  EXPECT_EQ(thing->current(), thing->version(0));
  EXPECT_FALSE(thing->undo_redo(4));
  EXPECT_TRUE(thing->undo_redo(2));  // below every code
  EXPECT_EQ(thing->current(), nullptr);
  EXPECT_FALSE(thing->is_valid());
  EXPECT_TRUE(thing->is_physically_deletable());
  cache.close_step();
}

// The three rows are a depth of zero, a negative code and a list without versions. The expected
// number is the source line of the assertion, so it must follow when that line moves.
TEST(KorCMDataSet, EnableUndoRefusesBadArgumentsWithLine247) {
  struct Row {
    int code, depth;
    bool empty;
  } rows[] = {{5, 0, false}, {-1, 10, false}, {5, 10, true}};
  KorCMCache cache;
  for (const Row& r : rows) {
    KorAssertionRecorder recorder;
    auto* thing = new VersionedThing(&cache);
    if (r.empty) {
      thing->set_code(0, 9);
      thing->enable_undo(1, 10);  // drops the only version: redo beyond 1
      ASSERT_EQ(thing->n_versions(), 0);
      // Drops anything the preparation reported, so that only the call under test counts.
      recorder.clear();
    }
    EXPECT_TRUE(thing->enable_undo(r.code, r.depth));
    // A refusal leaves no current version, even in the first two rows, where the thing still had
    // its first one.
    EXPECT_EQ(thing->current(), nullptr);
    EXPECT_EQ(recorder.stems_and_lines(), (std::vector<std::pair<std::string, int>>{{"korcmdataset_t", 247}}));
  }
}

TEST(KorCMDataSet, EmptyListRefusesChangesAndRemovalWithTheirLines) {
  KorCMCache cache;
  KorAssertionRecorder recorder;
  auto* thing = new VersionedThing(&cache);
  EXPECT_FALSE(thing->remove(10, 0));  // one version: no report
  EXPECT_TRUE(recorder.empty());
  thing->set_code(0, 9);
  thing->enable_undo(1, 10);
  ASSERT_EQ(thing->n_versions(), 0);
  recorder.clear();
  EXPECT_FALSE(thing->remove(10, 0));
  ASSERT_TRUE(cache.open_step(2));
  EXPECT_FALSE(thing->prepare_for_modification(true));  // no version to read: refused
  // The reports come in call order: the removal first, then the refused modification.
  EXPECT_EQ(recorder.stems_and_lines(),
            (std::vector<std::pair<std::string, int>>{{"korcmdataset_t", 208}, {"korcmdataset_t", 113}}));
  cache.close_step();
}

TEST(KorCMDataSet, DeferredSetMakesNoVersionsUntilInitialized) {
  KorCMCache cache;
  auto* thing = new VersionedThing(&cache, true);
  ASSERT_TRUE(cache.open_step(1));
  // The answer is true although no version is added, so only the count shows that versioning is
  // still deferred.
  EXPECT_TRUE(thing->prepare_for_modification(true));
  EXPECT_EQ(thing->n_versions(), 1);
  thing->set_initialized();
  EXPECT_TRUE(thing->prepare_for_modification(true));
  EXPECT_EQ(thing->n_versions(), 2);
  cache.close_step();
}

TEST(KorCMDataSet, GlobalSwitchStopsVersioning) {
  KorCMCache cache;
  auto* thing = new VersionedThing(&cache);
  ASSERT_TRUE(cache.open_step(1));
  const bool was = KorDMDataSet::prepare_for_modification_disabled_;
  // The switch is static and affects every data set. An ASSERT before it is restored could leave
  // the test early and keep versioning off for later tests.
  KorDMDataSet::prepare_for_modification_disabled_ = true;
  EXPECT_FALSE(thing->prepare_for_modification(true));
  KorDMDataSet::prepare_for_modification_disabled_ = was;
  EXPECT_EQ(thing->n_versions(), 1);
  cache.close_step();
}

TEST(KorCMDataSet, DeletionUnderCacheIsDeferredAndUndoable) {
  KorCMCache cache;
  auto* thing = new VersionedThing(&cache);
  ASSERT_TRUE(cache.open_step(1));
  thing->set_value(4);
  ASSERT_TRUE(cache.close_step());
  ASSERT_TRUE(cache.open_step(2));
  // The pointer stays usable after this call because the cache keeps the thing for undo; it
  // dangles only after the removal below.
  thing->delete_object(false);
  EXPECT_FALSE(thing->is_valid());
  EXPECT_FALSE(thing->is_physically_deletable());  // older versions remain
  ASSERT_TRUE(cache.close_step());
  ASSERT_TRUE(cache.undo_redo(1));
  EXPECT_TRUE(thing->is_valid());
  EXPECT_EQ(thing->value(), 4);
  ASSERT_TRUE(cache.undo_redo(2));
  EXPECT_FALSE(thing->is_valid());
  const int destroyed = g_things_destroyed;
  ASSERT_TRUE(cache.remove(1, -1));  // no undo before the deletion any more
  EXPECT_EQ(g_things_destroyed, destroyed + 1);
}

TEST(KorCMDataSet, PreviewCopyKeepsTheStateBeforeThePreview) {
  KorCMCache cache;
  auto* thing = new VersionedThing(&cache);
  ASSERT_TRUE(cache.open_step(1));
  thing->set_value(1);
  ASSERT_TRUE(cache.close_step());
  ASSERT_TRUE(cache.open_step(2));
  cache.set_preview_mode(true);
  thing->set_value(50);  // changes current in place, the preview copy keeps 1
  ASSERT_NE(thing->preview_data(), nullptr);
  EXPECT_EQ(thing->preview_data()->value, 1);
  EXPECT_EQ(thing->value(), 50);
  // Undoes on the thing alone, not through the cache: the preview copy's 1 is current again and
  // the copy is gone.
  EXPECT_TRUE(thing->undo_redo(1));  // the previewed change is undone
  EXPECT_EQ(thing->preview_data(), nullptr);
  EXPECT_EQ(thing->value(), 1);
  thing->set_value(60);
  EXPECT_FALSE(thing->enable_undo(1, 10));  // enabling keeps the previewed change
  EXPECT_EQ(thing->value(), 60);
  cache.set_preview_mode(false);
  cache.close_step();
}

TEST(KorCMDataSet, PrintDebugWritesTheVersionsLineForLine) {
  KorCMCache cache;
  auto* thing = new VersionedThing(&cache);
  ASSERT_TRUE(cache.open_step(1));
  thing->set_value(8);
  KorJournalRecorder journal;
  thing->print_debug(journal, nullptr);
  const std::vector<std::string> expected = {
      "    type = VersionedThing",
      "    has no preview data",
      "    number of data = 2",
      "    data[0]",
      "        undo code = 0, active = 1",
      "            value = 0",
      "    data[1] --> is current data",
      "        undo code = -1, active = 1",
      "            value = 8",
  };
  EXPECT_EQ(journal.lines(), expected);
  journal.clear();
  const KorString name("given");
  // Preview starts after step 1 has made its version. The 9 of step 2 therefore overwrites data[1]
  // in place, the count stays at 2, and the preview copy keeps the 8 with code 1.
  cache.set_preview_mode(true);
  ASSERT_TRUE(cache.close_step());
  ASSERT_TRUE(cache.open_step(2));
  thing->set_value(9);
  thing->print_debug(journal, &name);
  const std::vector<std::string> with_preview = {
      "    type = given",
      "    has preview data",
      "        undo code = 1, active = 1",
      "            value = 8",
      "    number of data = 2",
      "    data[0]",
      "        undo code = 0, active = 1",
      "            value = 0",
      "    data[1] --> is current data",
      "        undo code = 1, active = 1",
      "            value = 9",
  };
  EXPECT_EQ(journal.lines(), with_preview);
  cache.set_preview_mode(false);
  cache.close_step();
}

TEST(KorCMDataSet, CacheDestroysEveryThingLeftAtItsEnd) {
  const int destroyed = g_things_destroyed;
  {
    KorCMCache cache;
    // Nobody keeps these pointers: the cache alone ends both things when its scope closes.
    new VersionedThing(&cache);
    new VersionedThing(&cache);
  }
  EXPECT_EQ(g_things_destroyed, destroyed + 2);
}
