// Benchmarks of the move strategies (one core), each one drag step on the
// bicubic 20 x 20 wave of the shared test shapes: an offset step, a rotation
// step, an extrapolation step of a picked edge, and a key-point step with a
// modification for each of the 400 control points. The strategy and the
// first step (which fixes the start of the drag) are made outside the timed
// loop; every iteration is one further step.
#include <benchmark/benchmark.h>

#include <memory>

#include "KorAssert.h"
#include "KorBrTestShapes.h"
#include "KorCgSplineSurface.h"
#include "KorDMKPMod.h"
#include "KorDMMove.h"
#include "KorDMMoveExtrapolation.h"
#include "KorDMMoveKP.h"
#include "KorDMMoveRotation.h"
#include "KorDMObject.h"

namespace {

// Reports of the strategies while a benchmark runs (shown as the counter
// "reports": a step that reports did not do its work).
int move_bench_reports = 0;
void move_bench_count(const char*, int) {
  ++move_bench_reports;
}

struct MoveBenchReports {
  MoveBenchReports() {
    move_bench_reports = 0;
    previous = qrt_assertion_handler;
    qrt_assertion_handler = &move_bench_count;
  }
  ~MoveBenchReports() { qrt_assertion_handler = previous; }
  MoveBenchReports(const MoveBenchReports&) = delete;
  MoveBenchReports& operator=(const MoveBenchReports&) = delete;
  QrtAssertionHandler previous;
};

// The wave as a modelled object without undo.
struct MoveBenchObject {
  MoveBenchObject() {
    KorCgEntity* entity = KorBrTest_make_wave_surface(20, 10.0, 0.87);
    object = new KorDMObject(entity, nullptr);
  }
  ~MoveBenchObject() { object->delete_object(false); }
  // The point at fractions (a, b) of the uv range.
  KorUVPar at(double a, double b) const {
    const auto* surface = static_cast<const KorCgSurface*>(object->get_working_entity());
    const KorUVPar lo = surface->uv_min(), hi = surface->uv_max();
    return KorUVPar(lo.u() + a * (hi.u() - lo.u()), lo.v() + b * (hi.v() - lo.v()));
  }
  MoveBenchObject(const MoveBenchObject&) = delete;
  MoveBenchObject& operator=(const MoveBenchObject&) = delete;
  KorDMObject* object = nullptr;
};

void BM_OffsetStep(benchmark::State& state) {
  MoveBenchReports reports;
  MoveBenchObject wave;
  KorDMPar* par = new KorDMSurfacePar(wave.at(0.5, 0.5));
  KorDMMoveOffset move(wave.object, par);
  move.modify(Kor3dVector(), 0.5, {}, nullptr, nullptr);
  double value = 0.5;
  for (auto _ : state) {
    value = value > 1.0 ? 0.5 : value + 0.01;
    move.modify(Kor3dVector(), value, {}, nullptr, nullptr);
  }
  state.counters["reports"] = move_bench_reports;
}
BENCHMARK(BM_OffsetStep)->Unit(benchmark::kMicrosecond);

void BM_RotationStep(benchmark::State& state) {
  MoveBenchReports reports;
  MoveBenchObject wave;
  KorDMPar* par = new KorDMSurfacePar(wave.at(0.3, 0.4));
  KorDMMoveRotation move(wave.object, par, KorArray<int>{3, 3}, Kor3dPoint(0, 0, -2), Kor3dDirection(0, 1, 0));
  double angle = 0.1;
  for (auto _ : state) {
    angle = angle > 0.5 ? 0.1 : angle + 0.01;
    move.modify(Kor3dVector(), angle, {}, nullptr, nullptr);
  }
  state.counters["reports"] = move_bench_reports;
}
BENCHMARK(BM_RotationStep)->Unit(benchmark::kMicrosecond);

void BM_ExtrapolationStep(benchmark::State& state) {
  MoveBenchReports reports;
  MoveBenchObject wave;
  KorDMPar* par = new KorDMSurfacePar(wave.at(1.0, 0.5));
  KorDMMoveExtrapolation move(wave.object, par, false, false, false, 0);
  double reach = 0.5;
  for (auto _ : state) {
    reach = reach > 1.5 ? 0.5 : reach + 0.05;
    move.modify(Kor3dVector(reach, 0, 0), 0.0, {}, nullptr, nullptr);
  }
  state.counters["reports"] = move_bench_reports;
}
BENCHMARK(BM_ExtrapolationStep)->Unit(benchmark::kMicrosecond);

void BM_KeyPointStep400(benchmark::State& state) {
  MoveBenchReports reports;
  MoveBenchObject wave;
  KorDMPar* par = nullptr;
  KorDMMoveKP move(wave.object, par);
  const KorCgEntity& entity = *wave.object->get_working_entity();
  for (int j = 0; j < 20; ++j)
    for (int i = 0; i < 20; ++i) {
      KorDMKP* kp = new KorDMSurfaceKP(i, j);
      KorDMKPMod* mod = new KorDMKPModWeight(entity, kp, 1.0 / (1 + i + j), 1, 1);
      move.append(mod);
    }
  const KorArray<double> weights{0.9, 0.8};
  double lift = 0.1;
  for (auto _ : state) {
    lift = lift > 1.0 ? 0.1 : lift + 0.01;
    move.modify(Kor3dVector(0, 0, lift), 0.0, weights, nullptr, nullptr);
  }
  state.counters["reports"] = move_bench_reports;
}
BENCHMARK(BM_KeyPointStep400)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
