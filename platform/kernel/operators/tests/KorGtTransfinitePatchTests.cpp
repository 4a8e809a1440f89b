// Transfinite patches from boundary curves, each result confirmed by the
// independent measurement of the test library: a planar quadrilateral gives
// its plane, a bicubic patch's own boundary with the patch as support gives
// the patch back, every alternative gives one surface, a G2 side meets a
// cylinder support within 5 %, two sides span a translational surface, three
// a patch with a straight fourth side; bad input is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "KelCg.h"
#include "KorArray.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCgLine.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorCgTestContinuity.h"
#include "KorGtTransfinitePatch.h"
#include "KorSbQrtBSpline.h"

namespace {
using CurvePtr = std::unique_ptr<KorCgCurve>;

CurvePtr Iso(const KorCgSurface& s, int kind, double value) {
  KorCgCurve* c = nullptr;
  EXPECT_TRUE(s.extract_isoparametric_curve(kind, value, c).ok());
  return CurvePtr(c);
}

// The four sides of a surface's uv box in boundary order, each its isoparametric curve.
struct BoxSides {
  std::vector<CurvePtr> curves;
  std::vector<KorGtPatchSide> sides;
  BoxSides(const KorCgSurface& s, int transition, bool support) {
    const KorUVPar lo = s.uv_min(), hi = s.uv_max();
    curves.push_back(Iso(s, 1, lo.v()));
    curves.push_back(Iso(s, 0, hi.u()));
    curves.push_back(Iso(s, 1, hi.v()));
    curves.push_back(Iso(s, 0, lo.u()));
    for (int k = 0; k < 4; ++k) {
      KorGtPatchSide side;
      side.curve = curves[k].get();
      side.reversed = k >= 2;
      side.transition = transition;
      if (support) side.supports.push_back(&s);
      sides.push_back(side);
    }
  }
};

std::unique_ptr<KorCgSplineSurface> Build(const std::vector<KorGtPatchSide>& sides, int alternative,
                                          double tolerance = 1e-7, KorGtTransfiniteReport* report = nullptr) {
  KorCgSplineSurface* result = nullptr;
  const KorResult built = korgt_transfinite_patch(sides, alternative, tolerance, result, report);
  EXPECT_FALSE(built.failed()) << built.message().c_str();
  return std::unique_ptr<KorCgSplineSurface>(result);
}

TEST(TransfinitePatch, PlanarQuadrilateralGivesItsPlane) {
  const Kor3dPoint p[4] = {{0, 0, 1}, {4, 0.5, 1}, {3.5, 3, 1}, {-0.5, 2.5, 1}};
  std::vector<CurvePtr> lines;
  std::vector<KorGtPatchSide> sides;
  for (int k = 0; k < 4; ++k) {
    lines.push_back(std::make_unique<KorCgLine>(p[k], p[(k + 1) % 4] - p[k]));
    KorGtPatchSide side;
    side.curve = lines.back().get();
    sides.push_back(side);
  }
  auto patch = Build(sides, 0);
  ASSERT_TRUE(patch);
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 10; ++j) EXPECT_NEAR(patch->point_at(i / 10.0, j / 10.0).z(), 1.0, 1e-9);
  const int side_of_patch[4] = {0, 1, 2, 3};
  for (int k = 0; k < 4; ++k) EXPECT_LT(KorCgTest_boundary_distance(*patch, side_of_patch[k], *lines[k], 21), 1e-9);
}

TEST(TransfinitePatch, BicubicBoundaryWithThePatchAsSupportGivesThePatchBack) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_bicubic_face());
  const KorCgSurface& s = *face->geometry();
  BoxSides box(s, 1, true);
  KorGtTransfiniteReport report;
  auto patch = Build(box.sides, 0, 1e-7, &report);
  ASSERT_TRUE(patch);
  double worst = 0.0;
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j <= 20; ++j) {
      const KorUVPar uv(i / 20.0, j / 20.0);
      worst = std::max(worst, patch->position(uv).distance(s.position(uv)));
    }
  EXPECT_LT(worst, 1e-6);
  for (int side = 0; side < 4; ++side) EXPECT_LT(KorCgTest_boundary_continuity(*patch, side, s, 9).g1, 1e-6);
  for (double t1 : report.corner_t1) EXPECT_EQ(t1, 0.0);
}

