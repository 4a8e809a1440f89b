// Benchmark of the surface conversion on a shell of 16 faces: the bicubic
// 20 x 20 wave over [0, 10]^2 (KorBrTest_make_wave_surface) cut into 4 x 4
// faces sewn into one shell, converted into one chessboard of biquadratic
// cells at tolerance 1e-4 through the operator factory (the component runtime
// loads the operator module; the cell fusion type comes from the operator's
// approximation mapping): inputs and approximation parameters set, run,
// result body taken and disposed of. Counters: the deviation the operator
// reports and one measured independently (the wave's x and y are its
// parameters: every sampled result point against the wave point above its
// own x and y, 21 x 21 per face, which bounds the true distance from above).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "BLXApproximationMappingParameters.h"
#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXISurfaceConversionOperator.h"
#include "BLXKorBody.h"
#include "BLXTopOperator.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorCgSplineSurface.h"

namespace {
constexpr double kConversionTolerance = 1e-4;
constexpr int kConversionCells = 4;
constexpr int kConversionSamples = 20;

KorBrShell* ConversionWaveShell(const KorCgSplineSurface& wave) {
  const double step = 10.0 / kConversionCells;
  KorArray<KorBrFace*> faces;
  for (int j = 0; j < kConversionCells; ++j)
    for (int i = 0; i < kConversionCells; ++i) {
      KorCgSplineSurface* part = wave.clone();
      part->trim_extend(KorInterval(step * i, step * (i + 1)), KorInterval(step * j, step * (j + 1)));
      faces.append(new KorBrFace(part, true));
    }
  KorBrShell* shell = nullptr;
  KorBr_CreateShell(faces, shell);
  return shell;
}

void BM_SurfaceConversionChessboard(benchmark::State& state) {
  std::unique_ptr<KorCgSplineSurface> wave(KorBrTest_make_wave_surface(20, 10.0, 0.87));
  DRXGeoFactory_var factory = DRXAdopt(new DRXGeoFactory());
  BLXBody_var input = BLXBodyFixtures::EntityBody(factory, ConversionWaveShell(*wave));
  BLXApproximationParameters approximation;
  approximation.SetApproxEnabled(true);
  approximation.SetToleranceEnabled(true);
  approximation.SetTolerance(kConversionTolerance);
  approximation.SetMinOrderU(3);
  approximation.SetMaxOrderU(3);
  approximation.SetMinOrderV(3);
  approximation.SetMaxOrderV(3);
  approximation.SetCellFusionType(1);

  BLXBody_var last;
  double reported = -1.0;
  for (auto _ : state) {
    DRX_var<DRXSoftwareConfiguration> model = DRXAdopt(new DRXSoftwareConfiguration());
    DRXTopData topData(model);
    BLXITopologicalOperator_var op;
    if (FAILED(BLXCreateTopologicalOperator(IID_BLXISurfaceConversionOperator, op, factory, &topData)) || !op) {
      state.SkipWithError("operator not created");
      return;
    }
    auto* top = dynamic_cast<BLXTopOperator*>(op.get());
    auto* mapping = top ? dynamic_cast<BLXApproximationMappingParameters*>(
                              top->GetComponentParameters(BLXTopOperator::ApproximationMapping))
                        : nullptr;
    if (!mapping) {
      state.SkipWithError("no approximation mapping");
      return;
    }
    mapping->SetCellFusionType(1);
    BLXISurfaceConversionOperator_var conversion(op.get());
    conversion->SetPrepareSurfaces(input);
    op->SetApproximationParameters(approximation);
    if (op->Run() != 0) {
      DRX_var<DRXError> error = DRXAdopt(op->GetState());
      state.SkipWithError("run failed");
      return;
    }
    DestroyBLXBody(factory, last);
    op->GetResult(last);
    const DRXRawColldouble* list = conversion->GetDeviationList();
    reported = list && list->Size() == 1 ? (*list)[1] : -1.0;
    benchmark::DoNotOptimize(last.get());
  }

  double measured = -1.0;
  int shells = 0, faces = 0;
  if (const KorBtContainer* container = BLXGetBodyContainer(last))
    for (KorCgEntity* member : *container) {
      const auto* shell = dynamic_cast<const KorBrShell*>(member);
      if (!shell) continue;
      ++shells;
      for (std::size_t f = 0; f < shell->n_faces(); ++f, ++faces) {
        const KorCgSurface* s = shell->face(f)->geometry();
        const KorUVPar lo = s->uv_min(), hi = s->uv_max();
        for (int i = 0; i <= kConversionSamples; ++i)
          for (int j = 0; j <= kConversionSamples; ++j) {
            const Kor3dPoint p = s->position(KorUVPar(lo.u() + (hi.u() - lo.u()) * i / kConversionSamples,
                                                      lo.v() + (hi.v() - lo.v()) * j / kConversionSamples));
            measured = std::max(measured, p.distance(wave->position(KorUVPar(p.x(), p.y()))));
          }
      }
    }
  state.counters["shells"] = shells;
  state.counters["faces"] = faces;
  state.counters["deviation_reported"] = reported;
  state.counters["deviation_measured"] = measured;
  state.counters["tolerance"] = kConversionTolerance;
  DestroyBLXBody(factory, last);
}
BENCHMARK(BM_SurfaceConversionChessboard)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
