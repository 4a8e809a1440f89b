// Benchmarks of the pick context (one core): a point pick among 100 bicubic
// surfaces and 100 cubic curves, a control-point pick on a 100 x 100 control
// grid, and the update of a 20 x 20 surface's key-point mesh after a moved
// control point (timed with the control-point pick that carries it out;
// BM_ControlPointPick20x20 is that pick alone, so the update is the
// difference). Every iteration picks with another line.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMObject.h"
#include "KorDMPick.h"
#include "KorSbQrtBSpline.h"

namespace {

// A bicubic patch of n x n control points over [x0, x0 + size] x [y0, y0 + size]
// with a gentle wave in z.
KorCgSplineSurface* pick_bench_surface(int n, double x0, double y0, double size) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), static_cast<std::size_t>(n - 2), 1);
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      points.append(
          Kor3dPoint(x0 + size * i / (n - 1), y0 + size * j / (n - 1), 0.3 * std::sin(0.7 * i) * std::cos(0.5 * j)));
  return new KorCgSplineSurface(basis, basis, points, nullptr, true);
}

KorCgSplineCurve* pick_bench_curve(double x0, double y0) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 4, 1);
  KorArray<Kor3dPoint> points;
  for (int i = 0; i < 6; ++i) points.append(Kor3dPoint(x0 + 0.15 * i, y0 + 0.1 * (i % 2), 3.0));
  return new KorCgSplineCurve(basis, points);
}

template <class T>
KorDMObject* pick_bench_object(T* entity) {
  KorCgEntity* e = entity;
  return new KorDMObject(e, nullptr);
}

struct PickBenchScene {
  std::vector<std::unique_ptr<KorDMObject>> objects;
  std::unique_ptr<KorDMPick> pick = std::make_unique<KorDMPick>(nullptr);
  ~PickBenchScene() { pick.reset(); }
  KorDMObject* add(KorDMObject* object) {
    objects.emplace_back(object);
    pick->add_object(object, true);
    return object;
  }
};

void BM_PointPickAmongSurfacesAndCurves(benchmark::State& state) {
  PickBenchScene scene;
  // 10 x 10 surfaces of 1 x 1 in a grid of pitch 1.2; a curve over each.
  for (int a = 0; a < 10; ++a)
    for (int b = 0; b < 10; ++b) {
      scene.add(pick_bench_object(pick_bench_surface(4, 1.2 * a, 1.2 * b, 1.0)));
      scene.add(pick_bench_object(pick_bench_curve(1.2 * a + 0.1, 1.2 * b + 0.2)));
    }
  std::unique_ptr<KorDMPickPT> warm(
      scene.pick->pick_point(Kor3dLine(Kor3dPoint(0.5, 0.5, 10), Kor3dVector(0, 0, -1)), 0, nullptr, nullptr, nullptr));
  int k = 0;
  long hits = 0;
  for (auto _ : state) {
    const double x = 0.37 + 1.2 * (k % 10), y = 0.61 + 1.2 * ((k / 10) % 10);
    ++k;
    std::unique_ptr<KorDMPickPT> hit(scene.pick->pick_point(
        Kor3dLine(Kor3dPoint(x, y, 10), Kor3dVector(0.01, -0.02, -1)), 0, nullptr, nullptr, nullptr));
    hits += hit != nullptr;
    benchmark::DoNotOptimize(hit.get());
  }
  state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PointPickAmongSurfacesAndCurves)->Unit(benchmark::kMicrosecond);

void pick_bench_control_points(benchmark::State& state, int n) {
  PickBenchScene scene;
  KorDMObject* grid = scene.add(pick_bench_object(pick_bench_surface(n, 0.0, 0.0, 10.0)));
  const double cell = 10.0 / (n - 1);
  int k = 0;
  long hits = 0;
  for (auto _ : state) {
    const int i = (7 * k) % (n - 1), j = (13 * k) % (n - 1);
    ++k;
    const Kor3dPoint above((i + 0.3) * cell, (j + 0.6) * cell, 10.0);
    std::unique_ptr<KorDMPickKP> hit(
        scene.pick->pick_control_point(Kor3dLine(above, Kor3dVector(0, 0, -1)), 0, nullptr, nullptr, false, nullptr));
    hits += hit != nullptr && hit->get_object() == grid;
    benchmark::DoNotOptimize(hit.get());
  }
  state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_ControlPointPick100x100(benchmark::State& state) {
  pick_bench_control_points(state, 100);
}
BENCHMARK(BM_ControlPointPick100x100)->Unit(benchmark::kMicrosecond);

void BM_ControlPointPick20x20(benchmark::State& state) {
  pick_bench_control_points(state, 20);
}
BENCHMARK(BM_ControlPointPick20x20)->Unit(benchmark::kMicrosecond);

void BM_KeyPointMeshUpdateAfterMove20x20(benchmark::State& state) {
  PickBenchScene scene;
  KorDMObject* grid = scene.add(pick_bench_object(pick_bench_surface(20, 0.0, 0.0, 10.0)));
  auto* surface = dynamic_cast<KorCgSplineSurface*>(grid->get_working_entity());
  const double cell = 10.0 / 19;
  int k = 0;
  long hits = 0;
  for (auto _ : state) {
    const int i = (7 * k) % 19, j = (13 * k) % 19;
    ++k;
    Kor3dPoint p = surface->control_point(static_cast<std::size_t>(i), static_cast<std::size_t>(j));
    surface->set_control_point(static_cast<std::size_t>(i), static_cast<std::size_t>(j),
                               p + Kor3dVector(0, 0, (k % 2) ? 0.01 : -0.01));
    scene.pick->object_is_modified(grid, 0);
    const Kor3dPoint above((i + 0.3) * cell, (j + 0.6) * cell, 10.0);
    std::unique_ptr<KorDMPickKP> hit(
        scene.pick->pick_control_point(Kor3dLine(above, Kor3dVector(0, 0, -1)), 0, nullptr, nullptr, false, nullptr));
    hits += hit != nullptr;
    benchmark::DoNotOptimize(hit.get());
  }
  state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_KeyPointMeshUpdateAfterMove20x20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
