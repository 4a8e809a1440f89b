// Whether a shell is inverted: the first foot point on the shell decides by
// its flag; a missing flag or no point on the shell means not inverted.
#include <gtest/gtest.h>

#include <memory>

#include "BLXDiagHeadImpactShells.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"

namespace {
struct FootCase {
  const char* name;
  std::vector<Kor3dPoint> points;
  std::vector<int> flags;
  bool inverted;
};

// The table at the end supplies the rows; each one runs as a test of its own under the name in the
// row.
class InvertedShell : public ::testing::TestWithParam<FootCase> {};

TEST_P(InvertedShell, FirstPointOnTheShellDecidesByItsFlag) {
  const FootCase& c = GetParam();
  // The square covers 0 to 10 in x and y at z = 0, which is what the points in the table are
  // placed against.
  std::unique_ptr<KorBrShell> shell(KorBrTest_make_shell(KorBrTest_make_planar_square(10.0)));
  ASSERT_NE(shell, nullptr);
  KorArray<Kor3dPoint> points;
  for (const Kor3dPoint& p : c.points) points.append(p);
  DRXRawCollint flags;
  // Appending keeps the order, so point k of the row (0-based) is matched with flag position k +
  // 1.
  for (int f : c.flags) flags.Append(f);
  EXPECT_EQ(IsShellInverted(shell.get(), points, flags), c.inverted);
}

// In FlagMissing the first point is 3 away from the square, so the second decides; its position 2
// is beyond the single flag. In PointOffTheShellThenOnIt the -1 belongs to the point that is off
// the shell and must not count.
INSTANTIATE_TEST_SUITE_P(Points, InvertedShell,
                         ::testing::Values(FootCase{"FlagMinusOne", {{5, 5, 0}}, {-1}, true},
                                           FootCase{"FlagOne", {{5, 5, 0}}, {1}, false},
                                           FootCase{"FlagZero", {{5, 5, 0}}, {0}, false},
                                           FootCase{"PointOffTheShellThenOnIt", {{5, 5, 3}, {2, 2, 0}}, {-1, 1}, false},
                                           FootCase{"PointOutsideTheFace", {{15, 5, 0}}, {-1}, false},
                                           FootCase{"FlagMissing", {{5, 5, 3}, {2, 2, 0}}, {1}, false},
                                           FootCase{"NoPoints", {}, {-1}, false}),
                         [](const ::testing::TestParamInfo<FootCase>& info) { return info.param.name; });

TEST(InvertedShellNull, NullShellIsNotInverted) {
  // The null check comes first, so the empty lists play no part in the answer.
  EXPECT_FALSE(IsShellInverted(nullptr, KorArray<Kor3dPoint>(), DRXRawCollint()));
}
}  // namespace
