// One cell in place of a support of faces, measured independently: a 2x2
// chessboard of one bicubic surface gives that surface back, a 3x3 chessboard
// of the wave surface stays within the tolerance (the reported deviations
// confirmed by brute-force closest points), and selections with a hole or in
// pieces are refused; continuity 1 holds the support's tangent planes along
// the boundary; a reference shapes the cell; trim keeps the outer loop.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "KelCg.h"
#include "KorBrContainer.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrTestShapes.h"
#include "KorBtSingleCell.h"
#include "KorCgLine.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestContinuity.h"
#include "KorGtOperatorResultQualities.h"
#include "KorObjectDependency.h"
#include "KorOperatorsTestSupport.h"
#include "KorSbQrtBSpline.h"

namespace {
// An n x n chessboard of the surface's uv box as one sewn shell in a container.
void Chessboard(const KorCgSurface& s, int n, KorBtContainer& into) {
  KorBrShell* shell = offset_test::make_chessboard(s, n);
  ASSERT_NE(shell, nullptr);
  into.add_member(shell);
}

const KorCgSurface* ResultSurface(const KorArray<KorCgEntity*>& objects) {
  if (objects.size() != 1) return nullptr;
  const KorBrShell* shell = KorBrShell::cast(objects[0]);
  return shell && shell->n_faces() == 1 ? shell->face(0)->geometry() : nullptr;
}

struct CellRun {
  KorBtContainer support;
  KorArray<KorBtContainer*> list;
  KorArray<KorCgEntity*> results;
  KorBtSingleCell op;
  CellRun() { list.append(&support); }
  ~CellRun() {
    for (KorCgEntity* e : results) delete e;
  }
  KorResult Run(double tolerance, int iterations = 4) {
    KorGtApproximationOptions options;
    options.set_tolerance(tolerance);
    op.set_approximation_parameters(options);
    op.set_support(list);
    op.set_maximal_iterations(iterations);
    const KorResult r = op.perform_operation();
    op.get_result_objects(results);
    return r;
  }
};

TEST(SingleCell, ChessboardOfOneBicubicSurfaceGivesItBack) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_bicubic_face());
  CellRun run;
  Chessboard(*face->geometry(), 2, run.support);
  const KorResult made = run.Run(1e-7);
  ASSERT_TRUE(made.ok()) << made.message().c_str();
  EXPECT_TRUE(run.op.is_selection_ok());
  const KorCgSurface* cell = ResultSurface(run.results);
  ASSERT_NE(cell, nullptr);
  EXPECT_LT(KorCgTest_surface_distance(*cell, *face->geometry(), 9), 1e-6);
  EXPECT_LT(KorCgTest_surface_distance(*face->geometry(), *cell, 9), 1e-6);
  KorArray<Kor3dPoint> points;
  KorArray<double> values;
  EXPECT_LT(run.op.get_deviation_boundary(points, values), 1e-6);
  EXPECT_EQ(values.size(), 4u);
}

TEST(SingleCell, WaveChessboardStaysWithinTheToleranceAsMeasured) {
  std::unique_ptr<KorCgSplineSurface> wave(KorBrTest_make_wave_surface(8, 6.0, 0.87));
  CellRun run;
  Chessboard(*wave, 3, run.support);
  const KorResult made = run.Run(1e-3, 3);
  ASSERT_FALSE(made.failed()) << made.message().c_str();
  KorArray<Kor3dPoint> points;
  KorArray<double> values;
  const double reported = run.op.get_deviation_support(points, values);
  EXPECT_LE(reported, 1e-3);
  ASSERT_EQ(points.size(), values.size());
  ASSERT_FALSE(points.empty());
  // Every fifth reported value against a brute-force closest point on the wave.
  double own = 0.0;
  for (std::size_t k = 0; k < points.size(); k += 5) {
    const KorUVPar uv = KorCgTest_closest_uv(*wave, points[k]);
    const double d = wave->position(uv).distance(points[k]);
    EXPECT_NEAR(d, values[k], 1e-7);
    own = std::max(own, d);
  }
  EXPECT_LE(own, reported + 1e-9);
}

TEST(SingleCell, SelectionsWithAHoleOrInPiecesAreRefused) {
  {
    CellRun run;
    KorBrShell* shell = KorBrTest_make_shell(KorBrTest_make_square_with_hole(0.25));
    ASSERT_NE(shell, nullptr);
    run.support.add_member(shell);
    EXPECT_TRUE(run.Run(1e-3).failed());
    EXPECT_FALSE(run.op.is_selection_ok());
  }
  {
    CellRun run;
    run.support.add_member(KorBrTest_make_planar_square(1.0));
    std::unique_ptr<KorBrFace> far(KorBrTest_make_planar_square(1.0));
    ASSERT_TRUE(far->transform(Kor3dTransform::translation(Kor3dVector(5, 0, 0))).ok());
    run.support.add_member(far.release());
    EXPECT_TRUE(run.Run(1e-3).failed());
    EXPECT_FALSE(run.op.is_selection_ok());
  }
  {
    CellRun run;
    run.support.add_member(KorBrTest_make_planar_square(1.0));
    EXPECT_TRUE(run.Run(1e-3, -1).failed());  // a negative iteration count
    EXPECT_TRUE(run.op.is_selection_ok());
  }
  {
    CellRun run;  // a wire is no support
    run.support.add_member(new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0)));
    EXPECT_TRUE(run.Run(1e-3).failed());
    EXPECT_FALSE(run.op.is_selection_ok());
  }
}

