// Benchmark of the patch generator's post-processing (one core): a bicubic
// spline surface of 10 x 10 segments re-approximated by a single Bezier patch
// of order 8 (sampling through the discretisation, the fit, the result
// object). Each iteration works on a fresh copy made outside the timing.
#include <benchmark/benchmark.h>

#include <cmath>

#include "KorCgSplineSurface.h"
#include "KorDMFuncGenerate.h"
#include "KorDMObject.h"
#include "KorSbQrtBSpline.h"

namespace {

KorCgSplineSurface* patch_post_bench_surface() {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 11, 1);
  const int n = static_cast<int>(basis.n_coeff());
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      points.append(Kor3dPoint(10.0 * i / (n - 1), 8.0 * j / (n - 1), 0.5 * std::sin(0.7 * i) * std::cos(0.5 * j)));
  return new KorCgSplineSurface(basis, basis, points, nullptr, true);
}

void BM_PostProcessBicubicToBezierOrder8(benchmark::State& state) {
  const KorCgSplineSurface* source = patch_post_bench_surface();
  KorDMFuncGenerate generate;
  generate.set_parameter(nullptr, 1, 8, false, 1, 0.01, 0.0);
  double deviation = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    KorCgEntity* entity = source->clone();
    state.ResumeTiming();
    if (!generate.post_process(entity)) state.SkipWithError("post_process failed");
    deviation = generate.get_deviation();
    state.PauseTiming();
    if (KorDMObject* object = generate.get_new_object(false, nullptr)) object->delete_object(false);
    state.ResumeTiming();
  }
  state.counters["deviation"] = deviation;
  delete source;
}
BENCHMARK(BM_PostProcessBicubicToBezierOrder8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
