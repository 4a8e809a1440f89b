// Benchmark of the curve-generation function's automatic curve (one core):
// 200 polylines of 50 points each, cut from one path along a helix and given
// shuffled with every third one reversed, chained by the entity sorter and
// fitted as one cubic B-spline of 40 segments. The session, the function and
// the polylines are built outside the timed part of every iteration.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "KorCgPolygon.h"
#include "KorDMControl.h"
#include "KorDMFuncCurveGenerate.h"
#include "KorDMModify.h"
#include "KorDMObjectSet.h"

namespace {

constexpr int kAutoPolylines = 200;
constexpr int kAutoPolylinePoints = 50;

// The polylines in a fixed shuffled order (new, the caller's).
KorArray<KorCgEntity*> auto_bench_polylines() {
  const int per = kAutoPolylinePoints - 1;
  const auto helix = [](int k) {
    const double s = 0.002 * k;
    return Kor3dPoint(10.0 * std::cos(s), 10.0 * std::sin(s), 0.5 * s);
  };
  std::vector<int> order(kAutoPolylines);
  for (int i = 0; i < kAutoPolylines; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  KorArray<KorCgEntity*> polylines;
  for (int piece : order) {
    KorArray<Kor3dPoint> points;
    for (int i = 0; i <= per; ++i) points.append(helix(piece * per + (piece % 3 == 0 ? per - i : i)));
    polylines.append(new KorCgPolygon(points));
  }
  return polylines;
}

struct AutoBenchSession {
  AutoBenchSession() {
    curves.attach_to_modifier(&modifier, 1);
    modifier.attach_static_function(&function);
    function.set_parameter(&curves, 4, 40, 0, 4, 1, 2, true, false, 0, 0.0, 0.0, 1e-3, false);
  }
  ~AutoBenchSession() { modifier.detach_static_function(); }
  KorDMControl control;
  KorDMModify modifier{control.get_proj_base(), nullptr, nullptr, nullptr};
  KorDMObjectSet curves{&control, 1, 1};
  KorDMFuncCurveGenerate function;
};

void BM_AutoCurveFromTwoHundredPolylines(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto session = std::make_unique<AutoBenchSession>();
    const KorArray<KorCgEntity*> polylines = auto_bench_polylines();
    state.ResumeTiming();
    const bool made = session->function.set_auto_curve(polylines);
    benchmark::DoNotOptimize(made);
    state.PauseTiming();
    if (!made || session->function.local_data()->new_curves.size() != 1) state.SkipWithError("no single curve");
    session.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AutoCurveFromTwoHundredPolylines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
