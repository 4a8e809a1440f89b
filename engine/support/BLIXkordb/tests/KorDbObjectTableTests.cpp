// Tests of the database object table: lookups, the active entry, changes
// forwarded to the database, resizing, assignment and the slot iterator.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KorAssertionRecorder.h"
#include "KorDbFakes.h"

namespace {

// Checks a table whose slots hold item keys for objects kept in a database, using a fake database
// that logs calls and can be told to refuse them. Many tests fill the fixture's table, change it,
// then compare slot numbers, the active entry, the logged calls and the number of live keys, which
// shows who deletes what. Where bad input is passed on purpose, a recorder collects the reports so
// that their order and numbers can be compared too.
constexpr std::uint32_t kNo = KorDbObjectTable::kNoIndex;

using Hooks = std::vector<std::pair<std::string, int>>;

// A resizable table over a fake database holding `names.size()` items, one
// slot each, in order; an empty name leaves an empty slot.
class KorDbTableTest : public ::testing::Test {
 protected:
  // Builds the slots from left to right: fill({"a", "", "b"}) gives slot 0 with value 0, an empty
  // slot 1 and slot 2 with value 2, since a content carries its slot number. A failed ASSERT
  // returns from fill alone; the calling test goes on.
  void fill(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      if (name.empty()) {
        const std::uint32_t size = table.size();
        // Growing answers false even when it works, so the result is not checked.
        table.resize(size + 1);
        continue;
      }
      FakeContent content(static_cast<int>(table.size()));
      db.add_without_key = false;
      ASSERT_TRUE(table.append_entry(content));
      // append_entry takes no name, so the new key is read back from the last slot and the item is
      // named in the database directly.
      const auto* key = static_cast<const FakeItemKey*>(table.get_itemkey_by_index(table.size() - 1));
      ASSERT_TRUE(db.set_name(key, KorString(name)).ok());
    }
    // Drops the calls made while filling, so a test sees just its own.
    db.calls.clear();
  }
  // Gives -1 for an empty slot and for an index past the end, because the key lookup answers null
  // for both.
  int id_at(std::uint32_t index) const {
    const auto* key = static_cast<const FakeItemKey*>(table.get_itemkey_by_index(index));
    return key ? key->id() : -1;
  }

  // Declared before the table, which is given its address: members are destroyed in reverse order,
  // so the database outlives the table.
  FakeDb db;
  ResizableTable table{&db, "Layers"};
};

// ---- Construction and plain queries

TEST(KorDbObjectTableBasics, ConstructorsStartEmpty) {
  FakeDb db;
  KorDbObjectTable plain;
  KorDbObjectTable with_db(&db);
  KorDbObjectTable named(&db, "Layers");
  for (const KorDbObjectTable* t : {&plain, &with_db, &named}) {
    EXPECT_EQ(t->size(), 0u);
    EXPECT_EQ(t->n_valid_entries(), 0u);
    EXPECT_EQ(t->get_table_key(), nullptr);
    EXPECT_EQ(t->get_variable_table_offset(), 0u);
    EXPECT_EQ(t->get_active_entry_index(), kNo);
    // Spells the constant out as 2^32 - 2, one below the largest 32-bit value; the dumps print
    // this number when no entry is active.
    EXPECT_EQ(t->get_active_entry_index(), 4294967294u);
  }
  EXPECT_EQ(plain.get_db_obj(), nullptr);
  EXPECT_EQ(with_db.get_db_obj(), &db);
  EXPECT_TRUE(with_db.get_name().is_empty());
  EXPECT_EQ(named.get_name(), "Layers");
}

