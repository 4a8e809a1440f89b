// Benchmark of the batch crowning entry: ten bicubic panels of 10 x 10
// control points over [0, 100]^2, stacked 10 apart, crowned over a reference
// plane by five vectors on the lowest panel, as the overcrowning operator
// calls it (minimum order 4). Every iteration lends fresh copies.
#include <benchmark/benchmark.h>

#include <memory>

#include "Crowning.h"
#include "KorCgSplineSurface.h"
#include "KorSbQrtBSpline.h"

namespace {

KorCgSplineSurface* crown_bench_panel(int n, double z) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), static_cast<std::size_t>(n - 2), 1);
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) points.append(Kor3dPoint(100.0 * i / (n - 1), 100.0 * j / (n - 1), z));
  return new KorCgSplineSurface(basis, basis, points, nullptr, true);
}

KorCgSplineSurface* crown_bench_plane() {
  const KorSbQrtBSpline basis(1, KorInterval(0.0, 1.0), 2, 1);
  const KorArray<Kor3dPoint> corners{{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {100, 100, 0}};
  return new KorCgSplineSurface(basis, basis, corners, nullptr, true);
}

void BM_BatchCrowningTenPanelsFiveVectors(benchmark::State& state) {
  std::unique_ptr<KorCgEntity> plane(crown_bench_plane());
  for (auto _ : state) {
    state.PauseTiming();
    KorArray<KorCgEntity*> entities;
    for (int k = 0; k < 10; ++k) entities.append(crown_bench_panel(10, 10.0 * k));
    KorArray<Kor3dPoint> points{{30, 30, 0}, {70, 30, 0}, {50, 50, 0}, {30, 70, 0}, {70, 70, 0}};
    KorArray<Kor3dVector> vectors{{0, 0, 2}, {0, 0, 3}, {0, 0, 5}, {0, 0, -1}, {0, 0, 1}};
    state.ResumeTiming();
    const bool done = crowning(entities, plane.get(), points, vectors, 0.1, 2, 1.0, false, 10.0, false, 4);
    benchmark::DoNotOptimize(done);
    state.PauseTiming();
    for (KorCgEntity* entity : entities) delete entity;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BatchCrowningTenPanelsFiveVectors)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
