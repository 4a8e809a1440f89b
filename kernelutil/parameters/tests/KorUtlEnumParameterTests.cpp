// Tests of the enumeration parameters: the eleven value-name tables, the name
// lookup (case, part after the last colon, index texts), values outside the
// tables and indices beyond them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KorAssertionRecorder.h"
#include "KorUtlEnumParameter.h"
#include "KorUtlParameterTestSupport.h"

namespace {
// The position in entries is the table index and the int is the enumeration value; the two need
// not agree. entries must hold at least one pair, because the check reads entries[0] for the
// default value.
struct EnumTableRow {
  const char* type_name;
  std::vector<std::pair<int, const char*>> entries;  // value = name, in index order
};

// Checks one instance against its row: type name, table, default, printing
// and reading of every entry by full name, by its tail in lower case and by
// index.
template <class E>
void check_enum_table(const EnumTableRow& row) {
  SCOPED_TRACE(row.type_name);
  // The factory hands back a raw pointer that the unique_ptr frees. The cast ties the type name to
  // the template argument E, so a name that leads to another enumeration's parameter ends this row
  // here. An ASSERT returns from this helper alone; the rows after it in the calling test still
  // run.
  std::unique_ptr<KorUtlParameter> made(KorUtlParameterFactory::create_parameter(row.type_name));
  auto* p = dynamic_cast<KorUtlEnumParameter<E>*>(made.get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->type(), row.type_name);
  EXPECT_EQ(p->category(), KorUtlParameter::enumeration);
  // This has to be an ASSERT: the loop below uses one index for both tables and would run past the
  // shorter one if the sizes differed.
  ASSERT_EQ(p->n_values(), row.entries.size());
  E value{};
  p->get_value(value);
  // For ten of the tables the first value is 0, the same as value{}. WireContinuationType starts
  // at 1, so that row shows the default being taken from the table.
  EXPECT_EQ(static_cast<int>(value), row.entries[0].first);  // the first entry's value
  for (std::size_t i = 0; i < row.entries.size(); ++i) {
    const auto& [number, name] = row.entries[i];
    EXPECT_EQ(p->value_name(i), name);
    // Goes from value to name and index: the number is cast to E, and the parameter must find the
    // entry again. For WireContinuationType, number 2 must lead to index 1.
    KorUtlEnumParameter<E> q("x", static_cast<E>(number));
    EXPECT_EQ(korutl_value_text(q), name);
    // 99 lies beyond the longest table, which has ten entries, so a get_index that writes nothing
    // is noticed.
    std::size_t index = 99;
    q.get_index(index);
    EXPECT_EQ(index, i);

    // Each way of reading starts from a new parameter at its default, so a value left by the step
    // before cannot stand in for a successful read.
    KorUtlEnumParameter<E> by_name;
    ASSERT_TRUE(by_name.set_value(name));
    by_name.get_value(value);
    EXPECT_EQ(static_cast<int>(value), number);

    std::string tail = name;
    // The tail starts after the last colon: in "KorSb::SegmentLengthRanked" that colon is at
    // position 6, so the text from position 7 on remains. A name without a colon, such as
    // "ByValue", is used whole. Two entries of one table must not share a tail when case is
    // ignored, or the lookup below could not return both values.
    tail = tail.substr(tail.rfind(':') == std::string::npos ? 0 : tail.rfind(':') + 1);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, and plain char may be signed.
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    KorUtlEnumParameter<E> by_tail;
    ASSERT_TRUE(by_tail.set_value(tail.c_str()));
    by_tail.get_value(value);
    EXPECT_EQ(static_cast<int>(value), number);

    KorUtlEnumParameter<E> by_index;
    // The text is the index, not the value: "0" must give value 1 for WireContinuationType.
    ASSERT_TRUE(by_index.set_value(std::to_string(i).c_str()));
    by_index.get_value(value);
    EXPECT_EQ(static_cast<int>(value), number);
  }
  // Created after the loop so that the count covers the refused index alone. The text is the
  // number of entries, the first index beyond the table: "2" for a table with indices 0 and 1.
  KorAssertionRecorder recorder;
  KorUtlEnumParameter<E> r;
  EXPECT_FALSE(r.set_value(std::to_string(row.entries.size()).c_str()));
  EXPECT_EQ(recorder.count(), 1u);
}
}  // namespace

