// Tests of KorBtChessboardShellApproximationOperator and
// KorBt_merge_result_shells: a 2 x 2 shell of 3 x 3-segment faces (two of
// them turned) split into 36 single-segment faces on one grid with their
// geometry kept; a rational cylinder made polynomial within the tolerance;
// a fitted 2 x 2 board with common boundaries and tangent planes, its
// reported deviation bounding a nearest-point measurement of our own; cells
// that form no board and a trimmed face on shells of their own, then sewn;
// a repeat that only regroups; refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "KorBr.h"
#include "KorBrContainer.h"
#include "KorBrTestShapes.h"
#include "KorBtChessboardShellApproximationOperator.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorOperatorsTestSupport.h"

namespace {

// The wave over [0, 6]^2 with 6 x 6 bicubic segments, cut at 3 into four
// faces of 3 x 3 segments each; face 1 reversed in u, face 3 with u and v
// exchanged (the board must bring them into one frame). `wave` receives the
// whole wave.
KorBrShell* chess_wave_board(KorCgSplineSurface*& wave) {
  wave = KorBrTest_make_wave_surface(9, 6.0);
  return KorBrTest_make_wave_shell(9, 6.0, 2, true);
}

int chess_shared_edges(const KorBrShell* shell) {
  KorArray<KorBrEdge*> edges;
  shell->get_edges(edges);
  int shared = 0;
  for (KorBrEdge* e : edges) shared += e->n_diredges() == 2 ? 1 : 0;
  return shared;
}

// The distance of p from the surface: the nearest of a 41 x 41 grid, then
// Gauss-Newton steps on the surface's own derivatives.
double chess_nearest_distance(const KorCgSurface* s, const Kor3dPoint& p) {
  const KorUVPar lo = s->uv_min(), hi = s->uv_max();
  KorUVPar best = lo;
  double d = 1e300;
  for (int i = 0; i <= 40; ++i)
    for (int j = 0; j <= 40; ++j) {
      const KorUVPar uv(lo.u() + (hi.u() - lo.u()) * i / 40.0, lo.v() + (hi.v() - lo.v()) * j / 40.0);
      if (s->position(uv).distance(p) < d) {
        d = s->position(uv).distance(p);
        best = uv;
      }
    }
  for (int it = 0; it < 20; ++it) {
    Kor3dPoint q;
    Kor3dVector su, sv;
    s->evaluate(best, &q, &su, &sv);
    const Kor3dVector r = p - q;
    const double a = su % su, b = su % sv, c = sv % sv, e = r % su, f = r % sv, det = a * c - b * b;
    if (!(std::fabs(det) > 0.0)) break;
    const double u = std::clamp(best.u() + (c * e - b * f) / det, lo.u(), hi.u());
    const double v = std::clamp(best.v() + (a * f - b * e) / det, lo.v(), hi.v());
    best = KorUVPar(u, v);
  }
  return std::min(d, s->position(best).distance(p));
}

// The largest nearest-point distance of sampled result points from the
// surface.
double chess_result_distance(const KorBrShell* shell, const KorCgSurface* target, int samples) {
  double worst = 0.0;
  for (std::size_t f = 0; f < shell->n_faces(); ++f) {
    const KorCgSurface* s = shell->face(f)->geometry();
    const KorUVPar lo = s->uv_min(), hi = s->uv_max();
    for (int i = 0; i <= samples; ++i)
      for (int j = 0; j <= samples; ++j) {
        const KorUVPar uv(lo.u() + (hi.u() - lo.u()) * i / samples, lo.v() + (hi.v() - lo.v()) * j / samples);
        worst = std::max(worst, chess_nearest_distance(target, s->position(uv)));
      }
  }
  return worst;
}

TEST(KorBtChessboardShellApproximation, BoardOfSegmentedFacesSplitsIntoThirtySixSharingEdges) {
  KorCgSplineSurface* raw = nullptr;
  std::unique_ptr<KorBrShell> board(chess_wave_board(raw));
  std::unique_ptr<KorCgSplineSurface> wave(raw);
  ASSERT_NE(board, nullptr);
  KorBtChessboardShellApproximationOperator op(nullptr, 1e-6, 0.026, 1e-4);
  op.add_shell(board.get());
  op.set_split_into_single_segments(true);
  ASSERT_TRUE(op.perform_operation().ok());
  ASSERT_EQ(op.n_result_shells(), 1);
  Kor3dPoint point, position;
  EXPECT_LE(op.get_maximum_deviation(0, point, position), 1e-12);
  std::unique_ptr<KorBrShell> shell(op.get_result_shell(0));
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(op.get_result_shell(0), nullptr);  // handed over once
  ASSERT_EQ(shell->n_faces(), 36u);
  for (std::size_t f = 0; f < 36; ++f) {
    const auto* s = dynamic_cast<const KorCgSplineSurface*>(shell->face(f)->geometry());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->basis_u().n_segments(), 1u);
    EXPECT_EQ(s->basis_v().n_segments(), 1u);
  }
  // A 6 x 6 grid: 2 * 6 * 5 inner edges, each shared by two faces.
  EXPECT_EQ(chess_shared_edges(shell.get()), 60);
  EXPECT_TRUE(shell->check_validity().ok()) << shell->check_validity().message().c_str();
  // The wave's x and y are its parameters (Greville abscissae): a kept
  // point lies on the wave above its own x and y.
  double off = 0.0;
  for (std::size_t f = 0; f < 36; ++f) {
    const KorCgSurface* s = shell->face(f)->geometry();
    for (int k = 0; k <= 4; ++k) {
      const KorUVPar lo = s->uv_min(), hi = s->uv_max();
      const Kor3dPoint p =
          s->position(KorUVPar(lo.u() + (hi.u() - lo.u()) * k / 4.0, lo.v() + (hi.v() - lo.v()) * (4 - k) / 4.0));
      off = std::max(off, p.distance(wave->position(KorUVPar(p.x(), p.y()))));
    }
  }
  EXPECT_LE(off, 1e-9);
  // The normals point to the input's side.
  Kor3dVector n;
  ASSERT_TRUE(shell->face(0)->oriented_normal(shell->face(0)->geometry()->uv_min(), n));
  Kor3dVector m;
  ASSERT_TRUE(board->face(0)->oriented_normal(KorUVPar(0.0, 0.0), m));
  EXPECT_GT(n % m, 0.0);
  EXPECT_TRUE(op.get_result_qualities().has_segments());
  EXPECT_EQ(op.get_result_qualities().get_max_segments_u(), 1);

