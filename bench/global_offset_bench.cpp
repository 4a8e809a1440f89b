// Benchmark of the global surface offset on a shell of 16 faces: the bicubic
// 20 x 20 wave over [0, 10]^2 (KorBrTest_make_wave_surface) cut into 4 x 4
// faces sewn into one shell, offset by 0.5 with tolerance 1e-3 through the
// operator factory (the component runtime loads the operator module): inputs
// and approximation parameters set, run, result body taken and disposed of.
// Counters: the largest deviation the operator reports and the one measured
// independently (KorCgTest_offset_deviation per face: parameter-matched
// distance of the result face from S + d N of its input face, 101 x 101).
// BM_FacesAloneKernelOffset: the reference, the kernel surface offset of each
// of the 16 faces' surfaces on its own (no shell, no edges, no joins).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXIGlobalSurfaceOffsetOperator.h"
#include "BLXKorBody.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestMeasures.h"
#include "KorGtSurfaceOffsetOperator.h"

namespace {
constexpr double kDistance = 0.5;
constexpr double kTolerance = 1e-3;
constexpr int kCells = 4;

const KorBrShell* FirstShell(const BLXBody* body) {
  const KorBtContainer* container = BLXGetBodyContainer(body);
  return container ? dynamic_cast<const KorBrShell*>(container->member(0)) : nullptr;
}

void BM_GlobalSurfaceOffsetOperator(benchmark::State& state) {
  DRXGeoFactory_var factory = DRXAdopt(new DRXGeoFactory());
  BLXBody_var input = BLXBodyFixtures::EntityBody(factory, KorBrTest_make_wave_shell(20, 10.0, kCells));
  const KorBrShell* inputShell = FirstShell(input);
  if (!inputShell || inputShell->n_faces() != kCells * kCells) {
    state.SkipWithError("no input shell");
    return;
  }
  BLXApproximationParameters approximation;
  approximation.SetApproxEnabled(true);
  approximation.SetToleranceEnabled(true);
  approximation.SetTolerance(kTolerance);

  BLXBody_var last;
  double reported = -1.0;
  for (auto _ : state) {
    DRX_var<DRXSoftwareConfiguration> model = DRXAdopt(new DRXSoftwareConfiguration());
    DRXTopData topData(model);
    BLXITopologicalOperator_var op;
    if (FAILED(BLXCreateTopologicalOperator(IID_BLXIGlobalSurfaceOffsetOperator, op, factory, &topData)) || !op) {
      state.SkipWithError("operator not created");
      return;
    }
    BLXIGlobalSurfaceOffsetOperator_var offset(op.get());
    DRXListValBLXBody_var list;
    list.Append(input);
    offset->SetSurfaceList(list);
    offset->SetOffsetDistance(kDistance);
    offset->SetSpecificApproximationFlag(0);
    op->SetApproximationParameters(approximation);
    if (op->Run() != 0) {
      DRX_var<DRXError> error = DRXAdopt(op->GetState());
      state.SkipWithError("run failed");
      return;
    }
    DestroyBLXBody(factory, last);
    op->GetResult(last);
    reported = offset->GetLargestDeviation();
    benchmark::DoNotOptimize(last.get());
  }

  double measured = -1.0;
  const KorBrShell* result = FirstShell(last);
  if (result && result->n_faces() == inputShell->n_faces())
    for (std::size_t f = 0; f < result->n_faces(); ++f) {
      const KorCgSurface* in = inputShell->face(f)->geometry();
      const KorCgSurface* out = result->face(f)->geometry();
      const double d = inputShell->face(f)->reversed_to_shell_normal() ? -kDistance : kDistance;
      measured = std::max(measured, KorCgTest_offset_deviation(
                                        *out, *in, in->uv_min(), in->uv_max(), [d](const KorUVPar&) { return d; }, 101)
                                        .deviation);
    }
  state.counters["faces"] = result ? static_cast<double>(result->n_faces()) : 0.0;
  state.counters["deviation_reported"] = reported;
  state.counters["deviation_measured"] = measured;
  state.counters["tolerance"] = kTolerance;
  DestroyBLXBody(factory, last);
}
BENCHMARK(BM_GlobalSurfaceOffsetOperator)->Unit(benchmark::kMillisecond);

void BM_FacesAloneKernelOffset(benchmark::State& state) {
  const std::unique_ptr<KorBrShell> shell(KorBrTest_make_wave_shell(20, 10.0, kCells));
  if (!shell || shell->n_faces() != kCells * kCells) {
    state.SkipWithError("no input shell");
    return;
  }
  for (auto _ : state) {
    for (std::size_t f = 0; f < shell->n_faces(); ++f) {
      const KorCgSurface* in = shell->face(f)->geometry();
      const double d = shell->face(f)->reversed_to_shell_normal() ? -kDistance : kDistance;
      KorGtSurfaceOffsetOperator offset(in, d);
      offset.set_tolerance(kTolerance);
      if (offset.perform_operation().failed()) {
        state.SkipWithError("offset failed");
        return;
      }
      KorCgEntity* entity = nullptr;
      offset.get_offset_surface(entity);
      benchmark::DoNotOptimize(entity);
      delete entity;
    }
  }
  state.counters["faces"] = static_cast<double>(shell->n_faces());
}
BENCHMARK(BM_FacesAloneKernelOffset)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
