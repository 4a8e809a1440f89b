// Benchmarks of the topology manager (one core): connect_all on 1,000 cubic
// curves of seven control points lying in 100 chains of ten (each run on a
// fresh topology, built outside the timed part); one adjust pass after the
// middle curve of a G2 chain was bent, without a cache; and the same pass as
// one undo step under a cache, where the step's first change copies both
// meshes (copy-on-write) of a topology holding the 1,000 curves.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "KorCMCache.h"
#include "KorCgSplineCurve.h"
#include "KorDMObject.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDMTopoUtils.h"

namespace {

constexpr int kChains = 100;
constexpr int kPerChain = 10;

// Curve k of chain c: seven control points, ends shared with its neighbours.
KorCgSplineCurve* chain_curve(int c, int k) {
  static const KorSbQrtBSpline basis(3, KorArray<double>{0, 1, 2, 3, 4}, KorArray<int>{4, 1, 1, 1, 4});
  KorArray<Kor3dPoint> points;
  for (int i = 0; i < 7; ++i) {
    const double x = 6.0 * k + i;
    points.append(Kor3dPoint(x, 10.0 * c + std::sin(0.5 * x), 0.1 * std::cos(0.3 * x)));
  }
  return new KorCgSplineCurve(basis, points);
}

KorDMParam::Topo bench_settings() {
  return KorDMParam::Topo(1, true, false, false, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, false, false, false,
                          false, 28, 24, 11, 19);
}

struct BenchCurves {
  explicit BenchCurves(KorCMCache* cache) {
    for (int c = 0; c < kChains; ++c)
      for (int k = 0; k < kPerChain; ++k) {
        KorCgEntity* entity = chain_curve(c, k);
        objects.push_back(new KorDMObject(entity, cache));
      }
  }
  ~BenchCurves() {
    for (KorDMObject* o : objects) o->delete_object(false);
  }
  std::vector<KorDMObject*> objects;
};

void bend_curve(KorDMObject* object, double amount) {
  auto* c = static_cast<KorCgSplineCurve*>(object->get_working_entity());
  for (std::size_t i = 0; i < c->n_control_points(); ++i)
    c->set_control_point(i, c->control_point(i) + Kor3dVector(0.0, amount * (0.2 + 0.05 * i * i), 0.01 * amount));
}

void BM_ConnectAllThousandCurves(benchmark::State& state) {
  BenchCurves curves(nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    auto* topo = new KorDMTopo(14, nullptr);
    topo->set_parameter(bench_settings());
    for (KorDMObject* o : curves.objects) topo->add_object(o, false);
    state.ResumeTiming();
    topo->connect_all(2, 2, 2, 1, nullptr);
    state.PauseTiming();
    for (KorDMObject* o : curves.objects) topo->remove_object(o, false);
    topo->delete_object(false);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ConnectAllThousandCurves)->Unit(benchmark::kMillisecond);

void BM_AdjustPassAfterBendingOneCurve(benchmark::State& state) {
  BenchCurves curves(nullptr);
  KorDMTopo topo(14, nullptr);
  topo.set_parameter(bench_settings());
  for (KorDMObject* o : curves.objects) topo.add_object(o, false);
  topo.connect_all(2, 2, 2, 1, nullptr);
  KorDMObject* middle = curves.objects[kPerChain / 2];
  KorDMTopoAdjustInfo info;
  KorScHashMap<KorDMObject*, KorDMTopoAdjustInfo*> face_infos;
  KorArray<KorDMObject*> objects{middle};
  prepare_adjust_aux(false, true, false, false, objects, topo, info, face_infos, middle, nullptr);
  double amount = 0.01;
  for (auto _ : state) {
    bend_curve(middle, amount);
    amount = -amount;
    benchmark::DoNotOptimize(adjust_aux(topo, info, face_infos));
  }
  for (KorDMObject* o : curves.objects) topo.remove_object(o, false);
}
BENCHMARK(BM_AdjustPassAfterBendingOneCurve)->Unit(benchmark::kMicrosecond);

void BM_AdjustStepUnderCacheWithCopyOnWrite(benchmark::State& state) {
  KorCMCache cache(5);
  BenchCurves* curves = nullptr;
  KorDMTopo* topo = nullptr;
  int code = 1;
  cache.open_step(code);
  curves = new BenchCurves(&cache);
  topo = new KorDMTopo(14, &cache);
  topo->set_parameter(bench_settings());
  for (KorDMObject* o : curves->objects) topo->add_object(o, false);
  topo->connect_all(2, 2, 2, 1, nullptr);
  cache.close_step();
  KorDMObject* middle = curves->objects[kPerChain / 2];
  KorDMTopoAdjustInfo info;
  KorScHashMap<KorDMObject*, KorDMTopoAdjustInfo*> face_infos;
  double amount = 0.01;
  for (auto _ : state) {
    cache.open_step(++code);
    KorArray<KorDMObject*> objects{middle};
    prepare_adjust_aux(false, true, false, true, objects, *topo, info, face_infos, middle, nullptr);
    middle->prepare_for_geometry_modification();
    bend_curve(middle, amount);
    amount = -amount;
    benchmark::DoNotOptimize(adjust_aux(*topo, info, face_infos));
    cache.close_step();
  }
  cache.open_step(++code);
  topo->delete_object(false);
  delete curves;
  cache.close_step();
}
BENCHMARK(BM_AdjustStepUnderCacheWithCopyOnWrite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
