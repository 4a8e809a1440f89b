// Benchmarks of the modelling engine's undo (one core): 10,000 cubic curve
// objects added to an object set attached to a modifier in one undo step
// (the step: open, add every object, close), and the undo of that step with
// its redo. The session (cache, modifier, set, objects) is built and torn down
// outside the timed part of every iteration.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "KorCMCache.h"
#include "KorCgSplineCurve.h"
#include "KorDMControl.h"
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

}  // namespace

BENCHMARK_MAIN();
