// Benchmark of the surface generation over 50 curve bodies through the
// operator factory (the component runtime loads the operator module): each
// body holds one cubic Bezier curve of a family of waves across [0, 20] x
// [0, 49], nearly planar; an automatic patch of order 4 in the Bezier form
// with the plane fitted by the engine. Each iteration creates the operator,
// sets the inputs, runs it and takes the result body (disposed of in the
// next). Counter: the largest distance of the result's corners from the
// plane z = 0.05 * y / 49 around which the curves lie (the fitted plane's
// tilt), for a look at the result.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXISurfaceGenerationOperator.h"
#include "BLXKorBody.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrFace.h"
#include "KorCgSplineCurve.h"

namespace {
constexpr int kCurves = 50;

void BM_SurfaceGenerationOver50Curves(benchmark::State& state) {
  DRXGeoFactory_var factory = DRXAdopt(new DRXGeoFactory());
  DRXListValBLXBody_var bodies;
  for (int i = 0; i < kCurves; ++i) {
    const double y = i, z = 0.05 * y / (kCurves - 1);
    const double w = 0.3 * std::sin(0.7 * i);
    bodies.Append(
        BLXBodyFixtures::EntityBody(factory, new KorCgBezierCurve({Kor3dPoint(0, y, z), Kor3dPoint(7, y + w, z),
                                                                   Kor3dPoint(13, y - w, z), Kor3dPoint(20, y, z)})));
  }
  BLXBody_var last;
  for (auto _ : state) {
    DRX_var<DRXSoftwareConfiguration> model = DRXAdopt(new DRXSoftwareConfiguration());
    DRXTopData topData(model);
    BLXITopologicalOperator_var op;
    if (FAILED(BLXCreateTopologicalOperator(IID_BLXISurfaceGenerationOperator, op, factory, &topData)) || !op) {
      state.SkipWithError("operator not created");
      return;
    }
    BLXISurfaceGenerationOperator_var generation(op.get());
    generation->SetObjects(bodies);
    generation->SetSurfaceType(BLXISurfaceGenerationOperator::Bezier);
    generation->SetOrder(4);
    if (op->Run() != 0) {
      state.SkipWithError("run failed");
      return;
    }
    DestroyBLXBody(factory, last);
    op->GetResult(last);
    benchmark::DoNotOptimize(last.get());
  }
  const KorBrFace* face = BLXGetBodyFirstFace(last);
  double offPlane = -1.0;
  if (face) {
    offPlane = 0.0;
    const KorUVPar lo = face->uv_min(), hi = face->uv_max();
    for (const KorUVPar& uv : {lo, hi, KorUVPar(lo.u(), hi.v()), KorUVPar(hi.u(), lo.v())}) {
      const Kor3dPoint p = face->position(uv);
      offPlane = std::max(offPlane, std::fabs(p.z() - 0.05 * p.y() / (kCurves - 1)));
    }
  }
  state.counters["corner_off_plane"] = offPlane;
  DestroyBLXBody(factory, last);
}
BENCHMARK(BM_SurfaceGenerationOver50Curves)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
