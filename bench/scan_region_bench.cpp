// Benchmark of the express (circular) selection of scan regions (one core):
// one drag step on a scan mesh of 100,352 triangles, the pick line moving
// along a diagonal; steps alternately add and remove the circle so that
// every step changes the region. The first step (search tree and vertex grid
// built) happens before the timing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "KorDMMeshRegion.h"
#include "KorDMObject.h"
#include "KorDMProjBase.h"
#include "KorScElements.h"
#include "KorScMesh.h"

namespace {

// A wavy scan over [0, 10]^2 on an (n + 1) x (n + 1) vertex grid, two
// triangles a cell.
KorScMesh* express_bench_scan(int n) {
  auto* mesh = new KorScMesh1();
  std::vector<KorScVertex*> grid;
  grid.reserve(static_cast<std::size_t>((n + 1) * (n + 1)));
  const double step = 10.0 / n;
  for (int row = 0; row <= n; ++row)
    for (int col = 0; col <= n; ++col) {
      const double x = col * step, y = row * step;
      grid.push_back(mesh->create_vertex(Kor3dPoint(x, y, 0.4 * std::cos(0.5 * x) * std::sin(0.35 * y))));
    }
  auto at = [&](int col, int row) { return grid[static_cast<std::size_t>(row * (n + 1) + col)]; };
  for (int row = 0; row < n; ++row)
    for (int col = 0; col < n; ++col) {
      mesh->create_face(KorArray<KorScVertex*>{at(col, row), at(col + 1, row), at(col + 1, row + 1)});
      mesh->create_face(KorArray<KorScVertex*>{at(col, row), at(col + 1, row + 1), at(col, row + 1)});
    }
  return mesh;
}

void BM_ExpressCircleStep(benchmark::State& state) {
  KorDMProjBase base(nullptr);
  KorCgEntity* entity = express_bench_scan(224);
  auto* scan = new KorDMObject(entity, nullptr);
  base.add_proj_object(scan, true);
  const double radius = 0.3;
  auto line_at = [](double t) { return Kor3dLine(Kor3dPoint(1 + 8 * t, 1 + 8 * t, 5), Kor3dVector(0, 0, -1)); };
  if (!base.scan_region_express_init(scan, line_at(0.0), radius, true, false)) state.SkipWithError("no first step");
  long step = 0;
  for (auto _ : state) {
    const double t = static_cast<double>(step % 2000) / 2000.0;
    base.scan_region_express_doit(scan, line_at(t), radius, step % 2 == 1, false);
    ++step;
  }
  base.scan_region_express_exit(scan);
  const KorDMMeshRegion* region = base.get_scan_region(scan);
  state.counters["selected_at_end"] = region ? static_cast<double>(region->n_selected_vertices()) : -1.0;
  base.remove_proj_object(scan, true);
  scan->delete_object(false);
}
BENCHMARK(BM_ExpressCircleStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
