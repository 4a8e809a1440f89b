// Shell assembly and orientation: 400 faces cut from the bicubic wave (20 x
// 20 cells of its parameter box), shuffled with a fixed seed, each in a shell
// of its own, sewn into one shell by the kernel reassembly; and invert code 1
// (orientation like a reference face) on that shell with every other face
// turned.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "KorBr.h"
#include "KorBrContainer.h"
#include "KorBrTestShapes.h"
#include "KorBtShellReassemblyOperator.h"
#include "KorCgSplineSurface.h"
#include "KorInvert.h"

namespace {
// Cells along each parameter direction, so a wave yields 20 x 20 = 400 faces, the number the
// benchmark names state.
constexpr int kCells = 20;

// The caller owns the shells. Each one holds a trimmed clone, so the wave itself can go when this
// returns.
std::vector<std::unique_ptr<KorBrShell>> WaveShells() {
  std::unique_ptr<KorCgSplineSurface> wave(KorBrTest_make_wave_surface());
  const KorUVPar lo = wave->uv_min(), hi = wave->uv_max();
  std::vector<std::unique_ptr<KorBrShell>> shells;
  for (int i = 0; i < kCells; ++i)
    for (int j = 0; j < kCells; ++j) {
      KorCgSurface* piece = wave->clone();
      const double du = (hi.u() - lo.u()) / kCells, dv = (hi.v() - lo.v()) / kCells;
      // Both bounds are computed from lo, not accumulated, so the end of cell i and the start of
      // cell i + 1 come from the same expression and neighbours meet exactly. With a box from 0 to
      // 10, du is 0.5 and i = 3 covers 1.5 to 2.0.
      piece->trim_extend(KorInterval(lo.u() + i * du, lo.u() + (i + 1) * du),
                         KorInterval(lo.v() + j * dv, lo.v() + (j + 1) * dv));
      shells.emplace_back(KorBrTest_make_shell(new KorBrFace(piece, true)));
    }
  // The constant seed gives both benchmarks the same shell order on every call.
  std::mt19937 random(29);
  std::shuffle(shells.begin(), shells.end(), random);
  return shells;
}

void BM_SewFourHundredWaveFaces(benchmark::State& state) {
  const auto shells = WaveShells();
  std::size_t faces = 0;
  for (auto _ : state) {
    // Made anew per iteration, so construction and adding the shells are timed too.
    KorBtShellReassemblyOperator op(nullptr, false, false, 3, 1e-6, true);
    op.set_refuse_non_manifold(true);
    op.set_use_only_boundary_edges(true);
    for (const auto& s : shells) op.add_shell(s.get());
    const KorResult r = op.perform_operation();
    // SkipWithError does not leave the loop body, so the next line still runs and has to cope with
    // an empty list.
    if (r.failed() || op.get_result_shells().size() != 1) state.SkipWithError("not one shell");
    faces = op.get_result_shells().empty() ? 0 : op.get_result_shells()[0]->n_faces();
    benchmark::DoNotOptimize(faces);
  }
  state.counters["faces"] = static_cast<double>(faces);
}
BENCHMARK(BM_SewFourHundredWaveFaces)->Unit(benchmark::kMillisecond);

void BM_OrientFourHundredFacesLikeAReference(benchmark::State& state) {
  const auto shells = WaveShells();
  // Sewn once, ahead of the loop, so only the inversion is timed.
  KorBtShellReassemblyOperator op(nullptr, false, false, 3, 1e-6, true);
  for (const auto& s : shells) op.add_shell(s.get());
  if (op.perform_operation().failed() || op.get_result_shells().size() != 1) {
    state.SkipWithError("not one shell");
    return;
  }
  KorBtContainer input;
  KorBrShell* shell = op.get_result_shells()[0];
  input.add_member(shell);
  // Turns faces 0, 2, 4 and so on; face 1, the reference below, keeps its orientation.
  for (std::size_t f = 0; f < shell->n_faces(); f += 2)
    shell->face(f)->set_reversed_to_shell_normal(!shell->face(f)->reversed_to_shell_normal());
  KorArray<KorBrContainer*> inputs;
  inputs.append(&input);
  for (auto _ : state) {
    bool ok = false;
    KorInvert invert(1, shell->face(1), 1e-6, ok);
    KorArray<KorObject*> results;
    if (invert.make_result(inputs, results).failed()) state.SkipWithError("no result");
    // The results belong to the caller, and freeing them counts in the measured time.
    for (KorObject* r : results) delete r;
    benchmark::DoNotOptimize(invert.get_changed_entity_count());
  }
  // The shell came from op's result list, so it is taken out before input is destroyed.
  input.remove_member(shell);
}
BENCHMARK(BM_OrientFourHundredFacesLikeAReference)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