TEST(KorDbObjectTableBasics, TableWithoutDatabaseAnswersNeutrally) {
  KorDbObjectTable table(nullptr, "T");
  // Growing needs no database.
  table.resize(3);
  EXPECT_EQ(table.size(), 3u);
  EXPECT_EQ(table.get_index_by_name("a"), kNo);
  EXPECT_EQ(table.get_index_by_name(KorString("")), kNo);
  KorString name("old");
  EXPECT_FALSE(table.get_name_by_index(0, name));
  // The output string is cleared on failure, whereas list_by_name below leaves the caller's array
  // as it was.
  EXPECT_TRUE(name.is_empty());
  KorArray<KorString> names;
  names.append("kept");
  EXPECT_FALSE(table.list_by_name(names));
  EXPECT_EQ(names.size(), 1u);
  // Slot 0 is empty, yet the answer is false; with a database, deleting an empty slot answers
  // true.
  EXPECT_FALSE(table.delete_entry(0));
  EXPECT_FALSE(table.erase_entry(0));
  FakeContent content;
  EXPECT_FALSE(table.append_entry(content));
  EXPECT_FALSE(table.rename_entry(0, "x"));
  EXPECT_FALSE(table.replace_entry(0, content));
  KorObject* object = &content;
  EXPECT_FALSE(table.get_entry(0, object));
  EXPECT_EQ(object, nullptr);
}

TEST(KorDbObjectTableBasics, DefaultTableIsNotResizable) {
  FakeDb db;
  KorDbObjectTable table(&db);
  FakeContent content;
  EXPECT_FALSE(table.append_entry(content));
  // The table refuses before asking the database, so no call is logged.
  EXPECT_TRUE(db.calls.empty());
  EXPECT_EQ(table.size(), 0u);
}

TEST_F(KorDbTableTest, AppendStoresBelowTheTableKeyAndKeepsTheKey) {
  FakeDb own_db;
  ResizableTable keyed(&own_db, "T", own_db.make_item("table"));
  FakeContent content(7);
  ASSERT_TRUE(keyed.append_entry(content));
  ASSERT_TRUE(keyed.append_entry(content));
  EXPECT_EQ(keyed.size(), 2u);
  EXPECT_EQ(keyed.n_valid_entries(), 2u);
  // The table key is the first item made in own_db and has id 0, so both appends name 0 as their
  // parent. Without a table key the parent is logged as -1.
  EXPECT_EQ(own_db.add_parents, (std::vector<int>{0, 0}));
  // The table without a key stores at the top.
  ASSERT_TRUE(table.append_entry(content));
  EXPECT_EQ(db.add_parents, (std::vector<int>{-1}));
}

TEST_F(KorDbTableTest, AppendFailuresLeaveNoKeyBehind) {
  FakeContent content;
  const int live = FakeItemKey::live;
  // Covers two ways to fail: first the database refuses yet still returns a key, which the table
  // has to delete; later it no longer refuses but returns no key. Both answer false and add no
  // slot.
  db.refuse_add = true;
  db.hand_out_key_on_add_failure = true;
  EXPECT_FALSE(table.append_entry(content));
  EXPECT_EQ(FakeItemKey::live, live);  // the handed-out key was deleted
  db.refuse_add = false;
  db.add_without_key = true;
  EXPECT_FALSE(table.append_entry(content));
  EXPECT_EQ(table.size(), 0u);
}

TEST_F(KorDbTableTest, LookupsByIndexNameAndKey) {
  fill({"a", "", "b", "a"});
  EXPECT_EQ(table.size(), 4u);
  EXPECT_EQ(table.n_valid_entries(), 3u);
  // An index is valid when it lies below the size; an entry is valid when its slot also holds a
  // key. Slot 1 passes the first test and fails the second.
  EXPECT_TRUE(table.is_index_valid(1));
  EXPECT_FALSE(table.is_entry_valid(1));
  EXPECT_TRUE(table.is_entry_valid(2));
  EXPECT_FALSE(table.is_index_valid(4));
  EXPECT_FALSE(table.is_entry_valid(4));
  EXPECT_EQ(table.get_itemkey_by_index(1), nullptr);
  EXPECT_EQ(table.get_itemkey_by_index(99), nullptr);

  // Two entries are named "a", in slots 0 and 3; the lower index is returned.
  EXPECT_EQ(table.get_index_by_name("a"), 0u);
  EXPECT_EQ(table.get_index_by_name(KorString("b")), 2u);
  EXPECT_EQ(table.get_index_by_name("zz"), kNo);

  KorString name;
  EXPECT_TRUE(table.get_name_by_index(2, name));
  EXPECT_EQ(name, "b");
  EXPECT_FALSE(table.get_name_by_index(1, name));
  EXPECT_TRUE(name.is_empty());
  EXPECT_FALSE(table.get_name_by_index(7, name));

  KorArray<KorString> names;
  ASSERT_TRUE(table.list_by_name(names));
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "a");
  EXPECT_EQ(names[1], "b");
  EXPECT_EQ(names[2], "a");
  KorArray<std::uint32_t> indices;
  // The 42 is missing from the result below, because the list is replaced and not extended.
  indices.append(42);
  table.list_by_valid_indices(indices);
  EXPECT_EQ(indices, (KorArray<std::uint32_t>{0, 2, 3}));

  // Keys compare through is_same_key; the lowest index wins, empty slots are
  // skipped.
  FakeItemKey same_as_third(id_at(3));
  EXPECT_EQ(table.get_index_by_itemkey(&same_as_third), 3u);
  FakeItemKey unknown(12345);
  EXPECT_EQ(table.get_index_by_itemkey(&unknown), kNo);
}