// Normals sampled along each side stand in for the supports: the patch meets
// the bicubic's tangent planes along all four sides as with the supports,
// whichever corner starts, and a zero normal is refused.
TEST(TransfinitePatch, SampledNormalsStandInForTheSupports) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_bicubic_face());
  const KorCgSurface& s = *face->geometry();
  BoxSides box(s, 1, false);
  const int n = 129;
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < n; ++i) {
      const double f = static_cast<double>(i) / (n - 1);  // fraction in boundary order
      const KorUVPar uv = k == 0   ? KorUVPar(f, 0.0)
                          : k == 1 ? KorUVPar(1.0, f)
                          : k == 2 ? KorUVPar(1.0 - f, 1.0)
                                   : KorUVPar(0.0, 1.0 - f);
      // Orientation is free: every other normal turned over.
      box.sides[k].normals.push_back(s.normal(uv) * (i % 2 ? -1.0 : 1.0));
    }
  for (int alternative : {0, 3}) {
    auto patch = Build(box.sides, alternative, 1e-4);
    ASSERT_TRUE(patch);
    for (int side = 0; side < 4; ++side)
      EXPECT_LT(KorCgTest_boundary_continuity(*patch, side, s, 9).g1, 1e-4) << alternative << " " << side;
  }
  box.sides[2].normals[7] = Kor3dVector();
  KorCgSplineSurface* refused = nullptr;
  EXPECT_TRUE(korgt_transfinite_patch(box.sides, 0, 1e-6, refused).failed());
  EXPECT_EQ(refused, nullptr);
}

// Several supports per side: the bicubic cut into a 2x2 chessboard, every
// piece a support of every side. The feet move from piece to piece along each
// side (each of them on a piece's border) and the patch still meets the
// bicubic's tangent planes.
TEST(TransfinitePatch, SupportsInPiecesActAsOne) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_bicubic_face());
  const KorCgSurface& s = *face->geometry();
  std::vector<std::unique_ptr<KorCgSurface>> pieces;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      KorCgSurface* piece = nullptr;
      ASSERT_TRUE(
          KelCgSurfaceParamTrafo(&s, KorUVPar(i * 0.5, j * 0.5), KorUVPar(i * 0.5 + 0.5, j * 0.5 + 0.5), piece).ok());
      pieces.emplace_back(piece);
    }
  BoxSides box(s, 1, false);
  for (KorGtPatchSide& side : box.sides)
    for (const auto& piece : pieces) side.supports.push_back(piece.get());
  auto patch = Build(box.sides, 0, 1e-5);
  ASSERT_TRUE(patch);
  for (int side = 0; side < 4; ++side) EXPECT_LT(KorCgTest_boundary_continuity(*patch, side, s, 9).g1, 1e-5) << side;
}

TEST(TransfinitePatch, EveryAlternativeGivesOneSurface) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_bicubic_face());
  const KorCgSurface& s = *face->geometry();
  BoxSides box(s, 0, false);
  box.sides[0].transition = 1;
  box.sides[0].supports.push_back(&s);
  auto first = Build(box.sides, 0);
  ASSERT_TRUE(first);
  for (int alternative = 1; alternative < 4; ++alternative) {
    auto other = Build(box.sides, alternative);
    ASSERT_TRUE(other);
    EXPECT_LT(KorCgTest_surface_distance(*other, *first, 9), 1e-6) << "alternative " << alternative;
    // Alternative k starts at corner k: P(0, 0) is the start of side k + 1.
    EXPECT_LT(other->point_at(0.0, 0.0).distance(box.curves[alternative]->position(
                  alternative >= 2 ? box.curves[alternative]->end_param() : box.curves[alternative]->start_param())),
              1e-9);
  }
}

TEST(TransfinitePatch, SecondOrderSideMeetsACylinderSupport) {
  // The support is the quarter cylinder from angle 0 to 90 degrees; the patch spans the next quarter,
  // bounded by that quarter's own boundary curves, G2 toward the support along the common line.
  std::unique_ptr<KorBrFace> support(KorBrTest_make_quarter_cylinder_face(2.0, 3.0));
  std::unique_ptr<KorBrFace> next(KorBrTest_make_quarter_cylinder_face(2.0, 3.0));
  ASSERT_TRUE(next->transform(Kor3dTransform::rotation(Kor3dPoint(), Kor3dVector(0, 0, 1), M_PI / 2)).ok());
  BoxSides box(*next->geometry(), 0, false);
  box.sides[3].transition = 2;
  box.sides[3].supports.push_back(support->geometry());
  auto patch = Build(box.sides, 0, 1e-5);
  ASSERT_TRUE(patch);
  const KorCgTestContinuity own = KorCgTest_boundary_continuity(*patch, 3, *support->geometry(), 9);
  EXPECT_LT(own.g0, 1e-5);
  EXPECT_LT(own.g1, 1e-3);
  EXPECT_LT(own.g2, 0.05);
}

TEST(TransfinitePatch, TwoSidesSpanATranslationalSurface) {
  KorCgLine first(Kor3dPoint(0, 0, 0), Kor3dVector(2, 0, 0));
  std::unique_ptr<KorBrFace> face(KorBrTest_make_bicubic_face());
  // A curved second side starting at the first side's end.
  CurvePtr arc = Iso(*face->geometry(), 0, 0.0);  // x = 0, y = v, z = bump
  ASSERT_TRUE(
      arc->transform(Kor3dTransform::translation(Kor3dVector(2, 0, 0) - (arc->start_position() - Kor3dPoint()))).ok());
  std::vector<KorGtPatchSide> sides(2);
  sides[0].curve = &first;
  sides[1].curve = arc.get();
  auto patch = Build(sides, 0);
  ASSERT_TRUE(patch);
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j) {
      const double u = i / 8.0, v = j / 8.0;
      const Kor3dPoint expected =
          first.position(u) +
          (arc->position(arc->start_param() + v * (arc->end_param() - arc->start_param())) - arc->start_position());
      EXPECT_LT(patch->point_at(u, v).distance(expected), 1e-7);
    }
  auto swapped = Build(sides, 1);
  ASSERT_TRUE(swapped);
  EXPECT_LT(swapped->point_at(0.3, 0.7).distance(patch->point_at(0.7, 0.3)), 1e-7);
}