  // With cell fusion the board is one face of 6 x 6 segments on the grid
  // [0, 2]^2, the same geometry; split, the same 36 faces.
  for (const bool split : {false, true}) {
    KorBtChessboardShellApproximationOperator fusing(nullptr, 1e-6, 0.026, 1e-4);
    fusing.set_cell_fusion_type(KorAp::EnableCellFusionWithoutDivision);
    fusing.set_split_into_single_segments(split);
    fusing.add_shell(board.get());
    ASSERT_TRUE(fusing.perform_operation().ok());
    ASSERT_EQ(fusing.n_result_shells(), 1);
    EXPECT_LE(fusing.get_maximum_deviation(0, point, position), 1e-12);
    std::unique_ptr<KorBrShell> fused(fusing.get_result_shell(0));
    ASSERT_EQ(fused->n_faces(), split ? 36u : 1u);
    const auto* s = dynamic_cast<const KorCgSplineSurface*>(fused->face(0)->geometry());
    ASSERT_NE(s, nullptr);
    if (!split) {
      EXPECT_EQ(s->basis_u().n_segments(), 6u);
      EXPECT_EQ(s->basis_v().n_segments(), 6u);
      EXPECT_EQ(s->uv_max().u(), 2.0);
    }
    double apart = 0.0;
    for (std::size_t f = 0; f < fused->n_faces(); ++f) {
      const KorCgSurface* g = fused->face(f)->geometry();
      for (int k = 0; k <= 8; ++k) {
        const KorUVPar lo = g->uv_min(), hi = g->uv_max();
        const Kor3dPoint p =
            g->position(KorUVPar(lo.u() + (hi.u() - lo.u()) * k / 8.0, lo.v() + (hi.v() - lo.v()) * (8 - k) / 8.0));
        apart = std::max(apart, p.distance(wave->position(KorUVPar(p.x(), p.y()))));
      }
    }
    EXPECT_LE(apart, 1e-9);
  }
}

