// Projection parameter records: writers and readers round trip, older
// sub-versions read with defaults, the stored layout of the default
// ProjControl, and refused arrays with their report lines.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorDMParam.h"

namespace {

using ProjLines = std::vector<std::pair<std::string, int>>;

// Passes an empty key list, since only the test with attached keys needs one. The result is owned
// by the caller and is null when the arrays are refused.
std::unique_ptr<KorDMParam::Proj> read_proj(const KorArray<int>& ints, const KorArray<double>& doubles) {
  const KorArray<const KorDbItemKey*> keys;
  return std::unique_ptr<KorDMParam::Proj>(
      static_cast<KorDMParam::Proj*>(KorDMParam::Proj::map_attribute(ints, doubles, keys)));
}

// The same reading for ProjControl, whose arrays vary in length with the number of colour levels.
std::unique_ptr<KorDMParam::ProjControl> read_control(const KorArray<int>& ints, const KorArray<double>& doubles) {
  const KorArray<const KorDbItemKey*> keys;
  return std::unique_ptr<KorDMParam::ProjControl>(
      static_cast<KorDMParam::ProjControl*>(KorDMParam::ProjControl::map_attribute(ints, doubles, keys)));
}

}  // namespace

TEST(KorDMParamProj, ProjRoundTripsWithItsKeys) {
  KorAssertionRecorder recorder;
  KorDMParam::Proj record(2, true, true, 12.5, 0.25, false, true, true, 3, 8, 4, 6, Kor3dDirection(0, 1, 1));
  BasicsTestItemKey key(9);
  record.attach_item_key(&key);
  KorArray<int> ints;
  KorArray<double> doubles;
  KorArray<KorDbItemKey*> keys;
  ASSERT_TRUE(record.map_attribute(ints, doubles, keys));
  // The projection value 6 is stored before region value 3, which is 4, although the constructor
  // takes them the other way round. Sub-version 1 added integer 11 for the projection value and
  // the full sub-version 2 form adds integer 12, so the order must stay for older records to read.
  EXPECT_EQ(ints, (KorArray<int>{4, 1, 2, 2, 1, 1, 0, 1, 1, 3, 8, 6, 4}));
  ASSERT_EQ(doubles.size(), 5u);
  ASSERT_EQ(keys.size(), 1u);
  // The reader takes pointers to const keys, so the written key goes into a new list.
  KorArray<const KorDbItemKey*> given{keys[0]};
  std::unique_ptr<KorDMParam::Proj> back(
      static_cast<KorDMParam::Proj*>(KorDMParam::Proj::map_attribute(ints, doubles, given)));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->projection_type, 2);
  EXPECT_TRUE(back->along_direction && back->limit_distance && !back->object_option && back->adjust_pick_line &&
              back->show_regions);
  EXPECT_EQ(back->max_distance, 12.5);
  EXPECT_EQ(back->approximation_value, 0.25);
  EXPECT_EQ(back->region_value_1, 3);
  EXPECT_EQ(back->region_value_2, 8);
  EXPECT_EQ(back->region_value_3, 4);
  EXPECT_EQ(back->projection_value, 6);
  // The direction (0, 1, 1) has length sqrt(2), so each part is stored as about 0.7071; the
  // tolerance allows for rounding in the normalisation.
  EXPECT_NEAR(back->direction.y(), std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(back->direction.z(), std::sqrt(0.5), 1e-15);
  ASSERT_EQ(back->get_item_keys().size(), 1u);
  // Keys are compared by content, not by address, as the key read back need not be the attached
  // one.
  EXPECT_TRUE(back->get_item_keys()[0]->is_same_key(&key));
  // The keys that map_attribute hands out belong to the caller, who must delete them.
  for (KorDbItemKey* k : keys) delete k;
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMParamProj, OlderProjRecordsReadWithDefaults) {
  KorAssertionRecorder recorder;
  // 1.0: 11 integers, 2 doubles.
  auto v10 = read_proj({4, 1, 0, 3, 1, 0, 1, 0, 0, 2, 7}, {50.0, 0.0});
  ASSERT_TRUE(v10);
  // Values that the 1.0 form does not hold take their defaults: projection value 5, the z axis and
  // region value 3 equal to 1.
  EXPECT_EQ(v10->projection_value, 5);
  EXPECT_EQ(v10->direction.z(), 1.0);
  EXPECT_EQ(v10->region_value_3, 1);
  // 1.1: projection value and direction, region value 3 stays.
  auto v11 = read_proj({4, 1, 1, 3, 1, 0, 1, 0, 0, 2, 7, 2}, {50.0, 0.0, 1.0, 0.0, 0.0});
  ASSERT_TRUE(v11);
  EXPECT_EQ(v11->projection_value, 2);
  EXPECT_EQ(v11->direction.x(), 1.0);
  EXPECT_EQ(v11->region_value_3, 1);
  // Sub-version 2 with 12 integers and 2 doubles: integer 11 is region value 3.
  auto v12 = read_proj({4, 1, 2, 3, 1, 0, 1, 0, 0, 2, 7, 9}, {50.0, 0.0});
  ASSERT_TRUE(v12);
  // The sub-version alone does not settle the layout. With 12 integers the last is the projection
  // value in 1.1 but region value 3 here, so the reader must also tell this short form from the
  // full one of 13 integers and 5 doubles.
  EXPECT_EQ(v12->region_value_3, 9);
  EXPECT_EQ(v12->projection_value, 5);
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMParamProj, RefusedProjArraysReportTheirLines) {
  KorAssertionRecorder recorder;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(read_proj({4, 1}, {}));
  EXPECT_FALSE(read_proj({5, 1, 0, 3, 1, 0, 1, 0, 0, 2, 7}, {50.0, 0.0}));
  // Checked before the reporting cases start: arrays too short for the head and arrays of another
  // type are passed over silently.
  EXPECT_TRUE(recorder.empty());
  EXPECT_FALSE(read_proj({4, 2, 0, 3, 1, 0, 1, 0, 0, 2, 7}, {50.0, 0.0}));
  EXPECT_FALSE(read_proj({4, 1, 0, 3, 1, 0, 1, 0, 0, 2}, {50.0, 0.0}));
  EXPECT_FALSE(read_proj({4, 1, -1, 3, 1, 0, 1, 0, 0, 2, 7}, {50.0, 0.0}));
  EXPECT_FALSE(read_proj({4, 1, 0, 3, 1, 0, 1, 0, 0, 2, 7}, {nan, 0.0}));
  EXPECT_FALSE(read_proj({4, 1, 1, 3, 1, 0, 1, 0, 0, 2, 7, 6}, {50.0, 0.0, 0.0, 0.0, 0.0}));
  // Compares the whole list in order, so a missing, extra or swapped report fails too. The foreign
  // version comes first with 619; ten integers, sub-version -1, a NaN distance and a zero
  // direction follow with 616.
  EXPECT_EQ(
      recorder.stems_and_lines(),
      (ProjLines{
          {"kordmparam", 619}, {"kordmparam", 616}, {"kordmparam", 616}, {"kordmparam", 616}, {"kordmparam", 616}}));
}