TEST_F(KorDbTableTest, BadInputIsReportedAndAnsweredNeutrally) {
  fill({"a"});
  KorAssertionRecorder hook;
  // The three bad calls report once each and then return the neutral answer. The list below fixes
  // the order: the null key gives 102, the two null names give 101.
  EXPECT_EQ(table.get_index_by_itemkey(nullptr), kNo);
  EXPECT_EQ(table.get_index_by_name(static_cast<const char*>(nullptr)), kNo);
  EXPECT_FALSE(table.set_name(static_cast<const char*>(nullptr)));
  EXPECT_EQ(table.get_name(), "Layers");
  EXPECT_EQ(hook.stems_and_lines(),
            (Hooks{{"kordbobjecttable", 102}, {"kordbobjecttable", 101}, {"kordbobjecttable", 101}}));
}

TEST_F(KorDbTableTest, GetEntryHandsOutTheDatabasesObject) {
  fill({"a", ""});
  KorObject* object = nullptr;
  ASSERT_TRUE(table.get_entry(0, object));
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(static_cast<FakeContent*>(object)->value(), 0);
  // The object handed out belongs to the caller. After this the pointer dangles until the next
  // get_entry overwrites it with null, which it does although that call fails.
  delete object;
  EXPECT_FALSE(table.get_entry(1, object));
  EXPECT_EQ(object, nullptr);
  EXPECT_FALSE(table.get_entry(2, object));

  // A refused request never leaves an object with the caller.
  const int live = FakeContent::live;
  // The fake now fails but still hands out an object. The table has to delete it and null the
  // pointer, otherwise the live count would rise for an object the caller was told it did not get.
  db.refuse_get = true;
  db.hand_out_on_get_failure = true;
  object = nullptr;
  EXPECT_FALSE(table.get_entry(0, object));
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(FakeContent::live, live);
}

// ---- Names

TEST_F(KorDbTableTest, SetNameRenamesTheTablesItemWhenThereIsOne) {
  EXPECT_TRUE(table.set_name("Other"));
  EXPECT_EQ(table.get_name(), "Other");
  // This table has no key, so its name is purely local and no call reaches the database.
  EXPECT_TRUE(db.calls.empty());

  FakeItemKey* table_key = db.make_item("old");
  ResizableTable keyed(&db, "T", table_key);
  EXPECT_TRUE(keyed.set_name(KorString("Renamed")));
  EXPECT_EQ(db.item(table_key->id()).name, "Renamed");
  // After a refusal the two names differ: the table says "Refused" while its item stays "Renamed".
  // The false result is the caller's sign of this.
  db.refuse_rename = true;
  EXPECT_FALSE(keyed.set_name("Refused"));
  EXPECT_EQ(keyed.get_name(), "Refused");  // the local name changes anyway
  EXPECT_EQ(db.item(table_key->id()).name, "Renamed");
  // The non-const getter returns a reference, so this write changes the name without going through
  // set_name.
  keyed.get_name() = "Direct";
  EXPECT_EQ(static_cast<const KorDbObjectTable&>(keyed).get_name(), "Direct");
}

