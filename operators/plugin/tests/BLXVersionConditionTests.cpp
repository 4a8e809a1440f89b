// Version conditions of the plug-in frame: which stored versions each
// condition matches.
#include <gtest/gtest.h>

#include <vector>

#include "BLXVersionCondition.h"

namespace {
// One condition with versions it must accept and versions it must reject; the name only serves the
// failure message.
struct ConditionCase {
  const char* name;
  BLXVersionCondition condition;
  std::vector<short> matching;
  std::vector<short> notMatching;
};

// The boundaries are tried from both sides: Between(2, 3) includes both ends and rejects 1 and 4,
// while Below(2) excludes 2 itself. The union of Only({0}) and FromOnAndHead(3) leaves the gap 1
// and 2 unmatched.
TEST(PluginVersionCondition, MatchesExactlyItsVersions) {
  const std::vector<ConditionCase> cases = {
      {"Nothing", BLXVersionCondition(), {}, {-1, 0, 1, 7}},
      {"OnlyZero", BLXVersionCondition::Only({0}), {0}, {-1, 1}},
      {"OneAndHead", BLXVersionCondition::Only({1, -1}), {1, -1}, {0, 2}},
      {"Between2And3", BLXVersionCondition::Between(2, 3), {2, 3}, {-1, 1, 4}},
      {"EmptyRange", BLXVersionCondition::Between(3, 2), {}, {-1, 2, 3}},
      {"From4AndHead", BLXVersionCondition::FromOnAndHead(4), {-1, 4, 5, 300}, {0, 3}},
      {"Below2", BLXVersionCondition::Below(2), {0, 1}, {-1, 2, -2}},
      {"BelowZero", BLXVersionCondition::Below(0), {}, {-1, 0}},
      {"Head", BLXVersionCondition::Head(), {-1}, {0, 1}},
      {"Any", BLXVersionCondition::Any(), {-1, -7, 0, 9}, {}},
      {"Union", BLXVersionCondition::Only({0}) | BLXVersionCondition::FromOnAndHead(3), {-1, 0, 3, 8}, {1, 2}},
  };
  for (const ConditionCase& c : cases) {
    // An empty list makes its loop do nothing, so "Nothing" is tested only by rejections and "Any"
    // only by matches.
    for (short v : c.matching) EXPECT_TRUE(c.condition.Matches(v)) << c.name << " version " << v;
    for (short v : c.notMatching) EXPECT_FALSE(c.condition.Matches(v)) << c.name << " version " << v;
  }
}
}  // namespace
