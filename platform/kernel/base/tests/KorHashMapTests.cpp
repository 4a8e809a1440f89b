// Tests of the kernel hash maps: insertion-ordered iteration through enter,
// replace, release and re-enter, agreement with a reference model under many
// random operations, walks that release entries, copies, and the functor map.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "KorHashMap.h"
#include "KorString.h"

namespace {

template <class Map>
std::vector<int> keys_in_order(const Map& map) {
  std::vector<int> keys;
  // The order comes from the map's own iteration and is not sorted, so callers can compare it with
  // the order of entry.
  for (const auto& entry : map) keys.push_back(entry.first);
  return keys;
}

TEST(KorScHashMap, IteratesInOrderOfFirstEntry) {
  KorScHashMap<int, int> m;
  // Enter answers true for a new key and false when it replaces the value of a present one.
  for (int k : {50, 3, 99, 7, 1000, -4}) EXPECT_TRUE(m.enter(k, k * 2));
  EXPECT_FALSE(m.enter(99, 1));  // replaces, keeps its place
  EXPECT_EQ(keys_in_order(m), (std::vector<int>{50, 3, 99, 7, 1000, -4}));
  EXPECT_EQ(m.retrieve(99), 1);
  // Release hands back the stored value, here 3 * 2, and takes the key out of the order.
  EXPECT_EQ(m.release(3), 6);
  EXPECT_TRUE(m.enter(3, 33));  // entered again: goes to the end
  EXPECT_EQ(keys_in_order(m), (std::vector<int>{50, 99, 7, 1000, -4, 3}));
  EXPECT_EQ(m.n_entries(), 6u);
}

TEST(KorScHashMap, LookupsOfMissingKeysAnswerNeutrally) {
  KorScHashMap<const int*, KorString*> m;
  // Both integers hold 0, yet only the address of the first is found: pointer keys are compared as
  // pointers, not by what they point to.
  int a = 0, b = 0;
  KorString text("x");
  m.enter(&a, &text);
  EXPECT_TRUE(m.contains(&a));
  EXPECT_FALSE(m.contains(&b));
  EXPECT_EQ(m.retrieve(&b), nullptr);
  EXPECT_EQ(m.find(&b), nullptr);
  EXPECT_EQ(m.release(&b), nullptr);
  EXPECT_FALSE(m.remove(&b));
  // The failed release and remove for the other key must leave this entry untouched.
  EXPECT_EQ(m.retrieve(&a), &text);
  // A map that never held an entry must answer lookups too, and its iteration range is empty.
  KorScHashMap<int, int> empty;
  EXPECT_FALSE(empty.contains(0));
  EXPECT_EQ(empty.release(0), 0);
  EXPECT_EQ(empty.begin(), empty.end());
}

// Reference model: a vector of (key, value) in insertion order.
struct Model {
  std::vector<std::pair<std::uint64_t, int>> entries;
  // A linear search is enough for at most 300 keys; -1 stands for an absent key.
  long index_of(std::uint64_t key) const {
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i].first == key) return static_cast<long>(i);
    return -1;
  }
};

TEST(KorScHashMap, AgreesWithAnInsertionOrderedModelUnderRandomOperations) {
  // The fixed seed repeats the same sequence on each run, so a failing step number can be
  // reproduced.
  std::mt19937 rng(20240531);
  KorScHashMap<std::uint64_t, int> m;
  Model model;
  for (int step = 0; step < 20000; ++step) {
    // Few distinct keys so that replacing and releasing happen often; the
    // stride makes low bits collide, which exercises the probe chains.
    const std::uint64_t key = (rng() % 300) * 1024;
    // Of the ten outcomes, 0 to 5 enter, 6 to 8 release and 9 only looks up, so the map tends to
    // fill while entries keep leaving.
    const int op = static_cast<int>(rng() % 10);
    // The position is taken before the map is changed, because it decides what enter, release and
    // contains should answer.
    const long at = model.index_of(key);
    if (op < 6) {
      const int value = static_cast<int>(rng());
      EXPECT_EQ(m.enter(key, value), at < 0);
      if (at < 0) {
        model.entries.emplace_back(key, value);
      } else {
        model.entries[static_cast<std::size_t>(at)].second = value;
      }
    } else if (op < 9) {
      const int released = m.release(key);
      if (at < 0) {
        EXPECT_EQ(released, 0);
      } else {
        EXPECT_EQ(released, model.entries[static_cast<std::size_t>(at)].second);
        // Erasing closes the gap and keeps the order of the rest, so a key entered again lands at
        // the end, as in the map.
        model.entries.erase(model.entries.begin() + at);
      }
    } else {
      EXPECT_EQ(m.contains(key), at >= 0);
    }
    // This stops at the first step where the sizes part, before later operations hide the cause.
    ASSERT_EQ(m.size(), model.entries.size()) << "step " << step;
  }
  // Only this final walk compares order; the loop checks answers and sizes.
  std::vector<std::pair<std::uint64_t, int>> walked;
  for (const auto& e : m) walked.emplace_back(e.first, e.second);
  EXPECT_EQ(walked, model.entries);
}