TEST_F(KorDbTableTest, RenameAndReplaceForwardToTheDatabase) {
  fill({"a", ""});
  EXPECT_TRUE(table.rename_entry(0, "z"));
  EXPECT_EQ(table.get_index_by_name("z"), 0u);
  FakeContent content(55);
  EXPECT_TRUE(table.replace_entry(0, content));
  EXPECT_EQ(db.item(id_at(0)).value, 55);
  // The next three calls fail although the database is not refusing anything yet: slot 1 has no
  // key, and index 2 is past the end.
  EXPECT_FALSE(table.rename_entry(1, "empty slot"));
  EXPECT_FALSE(table.replace_entry(1, content));
  EXPECT_FALSE(table.rename_entry(2, "beyond"));
  db.refuse_rename = true;
  db.refuse_replace = true;
  EXPECT_FALSE(table.rename_entry(0, "y"));
  EXPECT_FALSE(table.replace_entry(0, content));
}

// ---- Offset and active entry

TEST_F(KorDbTableTest, OffsetAcceptsUpToTheSize) {
  fill({"a", "b"});
  // The offset may equal the size: with two slots, 0 to 2 are accepted, while 3 is refused and the
  // old value stays.
  EXPECT_TRUE(table.set_variable_table_offset(2));
  EXPECT_EQ(table.get_variable_table_offset(), 2u);
  EXPECT_FALSE(table.set_variable_table_offset(3));
  EXPECT_EQ(table.get_variable_table_offset(), 2u);
  EXPECT_TRUE(table.set_variable_table_offset(0));
}

TEST_F(KorDbTableTest, ActiveEntry) {
  fill({"a", ""});
  EXPECT_TRUE(table.set_active_entry(1));  // an empty slot may be active
  EXPECT_EQ(table.get_active_entry_index(), 1u);
  EXPECT_FALSE(table.set_active_entry(2));
  // kNo cannot be passed in as an index; reset_active_entry is the way to clear the mark.
  EXPECT_FALSE(table.set_active_entry(kNo));
  EXPECT_EQ(table.get_active_entry_index(), 1u);
  EXPECT_TRUE(table.reset_active_entry());
  EXPECT_EQ(table.get_active_entry_index(), kNo);
}

// ---- Delete and erase

TEST_F(KorDbTableTest, DeleteKeepsTheSlotEraseDropsIt) {
  // The slots go from a, b, c to a, empty, c after delete_entry(1), to empty, c after
  // erase_entry(0), and to c alone after remove_entry(0). The active mark follows c from 2 to 1 to
  // 0.
  fill({"a", "b", "c"});
  const int live = FakeItemKey::live;
  const int c_id = id_at(2);
  ASSERT_TRUE(table.set_active_entry(2));

  ASSERT_TRUE(table.delete_entry(1));
  EXPECT_EQ(table.size(), 3u);
  EXPECT_FALSE(table.is_entry_valid(1));
  // Emptying a slot deletes its key, so one fewer is alive.
  EXPECT_EQ(FakeItemKey::live, live - 1);
  EXPECT_EQ(db.calls, (std::vector<std::string>{"delete_item"}));
  EXPECT_TRUE(table.delete_entry(1));  // an empty slot: true at once
  EXPECT_EQ(db.calls.size(), 1u);

  ASSERT_TRUE(table.erase_entry(0));
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(id_at(1), c_id);
  EXPECT_EQ(table.get_active_entry_index(), 1u);  // follows its entry
  EXPECT_EQ(table.get_index_by_name("c"), 1u);
  // Index 2 was valid before the erase. With two slots left it is out of range, which answers
  // false, unlike an empty slot.
  EXPECT_FALSE(table.delete_entry(2));
  EXPECT_TRUE(table.remove_entry(0));
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table.get_active_entry_index(), 0u);
}

TEST_F(KorDbTableTest, ErasingTheActiveEntryResetsIt) {
  fill({"a", "b"});
  ASSERT_TRUE(table.set_active_entry(0));
  ASSERT_TRUE(table.erase_entry(0));
  // Entry b has moved into slot 0, but the mark is not passed on to it.
  EXPECT_EQ(table.get_active_entry_index(), kNo);
}

