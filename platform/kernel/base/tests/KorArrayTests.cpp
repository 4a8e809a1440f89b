// Tests of KorArray: the growth rule, refused shrinking, checked element
// access, element management with aliasing, and the checked iterators.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KorArray.h"
#include "KorAssertionRecorder.h"
#include "KorString.h"

namespace {

using Hook = std::pair<std::string, int>;

// Capacities seen while appending `n` elements one by one.
std::vector<std::size_t> capacity_steps(std::size_t n) {
  KorArray<int> a;
  std::vector<std::size_t> seen;
  for (std::size_t i = 0; i < n; ++i) {
    a.append(static_cast<int>(i));
    // A capacity is recorded only when it differs from the last one noted, so a run of appends
    // that fit adds no entry.
    if (seen.empty() || seen.back() != a.capacity()) seen.push_back(a.capacity());
  }
  return seen;
}

TEST(KorArrayGrowth, AppendDoublesFromOneThenStepsBy4096) {
  const std::vector<std::size_t> seen = capacity_steps(80000);
  std::vector<std::size_t> expected;
  for (std::size_t c = 1; c <= 65536; c *= 2) expected.push_back(c);  // 1 .. 65536
  // Past 65536 elements the size needed exceeds 63,999: one step of 4096
  // per overflow.
  for (std::size_t c = 65536 + 4096; c < 80000 + 4096; c += 4096) expected.push_back(c);
  // The steps past 65536 are 69632, 73728, 77824 and 81920. The loop bound of 84096 admits the
  // first capacity that holds 80000 elements and stops before 86016.
  EXPECT_EQ(seen, expected);
}

TEST(KorArrayGrowth, GrownCapacityTable) {
  struct Case {
    std::size_t capacity, needed, expected;
  };
  // The size needed selects the rule. Below 64000 the held capacity doubles until it suffices,
  // starting from 1 when nothing is held: 5 held becomes 10 for 6 elements, and 0 held runs
  // through 1, 2, 4 to 8 for 5. From 64000 on, the shortfall is rounded up to whole steps of 4096:
  // 65536 held with 70000 needed lacks 4464, so two steps give 73728. A size that already fits
  // returns the held capacity.
  const Case cases[] = {
      {0, 1, 1},
      {1, 2, 2},
      {2, 3, 4},
      {0, 5, 8},
      {5, 6, 10},
      {32768, 32769, 65536},
      {0, 63999, 65536},
      {40000, 63999, 80000},
      {0, 64000, 65536},
      {65536, 65537, 69632},
      {65536, 70000, 73728},
      {100, 100, 100},
      {100, 50, 100},
      {63999, 64000, 63999 + 4096},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KorArray<int>::grown_capacity(c.capacity, c.needed), c.expected)
        << "capacity " << c.capacity << " needed " << c.needed;
  }
}

TEST(KorArrayGrowth, SetSizeFollowsTheRuleAndNeverShrinksStorage) {
  KorArray<double> a;
  a.set_size(3);
  EXPECT_EQ(a.capacity(), 4u);
  a.set_size(64000);
  // Shortfall 63,996 rounded up to 16 steps of 4096 on top of the 4 held.
  EXPECT_EQ(a.capacity(), 4u + 16u * 4096u);
  a.set_size(2);
  EXPECT_EQ(a.size(), 2u);
  EXPECT_GE(a.capacity(), 64000u);
  // Elements added by a set_size without a fill value read as zero, and the two that remain were
  // never written.
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], 0.0);
}

