// Centres of faces and shells and the closest point of a shell, checked
// against positions known in closed form on the shared test shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorCgSurface.h"
#include "KorGtPosition.h"

namespace {

// Checks the centre and projection functions, which report a place as a face, its parameters and a
// point in space. Tests on shells compare the point with the one the returned face gives at the
// returned parameters, so the outputs must agree with each other as well as with the closed form.
// Single faces reach the shell functions through this wrapper. Failed calls must leave the outputs
// as they were.
std::unique_ptr<KorBrShell> PositionShellOf(KorBrFace* face) {
  return std::unique_ptr<KorBrShell>(KorBrTest_make_shell(face));
}

TEST(KorGtPosition, NaturalFaceCentreIsTheMiddleOfItsBox) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_planar_square(4.0));
  KorUVPar uv;
  Kor3dPoint p;
  ASSERT_TRUE(KorGt_center(face.get(), uv, &p).ok());
  EXPECT_DOUBLE_EQ(uv.u(), 0.5);
  EXPECT_DOUBLE_EQ(uv.v(), 0.5);
  EXPECT_NEAR(p.distance(Kor3dPoint(2, 2, 0)), 0.0, 1e-12);
}

// The middle of the parameter box, (0.5, 0.5), is the centre of the hole of radius 0.25, so a
// valid answer must have moved at least 0.25 away. Parameters equal x and y on this square, which
// gives the expected point directly.
TEST(KorGtPosition, FaceCentreInAHoleMovesIntoTheFace) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_square_with_hole(0.25));
  KorUVPar uv;
  Kor3dPoint p;
  ASSERT_TRUE(KorGt_center(face.get(), uv, &p).ok());
  EXPECT_TRUE(face->param_in_face(uv));
  EXPECT_GE(std::hypot(uv.u() - 0.5, uv.v() - 0.5), 0.25);
  EXPECT_NEAR(p.distance(Kor3dPoint(uv.u(), uv.v(), 0.0)), 0.0, 1e-12);
}

TEST(KorGtPosition, ShellCentreOfAQuarterCylinderLiesMidwayOnTheArc) {
  const double r = 2.0, h = 3.0;
  auto shell = PositionShellOf(KorBrTest_make_quarter_cylinder_face(r, h));
  ASSERT_TRUE(shell);
  KorBrFace* face = nullptr;
  KorUVPar uv;
  Kor3dPoint p;
  ASSERT_TRUE(KorGt_center(shell.get(), face, uv, &p).ok());
  EXPECT_EQ(face, shell->face(0));
  // Halfway along the quarter arc is 45 degrees, where x = y = r / sqrt(2). For r = 2 and h = 3
  // the centre is about (1.414, 1.414, 1.5).
  const double s = r / std::sqrt(2.0);
  EXPECT_NEAR(p.distance(Kor3dPoint(s, s, 0.5 * h)), 0.0, 1e-6);
  EXPECT_NEAR(p.distance(face->geometry()->position(uv)), 0.0, 1e-9);
}

TEST(KorGtPosition, ProjectionOverAHoleKeepsToTheFaceWhenTrimmed) {
  auto shell = PositionShellOf(KorBrTest_make_square_with_hole(0.25));
  ASSERT_TRUE(shell);
  Kor3dPoint foot;
  KorBrFace* face = nullptr;
  KorUVPar uv;
  int where = -1;
  // Above a point of the material: the foot straight below, inside.
  ASSERT_TRUE(KorGt_project_point(Kor3dPoint(0.1, 0.2, 1.0), shell.get(), true, foot, face, uv, where).ok());
  // The last output is 0 for a foot inside the face and 1 for one on its boundary.
  EXPECT_EQ(where, 0);
  EXPECT_NEAR(foot.distance(Kor3dPoint(0.1, 0.2, 0.0)), 0.0, 1e-9);
  EXPECT_NEAR(uv.u(), 0.1, 1e-9);
  // Above the hole, off its centre: trimmed, the nearest point of the circle.
  ASSERT_TRUE(KorGt_project_point(Kor3dPoint(0.6, 0.5, 1.0), shell.get(), true, foot, face, uv, where).ok());
  EXPECT_EQ(where, 1);
  // The point lies 0.1 from the hole's centre in the direction of +x, so the nearest rim point is
  // 0.5 + 0.25 = 0.75 along x.
  EXPECT_NEAR(foot.distance(Kor3dPoint(0.75, 0.5, 0.0)), 0.0, 1e-7);
  EXPECT_NEAR(uv.u(), 0.75, 1e-7);
  // Untrimmed, the surface under the hole.
  ASSERT_TRUE(KorGt_project_point(Kor3dPoint(0.6, 0.5, 1.0), shell.get(), false, foot, face, uv, where).ok());
  EXPECT_EQ(where, 0);
  EXPECT_NEAR(foot.distance(Kor3dPoint(0.6, 0.5, 0.0)), 0.0, 1e-9);
}

TEST(KorGtPosition, ProjectionPicksTheNearestFaceOfAClosedShell) {
  std::unique_ptr<KorBrShell> cube(KorBrTest_make_unit_cube());
  Kor3dPoint foot;
  KorBrFace* face = nullptr;
  KorUVPar uv;
  int where = -1;
  ASSERT_TRUE(KorGt_project_point(Kor3dPoint(0.3, 0.4, 5.0), cube.get(), true, foot, face, uv, where).ok());
  EXPECT_NEAR(foot.distance(Kor3dPoint(0.3, 0.4, 1.0)), 0.0, 1e-9);
  // The face is not named, but its surface at the returned parameters must give back the foot,
  // which ties the three outputs together.
  EXPECT_NEAR(face->geometry()->position(uv).distance(foot), 0.0, 1e-9);
}

TEST(KorGtPosition, RefusesMissingShellsAndNonFinitePoints) {
  std::unique_ptr<KorBrShell> cube(KorBrTest_make_unit_cube());
  // The outputs start with recognisable values, so the checks at the end show that none of the
  // refused calls wrote to them.
  Kor3dPoint foot(7, 7, 7);
  KorBrFace* face = nullptr;
  KorUVPar uv(9, 9);
  int where = 5;
  EXPECT_FALSE(KorGt_project_point(Kor3dPoint(NAN, 0, 0), cube.get(), true, foot, face, uv, where).ok());
  EXPECT_FALSE(KorGt_project_point(Kor3dPoint(0, 0, 0), nullptr, true, foot, face, uv, where).ok());
  KorBrShell empty;
  EXPECT_FALSE(KorGt_center(&empty, face, uv).ok());
  EXPECT_FALSE(KorGt_center(static_cast<const KorBrFace*>(nullptr), uv).ok());
  EXPECT_EQ(foot, Kor3dPoint(7, 7, 7));
  EXPECT_EQ(face, nullptr);
  EXPECT_EQ(uv.u(), 9.0);
  EXPECT_EQ(where, 5);
}

}  // namespace
