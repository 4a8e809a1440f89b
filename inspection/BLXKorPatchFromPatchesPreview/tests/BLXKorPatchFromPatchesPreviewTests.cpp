// The patch-from-patches preview through the inspection factory: corners and
// unit U and V directions of a prepared 2 x 2 saddle shell, the prepared-shell
// check on one shell, two shells and a five-cornered shell, and the corner
// checks on a table of vertices (capture, shared corners, vertex-less
// objects, resolution 0), with their refusals.
#include <algorithm>
#include <cmath>

#include "BLXAssertionRecorder.h"
#include "BLXKorPatchFromPatchesPreviewTestSupport.h"
#include "KorBrOperations.h"

using namespace BLXPfpPreviewTest;

namespace {
constexpr const char* kPreviewStem = "BLXKorPatchFromPatchesPreview";

// The corners of [0, 20]^2 on the saddle.
const Kor3dPoint kSaddleCorners[4] = {SaddleAt(0, 0), SaddleAt(20, 0), SaddleAt(20, 20), SaddleAt(0, 20)};

double DistanceToNearestSaddleCorner(const DRXMathPoint& p) {
  double best = 1e300;
  for (const Kor3dPoint& c : kSaddleCorners)
    best = std::min(best, std::hypot(p.GetX() - c.x(), p.GetY() - c.y(), p.GetZ() - c.z()));
  return best;
}
}  // namespace

TEST(BLXKorPatchFromPatchesPreview, CornersAndUnitDirectionsOfThePreparedShell) {
  PreviewPart part;
  DRXISpecObject_var feature = part.Feature(SaddlePieces());
  auto preview = MakePreview(part.Base(), feature);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->GetPatchFromPatches().get(), feature.get());
  DRXListValDRXMathPoint points;
  DRXListValDRXMathDirection u, v;
  ASSERT_TRUE(preview->GetSurfaceCornersAndUVDirections(points, u, v));
  ASSERT_EQ(points.Size(), 4);
  ASSERT_EQ(u.Size(), 4);
  ASSERT_EQ(v.Size(), 4);
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(DistanceToNearestSaddleCorner(points[i]), 1e-9);
    for (const DRXMathDirection& d : {u[i], v[i]}) {
      EXPECT_NEAR(d.GetX() * d.GetX() + d.GetY() * d.GetY() + d.GetZ() * d.GetZ(), 1.0, 1e-12);
      // Along a side of the square: one of x and y stays (to first order),
      // the other moves by most of the length.
      EXPECT_LT(std::min(std::abs(d.GetX()), std::abs(d.GetY())), 1e-9);
      EXPECT_GT(std::max(std::abs(d.GetX()), std::abs(d.GetY())), 0.9);
      // Into the square from its corner.
      const double x = points[i].GetX() + 5.0 * d.GetX(), y = points[i].GetY() + 5.0 * d.GetY();
      EXPECT_TRUE(x > -1e-9 && x < 20.0 + 1e-9 && y > -1e-9 && y < 20.0 + 1e-9);
    }
    EXPECT_LT(std::abs(u[i].GetX() * v[i].GetX() + u[i].GetY() * v[i].GetY()), 0.1);  // two sides
  }
  EXPECT_TRUE(preview->CheckPreparedShell());
  EXPECT_TRUE(preview->CheckPatchCorners());  // no corner set yet
}

TEST(BLXKorPatchFromPatchesPreview, PreparedShellCheckRefusesTwoShellsAndFiveCorners) {
  PreviewPart part;
  // Two shells: the corners still come from the first; the checks refuse.
  std::vector<KorBrFace*> faces = SaddlePieces();
  faces.push_back(SaddlePiece(100, 0));
  DRXISpecObject_var two = part.Feature(faces);
  auto preview = MakePreview(part.Base(), two);
  DRXListValDRXMathPoint points;
  DRXListValDRXMathDirection u, v;
  EXPECT_TRUE(preview->GetSurfaceCornersAndUVDirections(points, u, v));
  EXPECT_EQ(points.Size(), 4);
  EXPECT_FALSE(preview->CheckPreparedShell());
  EXPECT_FALSE(preview->CheckPatchCorners());
  DRXISpecObject_var corner = part.Vertex(kSaddleCorners[0]);
  EXPECT_FALSE(preview->IsVertexAtSurfaceCorner(corner));

  // A unit square and a quadrilateral sharing its right side: five corners.
  const Kor3dPoint a(0, 0, 0), b(10, 0, 0), c(10, 10, 0), d(0, 10, 0), e(20, 0, 0), f(20, 15, 0);
  DRXISpecObject_var five = part.Feature({QuadFace(a, b, c, d), QuadFace(b, e, f, c)});
  auto fivePreview = MakePreview(part.Base(), five);
  ASSERT_TRUE(fivePreview->GetSurfaceCornersAndUVDirections(points, u, v));
  EXPECT_EQ(points.Size(), 5);
  EXPECT_FALSE(fivePreview->CheckPreparedShell());
  // The corner checks do not count the corners.
  part.SetCorner(five, 1, part.Vertex(a));
  part.SetCorner(five, 2, part.Vertex(e));
  part.SetCorner(five, 3, part.Vertex(f));
  part.SetCorner(five, 4, part.Vertex(d));
  EXPECT_TRUE(fivePreview->CheckPatchCorners());
  DRXISpecObject_var atC = part.Vertex(c);
  EXPECT_TRUE(fivePreview->IsVertexAtSurfaceCorner(atC));
}

