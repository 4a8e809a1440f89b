// Benchmark of the curve-generation function (one core): the curve through
// 1,000 points (one B-spline through all points with curvature continuity,
// order 6) rebuilt after one point moved. The points are set once before the
// timing; every iteration moves the middle point to the other of two places.
#include <benchmark/benchmark.h>

#include <cmath>

#include "KorArray.h"
#include "KorDMControl.h"
#include "KorDMFuncCurveGenerate.h"
#include "KorDMModify.h"
#include "KorDMObjectSet.h"
#include "KorDMTopo.h"

namespace {

void BM_CurveThrough1000Points(benchmark::State& state) {
  const int n = 1000;
  KorDMControl control;
  KorDMModify modifier(control.get_proj_base());
  KorDMObjectSet objects(&control, 1, 1);
  objects.attach_to_modifier(&modifier, 1);
  KorDMFuncCurveGenerate function;
  modifier.attach_dynamic_function(&function);
  function.set_parameter(&objects, 4, 1, 2, 1, 1, 2, true, false, 0, 0.0, 0.0, 0.1, false);
  // A helix: no two consecutive points equal, no three collinear.
  for (int i = 0; i < n; ++i) {
    const double a = 0.05 * i;
    function.set_point(static_cast<std::size_t>(i), Kor3dPoint(std::cos(a), std::sin(a), 0.01 * i));
  }
  const std::size_t middle = n / 2;
  const Kor3dPoint base(std::cos(0.05 * middle), std::sin(0.05 * middle), 0.01 * middle);
  bool lifted = false;
  for (auto _ : state) {
    lifted = !lifted;
    benchmark::DoNotOptimize(function.set_point(middle, base + Kor3dVector(0.0, 0.0, lifted ? 0.002 : 0.0)));
  }
  state.counters["curves"] = static_cast<double>(function.get_new_curves(false).size());
}
BENCHMARK(BM_CurveThrough1000Points)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
