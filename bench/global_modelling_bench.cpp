// Benchmarks of the global modeller (one core): the relations of 20 bicubic
// surfaces of 20 x 20 control points, 2 above 4 bicubic reference surfaces,
// rebuilt; and one run step after the references moved. The surfaces follow
// through their control points: a 20 x 20 surface has more control points
// than its 9 x 9 discretisation samples, so a fit of the samples is not
// determined.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "KorCgSplineSurface.h"
#include "KorDMObject.h"
#include "KorDMParam.h"
#include "KorDMRef.h"
#include "KorSbQrtBSpline.h"

namespace {

double gm_bench_height(double x, double y) {
  return 0.3 * std::sin(0.2 * x) * std::cos(0.15 * y);
}

// An n x n bicubic surface over [x0, x0 + size] x [y0, y0 + size] at lift
// above the wave.
KorCgSplineSurface* gm_bench_surface(int n, double x0, double y0, double size, double lift) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), static_cast<std::size_t>(n - 2), 1);
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const double x = x0 + size * i / (n - 1), y = y0 + size * j / (n - 1);
      points.append(Kor3dPoint(x, y, lift + gm_bench_height(x, y)));
    }
  return new KorCgSplineSurface(basis, basis, points, nullptr, true);
}

// Four 8 x 8 references tiling [0, 40]^2 and twenty 20 x 20 surfaces, each
// 6 wide, on a 5 x 4 grid above them.
struct GmBenchScene {
  GmBenchScene() {
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) {
        KorCgEntity* e = gm_bench_surface(8, 20.0 * i, 20.0 * j, 20.0, 0.0);
        references.push_back(new KorDMObject(e, nullptr));
      }
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 5; ++i) {
        KorCgEntity* e = gm_bench_surface(20, 1.0 + 8.0 * i, 2.0 + 9.5 * j, 6.0, 2.0);
        objects.push_back(new KorDMObject(e, nullptr));
      }
    modeller.set_parameter(KorDMParam::GlobMod(true, 3, false, false, Kor3dDirection::z_dir(), true, false, 50.0, 0.0));
    for (KorDMObject* r : references) modeller.add_ref_object(r, true, true);
    for (KorDMObject* o : objects) modeller.add_object(o, true);
    modeller.update_relations(false);
  }
  ~GmBenchScene() {
    modeller.exit();
    for (KorDMObject* o : objects) modeller.remove_object(o, true);
    for (KorDMObject* r : references) modeller.remove_ref_object(r, true);
    for (KorDMObject* o : objects) o->delete_object(false);
    for (KorDMObject* r : references) r->delete_object(false);
  }
  // Every reference moved, the modeller told, the run started.
  bool start_run() {
    for (KorDMObject* r : references) {
      if (!r->get_working_entity()->transform(Kor3dTransform::translation(Kor3dVector(0.1, -0.2, 0.3))).ok())
        return false;
      modeller.ref_object_is_modified(r, 0);
    }
    // A first step shows that the objects follow.
    return modeller.init() && modeller.doit();
  }

  std::vector<KorDMObject*> references;
  std::vector<KorDMObject*> objects;
  KorDMRef modeller;
};

void BM_RelationsOfTwentySurfacesOnFourReferences(benchmark::State& state) {
  GmBenchScene scene;
  for (auto _ : state) scene.modeller.update_relations(true);
}
BENCHMARK(BM_RelationsOfTwentySurfacesOnFourReferences)->Unit(benchmark::kMillisecond);

void BM_RunStepThroughControlPoints(benchmark::State& state) {
  GmBenchScene scene;
  if (!scene.start_run()) state.SkipWithError("the run did not start");
  for (auto _ : state) benchmark::DoNotOptimize(scene.modeller.doit());
}
BENCHMARK(BM_RunStepThroughControlPoints)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
