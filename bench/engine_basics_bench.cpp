// Benchmarks of the modelling engine (one core): undo, with 10,000 cubic curve
// objects added to an object set attached to a modifier in one undo step
// (the step: open, add every object, close), and the undo of that step with
// its redo. The session (cache, modifier, set, objects) is built and torn down
// outside the timed part of every iteration. And apply_minimum_order on
// 1,000 curves.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "KorCMCache.h"
#include "KorCgSplineCurve.h"
#include "KorDMControl.h"
#include "KorDMFuncOrder.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"

namespace {

constexpr int kObjects = 10000;

KorCgSplineCurve* bench_curve(int i) {
  static const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 3, 1);
  KorArray<Kor3dPoint> points;
  for (size_t k = 0; k < basis.n_coeff(); ++k)
    points.append(Kor3dPoint(static_cast<double>(k), 0.01 * i, (k % 2) ? 1.0 : 0.0));
  return new KorCgSplineCurve(basis, points);
}

// One session: a cache, a modifier and a set of type 1 attached to it, and
// the objects built outside any step.
struct BenchSession {
  BenchSession() : modifier(nullptr, nullptr, nullptr, &cache), set(new KorDMObjectSet(&control, 1, 1)) {
    set->attach_to_modifier(&modifier, 1);
    objects.reserve(kObjects);
    for (int i = 0; i < kObjects; ++i) {
      KorCgEntity* entity = bench_curve(i);
      objects.push_back(new KorDMObject(entity, &cache));
    }
  }
  ~BenchSession() { delete set; }
  void add_step() {
    cache.open_step(cache.get_last_code() + 1);
    for (KorDMObject* object : objects) set->add_object(object, false, false);
    cache.close_step();
  }
  KorCMCache cache;
  KorDMControl control;
  KorDMModify modifier;
  KorDMObjectSet* set;
  std::vector<KorDMObject*> objects;
};

void BM_AddTenThousandObjectsInOneStep(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto session = std::make_unique<BenchSession>();
    state.ResumeTiming();
    session->add_step();
    state.PauseTiming();
    if (session->set->n_objects() != kObjects) state.SkipWithError("objects missing");
    session.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_AddTenThousandObjectsInOneStep)->Unit(benchmark::kMillisecond);

void BM_UndoAndRedoTheStep(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto session = std::make_unique<BenchSession>();
    session->add_step();
    state.ResumeTiming();
    session->cache.undo_redo(0);
    session->cache.undo_redo(1);
    state.PauseTiming();
    if (session->set->n_objects() != kObjects) state.SkipWithError("redo lost objects");
    session.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_UndoAndRedoTheStep)->Unit(benchmark::kMillisecond);

// apply_minimum_order(control, modifier, 3) on 1,000 linear Bezier curves
// (every one raised to degree 2), no cache; the session is built outside the
// timed part.
void BM_ApplyMinimumOrderOnThousandCurves(benchmark::State& state) {
  constexpr int kCurves = 1000;
  for (auto _ : state) {
    state.PauseTiming();
    auto control = std::make_unique<KorDMControl>();
    auto modifier = std::make_unique<KorDMModify>(nullptr, nullptr, nullptr, nullptr);
    auto set = std::make_unique<KorDMObjectSet>(control.get(), 1, 1);
    set->attach_to_modifier(modifier.get(), 1);
    for (int i = 0; i < kCurves; ++i) {
      KorCgEntity* entity = new KorCgBezierCurve({Kor3dPoint(0, 0.01 * i, 0), Kor3dPoint(1, 0.01 * i, 1)});
      set->add_object(new KorDMObject(entity, nullptr), false, false);
    }
    state.ResumeTiming();
    const bool done = apply_minimum_order(control.get(), modifier.get(), 3);
    state.PauseTiming();
    if (!done || KorDMControl::get_output().objects.size() != kCurves) state.SkipWithError("curves not raised");
    KorDMControl::get_output().reset();
    set.reset();
    modifier.reset();
    control.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kCurves);
}
BENCHMARK(BM_ApplyMinimumOrderOnThousandCurves)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
