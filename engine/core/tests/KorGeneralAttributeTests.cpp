// General attributes (owned key clones, base writer) and the registry of
// readers with its refusals.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorDMParam.h"
#include "KorGeneralAttribute.h"

namespace {

using Lines = std::vector<std::pair<std::string, int>>;

// Empties the registry when the test ends, whatever it registered.
struct RegistryResetScope {
  // The registry is reached through static functions and outlives a test, so a leftover reader
  // would make a later registration for the same category and type fail. As a destructor this also
  // runs when an ASSERT leaves the test early.
  ~RegistryResetScope() { KorGeneralAttributeMap::reset_mappers(); }
};

// Ignores the arrays and returns a new record owned by the caller. Its type, 3, tells the tests
// that this reader was the one called.
KorGeneralAttribute* registry_test_reader(const KorArray<int>&, const KorArray<double>&,
                                          const KorArray<const KorDbItemKey*>&) {
  return new KorDMParam::Topo();
}

// Answers null, so its result can't be mistaken for that of the reader above.
KorGeneralAttribute* registry_other_reader(const KorArray<int>&, const KorArray<double>&,
                                           const KorArray<const KorDbItemKey*>&) {
  return nullptr;
}

// Turns keys into their numbers so that content and order can be compared. The cast is unchecked,
// so the array must hold nothing but non-null BasicsTestItemKey objects.
std::vector<int> numbers_of(const KorArray<KorDbItemKey*>& keys) {
  std::vector<int> numbers;
  for (const KorDbItemKey* key : keys) numbers.push_back(static_cast<const BasicsTestItemKey*>(key)->number());
  return numbers;
}

// For arrays whose keys belong to the test. Clearing them afterwards leaves no dangling pointers
// behind.
void free_keys(KorArray<KorDbItemKey*>& keys) {
  for (KorDbItemKey* key : keys) delete key;
  keys.clear();
}

}  // namespace

TEST(KorGeneralAttribute, KeepsClonesOfItsKeysAndRemovesEveryMatch) {
  KorDMParam::Topo record;
  // k1 and k1_again are different objects with the same number, so they match by value and not by
  // address.
  const BasicsTestItemKey k1(1), k2(2), k1_again(1);
  record.attach_item_key(&k1);
  record.attach_item_key(nullptr);
  const KorArray<const KorDbItemKey*> more{&k2, nullptr, &k1_again};
  record.attach_item_keys(more);
  // Five pointers were offered, two of them null. The nulls are skipped and the duplicate is kept,
  // which leaves 1, 2, 1.
  ASSERT_EQ(record.get_item_keys().size(), 3u);
  for (const KorDbItemKey* key : record.get_item_keys()) {
    EXPECT_NE(key, &k1);
    EXPECT_NE(key, &k2);
  }
  EXPECT_EQ(numbers_of(record.get_item_keys()), (std::vector<int>{1, 2, 1}));
  // One call removes both keys numbered 1, although the record holds neither k1 nor k1_again
  // itself. The repeated call finds no match and answers false.
  EXPECT_TRUE(record.remove_item_key(&k1));
  EXPECT_EQ(numbers_of(record.get_item_keys()), (std::vector<int>{2}));
  EXPECT_FALSE(record.remove_item_key(&k1));
}

TEST(KorGeneralAttribute, CopiesHoldNewKeyObjectsAndSelfAssignmentKeepsThem) {
  KorDMParam::Topo source;
  for (int n : {4, 5, 6}) {
    const BasicsTestItemKey key(n);
    source.attach_item_key(&key);
  }
  KorDMParam::Topo copy(source);
  KorDMParam::Topo assigned;
  assigned = source;
  for (const KorDMParam::Topo* other : {&copy, &assigned}) {
    ASSERT_EQ(other->get_item_keys().size(), 3u);
    // Every record owns its keys, so a copy that shared the pointers would lead to the same key
    // being freed twice.
    for (size_t i = 0; i < 3; ++i) EXPECT_NE(other->get_item_keys()[i], source.get_item_keys()[i]);
    EXPECT_EQ(numbers_of(other->get_item_keys()), (std::vector<int>{4, 5, 6}));
  }
  const KorDbItemKey* first = source.get_item_keys()[0];
  KorDMParam::Topo& same = source;
  // Self-assignment must leave the keys in place. An assignment that freed its own keys before
  // copying would go on to read the freed ones.
  source = same;
  EXPECT_EQ(source.get_item_keys()[0], first);
}

