// The geometric tests on host bodies: continuity of shells at level 2 and
// the positions of a cell picked by a reference (numerically equal face or
// edge, point on a cell).
#include "BLXOperatorGeoUtils.h"

#include <gtest/gtest.h>

#include "BLXBodyFixtures.h"
#include "BLXKorBody.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorCgSurface.h"

using namespace BLXBodyFixtures;

namespace {
// gtest builds a new fixture object for each test, so the tests do not share a factory.
class GeoUtils : public ::testing::Test {
 protected:
  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
};

TEST_F(GeoUtils, ContinuityOfShells) {
  EXPECT_TRUE(BLXOperatorGeoUtils::CheckContinuity(CubeBody(factory), 2));
  // A null body counts as not continuous and must not crash the call.
  EXPECT_FALSE(BLXOperatorGeoUtils::CheckContinuity(nullptr, 2));
  // A face whose surface moved away from its edges.
  KorBrShell* cube = KorBrTest_make_unit_cube();
  // The clone is shifted by 0.01 and put back on face 0, while the edges stay where they were.
  // Level 2 notices this gap, level 1 does not.
  KorCgSurface* moved = cube->face(0)->geometry()->clone();
  ASSERT_TRUE(moved->transform(Kor3dTransform::translation(Kor3dVector(0.0, 0.0, 0.01))).ok());
  cube->face(0)->attach_geometry(moved);
  BLXBody_var broken = EntityBody(factory, cube);
  EXPECT_FALSE(BLXOperatorGeoUtils::CheckContinuity(broken, 2));
  EXPECT_TRUE(BLXOperatorGeoUtils::CheckContinuity(broken, 1));
}

TEST_F(GeoUtils, FindsTheCellPosition) {
  KorBrFace* face = KorBrTest_make_bicubic_face();
  DRXListValBLXBody_var objects;
  objects.Append(ShellBody(factory, KorBrTest_make_planar_square()));
  objects.Append(CubeBody(factory));
  objects.Append(WireBody(factory, face->geometry(), 1, 0.0));
  // A second cube, apart from the one in objects, so its face can match only by geometry and not
  // by identity.
  KorBrShell* cube = KorBrTest_make_unit_cube();
  struct Case {
    BLXBody_var reference;
    int kind;
    bool found;
    int cell, member, sub;
  } cases[] = {
      {ShellBody(factory, cube->face(4)->clone()), 2, true, 2, 1, 5},
      {WireBody(factory, face->geometry(), 1, 0.0, true), 2, true, 3, 1, 1},
      {EntityBody(factory, new KorBrVertex(Kor3dPoint(0.5, 0.5, 0.0))), 1, true, 1, 1, 1},
      {EntityBody(factory, new KorBrVertex(Kor3dPoint(0.5, 0.5, 0.5))), 1, false, 0, 0, 0},
      {ShellBody(factory, KorBrTest_make_planar_square(2.0)), 2, false, 0, 0, 0},
      {BLXBody_var(), 2, false, 0, 0, 0},
  };
  for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case& c = cases[i];
    // Positions count from 1 and 0 means not found: face(4) of the cube, the second object, is
    // expected as cell 2, member 1, sub 5. Resetting the outputs in each round keeps an earlier
    // hit from showing up in a miss.
    int cell = 0, member = 0, sub = 0;
    EXPECT_EQ(BLXOperatorGeoUtils::FindCellPosition(c.reference, objects, c.kind, cell, member, sub), c.found) << i;
    EXPECT_EQ(cell, c.cell) << i;
    EXPECT_EQ(member, c.member) << i;
    EXPECT_EQ(sub, c.sub) << i;
  }
  // Both shapes stay with the test: the cube handed out a cloned face, the bicubic face only its
  // geometry.
  delete cube;
  delete face;
}
}  // namespace