// The expected rows are written out by hand, so changing, adding or reordering an entry in a
// library table must be repeated here. The order matters, since the position is what index texts
// and get_index refer to.
TEST(KorUtlEnumParameter, ElevenTablesAsGiven) {
  check_enum_table<KorSb::RemoveSegmentStrategy>(
      {"RemoveSegmentStrategy", {{0, "KorSb::SegmentLengthRanked"}, {1, "KorSb::UniformlyDistributedSegments"}}});
  check_enum_table<KorAp::CellFusionType>({"CellFusionType",
                                           {{0, "KorAp::DisableCellFusion"},
                                            {1, "KorAp::EnableCellFusionWithoutDivision"},
                                            {2, "KorAp::EnableCellFusionWithDivision"},
                                            {3, "KorAp::EnableCellFusionWithG2Only"}}});
  check_enum_table<KorAp::TransitionQualityDevType>(
      {"TransitionQualityDevType",
       {{0, "KorAp::SurfDeviation"}, {1, "KorAp::DurixDeviation"}, {2, "KorAp::DurixDeviationG3Mirrored"}}});
  // Two enumerations are called TransitionQuality. The one in KorAp is registered with the prefix
  // "Ap", while the plain type name belongs to the one in KorCg.
  check_enum_table<KorAp::TransitionQuality>(
      {"ApTransitionQuality",
       {{0, "KorAp::G0"}, {1, "KorAp::G1"}, {2, "KorAp::G2"}, {3, "KorAp::G3"}, {4, "KorAp::G_inf"}}});
  check_enum_table<KorAp::RefineStrategy>({"RefineStrategy",
                                           {{0, "KorAp::UNLIMITED_BISECTION"},
                                            {1, "KorAp::LIMITED_BISECTION"},
                                            {2, "KorAp::UNLIMITED_UNIFORM"},
                                            {3, "KorAp::LIMITED_UNIFORM"},
                                            {4, "KorAp::NO_REFINE"}}});
  check_enum_table<KorCg::TransitionQuality>({"TransitionQuality",
                                              {{0, "KorCg::DC"},
                                               {1, "KorCg::C0"},
                                               {2, "KorCg::G1"},
                                               {3, "KorCg::C1"},
                                               {4, "KorCg::G2"},
                                               {5, "KorCg::C2"},
                                               {6, "KorCg::G3"},
                                               {7, "KorCg::C3"},
                                               {8, "KorCg::C_inf"},
                                               {9, "KorCg::Max"}}});
  check_enum_table<KorGt::SideIndicator>(
      {"SideIndicator", {{0, "KorGt::SIDE_UNKNOWN"}, {1, "KorGt::LEFT_SIDE"}, {2, "KorGt::RIGHT_SIDE"}}});
  check_enum_table<KorGt::OperatorMode>({"OperatorMode", {{0, "KorGt::SHAPE_BIASED"}, {1, "KorGt::ACCURACY_BIASED"}}});
  // The names of this table carry no scope, so the full name and the tail are the same text apart
  // from case.
  check_enum_table<KorGtApproximationOptions::BetteringStrategy>({"BetteringStrategy",
                                                                  {{0, "None"},
                                                                   {1, "IncreaseOrderOnly"},
                                                                   {2, "IncreaseSegmentationOnly"},
                                                                   {3, "IncreaseOrderPrimarily"},
                                                                   {4, "IncreaseSegmentationPrimarily"}}});
  check_enum_table<KorBt::WireExtendType>({"WireExtendType",
                                           {{0, "None"},
                                            {1, "ToFaceBoundary"},
                                            {2, "ToShellBoundary"},
                                            {3, "ToSurfaceBoundary"},
                                            {4, "ToObject"},
                                            {5, "ByValue"}}});
  // The one table whose values do not start at 0: index 0 is value 1 and index 1 is value 2. It
  // catches code that mixes up index and value, which the other tables would let through.
  check_enum_table<KorBt::WireContinuationType>(
      {"WireContinuationType", {{1, "G1_Continuation"}, {2, "G2_Continuation"}}});
}