TEST(KorBtChessboardShellApproximation, RationalCylinderBecomesPolynomialWithinTheTolerance) {
  std::unique_ptr<KorBrShell> shell(KorBrTest_make_shell(KorBrTest_make_quarter_cylinder_face(20.0, 10.0)));
  KorBtChessboardShellApproximationOperator op(nullptr, 1e-6, 0.026, 1e-4);
  op.add_shell(shell.get());
  ASSERT_FALSE(op.perform_operation().failed());
  ASSERT_EQ(op.n_result_shells(), 1);
  std::unique_ptr<KorBrShell> result(op.get_result_shell(0));
  ASSERT_EQ(result->n_faces(), 1u);
  const KorCgSurface* s = result->face(0)->geometry();
  EXPECT_FALSE(s->is_rational());
  const double worst = offset_test::cylinder_radial_error(s, 20.0);
  EXPECT_LE(worst, 1e-4);
  Kor3dPoint point, position;
  const double reported = op.get_maximum_deviation(0, point, position);
  EXPECT_GE(reported + 1e-12, worst);
  EXPECT_NEAR(point.distance(position), reported, 1e-12);
  EXPECT_TRUE(op.get_result_qualities().has_g0_deviation());
}

TEST(KorBtChessboardShellApproximation, FittedBoardHasCommonBoundariesAndTangentPlanes) {
  KorCgSplineSurface* raw = nullptr;
  std::unique_ptr<KorBrShell> board(chess_wave_board(raw));
  std::unique_ptr<KorCgSplineSurface> wave(raw);
  // Biquadratic cells: every face is fitted again.
  KorBtChessboardShellApproximationOperator op(nullptr, 1e-6, 0.026, 1e-3);
  op.set_approximation_order(2, 0, 3, 3);
  op.set_approximation_order(2, 1, 3, 3);
  op.add_shell(board.get());
  ASSERT_FALSE(op.perform_operation().failed());
  ASSERT_EQ(op.n_result_shells(), 1);
  Kor3dPoint point, position;
  const double reported = op.get_maximum_deviation(0, point, position);
  std::unique_ptr<KorBrShell> shell(op.get_result_shell(0));
  ASSERT_EQ(shell->n_faces(), 4u);
  EXPECT_EQ(chess_shared_edges(shell.get()), 4);
  for (std::size_t f = 0; f < 4; ++f) EXPECT_EQ(shell->face(f)->geometry()->degree_u(), 2);
  // Sewn within 1e-6: the boundaries are one.
  EXPECT_TRUE(shell->check_validity().ok()) << shell->check_validity().message().c_str();
  const double measured = chess_result_distance(shell.get(), wave.get(), 8);
  EXPECT_LE(measured, reported + 1e-9);
  EXPECT_LE(reported, 1e-3);
  // Normals across every shared edge, sampled inside the edge.
  KorArray<KorBrEdge*> edges;
  shell->get_edges(edges);
  double angle = 0.0;
  for (KorBrEdge* e : edges) {
    if (e->n_diredges() != 2) continue;
    for (int k = 1; k < 8; ++k) {
      Kor3dVector n[2];
      for (int d = 0; d < 2; ++d) {
        const KorBrDirEdge* use = e->diredge(d);
        const KorUVPar uv = use->surface_curve(0)->uv(use->interval().param(k / 8.0));
        ASSERT_TRUE(use->face()->geometry()->normal(uv, n[d]));
      }
      angle = std::max(angle, std::acos(std::clamp(std::fabs(n[0] % n[1]), -1.0, 1.0)));
    }
  }
  // Without the tangent rows about 1.6e-3 rad on this board.
  EXPECT_LE(angle, 5e-4);
}

