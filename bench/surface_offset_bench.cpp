// Benchmark of the surface offset on a bicubic 20 x 20 wave surface over
// [0, 10]^2 (KorBrTest_make_wave_surface: heights 0.87 sin(x) sin(y) at the
// Greville abscissae; smallest radius of curvature about 1.15), offset by 0.5
// with tolerance 1e-3:
//  - BM_SurfaceOffsetOperator: the whole road of a feature build: the operator
//    created through the operator factory for a new model, inputs and
//    approximation parameters set, run, result body taken and disposed of;
//  - BM_KernelSurfaceOffset: the kernel offset operator alone.
// Counters: the smallest radius of curvature of the input (sampled), the
// result's poles in u and v, the deviation the operator reports and the
// deviation measured independently (KorCgTest_offset_deviation: largest
// parameter-matched distance between the result and the exact offset S + d N
// on a 401 x 401 grid).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXISurfaceOffset2Operator.h"
#include "BLXKorBody.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestMeasures.h"
#include "KorGtSurfaceOffsetOperator.h"

namespace {
constexpr int kPoles = 20;
constexpr double kSize = 10.0;
constexpr double kAmplitude = 0.87;
constexpr double kDistance = 0.5;
constexpr double kTolerance = 1e-3;

std::unique_ptr<KorCgSplineSurface> MakeWave() {
  return std::unique_ptr<KorCgSplineSurface>(KorBrTest_make_wave_surface(kPoles, kSize, kAmplitude));
}

// Smallest principal radius of curvature over an n x n grid.
double SmallestRadius(const KorCgSplineSurface& s, int n) {
  double largest = 0.0;
  const KorUVPar lo = s.uv_min();
  const KorUVPar hi = s.uv_max();
  double d[18];
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const double u = lo.u() + (hi.u() - lo.u()) * i / (n - 1);
      const double v = lo.v() + (hi.v() - lo.v()) * j / (n - 1);
      if (!s.evaluate_derivs(u, v, 2, d)) continue;
      const Kor3dVector su(d[3], d[4], d[5]), sv(d[6], d[7], d[8]);
      const Kor3dVector suu(d[9], d[10], d[11]), suv(d[12], d[13], d[14]), svv(d[15], d[16], d[17]);
      const Kor3dVector normal = (su * sv).normalized();
      const double E = su % su, F = su % sv, G = sv % sv;
      const double L = suu % normal, M = suv % normal, N = svv % normal;
      const double det = E * G - F * F;
      const double mean = (E * N - 2 * F * M + G * L) / (2 * det);
      const double gauss = (L * N - M * M) / det;
      const double root = std::sqrt(std::max(0.0, mean * mean - gauss));
      largest = std::max(largest, std::max(std::fabs(mean + root), std::fabs(mean - root)));
    }
  }
  return largest > 0.0 ? 1.0 / largest : 0.0;
}

void ReportResult(benchmark::State& state, const KorCgSurface* result, const KorCgSurface& input, double reported) {
  const auto* poles = dynamic_cast<const KorCgControlPointSurface*>(result);
  state.counters["poles_u"] = poles ? static_cast<double>(poles->n_control_points_u()) : 0.0;
  state.counters["poles_v"] = poles ? static_cast<double>(poles->n_control_points_v()) : 0.0;
  state.counters["deviation_reported"] = reported;
  state.counters["deviation_measured"] =
      result ? KorCgTest_offset_deviation(
                   *result, input, input.uv_min(), input.uv_max(), [](const KorUVPar&) { return kDistance; }, 401)
                   .deviation
             : -1.0;
  state.counters["tolerance"] = kTolerance;
  state.counters["min_radius"] = SmallestRadius(dynamic_cast<const KorCgSplineSurface&>(input), 201);
}

