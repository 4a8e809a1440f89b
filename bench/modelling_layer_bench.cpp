// Benchmarks of the modelling layer's search accelerator (one core): the
// closest point among 100 bicubic surfaces (a 10 x 10 grid of 8 x 8 patches)
// through KorDMFastOps, against the kernel's global search over each surface
// in turn. Query points above the grid, fixed seed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "KelCgDist.h"
#include "KorCgSplineSurface.h"
#include "KorDMFastOps.h"
#include "KorDMGeometry.h"

namespace {

KorCgSplineSurface* bench_patch(int gx, int gy) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 6, 1);  // 8 control points each way
  KorArray<Kor3dPoint> pts;
  for (std::size_t j = 0; j < basis.n_coeff(); ++j)
    for (std::size_t i = 0; i < basis.n_coeff(); ++i) {
      const double x = 12.0 * gx + 10.0 * static_cast<double>(i) / 7.0;
      const double y = 12.0 * gy + 10.0 * static_cast<double>(j) / 7.0;
      pts.append(Kor3dPoint(x, y, 0.8 * std::sin(0.7 * x) * std::cos(0.5 * y)));
    }
  return new KorCgSplineSurface(basis, basis, pts, nullptr, true);
}

struct BenchGrid {
  std::vector<std::unique_ptr<KorDMGeometry>> objects;
  std::vector<Kor3dPoint> queries;
  BenchGrid() {
    for (int gx = 0; gx < 10; ++gx)
      for (int gy = 0; gy < 10; ++gy) {
        KorCgEntity* entity = bench_patch(gx, gy);
        objects.push_back(std::make_unique<KorDMGeometry>(entity, nullptr));
      }
    std::mt19937 random(7u);
    std::uniform_real_distribution<double> xy(0.0, 118.0), z(-3.0, 3.0);
    for (int i = 0; i < 64; ++i) queries.emplace_back(xy(random), xy(random), z(random));
  }
};

BenchGrid& grid() {
  static BenchGrid g;
  return g;
}

void BM_FastOpsClosestPoint(benchmark::State& state) {
  BenchGrid& g = grid();
  KorDMFastOps ops(false, true);
  for (auto& o : g.objects) ops.add_object(o.get(), 3);
  std::size_t q = 0;
  for (auto _ : state) {
    KorResult result;
    KorDMGeometry* object = nullptr;
    KorDMPar* par = nullptr;
    Kor3dVector offset;
    ops.find_closest_point(g.queries[q++ % g.queries.size()], result, object, par, offset, 0, nullptr, nullptr);
    benchmark::DoNotOptimize(object);
    delete par;
  }
}
BENCHMARK(BM_FastOpsClosestPoint)->Unit(benchmark::kMicrosecond);

void BM_GlobalSearchOfEachSurface(benchmark::State& state) {
  BenchGrid& g = grid();
  std::size_t q = 0;
  for (auto _ : state) {
    const Kor3dPoint& p = g.queries[q++ % g.queries.size()];
    double best = std::numeric_limits<double>::infinity();
    for (auto& o : g.objects) {
      KorUVPar uv;
      double d = 0.0;
      if (KelCgSrfDistPt(static_cast<const KorCgSurface*>(o->get_working_entity()), p, KorDMFastOps::kTolerance, uv, d)
              .ok())
        best = std::min(best, d);
    }
    benchmark::DoNotOptimize(best);
  }
}
BENCHMARK(BM_GlobalSearchOfEachSurface)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