// A tight tolerance gives cells of many segments: the report must still
// bound a dense measurement (five nearest points per result segment and
// direction, the search started above the point's own x and y, which are
// the wave's parameters).
TEST(KorBtChessboardShellApproximation, ReportBoundsADenseMeasurementOfCellsWithManySegments) {
  // The whole 20 x 20 wave over [0, 10]^2 as one face.
  std::unique_ptr<KorCgSplineSurface> wave(KorBrTest_make_wave_surface(20, 10.0));
  std::unique_ptr<KorBrShell> board(KorBrTest_make_shell(new KorBrFace(wave->clone(), true)));
  KorBtChessboardShellApproximationOperator op(nullptr, 1e-6, 0.026, 1e-4);
  op.set_approximation_order(2, 0, 3, 3);
  op.set_approximation_order(2, 1, 3, 3);
  op.add_shell(board.get());
  ASSERT_FALSE(op.perform_operation().failed());
  Kor3dPoint point, position;
  const double reported = op.get_maximum_deviation(0, point, position);
  std::unique_ptr<KorBrShell> shell(op.get_result_shell(0));
  double measured = 0.0;
  std::size_t most = 0;
  const KorUVPar wlo = wave->uv_min(), whi = wave->uv_max();
  for (std::size_t f = 0; f < shell->n_faces(); ++f) {
    const auto* s = dynamic_cast<const KorCgSplineSurface*>(shell->face(f)->geometry());
    ASSERT_NE(s, nullptr);
    most = std::max(most, s->basis_u().n_segments());
    const int n = 5 * static_cast<int>(std::max(s->basis_u().n_segments(), s->basis_v().n_segments()));
    const KorUVPar lo = s->uv_min(), hi = s->uv_max();
    for (int i = 0; i <= n; ++i)
      for (int j = 0; j <= n; ++j) {
        const Kor3dPoint p =
            s->position(KorUVPar(lo.u() + (hi.u() - lo.u()) * i / n, lo.v() + (hi.v() - lo.v()) * j / n));
        KorUVPar uv(std::clamp(p.x(), wlo.u(), whi.u()), std::clamp(p.y(), wlo.v(), whi.v()));
        for (int it = 0; it < 6; ++it) {
          Kor3dPoint q;
          Kor3dVector su, sv;
          wave->evaluate(uv, &q, &su, &sv);
          const Kor3dVector r = p - q;
          const double a = su % su, b = su % sv, c = sv % sv, e = r % su, g = r % sv, det = a * c - b * b;
          uv = KorUVPar(std::clamp(uv.u() + (c * e - b * g) / det, wlo.u(), whi.u()),
                        std::clamp(uv.v() + (a * g - b * e) / det, wlo.v(), whi.v()));
        }
        measured = std::max(measured, wave->position(uv).distance(p));
      }
  }
  EXPECT_GT(most, 16u);  // more segments than a fixed grid of 33 samples can follow
  EXPECT_LE(measured, reported + 1e-12);
  EXPECT_LE(reported, 1e-4);
}

TEST(KorBtChessboardShellApproximation, CellsOffTheBoardAndTrimmedFacesStandAloneThenMerge) {
  // An L of three unit squares (no rectangle) and a square with a hole.
  KorArray<KorBrFace*> squares;
  for (const auto& [x, y] : {std::pair<double, double>{0, 0}, {1, 0}, {0, 1}})
    squares.append(
        new KorBrFace(new KorCgPlane(Kor3dPoint(x, y, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0)), true));
  KorBrShell* l_shape = nullptr;
  ASSERT_TRUE(KorBr_CreateShell(squares, l_shape).ok());
  std::unique_ptr<KorBrShell> l_owner(l_shape);
  std::unique_ptr<KorBrShell> holed(KorBrTest_make_shell(KorBrTest_make_square_with_hole(0.25)));
  KorBtChessboardShellApproximationOperator op(nullptr, 1e-6);
  op.add_shell(l_shape);
  op.add_shell(holed.get());
  ASSERT_FALSE(op.perform_operation().failed());
  ASSERT_EQ(op.n_result_shells(), 4);
  KorArray<KorBrShell*> shells;
  for (int i = 0; i < 4; ++i) {
    Kor3dPoint point, position;
    EXPECT_LE(op.get_maximum_deviation(i, point, position), 1e-12);
    shells.append(op.get_result_shell(i));
    ASSERT_EQ(shells[static_cast<std::size_t>(i)]->n_faces(), 1u);
  }
  // The trimmed face keeps its hole.
  EXPECT_EQ(shells[3]->face(0)->n_boundaries(), 2u);
  std::unique_ptr<KorBrShell> hole_shell(shells[3]);
  shells.set_size(3);

  KorBrContainer temporary;
  KorArray<KorBrShell*> merged;
  ASSERT_FALSE(KorBt_merge_result_shells(shells, merged, nullptr, &temporary, 1e-6).failed());
  EXPECT_TRUE(shells.empty());
  EXPECT_EQ(temporary.size(), 3u);
  ASSERT_EQ(merged.size(), 1u);
  std::unique_ptr<KorBrShell> sewn(merged[0]);
  EXPECT_EQ(sewn->n_faces(), 3u);
  EXPECT_EQ(chess_shared_edges(sewn.get()), 2);

  // Refusals change nothing.
  KorArray<KorBrShell*> one;
  one.append(hole_shell.get());
  EXPECT_TRUE(KorBt_merge_result_shells(one, merged, nullptr, &temporary).failed());
  EXPECT_EQ(one.size(), 1u);
  EXPECT_EQ(merged.size(), 1u);
}

