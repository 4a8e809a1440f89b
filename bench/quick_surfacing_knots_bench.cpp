// Benchmark of the quick-surfacing knot search (one core): the knots of a
// network of 200 cubic curves (the edges of a 10 x 10 grid of cells over a
// gentle wave, each edge one curve, with the last row and column left open)
// found with the hull test against the kernel's closest-approach operators
// run on all 19,900 pairs. Both end with the same repair, removal of simple
// knots and simplification; the knots of the previous run are dropped before
// each run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "KorArray.h"
#include "KorCgSplineCurve.h"
#include "KorDMFuncQuickSurfacing.h"
#include "KorDMObject.h"

struct QsKnotsBenchTag {};

template <>
struct KorDMFuncQuickSurfacingTestAccess<QsKnotsBenchTag> {
  using F = KorDMFuncQuickSurfacing;
  static void hulls(F& f) { f.compute_hulls(); }
  static void reset(F& f) {
    F::delete_knots(f.knots());
    for (const auto& entry : f.selected_curves()) entry.second->curve_knots.resize(0);
  }
  static void pruned(F& f) { f.compute_all_knots(true); }
  static void all_pairs(F& f) {
    std::vector<KorDMObject*> curves;
    for (const auto& entry : f.selected_curves()) curves.push_back(entry.first);
    for (std::size_t i = 0; i < curves.size(); ++i)
      for (std::size_t j = curves.size(); j-- > i + 1;) f.compute_knots(curves[i], curves[j]);
    f.repair_knots();
    f.remove_simple_knots();
    f.simplify_knots();
  }
};

namespace {

using QsBenchAccess = KorDMFuncQuickSurfacingTestAccess<QsKnotsBenchTag>;

// The network: grid lines y = 10 j (j < 10) and x = 10 i (i < 10) cut into
// edges of one cell, lifted by a wave and bowed sideways a little.
struct QsKnotsBenchNetwork {
  QsKnotsBenchNetwork() : function(10.0, 25.0, 0.01, 3, false) {
    function.gap_tolerance() = 0.5;
    const auto lift = [](double x, double y) { return 2.0 * std::sin(0.05 * x) * std::cos(0.04 * y); };
    const auto point = [&](double x, double y) { return Kor3dPoint(x, y, lift(x, y)); };
    for (int j = 0; j < 10; ++j)
      for (int i = 0; i < 10; ++i) {
        const double x = 10.0 * i, y = 10.0 * j;
        add(new KorCgBezierCurve({point(x, y), point(x + 3, y + 0.5), point(x + 7, y + 0.5), point(x + 10, y)}));
        add(new KorCgBezierCurve({point(x, y), point(x - 0.5, y + 3), point(x - 0.5, y + 7), point(x, y + 10)}));
      }
    QsBenchAccess::hulls(function);
  }
  ~QsKnotsBenchNetwork() {
    QsBenchAccess::reset(function);
    for (const auto& entry : function.selected_curves()) delete entry.second;
    function.selected_curves().clear();
    for (KorDMObject* object : objects) object->delete_object(false);
  }
  void add(KorCgEntity* entity) {
    auto* object = new KorDMObject(entity, nullptr);
    objects.push_back(object);
    function.selected_curves().enter(object, new KorDMFuncQuickSurfacing::Info());
  }

  KorDMFuncQuickSurfacing function;
  std::vector<KorDMObject*> objects;
};

// One knot search per iteration, from a structure without knots.
void qs_knots_bench_run(benchmark::State& state, void (*search)(KorDMFuncQuickSurfacing&)) {
  QsKnotsBenchNetwork network;
  for (auto _ : state) {
    QsBenchAccess::reset(network.function);
    search(network.function);
    benchmark::DoNotOptimize(network.function.knots().size());
  }
  state.counters["knots"] = static_cast<double>(network.function.knots().size());
}

void BM_QsKnotsWithHullPruning(benchmark::State& state) {
  qs_knots_bench_run(state, &QsBenchAccess::pruned);
}
BENCHMARK(BM_QsKnotsWithHullPruning)->Unit(benchmark::kMillisecond);

void BM_QsKnotsAllPairs(benchmark::State& state) {
  qs_knots_bench_run(state, &QsBenchAccess::all_pairs);
}
BENCHMARK(BM_QsKnotsAllPairs)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
