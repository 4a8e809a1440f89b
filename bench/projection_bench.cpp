// Benchmarks of the projection base (one core): the control net of a 20 x 20
// bicubic surface projected onto a scan mesh of 100,352 triangles (the first
// call with the search structures built, then later calls), the deviation of
// that surface from the scan (first and later calls), one point
// projected onto 100 bicubic surfaces, and the box triangulation of 100,000
// scan points. Fixed seeds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "KorCgSplineSurface.h"
#include "KorDMObject.h"
#include "KorDMParam.h"
#include "KorDMProjBase.h"
#include "KorDMProjDiagOptions.h"
#include "KorScElements.h"
#include "KorScMesh.h"
#include "KorScScan.h"
#include "KorStMeshBoxTriangulationOperator.h"

namespace {

// The scan mesh, the spline control points and the random point cloud all take z from this one
// function, so a surface built with a small lift stays close to the scan. Changing it changes the
// workload of every benchmark below.
double bench_height(double x, double y) {
  return 0.6 * std::sin(0.4 * x) * std::cos(0.3 * y);
}

// A scan mesh of (n + 1)^2 vertices over [0, 10]^2, two triangles a cell.
KorScMesh* bench_scan_mesh(int n) {
  auto* mesh = new KorScMesh1();
  std::vector<KorScVertex*> v;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const double x = 10.0 * i / n, y = 10.0 * j / n;
      // Vertices are stored row by row with i running fastest, so grid point (i, j) sits at v[(n +
      // 1) * j + i]. The face loop below relies on this order.
      v.push_back(mesh->create_vertex(Kor3dPoint(x, y, bench_height(x, y))));
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      KorScVertex* a = v[(n + 1) * j + i];
      KorScVertex* b = v[(n + 1) * j + i + 1];
      KorScVertex* c = v[(n + 1) * (j + 1) + i + 1];
      KorScVertex* d = v[(n + 1) * (j + 1) + i];
      // Both triangles share the diagonal a-c and run counterclockwise seen from +z, so their
      // normals agree. With n = 224 this gives 2 * 224 * 224 = 100,352 triangles.
      mesh->create_face(KorArray<KorScVertex*>{a, b, c});
      mesh->create_face(KorArray<KorScVertex*>{a, c, d});
    }
  return mesh;
}

// A bicubic surface of n x n control points over [x0, x0 + size]^2 above the scan.
KorCgSplineSurface* bench_surface(int n, double x0, double y0, double size, double lift) {
  // n - 2 distinct knots bound n - 3 cubic segments, which need n coefficients: n = 20 gives 18
  // knots, 17 segments and 20 control points per direction. n must be at least 4, the case of a
  // single segment.
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), n - 2, 1);
  KorArray<Kor3dPoint> pts;
  for (std::size_t j = 0; j < basis.n_coeff(); ++j)
    for (std::size_t i = 0; i < basis.n_coeff(); ++i) {
      // The wave height is set on the control points, not on the surface, so the surface follows
      // the wave only approximately.
      const double x = x0 + size * i / (basis.n_coeff() - 1.0), y = y0 + size * j / (basis.n_coeff() - 1.0);
      pts.append(Kor3dPoint(x, y, lift + bench_height(x, y)));
    }
  return new KorCgSplineSurface(basis, basis, pts, nullptr, true);
}

// Only the type varies. The other settings are fixed here so that the projection benchmarks run
// under the same conditions.
KorDMParam::Proj bench_record(int type) {
  return KorDMParam::Proj(type, false, false, 50.0, 0.0, true, false, false, 2, 7, 1, 5, Kor3dDirection::z_dir());
}

struct BenchScanScene {
  KorDMObject* scan;
  KorDMObject* surface;
  BenchScanScene() {
    KorCgEntity* mesh = bench_scan_mesh(224);
    scan = new KorDMObject(mesh, nullptr);
    // The control net spans 0.5 to 9.5 in x and y, inside the scan's 0 to 10, so each control
    // point has scan below it even at the border.
    KorCgEntity* s = bench_surface(20, 0.5, 0.5, 9.0, 0.3);
    surface = new KorDMObject(s, nullptr);
  }
  ~BenchScanScene() {
    scan->delete_object(false);
    surface->delete_object(false);
  }
};

void BM_ControlNetOntoScanFirstCall(benchmark::State& state) {
  BenchScanScene scene;
  for (auto _ : state) {
    // A new base in each iteration has no search structures yet, so building them is part of every
    // measured call. Making the base and adding and removing the scan are timed as well.
    KorDMProjBase base(nullptr);
    base.set_parameter(bench_record(2));
    base.add_proj_object(scene.scan, true);
    benchmark::DoNotOptimize(base.project_object(scene.surface, KorDMProjDiagOptions(), nullptr));
    base.remove_proj_object(scene.scan, true);
  }
}
BENCHMARK(BM_ControlNetOntoScanFirstCall)->Unit(benchmark::kMillisecond);