TEST(KorGeneralAttribute, BaseWriterAppendsBehindPresentKeysAndBaseTypeReports) {
  KorAssertionRecorder recorder;
  KorDMParam::Topo record;
  const BasicsTestItemKey key(8);
  record.attach_item_key(&key);
  KorArray<int> ints{42};
  KorArray<double> doubles{4.2};
  KorArray<KorDbItemKey*> keys{new BasicsTestItemKey(1)};
  // The qualified name calls the base writer instead of the one of the record. It appends a clone
  // of key 8 behind the key already there and leaves the integers and doubles alone; its false is
  // the answer for this record's category, 0.
  EXPECT_FALSE(record.KorGeneralAttribute::map_attribute(ints, doubles, keys));  // category 0
  EXPECT_EQ(numbers_of(keys), (std::vector<int>{1, 8}));
  EXPECT_EQ(ints.size(), 1u);
  EXPECT_EQ(doubles.size(), 1u);
  // The array now holds the key made here and the clone added by the writer, and the test has to
  // free both.
  free_keys(keys);
  EXPECT_EQ(record.KorGeneralAttribute::get_type(), -1);
  EXPECT_EQ(record.KorGeneralAttribute::get_category(), -1);
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"korgeneralattribute_i", 74}}));
  EXPECT_TRUE(record.isA(KorGeneralAttribute::type_id()));
  EXPECT_TRUE(record.isA(KorDMParam::Topo::type_id()));
  EXPECT_FALSE(record.isA(KorDMParam::TopoFix::type_id()));
}

// Readers are found by category and type together. A second reader for the same pair is refused
// with a report, and the first one stays in force; type 3 under category 5 is a separate entry.
TEST(KorGeneralAttributeMap, FirstRegistrationWinsAndCategoriesAreIndependent) {
  RegistryResetScope reset;
  KorAssertionRecorder recorder;
  EXPECT_TRUE(KorGeneralAttributeMap::add_mapper(0, 3, registry_test_reader));
  EXPECT_FALSE(KorGeneralAttributeMap::add_mapper(0, 3, registry_other_reader));
  EXPECT_TRUE(KorGeneralAttributeMap::add_mapper(5, 3, registry_other_reader));
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"korgeneralattributemap", 118}}));
  const KorArray<int> ints{3};
  const KorArray<double> doubles;
  const KorArray<const KorDbItemKey*> keys;
  // The first integer names the type, so {3} is enough to select the reader.
  std::unique_ptr<KorGeneralAttribute> read(KorGeneralAttributeMap::map_attribute(0, ints, doubles, keys));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->get_type(), 3);
  EXPECT_EQ(KorGeneralAttributeMap::map_attribute(5, ints, doubles, keys), nullptr);
  EXPECT_TRUE(KorGeneralAttributeMap::reset_mappers());
  EXPECT_EQ(KorGeneralAttributeMap::n_categories(), 0);
  // Asking for the readers of a category that no longer exists gives 0.
  EXPECT_EQ(KorGeneralAttributeMap::n_readers(0), 0);
}

// Walks through the ways a dispatch can end before any reader is called; each gives null and
// exactly one report.
TEST(KorGeneralAttributeMap, DispatchRefusalsReportTheirLines) {
  RegistryResetScope reset;
  ASSERT_TRUE(KorGeneralAttributeMap::add_mapper(0, 3, registry_test_reader));
  ASSERT_TRUE(KorGeneralAttributeMap::add_mapper(1, 3, registry_test_reader));
  const KorArray<int> type3{3}, type4{4}, none;
  const KorArray<double> doubles;
  const KorArray<const KorDbItemKey*> keys;
  struct Row {
    int category;
    const KorArray<int>* ints;
    int line;
  } const rows[] = {{1, &type3, 209}, {2, &none, 212}, {0, &none, 160}, {9, &type3, 160}, {0, &type4, 172}};
  for (const Row& r : rows) {
    KorAssertionRecorder recorder;
    EXPECT_EQ(KorGeneralAttributeMap::map_attribute(r.category, *r.ints, doubles, keys), nullptr) << r.line;
    EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"korgeneralattributemap", r.line}}));
  }
}

