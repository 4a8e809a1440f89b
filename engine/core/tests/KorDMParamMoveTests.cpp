// Global-modification and move records: stored layouts, round trips and
// refused arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorDMParam.h"

namespace {

// Gathers the three arrays that map_attribute fills, so that one call can return them together.
// The key pointers are not released here; no record in these tests has an item key attached.
struct MoveRecordArrays {
  KorArray<int> ints;
  KorArray<double> doubles;
  KorArray<KorDbItemKey*> keys;
};

// Uses EXPECT_TRUE because gtest's fatal assertions only compile in functions that return void. A
// refused write is therefore recorded as a failure, and the caller still gets the arrays as they
// stand.
template <class Record>
MoveRecordArrays write_move_record(const Record& record) {
  MoveRecordArrays a;
  EXPECT_TRUE(record.map_attribute(a.ints, a.doubles, a.keys));
  return a;
}

// The static reader returns a new attribute by its base type, or null when it refuses the arrays.
// The unchecked cast relies on each reader building its own record type; a null passes through, so
// callers must test the result before using it.
template <class Record>
std::unique_ptr<Record> read_move_record(const KorArray<int>& ints, const KorArray<double>& doubles) {
  KorGeneralAttribute* read = Record::map_attribute(ints, doubles, KorArray<const KorDbItemKey*>());
  return std::unique_ptr<Record>(static_cast<Record*>(read));
}

}  // namespace

// Pins the stored form: three head integers (type 2, version 1, sub-version 0) and six values,
// then five doubles with the direction in 0 to 2 and the maximum deviation in 3. Changing an order
// or a default here changes how stored records read.
TEST(KorDMParamGlobMod, DefaultLayoutAndRoundTrip) {
  const KorDMParam::GlobMod defaults;
  const MoveRecordArrays a = write_move_record(defaults);
  EXPECT_EQ(a.ints, (KorArray<int>{2, 1, 0, 1, 3, 0, 0, 0, 0}));
  EXPECT_EQ(a.doubles, (KorArray<double>{0.0, 0.0, 1.0, 0.0, 0.0}));
  // Each argument differs from its default, for instance 7 against 3 and the x axis against the z
  // axis, so a field lost in writing or reading shows up as its default.
  const KorDMParam::GlobMod record(false, 7, true, true, Kor3dDirection(1, 0, 0), true, true, 0.25, 0.5);
  const MoveRecordArrays b = write_move_record(record);
  auto read = read_move_record<KorDMParam::GlobMod>(b.ints, b.doubles);
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->pick_references);
  EXPECT_EQ(read->outside_mode, 7);  // taken as stored
  EXPECT_TRUE(read->rotation && read->along_direction && read->key_point_option && read->limit_deviation);
  EXPECT_EQ(read->direction, Kor3dDirection(1, 0, 0));
  EXPECT_EQ(read->max_deviation, 0.25);
  EXPECT_EQ(read->smoothing_factor, 0.5);
  std::unique_ptr<KorDMParam::GlobMod> clone(static_cast<KorDMParam::GlobMod*>(record.clone()));
  EXPECT_EQ(write_move_record(*clone).ints, b.ints);
  // A stored direction is normalised.
  KorArray<double> doubles = a.doubles;
  // The default direction (0, 0, 1) becomes (0, 0, 2), and the reader must bring it back to length
  // one.
  doubles[2] = 2.0;
  EXPECT_EQ(read_move_record<KorDMParam::GlobMod>(a.ints, doubles)->direction, Kor3dDirection(0, 0, 1));
}

