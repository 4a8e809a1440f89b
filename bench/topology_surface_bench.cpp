// Benchmarks of the topology manager's surface half (one core): entering 100
// clamped bicubic surfaces of 7 x 7 control points into a surface mesh (each
// run on a fresh topology whose curve mesh is built outside the timed part);
// the deep copy of that mesh with fresh adjusters; and one update of a 7 x 7
// bicubic's adjuster with rows 0 to 2 settled on all four sides.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "KorCgSplineSurface.h"
#include "KorDMObject.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjust.h"
#include "KorDMTopoAttribs.h"
#include "KorScMesh.h"

namespace {

constexpr int kSurfaces = 100;

KorCgSplineSurface* bench_bicubic(int k) {
  static const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 5, 1);
  KorArray<Kor3dPoint> pts;
  for (int j = 0; j < 7; ++j)
    for (int i = 0; i < 7; ++i)
      pts.append(Kor3dPoint(7.0 * (k % 10) + i, 7.0 * (k / 10) + j, 0.3 * std::sin(0.9 * i + 0.6 * j + k)));
  return new KorCgSplineSurface(basis, basis, pts, nullptr, true);
}

KorDMParam::Topo srf_bench_settings() {
  return KorDMParam::Topo(1, true, false, false, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, false, false, false,
                          false, 28, 24, 11, 19);
}

struct BenchSurfaces {
  BenchSurfaces() {
    for (int k = 0; k < kSurfaces; ++k) {
      KorCgEntity* entity = bench_bicubic(k);
      objects.push_back(new KorDMObject(entity, nullptr));
    }
  }
  ~BenchSurfaces() {
    for (KorDMObject* o : objects) o->delete_object(false);
  }
  std::vector<KorDMObject*> objects;
};

void BM_EnterHundredBicubicsIntoTheMesh(benchmark::State& state) {
  BenchSurfaces surfaces;
  for (auto _ : state) {
    state.PauseTiming();
    auto* topo = new KorDMTopo(14, nullptr);
    topo->set_parameter(srf_bench_settings());
    topo->connect_all(1, 1, 1, 1, nullptr);
    state.ResumeTiming();
    for (KorDMObject* o : surfaces.objects) topo->add_object(o, false);
    benchmark::DoNotOptimize(topo->surface_topo()->n_faces());
    state.PauseTiming();
    for (KorDMObject* o : surfaces.objects) topo->remove_object(o, false);
    topo->delete_object(false);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EnterHundredBicubicsIntoTheMesh)->Unit(benchmark::kMillisecond);

void BM_CopySurfaceMeshOfHundredBicubics(benchmark::State& state) {
  BenchSurfaces surfaces;
  auto* topo = new KorDMTopo(14, nullptr);
  topo->set_parameter(srf_bench_settings());
  topo->connect_all(1, 1, 1, 1, nullptr);
  for (KorDMObject* o : surfaces.objects) topo->add_object(o, false);
  for (auto _ : state) {
    KorScMesh* copy = nullptr;
    KorDMTopo::copy_srf_structure(topo->surface_topo(), copy, nullptr, 1);
    benchmark::DoNotOptimize(copy);
    state.PauseTiming();
    // Back to adjusters over the topology's own mesh before the copy goes.
    KorScMesh* again = nullptr;
    KorScMesh* original = topo->surface_topo();
    topo->surface_topo() = copy;
    KorDMTopo::copy_srf_structure(copy, again, nullptr, 1);
    delete original;
    topo->surface_topo() = again;
    delete copy;
    state.ResumeTiming();
  }
  for (KorDMObject* o : surfaces.objects) topo->remove_object(o, false);
  topo->delete_object(false);
}
BENCHMARK(BM_CopySurfaceMeshOfHundredBicubics)->Unit(benchmark::kMillisecond);

void BM_UpdateBicubicWithRowsOnFourSides(benchmark::State& state) {
  KorCgEntity* entity = bench_bicubic(0);
  auto* object = new KorDMObject(entity, nullptr);
  auto* topo = new KorDMTopo(14, nullptr);
  topo->set_parameter(srf_bench_settings());
  topo->connect_all(1, 1, 1, 1, nullptr);
  topo->add_object(object, false);
  const KorScFace* face = topo->surface_topo()->first_face();
  for (std::size_t s = 0; s < 4; ++s) {
    KorDMSrfCont& r = dynamic_cast<KorDMSrfContAttrib*>(face->edge(s)->attribute())->srf_cont();
    r.work_data.level_done1 = 3;
    for (int row = 0; row < 3; ++row) (void)r.get_crvs1(row, false);
    r.mod_info[0].active = true;  // the rows stay as the edge adjustment left them
  }
  KorDMTopoAdjust* adjuster = object->get_topo_adjuster();
  for (auto _ : state) benchmark::DoNotOptimize(adjuster->update_object(false));
  topo->remove_object(object, false);
  topo->delete_object(false);
  object->delete_object(false);
}
BENCHMARK(BM_UpdateBicubicWithRowsOnFourSides)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
