// Tests of KorList, KorMap (key order), the priority queues (order, ties),
// KorDeque, the comparators and the list iterators filtered by type name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KorAssertionRecorder.h"
#include "KorCompare.h"
#include "KorDeque.h"
#include "KorHeap.h"
#include "KorIterator.h"
#include "KorList.h"
#include "KorMap.h"
#include "KorObject.h"
#include "KorPair.h"

namespace {

using Hook = std::pair<std::string, int>;

TEST(KorList, OrderedEditsAndRefusals) {
  KorAssertionRecorder hooks;
  KorList<int> list;
  list.append(2);
  list.append(3);
  list.prepend(1);
  // An index equal to the count is allowed and appends, while 9 is refused and reported.
  EXPECT_TRUE(list.insert(3, 4));
  EXPECT_FALSE(list.insert(9, 5));
  EXPECT_EQ(list, (KorList<int>{1, 2, 3, 4}));
  EXPECT_TRUE(list.remove_value(3));
  // A value that is not found is an ordinary answer without a report, unlike the bad index two
  // lines below.
  EXPECT_FALSE(list.remove_value(3));
  EXPECT_TRUE(list.remove(0));
  EXPECT_FALSE(list.remove(2));
  EXPECT_EQ(list.count(), 2u);
  EXPECT_EQ(list.first(), 2);
  EXPECT_EQ(list.last(), 4);
  EXPECT_EQ(static_cast<const KorList<int>&>(list)[2], 0);
  // The write past the end goes to an element outside the list, so the content stays 2 and 4.
  list[2] = 7;
  EXPECT_EQ(list, (KorList<int>{2, 4}));
  EXPECT_EQ(hooks.stems_and_lines(),
            (std::vector<Hook>{{"korlist_i", 91}, {"korlist_i", 104}, {"korlist_i", 58}, {"korlist_i", 66}}));
}

TEST(KorMap, IteratesInKeyOrderWhateverTheEntryOrder) {
  KorMap<KorString, int> m;
  // The values are the lengths of the names, so "fig" starts with 3 until the next line replaces
  // it by 30.
  for (const char* k : {"pear", "apple", "fig", "banana"}) m.enter(k, static_cast<int>(std::string(k).size()));
  EXPECT_FALSE(m.enter("fig", 30));
  std::vector<std::string> keys;
  for (const auto& [k, v] : m) keys.push_back(k.str() + "=" + std::to_string(v));
  EXPECT_EQ(keys, (std::vector<std::string>{"apple=5", "banana=6", "fig=30", "pear=4"}));
  std::vector<std::string> walked;
  for (KorMapIterator<KorString, int> it(m); !it.done(); it.next()) walked.push_back(it.key().str());
  EXPECT_EQ(walked, (std::vector<std::string>{"apple", "banana", "fig", "pear"}));
  EXPECT_EQ(m.release("banana"), 6);
  EXPECT_EQ(m.retrieve("banana"), 0);
  EXPECT_EQ(m.find("banana"), nullptr);
  // Indexing creates the absent key with value 0, so adding 2 leaves 2. Together with "apple",
  // "fig" and "pear" that makes four entries.
  m["kiwi"] += 2;
  EXPECT_EQ(m.retrieve("kiwi"), 2);
  EXPECT_EQ(m.n_entries(), 4u);
  KorMap<KorString, KorArray<KorString>> sections;
  // The array is created empty on first use of its key, so a caller can append without entering it
  // first.
  sections["b"].append("line");
  sections["a"].append("first");
  EXPECT_EQ(sections.begin()->first, KorString("a"));
}

TEST(KorPriQueue, DescendingAndAscendingWithStableTies) {
  KorPriQueue<std::string, double> high_first(true);
  KorPriQueue<std::string, double> low_first(false);
  // Two pairs share a key, "b" with "d" and "a" with "e". In both directions the one inserted
  // first must come out first, so reversing one order would not give the other.
  const std::pair<const char*, double> items[] = {{"a", 1.0}, {"b", 3.0}, {"c", 2.0}, {"d", 3.0}, {"e", 1.0}};
  for (const auto& [name, key] : items) {
    high_first.insert(name, key);
    low_first.insert(name, key);
  }
  // The preview is taken before popping and must leave the queue intact, as the loop below still
  // drains all five items.
  const KorArray<std::string> preview = high_first.ordered_items();
  std::vector<std::string> out;
  while (!high_first.is_empty()) out.push_back(high_first.pop());
  EXPECT_EQ(out, (std::vector<std::string>{"b", "d", "c", "a", "e"}));
  ASSERT_EQ(preview.size(), out.size());
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(preview[i], out[i]);
  out.clear();
  // These receive the removed item and its key; remove_top answers false once the queue is empty,
  // which ends the loop.
  double key = 0;
  std::string item;
  while (low_first.remove_top(&item, &key)) out.push_back(item + std::to_string(static_cast<int>(key)));
  EXPECT_EQ(out, (std::vector<std::string>{"a1", "e1", "c2", "b3", "d3"}));

  KorAssertionRecorder hooks;
  EXPECT_EQ(low_first.top(), "");
  EXPECT_EQ(low_first.top_key(), 0.0);
  // Both output pointers may be omitted. On an empty queue this answers false without a report,
  // whereas top and top_key each report and return a neutral value.
  EXPECT_FALSE(low_first.remove_top());
  EXPECT_EQ(hooks.stems_and_lines(), (std::vector<Hook>{{"korheap", 57}, {"korheap", 63}}));
}

TEST(KorDeque, BothEnds) {
  KorDeque<int> d;
  d.append(2);
  d.prepend(1);
  d.append(3);
  EXPECT_EQ(d.first(), 1);
  EXPECT_EQ(d.last(), 3);
  EXPECT_TRUE(d.remove_first());
  EXPECT_TRUE(d.remove_last());
  EXPECT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0], 2);
  KorAssertionRecorder hooks;
  // One element is left, so index 4 is refused with a report and reads as 0.
  EXPECT_EQ(static_cast<const KorDeque<int>&>(d)[4], 0);
  EXPECT_EQ(hooks.count(), 1u);
}

