// One cell in place of a support of faces, measured independently: a 2x2
// chessboard of one bicubic surface gives that surface back, a 3x3 chessboard
// of the wave surface stays within the tolerance (the reported deviations
// confirmed by brute-force closest points), and selections with a hole or in
// pieces are refused.
#include <gtest/gtest.h>

#include <memory>

#include "KelCg.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBtSingleCell.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestContinuity.h"

namespace {
// An n x n chessboard of the surface's uv box as one sewn shell in a container.
void Chessboard(const KorCgSurface& s, int n, KorBtContainer& into) {
  KorArray<KorBrFace*> faces;
  const KorUVPar lo = s.uv_min(), hi = s.uv_max();
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const KorUVPar a(lo.u() + (hi.u() - lo.u()) * i / n, lo.v() + (hi.v() - lo.v()) * j / n);
      const KorUVPar b(lo.u() + (hi.u() - lo.u()) * (i + 1) / n, lo.v() + (hi.v() - lo.v()) * (j + 1) / n);
      KorCgSurface* piece = nullptr;
      ASSERT_TRUE(KelCgSurfaceParamTrafo(&s, a, b, piece).ok());
      faces.append(new KorBrFace(piece, true));
    }
  KorBrShell* shell = nullptr;
  ASSERT_TRUE(KorBr_CreateShell(faces, shell).ok());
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
}  // namespace
