// The nearest surface corner of the patch-from-patches preview: squared
// distances against a squared limit, the first corner on ties, 0 past the
// limit or without corners.
#include <gtest/gtest.h>

#include "BLXPatchFromPatchesCorners.h"

namespace {
struct NearestRow {
  const char* name;
  Kor3dPoint point;
  double limit;
  int expected;
};
}  // namespace

TEST(BLXPatchFromPatchesCorners, NearestCornerBySquaredDistance) {
  KorArray<Kor3dPoint> corners;
  for (const Kor3dPoint& p : {Kor3dPoint(0, 0, 0), Kor3dPoint(2, 0, 0), Kor3dPoint(2, 2, 0), Kor3dPoint(0, 2, 0)})
    corners.append(p);
  const NearestRow rows[] = {
      {"OnACorner", Kor3dPoint(2, 2, 0), 0.0, 3},
      {"InsideTheLimit", Kor3dPoint(2.1, 0, 0), 0.02, 2},
      // 0.2 away: squared 0.04, so a limit of 0.1 (a distance of 0.1 taken as a
      // squared one) still captures it.
      {"LimitIsASquaredDistance", Kor3dPoint(0, 2.2, 0), 0.1, 4},
      {"EqualToTheLimitCounts", Kor3dPoint(0.5, 0, 0), 0.25, 1},
      {"PastTheLimit", Kor3dPoint(0.5, 0, 0), 0.2499, 0},
      {"TieGoesToTheFirst", Kor3dPoint(1, 0, 0), 10.0, 1},
      {"TieOfTheLastTwoGoesToTheLower", Kor3dPoint(1, 2, 0), 10.0, 3},
      {"CentreTiesAllFour", Kor3dPoint(1, 1, 0), 10.0, 1},
      {"ZeroLimitNeedsAnExactHit", Kor3dPoint(2, 1e-9, 0), 0.0, 0},
  };
  for (const NearestRow& row : rows)
    EXPECT_EQ(blx_pfp_preview::FindNearestCorner(row.point, corners, row.limit), row.expected) << row.name;
  EXPECT_EQ(blx_pfp_preview::FindNearestCorner(Kor3dPoint(0, 0, 0), KorArray<Kor3dPoint>(), 1.0), 0);
}
