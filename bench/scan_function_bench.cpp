// Benchmark of the scan function (one core): one drag step on a wavy scan of
// 250,000 vertices with a radius taking about 2,000 of them (selection, an
// order-3 patch fit and refit, the patch projected onto the scan, the pull).
// The pick line walks along a diagonal; init and a first step happen before
// the timing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "KorDMFuncScan.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorScElements.h"
#include "KorScMesh.h"

namespace {

constexpr int kScanBenchSide = 500;  // vertices per side, spacing 1
constexpr double kScanBenchRadius = 25.0;

KorScMesh* scan_function_bench_mesh() {
  auto* mesh = new KorScMesh1();
  std::vector<KorScVertex*> grid;
  grid.reserve(static_cast<std::size_t>(kScanBenchSide) * kScanBenchSide);
  for (int row = 0; row < kScanBenchSide; ++row)
    for (int col = 0; col < kScanBenchSide; ++col)
      grid.push_back(mesh->create_vertex(Kor3dPoint(col, row, 2.0 * std::cos(0.05 * col) * std::sin(0.035 * row))));
  auto at = [&](int col, int row) { return grid[static_cast<std::size_t>(row * kScanBenchSide + col)]; };
  for (int row = 0; row + 1 < kScanBenchSide; ++row)
    for (int col = 0; col + 1 < kScanBenchSide; ++col) {
      mesh->create_face(KorArray<KorScVertex*>{at(col, row), at(col + 1, row), at(col + 1, row + 1)});
      mesh->create_face(KorArray<KorScVertex*>{at(col, row), at(col + 1, row + 1), at(col, row + 1)});
    }
  return mesh;
}

void BM_ScanFunctionStep(benchmark::State& state) {
  KorCgEntity* entity = scan_function_bench_mesh();
  auto* scan = new KorDMObject(entity, nullptr);
  KorDMModify modifier;
  {
    KorDMFuncScan function;
    modifier.attach_dynamic_function(&function);
    function.set_scan_dynamic_init(scan, 0.5, kScanBenchRadius, 3);
    bool global = false, references = false;
    if (!function.init(global, references)) state.SkipWithError("init failed");
    double t = 100.0;
    function.set_scan_dynamic_doit(Kor3dLine(Kor3dPoint(t, t, 50), Kor3dVector(0, 0, -1)));
    function.doit(false);
    for (auto _ : state) {
      t = t >= 400.0 ? 100.0 : t + 1.0;
      function.set_scan_dynamic_doit(Kor3dLine(Kor3dPoint(t, t, 50), Kor3dVector(0, 0, -1)));
      if (!function.doit(false)) state.SkipWithError("step failed");
    }
    function.exit();
    modifier.detach_dynamic_function();
  }
  scan->delete_object(false);
}
BENCHMARK(BM_ScanFunctionStep)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