// A shell that left its strip of three squares unsewn keeps them apart; the
// same faces added as surfaces form one board (the middle one turned into
// its frame).
TEST(KorBtChessboardShellApproximation, UnsewnShellFacesStandAloneAndRegroupAsSurfaces) {
  KorArray<KorBrFace*> squares;
  for (int i = 0; i < 3; ++i) {
    auto* plane = new KorCgPlane(Kor3dPoint(i, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
    if (i == 1) plane->reverse_u();
    squares.append(new KorBrFace(plane, true));
  }
  KorBrShellOptions apart;
  apart.sew = false;
  apart.orientate = false;
  KorBrShell* strip = nullptr;
  ASSERT_TRUE(KorBr_CreateShell(squares, strip, &apart).ok());
  std::unique_ptr<KorBrShell> owner(strip);
  KorBtChessboardShellApproximationOperator op(nullptr, 1e-6);
  op.add_shell(strip);
  ASSERT_TRUE(op.perform_operation().ok());
  EXPECT_EQ(op.n_result_shells(), 3);
  op.clear();
  for (std::size_t f = 0; f < 3; ++f) op.add_surface(strip->face(f));
  ASSERT_TRUE(op.perform_operation().ok());
  ASSERT_EQ(op.n_result_shells(), 1);
  std::unique_ptr<KorBrShell> board(op.get_result_shell(0));
  ASSERT_EQ(board->n_faces(), 3u);
  EXPECT_EQ(chess_shared_edges(board.get()), 2);
  for (std::size_t f = 0; f < 3; ++f) {
    Kor3dPoint p;
    Kor3dVector du, dv;
    const KorCgSurface* s = board->face(f)->geometry();
    s->evaluate(s->uv_min(), &p, &du, &dv);
    EXPECT_GT(du.x(), 0.0) << f;  // one frame
  }
}

TEST(KorBtChessboardShellApproximation, RepeatOnlyRegroupsAndNothingAddedFails) {
  std::unique_ptr<KorBrShell> shell(KorBrTest_make_shell(KorBrTest_make_quarter_cylinder_face(20.0, 10.0)));
  KorBtChessboardShellApproximationOperator first(nullptr, 1e-6, 0.026, 1e-4);
  first.add_shell(shell.get());
  ASSERT_FALSE(first.perform_operation().failed());
  std::unique_ptr<KorBrShell> once(first.get_result_shell(0));
  const auto* before = dynamic_cast<const KorCgSplineSurface*>(once->face(0)->geometry());
  ASSERT_NE(before, nullptr);

  KorBtChessboardShellApproximationOperator again(nullptr, 1e-6, 0.026, 1e-4);
  again.add_surface(once->face(0));
  ASSERT_TRUE(again.perform_operation().ok());
  Kor3dPoint point, position;
  EXPECT_EQ(again.get_maximum_deviation(0, point, position), 0.0);
  std::unique_ptr<KorBrShell> twice(again.get_result_shell(0));
  const auto* after = dynamic_cast<const KorCgSplineSurface*>(twice->face(0)->geometry());
  ASSERT_NE(after, nullptr);
  ASSERT_EQ(after->n_control_points(), before->n_control_points());
  for (std::size_t i = 0; i < before->n_control_points_u(); ++i)
    for (std::size_t j = 0; j < before->n_control_points_v(); ++j)
      EXPECT_EQ(after->control_point(i, j).distance(before->control_point(i, j)), 0.0);

  again.clear();
  EXPECT_TRUE(again.perform_operation().failed());
  EXPECT_EQ(again.n_result_shells(), 0);
  EXPECT_EQ(again.get_result_shell(0), nullptr);
  EXPECT_EQ(again.get_maximum_deviation(3, point, position), -1.0);
}

}  // namespace
