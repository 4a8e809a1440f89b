// Benchmarks of the fill and the surface from a shell (one core): a G1 and a
// G2 fill of a 0.3 x 0.3 square hole in the 20 x 20 wave, its four sides
// isoparametric lines each lying on its own support face (G0 and G1 within
// 1e-4, G2 within 5 %), and the surface from a 3 x 3 chessboard shell of the
// wave, from the shell check through the built surface. Each run's measured
// errors are reported as counters.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "KelCg.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBtSurfaceFromShellOperator.h"
#include "KorCgSplineSurface.h"
#include "KorFill.h"
#include "KorIhVDAModelInspectionOperator.h"

namespace {
// The hole [4.85, 5.15]^2 of the wave and its four support faces.
struct WaveHole {
  std::unique_ptr<KorCgSplineSurface> wave{KorBrTest_make_wave_surface(20, 10.0, 0.87)};
  KorBtContainer curves, supports;
  WaveHole() {
    const double a = 4.85, b = 5.15;
    const KorUVPar boxes[4][2] = {{KorUVPar(a, 4.0), KorUVPar(b, a)},
                                  {KorUVPar(b, 4.0), KorUVPar(6.0, 6.0)},
                                  {KorUVPar(a, b), KorUVPar(b, 6.0)},
                                  {KorUVPar(4.0, 4.0), KorUVPar(a, 6.0)}};
    for (const auto& box : boxes) {
      KorCgSurface* piece = nullptr;
      KelCgSurfaceParamTrafo(wave.get(), box[0], box[1], piece);
      supports.add_member(new KorBrFace(piece, true));
    }
    // Sides: v = a (in u), u = b (in v), v = b, u = a.
    const int kinds[4] = {1, 0, 1, 0};
    const double values[4] = {a, b, b, a};
    for (int k = 0; k < 4; ++k) {
      KorCgCurve* iso = nullptr;
      wave->extract_isoparametric_curve(kinds[k], values[k], iso);
      iso->trim_extend(KorInterval(a, b));
      curves.add_member(iso);
    }
  }
};

void RunFill(benchmark::State& state, int continuity) {
  WaveHole hole;
  KorArray<KorBtContainer*> base;
  base.append(&hole.supports);
  KorArray<int> codes;
  for (int k = 0; k < 4; ++k) codes.append(continuity);
  KorGtApproximationOptions options;
  options.set_G0_length_tolerance(1e-4);
  options.set_G1_angle_tolerance(1e-4);
  options.set_G2_relative_tolerance(5.0);
  double g0 = 0.0, g1 = 0.0, g2 = 0.0;
  int met = 0;
  for (auto _ : state) {
    KorBtContainer result, temporary;
    KorFill fill(3, nullptr, &result, &temporary, true, true, true, true, true);
    fill.set_parameter(0, 1e-4, 0.5);
    fill.set_curves(&hole.curves, codes, KorArray<Kor3dPoint>());
    fill.set_projection_base(base);
    fill.set_single_surface(false, 0.0, -1);
    fill.set_approximation_parameters(options);
    benchmark::DoNotOptimize(fill.run());
    KorArray<Kor3dPoint> where;
    KorArray<double> values;
    g0 = fill.point_deviations(where, values);
    g1 = fill.angle_deviations(where, values);
    g2 = fill.curvature_deviation();
    KorArray<int> states;
    fill.continuity_states(states);
    met = 0;
    for (int s : states) met += s == continuity ? 1 : 0;
  }
  state.counters["G0"] = g0;
  state.counters["G1_rad"] = g1;
  state.counters["G2_rel"] = g2;
  state.counters["sides_met"] = met;
}

void BM_FillG1SquareHole(benchmark::State& state) {
  RunFill(state, 1);
}
BENCHMARK(BM_FillG1SquareHole)->Unit(benchmark::kMillisecond);

void BM_FillG2SquareHole(benchmark::State& state) {
  RunFill(state, 2);
}
BENCHMARK(BM_FillG2SquareHole)->Unit(benchmark::kMillisecond);

void BM_SurfaceFromWaveShell(benchmark::State& state) {
  std::unique_ptr<KorCgSplineSurface> wave(KorBrTest_make_wave_surface(8, 6.0, 0.87));
  KorArray<KorBrFace*> faces;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      KorCgSurface* piece = nullptr;
      KelCgSurfaceParamTrafo(wave.get(), KorUVPar(2.0 * i, 2.0 * j), KorUVPar(2.0 * i + 2, 2.0 * j + 2), piece);
      faces.append(new KorBrFace(piece, true));
    }
  KorBrShell* made = nullptr;
  KorBr_CreateShell(faces, made);
  std::unique_ptr<KorBrShell> shell(made);
  double deviation = 0.0;
  for (auto _ : state) {
    KorIhVDAModelTolerances tolerances;
    tolerances.model_resolution = 0.1;
    tolerances.min_g1_quality = 0.02618;
    KorArray<KorCgEntity*> entities;
    entities.append(shell.get());
    KorIhVDAModelInspectionOperator inspection(entities, tolerances);
    benchmark::DoNotOptimize(inspection.perform_inspection(3));
    KorBtSurfaceFromShellOperator op(shell.get(), nullptr, 0.02618, 3, 3, 0.1, 0.1);
    op.approximation_options().set_tolerance(1e-3);
    op.perform_operation(2);
    op.set_surface_corners(1, 2, 3, 4);
    op.perform_operation(3);
    std::unique_ptr<KorCgSurface> surface(op.get_surface());
    Kor3dPoint a, b, c, d;
    double boundary = 0.0;
    op.get_deviation(a, b, deviation, c, d, boundary);
  }
  state.counters["deviation"] = deviation;
}
BENCHMARK(BM_SurfaceFromWaveShell)->Unit(benchmark::kMillisecond);

// The shell check's inspection alone (90 points on each of the 12 inner edges).
void BM_InspectWaveShell(benchmark::State& state) {
  std::unique_ptr<KorCgSplineSurface> wave(KorBrTest_make_wave_surface(8, 6.0, 0.87));
  KorArray<KorBrFace*> faces;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      KorCgSurface* piece = nullptr;
      KelCgSurfaceParamTrafo(wave.get(), KorUVPar(2.0 * i, 2.0 * j), KorUVPar(2.0 * i + 2, 2.0 * j + 2), piece);
      faces.append(new KorBrFace(piece, true));
    }
  KorBrShell* made = nullptr;
  KorBr_CreateShell(faces, made);
  std::unique_ptr<KorBrShell> shell(made);
  for (auto _ : state) {
    KorIhVDAModelTolerances tolerances;
    tolerances.model_resolution = 0.1;
    tolerances.min_g1_quality = 0.02618;
    KorArray<KorCgEntity*> entities;
    entities.append(shell.get());
    KorIhVDAModelInspectionOperator inspection(entities, tolerances);
    benchmark::DoNotOptimize(inspection.perform_inspection(3));
  }
}
BENCHMARK(BM_InspectWaveShell)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