void BM_SurfaceOffsetOperator(benchmark::State& state) {
  DRXGeoFactory_var factory = DRXAdopt(new DRXGeoFactory());
  BLXBody_var input = BLXBodyFixtures::ShellBody(factory, new KorBrFace(MakeWave().release(), true));
  const KorBrFace* inputFace = BLXGetBodyFirstFace(input);
  if (!inputFace || !inputFace->geometry()) {
    state.SkipWithError("no input body");
    return;
  }
  BLXApproximationParameters approximation;
  approximation.SetApproxEnabled(true);
  approximation.SetTolerance(kTolerance);

  BLXBody_var last;
  double reported = -1.0;
  for (auto _ : state) {
    DRX_var<DRXSoftwareConfiguration> model = DRXAdopt(new DRXSoftwareConfiguration());
    DRXTopData topData(model);
    BLXITopologicalOperator_var op;
    if (FAILED(BLXCreateTopologicalOperator(IID_BLXISurfaceOffset2Operator, op, factory, &topData)) || !op) {
      state.SkipWithError("operator not created");
      return;
    }
    BLXISurfaceOffset2Operator_var offset(op.get());
    offset->SetSurface(input);
    offset->SetOffsetDistanceConstant(kDistance);
    op->SetApproximationParameters(approximation);
    if (op->Run() != 0) {
      DRX_var<DRXError> error = DRXAdopt(op->GetState());
      state.SkipWithError("run failed");
      return;
    }
    DestroyBLXBody(factory, last);
    op->GetResult(last);
    reported = offset->GetDeviationValue();
    benchmark::DoNotOptimize(last.get());
  }

  const KorBtContainer* container = BLXGetBodyContainer(last);
  const KorBrShell* resultShell = container ? dynamic_cast<const KorBrShell*>(container->member(0)) : nullptr;
  const KorCgSurface* resultSurface = resultShell && resultShell->face(0) ? resultShell->face(0)->geometry() : nullptr;
  ReportResult(state, resultSurface, *inputFace->geometry(), reported);
  DestroyBLXBody(factory, last);
}
BENCHMARK(BM_SurfaceOffsetOperator)->Unit(benchmark::kMillisecond);

void BM_KernelSurfaceOffset(benchmark::State& state) {
  const std::unique_ptr<KorCgSplineSurface> wave = MakeWave();
  std::unique_ptr<KorCgEntity> result;
  double reported = -1.0;
  for (auto _ : state) {
    KorGtSurfaceOffsetOperator offset(wave.get(), kDistance);
    offset.set_tolerance(kTolerance);
    if (offset.perform_operation().failed()) {
      state.SkipWithError("offset failed");
      return;
    }
    KorCgEntity* entity = nullptr;
    offset.get_offset_surface(entity);
    result.reset(entity);
    Kor3dPoint point;
    Kor3dPoint position;
    offset.get_deviation(point, position, reported);
    benchmark::DoNotOptimize(entity);
  }
  ReportResult(state, dynamic_cast<const KorCgSurface*>(result.get()), *wave, reported);
}
BENCHMARK(BM_KernelSurfaceOffset)->Unit(benchmark::kMillisecond);

// Minor page faults of this process so far.
long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// One kernel offset of the wave (a new operator, as the plug-in makes one per
// run) with its result taken, timed; the page faults it took are added up.
double TimedKernelOffset(const KorCgSplineSurface& wave, double& faults) {
  const long before = MinorFaults();
  const auto start = std::chrono::steady_clock::now();
  KorGtSurfaceOffsetOperator offset(&wave, kDistance);
  offset.set_tolerance(kTolerance);
  if (offset.perform_operation().failed()) return -1.0;
  KorCgEntity* entity = nullptr;
  offset.get_offset_surface(entity);
  delete entity;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  faults += static_cast<double>(MinorFaults() - before);
  return seconds;
}

// Warm: the call repeated. Cold: before each call the allocator gives every
// free page back to the system (malloc_trim), as after other work released
// its memory, so that whatever the call allocates afresh is new memory to
// fault in; the offset's own per-thread buffers stay, as they do in a running
// program. FirstOnThread: those buffers are given back as well, as for the
// first offset of a thread. Counter: page faults per call.
enum class Start { Warm, Cold, FirstOnThread };

void RunKernelOffsets(benchmark::State& state, Start start) {
  const std::unique_ptr<KorCgSplineSurface> wave = MakeWave();
  double faults = 0.0;
  TimedKernelOffset(*wave, faults);
  faults = 0.0;
  for (auto _ : state) {
    if (start == Start::FirstOnThread) KorGtSurfaceOffsetOperator::release_workspaces();
    if (start != Start::Warm) malloc_trim(0);
    const double seconds = TimedKernelOffset(*wave, faults);
    if (seconds < 0.0) {
      state.SkipWithError("offset failed");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["page_faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
}

void BM_KernelSurfaceOffsetWarm(benchmark::State& state) {
  RunKernelOffsets(state, Start::Warm);
}
BENCHMARK(BM_KernelSurfaceOffsetWarm)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_KernelSurfaceOffsetCold(benchmark::State& state) {
  RunKernelOffsets(state, Start::Cold);
}
BENCHMARK(BM_KernelSurfaceOffsetCold)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_KernelSurfaceOffsetFirstOnThread(benchmark::State& state) {
  RunKernelOffsets(state, Start::FirstOnThread);
}
BENCHMARK(BM_KernelSurfaceOffsetFirstOnThread)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