TEST(KorUtlEnumParameter, LookupTable) {
  struct Case {
    // Held through the common base, so that parameters of different enumerations fit in one array.
    std::unique_ptr<KorUtlEnumOption> parameter;
    const char* text;
    bool result;
    const char* printed;  // afterwards
  };
  // Makes a new parameter for each row, so no row sees a value set by another.
  auto cg = [] { return std::make_unique<KorUtlEnumParameter<KorCg::TransitionQuality>>(); };
  // A text must be a full name, the part after the last colon, or an index in plain digits.
  // "Sb::SegmentLengthRanked" is neither the full name nor the tail and is refused; "KorCg::"
  // leaves an empty tail. A sign or a leading blank spoils an index. The twenty-digit number must
  // be refused rather than wrap round to a small index. A refused row prints the default, which
  // shows that the value did not change.
  Case cases[] = {
      {std::make_unique<KorUtlEnumParameter<KorSb::RemoveSegmentStrategy>>(), "segmentlengthranked", true,
       "KorSb::SegmentLengthRanked"},
      {std::make_unique<KorUtlEnumParameter<KorSb::RemoveSegmentStrategy>>(), "Sb::SegmentLengthRanked", false,
       "KorSb::SegmentLengthRanked"},
      {std::make_unique<KorUtlEnumParameter<KorSb::RemoveSegmentStrategy>>(), "uniformlydistributedsegments", true,
       "KorSb::UniformlyDistributedSegments"},
      {cg(), "G1", true, "KorCg::G1"},
      {std::make_unique<KorUtlEnumParameter<KorAp::TransitionQuality>>(), "G1", true, "KorAp::G1"},
      {std::make_unique<KorUtlEnumParameter<KorGtApproximationOptions::BetteringStrategy>>(), "none", true, "None"},
      {std::make_unique<KorUtlEnumParameter<KorBt::WireExtendType>>(), "NONE", true, "None"},
      {std::make_unique<KorUtlEnumParameter<KorBt::WireContinuationType>>(), "1", true, "G2_Continuation"},
      {std::make_unique<KorUtlEnumParameter<KorBt::WireContinuationType>>(), "2", false, "G1_Continuation"},
      {cg(), "-1", false, "KorCg::DC"},
      {cg(), "+1", false, "KorCg::DC"},
      {cg(), " 1", false, "KorCg::DC"},
      {cg(), "99999999999999999999", false, "KorCg::DC"},
      {cg(), "", false, "KorCg::DC"},
      {cg(), "KorCg::", false, "KorCg::DC"},
      {cg(), "9", true, "KorCg::Max"},
      {cg(), "010", false, "KorCg::DC"},  // a decimal index 10: beyond the table
  };
  for (Case& c : cases) {
    // A new recorder for each row keeps the counts apart: a refused text gives exactly one report,
    // an accepted one none.
    KorAssertionRecorder recorder;
    EXPECT_EQ(c.parameter->set_value(c.text), c.result) << c.text;
    EXPECT_EQ(korutl_value_text(*c.parameter), c.printed) << c.text;
    EXPECT_EQ(recorder.count(), c.result ? 0u : 1u) << c.text;
  }
  KorAssertionRecorder recorder;
  // A null text is refused too. The number of reports is not checked here.
  EXPECT_FALSE(cg()->set_value(static_cast<const char*>(nullptr)));
}

