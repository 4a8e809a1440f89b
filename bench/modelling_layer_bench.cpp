// Benchmarks of the modelling layer's search accelerator (one core): the
// closest point among 100 bicubic surfaces (a 10 x 10 grid of 8 x 8 patches)
// through KorDMFastOps, against the kernel's global search over each surface
// in turn. Query points above the grid, fixed seed. And the discrete line
// search over a key-point mesh of a 100 x 100 control grid.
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
#include "KorScMesh.h"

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

// The discrete line search on a key-point mesh of a 100 x 100 control grid
// (9801 quadrilateral cells on a wavy sheet), slanted view lines through
// random cells; the first search (building the triangle tree) is outside.
void BM_DiscreteSearchOnAGrid(benchmark::State& state) {
  auto* mesh = new KorScMesh1();
  std::vector<KorScVertex*> v;
  for (int j = 0; j < 100; ++j)
    for (int i = 0; i < 100; ++i)
      v.push_back(mesh->create_vertex(Kor3dPoint(i, j, 0.8 * std::sin(0.3 * i) * std::cos(0.2 * j))));
  for (int j = 0; j + 1 < 100; ++j)
    for (int i = 0; i + 1 < 100; ++i)
      mesh->create_face(
          KorArray<KorScVertex*>{v[i + 100 * j], v[i + 1 + 100 * j], v[i + 1 + 100 * (j + 1)], v[i + 100 * (j + 1)]});
  KorCgEntity* entity = mesh;
  KorDMGeometry object(entity, nullptr);
  KorDMFastOps ops(false, true);
  ops.add_object(&object, 3);
  std::mt19937 random(11u);
  std::uniform_real_distribution<double> xy(0.5, 98.5);
  std::vector<Kor3dPoint> origins;
  for (int i = 0; i < 64; ++i) origins.emplace_back(xy(random), xy(random), 20.0);
  const Kor3dVector direction(0.1, -0.05, -1.0);
  KorResult result;
  KorDMGeometry* hit = nullptr;
  KorArray<KorScVertex*> vertices;
  KorArray<double> weights;
  ops.intersect_with_a_line_discrete(origins[0], direction, result, hit, vertices, weights, 0, false, nullptr, nullptr,
                                     true);
  std::size_t q = 0;
  double cells = 0.0;
  for (auto _ : state) {
    ops.intersect_with_a_line_discrete(origins[q++ % origins.size()], direction, result, hit, vertices, weights, 0,
                                       false, nullptr, nullptr, true);
    cells += vertices.size() == 4 ? 1.0 : 0.0;
    benchmark::DoNotOptimize(hit);
  }
  state.counters["cell_hits"] = benchmark::Counter(cells, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DiscreteSearchOnAGrid)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