namespace {
struct CornerRow {
  const char* name;
  // Offsets of corners 1 to 4 from saddle corners 1 to 4 (mm along x); NaN:
  // the corner holds a face, no vertex; the surface corner index used.
  double offset[4];
  int at[4];
  bool expected;
};
}  // namespace

TEST(BLXKorPatchFromPatchesPreview, CornerChecksOnATableOfVertices) {
  const double none = std::nan("");
  // Resolution 0.001 and factor 20: a squared distance up to 0.02 is captured
  // (0.14 mm is, 0.15 mm is not).
  const CornerRow rows[] = {
      {"AllOnTheirCorners", {0, 0, 0, 0}, {0, 1, 2, 3}, true},
      {"WithinTheCapture", {0.14, 0, 0, -0.14}, {0, 1, 2, 3}, true},
      {"BeyondTheCapture", {0, 0.15, 0, 0}, {0, 1, 2, 3}, false},
      {"TwoOnOneCorner", {0, 0, 0, 0}, {0, 0, 2, 3}, false},
      {"VertexlessObjectsAreSkipped", {0, none, none, 0}, {0, 1, 2, 3}, true},
      {"OrderIsFree", {0, 0, 0, 0}, {2, 3, 0, 1}, true},
  };
  for (const CornerRow& row : rows) {
    SCOPED_TRACE(row.name);
    PreviewPart part;
    DRXISpecObject_var feature = part.Feature(SaddlePieces());
    for (int k = 0; k < 4; ++k) {
      const Kor3dPoint c = kSaddleCorners[row.at[k]];
      part.SetCorner(feature, k + 1,
                     std::isnan(row.offset[k]) ? part.Datum(KorBrTest_make_shell(SaddlePiece(0, 0)))
                                               : part.Vertex(Kor3dPoint(c.x() + row.offset[k], c.y(), c.z())));
    }
    auto preview = MakePreview(part.Base(), feature);
    EXPECT_EQ(preview->CheckPatchCorners(), row.expected);
  }
}

TEST(BLXKorPatchFromPatchesPreview, CandidateVertexIsCapturedByTheSameLimit) {
  PreviewPart part;
  DRXISpecObject_var feature = part.Feature(SaddlePieces());
  auto preview = MakePreview(part.Base(), feature);
  const Kor3dPoint c = kSaddleCorners[2];
  DRXISpecObject_var near = part.Vertex(Kor3dPoint(c.x(), c.y() - 0.14, c.z()));
  DRXISpecObject_var far = part.Vertex(Kor3dPoint(c.x(), c.y() - 0.15, c.z()));
  EXPECT_TRUE(preview->IsVertexAtSurfaceCorner(near));
  EXPECT_FALSE(preview->IsVertexAtSurfaceCorner(far));
  // A larger extension factor widens the capture.
  ASSERT_EQ(BLXIAttributeAccess_var(feature.get())->SetIntAttrib(0, 40, nullptr), S_OK);
  EXPECT_TRUE(preview->IsVertexAtSurfaceCorner(far));

  BLXAssertionRecorder hooks;
  DRXISpecObject_var face = part.Datum(KorBrTest_make_shell(SaddlePiece(0, 0)));
  EXPECT_FALSE(preview->IsVertexAtSurfaceCorner(face));
  EXPECT_TRUE(hooks.Contains(kPreviewStem, 391));
  DRXISpecObject_var nothing;
  EXPECT_FALSE(preview->IsVertexAtSurfaceCorner(nothing));
  EXPECT_TRUE(hooks.Contains(kPreviewStem, 372));
}

