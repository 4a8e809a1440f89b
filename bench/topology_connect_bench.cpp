// Benchmarks of connecting surfaces (one core): connect_all(2, 2, 2, 1) on a
// 10 x 10 patchwork of bicubic pieces of one smooth surface (the topology is
// built and filled outside the timed part), the matching of one shared edge,
// and the neighbours of an inner patch; and readjusting that G2 patchwork: one
// adjust pass after an inner piece was lifted, without and under an undo
// cache, and the edge step of one shared edge; and one pass over a 5 x 5
// patchwork of pieces of 12 x 12 control points.
#include <benchmark/benchmark.h>

#include <vector>

#include "KorCMCache.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestQuadrics.h"
#include "KorDMObject.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDMTopoAttribs.h"
#include "KorDMTopoCont.h"
#include "KorDMTopoUtils.h"
#include "KorHashMap.h"
#include "KorScElements.h"
#include "KorScMesh.h"

namespace {

constexpr int kSide = 10;

// The piece over [u0, u0 + 1] x [v0, v0 + 1] of (u, v, f) with the quadric
// f = 0.02 (u - 5)^2 + 0.015 (v - 5)^2 + 0.01 u v, exactly.
KorDMObject* connect_bench_piece(double u0, double v0, KorCMCache* cache = nullptr) {
  KorCgEntity* e = KorCgTest_make_graph_piece({0.02, 0.015, 0.01, 5.0, 5.0}, u0, v0);
  return new KorDMObject(e, cache);
}

KorDMParam::Topo connect_bench_settings() {
  return KorDMParam::Topo(1, true, false, false, 1e-6, 1e-3, 0.05, 1e-3, 1e-6, 1e-3, 0.05, 1e-3, false, false, false,
                          false, 28, 24, 11, 19);
}

struct BenchPatchwork {
  explicit BenchPatchwork(KorCMCache* cache = nullptr) : cache_(cache) {
    for (int j = 0; j < kSide; ++j)
      for (int i = 0; i < kSide; ++i) pieces.push_back(connect_bench_piece(i, j, cache));
  }
  ~BenchPatchwork() {
    for (KorDMObject* o : pieces) o->delete_object(false);
  }
  KorDMTopo* fill() const {
    auto* topo = new KorDMTopo(14, cache_);
    topo->set_parameter(connect_bench_settings());
    for (KorDMObject* o : pieces) topo->add_object(o, false);
    topo->connect_all(1, 1, 1, 1, nullptr);
    return topo;
  }
  void release(KorDMTopo* topo) const {
    for (KorDMObject* o : pieces) topo->remove_object(o, false);
    topo->delete_object(false);
  }
  std::vector<KorDMObject*> pieces;
  KorCMCache* cache_;
};

void BM_ConnectAllPatchworkTenByTen(benchmark::State& state) {
  BenchPatchwork work;
  for (auto _ : state) {
    state.PauseTiming();
    KorDMTopo* topo = work.fill();
    state.ResumeTiming();
    topo->connect_all(2, 2, 2, 1, nullptr);
    benchmark::DoNotOptimize(topo->surface_topo()->n_vertices());
    state.PauseTiming();
    work.release(topo);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ConnectAllPatchworkTenByTen)->Unit(benchmark::kMillisecond);

void BM_MatchingOfOneSharedEdge(benchmark::State& state) {
  KorDMObject* a = connect_bench_piece(0, 0);
  KorDMObject* b = connect_bench_piece(1, 0);
  KorDMTopo* topo = new KorDMTopo(14, nullptr);
  topo->set_parameter(connect_bench_settings());
  topo->add_object(a, false);
  topo->add_object(b, false);
  topo->connect_all(1, 1, 1, 1, nullptr);
  for (auto _ : state) {
    KorDMTopoConnectPar p1(KorUVPar(1.0, 0.5)), p2(KorUVPar(1.0, 0.5));
    KorDM::PosInfo p = 0;
    KorDM::TanInfo t = 0;
    KorDM::CurInfo c = 0;
    KorDM::TorInfo r = 0;
    benchmark::DoNotOptimize(compute_surface_matching(a, b, p1, p2, 2, 2, 2, 1, 1e-6, 1e-3, 0.05, 1e-3, 3, p, t, c, r));
  }
  topo->remove_object(a, false);
  topo->remove_object(b, false);
  topo->delete_object(false);
  a->delete_object(false);
  b->delete_object(false);
}
BENCHMARK(BM_MatchingOfOneSharedEdge)->Unit(benchmark::kMicrosecond);

void BM_NeighboursOfAnInnerPatch(benchmark::State& state) {
  BenchPatchwork work;
  KorDMTopo* topo = work.fill();
  topo->connect_all(2, 2, 2, 1, nullptr);
  KorDMObject* inner = work.pieces[5 * kSide + 5];
  KorArray<KorDMTopoConnectInfo> infos;
  for (auto _ : state) {
    topo->get_neighbors(inner, infos, true);
    benchmark::DoNotOptimize(infos.size());
  }
  state.counters["neighbours"] = static_cast<double>(infos.size());
  work.release(topo);
}
BENCHMARK(BM_NeighboursOfAnInnerPatch)->Unit(benchmark::kMicrosecond);

// Lifts every control point of the piece by dz (with a tilt growing with i j).
void adjust_bench_lift(KorDMObject* piece, double dz) {
  auto* s = dynamic_cast<KorCgSplineSurface*>(piece->get_working_entity());
  const std::size_t nu = s->n_control_points_u(), nv = s->n_control_points_v();
  const double corner = static_cast<double>((nu - 1) * (nv - 1));
  for (std::size_t i = 0; i < nu; ++i)
    for (std::size_t j = 0; j < nv; ++j)
      (void)s->set_control_point(
          i, j, s->control_point(i, j) + Kor3dVector(0.0, 0.0, dz * (1.0 + static_cast<double>(i * j) / corner)));
}

// One pass as a drag step makes it: the preparation before the inner piece is
// lifted (alternately up and back, so the geometry stays bounded), the lift,
// then the adjustment of the piece's neighbours. Every pass starts from the
// surfaces the one before left (a designer's repeated edits): the lift opens
// the piece's seams by up to twice dz each time, and the neighbours must close
// them again. False where the pass answered false (held back or undone: the
// counter "passes_false" shows such passes, which would time less work).
bool adjust_bench_pass(KorDMTopo* topo, KorDMObject* piece, bool prepare_drawn_in, double dz) {
  KorArray<KorDMObject*> objects;
  objects.append(piece);
  KorDMTopoAdjustInfo info;
  KorScHashMap<KorDMObject*, KorDMTopoAdjustInfo*> faces;
  prepare_adjust_aux(false, true, false, prepare_drawn_in, objects, *topo, info, faces, piece, nullptr);
  (void)piece->prepare_for_geometry_modification();
  adjust_bench_lift(piece, dz);
  const bool done = adjust_aux(*topo, info, faces);
  benchmark::DoNotOptimize(done);
  for (auto& entry : faces) delete entry.second;
  return done;
}

void BM_AdjustPassAfterLiftingOnePieceOfTheG2Patchwork(benchmark::State& state) {
  BenchPatchwork work;
  KorDMTopo* topo = work.fill();
  topo->connect_all(2, 2, 2, 1, nullptr);
  KorDMObject* inner = work.pieces[5 * kSide + 5];
  double dz = 0.01;
  int refused = 0;
  for (auto _ : state) {
    if (!adjust_bench_pass(topo, inner, false, dz)) ++refused;
    dz = -dz;
  }
  state.counters["passes_false"] = refused;
  work.release(topo);
}
BENCHMARK(BM_AdjustPassAfterLiftingOnePieceOfTheG2Patchwork)->Unit(benchmark::kMillisecond);

// A 5 x 5 patchwork of bicubic pieces of 12 x 12 control points (the same
// quadric), connected G2: one pass after the middle piece is lifted.
void BM_AdjustPassOnFiveByFivePiecesOfTwelvePoles(benchmark::State& state) {
  std::vector<KorDMObject*> pieces;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) {
      KorCgEntity* e = KorCgTest_make_graph_piece({0.02, 0.015, 0.01, 2.5, 2.5}, i, j, 0.0, 12);
      pieces.push_back(new KorDMObject(e, nullptr));
    }
  auto* topo = new KorDMTopo(14, nullptr);
  topo->set_parameter(connect_bench_settings());
  for (KorDMObject* o : pieces) topo->add_object(o, false);
  topo->connect_all(2, 2, 2, 1, nullptr);
  KorDMObject* middle = pieces[2 * 5 + 2];
  double dz = 0.01;
  int refused = 0;
  for (auto _ : state) {
    if (!adjust_bench_pass(topo, middle, false, dz)) ++refused;
    dz = -dz;
  }
  state.counters["passes_false"] = refused;
  for (KorDMObject* o : pieces) {
    topo->remove_object(o, false);
    o->delete_object(false);
  }
  topo->delete_object(false);
}
BENCHMARK(BM_AdjustPassOnFiveByFivePiecesOfTwelvePoles)->Unit(benchmark::kMillisecond);

void BM_AdjustPassUnderACacheWithCopyOnWrite(benchmark::State& state) {
  KorCMCache cache;
  (void)cache.open_step(1);
  BenchPatchwork work(&cache);
  KorDMTopo* topo = work.fill();
  topo->connect_all(2, 2, 2, 1, nullptr);
  (void)cache.close_step();
  KorDMObject* inner = work.pieces[5 * kSide + 5];
  double dz = 0.01;
  int step = 2;
  int refused = 0;
  for (auto _ : state) {
    (void)cache.open_step(step++);
    if (!adjust_bench_pass(topo, inner, true, dz)) ++refused;
    (void)cache.close_step();
    dz = -dz;
  }
  state.counters["passes_false"] = refused;
  (void)cache.open_step(step);
  work.release(topo);
  for (KorDMObject*& o : work.pieces) {
    o->delete_object(false);
    o = nullptr;
  }
  work.pieces.clear();
  (void)cache.close_step();
}
BENCHMARK(BM_AdjustPassUnderACacheWithCopyOnWrite)->Unit(benchmark::kMillisecond);

void BM_EdgeStepOfOneSharedEdge(benchmark::State& state) {
  BenchPatchwork work;
  KorDMTopo* topo = work.fill();
  topo->connect_all(2, 2, 2, 1, nullptr);
  KorDMObject* inner = work.pieces[5 * kSide + 5];
  KorArray<KorDMObject*> objects;
  objects.append(inner);
  KorDMTopoAdjustInfo info;
  topo->prepare_adjust(objects, true, true, info, inner);
  adjust_bench_lift(inner, 0.01);
  KorScEdge* edge = nullptr;
  for (const auto& entry : info.srf_edges) {
    auto* a = dynamic_cast<KorDMSrfContAttrib*>(entry.first->attribute());
    if (a && a->srf_cont().object2) edge = entry.first;
  }
  std::size_t samples = 0;
  if (auto* a = edge ? dynamic_cast<KorDMSrfContAttrib*>(edge->attribute()) : nullptr)
    samples = a->srf_cont().data.samples.size();
  for (auto _ : state) topo->adjust_srf_edge(edge, false);
  state.counters["samples"] = static_cast<double>(samples);
  work.release(topo);
}
BENCHMARK(BM_EdgeStepOfOneSharedEdge)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
