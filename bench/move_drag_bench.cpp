// Benchmarks of one drag step of the move function through its modifier (one
// core): the function's doit with the topology adjustment after it, on the
// middle of a row of three 20 x 20 bicubic surfaces joined G2, on the centre
// of a 3 x 3 patchwork of 12 x 12 bicubic pieces joined G2 (where the
// continued falloff holds the seams by itself, and where the readjustment
// has to run: pieces with their own knots, a pick on a shared side), and on
// the middle of a chain of three cubic curves of seven control points joined
// G2.
// The session, the pick and the move table are made outside the timed loop;
// every iteration is one further step, alternating between two targets.
// The readjusted cases count the readjustment passes a step runs (none where
// the continued falloff keeps every shared side within the tolerances).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

#include "KorAssert.h"
#include "KorBrTestShapes.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestPatchworks.h"
#include "KorCgTestQuadrics.h"
#include "KorDMControl.h"
#include "KorDMFuncMove.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMOutput.h"
#include "KorDMParam.h"
#include "KorDMTopo.h"
#include "KorSbQrtBSpline.h"

namespace {

// Reports while a benchmark runs (the counter "reports": a step that reports
// did not do all its work).
int drag_bench_reports = 0;
void drag_bench_count(const char*, int) {
  ++drag_bench_reports;
}

struct DragBenchReports {
  DragBenchReports() {
    drag_bench_reports = 0;
    previous = qrt_assertion_handler;
    qrt_assertion_handler = &drag_bench_count;
  }
  ~DragBenchReports() { qrt_assertion_handler = previous; }
  DragBenchReports(const DragBenchReports&) = delete;
  DragBenchReports& operator=(const DragBenchReports&) = delete;
  QrtAssertionHandler previous;
};

// A modifier over three objects connected G2 by its topology, the move
// function dragging a key point of the middle one (law 3 with falloff).
struct DragBenchSession {
  DragBenchSession(const std::vector<KorCgEntity*>& entities, bool connected) : objects(&control, 1, 1) {
    for (KorCgEntity* entity : entities) {
      moved.push_back(new KorDMObject(entity, nullptr));
      objects.add_object(moved.back(), true, false);
    }
    objects.attach_to_modifier(&modifier, 1);
    modifier.get_topo(1)->set_parameter(KorDMParam::Topo(1, true, false, false, 1e-6, 1e-3, 0.05, 1e-3, 1e-6, 1e-3,
                                                         0.05, 1e-3, false, false, false, false, 28, 24, 11, 19));
    if (connected) modifier.get_topo(1)->connect_all(2, 2, 2, 1, nullptr);
    modifier.attach_dynamic_function(&function);
    function.set_general_parameter(KorDMParam::Move(
        2, 1, 0, KorArray<bool>(3, false), KorArray<bool>(2, true), KorArray<int>(2, 3), false, 0.0, 0.0,
        Kor3dDirection::z_dir(), Kor3dPoint(), Kor3dDirection::z_dir(), 5.0, true, false, false, false, 1));
  }
  bool start(const Kor3dPoint& at, std::size_t dragged = 1) {
    picked = at;
    function.set_move_dynamic_init(Kor3dLine(at + Kor3dVector(0, 0, 10), Kor3dVector(0, 0, -1)),
                                   KorArray<double>(2, 0.5), Kor3dDirection::y_dir(), 1.0, nullptr, 0, 1,
                                   moved[dragged], 0, 0.01, KorDMFuncMove::EdgeInfos(), 3, 2);
    return modifier.apply_dynamic_function_init(Kor3dDirection::z_dir(), output);
  }
  void run(benchmark::State& state, const Kor3dVector& drag) {
    DragBenchReports reports;
    int step = 0;
    for (auto _ : state) {
      function.set_move_dynamic_doit(picked + (++step % 2 ? drag : 0.5 * drag));
      benchmark::DoNotOptimize(modifier.apply_dynamic_function_doit(output));
    }
    state.counters["reports"] = drag_bench_reports;
    modifier.apply_dynamic_function_exit();
  }
  KorDMControl control;
  KorDMModify modifier;
  KorDMObjectSet objects;
  std::vector<KorDMObject*> moved;
  KorDMFuncMove function;
  KorDMOutput output;
  Kor3dPoint picked;
};

// The row joined G2 (argument 1), or the same three surfaces left apart (0:
// the drag step without the neighbours' adjustment).
void BM_MoveDoitSurfaceRow(benchmark::State& state) {
  const KorCgTestQuadraticGraph graph{0.2, 0.15, 0.1, 1.5, 0.5};
  std::vector<KorCgEntity*> pieces;
  for (int k = 0; k < 3; ++k) pieces.push_back(KorCgTest_make_graph_piece(graph, k, 0.0, 0.0, 20));
  DragBenchSession session(pieces, state.range(0) != 0);
  const auto* middle = static_cast<const KorCgSplineSurface*>(session.moved[1]->get_working_entity());
  if (!session.start(middle->control_point(1, 10))) {
    state.SkipWithError("no drag");
    return;
  }
  session.run(state, Kor3dVector(0.01, 0.0, 0.04));
}
BENCHMARK(BM_MoveDoitSurfaceRow)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// A 3 x 3 patchwork of 12 x 12-pole bicubic pieces cut exactly (by
// blossoming) from one bicubic polynomial graph, joined G2; a control point
// of the centre piece next to its shared edge at u-max is dragged (the step
// readjusts every neighbour and passes the fold guard).
std::vector<KorCgEntity*> drag_bench_patchwork() {
  const int n = 12, p = 3;
  auto blossoms = [&](int i, double start) {
    double e[4] = {1.0, 0.0, 0.0, 0.0};
    for (int k = 1; k <= p; ++k) {
      const double x = start + std::clamp((i + k - p) / static_cast<double>(n - p), 0.0, 1.0);
      for (int m = p; m >= 1; --m) e[m] += e[m - 1] * x;
    }
    return std::array<double, 4>{e[0], e[1] / 3.0, e[2] / 3.0, e[3]};
  };
  const double c[4][4] = {
      {0.0, 0.05, 0.08, -0.01}, {0.04, 0.06, -0.02, 0.0}, {0.1, 0.01, 0.0, 0.0}, {-0.02, 0.0, 0.0, 0.0}};
  const KorSbQrtBSpline basis(p, KorInterval(0.0, 1.0), static_cast<std::size_t>(n - p + 1), 1);
  std::vector<KorCgEntity*> pieces;
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) {
      KorArray<Kor3dPoint> points;
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          const auto x = blossoms(i, col), y = blossoms(j, r);
          double z = 0.0;
          for (int a = 0; a <= 3; ++a)
            for (int b = 0; b <= 3; ++b) z += c[a][b] * x[a] * y[b];
          points.append(Kor3dPoint(x[1], y[1], z));
        }
      pieces.push_back(new KorCgSplineSurface(basis, basis, points, nullptr, true));
    }
  return pieces;
}