TEST_F(KorDbTableTest, RefusedDeletionKeepsTheSlotButLosesTheActiveMark) {
  fill({"a", "b"});
  db.refuse_delete.insert(id_at(1));
  ASSERT_TRUE(table.set_active_entry(1));
  // The active mark is cleared even though the deletion fails, so a caller who still wants it has
  // to set it again.
  EXPECT_FALSE(table.delete_entry(1));
  EXPECT_TRUE(table.is_entry_valid(1));
  EXPECT_EQ(table.get_active_entry_index(), kNo);
  EXPECT_FALSE(table.erase_entry(1));
  EXPECT_EQ(table.size(), 2u);
}

// ---- Resize

TEST_F(KorDbTableTest, ResizeGrowsWithEmptySlotsAndAnswersFalse) {
  fill({"a"});
  // False comes back although the new size is reached, and again when the size is unchanged, so
  // growth has to be checked through size() and not through the result.
  EXPECT_FALSE(table.resize(4));
  EXPECT_EQ(table.size(), 4u);
  EXPECT_EQ(table.n_valid_entries(), 1u);
  EXPECT_FALSE(table.resize(4));
  EXPECT_EQ(table.size(), 4u);
}

TEST_F(KorDbTableTest, ResizeDownErasesFromTheEnd) {
  fill({"a", "b", "c", "d"});
  db.refuse_delete.insert(id_at(2));
  db.calls.clear();
  // Works from the end: slot 3 is deleted, slot 2 is refused, slot 1 is deleted. The refusal does
  // not stop the run, hence three calls, and c moves down to slot 1. The size ends at 2 although 1
  // was asked for.
  EXPECT_FALSE(table.resize(1));
  // Slot 2 could not be erased and stays; 3 and 1 went.
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(table.get_index_by_name("a"), 0u);
  EXPECT_EQ(table.get_index_by_name("c"), 1u);
  EXPECT_EQ(db.calls, (std::vector<std::string>{"delete_item", "delete_item", "delete_item"}));
}

TEST_F(KorDbTableTest, ResizeToZeroKeepsWhatCouldNotBeDeleted) {
  fill({"a", "", "b", "c"});
  const int b_id = id_at(2);
  db.refuse_delete.insert(b_id);
  ASSERT_TRUE(table.set_active_entry(3));
  const int live = FakeItemKey::live;
  // The keys of a and c are deleted, the empty slot had none, and b survives and moves from slot 2
  // to slot 0. So the live count falls by 2, and the mark on c is reset.
  EXPECT_FALSE(table.resize(0));
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(id_at(0), b_id);
  EXPECT_TRUE(db.has_item(b_id));
  EXPECT_EQ(FakeItemKey::live, live - 2);
  EXPECT_EQ(table.get_active_entry_index(), kNo);
  // Once the database agrees, the table empties.
  db.refuse_delete.clear();
  table.resize(0);
  EXPECT_EQ(table.size(), 0u);
  EXPECT_FALSE(db.has_item(b_id));
}

TEST_F(KorDbTableTest, AbsurdSizesAreRefused) {
  fill({"a"});
  KorAssertionRecorder hook;
  // These three sizes raise report 103 and leave the table as it was, while kMaxSize itself is
  // accepted. The full table then refuses an append with report 104.
  EXPECT_FALSE(table.resize(0xFFFFFFFFu));
  EXPECT_FALSE(table.resize(kNo));
  EXPECT_FALSE(table.resize(KorDbObjectTable::kMaxSize + 1));
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(hook.count_of("kordbobjecttable", 103), 3u);
  table.resize(KorDbObjectTable::kMaxSize);
  EXPECT_EQ(table.size(), KorDbObjectTable::kMaxSize);
  FakeContent content;
  EXPECT_FALSE(table.append_entry(content));
  EXPECT_EQ(hook.count_of("kordbobjecttable", 104), 1u);
  EXPECT_EQ(table.size(), KorDbObjectTable::kMaxSize);
}

// ---- Assignment and copying

