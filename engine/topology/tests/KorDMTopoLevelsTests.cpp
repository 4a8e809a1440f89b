// Continuity levels (marker text, match level), connect parameters and the
// adjust info record.
#include <gtest/gtest.h>

#include <string>

#include "KorDMTopoAdjustInfo.h"
#include "KorDMTopoConnectPar.h"

namespace {

// The four flags belong to position, tangent, curvature and torsion in that order, as do the four
// levels.
KorDMTopoLevels levels_of(int pos, int tan, int cur, int tor, bool f0 = false, bool f1 = false, bool f2 = false,
                          bool f3 = false) {
  KorDMTopoLevels l;
  l.pos = pos;
  l.tan = tan;
  l.cur = cur;
  l.tor = tor;
  l.fixed[0] = f0;
  l.fixed[1] = f1;
  l.fixed[2] = f2;
  l.fixed[3] = f3;
  return l;
}

}  // namespace

// A fixed flag prints the small letter of its kind whatever the level, so four levels of 1 with
// all flags set give "ptcy". It also ends the match count: {2, 2, 2, 2} with a fixed tangent
// counts the position, stops, and gives 1. The side matters for tangent levels 5 and 6, where true
// prints "T" and false "L".
TEST(KorDMTopoLevels, MarkerTextAndMatchLevelByTable) {
  struct Row {
    KorDMTopoLevels levels;
    bool curve_side;
    const char* marker;
    int match;
  } const rows[] = {
      {levels_of(1, 1, 1, 1), true, "", 0},
      {levels_of(2, 2, 2, 1), true, "PTC", 3},
      {levels_of(1, 1, 1, 1, true, true, true, true), true, "ptcy", 0},
      {levels_of(5, 6, 4, 4), true, "SPTCY", 2},
      {levels_of(0, 0, 0, 0), true, "UVWX", 0},
      {levels_of(1, 1, 1, 1, true), true, "p", 0},
      {levels_of(5, 2, 1, 1), true, "SPT", 2},
      {levels_of(1, 6, 1, 1), true, "ST", 0},
      {levels_of(2, 5, 1, 1), false, "PL", 2},
      {levels_of(2, 5, 1, 1), true, "PT", 2},
      {levels_of(1, 6, 1, 1), false, "SL", 0},
      {levels_of(2, 2, 4, 2), true, "PTCY", 2},
      {levels_of(2, 2, 3, 3), true, "PTKI", 4},
      {levels_of(3, 4, 1, 1), true, "GA", 0},
      {levels_of(2, 2, 2, 2, false, true), true, "PtCY", 1},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(std::string(KorDMTopo_marker_text(r.levels, r.curve_side).c_str()), r.marker) << r.marker;
    EXPECT_EQ(KorDMTopo_match_level(r.levels), r.match) << r.marker;
  }
}

TEST(KorDMTopoConnectPar, ConstructorsFillTheirFields) {
  // Two corners give their midpoint as the edge parameter, (0 + 1) / 2 and (0 + 3) / 2, and mark
  // the range as partial.
  const KorDMTopoConnectPar range(KorUVPar(0, 0), KorUVPar(1, 3));
  EXPECT_EQ(range.edge_param().u(), 0.5);
  EXPECT_EQ(range.edge_param().v(), 1.5);
  EXPECT_TRUE(range.partial());
  EXPECT_EQ(range.end_param(), 0.0);
  const KorDMTopoConnectPar at(0.7);
  EXPECT_EQ(at.end_param(), 0.7);
  EXPECT_FALSE(at.partial());
  EXPECT_EQ(at.edge_param().u(), 0.0);
  // In this form the first argument is the edge parameter itself; no midpoint is taken.
  const KorDMTopoConnectPar three(KorUVPar(0.2, 0.3), KorUVPar(0, 0), KorUVPar(1, 0));
  EXPECT_TRUE(three.partial());
  EXPECT_EQ(three.edge_restriction_param2().u(), 1.0);
  KorDMTopoConnectPar copy;
  copy = three;
  EXPECT_EQ(copy.edge_param().v(), 0.3);
}

TEST(KorDMTopoAdjustInfo, ResetKeepsTheModifiedListAndCopiesAreIndependent) {
  KorDMTopoAdjustInfo info(true);
  EXPECT_TRUE(info.second_slot());
  EXPECT_TRUE(info.crv_objects.empty());
  auto* object = reinterpret_cast<KorDMObject*>(&info);  // borrowed keys are only compared
  info.crv_objects.enter(object, 0);
  info.drawn_in_objects.enter(object, 0);
  info.modified_objects.append(object);
  // The copy is made before the reset, so its tables must hold entries of their own to pass the
  // checks below.
  KorDMTopoAdjustInfo copy(info);
  // The argument becomes the new second_slot value. Both object tables are emptied, while the
  // modified list survives for the caller.
  info.reset(false);
  EXPECT_FALSE(info.second_slot());
  EXPECT_TRUE(info.crv_objects.empty());
  EXPECT_TRUE(info.drawn_in_objects.empty());
  EXPECT_EQ(info.modified_objects.size(), 1u);
  EXPECT_TRUE(copy.second_slot());
  EXPECT_TRUE(copy.crv_objects.contains(object));
  EXPECT_TRUE(copy.drawn_in_objects.contains(object));
  const auto& self = copy;
  // Self-assignment must not clear the lists before reading them.
  copy = self;
  EXPECT_EQ(copy.modified_objects.size(), 1u);
}
