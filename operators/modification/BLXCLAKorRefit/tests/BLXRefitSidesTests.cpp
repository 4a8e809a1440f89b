// Side transition qualities of the refit: the continuity code mapping, and
// which boundary edge a side of a face runs along, found through the source
// objects of converted copies, with a continuity list shorter than the
// boundary edges read as no condition.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BLXRefitSides.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrLoop.h"
#include "KorBrTestShapes.h"
#include "KorBtCopyFactory.h"
#include "KorCg.h"

namespace {
TEST(RefitSides, ContinuityCodesMapToTransitionQualities) {
  const int expected[] = {KorCg::DC, KorCg::DC, KorCg::C0, KorCg::C1, KorCg::C2, KorCg::C3, KorCg::DC};
  for (int code = -1; code <= 5; ++code) EXPECT_EQ(BLXRefitContinuityQuality(code), expected[code + 1]) << code;
}

struct SideCase {
  const char* name;
  int side;
  int codes[2];
  int n_codes;
  int quality;
};

void PrintTo(const SideCase& c, std::ostream* os) {
  *os << c.name;
}

class RefitSideTable : public ::testing::TestWithParam<SideCase> {};

// The square's natural loop runs v-min, u-max, v-max, u-min; the boundary
// edges are converted copies of its v-max and u-max edges, in that order.
TEST_P(RefitSideTable, TheSideTakesTheCodeOfItsBoundaryEdge) {
  const SideCase& c = GetParam();
  std::unique_ptr<KorBrFace> square(KorBrTest_make_planar_square(10.0));
  const KorBrLoop* loop = square->boundary(0)->loop1();
  KorBtCopyFactory converter;
  converter.set_source_marking(true);
  std::unique_ptr<KorBrFace> face(converter.make_copy(square.get()));
  std::unique_ptr<KorBrEdge> vmax(converter.make_copy(loop->diredge(2)->edge()));
  std::unique_ptr<KorBrEdge> umax(converter.make_copy(loop->diredge(1)->edge()));
  const KorArray<KorCgEntity*> edges{vmax.get(), umax.get()};
  DRXRawCollint codes;
  for (int k = 0; k < c.n_codes; ++k) codes.Append(c.codes[k]);
  EXPECT_EQ(BLXRefitSideTransitionQuality(face.get(), c.side, edges, codes), c.quality);
}

INSTANTIATE_TEST_SUITE_P(Table, RefitSideTable,
                         ::testing::Values(SideCase{"UMaxTakesTheSecondCode", 1, {3, 2}, 2, KorCg::C1},
                                           SideCase{"VMaxTakesTheFirstCode", 3, {3, 2}, 2, KorCg::C2},
                                           SideCase{"UMinIsNoBoundaryEdge", 0, {3, 2}, 2, KorCg::DC},
                                           SideCase{"VMinIsNoBoundaryEdge", 2, {3, 2}, 2, KorCg::DC},
                                           SideCase{"CodeOneIsPosition", 3, {1, 4}, 2, KorCg::C0},
                                           SideCase{"CodeFourIsChangeOfCurvature", 1, {1, 4}, 2, KorCg::C3},
                                           SideCase{"ShortListGivesNoCondition", 1, {3, 0}, 1, KorCg::DC},
                                           SideCase{"EmptyListGivesNoCondition", 3, {0, 0}, 0, KorCg::DC},
                                           SideCase{"SideBelowRange", -1, {3, 2}, 2, KorCg::DC},
                                           SideCase{"SideAboveRange", 4, {3, 2}, 2, KorCg::DC}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RefitSides, EdgesOfAnotherSourceOrNoFaceGiveNoCondition) {
  std::unique_ptr<KorBrFace> square(KorBrTest_make_planar_square(10.0));
  KorBtCopyFactory converter;
  converter.set_source_marking(true);
  std::unique_ptr<KorBrFace> face(converter.make_copy(square.get()));
  // A copy of another square's u-max edge: same place, another source.
  std::unique_ptr<KorBrFace> twin(KorBrTest_make_planar_square(10.0));
  std::unique_ptr<KorBrEdge> foreign(converter.make_copy(twin->boundary(0)->loop1()->diredge(1)->edge()));
  const KorArray<KorCgEntity*> edges{foreign.get()};
  DRXRawCollint codes;
  codes.Append(2);
  EXPECT_EQ(BLXRefitSideTransitionQuality(face.get(), 1, edges, codes), KorCg::DC);
  EXPECT_EQ(BLXRefitSideTransitionQuality(nullptr, 1, edges, codes), KorCg::DC);
}
}  // namespace