TEST(TransfinitePatch, ThreeSidesGetAStraightFourthSide) {
  const Kor3dPoint a(0, 0, 0), b(2, 0, 0), c(2, 2, 0.5), d(0, 2, 0.5);
  KorCgLine s1(a, b - a), s2(b, c - b), s3(c, d - c);
  std::vector<KorGtPatchSide> sides(3);
  sides[0].curve = &s1;
  sides[1].curve = &s2;
  sides[2].curve = &s3;
  auto patch = Build(sides, 0);
  ASSERT_TRUE(patch);
  KorCgLine fourth(d, a - d);
  EXPECT_LT(KorCgTest_boundary_distance(*patch, 3, fourth, 11), 1e-7);
  EXPECT_LT(KorCgTest_boundary_distance(*patch, 1, s2, 11), 1e-7);
}

TEST(TransfinitePatch, BoundaryRowsHoldTheEdgesAndTangentsWhateverTheTolerance) {
  // A unit square of straight sides; side 0 is G1 toward a rational support whose tangent plane turns
  // along the side, so the inside is no polynomial and a loose tolerance leaves it coarse. The held
  // boundary rows still carry the straight sides exactly and the support's tangent plane closely.
  const KorSbQrtBSpline bu(2, {0.0, 1.0}, {3, 3});
  const KorSbQrtBSpline bv(1, {0.0, 1.0}, {2, 2});
  KorArray<Kor3dPoint> poles;
  KorArray<double> weights;
  for (const Kor3dPoint& p : {Kor3dPoint(0, 0, 0), Kor3dPoint(0.5, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(0, 1, 0),
                              Kor3dPoint(0.5, 1, 0.8), Kor3dPoint(1, 1, 0)})
    poles.append(p);
  for (double w : {1.0, 3.0, 1.0, 1.0, 3.0, 1.0}) weights.append(w);
  const KorCgSplineSurface support(bu, bv, poles, &weights, true);
  const Kor3dPoint c[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  std::vector<CurvePtr> lines;
  std::vector<KorGtPatchSide> sides;
  for (int k = 0; k < 4; ++k) {
    lines.push_back(std::make_unique<KorCgLine>(c[k], c[(k + 1) % 4] - c[k]));
    KorGtPatchSide side;
    side.curve = lines.back().get();
    sides.push_back(side);
  }
  sides[0].transition = 1;
  sides[0].supports.push_back(&support);
  // Loose: the inside is only roughly fitted, the straight sides are still carried exactly.
  KorGtTransfiniteReport report;
  auto patch = Build(sides, 0, 0.05, &report);
  ASSERT_TRUE(patch);
  EXPECT_GT(report.fit_deviation, 1e-6);
  for (int k = 0; k < 4; ++k) EXPECT_LT(KorCgTest_boundary_distance(*patch, k, *lines[k], 21), 1e-9) << "side " << k;
  // Tight: the held tangent row follows the support's turning tangent plane.
  auto tight = Build(sides, 0, 1e-5, &report);
  ASSERT_TRUE(tight);
  const KorCgTestContinuity own = KorCgTest_boundary_continuity(*tight, 0, support, 21);
  EXPECT_LT(own.g0, 1e-9);
  EXPECT_LT(own.g1, 1e-3);
}

TEST(TransfinitePatch, RefusesBadInput) {
  KorCgLine line(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0));
  KorCgSplineSurface* result = nullptr;
  std::vector<KorGtPatchSide> one(1);
  one[0].curve = &line;
  EXPECT_TRUE(korgt_transfinite_patch(one, 0, 1e-3, result).failed());
  std::vector<KorGtPatchSide> missing(2);
  missing[0].curve = &line;
  EXPECT_TRUE(korgt_transfinite_patch(missing, 0, 1e-3, result).failed());
  std::vector<KorGtPatchSide> two(2);
  two[0].curve = &line;
  two[1].curve = &line;
  EXPECT_TRUE(korgt_transfinite_patch(two, 0, std::nan(""), result).failed());
  // Four sides along one line: the patch collapses and is refused.
  KorCgLine back(Kor3dPoint(1, 0, 0), Kor3dVector(-1, 0, 0));
  std::vector<KorGtPatchSide> flat(4);
  flat[0].curve = &line;
  flat[1].curve = &back;
  flat[2].curve = &line;
  flat[3].curve = &back;
  EXPECT_TRUE(korgt_transfinite_patch(flat, 0, 1e-3, result).failed());
  EXPECT_EQ(result, nullptr);
}
}  // namespace
