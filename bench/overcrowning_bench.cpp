// Benchmark of the overcrowning operator on a shell of 4 x 4 bicubic faces
// (the wave of the shared test shapes over [0, 10]^2, 16 poles, cut into
// 4 x 4 faces) over a flat reference patch, with three crowning vectors: the
// whole road of an outside caller, the operator created through the operator
// factory for a new model, inputs set, run, result body taken and disposed
// of. Counter: the lift measured at the middle vector's position on the
// result (the corner of four faces there), to be compared with its length.
#include <benchmark/benchmark.h>

#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXIOvercrowningOperator.h"
#include "BLXKorBody.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorCgSplineSurface.h"
#include "KorSbQrtBSpline.h"

namespace {
constexpr double kOvercrowningSize = 10.0;

BLXBody_var OvercrowningBenchShell(DRXGeoFactory* factory) {
  KorBtContainer* container = new KorBtContainer;
  container->add_member(KorBrTest_make_wave_shell(16, kOvercrowningSize, 4));
  DRXGeoFactory_var f(factory);
  BLXBody_var body;
  if (FAILED(BLXCreateBodyFromContainer(f, container, body))) return BLXBody_var();
  return body;
}

BLXBody_var OvercrowningBenchReference(DRXGeoFactory* factory) {
  const KorSbQrtBSpline basis(1, KorInterval(0.0, 1.0), 2, 1);
  const double s = kOvercrowningSize;
  const KorArray<Kor3dPoint> corners{{0, 0, 0}, {s, 0, 0}, {0, s, 0}, {s, s, 0}};
  return BLXBodyFixtures::ShellBody(factory,
                                    new KorBrFace(new KorCgSplineSurface(basis, basis, corners, nullptr, true), true));
}

void BM_OvercrowningOperatorShellOfSixteenFacesThreeVectors(benchmark::State& state) {
  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  BLXBody_var shell = OvercrowningBenchShell(factory);
  BLXBody_var reference = OvercrowningBenchReference(factory);
  DRXListValBLXBody_var objects;
  objects.Append(shell);
  DRXListValDRXMathPoint positions;
  positions.Append(DRXMathPoint(2.5, 2.5, 0));
  positions.Append(DRXMathPoint(5.0, 5.0, 0));
  positions.Append(DRXMathPoint(7.5, 6.0, 0));
  DRXListValDRXMathVector vectors;
  vectors.Append(DRXMathVector(0, 0, 0.5));
  vectors.Append(DRXMathVector(0, 0, 1.0));
  vectors.Append(DRXMathVector(0, 0, -0.4));
  const KorBrShell* input = KorBrShell::cast(BLXGetBodyContainer(shell)->member(0));
  // Face 5 covers [2.5, 5]^2 (faces in rows, x = u, y = v): (5, 5) is its corner.
  const double before = input->face(5)->position(KorUVPar(5.0, 5.0)).z();
  double lift = 0.0;
  int failures = 0;
  for (auto _ : state) {
    DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
    DRXTopData topData(configuration);
    DRXGeoFactory_var f(factory.get());
    BLXITopologicalOperator_var op;
    if (FAILED(BLXCreateTopologicalOperator(IID_BLXIOvercrowningOperator, op, f, &topData))) {
      state.SkipWithError("the overcrowning operator cannot be created");
      return;
    }
    BLXIOvercrowningOperator_var crown(op.get());
    crown->SetObjects(objects);
    crown->SetReference(reference);
    crown->SetCrowningPositions(positions);
    crown->SetCrowningVectors(vectors);
    if (op->Run() != 0) ++failures;
    BLXBody_var result;
    if (SUCCEEDED(op->GetResult(result)) && result) {
      const KorBtContainer* container = BLXGetBodyContainer(result);
      const KorBrShell* crowned = container ? KorBrShell::cast(container->member(0)) : nullptr;
      if (crowned && crowned->n_faces() == 16) lift = crowned->face(5)->position(KorUVPar(5.0, 5.0)).z() - before;
      factory->Remove(result);
    }
  }
  state.counters["lift_at_middle_vector"] = lift;
  state.counters["failed_runs"] = failures;
}
BENCHMARK(BM_OvercrowningOperatorShellOfSixteenFacesThreeVectors)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