TEST(KorScHashMap, WalkerSurvivesReleasingEntriesDuringTheWalk) {
  KorScHashMap<int, int> m;
  for (int k = 0; k < 100; ++k) m.enter(k, k);
  std::vector<int> visited;
  for (KorScHashMapIterator<int, int> it(m); !it.done(); it.next()) {
    visited.push_back(it.key());
    // Both releases read the key while the current entry is still present, so the current one has
    // to go last. At key 0 the entries 1 and 0 leave, and the walker must then step to 2.
    if (it.key() % 2 == 0) m.release(it.key() + 1);  // drop the next odd key
    m.release(it.key());                             // and the current one
  }
  std::vector<int> evens;
  for (int k = 0; k < 100; k += 2) evens.push_back(k);
  EXPECT_EQ(visited, evens);
  EXPECT_TRUE(m.is_empty());
  // A new walker must be done at once, even though a hundred entries were once held.
  KorScHashMapIterator<int, int> after(m);
  EXPECT_TRUE(after.done());
}

TEST(KorScHashMap, CopiesAreIndependentAndKeepOrder) {
  KorScHashMap<KorString, int> a;
  a.enter("one", 1);
  a.enter("two", 2);
  a.enter("three", 3);
  KorScHashMap<KorString, int> b(a);
  b.release("two");
  // Indexing with an absent key enters it at the end of the order.
  b["four"] = 4;
  KorScHashMap<KorString, int> c;
  c.enter("zero", 0);
  // Assignment replaces the former content, so "zero" must be gone afterwards.
  c = b;
  EXPECT_EQ(a.size(), 3u);
  EXPECT_EQ(a.retrieve("two"), 2);
  std::vector<std::string> order;
  for (const auto& e : c) order.push_back(e.first.str());
  EXPECT_EQ(order, (std::vector<std::string>{"one", "three", "four"}));
  EXPECT_FALSE(c.contains("zero"));
}

TEST(KorScHashMap, ManyReleasesCompactWithoutLosingEntries) {
  KorScBMap<int, int> m;
  for (int round = 0; round < 50; ++round) {
    // Each round leaves one survivor, its key ending in 199. After 50 rounds 10000 entries were
    // made and 9950 released, and the rest must come out in round order: 199, 1199, up to 49199.
    for (int k = 0; k < 200; ++k) m.enter(round * 1000 + k, k);
    for (int k = 0; k < 199; ++k) m.release(round * 1000 + k);
  }
  ASSERT_EQ(m.size(), 50u);
  int round = 0;
  for (KorScBMapIter<int, int> it(m); !it.done(); it.next(), ++round) {
    EXPECT_EQ(it.key(), round * 1000 + 199);
    EXPECT_EQ(it.value(), 199);
  }
  EXPECT_EQ(round, 50);
}

TEST(KorHashMap, FunctorMapBehavesLikeTheOthers) {
  KorHashMap<long long, long long, KorStdPtrdiffHashFunctor> m(79);
  // Only the addresses serve as keys; the integers themselves are never read.
  int object[3];
  for (long long i = 0; i < 3; ++i) m.enter(reinterpret_cast<long long>(&object[i]), i);
  EXPECT_EQ(m.retrieve(reinterpret_cast<long long>(&object[1])), 1);
  // A cleared map must answer as empty and no longer find its former keys.
  m.clear();
  EXPECT_TRUE(m.is_empty());
  EXPECT_FALSE(m.contains(reinterpret_cast<long long>(&object[1])));
}

}  // namespace
