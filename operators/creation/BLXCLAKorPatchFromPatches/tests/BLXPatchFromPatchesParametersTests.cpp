// The nearest-corner search (squared distances against the threshold, ties,
// empty lists) and the shell check of the patch-from-patches operator.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "BLXAssertionRecorder.h"
#include "BLXPatchFromPatchesParameters.h"
#include "KelCg.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"

namespace {
// Tests the two input checks directly, without creating the operator. A table drives the
// nearest-corner search over a fixed square of side 2, with thresholds chosen just inside and just
// outside the squared distance. The shell check then runs on a real 2x2 shell whose corner points
// are exact, and one argument at a time is changed to see which changes it tolerates.
struct NearestCase {
  const char* name;
  Kor3dPoint point;
  double threshold;
  int expected;
};

void PrintTo(const NearestCase& c, std::ostream* os) {
  *os << c.name;
}

class PatchFromPatchesNearestCorner : public ::testing::TestWithParam<NearestCase> {};

// For the point (2.5, 0, 0) the squared distances are 6.25, 0.25, 4.25 and 10.25, so the second
// corner wins: threshold 0.3 gives 2 and 0.2 gives 0. The point (1, 0, 0) is 1 away from the first
// two corners and gets the first.
TEST_P(PatchFromPatchesNearestCorner, SquaredDistanceAgainstTheThreshold) {
  // The order of the list fixes the expected numbers, which count from 1: (2, 2, 0) is 3.
  const KorArray<Kor3dPoint> corners{Kor3dPoint(0, 0, 0), Kor3dPoint(2, 0, 0), Kor3dPoint(2, 2, 0),
                                     Kor3dPoint(0, 2, 0)};
  const NearestCase& c = GetParam();
  EXPECT_EQ(BLXPatchFromPatchesNearestCorner(c.point, corners, c.threshold), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PatchFromPatchesNearestCorner,
                         ::testing::Values(NearestCase{"exact", Kor3dPoint(2, 2, 0), 0.0, 3},
                                           // 0.5 away: squared 0.25 is within 0.3 although 0.5 is not.
                                           NearestCase{"squaredWithin", Kor3dPoint(2.5, 0, 0), 0.3, 2},
                                           NearestCase{"squaredBeyond", Kor3dPoint(2.5, 0, 0), 0.2, 0},
                                           NearestCase{"tieTakesTheFirst", Kor3dPoint(1, 0, 0), 1.0, 1},
                                           NearestCase{"tieBeyond", Kor3dPoint(1, 0, 0), 0.99, 0},
                                           NearestCase{"notANumber", Kor3dPoint(0, 0, 0),
                                                       std::numeric_limits<double>::quiet_NaN(), 0}));

// Even a huge threshold must not turn an empty list into an index.
TEST(PatchFromPatchesNearestCorner, NoCornerGivesZero) {
  EXPECT_EQ(BLXPatchFromPatchesNearestCorner(Kor3dPoint(0, 0, 0), KorArray<Kor3dPoint>(), 1e9), 0);
}

// The bicubic face's surface as a 2x2 shell and its four corners.
struct CheckShell {
  std::unique_ptr<KorBrFace> face{KorBrTest_make_bicubic_face()};
  // Owns the finished shell, while the check only borrows it.
  std::unique_ptr<KorBrShell> shell;
  Kor3dPoint corners[4];
  CheckShell() {
    KorArray<KorBrFace*> faces;
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) {
        KorCgSurface* piece = nullptr;
        // Cuts the unit parameter square at 0.5 in both directions: i = 1, j = 0 covers u from 0.5
        // to 1 and v from 0 to 0.5.
        EXPECT_TRUE(KelCgSurfaceParamTrafo(face->geometry(), KorUVPar(i * 0.5, j * 0.5),
                                           KorUVPar(i * 0.5 + 0.5, j * 0.5 + 0.5), piece)
                        .ok());
        faces.append(new KorBrFace(piece, true));
      }
    KorBrShell* made = nullptr;
    EXPECT_TRUE(KorBr_CreateShell(faces, made).ok());
    shell.reset(made);
    // Goes round the square, so neighbouring entries are neighbouring corners.
    const KorUVPar uv[4] = {KorUVPar(0, 0), KorUVPar(1, 0), KorUVPar(1, 1), KorUVPar(0, 1)};
    for (int i = 0; i < 4; ++i) corners[i] = face->geometry()->position(uv[i]);
  }
};

TEST(PatchFromPatchesShellCheck, PassesAndFailsOnTheCorners) {
  CheckShell s;
  // The baseline: the calls below differ from this one in a single argument, so a failure there
  // comes from that change.
  EXPECT_TRUE(BLXPatchFromPatchesShellCheck(s.shell.get(), s.corners, 0.1, 0.02618, 50, "test"));
  Kor3dPoint moved[4] = {s.corners[0], s.corners[1], s.corners[2], s.corners[3]};
  moved[2] = moved[2] + Kor3dVector(0, 0, 2.3);  // 2.3^2 = 5.29 > 50 x 0.1
  EXPECT_FALSE(BLXPatchFromPatchesShellCheck(s.shell.get(), moved, 0.1, 0.02618, 50, "test"));
  // Set from the original corner, not added to the earlier shift, so the offset is 2.2 and not
  // 4.5.
  moved[2] = s.corners[2] + Kor3dVector(0, 0, 2.2);  // 4.84 <= 5: still found
  EXPECT_TRUE(BLXPatchFromPatchesShellCheck(s.shell.get(), moved, 0.1, 0.02618, 50, "test"));
  // Each point lies exactly on a surface corner, but the second and third on the same one, so the
  // pairing fails at the third.
  Kor3dPoint shared[4] = {s.corners[0], s.corners[1], s.corners[1], s.corners[3]};
  EXPECT_FALSE(BLXPatchFromPatchesShellCheck(s.shell.get(), shared, 0.1, 0.02618, 50, "test"));
  // An extension factor of 0 is refused outright, although the points are exact and a threshold of
  // 0 would still find them.
  for (int extension : {0, -3})
    EXPECT_FALSE(BLXPatchFromPatchesShellCheck(s.shell.get(), s.corners, 0.1, 0.02618, extension, "test"));
  // Stopped by the finiteness test at the start, before the tolerance reaches the kernel; the null
  // shell below is refused at the same place.
  EXPECT_FALSE(BLXPatchFromPatchesShellCheck(s.shell.get(), s.corners, std::nan(""), 0.02618, 50, "test"));
  EXPECT_FALSE(BLXPatchFromPatchesShellCheck(nullptr, s.corners, 0.1, 0.02618, 50, "test"));
}
}  // namespace