TEST(KorGeneralAttributeMap, TwoArrayWriterAndReaderOnlyReport) {
  KorAssertionRecorder recorder;
  KorDMParam::Topo record;
  KorArray<int> ints{1, 2};
  KorArray<double> doubles;
  KorGeneralAttributeMap::map_attribute(&record, ints, doubles);
  KorGeneralAttributeMap::map_attribute(nullptr, ints, doubles);
  // Starts out pointing at the record so that the null afterwards must have been written by the
  // call. The pointer does not own anything, so overwriting it loses nothing.
  KorGeneralAttribute* result = &record;
  KorGeneralAttributeMap::map_attribute(ints, doubles, result);
  EXPECT_EQ(result, nullptr);
  KorGeneralAttributeMap::map_attribute(KorArray<int>(), doubles, result);
  EXPECT_EQ(ints.size(), 2u);
  // Reports are listed in the order of the calls, so those of the writer calls stand before those
  // of the reader calls.
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"korgeneralattributemap", 187},
                                               {"korgeneralattributemap", 190},
                                               {"korgeneralattributemap", 201},
                                               {"korgeneralattributemap", 209},
                                               {"korgeneralattributemap", 212}}));
}

TEST(KorGeneralAttributeMap, BadStoredArraysThroughTheRecordReadersGiveNullWithTheirReports) {
  RegistryResetScope reset;
  ASSERT_TRUE(KorGeneralAttributeMap::add_mapper(0, 3, KorDMParam::Topo::map_attribute));
  ASSERT_TRUE(KorGeneralAttributeMap::add_mapper(0, 11, KorDMParam::TopoFix::map_attribute));
  ASSERT_TRUE(KorGeneralAttributeMap::add_mapper(0, 12, KorDMParam::TopoConnect::map_attribute));
  // A null reader can be registered, but reading type 5 is then treated like an unknown type and
  // reported at 172.
  ASSERT_TRUE(KorGeneralAttributeMap::add_mapper(0, 5, nullptr));
  // The arrangement the Topo reader accepts: 15 integers, of which the first is the type and the
  // second the version, together with eight doubles. The bad rows below each depart from it.
  const KorArray<int> topo_good{3, 1, 1, 1, 1, 0, 1, 1, 0, 1, 28, 24, 11, 0, 19};
  const KorArray<double> eight(8, 0.5);
  const KorArray<const KorDbItemKey*> keys;
  // Arrays of one or two integers give null without a report, while longer ones with a wrong
  // version, a negative entry, too few values or an infinite double are reported. An empty reports
  // list therefore still means a refusal.
  struct Row {
    const char* name;
    KorArray<int> ints;
    KorArray<double> doubles;
    Lines reports;
  } const rows[] = {
      {"no integers", {}, eight, {{"korgeneralattributemap", 160}}},
      {"unknown type", {4, 1, 0}, eight, {{"korgeneralattributemap", 172}}},
      {"null reader", {5, 1, 0}, eight, {{"korgeneralattributemap", 172}}},
      {"topo: type only", {3}, eight, {}},
      {"topo: two ints", {3, 1}, eight, {}},
      {"topo: version 2", {3, 2, 1, 1, 1, 0, 1, 1, 0, 1, 28, 24, 11, 0, 19}, eight, {{"kordmparam", 313}}},
      {"topo: negative sub", {3, 1, -4, 1, 1, 0, 1, 1, 0, 1, 28, 24, 11, 0, 19}, eight, {{"kordmparam", 310}}},
      {"topo: 12 ints", {3, 1, 1, 1, 1, 0, 1, 1, 0, 1, 28, 24, 11}, KorArray<double>(5, 0.5), {{"kordmparam", 310}}},
      {"topo: 5 doubles", topo_good, KorArray<double>(5, 0.5), {{"kordmparam", 310}}},
      {"topo: infinite tolerance",
       topo_good,
       {0.5, std::numeric_limits<double>::infinity(), 0.5, 0.5, 0.5, 0.5, 0.5, 0.5},
       {{"kordmparam", 310}}},
      {"fix: two ints", {11, 1}, eight, {}},
      {"connect: two ints", {12, 2}, eight, {}},
  };
  // A stored array that can't be read has to end in null, never in a partly filled record.
  for (const Row& r : rows) {
    KorAssertionRecorder recorder;
    EXPECT_EQ(KorGeneralAttributeMap::map_attribute(0, r.ints, r.doubles, keys), nullptr) << r.name;
    EXPECT_EQ(recorder.stems_and_lines(), r.reports) << r.name;
  }
  // The same registry reads the good arrays back, keys cloned in order.
  BasicsTestItemKey k1(1), k2(2);
  // The pointers passed in stay with the test. The record holds clones in the same order, so the
  // keys here can be stack objects.
  const KorArray<const KorDbItemKey*> two_keys{&k1, &k2};
  std::unique_ptr<KorGeneralAttribute> read(KorGeneralAttributeMap::map_attribute(0, topo_good, eight, two_keys));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->get_type(), 3);
  EXPECT_EQ(numbers_of(read->get_item_keys()), (std::vector<int>{1, 2}));
  EXPECT_NE(read->get_item_keys()[0], &k1);
}
