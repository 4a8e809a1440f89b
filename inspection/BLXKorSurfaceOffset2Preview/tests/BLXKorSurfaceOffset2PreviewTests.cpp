// The surface-offset preview inspection through the inspection factory:
// centre points and normals, corners in the order the boundary curves fix
// (whole surface or trimmed box), and the refusals, checked against points
// known in closed form.
#include <gtest/gtest.h>

#include <cmath>

#include "BLXAssertionRecorder.h"
#include "BLXInspectTestSupport.h"
#include "BLXInspectionItf.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrWire.h"
#include "KorCgSurface.h"

namespace {

BLXISurfaceOffset2PreviewInspection_var MakePreview(DRXGeoFactory_var& factory) {
  BLXIBaseInspection_var base;
  EXPECT_GE(BLXCreateBaseInspection(IID_BLXISurfaceOffset2PreviewInspection, base, factory), 0);
  return BLXISurfaceOffset2PreviewInspection_var(base);
}

void ExpectPoint(const DRXMathPoint& p, double x, double y, double z) {
  EXPECT_NEAR(p.DistanceTo(DRXMathPoint(x, y, z)), 0.0, 1e-9) << p.GetX() << " " << p.GetY() << " " << p.GetZ();
}

void ExpectDirection(const DRXMathDirection& d, double x, double y, double z) {
  EXPECT_NEAR(d.GetX(), x, 1e-9);
  EXPECT_NEAR(d.GetY(), y, 1e-9);
  EXPECT_NEAR(d.GetZ(), z, 1e-9);
}

// A part with the square [0, 2]^2 (optionally holed, then [0, 1]^2) and its
// boundary curves along v = 0 (U) and u = 0 (V), both from the corner (0, 0).
struct PreviewFixture {
  BLXInspectTestPart part;
  DRXISpecObject_var surface, uCurve, vCurve;
  explicit PreviewFixture(bool holed, unsigned char reversed = 0) {
    KorBrFace* face = holed ? KorBrTest_make_square_with_hole(0.25) : KorBrTest_make_planar_square(2.0);
    uCurve = part.Datum({KorBrTest_make_isoparametric_wire(face->geometry(), 1, 0.0, false)});
    vCurve = part.Datum({KorBrTest_make_isoparametric_wire(face->geometry(), 0, 0.0, false)});
    surface = part.Datum({KorBrTest_make_shell(face, reversed)});
  }
};

TEST(BLXKorSurfaceOffset2Preview, CentresAndNormalsFollowTheShellOrientation) {
  for (unsigned char reversed : {0, 1}) {
    PreviewFixture f(false, reversed);
    auto preview = MakePreview(f.part.Factory());
    DRXListValDRXISpecObject_var surfaces;
    surfaces.Append(f.surface);
    preview->SetSurfaces(surfaces);
    DRXListValDRXMathPoint points;
    DRXListValDRXMathDirection normals;
    ASSERT_TRUE(preview->GetCenterPointsAndNormals(points, normals));
    ASSERT_EQ(points.Size(), 1);
    ExpectPoint(points[1], 1, 1, 0);
    ExpectDirection(normals[1], 0, 0, reversed ? -1 : 1);
  }
}

TEST(BLXKorSurfaceOffset2Preview, TwoShellsOfOneSurfaceGiveTwoCentresAndAFacelessShellFails) {
  BLXInspectTestPart part;
  DRXISpecObject_var two = part.Datum({KorBrTest_make_shell(KorBrTest_make_quarter_cylinder_face(2.0, 3.0)),
                                       KorBrTest_make_shell(KorBrTest_make_planar_square(4.0))});
  auto preview = MakePreview(part.Factory());
  DRXListValDRXISpecObject_var surfaces;
  surfaces.Append(two);
  preview->SetSurfaces(surfaces);
  DRXListValDRXMathPoint points;
  DRXListValDRXMathDirection normals;
  ASSERT_TRUE(preview->GetCenterPointsAndNormals(points, normals));
  ASSERT_EQ(points.Size(), 2);
  const double s = std::sqrt(0.5);
  ExpectPoint(points[1], 2 * s, 2 * s, 1.5);
  ExpectDirection(normals[1], s, s, 0);
  ExpectPoint(points[2], 2, 2, 0);

  surfaces.Append(part.Datum({new KorBrShell()}));
  preview->SetSurfaces(surfaces);
  EXPECT_FALSE(preview->GetCenterPointsAndNormals(points, normals));
  EXPECT_EQ(points.Size(), 2);
}

struct CornerCase {
  const char* name;
  bool holed, surfaceRange, swap;
  bool ok;
  double corners[4][2];  // (x, y) in the order of the corner codes
};

class BLXKorSurfaceOffset2PreviewCorners : public ::testing::TestWithParam<CornerCase> {};

TEST_P(BLXKorSurfaceOffset2PreviewCorners, CornersFollowTheBoundaryCurves) {
  const CornerCase c = GetParam();
  PreviewFixture f(c.holed);
  auto preview = MakePreview(f.part.Factory());
  DRXListValDRXISpecObject_var surfaces;
  surfaces.Append(f.surface);
  preview->SetSurfaces(surfaces);
  preview->SetUDirection(c.swap ? f.vCurve : f.uCurve);
  preview->SetVDirection(c.swap ? f.uCurve : f.vCurve);
  DRXListValDRXMathPoint points;
  DRXListValDRXMathDirection directions;
  points.Append(DRXMathPoint(9, 9, 9));
  ASSERT_EQ(preview->GetCornerPointsAndDirections(c.surfaceRange, points, directions), c.ok);
  if (!c.ok) {
    EXPECT_EQ(points.Size(), 0);
    return;
  }
  ASSERT_EQ(points.Size(), 4);
  for (int i = 0; i < 4; ++i) {
    ExpectPoint(points[i + 1], c.corners[i][0], c.corners[i][1], 0);
    ExpectDirection(directions[i + 1], 0, 0, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BLXKorSurfaceOffset2PreviewCorners,
                         ::testing::Values(
                             // The shared start first, then the U curve's end, the V curve's end, the opposite corner.
                             CornerCase{"TrimmedBox", false, false, false, true, {{0, 0}, {2, 0}, {0, 2}, {2, 2}}},
                             CornerCase{"WholeSurface", false, true, false, true, {{0, 0}, {2, 0}, {0, 2}, {2, 2}}},
                             CornerCase{"Swapped", false, false, true, true, {{0, 0}, {0, 2}, {2, 0}, {2, 2}}},
                             // A holed face is not trimmed along iso-lines: only the whole surface answers.
                             CornerCase{"HoledTrimmedBox", true, false, false, false, {}},
                             CornerCase{
                                 "HoledWholeSurface", true, true, false, true, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BLXKorSurfaceOffset2Preview, CornersRefusedWithoutDirectionsFaceOrMapping) {
  PreviewFixture f(false);
  auto preview = MakePreview(f.part.Factory());
  DRXListValDRXISpecObject_var surfaces;
  surfaces.Append(f.surface);
  preview->SetSurfaces(surfaces);
  DRXListValDRXMathPoint points;
  DRXListValDRXMathDirection directions;
  // No V direction.
  preview->SetUDirection(f.uCurve);
  EXPECT_FALSE(preview->GetCornerPointsAndDirections(true, points, directions));
  // Both directions the same curve: the mapping fails and reports.
  preview->SetVDirection(f.uCurve);
  {
    BLXAssertionRecorder hooks;
    EXPECT_FALSE(preview->GetCornerPointsAndDirections(true, points, directions));
    EXPECT_TRUE(hooks.Contains("BLXKorSurfaceOffset2Preview", 353));
  }
  // A first shell without face: no corner can be given, whatever the flag.
  DRXListValDRXISpecObject_var faceless;
  faceless.Append(f.part.Datum({new KorBrShell()}));
  preview->SetSurfaces(faceless);
  preview->SetVDirection(f.vCurve);
  BLXAssertionRecorder hooks;
  for (bool flag : {true, false}) {
    EXPECT_FALSE(preview->GetCornerPointsAndDirections(flag, points, directions));
    EXPECT_EQ(points.Size(), 0);
  }
  // No surfaces at all.
  DRXListValDRXISpecObject_var none;
  preview->SetSurfaces(none);
  EXPECT_FALSE(preview->GetCornerPointsAndDirections(true, points, directions));
  EXPECT_FALSE(preview->GetCenterPointsAndNormals(points, directions));
}

}  // namespace