// Tolerances that are not finite fall back to the default one; an iteration
// count without end stops where the segments cannot grow.
TEST(SingleCell, OddNumbersEndInADefinedCell) {
  std::unique_ptr<KorCgSplineSurface> wave(KorBrTest_make_wave_surface(8, 6.0, 0.87));
  {
    CellRun run;
    Chessboard(*wave, 2, run.support);
    ASSERT_FALSE(run.Run(std::nan("")).failed());
    KorArray<Kor3dPoint> points;
    KorArray<double> values;
    EXPECT_LE(run.op.get_deviation_support(points, values), KorGtApproximationOptions::default_tolerance());
  }
  {
    CellRun run;
    Chessboard(*wave, 2, run.support);
    KorGtApproximationOptions options;
    options.set_tolerance(1e-12);
    ASSERT_TRUE(options.set_segmentation_range(2, 0, -1, 6));
    ASSERT_TRUE(options.set_segmentation_range(2, 1, -1, 6));
    run.op.set_approximation_parameters(options);
    run.op.set_support(run.list);
    run.op.set_maximal_iterations(std::numeric_limits<int>::max());
    ASSERT_FALSE(run.op.perform_operation().failed());
    run.op.get_result_objects(run.results);
    int order[2] = {0, 0}, segments[2] = {0, 0};
    ASSERT_TRUE(
        KorGtOperatorResultQualitiesServices::surface_orders_and_segments(ResultSurface(run.results), order, segments));
    EXPECT_EQ(segments[0], 6);
    EXPECT_EQ(segments[1], 6);
    EXPECT_GT(run.op.get_result_qualities().get_g0_deviation(), 1e-12);  // reported, not hidden
  }
}

TEST(SingleCell, WithoutApproximatingTheSupportTheBoundaryAloneDecides) {
  CellRun run;
  std::unique_ptr<KorBrFace> face(KorBrTest_make_bicubic_face());
  Chessboard(*face->geometry(), 2, run.support);
  run.op.set_approximate_support(false);
  ASSERT_TRUE(run.Run(1e-7).ok());
  const KorCgSurface* cell = ResultSurface(run.results);
  ASSERT_NE(cell, nullptr);
  KorArray<Kor3dPoint> points;
  KorArray<double> values;
  EXPECT_LT(run.op.get_deviation_boundary(points, values), 1e-6);
  // The inside is the boundary's own blend: at the middle it leaves the bump's surface.
  EXPECT_GT(KorCgTest_surface_distance(*cell, *face->geometry(), 5), 1e-4);
}

// Continuity 1 takes the cross tangents from the support's tangent planes along
// the boundary: with the inside faired from the boundary alone (so that only
// the held rows carry the support's slope) the cell meets the bump's normals
// along all four sides, where continuity 0 leaves the plain blend's.
TEST(SingleCell, ContinuityOneHoldsTheSupportsTangentPlanes) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_bicubic_face());
  double worst[2] = {0.0, 0.0};
  for (int continuity = 0; continuity < 2; ++continuity) {
    CellRun run;
    Chessboard(*face->geometry(), 2, run.support);
    run.op.set_approximate_support(false);
    run.op.set_continuity(continuity);
    const KorResult made = run.Run(1e-6);
    ASSERT_FALSE(made.failed()) << made.message().c_str();
    const KorCgSurface* cell = ResultSurface(run.results);
    ASSERT_NE(cell, nullptr);
    for (int side = 0; side < 4; ++side) {
      const KorCgTestContinuity c = KorCgTest_boundary_continuity(*cell, side, *face->geometry(), 9);
      EXPECT_LT(c.g0, 1e-6) << continuity << " " << side;
      worst[continuity] = std::max(worst[continuity], c.g1);
    }
  }
  EXPECT_GT(worst[0], 0.05);
  EXPECT_LT(worst[1], 1e-3);
}

// On the wave shell with continuity 1 the cell keeps the tolerance and meets
// the support's normals along the boundary closely.
TEST(SingleCell, ContinuityOneOnTheWaveKeepsTheToleranceAndTheNormals) {
  std::unique_ptr<KorCgSplineSurface> wave(KorBrTest_make_wave_surface(8, 6.0, 0.87));
  CellRun run;
  Chessboard(*wave, 3, run.support);
  run.op.set_continuity(1);
  const KorResult made = run.Run(1e-3, 4);
  ASSERT_FALSE(made.failed()) << made.message().c_str();
  KorArray<Kor3dPoint> points;
  KorArray<double> values;
  EXPECT_LE(run.op.get_deviation_support(points, values), 1e-3);
  const KorCgSurface* cell = ResultSurface(run.results);
  ASSERT_NE(cell, nullptr);
  for (int side = 0; side < 4; ++side) EXPECT_LT(KorCgTest_boundary_continuity(*cell, side, *wave, 9).g1, 0.01) << side;
}