TEST(KorCompare, StandardComparatorAndOrderingChecks) {
  KorStdOrdComp<double> cmp;
  EXPECT_EQ(cmp.compare(1, 2), -1);
  EXPECT_EQ(cmp.compare(2, 1), 1);
  EXPECT_EQ(cmp(3, 3), 0);
  EXPECT_TRUE(cmp.lt(1, 2));
  // The clone is a separate object owned by the caller, which deletes it through the base type.
  KorCompare<double>* copy = cmp.clone();
  EXPECT_TRUE(copy->ordered());
  delete copy;

  // An equality-only comparator reports every ordering question.
  struct SameParity : KorCompare<int> {
    bool ordered() const override { return false; }
    KorCompare<int>* clone() const override { return new SameParity(*this); }
    // An even difference counts as equal and any other as 1. For 1 and 2 the result is 1, so gt
    // answers true and lt false.
    int compare(const int& a, const int& b) const override { return (a - b) % 2 == 0 ? 0 : 1; }
  } parity;
  KorAssertionRecorder hooks;
  EXPECT_TRUE(parity.eq(1, 3));
  EXPECT_TRUE(parity.neq(1, 2));
  EXPECT_TRUE(parity.gt(1, 2));
  EXPECT_FALSE(parity.lt(1, 2));
  // Equality questions are legitimate for this comparator, so only gt and lt leave a report; they
  // still answer from compare.
  EXPECT_EQ(hooks.stems_and_lines(), (std::vector<Hook>{{"korcompare_i", 61}, {"korcompare_i", 61}}));
  EXPECT_EQ((KorPair<int, KorString>(1, "x")), (KorPair<int, KorString>(1, "x")));
}

class Entity : public KorObject {
  KOR_DECLARE_TYPE(Entity, KorObject)
  explicit Entity(int tag) : tag(tag) {}
  // The copy is made with new, so whoever calls clone owns it.
  KorDynObj* clone() const override { return new Entity(*this); }
  int tag;
};
KOR_DEFINE_TYPE(Entity);

class Curve : public Entity {
  KOR_DECLARE_TYPE(Curve, Entity)
  using Entity::Entity;
  // Without this override a cloned Curve would come back as a plain Entity.
  KorDynObj* clone() const override { return new Curve(*this); }
};
KOR_DEFINE_TYPE(Curve);

TEST(KorDynListIterator, KeepsObjectsOfTheTypeAndSkipsNulls) {
  Entity e1(1), e3(3);
  Curve c2(2), c4(4);
  KorList<KorDynObj*> list{&e1, nullptr, &c2, &e3, &c4};
  std::vector<int> curves;
  KorDynListIterator<Entity, KorDynObj> it(list, Curve::type_id());
  // The item is fetched again after each step. At the end it is null, but done is tested before
  // the body reads the tag.
  for (const Entity* e = it.first(); !it.done(); it.next(), e = it.current_item()) curves.push_back(e->tag);
  EXPECT_EQ(curves, (std::vector<int>{2, 4}));
  EXPECT_EQ(it.current_item(), nullptr);
  std::vector<int> all;
  // Without a type id the iterator keeps every Entity, the two Curve objects included, and still
  // passes over the null.
  KorDynListIterator<Entity, KorDynObj> every(list);
  for (every.reset(); !every.done(); every.next()) all.push_back(every.current_item()->tag);
  EXPECT_EQ(all, (std::vector<int>{1, 2, 3, 4}));

  KorArray<int> values{5, 6};
  KorArrayValueIterator<int> vi(values);
  int sum = 0;
  for (vi.reset(); !vi.done(); vi.next()) sum += vi.current_item();
  EXPECT_EQ(sum, 11);
  // A value iterator has no null to return, so past the end it gives 0; done is what tells the end
  // from a stored 0.
  EXPECT_EQ(vi.current_item(), 0);
}

}  // namespace