void BM_ControlNetOntoScanLaterCalls(benchmark::State& state) {
  BenchScanScene scene;
  // Declared after the scene, so it is destroyed first, while the scan and surface objects still
  // exist.
  KorDMProjBase base(nullptr);
  base.set_parameter(bench_record(2));
  base.add_proj_object(scene.scan, true);
  // This untimed call builds the search structures, which leaves only the repeated projection in
  // the loop.
  base.project_object(scene.surface, KorDMProjDiagOptions(), nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(base.project_object(scene.surface, KorDMProjDiagOptions(), nullptr));
  base.remove_proj_object(scene.scan, true);
}
BENCHMARK(BM_ControlNetOntoScanLaterCalls)->Unit(benchmark::kMillisecond);

// The deviation of the 20 x 20 surface from the scan, sampled on a 20 x 20
// tessellation grid (441 samples): the first call tessellates and builds the
// search structures, later calls only search.
KorDMProjDiagOptions bench_deviation_options() {
  KorDMProjDiagOptions options;
  options.flags[0] = true;
  options.flags[1] = true;
  options.discretization = 20;
  return options;
}

void BM_DeviationFromScanFirstCall(benchmark::State& state) {
  BenchScanScene scene;
  for (auto _ : state) {
    KorDMProjBase base(nullptr);
    base.set_parameter(bench_record(2));
    base.add_proj_object(scene.scan, true);
    benchmark::DoNotOptimize(base.compute_deviation(scene.surface, bench_deviation_options()));
    base.remove_proj_object(scene.scan, true);
    state.PauseTiming();
    // Drops the deviation result kept on the surface, so that the next iteration tessellates again
    // instead of reusing it. The clock is stopped because this is cleanup.
    scene.surface->delete_proj_diag();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DeviationFromScanFirstCall)->Unit(benchmark::kMillisecond);

void BM_DeviationFromScanLaterCalls(benchmark::State& state) {
  BenchScanScene scene;
  KorDMProjBase base(nullptr);
  base.set_parameter(bench_record(2));
  base.add_proj_object(scene.scan, true);
  const KorDMProjDiagOptions options = bench_deviation_options();
  base.compute_deviation(scene.surface, options);
  for (auto _ : state) benchmark::DoNotOptimize(base.compute_deviation(scene.surface, options));
  base.remove_proj_object(scene.scan, true);
}
BENCHMARK(BM_DeviationFromScanLaterCalls)->Unit(benchmark::kMillisecond);

void BM_ProjectPointOntoHundredSurfaces(benchmark::State& state) {
  std::vector<KorDMObject*> objects;
  KorDMProjBase base(nullptr);
  base.set_parameter(bench_record(2));
  for (int gx = 0; gx < 10; ++gx)
    for (int gy = 0; gy < 10; ++gy) {
      // Patches 10 wide at a pitch of 12 leave gaps of 2 between neighbours. The last one ends at
      // 12 * 9 + 10 = 118, the upper limit of the query range below.
      KorCgEntity* s = bench_surface(8, 12.0 * gx, 12.0 * gy, 10.0, 0.0);
      objects.push_back(new KorDMObject(s, nullptr));
      base.add_proj_object(objects.back(), true);
    }
  std::mt19937 random(5u);
  std::uniform_real_distribution<double> xy(0.0, 118.0), z(-1.0, 3.0);
  std::vector<Kor3dPoint> queries;
  for (int k = 0; k < 256; ++k) queries.push_back(Kor3dPoint(xy(random), xy(random), z(random)));
  std::size_t q = 0;
  Kor3dPoint result;
  // The queries are drawn before the timing and reused in a cycle: after index 255 comes 0 again.
  // The time is thus an average over many places, both over patches and over gaps.
  for (auto _ : state) benchmark::DoNotOptimize(base.project_point(queries[q++ % queries.size()], result));
  for (KorDMObject* o : objects) {
    base.remove_proj_object(o, true);
    o->delete_object(false);
  }
}
BENCHMARK(BM_ProjectPointOntoHundredSurfaces)->Unit(benchmark::kMicrosecond);

void BM_MeshBoxOfHundredThousandPoints(benchmark::State& state) {
  std::mt19937 random(3u);
  std::uniform_real_distribution<double> unit(0.0, 10.0);
  KorArray<Kor3dPoint> points;
  for (int k = 0; k < 100000; ++k) {
    const double x = unit(random), y = unit(random);
    points.append(Kor3dPoint(x, y, bench_height(x, y)));
  }
  for (auto _ : state) {
    state.PauseTiming();
    // Each iteration gets its own scan, filled from the same points while the clock is stopped, so
    // only the operator's set-up and run are measured.
    auto scan = std::make_unique<KorScScan>();
    scan->add_scan_line(points);
    state.ResumeTiming();
    KorStMeshBoxTriangulationOperator op(scan.get());
    op.set_tolerance_type(0, 10.0, 0.0);
    op.set_box_type(1, 0, Kor3dVector(1, 1, 1));
    benchmark::DoNotOptimize(op.perform_operation());
    state.PauseTiming();
    // Frees the scan while the clock is stopped. Left to the end of the loop body, its destruction
    // would be timed.
    scan.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MeshBoxOfHundredThousandPoints)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
