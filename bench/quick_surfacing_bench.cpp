// Benchmark of quick surfacing (one core): a 5 x 5 network of cubic isolines
// of a smooth bicubic wave covered with its 16 surfaces, from the intake of
// the curves through knots, connections, faces, the fitted surfaces, their
// continuity connections and the topology adjust passes, built with position
// and with tangent continuity. Every iteration
// hands the function a fresh copy of the network.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "KelCgDist.h"
#include "KorArray.h"
#include "KorCgSplineCurve.h"
#include "KorDMControl.h"
#include "KorDMFuncQuickSurfacing.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMParam.h"
#include "KorDMTopo.h"

namespace {

// Control net of a bicubic Bezier wave over [0, 4] x [0, 4].
Kor3dPoint qs_bench_net(int i, int j) {
  return Kor3dPoint(4.0 * i / 3.0, 4.0 * j / 3.0, 0.6 * std::sin(1.3 * i + 0.4) * std::cos(1.1 * j - 0.3));
}

// The cubic Bezier of one row of control points evaluated at t (de Casteljau).
Kor3dPoint qs_bench_blend(std::array<Kor3dPoint, 4> p, double t) {
  for (int level = 3; level > 0; --level)
    for (int k = 0; k < level; ++k) p[k] = p[k] * (1.0 - t) + p[k + 1] * t;
  return p[0];
}

// The isoline u = s (along v) or v = s (along u) of the wave: a cubic Bezier.
KorCgBezierCurve* qs_bench_isoline(bool along_v, double s) {
  KorArray<Kor3dPoint> points;
  for (int k = 0; k < 4; ++k) {
    std::array<Kor3dPoint, 4> row;
    for (int m = 0; m < 4; ++m) row[m] = along_v ? qs_bench_net(m, k) : qs_bench_net(k, m);
    points.append(qs_bench_blend(row, s));
  }
  return new KorCgBezierCurve(points);
}

// The largest gap along the shared edges: every edge sample of a surface
// that lies within 0.1 of another surface (edges on the outer border lie
// farther) is taken to its closest point there.
double qs_bench_largest_gap(const KorArray<KorDMObject*>& objects) {
  KorArray<const KorCgSurface*> surfaces;
  for (const KorDMObject* object : objects)
    if (const auto* surface = dynamic_cast<const KorCgSurface*>(object->get_working_entity())) surfaces.append(surface);
  double largest = 0.0;
  for (std::size_t a = 0; a < surfaces.size(); ++a)
    for (int edge = 0; edge < 4; ++edge)
      for (int k = 1; k < 8; ++k) {
        const double t = k / 8.0;
        const KorUVPar uv = edge == 0   ? KorUVPar(t, 0)
                            : edge == 1 ? KorUVPar(1, t)
                            : edge == 2 ? KorUVPar(t, 1)
                                        : KorUVPar(0, t);
        const Kor3dPoint p = surfaces[a]->position(uv);
        double nearest = 1e300;
        for (std::size_t b = 0; b < surfaces.size(); ++b) {
          KorUVPar foot;
          double distance = 0.0;
          if (b != a && KelCgSrfDistPt(surfaces[b], p, 1e-9, foot, distance).ok())
            nearest = std::min(nearest, distance);
        }
        if (nearest < 0.1) largest = std::max(largest, nearest);
      }
  return largest;
}

// The network surfaced with position (argument 0) or tangent (argument 1)
// continuity.
void BM_QuickSurfacing5x5Network(benchmark::State& state) {
  const bool tangent = state.range(0) != 0;
  KorDMControl control;
  KorDMModify modifier(control.get_proj_base());
  KorDMObjectSet objects(&control, 1, 1);
  objects.attach_to_modifier(&modifier, 1);
  // The topology joins and adjusts: position tolerance 1e-3, angle 0.01.
  modifier.get_topo(1)->set_parameter(KorDMParam::Topo(1, true, false, false, 1e-3, 0.01, 0.05, 0.01, 1e-3, 0.01, 0.05,
                                                       0.01, false, false, false, false, 28, 24, 11, 19));
  KorDMFuncQuickSurfacing function(10.0, 25.0, 0.01, 3, tangent);
  function.attach_modifier(&modifier);
  KorDMFuncQuickSurfacingParameter parameter;
  parameter.object_set = &objects;
  parameter.gap_tolerance = 0.05;
  function.set_parameter(parameter);
  for (auto _ : state) {
    KorArray<KorCgEntity*> network;
    for (int k = 0; k <= 4; ++k) {
      network.append(qs_bench_isoline(true, k / 4.0));
      network.append(qs_bench_isoline(false, k / 4.0));
    }
    function.set_selected_curves(network);
    benchmark::DoNotOptimize(function.get_new_surfaces().size());
  }
  state.counters["surfaces"] = static_cast<double>(function.get_new_surfaces().size());
  state.counters["faces"] = static_cast<double>(function.faces().size());
  state.counters["largest_gap"] = qs_bench_largest_gap(function.get_new_surfaces());
}
BENCHMARK(BM_QuickSurfacing5x5Network)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