TEST_F(KorDbTableTest, AssignmentGivesTheTargetItsOwnKeys) {
  fill({"a", "", "b"});
  ASSERT_TRUE(table.set_active_entry(2));
  ASSERT_TRUE(table.set_variable_table_offset(1));
  // Taken before the target exists. The target's own table key and entry key are gone after the
  // assignment, which leaves its two clones for slots 0 and 2, hence live + 2 below.
  const int live = FakeItemKey::live;
  {
    FakeDb other_db;
    ResizableTable target(&other_db, "Old", other_db.make_item("t"));
    FakeContent content;
    ASSERT_TRUE(target.append_entry(content));
    target = table;
    EXPECT_EQ(FakeItemKey::live, live + 2);  // the target's own copies
    EXPECT_EQ(target.get_name(), "Layers");
    // The target switches to the source's database, since its new keys refer to items there.
    EXPECT_EQ(target.get_db_obj(), &db);
    EXPECT_EQ(target.size(), 3u);
    EXPECT_EQ(target.get_active_entry_index(), 2u);
    EXPECT_EQ(target.get_variable_table_offset(), 1u);
    EXPECT_EQ(target.get_table_key(), nullptr);
    EXPECT_TRUE(target.resizable());
    for (std::uint32_t i = 0; i < 3; ++i) {
      const KorDbItemKey* mine = target.get_itemkey_by_index(i);
      const KorDbItemKey* theirs = table.get_itemkey_by_index(i);
      if (!theirs) {
        EXPECT_EQ(mine, nullptr);
        continue;
      }
      ASSERT_NE(mine, nullptr);
      // The keys are different objects that compare as the same key, so either table can delete
      // its own without touching the other's.
      EXPECT_NE(mine, theirs);
      EXPECT_TRUE(mine->is_same_key(theirs));
    }
    EXPECT_EQ(target.get_index_by_name("b"), 2u);
  }
  // The target deleted only its own keys: the source's still work.
  EXPECT_EQ(FakeItemKey::live, live);
  EXPECT_EQ(table.get_index_by_name("b"), 2u);
  EXPECT_TRUE(table.delete_entry(0));
}

TEST_F(KorDbTableTest, AssignmentCopiesTheTableKey) {
  FakeItemKey* key = db.make_item("table");
  ResizableTable keyed(&db, "T", key);
  KorDbObjectTable target;
  target = keyed;
  ASSERT_NE(target.get_table_key(), nullptr);
  // The table key is cloned like the slot keys, so the two tables do not share one object.
  EXPECT_NE(target.get_table_key(), key);
  EXPECT_TRUE(target.get_table_key()->is_same_key(key));
}

TEST_F(KorDbTableTest, AssignmentWithKeysThatCannotBeCloned) {
  FakeContent content;
  ASSERT_TRUE(table.append_entry(content));
  table.resize(2);
  // Replace the table's keys with misbehaving ones through a derived table.
  struct Table : ResizableTable {
    // The table takes ownership of the key it is given and deletes it; the live counts in the loop
    // below depend on this.
    explicit Table(KorDbObj* db) : ResizableTable(db, "bad", new FakeItemKey(1, FakeItemKey::CloneNull)) {}
  };
  FakeDb own_db;
  Table bad(&own_db);
  KorAssertionRecorder hook;
  KorDbObjectTable target;
  // A table key that cannot be cloned does not stop the assignment: the target ends up without
  // one, and a single report is raised.
  target = bad;
  EXPECT_EQ(target.get_table_key(), nullptr);
  EXPECT_EQ(hook.stems_and_lines(), (Hooks{{"kordbobjecttable", 105}}));

  for (FakeItemKey::CloneMode mode : {FakeItemKey::CloneSelf, FakeItemKey::CloneWrongType}) {
    // Starts each pass with an empty record, so the single expected report belongs to this mode.
    hook.clear();
    const int live_keys = FakeItemKey::live;
    const int live_contents = FakeContent::live;
    {
      struct Odd : ResizableTable {
        Odd(KorDbObj* db, FakeItemKey::CloneMode m) : ResizableTable(db, "odd", new FakeItemKey(2, m)) {}
      } odd(&own_db, mode);
      KorDbObjectTable copy;
      copy = odd;
      EXPECT_EQ(copy.get_table_key(), nullptr);
    }
    EXPECT_EQ(hook.stems_and_lines(), (Hooks{{"kordbobjecttable", 105}}));
    // Both tables of the inner block are destroyed by now. Equal counts mean that nothing clone
    // returned was left behind and that the source's key was deleted once, not by both tables.
    EXPECT_EQ(FakeItemKey::live, live_keys);
    EXPECT_EQ(FakeContent::live, live_contents);
  }
}

