// Benchmarks of the analyses: the silhouettes of the bicubic 20 x 20 wave
// for three horizontal view directions (tracing, chaining, merging and
// orientation of the border computation, approximation off), and the
// head-impact and flat-region (kernel type 0) analyses of a 100,000-vertex
// mesh of a sphere.
#include <benchmark/benchmark.h>

#include <memory>

#include "BLXApproximationParameters.h"
#include "BLXShadowBorderComputation.h"
#include "BLXShadowBorderParameters.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorBrWire.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestQuadrics.h"
#include "KorGtFlatRegionOperator.h"
#include "KorGtHeadImpactOperator.h"
#include "KorGtOperatorResultQualities.h"
#include "KorScMesh.h"
#include "ScTesselationFactory.h"

namespace {
void BM_WaveSilhouettesThreeDirections(benchmark::State& state) {
  // The face stays owned here and is only lent to the computation through entities, so it serves
  // all iterations.
  std::unique_ptr<KorBrFace> face(new KorBrFace(KorBrTest_make_wave_surface(20, 10.0, 0.87), true));
  KorArray<KorCgEntity*> entities{face.get()};
  KorArray<int> signs{1};
  DRXMathVector x(1, 0, 0), y(0, 1, 0), xy(1, 1, 0);
  DRXListPtrDRXMathVector directions;
  // The list receives the addresses of the local vectors, which must therefore live as long as the
  // list is used.
  directions.Append(&x);
  directions.Append(&y);
  directions.Append(&xy);
  DRXRawColldouble drafts;
  // One draft value of 0 is appended for each of the three directions, so a further direction
  // needs a further entry.
  for (int i = 0; i < 3; ++i) drafts.Append(0.0);
  BLXApproximationParameters approximation;
  BLXShadowBorderParameters parameters;
  std::size_t wiresMade = 0;
  for (auto _ : state) {
    KorArray<KorBrWire*> wires;
    KorArray<double> deviations;
    KorArray<Kor3dPoint> positions;
    KorGtOperatorResultQualities qualities;
    ComputeShadowBorderWires(entities, &directions, &drafts, 0.01, 0.1, 0, approximation, parameters, signs, wires,
                             deviations, positions, qualities, nullptr, nullptr);
    // Overwritten in each iteration, so the counter shows the wire count of the last run and not a
    // sum.
    wiresMade = wires.size();
    // The wires are the caller's to delete, and doing it here adds their release to the measured
    // time.
    for (KorBrWire* w : wires) delete w;
  }
  state.counters["wires"] = static_cast<double>(wiresMade);
}
BENCHMARK(BM_WaveSilhouettesThreeDirections)->Unit(benchmark::kMillisecond);

struct SphereMesh {
  // The mesh is made from the face, and declaring it second means it is destroyed first.
  std::unique_ptr<KorBrFace> face;
  std::unique_ptr<KorScMesh> mesh;
  SphereMesh() {
    face.reset(new KorBrFace(KorCgTest_make_sphere(Kor3dPoint(), 100.0), true));
    ScTesselationFactory tessellator;
    // 315 times 315 is 99,225, which brings the mesh close to 100,000 vertices; the benchmarks
    // report the actual number as a counter. Both settings have to precede the tessellation call.
    tessellator.set_tesselation_by_isoparameter(315, 315);
    tessellator.set_normal_generation(true);
    mesh.reset(tessellator.tesselate_as_mesh(face.get()));
  }
};

void BM_HeadImpact100kVertices(benchmark::State& state) {
  SphereMesh sphere;
  for (auto _ : state) {
    // A new operator in each iteration keeps results of an earlier run out of the timing, while
    // the sphere and its mesh are built once before the loop.
    KorGtHeadImpactOperator op;
    op.set_ball_radius(80.0);
    op.add_input_surface(sphere.face.get(), sphere.mesh.get(), false);
    benchmark::DoNotOptimize(op.perform_operation());
  }
  state.counters["vertices"] = static_cast<double>(sphere.mesh->n_vertices());
}
BENCHMARK(BM_HeadImpact100kVertices)->Unit(benchmark::kMillisecond);

void BM_FlatRegionType0On100kVertices(benchmark::State& state) {
  SphereMesh sphere;
  for (auto _ : state) {
    // The argument 0 selects the kernel type, and setting up the operator is timed along with the
    // analysis.
    KorGtFlatRegionOperator op(0);
    op.set_ball_radius(10.0);
    op.set_curvature_radius(0.1);
    op.add_input_surface(sphere.face.get(), sphere.mesh.get());
    benchmark::DoNotOptimize(op.perform_operation());
  }
  state.counters["vertices"] = static_cast<double>(sphere.mesh->n_vertices());
}
BENCHMARK(BM_FlatRegionType0On100kVertices)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
