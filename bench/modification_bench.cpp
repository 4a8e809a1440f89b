// The kernel modification operators on the shared test shapes: smoothing a
// noisy bicubic face of 20 x 20 poles with the fairing fit; reducing the
// 20 x 20 wave refined to 40 x 40 poles back within 1e-6; refitting a
// 10 x 10-pole face onto the wave along -z at 1e-3. Each reports the
// operator's measured deviation and the time of its first call in the
// process (cold: none of the call's memory in use before).
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <random>

#include "KorBrTestShapes.h"
#include "KorCgSplineSurface.h"
#include "KorGtReductionOperator.h"
#include "KorGtRefitOperator.h"
#include "KorGtSmoothingOperator.h"

namespace {
// The 20 x 20 wave with seeded noise on its poles.
std::unique_ptr<KorCgSplineSurface> NoisyWave() {
  std::unique_ptr<KorCgSplineSurface> wave(KorBrTest_make_wave_surface(20, 10.0, 0.87));
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> jitter(-0.05, 0.05);
  for (std::size_t j = 0; j < wave->n_control_points_v(); ++j)
    for (std::size_t i = 0; i < wave->n_control_points_u(); ++i) {
      Kor3dPoint p = wave->control_point(i, j);
      wave->set_control_point(i, j, Kor3dPoint(p.x(), p.y(), p.z() + jitter(rng)));
    }
  return wave;
}

// Milliseconds of processor time (the process's, system time included:
// page faults count) that `call` takes once.
template <class Call>
double time_once(const Call& call) {
  timespec t0{}, t1{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
  call();
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
  return 1e3 * static_cast<double>(t1.tv_sec - t0.tv_sec) + 1e-6 * static_cast<double>(t1.tv_nsec - t0.tv_nsec);
}

void BM_SmoothFace20x20(benchmark::State& state) {
  auto wave = NoisyWave();
  double deviation = -1.0;
  auto call = [&] {
    KorGtSmoothingOperator op(wave.get(), nullptr, KorGtSmoothingOperator::kFairingAlgorithm, 0.5);
    op.set_boundary_condition(1, KorCg::C1);
    op.set_boundary_condition(3, KorCg::C0);
    benchmark::DoNotOptimize(op.perform_operation());
    Kor3dPoint p, q;
    op.get_deviation(p, q, deviation);
  };
  state.counters["first_call_ms"] = time_once(call);
  for (auto _ : state) call();
  state.counters["deviation"] = deviation;
}
BENCHMARK(BM_SmoothFace20x20)->Unit(benchmark::kMillisecond);

void BM_ReduceFace40x40(benchmark::State& state) {
  std::unique_ptr<KorCgSplineSurface> wave(KorBrTest_make_wave_surface(20, 10.0, 0.87));
  // One knot into the middle of 20 spans per direction: 40 x 40 poles.
  for (int dir = 0; dir < 2; ++dir) {
    const KorSbQrtBSpline b = dir == 0 ? wave->basis_u() : wave->basis_v();
    for (std::size_t s = 0; s + 1 < b.n_bp() && s < 20; ++s)
      wave->insert_bp(dir == 0 ? KorDirU : KorDirV, 0.5 * (b.bp_val(s) + b.bp_val(s + 1)), 1);
  }
  double deviation = -1.0;
  int poles_u = 0, poles_v = 0;
  auto call = [&] {
    KorGtReductionOperator op(wave.get(), KorGtReductionOperator::kKnotRemovalAndDegreeLowering, 1e-6, 0.0, false);
    benchmark::DoNotOptimize(op.perform_operation());
    Kor3dPoint p, q;
    op.get_deviation(wave.get(), p, q, deviation);
    KorCgEntity* result = nullptr;
    if (op.get_result_model(result).ok()) KorGtReductionOperator::get_number_of_controlpoints(result, poles_u, poles_v);
    delete result;
  };
  state.counters["first_call_ms"] = time_once(call);
  for (auto _ : state) call();
  state.counters["deviation"] = deviation;
  state.counters["poles_u"] = poles_u;
  state.counters["poles_v"] = poles_v;
}
BENCHMARK(BM_ReduceFace40x40)->Unit(benchmark::kMillisecond);
void BM_RefitFace10x10OntoWave(benchmark::State& state) {
  std::unique_ptr<KorCgSplineSurface> wave(KorBrTest_make_wave_surface(20, 10.0, 0.87));
  // A flat 10 x 10-pole face above the wave, inside its box.
  const KorSbQrtBSpline b(3, KorInterval(0.0, 1.0), 8, 1);
  KorArray<Kor3dPoint> poles;
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 10; ++i) poles.push_back(Kor3dPoint(1.0 + 8.0 * i / 9.0, 1.0 + 8.0 * j / 9.0, 3.0));
  const KorCgSplineSurface face(b, b, poles, nullptr, true);
  int passes = 0;
  double deviation = -1.0;
  auto call = [&] {
    KorGtRefitOperator op(false, Kor3dDirection(0, 0, -1), false, 0.0, 0.005);
    op.use_deviation_tolerance(true);
    op.set_tolerance(1e-3);
    op.add_projection_target(wave.get());
    op.set_source_model(&face);
    benchmark::DoNotOptimize(op.perform_operation());
    passes = op.get_number_of_passes();
    Kor3dPoint p, q;
    op.get_deviation(p, q, deviation);
  };
  state.counters["first_call_ms"] = time_once(call);
  for (auto _ : state) call();
  state.counters["passes"] = passes;
  state.counters["deviation"] = deviation;
}
BENCHMARK(BM_RefitFace10x10OntoWave)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
