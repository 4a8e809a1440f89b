// Benchmark of the smoothing function (one core): static smoothing (ten
// passes within a tolerance of 0.05) of a 10,000-point polygon of a noisy
// sine, run by a modifier as its static function. The polygon's points are
// put back outside the timed part of every iteration.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "KorArray.h"
#include "KorCgPolygon.h"
#include "KorDMControl.h"
#include "KorDMFuncSmooth.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMOutput.h"

namespace {

void BM_StaticPolygonSmoothing10000(benchmark::State& state) {
  const int n = 10000;
  std::mt19937 random(4711);
  std::uniform_real_distribution<double> jitter(-0.02, 0.02);
  KorArray<Kor3dPoint> points;
  for (int i = 0; i < n; ++i) {
    const double x = 20.0 * M_PI * i / (n - 1);
    points.append(Kor3dPoint(x, std::sin(x) + jitter(random), 0.0));
  }
  KorDMControl control;
  KorDMModify modifier(control.get_proj_base());
  KorDMObjectSet objects(&control, 1, 1);
  KorDMFuncSmooth function;
  KorCgEntity* entity = new KorCgPolygon(points);
  auto* object = new KorDMObject(entity, nullptr);
  objects.add_object(object, false, false);
  objects.attach_to_modifier(&modifier, 1);
  modifier.attach_static_function(&function);
  for (auto _ : state) {
    state.PauseTiming();
    dynamic_cast<KorCgPolygon*>(object->get_working_entity())->set_points(points);
    function.set_static_polygon_smoothing(object, 0.05, 0, 0);
    state.ResumeTiming();
    KorDMOutput output;
    benchmark::DoNotOptimize(modifier.apply_static_function(Kor3dDirection::z_dir(), output));
  }
}
BENCHMARK(BM_StaticPolygonSmoothing10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