TEST_F(KorDbTableTest, SelfAssignmentChangesNothing) {
  fill({"a", "b"});
  const KorDbItemKey* first = table.get_itemkey_by_index(0);
  const int live = FakeItemKey::live;
  // Both references name the fixture's table, so the assignment receives itself as its source.
  // Releasing the old keys and cloning would replace the object in slot 0, which the pointer
  // comparison below would show.
  KorDbObjectTable& base = table;
  const KorDbObjectTable& alias = table;
  base = alias;
  EXPECT_EQ(table.get_itemkey_by_index(0), first);
  EXPECT_EQ(FakeItemKey::live, live);
  EXPECT_EQ(table.size(), 2u);
}

TEST_F(KorDbTableTest, ProtectedCopyMakesAnEmptyTable) {
  fill({"a"});
  // Copy construction takes over neither slots, name nor database, unlike assignment. Code that
  // needs the contents has to assign.
  ResizableTable copy(table);
  EXPECT_EQ(copy.size(), 0u);
  EXPECT_EQ(copy.get_db_obj(), nullptr);
  EXPECT_TRUE(copy.get_name().is_empty());
  // The double negation passes when the active index equals kNo.
  EXPECT_FALSE(static_cast<const KorDbObjectTable&>(copy).get_active_entry_index() != kNo);
}

// ---- Iterator

TEST_F(KorDbTableTest, IteratorWalksEverySlot) {
  fill({"a", "", "b"});
  std::vector<const KorDbItemKey*> seen;
  std::vector<std::uint32_t> indices;
  // Empty slots are not skipped: slot 1 yields a null key, so a loop has to check before using
  // one.
  for (KorConstDbObjectTableIterator it = table.begin(); it != table.end(); ++it) {
    seen.push_back(*it);
    indices.push_back(it.current_table_index());
  }
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], table.get_itemkey_by_index(0));
  EXPECT_EQ(seen[1], nullptr);
  EXPECT_EQ(seen[2], table.get_itemkey_by_index(2));
  EXPECT_EQ(indices, (std::vector<std::uint32_t>{0, 1, 2}));

  KorConstDbObjectTableIterator it = table.end();
  EXPECT_EQ(it.current_table_index(), 0u);  // counts steps, not positions
  // Steps from behind the end to slot 2, then two more back to slot 0, and forward again to slot
  // 2.
  --it;
  EXPECT_EQ(*it, table.get_itemkey_by_index(2));
  it -= 2;
  EXPECT_TRUE(it == table.begin());
  it += 2;
  KorConstDbObjectTableIterator copy(it);
  EXPECT_TRUE(copy == it);
  EXPECT_EQ(copy.current_table_index(), it.current_table_index());
  KorConstDbObjectTableIterator assigned;
  assigned = it;
  EXPECT_EQ(*assigned, table.get_itemkey_by_index(2));
}

TEST_F(KorDbTableTest, IteratorBoundsAreReported) {
  fill({"a"});
  KorAssertionRecorder hook;
  // Seven misuses follow, and the list at the end expects one report for each in this order:
  // reading at the end, ++, --, += 5, -= 1, then == and != between two tables.
  KorConstDbObjectTableIterator it = table.end();
  EXPECT_EQ(*it, nullptr);  // behind the last slot
  ++it;
  // Goes back to a valid position, so the next misuse is judged on its own.
  it = table.begin();
  --it;
  it = table.begin();
  it += 5;
  it = table.begin();
  it -= 1;
  FakeDb other_db;
  ResizableTable other(&other_db);
  FakeContent content;
  ASSERT_TRUE(other.append_entry(content));
  // Iterators of different tables compare as unequal even though both stand on slot 0, and asking
  // is itself reported.
  const bool equal = table.begin() == other.begin();
  const bool unequal = table.begin() != other.begin();
  EXPECT_FALSE(equal);
  EXPECT_TRUE(unequal);
  EXPECT_EQ(hook.stems_and_lines(), (Hooks{{"korarray_i", 470},
                                           {"korarray_i", 487},
                                           {"korarray_i", 502},
                                           {"korarray_i", 520},
                                           {"korarray_i", 537},
                                           {"korarray_i", 581},
                                           {"korarray_i", 591}}));
}

}  // namespace