TEST(KorDMParamGlobMod, RefusesShortForeignAndBrokenArrays) {
  KorAssertionRecorder recorder;
  const MoveRecordArrays a = write_move_record(KorDMParam::GlobMod());
  // Each row breaks one thing in the default arrays, so the expected outcome has a single cause.
  struct Row {
    const char* name;
    KorArray<int> ints;
    KorArray<double> doubles;
    int line;  // 0: null without report
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Arrays too short for the head, or of another type, give null silently. Once the type matches,
  // wrong sizes, a negative sub-version, a zero direction and non-finite values report 138, and a
  // foreign version reports 141.
  const std::vector<Row> rows{
      {"TwoIntegers", {2, 1}, a.doubles, 0},
      {"OtherType", {3, 1, 0, 1, 3, 0, 0, 0, 0}, a.doubles, 0},
      {"EightIntegers", {2, 1, 0, 1, 3, 0, 0, 0}, a.doubles, 138},
      {"FourDoubles", a.ints, {0, 0, 1, 0}, 138},
      {"NegativeSubVersion", {2, 1, -1, 1, 3, 0, 0, 0, 0}, a.doubles, 138},
      {"VersionTwo", {2, 2, 0, 1, 3, 0, 0, 0, 0}, a.doubles, 141},
      {"NullDirection", a.ints, {0, 0, 0, 0, 0}, 138},
      {"NaNDirection", a.ints, {nan, 0, 1, 0, 0}, 138},
      {"InfiniteDeviation", a.ints, {0, 0, 1, std::numeric_limits<double>::infinity(), 0}, 138},
  };
  for (const Row& row : rows) {
    // Without this, a report from an earlier row could satisfy this row's check or spoil a silent
    // one.
    recorder.clear();
    EXPECT_FALSE(read_move_record<KorDMParam::GlobMod>(row.ints, row.doubles)) << row.name;
    if (row.line)
      EXPECT_TRUE(recorder.contains("kordmparam", row.line)) << row.name;
    else
      EXPECT_TRUE(recorder.empty()) << row.name;
  }
}

TEST(KorDMParamMove, DefaultLayoutArraySizesAndRoundTrip) {
  const MoveRecordArrays a = write_move_record(KorDMParam::Move());
  // The 19 integers are the head of 3, three numbers, three mode flags, two option flags, two
  // option values, one switch, four more switches and the last number. The 12 doubles are two
  // values, a direction, a point, a second direction and a final value.
  EXPECT_EQ(a.ints, (KorArray<int>{6, 1, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(a.doubles, (KorArray<double>{0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 10.0}));
  const KorDMParam::Move record(1, 4, 6, KorArray<bool>{true, false, true, true, true}, KorArray<bool>{false, true},
                                KorArray<int>{7, 8}, true, 2.5, 3.5, Kor3dDirection(0, 1, 0), Kor3dPoint(1, 2, 3),
                                Kor3dDirection(1, 0, 0), 4.5, true, false, true, false, 5);
  // Five mode flags were passed and the first three are kept, because the stored form has a fixed
  // number of places for them.
  EXPECT_EQ(record.mode_flags, (KorArray<bool>{true, false, true}));
  EXPECT_EQ(record.option_flags.size(), 2u);
  const MoveRecordArrays b = write_move_record(record);
  auto read = read_move_record<KorDMParam::Move>(b.ints, b.doubles);
  ASSERT_TRUE(read);
  // Writing the read record again and comparing whole arrays covers every stored field without
  // naming each one.
  EXPECT_EQ(write_move_record(*read).ints, b.ints);
  EXPECT_EQ(write_move_record(*read).doubles, b.doubles);
  EXPECT_EQ(read->point, Kor3dPoint(1, 2, 3));
  EXPECT_EQ(read->option_values, (KorArray<int>{7, 8}));
  KorDMParam::Move assigned;
  assigned = *read;
  EXPECT_EQ(assigned.extrapolation_kind, 5);
  std::unique_ptr<KorDMParam::Move> clone(static_cast<KorDMParam::Move*>(record.clone()));
  EXPECT_EQ(write_move_record(*clone).doubles, b.doubles);
}

// Dropping one integer (19 to 18), dropping one double (12 to 11) and zeroing the second direction
// each report 783, hence the count of three. The foreign version is told apart by its own report,
// 786.
TEST(KorDMParamMove, RefusesShortAndForeignVersions) {
  KorAssertionRecorder recorder;
  const MoveRecordArrays a = write_move_record(KorDMParam::Move());
  KorArray<int> short_ints = a.ints;
  short_ints.set_size(18);
  EXPECT_FALSE(read_move_record<KorDMParam::Move>(short_ints, a.doubles));
  EXPECT_TRUE(recorder.contains("kordmparam", 783));
  KorArray<double> short_doubles = a.doubles;
  short_doubles.set_size(11);
  EXPECT_FALSE(read_move_record<KorDMParam::Move>(a.ints, short_doubles));
  KorArray<double> null_direction = a.doubles;
  null_direction[10] = 0.0;
  EXPECT_FALSE(read_move_record<KorDMParam::Move>(a.ints, null_direction));
  EXPECT_EQ(recorder.count_of("kordmparam", 783), 3u);
  KorArray<int> version = a.ints;
  version[1] = 2;
  EXPECT_FALSE(read_move_record<KorDMParam::Move>(version, a.doubles));
  EXPECT_TRUE(recorder.contains("kordmparam", 786));
}

// Stored directions and values at the extremes of a double's range read,
// write and read again unchanged (directions as unit vectors along them).
TEST(KorDMParamGlobMod, ExtremeDirectionsAndValuesSurviveEveryLoad) {
  KorAssertionRecorder recorder;
  const MoveRecordArrays a = write_move_record(KorDMParam::GlobMod());
  for (const Kor3dVector& v : basics_extreme_directions()) {
    KorArray<double> stored = a.doubles;
    stored[0] = v.x();
    stored[1] = v.y();
    stored[2] = v.z();
    stored[3] = 1e300;
    // The smallest positive double: any scaling or squaring on the way would turn it into zero,
    // just as squaring 1e300 would give infinity.
    stored[4] = 5e-324;
    const auto written = basics_record_reread<KorDMParam::GlobMod>(a.ints, stored);
    ASSERT_EQ(written.second.size(), 5u) << v.x() << " " << v.y() << " " << v.z();
    EXPECT_TRUE(basics_unit_along(written.second, 0, v)) << v.x() << " " << v.y() << " " << v.z();
    EXPECT_EQ(written.second[3], 1e300);
    EXPECT_EQ(written.second[4], 5e-324);
  }
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMParamMove, ExtremeDirectionsAndValuesSurviveEveryLoad) {
  KorAssertionRecorder recorder;
  const MoveRecordArrays a = write_move_record(KorDMParam::Move());
  const std::vector<Kor3dVector>& directions = basics_extreme_directions();
  for (std::size_t i = 0; i < directions.size(); ++i) {
    const Kor3dVector& v = directions[i];
    // Pairs each direction with the next and the last with the first, so every entry is tried in
    // both direction slots.
    const Kor3dVector& w = directions[(i + 1) % directions.size()];
    KorArray<double> stored = a.doubles;
    stored[0] = -1e300;
    stored[1] = 1e-310;
    stored[2] = v.x();
    stored[3] = v.y();
    stored[4] = v.z();
    stored[5] = 1e300;
    stored[6] = -1e300;
    stored[7] = 1e-300;
    stored[8] = w.x();
    stored[9] = w.y();
    stored[10] = w.z();
    stored[11] = 1e300;
    const auto written = basics_record_reread<KorDMParam::Move>(a.ints, stored);
    ASSERT_EQ(written.second.size(), 12u) << v.x() << " " << v.y() << " " << v.z();
    EXPECT_TRUE(basics_unit_along(written.second, 2, v)) << v.x() << " " << v.y() << " " << v.z();
    EXPECT_TRUE(basics_unit_along(written.second, 8, w)) << w.x() << " " << w.y() << " " << w.z();
    // These are the places outside the two directions (2 to 4 and 8 to 10); they must come back
    // bit for bit, while directions are compared as unit vectors.
    for (std::size_t k : {0u, 1u, 5u, 6u, 7u, 11u}) EXPECT_EQ(written.second[k], stored[k]) << k;
  }
  EXPECT_TRUE(recorder.empty());
}
