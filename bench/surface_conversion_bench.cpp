// Benchmark of the surface conversion on a shell of 16 faces: the bicubic
// 20 x 20 wave over [0, 10]^2 (KorBrTest_make_wave_shell) cut into 4 x 4
// faces sewn into one shell, converted as one chessboard at tolerance 1e-4
// through the operator factory (the component runtime loads the operator
// module; cell fusion type 1 comes from the operator's approximation
// mapping, so the board's cells become one surface): inputs and
// approximation parameters set, run, result body taken and disposed of. Two
// cases: the default restructuring (split into single segments) with the
// orders left free, so that the faces keep their geometry and are regrouped,
// fused and cut; and biquadratic cells without the split, a real
// approximation. Counters: the deviation the operator reports and one
// measured independently (every sampled result point's nearest-point
// distance from the wave, 21 x 21 per face; the search starts above the
// point's own x and y, which are the wave's parameters).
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

// The distance of p from the wave: Gauss-Newton steps from the wave point
// above p's own x and y.
double ConversionWaveDistance(const KorCgSplineSurface& wave, const Kor3dPoint& p) {
  const KorUVPar lo = wave.uv_min(), hi = wave.uv_max();
  KorUVPar uv(std::clamp(p.x(), lo.u(), hi.u()), std::clamp(p.y(), lo.v(), hi.v()));
  for (int it = 0; it < 8; ++it) {
    Kor3dPoint q;
    Kor3dVector su, sv;
    wave.evaluate(uv, &q, &su, &sv);
    const Kor3dVector r = p - q;
    const double a = su % su, b = su % sv, c = sv % sv, e = r % su, f = r % sv, det = a * c - b * b;
    if (!(det > 0.0)) break;
    uv = KorUVPar(std::clamp(uv.u() + (c * e - b * f) / det, lo.u(), hi.u()),
                  std::clamp(uv.v() + (a * f - b * e) / det, lo.v(), hi.v()));
  }
  return wave.position(uv).distance(p);
}

void BM_SurfaceConversionChessboard(benchmark::State& state) {
  std::unique_ptr<KorCgSplineSurface> wave(KorBrTest_make_wave_surface(20, 10.0, 0.87));
  DRXGeoFactory_var factory = DRXAdopt(new DRXGeoFactory());
  BLXBody_var input = BLXBodyFixtures::EntityBody(factory, KorBrTest_make_wave_shell(20, 10.0, kConversionCells));
  BLXApproximationParameters approximation;
  approximation.SetApproxEnabled(true);
  approximation.SetToleranceEnabled(true);
  approximation.SetTolerance(kConversionTolerance);
  if (state.range(1) > 0) {
    approximation.SetMinOrderU(static_cast<int>(state.range(1)));
    approximation.SetMaxOrderU(static_cast<int>(state.range(1)));
    approximation.SetMinOrderV(static_cast<int>(state.range(1)));
    approximation.SetMaxOrderV(static_cast<int>(state.range(1)));
  }
  state.SetLabel(state.range(0) == 1 ? "split, orders free" : "biquadratic, no split");
  approximation.SetCellFusionType(1);
  BLXCellRestructuringParameters cells;
  cells.SetRestructuringType(static_cast<int>(state.range(0)));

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
    op->SetCellRestructuringParameters(cells);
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
            measured = std::max(measured, ConversionWaveDistance(*wave, p));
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
BENCHMARK(BM_SurfaceConversionChessboard)->Args({1, 0})->Args({0, 3})->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