TEST(BLXKorPatchFromPatchesPreview, ResolutionZeroCapturesOnlyExactCorners) {
  PreviewPart part;
  // The prepared surfaces are a datum shell, no preparation: no resolution to read.
  DRXISpecObject_var feature = part.Feature(SaddlePieces());
  KorArray<KorBrFace*> faces;
  for (KorBrFace* face : SaddlePieces()) faces.append(face);
  KorBrShell* shell = nullptr;
  ASSERT_TRUE(KorBr_CreateShell(faces, shell).ok());
  DRXISpecObject_var datum = part.Datum(shell);
  ASSERT_EQ(BLXIAttributeAccess_var(feature.get())->SetSpecObjAttrib(0, datum.get(), nullptr), S_OK);
  auto preview = MakePreview(part.Base(), feature);
  DRXListValDRXMathPoint points;
  DRXListValDRXMathDirection u, v;
  ASSERT_TRUE(preview->GetSurfaceCornersAndUVDirections(points, u, v));
  ASSERT_EQ(points.Size(), 4);
  DRXISpecObject_var exact = part.Vertex(Kor3dPoint(points[1].GetX(), points[1].GetY(), points[1].GetZ()));
  DRXISpecObject_var off = part.Vertex(Kor3dPoint(points[1].GetX() + 1e-9, points[1].GetY(), points[1].GetZ()));
  EXPECT_TRUE(preview->IsVertexAtSurfaceCorner(exact));
  EXPECT_FALSE(preview->IsVertexAtSurfaceCorner(off));
}

TEST(BLXKorPatchFromPatchesPreview, RefusalsLeaveEmptyListsAndReport) {
  PreviewPart part;
  BLXIBaseInspection_var base;
  ASSERT_GE(BLXCreateBaseInspection(IID_BLXIPatchFromPatchesPreviewInspection, base, part.Base().Factory()), 0);
  BLXIPatchFromPatchesPreviewInspection_var preview(base);
  ASSERT_TRUE(preview);
  DRXListValDRXMathPoint points;
  points.Append(DRXMathPoint(1, 2, 3));
  DRXListValDRXMathDirection u, v;
  u.Append(DRXMathDirection(1, 0, 0));
  BLXAssertionRecorder hooks;
  EXPECT_FALSE(preview->GetSurfaceCornersAndUVDirections(points, u, v));
  EXPECT_EQ(points.Size(), 0);
  EXPECT_EQ(u.Size(), 0);
  EXPECT_TRUE(hooks.Contains(kPreviewStem, 96));
  // A feature without attribute access: a datum.
  DRXISpecObject_var datum = part.Vertex(Kor3dPoint(0, 0, 0));
  preview->SetPatchFromPatches(datum);
  EXPECT_FALSE(preview->CheckPreparedShell());
  EXPECT_TRUE(hooks.Contains(kPreviewStem, 103));
  // A wrong attribute index.
  DRXISpecObject_var feature = part.Feature(SaddlePieces());
  preview->SetPatchFromPatches(feature);
  preview->SetPrepareSurfaceAttribID(7);
  preview->SetPrepareSurfaceComponentID(kPreviewFeatureKey);
  EXPECT_FALSE(preview->CheckPatchCorners());
  EXPECT_TRUE(hooks.Contains(kPreviewStem, 111));
  // No factory: the shell check alone stays silent.
  BLXIBaseInspection_var bare;
  ASSERT_GE(BLXCreateBaseInspectionWithoutGeoFactory(IID_BLXIPatchFromPatchesPreviewInspection, bare), 0);
  BLXIPatchFromPatchesPreviewInspection_var unfactored(bare);
  unfactored->SetPatchFromPatches(feature);
  unfactored->SetPrepareSurfaceComponentID(kPreviewFeatureKey);
  hooks.Clear();
  EXPECT_FALSE(unfactored->CheckPreparedShell());
  EXPECT_FALSE(hooks.Contains(kPreviewStem, 150));
  EXPECT_FALSE(unfactored->CheckPatchCorners());
  EXPECT_TRUE(hooks.Contains(kPreviewStem, 150));
}

TEST(BLXKorPatchFromPatchesPreview, VerticesWithoutGeometryAreReportedAndNeverCaptured) {
  PreviewPart part;
  DRXISpecObject_var feature = part.Feature(SaddlePieces());
  auto preview = MakePreview(part.Base(), feature);
  DRXISpecObject_var pointless = part.Datum(new KorBrVertex());
  BLXAssertionRecorder hooks;
  // A corner without a point is left unset: the others decide.
  part.SetCorner(feature, 1, pointless);
  part.SetCorner(feature, 2, part.Vertex(kSaddleCorners[1]));
  EXPECT_TRUE(preview->CheckPatchCorners());
  EXPECT_TRUE(hooks.Contains(kPreviewStem, 322));
  EXPECT_FALSE(preview->IsVertexAtSurfaceCorner(pointless));
  EXPECT_TRUE(hooks.Contains(kPreviewStem, 384));
}