TEST(KorDMParamProj, ProjControlStoresItsLayoutAndListLength) {
  KorAssertionRecorder recorder;
  KorDMParam::ProjControl defaults;
  KorArray<int> ints;
  KorArray<double> doubles;
  KorArray<KorDbItemKey*> keys;
  ASSERT_TRUE(defaults.map_attribute(ints, doubles, keys));
  EXPECT_EQ(ints, (KorArray<int>{5, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 20, 1, 0}));
  // Four values and the limit make five doubles when there are no colour levels; levels go between
  // them, which keeps the limit last.
  EXPECT_EQ(doubles, (KorArray<double>{0.0, 0.0, 0.0, 0.0, 50.0}));

  KorDMProjDiagOptions options;
  options.flags[1] = true;
  options.values[2] = 1.5;
  options.color_levels = KorArray<double>{-0.1, 0.0, 0.1};
  options.discretization = 7;
  options.use_limit = true;
  options.limit = 3.0;
  KorDMParam::ProjControl record(true, true, false, true, false, options);
  // The arrays still hold the default record. Sizes of 18 and 8 (5 plus three levels) show that
  // the writer replaces the contents, as appending would give 36 and 13.
  ASSERT_TRUE(record.map_attribute(ints, doubles, keys));
  EXPECT_EQ(ints.size(), 18u);
  EXPECT_EQ(doubles.size(), 8u);
  auto back = read_control(ints, doubles);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->diagnosis_switch && back->projection_on && !back->geometry_flag && back->reference_flag &&
              !back->automatic_choice);
  EXPECT_EQ(back->options.flags, options.flags);
  EXPECT_EQ(back->options.values, options.values);
  EXPECT_EQ(back->options.color_levels, options.color_levels);
  EXPECT_EQ(back->options.discretization, 7);
  // Not set by the test, so this is the default, which must survive the round trip.
  EXPECT_TRUE(back->options.reserved_flag);
  EXPECT_TRUE(back->options.use_limit);
  EXPECT_EQ(back->options.limit, 3.0);
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMParamProj, ProjControlRefusesCountsItsDoublesCannotHold) {
  KorAssertionRecorder recorder;
  // Integer 14 is the number of colour levels. With 4 the record needs 5 + 4 = 9 doubles and only
  // eight are given.
  KorArray<int> ints{5, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 4, 20, 1, 0};
  const KorArray<double> eight{0.0, 0.0, 0.0, 0.0, 1.0, 2.0, 3.0, 50.0};
  EXPECT_FALSE(read_control(ints, eight));  // 4 listed values need 9 doubles
  // A negative count needs its own check: 5 - 1 = 4 doubles would fit within eight.
  ints[14] = -1;
  EXPECT_FALSE(read_control(ints, eight));
  // Adding 5 to the largest int overflows, so the count must be compared in a way that cannot
  // wrap.
  ints[14] = std::numeric_limits<int>::max();
  EXPECT_FALSE(read_control(ints, eight));
  // Three levels fit the eight doubles exactly, which leaves the version as the only reason to
  // refuse and gives 466 instead of 463.
  ints[14] = 3;
  ints[1] = 2;
  EXPECT_FALSE(read_control(ints, eight));
  EXPECT_EQ(recorder.stems_and_lines(),
            (ProjLines{{"kordmparam", 463}, {"kordmparam", 463}, {"kordmparam", 463}, {"kordmparam", 466}}));
  ints[1] = 1;
  // The same arrays now read, which shows that the refusals above came from the count and the
  // version alone.
  auto read = read_control(ints, eight);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->options.color_levels, (KorArray<double>{1.0, 2.0, 3.0}));
}

