// Benchmark of the move function's init (one core): the selection of a
// control point of the middle piece next to a shared edge, on a row of three
// bicubic 20 x 20 surfaces joined G2 by the modifier's topology, and the
// move table it builds (the picked surface, its neighbour across the edge)
// with the topology adjustment prepared. Every iteration is one set-up, init
// and exit of a dynamic move; the exit is not timed.
#include <benchmark/benchmark.h>

#include <vector>

#include "KorAssert.h"
#include "KorDMControl.h"
#include "KorDMFuncMove.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMParam.h"
#include "KorDMTopo.h"
#include "MoveTestSupport.h"

namespace {

// Reports while the benchmark runs (the counter "reports": an init that
// reports did not do its work).
int move_select_bench_reports = 0;
void move_select_bench_count(const char*, int) {
  ++move_select_bench_reports;
}

struct MoveSelectBenchRow {
  MoveSelectBenchRow() : objects(&control, 1, 1) {
    for (KorCgSplineSurface* surface : move_surface_row(20, 3)) {
      KorCgEntity* entity = surface;
      pieces.push_back(new KorDMObject(entity, nullptr));
      objects.add_object(pieces.back(), true, false);
    }
    objects.attach_to_modifier(&modifier, 1);
    move_join_g2(*modifier.get_topo(1));
    function.attach_modifier(&modifier);
    function.set_general_parameter(KorDMParam::Move(
        2, 1, 0, KorArray<bool>(3, false), KorArray<bool>(2, true), KorArray<int>(2, 3), false, 0.0, 0.0,
        Kor3dDirection::z_dir(), Kor3dPoint(), Kor3dDirection::z_dir(), 1.0, true, false, false, false, 1));
  }
  KorDMControl control;
  KorDMModify modifier{nullptr, nullptr, nullptr, nullptr};
  KorDMObjectSet objects;
  std::vector<KorDMObject*> pieces;
  KorDMFuncMove function;
};

void BM_MoveInitWithSelection(benchmark::State& state) {
  move_select_bench_reports = 0;
  const QrtAssertionHandler previous = qrt_assertion_handler;
  qrt_assertion_handler = &move_select_bench_count;
  {
    MoveSelectBenchRow row;
    // Control point (1, 10) of the middle piece, next to its shared edge x = 1.
    const auto* middle = static_cast<const KorCgSplineSurface*>(row.pieces[1]->get_working_entity());
    const Kor3dPoint p = middle->control_point(1, 10);
    const Kor3dLine line(p + Kor3dVector(0.0, 0.0, 10.0), Kor3dVector(0.0, 0.0, -1.0));
    std::size_t moved = 0;
    for (auto _ : state) {
      row.function.set_move_dynamic_init(line, KorArray<double>(2, 0.5), Kor3dDirection::x_dir(), 1.0, nullptr, 0, 1,
                                         row.pieces[1], 2, 0.01, KorDMFuncMove::EdgeInfos(), 3, 2);
      bool reinit = false, references = false;
      benchmark::DoNotOptimize(row.function.init(reinit, references));
      state.PauseTiming();
      moved = row.function.modified_infos() ? row.function.modified_infos()->size() : 0;
      row.function.exit();
      state.ResumeTiming();
    }
    state.counters["moved objects"] = static_cast<double>(moved);
  }
  qrt_assertion_handler = previous;
  state.counters["reports"] = move_select_bench_reports;
}
BENCHMARK(BM_MoveInitWithSelection)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