// A bicubic bump over the unit square whose boundary is the square itself.
KorBrFace* FlatBorderedBump() {
  const KorSbQrtBSpline basis(3, {0.0, 1.0}, {4, 4});
  KorArray<Kor3dPoint> pts;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) pts.append(Kor3dPoint(i / 3.0, j / 3.0, 0.3 * (i % 3 != 0) * (j % 3 != 0)));
  return new KorBrFace(new KorCgSplineSurface(basis, basis, pts, nullptr, true), true);
}

// A reference shapes the cell: the support is a flat 2x2 chessboard of the
// unit square, the reference a bump on the same border; the cell's inside
// follows the bump, its boundary stays the support's, and the support
// deviation is still measured against the flat support (confirmed by the
// plane's own distance).
TEST(SingleCell, AReferenceShapesTheCell) {
  std::unique_ptr<KorBrFace> flat(KorBrTest_make_planar_square(1.0));
  std::unique_ptr<KorBrFace> bump(FlatBorderedBump());
  CellRun run;
  Chessboard(*flat->geometry(), 2, run.support);
  KorBtContainer reference;
  reference.add_member(bump->clone());
  run.op.set_reference(true, &reference);
  const KorResult made = run.Run(1e-3);
  ASSERT_FALSE(made.failed()) << made.message().c_str();
  const KorCgSurface* cell = ResultSurface(run.results);
  ASSERT_NE(cell, nullptr);
  const Kor3dPoint middle = cell->position(KorUVPar(0.5, 0.5));
  const KorUVPar uv = KorCgTest_closest_uv(*bump->geometry(), middle);
  EXPECT_LT(bump->geometry()->position(uv).distance(middle), 2e-3);
  EXPECT_GT(middle.z(), 0.1);
  KorArray<Kor3dPoint> points;
  KorArray<double> values;
  EXPECT_LT(run.op.get_deviation_boundary(points, values), 1e-6);
  const double reported = run.op.get_deviation_support(points, values);
  ASSERT_FALSE(points.empty());
  double own = 0.0;
  for (std::size_t k = 0; k < points.size(); ++k) {
    EXPECT_NEAR(std::fabs(points[k].z()), values[k], 1e-9);  // the support is the plane z = 0
    own = std::max(own, std::fabs(points[k].z()));
  }
  EXPECT_DOUBLE_EQ(reported, own);
  EXPECT_GT(reported, 0.1);

  // A reference asked for without faces is no acceptable selection.
  CellRun empty;
  Chessboard(*flat->geometry(), 2, empty.support);
  KorBtContainer none;
  empty.op.set_reference(true, &none);
  EXPECT_TRUE(empty.Run(1e-3).failed());
  EXPECT_FALSE(empty.op.is_selection_ok());
}

// Trim keeps the outer loop: the face is bounded by the support's eight free
// edges (their curves, each edge's pcurve on the cell matching it), and the
// recorder hears each old edge's successor; without trim the face has its
// natural four sides.
TEST(SingleCell, TrimKeepsTheOuterLoop) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_bicubic_face());
  for (const bool trim : {false, true}) {
    CellRun run;
    Chessboard(*face->geometry(), 2, run.support);
    KorObjectDependency recorder;
    run.op.set_dependency_recorder(&recorder);
    run.op.set_trim(trim);
    ASSERT_TRUE(run.Run(1e-6).ok());
    ASSERT_EQ(run.results.size(), 1u);
    const KorBrShell* shell = KorBrShell::cast(run.results[0]);
    ASSERT_NE(shell, nullptr);
    const KorBrFace* cell = shell->face(0);
    EXPECT_EQ(cell->natural_boundary(), !trim);
    KorArray<KorBrDirEdge*> edges;
    cell->get_diredges(edges);
    ASSERT_EQ(edges.size(), trim ? 8u : 4u);
    EXPECT_TRUE(cell->param_in_face(KorUVPar(0.5, 0.5)));
    int modified = 0;
    for (std::size_t k = 0; k < recorder.n_records(); ++k)
      if (recorder.record(k).type == KorObjectDependency::Modification) ++modified;
    EXPECT_EQ(modified, trim ? 8 : 0);
    if (!trim) continue;
    EXPECT_TRUE(cell->check_validity().ok());
    for (const KorBrDirEdge* d : edges) {
      // Each edge lies on the bicubic's boundary, and its pcurve puts it on the cell.
      const KorCgCurve* curve = d->edge()->geometry();
      ASSERT_NE(curve, nullptr);
      for (int k = 0; k <= 4; ++k) {
        const double t = curve->start_param() + (curve->end_param() - curve->start_param()) * k / 4.0;
        const Kor3dPoint p = curve->position(t);
        const KorUVPar uv = d->surface_curve(0)->uv(t);
        EXPECT_LT(cell->geometry()->position(uv).distance(p), 1e-6);
        EXPECT_LT(face->geometry()->position(KorCgTest_closest_uv(*face->geometry(), p)).distance(p), 1e-7);
      }
    }
  }
}
}  // namespace
