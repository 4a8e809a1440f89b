// Benchmarks of the creation kernels (one core): a four-edge G1 patch on
// bicubic supports (the bicubic face's own boundary, the face as every
// support), a 10-span cubic projected onto the 20 x 20 wave at 1e-3, and the
// single cell of a 3 x 3 chessboard of the wave.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "KelCg.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBtProject.h"
#include "KorBtSingleCell.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorGtTransfinitePatch.h"
#include "KorSbQrtBSpline.h"

namespace {
void BM_PatchFourEdgesG1(benchmark::State& state) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_bicubic_face());
  const KorCgSurface& s = *face->geometry();
  std::vector<std::unique_ptr<KorCgCurve>> curves;
  std::vector<KorGtPatchSide> sides(4);
  // Each pair of kind and value picks one border curve of the unit parameter square. The first two
  // sides run forward and the last two reversed, so the four curves follow each other head to tail
  // as a closed loop.
  const int kinds[4] = {1, 0, 1, 0};
  const double values[4] = {0, 1, 1, 0};
  for (int k = 0; k < 4; ++k) {
    KorCgCurve* c = nullptr;
    s.extract_isoparametric_curve(kinds[k], values[k], c);
    // The vector owns the curve while the side keeps a plain pointer. Growth of the vector moves
    // only the owning pointers, so those in sides remain valid.
    curves.emplace_back(c);
    sides[k].curve = c;
    sides[k].reversed = k >= 2;
    sides[k].transition = 1;
    // Each side has the same surface as its support; it belongs to face, which must outlive the
    // loop.
    sides[k].supports.push_back(&s);
  }
  for (auto _ : state) {
    KorCgSplineSurface* result = nullptr;
    korgt_transfinite_patch(sides, 0, 1e-3, result);
    benchmark::DoNotOptimize(result);
    delete result;
  }
}
BENCHMARK(BM_PatchFourEdgesG1)->Unit(benchmark::kMillisecond);

void BM_ProjectCubicOntoWave(benchmark::State& state) {
  KorBtContainer support, curve;
  support.add_member(KorBrTest_make_wave_surface(20, 10.0, 0.87));
  KorArray<Kor3dPoint> points;
  // The 13 points run from x = 0.5 to 9.5 with y between 0.5 and 3.5, all at height 3.
  for (int i = 0; i < 13; ++i) points.append(Kor3dPoint(0.5 + 9.0 * i / 12.0, 2.0 + std::sin(i * 0.7) * 1.5, 3.0));
  // 11 breakpoints give 10 spans and 10 + 3 = 13 poles, so this number and the point loop above
  // have to change together.
  KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 11, 1);
  curve.add_member(new KorCgSplineCurve(basis, points));
  KorArray<KorBtContainer*> supports;
  supports.append(&support);
  KorGtApproximationOptions options;
  options.set_tolerance(1e-3);
  for (auto _ : state) {
    KorBtProjectCurve op;
    op.set_curve(&curve);
    op.set_support(supports);
    op.set_approximation_parameters(options);
    benchmark::DoNotOptimize(op.perform_operation());
    KorArray<KorCgEntity*> results;
    op.get_result_objects(results);
    // The results are handed to the caller, who deletes them within the timed part.
    for (KorCgEntity* e : results) delete e;
  }
}
BENCHMARK(BM_ProjectCubicOntoWave)->Unit(benchmark::kMillisecond);

void BM_SingleCellWave3x3(benchmark::State& state) {
  std::unique_ptr<KorCgSplineSurface> wave(KorBrTest_make_wave_surface(20, 10.0, 0.87));
  KorArray<KorBrFace*> faces;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      KorCgSurface* piece = nullptr;
      // Cuts the patch with parameters from i * 10 / 3 to (i + 1) * 10 / 3, for i = 1 from 3.33 to
      // 6.67. Neighbours compute their common bound by the same expression, so the values are
      // identical and the patches meet for the sewing.
      KelCgSurfaceParamTrafo(wave.get(), KorUVPar(i * 10.0 / 3, j * 10.0 / 3),
                             KorUVPar((i + 1) * 10.0 / 3, (j + 1) * 10.0 / 3), piece);
      faces.append(new KorBrFace(piece, true));
    }
  KorBrShell* shell = nullptr;
  KorBr_CreateShell(faces, shell);
  KorBtContainer support;
  support.add_member(shell);
  KorArray<KorBtContainer*> supports;
  supports.append(&support);
  KorGtApproximationOptions options;
  options.set_tolerance(1e-2);
  for (auto _ : state) {
    // The shell and options are prepared once, and only the operator and its results are new in
    // each iteration.
    KorBtSingleCell op;
    op.set_support(supports);
    op.set_approximation_parameters(options);
    op.set_maximal_iterations(3);
    benchmark::DoNotOptimize(op.perform_operation());
    KorArray<KorCgEntity*> results;
    op.get_result_objects(results);
    for (KorCgEntity* e : results) delete e;
  }
}
BENCHMARK(BM_SingleCellWave3x3)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