void BM_MoveDoitPatchwork3x3(benchmark::State& state) {
  DragBenchSession session(drag_bench_patchwork(), true);
  const auto* centre = static_cast<const KorCgSplineSurface*>(session.moved[4]->get_working_entity());
  if (!session.start(centre->control_point(10, 6), 4)) {
    state.SkipWithError("no drag");
    return;
  }
  session.run(state, Kor3dVector(0.0, 0.0, 0.02));
  state.counters["cut_back"] = session.function.cut_back_steps();
}
BENCHMARK(BM_MoveDoitPatchwork3x3)->Unit(benchmark::kMillisecond);

// Steps with the readjustment: argument 0, the generator's jittered 3 x 3
// grid of 12 x 12-pole bicubic pieces, each with its own knots, a control
// point of the centre piece four rows from a shared side dragged (the
// continued falloff carries the skewed seams, the neighbours' nets cut finer
// along them, and the step needs no pass); argument 2, the same grid
// dragged five times as far (a tenth of a piece's size: a pass closes the
// residual the falloff leaves); argument 1, the exact patchwork above with a
// control point on the centre piece's shared side (the pick continues into
// the neighbour, and the seams hold as measured).
void BM_MoveDoitPatchwork3x3Readjusted(benchmark::State& state) {
  const bool mixed = state.range(0) != 1;
  std::vector<KorCgEntity*> pieces;
  double size = 1.0;
  if (mixed) {
    KorCgTestPatchworkOptions options;
    options.max_degree = 3;
    options.poles = 12;
    KorCgTestPatchwork patchwork = KorCgTest_make_grid_patchwork(7, 3, options);
    size = patchwork.size;
    for (KorCgSplineSurface* piece : patchwork.pieces) pieces.push_back(piece);
  } else {
    pieces = drag_bench_patchwork();
  }
  DragBenchSession session(pieces, true);
  const auto* centre = static_cast<const KorCgSplineSurface*>(session.moved[4]->get_working_entity());
  if (!session.start(mixed ? centre->control_point(8, 6) : centre->control_point(11, 6), 4)) {
    state.SkipWithError("no drag");
    return;
  }
  session.run(state, Kor3dVector(0.0, 0.0, (state.range(0) == 2 ? 0.1 : 0.02) * size));
  state.counters["cut_back"] = session.function.cut_back_steps();
  state.counters["continued"] = static_cast<double>(session.function.continued_neighbours().size());
  // Readjustment passes per step, and those that answered false.
  state.counters["passes"] =
      benchmark::Counter(session.function.readjustment_passes(), benchmark::Counter::kAvgIterations);
  state.counters["passes_false"] =
      benchmark::Counter(session.function.readjustment_passes(true), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MoveDoitPatchwork3x3Readjusted)->Arg(0)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MoveDoitCurveChain(benchmark::State& state) {
  std::vector<KorCgEntity*> pieces;
  for (KorCgCurve* piece : KorBrTest_make_cubic_chain(3)) pieces.push_back(piece);
  DragBenchSession session(pieces, true);
  const auto* middle = static_cast<const KorCgSplineCurve*>(session.moved[1]->get_working_entity());
  if (!session.start(middle->control_point(3))) {
    state.SkipWithError("no drag");
    return;
  }
  session.run(state, Kor3dVector(0.2, 0.3, -0.1));
}
BENCHMARK(BM_MoveDoitCurveChain)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
