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

#include <algorithm>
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
}  // namespace

BENCHMARK_MAIN();
