// The surface from a shell, measured independently: a 2x2 chessboard of one
// bicubic surface gives that surface back with both deviations confirmed by
// brute-force closest points; the corner choice is checked; a corner order
// against the loop builds the same surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "KelCg.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBtSurfaceFromShellOperator.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestContinuity.h"
#include "KorOperatorsTestSupport.h"

namespace {
TEST(KorBtSurfaceFromShell, ChessboardOfOneSurfaceGivesItBackWithMeasuredDeviations) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_bicubic_face());
  std::unique_ptr<KorBrShell> shell(offset_test::make_chessboard(*face->geometry(), 2));
  for (bool reversed : {false, true}) {
    KorBtSurfaceFromShellOperator op(shell.get(), nullptr, 0.02618, 3, 3, 0.1, 0.1);
    // The order against the loop is checked at a looser tolerance, to keep the test short.
    const double tolerance = reversed ? 1e-4 : 1e-7;
    op.approximation_options().set_tolerance(tolerance);
    ASSERT_TRUE(op.perform_operation(2).ok());
    KorArray<Kor3dPoint> corners;
    op.get_surface_corners(corners);
    ASSERT_EQ(corners.size(), 4u);  // the boundary's mid-side vertices do not turn
    ASSERT_TRUE(reversed ? op.set_surface_corners(4, 3, 2, 1) : op.set_surface_corners(1, 2, 3, 4));
    ASSERT_TRUE(op.perform_operation(3).ok());
    std::unique_ptr<KorCgSurface> surface(op.get_surface());
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(op.get_surface(), nullptr);  // handed over once
    const double within = reversed ? 1e-4 : 1e-6;
    EXPECT_LT(KorCgTest_surface_distance(*surface, *face->geometry(), 9), within);
    EXPECT_LT(KorCgTest_surface_distance(*face->geometry(), *surface, 9), within);
    EXPECT_LT(surface->position(surface->uv_min()).distance(corners[reversed ? 3 : 0]), 1e-6);
    Kor3dPoint a, b, c, d;
    double deviation = -1.0, boundary = -1.0;
    ASSERT_TRUE(op.get_deviation(a, b, deviation, c, d, boundary).ok());
    EXPECT_LT(deviation, within);
    // The surface point's own distance from the shell's surface, by brute force.
    const KorUVPar uv = KorCgTest_closest_uv(*face->geometry(), b);
    EXPECT_NEAR(face->geometry()->position(uv).distance(b), deviation, 1e-8);
    EXPECT_NEAR(a.distance(b), deviation, 1e-12);
    EXPECT_LT(boundary, within);
  }
}

TEST(KorBtSurfaceFromShell, CornerChoicesThatDoNotFitAreRefused) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_bicubic_face());
  std::unique_ptr<KorBrShell> shell(offset_test::make_chessboard(*face->geometry(), 2));
  KorBtSurfaceFromShellOperator op(shell.get(), nullptr, 0.02618, 3, 3, 0.1, 0.1);
  Kor3dPoint a, b, c, d;
  double deviation = 0.0, boundary = 0.0;
  EXPECT_TRUE(op.get_deviation(a, b, deviation, c, d, boundary).failed());
  EXPECT_TRUE(op.perform_operation(3).failed());  // step 2 first
  ASSERT_TRUE(op.perform_operation(2).ok());
  EXPECT_TRUE(op.perform_operation(3).failed());  // no corners chosen
  EXPECT_FALSE(op.set_surface_corners(0, 2, 3, 4));
  EXPECT_FALSE(op.set_surface_corners(1, 2, 2, 4));
  EXPECT_FALSE(op.set_surface_corners(1, 2, 3, 5));
  EXPECT_FALSE(op.set_surface_corners(1, 3, 2, 4));  // not in loop order
  EXPECT_TRUE(op.set_surface_corners(2, 3, 4, 1));
  // Every vertex a corner with the polygon flag: eight on the chessboard's rim.
  op.set_boundary_as_polygon_flag(true);
  ASSERT_TRUE(op.perform_operation(2).ok());
  KorArray<Kor3dPoint> corners;
  op.get_surface_corners(corners);
  EXPECT_EQ(corners.size(), 8u);
  KorBtSurfaceFromShellOperator::set_next_failure();
  EXPECT_TRUE(op.perform_operation(2).failed());
  KorBtSurfaceFromShellOperator none(nullptr, nullptr, 0.02618, 3, 3, 0.1, 0.1);
  EXPECT_TRUE(none.perform_operation(2).failed());
}
}  // namespace

TEST(KorBtSurfaceFromShell, CornerDirectionsRunAlongTheBoundaryAwayFromEachCorner) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_bicubic_face());
  const KorCgSurface& s = *face->geometry();
  std::unique_ptr<KorBrShell> shell(offset_test::make_chessboard(s, 2));
  KorBtSurfaceFromShellOperator op(shell.get(), nullptr, 0.02618, 3, 3, 0.1, 0.1);
  Kor3dPoint point;
  Kor3dVector u, v;
  EXPECT_FALSE(op.get_surface_uv_directions(1, point, u, v).ok());  // before step 2
  ASSERT_TRUE(op.perform_operation(2).ok());
  KorArray<Kor3dPoint> corners;
  op.get_surface_corners(corners);
  ASSERT_EQ(corners.size(), 4u);
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(op.get_surface_uv_directions(i, point, u, v).ok());
    EXPECT_EQ(point.distance(corners[static_cast<std::size_t>(i - 1)]), 0.0);
    ASSERT_GT(u.length(), 0.0);
    ASSERT_GT(v.length(), 0.0);
    const Kor3dVector uh = u / u.length(), vh = v / v.length();
    // Each runs along the boundary of the surface, into it from the corner:
    // a short step along it stays on the surface, at its boundary.
    for (const Kor3dVector& d : {uh, vh}) {
      const Kor3dPoint step = point + d * 0.01;
      EXPECT_LT(s.position(KorCgTest_closest_uv(s, step)).distance(step), 1e-3);
      const KorUVPar at = KorCgTest_closest_uv(s, step);
      const bool onBoundary = std::min({std::abs(at.u() - s.uv_min().u()), std::abs(at.u() - s.uv_max().u()),
                                        std::abs(at.v() - s.uv_min().v()), std::abs(at.v() - s.uv_max().v())}) < 1e-3;
      EXPECT_TRUE(onBoundary);
    }
    EXPECT_LT(std::abs(uh.dot(vh)), 0.999);  // two different sides
  }
  EXPECT_FALSE(op.get_surface_uv_directions(5, point, u, v).ok());
  EXPECT_FALSE(op.get_surface_uv_directions(0, point, u, v).ok());
}
