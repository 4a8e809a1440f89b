// Selection identifiers: defaults, ownership in sets and maps, lookup by
// address, clones and copies.
#include <gtest/gtest.h>

#include "KorAssertionRecorder.h"
#include "KorDMSelectionId.h"

TEST(KorDMSelectionId, DefaultsAndValues) {
  const KorDMSelectionId none;
  EXPECT_EQ(none.get_group_id(), -1);
  EXPECT_EQ(none.get_state_id(), -1);
  EXPECT_EQ(none.get_display_set_key(), 0u);
  EXPECT_EQ(none.get_display_color_id(), 0);
  // The key needs all 32 bits unsigned and the color is negative, so a narrowed or wrongly signed
  // field would show after the copy.
  const KorDMSelectionId id(4, 5, 0xFFFFFFF0u, -7);
  KorDMSelectionId copy(none);
  copy = id;
  EXPECT_EQ(copy.get_group_id(), 4);
  EXPECT_EQ(copy.get_state_id(), 5);
  EXPECT_EQ(copy.get_display_set_key(), 0xFFFFFFF0u);
  EXPECT_EQ(copy.get_display_color_id(), -7);
}

TEST(KorDMSelectionIdSet, KeepsOneOwnedIdentifierPerTypeAndFindsByAddress) {
  KorAssertionRecorder recorder;
  KorDMSelectionIdSet set;
  // Two entries are put in beforehand to show that the call empties the list instead of appending
  // to it.
  KorArray<KorDMSelectionId*> out{nullptr, nullptr};
  set.get_selection_ids(out);
  EXPECT_TRUE(out.empty());
  KorDMSelectionId* first = new KorDMSelectionId(1, 1);
  // The set takes over the identifier and nulls the caller's pointer, so the caller can neither
  // use nor delete it afterwards.
  set.set_selection_id(3, first);
  EXPECT_EQ(first, nullptr);
  KorDMSelectionId* second = new KorDMSelectionId(2, 2);
  // Remembers the address, because second is null after the next call.
  const KorDMSelectionId* kept = second;
  set.set_selection_id(3, second);  // the first one is deleted (ASan would tell a leak)
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(set.get_selection_id(3), kept);
  EXPECT_EQ(set.get_selection_id(1), nullptr);
  KorDMSelectionId* empty = nullptr;
  // Storing null still makes an entry for type 1. The list then has two elements, with type 3, set
  // earlier, in front.
  set.set_selection_id(1, empty);
  set.get_selection_ids(out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], kept);
  EXPECT_EQ(out[1], nullptr);
  EXPECT_EQ(set.get_property(kept), 3);
  const KorDMSelectionId lookalike(2, 2);
  // Equal values are not enough: the lookup goes by address and answers 0 for an identifier the
  // set does not hold. Null also gives 0, although type 1 stores a null.
  EXPECT_EQ(set.get_property(&lookalike), 0);
  EXPECT_EQ(set.get_property(nullptr), 0);
  EXPECT_EQ(recorder.count_of("kordmselectionid", 128), 2u);
}

TEST(KorDMSelectionIdSet, ClonesAndCopiesOwnNewIdentifiers) {
  KorDMSelectionIdSet set;
  KorDMSelectionId* a = new KorDMSelectionId(1, 2, 3, 4);
  KorDMSelectionId* b = new KorDMSelectionId(5, 6, 7, 8);
  set.set_selection_id(1, a);
  set.set_selection_id(2, b);
  KorDMSelectionIdSet* clone = set.clone();
  ASSERT_NE(clone->get_selection_id(2), set.get_selection_id(2));
  EXPECT_EQ(clone->get_selection_id(2)->get_display_color_id(), 8);
  // The original is read after the clone is gone; a shared identifier would already have been
  // deleted.
  delete clone;
  EXPECT_EQ(set.get_selection_id(1)->get_state_id(), 2);
  KorDMSelectionIdSet copy(set);
  KorDMSelectionIdSet assigned;
  assigned = set;
  EXPECT_NE(copy.get_selection_id(1), set.get_selection_id(1));
  EXPECT_NE(assigned.get_selection_id(1), set.get_selection_id(1));
  EXPECT_EQ(assigned.get_selection_id(1)->get_display_set_key(), 3u);
}

TEST(KorDMSelectionIdSetMap, MakesOneSetPerTypeOnceAndCopiesDeeply) {
  KorDMSelectionIdSetMap map;
  KorDMSelectionIdSet* set = map.get_selection_id_set(2);
  EXPECT_EQ(map.get_selection_id_set(2), set);
  // Called only to create a second set; the map keeps ownership.
  map.get_selection_id_set(1);
  KorDMSelectionId* id = new KorDMSelectionId(9);
  set->set_selection_id(3, id);
  KorArray<KorDMSelectionIdSet*> all;
  map.get_all_selection_id_sets(all);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], set);
  KorDMSelectionIdSetMap copy(map);
  KorDMSelectionIdSet* copied = copy.get_selection_id_set(2);
  EXPECT_NE(copied, set);
  EXPECT_NE(copied->get_selection_id(3), set->get_selection_id(3));
  EXPECT_EQ(copied->get_selection_id(3)->get_group_id(), 9);
  KorDMSelectionIdSetMap assigned;
  // Type 5 exists only in the target. Two sets after the assignment, not three, show that the old
  // content is replaced and not merged.
  assigned.get_selection_id_set(5);
  assigned = map;
  assigned.get_all_selection_id_sets(all);
  EXPECT_EQ(all.size(), 2u);
}
