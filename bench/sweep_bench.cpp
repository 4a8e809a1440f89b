// Benchmarks of the moving frames, the sweep and the tubing (one core), on a
// gently winding 20-span cubic guide: rotation-minimising frames along it, a
// 5-span closed profile (radius about 1) swept along it at tolerance 1e-3,
// and a tube of radius 1 along it. The measured deviations are reported as
// counters (the sweep's guide lies inside the tube it sweeps: its deviation is
// the closest distance of the guide's samples from the surface, about 0.9).
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <memory>

#include "KelCgFit.h"
#include "KorBrContainer.h"
#include "KorBtMovingFrame.h"
#include "KorBtTubing.h"
#include "KorCgSplineCurve.h"
#include "KorSweep.h"

namespace {
// 23 points interpolated by a cubic: 20 spans over a length of about 60.
KorCgSplineCurve* WindingGuide() {
  KorArray<Kor3dPoint> points;
  for (int i = 0; i < 23; ++i) points.append(Kor3dPoint(3.0 * i, 4.0 * std::sin(0.3 * i), 2.0 * std::cos(0.2 * i)));
  KorCgSplineCurve* c = nullptr;
  KelCgCrvConvertPolygonToSpline(points, c, 3);
  return c;
}

// A closed 5-span profile around the guide's start, in its normal plane.
KorCgSplineCurve* Profile(const KorCgCurve* guide) {
  const Kor3dPoint o = guide->position(guide->start_param());
  Kor3dVector t = guide->derivative(guide->start_param(), 1);
  t.normalize();
  Kor3dVector x = (Kor3dVector(0, 0, 1) - t * t.z()).normalized();
  const Kor3dVector y = t * x;
  KorArray<Kor3dPoint> points;
  for (int i = 0; i <= 8; ++i) {
    const double a = 6.283185307179586 * i / 8;
    const double r = 1.0 + 0.1 * std::cos(3 * a);
    points.append(o + (x * std::cos(a) + y * std::sin(a)) * r);
  }
  KorCgSplineCurve* c = nullptr;
  KelCgCrvConvertPolygonToSpline(points, c, 3);
  return c;
}

struct Setup {
  KorBtContainer guide, frames, profile;
  Setup() {
    guide.add_member(WindingGuide());
    KorBtMovingFrame op;
    op.set_spine(&guide, 0.0, 1.0, 0);
    op.perform_operation();
    op.get_result_objects(&frames);
    profile.add_member(Profile(dynamic_cast<const KorCgCurve*>(guide.member(0))));
  }
};

// The frames; first_call_ms: processor time of the process (page faults
// included) for the first run, before any other of the loop.
void BM_MovingFramesAlongTwentySpans(benchmark::State& state) {
  Setup s;
  auto run = [&s] {
    KorBtMovingFrame op;
    op.set_spine(&s.guide, 0.0, 1.0, 0);
    op.set_parameter(1, false, false);
    benchmark::DoNotOptimize(op.perform_operation().ok());
  };
  timespec t0{}, t1{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
  run();
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
  state.counters["first_call_ms"] =
      1e3 * static_cast<double>(t1.tv_sec - t0.tv_sec) + 1e-6 * static_cast<double>(t1.tv_nsec - t0.tv_nsec);
  for (auto _ : state) run();
}
BENCHMARK(BM_MovingFramesAlongTwentySpans)->Unit(benchmark::kMillisecond);

// The sweep; first_call_ms as for the frames.
void BM_SweepFiveSpanProfileAlongTwentySpans(benchmark::State& state) {
  Setup s;
  double deviation = -1.0, guide_deviation = -1.0;
  auto run = [&] {
    KorBtContainer result;
    KorSweep op(9, nullptr, &result, nullptr, true, true);
    op.guides(&s.guide, 0.0, 1.0);
    op.moving_frame(&s.frames);
    op.profiles(&s.profile);
    op.parameter(1, 1, 0, Kor3dPlane(), false, false);
    benchmark::DoNotOptimize(op.run().ok());
    KorArray<Kor3dPoint> at;
    KorArray<double> values;
    deviation = op.deviation_curve(at, values);
    guide_deviation = op.deviation_stringer(at, values);
  };
  timespec t0{}, t1{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
  run();
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
  state.counters["first_call_ms"] =
      1e3 * static_cast<double>(t1.tv_sec - t0.tv_sec) + 1e-6 * static_cast<double>(t1.tv_nsec - t0.tv_nsec);
  for (auto _ : state) run();
  state.counters["profile_deviation"] = deviation;
  state.counters["guide_deviation"] = guide_deviation;
}
BENCHMARK(BM_SweepFiveSpanProfileAlongTwentySpans)->Unit(benchmark::kMillisecond);

void BM_TubeAlongTwentySpans(benchmark::State& state) {
  Setup s;
  double deviation = -1.0;
  for (auto _ : state) {
    KorBtContainer result;
    KorBtTubing op;
    op.set_guide(&s.guide, 0.0, 1.0);
    op.set_moving_frame(&s.frames);
    op.set_parameter(1.0, false, 0.0, 6.283185307179586, false, 0.0, 0.0, false, false, false, false, true);
    benchmark::DoNotOptimize(op.perform_operation().ok());
    op.get_result_objects(&result);
    KorArray<Kor3dPoint> at;
    KorArray<double> values;
    deviation = op.get_deviation_circular(at, values);
  }
  state.counters["circular_deviation"] = deviation;
}
BENCHMARK(BM_TubeAlongTwentySpans)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