TEST(KorUtlEnumParameter, ValueOutsideTheTablePrintsNoValue) {
  KorAssertionRecorder recorder;
  // 12 lies in the range of the enumeration's values but in no entry.
  KorUtlEnumParameter<KorCg::TransitionQuality> p("q", static_cast<KorCg::TransitionQuality>(12));
  KorCg::TransitionQuality v{};
  p.get_value(v);
  EXPECT_EQ(static_cast<int>(v), 12);  // stored as given
  std::size_t index = 0;
  p.get_index(index);
  // The number of entries, here 10, serves as the answer for "not in the table". A caller has to
  // compare with n_values() before using the index. The variable starts at 0, so an unwritten
  // result would be seen.
  EXPECT_EQ(index, p.n_values());
  // Three old texts are put in first to show that get_value_string replaces the contents instead
  // of appending to them.
  KorArray<KorString> out{KorString("a"), KorString("b"), KorString("c")};
  p.get_value_string(out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], "--- no value ---");
  // The recorder was made before p, so this total also covers the constructor and get_value.
  // Storing or reading back a value outside the table must therefore not add to the two reports.
  EXPECT_EQ(recorder.count(), 2u);
}

TEST(KorUtlEnumParameter, IndicesBeyondTheTableAreReportedAndChangeNothing) {
  KorAssertionRecorder recorder;
  KorUtlEnumParameter<KorBt::WireContinuationType> p;
  EXPECT_EQ(p.value_name(2), "");
  // The largest std::size_t. A range check that adds 1 to the index would wrap to 0 and let it
  // pass.
  EXPECT_EQ(p.value_name(static_cast<std::size_t>(-1)), "");
  p.set_index(2);
  p.set_index(1000000);
  EXPECT_EQ(korutl_value_text(p), "G1_Continuation");
  // One report for each of the four calls: two reads of a name, which answer with an empty text,
  // and two attempts to set an index, which leave the default in place.
  EXPECT_EQ(recorder.count(), 4u);
  p.set_index(1);
  EXPECT_EQ(korutl_value_text(p), "G2_Continuation");
}

TEST(KorUtlEnumParameter, GenericIndexLookup) {
  // The values 5 and 9 are chosen to differ from the indices 0 and 1, so a result shows which of
  // the two was returned.
  const KorPair<KorUtlEnum, KorString> table[] = {{static_cast<KorUtlEnum>(5), "KorX::First"},
                                                  {static_cast<KorUtlEnum>(9), "Second"}};
  EXPECT_EQ(KorUtl_enum_index("first", table, 2), 0u);
  EXPECT_EQ(KorUtl_enum_index("SECOND", table, 2), 1u);
  EXPECT_EQ(KorUtl_enum_index("1", table, 2), 1u);
  EXPECT_EQ(KorUtl_enum_index("5", table, 2), 2u);  // an index, not a value
  // "Not found" is the table size that was passed in. With size 0 the answer is therefore 0, which
  // is no valid index, and callers must compare with the size and not test for 0.
  EXPECT_EQ(KorUtl_enum_index("anything", table, 0), 0u);
  EXPECT_EQ(KorUtl_enum_index(nullptr, table, 2), 2u);
  // A null table is answered with the given size as well, without reading any entry.
  EXPECT_EQ(KorUtl_enum_index("first", nullptr, 2), 2u);
}

TEST(KorUtlEnumParameter, CreatorsCompareTypeNamesCaseSensitively) {
  // Type names must match exactly, unlike value names, where case is ignored. The temporary
  // unique_ptr frees the object should one be made after all.
  EXPECT_EQ(std::unique_ptr<KorUtlParameter>(KorUtlParameterFactory::create_parameter("transitionquality")), nullptr);
  std::unique_ptr<KorUtlParameter> cg(KorUtlParameterFactory::create_parameter("TransitionQuality"));
  EXPECT_NE(dynamic_cast<KorUtlEnumParameter<KorCg::TransitionQuality>*>(cg.get()), nullptr);
  std::unique_ptr<KorUtlParameter> ap(KorUtlParameterFactory::create_parameter("ApTransitionQuality"));
  EXPECT_NE(dynamic_cast<KorUtlEnumParameter<KorAp::TransitionQuality>*>(ap.get()), nullptr);
  // Both enumerations have a G1, but their parameters are separate template classes, so the cast
  // from one to the other must give null.
  EXPECT_EQ(dynamic_cast<KorUtlEnumParameter<KorCg::TransitionQuality>*>(ap.get()), nullptr);
}
