// Benchmark of the tri-tangent fillet kernel (one core): the rolling ball
// along the shared curved rib, 100 long, bicubic walls and top, at the
// default tolerance 1e-3 with G1 sections, and with G2 sections. The number
// of stations, the measured contact deviations and the skinning's deviation
// from the exact sections are reported as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBtFilletOperator.h"

namespace {
struct FilletRib {
  std::unique_ptr<KorBrShell> wall1, wall2, top;
  FilletRib() {
    KorBrShell *w1 = nullptr, *w2 = nullptr, *t = nullptr;
    KorBrTest_make_curved_rib(100.0, w1, w2, t);
    wall1.reset(w1);
    wall2.reset(w2);
    top.reset(t);
  }
};

void RunFillet(benchmark::State& state, int quality) {
  FilletRib rib;
  std::size_t stations = 0;
  double g0 = 0.0, g1 = 0.0, skin = 0.0;
  for (auto _ : state) {
    KorBtFilletOperator op(rib.wall1.get(), rib.wall2.get(), rib.top.get(), nullptr, 0.0, false, false, false);
    op.set_continuity_to_shell(0, quality);
    op.set_continuity_to_shell(1, quality);
    if (op.perform_operation().failed()) {
      state.SkipWithError("the fillet failed");
      break;
    }
    stations = op.stations().size();
    KorArray<double> values;
    op.get_deviation_values(values);
    g0 = std::max(values[0], values[2]);
    g1 = std::max(values[1], values[3]);
    skin = op.get_result_qualities().get_g0_deviation();
    benchmark::DoNotOptimize(op.fillet_surface());
  }
  state.counters["stations"] = static_cast<double>(stations);
  state.counters["contact_g0"] = g0;
  state.counters["contact_g1_rad"] = g1;
  state.counters["section_g0"] = skin;
}

void BM_TriTangentFilletG1(benchmark::State& state) {
  RunFillet(state, 2);
}
void BM_TriTangentFilletG2(benchmark::State& state) {
  RunFillet(state, 4);
}
BENCHMARK(BM_TriTangentFilletG1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriTangentFilletG2)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
