// Benchmarks of the projection base's mesh feature lines (one core): curvature
// feature lines on a scan of 100,352 triangles (224 x 224 cells of the wave
// z = 0.6 sin(0.4 x) cos(0.3 y), cells 0.05 wide), with the initialisation of
// the curvature values and the extraction together, and the extraction alone
// on values computed before. The scan and the base are built outside the
// timed part.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "KorDMObject.h"
#include "KorDMParam.h"
#include "KorDMProjBase.h"
#include "KorScMesh.h"

namespace {

constexpr int kCells = 224;

KorScMesh* bench_wave_scan() {
  auto* mesh = new KorScMesh1();
  std::vector<KorScVertex*> v;
  for (int j = 0; j <= kCells; ++j)
    for (int i = 0; i <= kCells; ++i) {
      const double x = 0.05 * i, y = 0.05 * j;
      v.push_back(mesh->create_vertex(Kor3dPoint(x, y, 0.6 * std::sin(0.4 * x) * std::cos(0.3 * y))));
    }
  const int row = kCells + 1;
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) {
      KorScVertex* a = v[j * row + i];
      KorScVertex* b = v[j * row + i + 1];
      KorScVertex* c = v[(j + 1) * row + i + 1];
      KorScVertex* d = v[(j + 1) * row + i];
      mesh->create_face(KorArray<KorScVertex*>{a, b, c});
      mesh->create_face(KorArray<KorScVertex*>{a, c, d});
    }
  return mesh;
}

struct BenchFeatureScene {
  KorDMProjBase base{nullptr};
  KorDMObject* scan;
  BenchFeatureScene() {
    KorCgEntity* entity = bench_wave_scan();
    scan = new KorDMObject(entity, nullptr);
    base.set_parameter(
        KorDMParam::Proj(4, false, false, 50.0, 0.0, false, false, false, 2, 7, 1, 5, Kor3dDirection::z_dir()));
    base.add_proj_object(scan, true);
  }
  ~BenchFeatureScene() {
    base.remove_proj_object(scan, true);
    scan->delete_object(false);
  }
  // Curvature lines at radius 20 (colouring range 10 to 1000): the border of
  // the wave's crests and troughs.
  bool lines(bool init) {
    double radius = 20.0, radius_min = 10.0, radius_max = 1000.0;
    return base.scan_feature_line_curvature(init, false, Kor3dLine(), 0.0, radius, radius_min, radius_max);
  }
};

void BM_CurvatureFeatureLinesInitialisedAndExtracted(benchmark::State& state) {
  BenchFeatureScene scene;
  for (auto _ : state) benchmark::DoNotOptimize(scene.lines(true));
  state.counters["edges"] = static_cast<double>(scene.base.get_feature_edges()->size());
}
BENCHMARK(BM_CurvatureFeatureLinesInitialisedAndExtracted)->Unit(benchmark::kMillisecond);

void BM_CurvatureFeatureLinesExtracted(benchmark::State& state) {
  BenchFeatureScene scene;
  scene.lines(true);
  for (auto _ : state) benchmark::DoNotOptimize(scene.lines(false));
  state.counters["edges"] = static_cast<double>(scene.base.get_feature_edges()->size());
}
BENCHMARK(BM_CurvatureFeatureLinesExtracted)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