TEST(KorArrayCapacity, ShrinkBelowSizeIsRefusedAndReported) {
  KorAssertionRecorder hooks;
  KorArray<int> a{1, 2, 3, 4, 5};
  const std::size_t before = a.capacity();
  EXPECT_FALSE(a.set_capacity(4));
  EXPECT_EQ(a.capacity(), before);
  EXPECT_EQ(a.size(), 5u);
  // Stem and number are compared exactly and in order, so a change in what the array reports must
  // be matched here.
  EXPECT_EQ(hooks.stems_and_lines(), (std::vector<Hook>{{"korarray_t", 231}}));
  // The limit is the size itself: five elements fit a capacity of five. Neither this call nor the
  // next adds a report, which the final count of 1 confirms.
  EXPECT_TRUE(a.set_capacity(5));
  EXPECT_EQ(a.capacity(), 5u);
  EXPECT_TRUE(a.set_capacity(20));
  EXPECT_EQ(a.capacity(), 20u);
  EXPECT_EQ(a, (KorArray<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(hooks.count(), 1u);
}

TEST(KorArrayAccess, IndexBeyondSizeReportsAndStaysInBounds) {
  KorAssertionRecorder hooks;
  KorArray<int> a{7, 8};
  // The const reference selects the read-only access, which reports number 142; indexing through
  // the array itself reports 149.
  const KorArray<int>& ca = a;
  EXPECT_EQ(ca[2], 0);
  // Converted to an unsigned index, -1 becomes the largest value, so it is refused like any other
  // index past the end.
  EXPECT_EQ(ca[static_cast<std::size_t>(-1)], 0);
  a[5] = 42;  // lands in scratch storage
  EXPECT_EQ(a, (KorArray<int>{7, 8}));
  EXPECT_EQ(a[7], 0) << "the scratch element does not keep the refused write";
  KorArray<int> empty;
  // On an empty array even the first element is out of range, and the const call reports the same
  // pair as const indexing.
  EXPECT_EQ(static_cast<const KorArray<int>&>(empty).first(), 0);
  EXPECT_EQ(
      hooks.stems_and_lines(),
      (std::vector<Hook>{
          {"korarray_i", 142}, {"korarray_i", 142}, {"korarray_i", 149}, {"korarray_i", 149}, {"korarray_i", 142}}));
}

TEST(KorArrayAccess, NeutralElementOfClassType) {
  KorAssertionRecorder hooks;
  const KorArray<KorString> names{"a", "b"};
  EXPECT_TRUE(names[9].is_empty());
  // The last element exists, so this adds nothing to the single report from index 9.
  EXPECT_EQ(names.last(), KorString("b"));
  EXPECT_EQ(hooks.count(), 1u);
}

TEST(KorArrayElements, InsertRemoveAndRefusals) {
  KorAssertionRecorder hooks;
  KorArray<int> a{1, 2, 3};
  EXPECT_TRUE(a.insert(0, 0));
  // An index equal to the size is valid for insert and appends. Index 7 below is refused because
  // the array then holds six elements.
  EXPECT_TRUE(a.insert(4, 4));
  EXPECT_TRUE(a.insert(2, 9));
  EXPECT_EQ(a, (KorArray<int>{0, 1, 9, 2, 3, 4}));
  EXPECT_FALSE(a.insert(7, 5));
  EXPECT_TRUE(a.remove(2));
  EXPECT_TRUE(a.remove(0, 2));
  EXPECT_EQ(a, (KorArray<int>{2, 3, 4}));
  // Removal needs an existing element, so unlike insert it refuses an index equal to the size.
  EXPECT_FALSE(a.remove(3));
  // Only the start index must be valid; a count reaching past the end is cut to the two elements
  // left.
  EXPECT_TRUE(a.remove(1, 100));
  EXPECT_EQ(a, (KorArray<int>{2}));
  EXPECT_EQ(a.find(2), 0);
  EXPECT_EQ(a.find(5), -1);
  EXPECT_EQ(hooks.stems_and_lines(), (std::vector<Hook>{{"korarray_t", 262}, {"korarray_t", 287}}));
}

TEST(KorArrayElements, AppendingAnElementOfTheArrayItselfWhileGrowing) {
  KorArray<KorString> a;
  a.append("first");
  a.append("second");
  // The next append tests aliasing only if it has to replace the storage, so the array must be
  // exactly full here.
  ASSERT_EQ(a.size(), a.capacity());
  a.append(a[0]);  // the source lives in the storage being replaced
  a.append(a);     // self-append doubles the content
  ASSERT_EQ(a.size(), 6u);
  const char* expected[] = {"first", "second", "first", "first", "second", "first"};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(a[i], KorString(expected[i])) << i;
  // The fill value is also a reference into the array, and both new elements must receive its
  // value.
  a.set_size(8, a[1]);
  EXPECT_EQ(a[7], KorString("second"));
}

TEST(KorArrayElements, CopyMoveAndMoveOnlyElements) {
  KorArray<KorString> a{"x", "y", "z"};
  KorArray<KorString> b;
  b = a;
  b[0] = "changed";
  EXPECT_EQ(a[0], KorString("x"));
  KorArray<KorString> c{"1"};
  c = a;  // assigning a longer array into a shorter one
  EXPECT_EQ(c, a);
  a = c;  // and back, with room already there
  const KorArray<KorString>& same = a;
  a = same;  // self-assignment changes nothing
  EXPECT_EQ(a, c);
  // Moving takes over the storage, which leaves the source with neither elements nor capacity.
  KorArray<KorString> moved(std::move(c));
  EXPECT_EQ(moved.size(), 3u);
  EXPECT_EQ(c.size(), 0u);  // NOLINT: a moved-from array is empty
  EXPECT_EQ(c.capacity(), 0u);

  // A unique_ptr cannot be copied, so this compiles only while append, growth and remove move
  // their elements. Removing index 3 shifts the rest down, which puts value 4 there.
  KorArray<std::unique_ptr<int>> owners;
  for (int i = 0; i < 10; ++i) owners.append(std::make_unique<int>(i));
  owners.remove(3);
  ASSERT_EQ(owners.size(), 9u);
  EXPECT_EQ(*owners[3], 4);
  EXPECT_EQ(*owners.last(), 9);
}

TEST(KorArrayIterators, RangeForAndCheckedMovesOutsideTheBlock) {
  KorAssertionRecorder hooks;
  KorArray<int> a{1, 2, 3};
  int sum = 0;
  for (int v : a) sum += v;
  EXPECT_EQ(sum, 6);

  KorConstArrayIterator<int> it = static_cast<const KorArray<int>&>(a).checked_begin();
  const KorConstArrayIterator<int> end = static_cast<const KorArray<int>&>(a).checked_end();
  int walked = 0;
  for (; it != end; ++it) walked += *it;
  EXPECT_EQ(walked, 6);
  EXPECT_TRUE(hooks.empty());

  EXPECT_EQ(*it, 0);  // dereference at the end: neutral element
  ++it;               // beyond the end
  it -= 5;            // before the start
  // Moves outside the block are reported but not clamped. The index goes from 3 to 4, then to -1,
  // then -2, and adding 3 gives 1. That last move ends inside the array and makes no report.
  EXPECT_EQ(it.index(), -1);
  --it;
  it += 3;
  EXPECT_EQ(it.index(), 1);
  EXPECT_EQ(*it, 2);

  KorArray<int> other{1};
  // Iterators of different arrays compare unequal although both stand at index 0, and each of the
  // two operators reports the mix.
  const bool same = (a.checked_begin() == other.checked_begin());
  const bool differ = (a.checked_begin() != other.checked_begin());
  EXPECT_FALSE(same);
  EXPECT_TRUE(differ);
  EXPECT_EQ(hooks.stems_and_lines(), (std::vector<Hook>{{"korarray_i", 470},
                                                        {"korarray_i", 487},
                                                        {"korarray_i", 537},
                                                        {"korarray_i", 502},
                                                        {"korarray_i", 581},
                                                        {"korarray_i", 591}}));
}

TEST(KorArrayIterators, WritingThroughACheckedIterator) {
  KorArray<int> a{1, 2, 3};
  // The non-const array yields an iterator whose dereference refers to the stored element, so the
  // products land in the array.
  for (KorArrayIterator<int> it = a.checked_begin(); it != a.checked_end(); ++it) *it *= 10;
  EXPECT_EQ(a, (KorArray<int>{10, 20, 30}));
}

}  // namespace
