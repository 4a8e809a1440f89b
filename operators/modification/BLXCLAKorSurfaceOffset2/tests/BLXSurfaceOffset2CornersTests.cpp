// The placement of variable corner distances by the surface-offset operator's
// corner mapping, including mappings that do not name each corner once.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "BLXSurfaceOffset2Corners.h"

namespace {
// Checks, one table row per mapping, how BLXSurfaceOffset2PlaceCornerDistances writes four
// distances into four corner slots. A CornerCase carries the mapping, the sign inputs and the
// expected answer and slots, and the parameterized fixture hands it to the single test body. A
// mapping that is not a permutation of 0 to 3 is expected to answer false and leave four zeros.
struct CornerCase {
  const char* name;
  // Entry i names the slot that takes distance i: {3, 0, 2, 1} sends 1 to slot 3, 2 to slot 0, 3
  // to slot 2 and 4 to slot 1, giving {2, 4, 3, 1}.
  int indices[4];
  bool invert[4];
  // A distance keeps its sign only where its invert flag, read as 0 or 1, equals this value; 2
  // equals neither, so all four turn negative.
  unsigned char orientation;
  bool placed;
  double corners[4];
};

void PrintTo(const CornerCase& c, std::ostream* os) {
  *os << c.name;
}

class SurfaceOffset2Corners : public ::testing::TestWithParam<CornerCase> {};

TEST_P(SurfaceOffset2Corners, PlacesEachDistanceOnceOrRefuses) {
  const CornerCase& c = GetParam();
  const double distances[4] = {1.0, 2.0, 3.0, 4.0};
  // Guard slots around the four corners catch any write outside them.
  double guarded[6] = {-99.0, 9.0, 9.0, 9.0, 9.0, -99.0};
  EXPECT_EQ(BLXSurfaceOffset2PlaceCornerDistances(c.indices, distances, c.invert, c.orientation, guarded + 1),
            c.placed);
  EXPECT_EQ(guarded[0], -99.0);
  EXPECT_EQ(guarded[5], -99.0);
  // The slots start at 9.0, so a refusal has to write the zeros itself; merely answering false
  // would fail here.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(guarded[k + 1], c.corners[k]) << "slot " << k;
}

INSTANTIATE_TEST_SUITE_P(
    Mappings, SurfaceOffset2Corners,
    ::testing::Values(
        CornerCase{"Identity", {0, 1, 2, 3}, {false, false, false, false}, 0, true, {1, 2, 3, 4}},
        CornerCase{"Permutation", {3, 0, 2, 1}, {false, false, false, false}, 0, true, {2, 4, 3, 1}},
        CornerCase{"InvertedCorners", {0, 1, 2, 3}, {true, false, true, false}, 0, true, {-1, 2, -3, 4}},
        CornerCase{"OrientationOne", {0, 1, 2, 3}, {true, false, true, false}, 1, true, {1, -2, 3, -4}},
        CornerCase{"OrientationOutsideZeroOne", {0, 1, 2, 3}, {true, false, false, false}, 2, true, {-1, -2, -3, -4}},
        CornerCase{"UnmappedMinusOne", {-1, -1, -1, -1}, {false, false, false, false}, 0, false, {0, 0, 0, 0}},
        CornerCase{"OneMinusOne", {0, 1, -1, 3}, {false, false, false, false}, 0, false, {0, 0, 0, 0}},
        CornerCase{"IndexFour", {0, 1, 2, 4}, {false, false, false, false}, 0, false, {0, 0, 0, 0}},
        CornerCase{"Repeated", {0, 1, 1, 3}, {false, false, false, false}, 0, false, {0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });
}  // namespace