// Stored directions and distances at the extremes of a double's range read,
// write and read again unchanged (the direction as a unit vector along it).
TEST(KorDMParamProj, ExtremeDirectionsAndValuesSurviveEveryLoad) {
  KorAssertionRecorder recorder;
  KorArray<int> ints;
  KorArray<double> doubles;
  KorArray<KorDbItemKey*> keys;
  // The default record supplies valid integers of the current layout; only the doubles are
  // replaced below.
  ASSERT_TRUE(KorDMParam::Proj().map_attribute(ints, doubles, keys));
  for (const Kor3dVector& v : basics_extreme_directions()) {
    KorArray<double> stored = doubles;
    stored[0] = 1e300;
    stored[1] = 4e-320;
    stored[2] = v.x();
    stored[3] = v.y();
    stored[4] = v.z();
    const auto written = basics_record_reread<KorDMParam::Proj>(ints, stored);
    ASSERT_EQ(written.second.size(), 5u) << v.x() << " " << v.y() << " " << v.z();
    EXPECT_EQ(written.second[0], 1e300);
    EXPECT_EQ(written.second[1], 4e-320);
    EXPECT_TRUE(basics_unit_along(written.second, 2, v)) << v.x() << " " << v.y() << " " << v.z();
  }
  EXPECT_TRUE(recorder.empty());
}
