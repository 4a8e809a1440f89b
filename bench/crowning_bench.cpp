// Benchmarks of the crowning field (one core): the displaced reference
// evaluated at 10,000 parameters of a bilinear plane over [0, 100]^2 with 20
// vectors placed on a flat bicubic 10 x 10 plate, and the rebuild of the
// interpolation system for those 20 vectors.
#include <benchmark/benchmark.h>

#include <memory>

#include "KorCgSplineSurface.h"
#include "KorDMControl.h"
#include "KorDMFuncCrowning.h"
#include "KorDMGeometry.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorSbQrtBSpline.h"

namespace {

KorCgSplineSurface* crowning_bench_surface(int degree, int n, double z) {
  const KorSbQrtBSpline basis(degree, KorInterval(0.0, 1.0), static_cast<std::size_t>(n - degree + 1), 1);
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) points.append(Kor3dPoint(100.0 * i / (n - 1), 100.0 * j / (n - 1), z));
  return new KorCgSplineSurface(basis, basis, points, nullptr, true);
}

// A modifier with the plate as object to modify, the plane as reference and
// a crowning function with 20 vectors whose system is current.
struct CrowningBenchScene {
  KorDMControl control;
  KorDMModify modifier{nullptr, nullptr, nullptr, nullptr};
  KorDMObjectSet objects{&control, 1, 1};
  KorDMObjectSet references{&control, 1, 2};
  std::unique_ptr<KorDMFuncCrowning> crowning;
  CrowningBenchScene() {
    KorCgEntity* plate = crowning_bench_surface(3, 10, 0.0);
    KorCgEntity* plane = crowning_bench_surface(1, 2, 0.0);
    auto* plate_object = new KorDMObject(plate, nullptr);
    objects.add_object(plate_object, true, false);
    objects.attach_to_modifier(&modifier, 1);
    references.add_object(new KorDMObject(plane, nullptr), true, false);
    references.attach_to_modifier(&modifier, 2);
    crowning = std::make_unique<KorDMFuncCrowning>(&modifier);
    crowning->set_parameter(false, false, 0.0, 2, true, 0.1, 1.0, &control);
    for (int i = 0; i < 20; ++i) {
      Kor3dPoint foot;
      Kor3dDirection direction;
      crowning->define_vector(-1, plate_object, Kor3dPoint(12.0 + 16.0 * (i % 5), 12.0 + 19.0 * (i / 5), 0.0),
                              1.0 + 0.2 * i, foot, direction);
    }
    bool a = false, b = false;
    crowning->init(a, b);
    crowning->exit();
  }
  ~CrowningBenchScene() { crowning.reset(); }
};

void BM_CrowningFieldAt10000Parameters(benchmark::State& state) {
  CrowningBenchScene scene;
  KorArray<KorDMSurfacePar> pars;
  for (int i = 0; i < 100; ++i)
    for (int j = 0; j < 100; ++j) pars.append(KorDMSurfacePar(KorUVPar(i / 99.0, j / 99.0)));
  for (auto _ : state) {
    double sum = 0.0;
    Kor3dPoint p;
    for (const KorDMSurfacePar& par : pars) {
      scene.crowning->get_ref_position(&par, p);
      sum += p.z();
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_CrowningFieldAt10000Parameters)->Unit(benchmark::kMillisecond);

void BM_CrowningSystemOf20Vectors(benchmark::State& state) {
  CrowningBenchScene scene;
  for (auto _ : state) benchmark::DoNotOptimize(scene.crowning->recompute_relation());
}
BENCHMARK(BM_CrowningSystemOf20Vectors)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
