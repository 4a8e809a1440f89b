// The shell-to-surface core: outer loop, turns, one cell of four corners.
#include "KorBtShellCellCore.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "KelCg.h"
#include "KelCgDist.h"
#include "KorApFit.h"
#include "KorBrContainer.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorCgSplineSurface.h"
#include "KorGtBoundaryContinuity.h"
#include "KorGtResultCheck.h"
#include "KorGtTransfinitePatch.h"
#include "KorSbQrtBSpline.h"

namespace korbt_shell {
namespace {
// A chain of curves run one after the other; piece k takes its own parameter length.
class ChainCurve : public KorCgCurve {
 public:
  ChainCurve() = default;
  ChainCurve(const ChainCurve& o) : KorCgCurve(o), starts_(o.starts_) {
    for (const auto& p : o.pieces_) pieces_.emplace_back(p->clone());
  }
  void add(KorCgCurve* piece) {
    const double length = piece->end_param() - piece->start_param();
    if (starts_.empty()) starts_.push_back(0.0);
    starts_.push_back(starts_.back() + length);
    pieces_.emplace_back(piece);
  }
  ChainCurve* clone() const override { return new ChainCurve(*this); }
  bool is_valid() const override { return !pieces_.empty(); }
  KorResult transform(const Kor3dTransform& t) override {
    for (auto& p : pieces_) p->transform(t);
    return KorResult();
  }
  double start_param() const override { return 0.0; }
  double end_param() const override { return starts_.empty() ? 0.0 : starts_.back(); }
  void evaluate(double t, KorEvalLimit limit, Kor3dPoint* p, Kor3dVector* d1, Kor3dVector* d2,
                Kor3dVector* d3) const override {
    std::size_t k = 0;
    while (k + 1 < pieces_.size() && (t > starts_[k + 1] || (t == starts_[k + 1] && limit == KorEvalFromRight))) ++k;
    const KorCgCurve& c = *pieces_[k];
    c.evaluate(c.start_param() + (t - starts_[k]), limit, p, d1, d2, d3);
  }
  KorResult reverse() override { return KorResult::failure("chain: not reversible"); }
  KorResult trim_extend(const KorInterval&) override { return KorResult::failure("chain: not trimmable"); }

 private:
  std::vector<std::unique_ptr<KorCgCurve>> pieces_;
  std::vector<double> starts_;
};

}  // namespace

Loop::~Loop() {
  release();
}

void Loop::release() {
  for (LoopEdge& e : edges) delete e.curve;
  edges.clear();
}

double Loop::turn(std::size_t k) const {
  const LoopEdge& in = edges[(k + edges.size() - 1) % edges.size()];
  const LoopEdge& out = edges[k];
  if (!in.curve || !out.curve) return 0.0;
  const Kor3dVector a = in.curve->direction(in.curve->end_param(), KorEvalFromLeft);
  const Kor3dVector b = out.curve->direction(out.curve->start_param());
  return a.angle(b);
}

void collect_faces(const KorArray<KorBtContainer*>& containers, std::vector<const KorBrFace*>& faces) {
  for (KorBtContainer* c : containers) {
    if (!c) continue;
    for (KorCgEntity* m : *c) {
      if (auto* f = KorBrFace::cast(m)) faces.push_back(f);
      if (auto* s = KorBrShell::cast(m))
        for (std::size_t k = 0; k < s->n_faces(); ++k) faces.push_back(s->face(k));
    }
  }
}

KorResult outer_loop(const std::vector<const KorBrFace*>& faces, Loop& loop) {
  loop.release();
  if (faces.empty()) return KorResult::failure("single cell: no face");
  // Free edges and connectivity.
  std::vector<const KorBrDirEdge*> diredges;
  std::vector<std::size_t> owner;
  for (std::size_t f = 0; f < faces.size(); ++f) {
    if (faces[f]->n_boundaries() != 1 || !faces[f]->geometry()) {
      return KorResult::failure("single cell: a face with a hole");
    }
    KorArray<KorBrDirEdge*> list;
    faces[f]->get_diredges(list);
    for (KorBrDirEdge* d : list) {
      diredges.push_back(d);
      owner.push_back(f);
    }
  }
  std::vector<std::size_t> parent(faces.size());
  for (std::size_t i = 0; i < parent.size(); ++i) parent[i] = i;
  auto root = [&](std::size_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  std::vector<LoopEdge> free;
  auto release = [&] {
    for (LoopEdge& e : free) delete e.curve;
    free.clear();
  };
  for (std::size_t i = 0; i < diredges.size(); ++i) {
    const KorBrEdge* edge = diredges[i]->edge();
    int uses = 0;
    for (std::size_t j = 0; j < diredges.size(); ++j)
      if (diredges[j]->edge() == edge && edge) {
        ++uses;
        if (j != i) parent[root(owner[i])] = root(owner[j]);
      }
    if (edge && edge->is_degenerated()) continue;
    if (uses != 1) continue;
    KorUVPar uv;
    LoopEdge fe;
    if (!diredges[i]->get_loop_start_point(uv, fe.start) || !diredges[i]->get_loop_end_point(uv, fe.end)) continue;
    KorCgCurve* curve = nullptr;
    if (KorBr_get_curve3d_from_diredge(diredges[i], 1e-7, curve).failed() || !curve) continue;
    if (curve->start_position().distance(fe.start) > curve->end_position().distance(fe.start)) curve->reverse();
    fe.curve = curve;
    free.push_back(fe);
  }
  for (std::size_t f = 1; f < faces.size(); ++f)
    if (root(f) != root(0)) {
      release();
      return KorResult::failure("single cell: the support is in pieces");
    }
  // One loop of free edges.
  std::vector<LoopEdge> chained;
  if (!free.empty()) {
    std::vector<bool> used(free.size(), false);
    chained.push_back(free[0]);
    used[0] = true;
    for (;;) {
      const Kor3dPoint end = chained.back().end;
      std::size_t next = free.size();
      double best = 0.0;
      for (std::size_t k = 0; k < free.size(); ++k) {
        if (used[k]) continue;
        const double d = free[k].start.distance(end);
        if (next == free.size() || d < best) {
          next = k;
          best = d;
        }
      }
      if (next == free.size() || best > 1e-4) break;
      used[next] = true;
      chained.push_back(free[next]);
    }
    const bool closed = chained.back().end.distance(chained.front().start) <= 1e-4;
    if (!closed || chained.size() != free.size()) {
      release();
      return KorResult::failure("single cell: the support's boundary is not one loop");
    }
  }
  if (chained.size() < 4) {
    release();
    return KorResult::failure(chained.size() < 2 ? "single cell: too few boundary edges"
                                                 : "single cell: fewer than four boundary edges");
  }
  loop.edges = chained;  // the loop owns the curves from here
  return KorResult::success();
}

KorResult make_cell(const std::vector<const KorBrFace*>& faces, Loop& loop, const std::size_t corners[4],
                    const CellSettings& settings, CellResult& out) {
  const std::size_t n = loop.edges.size();
  for (int s = 0; s < 4; ++s)
    if (corners[s] >= n) return KorResult::failure("single cell: a corner outside the loop");
  // Sides: chains from corner to corner, taken over from the free edges.
  std::vector<std::unique_ptr<ChainCurve>> sides;
  for (int s = 0; s < 4; ++s) {
    auto chain = std::make_unique<ChainCurve>();
    const std::size_t from = corners[s], to = corners[(s + 1) % 4];
    for (std::size_t k = from; k != to; k = (k + 1) % n) {
      chain->add(loop.edges[k].curve);
      loop.edges[k].curve = nullptr;
    }
    sides.push_back(std::move(chain));
  }
  loop.release();  // every loop curve now belongs to a side

  std::vector<KorGtPatchSide> patchSides(4);
  for (int s = 0; s < 4; ++s) patchSides[s].curve = sides[s].get();
  KorGtTransfiniteInterpolant coons;
  KorResult set = coons.set(patchSides, 0);
  if (set.failed()) return set;

  std::vector<const KorCgSurface*> supports;
  for (const KorBrFace* f : faces) supports.push_back(f->geometry());
  const double tolerance = settings.tolerance;
  // The support point nearest to p, found by a local search from a neighbouring sample's foot
  // (face and uv), so that the cell's points follow the support continuously: the face of the seed
  // first, the others when the foot leaves it (each seeded with the uv clamped into its box).
  struct Foot {
    std::size_t face = 0;
    KorUVPar uv;
    bool set = false;
  };
  auto onSupport = [&](const Kor3dPoint& point, const Foot& seed, Kor3dPoint& foot, Foot& found) {
    const Kor3dPoint p = point;  // foot may be the same object as point
    double best = -1.0;
    auto tryFace = [&](std::size_t f) {
      KorUVPar uv;
      double d = 0.0;
      Kor3dPoint q;
      const KorCgSurface* s = faces[f]->geometry();
      KorResult r;
      if (seed.set) {
        const KorUVPar start(std::clamp(seed.uv.u(), s->uv_min().u(), s->uv_max().u()),
                             std::clamp(seed.uv.v(), s->uv_min().v(), s->uv_max().v()));
        r = KelCgSrfDistPt(s, p, 0.0, uv, d, start, &q);
      } else {
        r = KelCgSrfDistPt(s, p, 0.0, uv, d, &q);
      }
      if (r.failed()) return false;
      bool on = false;
      if (!faces[f]->param_in_face(uv, &on)) return false;
      if (best < 0.0 || d < best) {
        best = d;
        foot = q;
        found = {f, uv, true};
      }
      return !on;
    };
    if (tryFace(seed.set ? seed.face : 0)) return true;
    for (std::size_t f = 0; f < faces.size(); ++f)
      if (!seed.set || f != seed.face) tryFace(f);
    if (best < 0.0) {
      foot = p;
      found = seed;
    }
    return best >= 0.0;
  };

  std::unique_ptr<KorCgSplineSurface> cell;
  int segments = 4;
  for (int pass = 0; pass <= settings.iterations; ++pass) {
    const int ns = segments * 3 + 1;
    std::vector<double> us(ns);
    for (int i = 0; i < ns; ++i) us[i] = static_cast<double>(i) / (ns - 1);
    std::vector<double> values(static_cast<std::size_t>(ns) * ns * 3);
    std::vector<Foot> feet(static_cast<std::size_t>(ns) * ns);
    for (int j = 0; j < ns; ++j)
      for (int i = 0; i < ns; ++i) {
        // The first pass starts from the Coons patch, every later one from the cell before it,
        // which lies nearer the support, so that closest points do not jump between hills.
        // The boundary rows always come from the sides themselves.
        const bool rim = i == 0 || j == 0 || i == ns - 1 || j == ns - 1;
        Kor3dPoint p = cell && !rim ? cell->point_at(us[i], us[j]) : coons.position(us[i], us[j]);
        const std::size_t at = static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * ns;
        if (settings.approximate) {
          const Foot seed = j > 0 ? feet[at - ns] : (i > 0 ? feet[at - 1] : Foot());
          onSupport(p, seed, p, feet[at]);
        }
        const std::size_t o = (static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * ns) * 3;
        for (int c = 0; c < 3; ++c) values[o + c] = p[c];
      }
    KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), static_cast<std::size_t>(segments) + 1, 1);
    KorSbQrt2Spline spline(basis, basis, 3);
    if (korap_fit_surface_grid(spline, ns, us.data(), ns, us.data(), values.data()).failed())
      return KorResult::failure("single cell: the fit failed");
    auto next = std::make_unique<KorCgSplineSurface>();
    if (next->set_spl2_map(new KorSbQrt2Spline(spline)).failed()) return KorResult::failure("single cell: no surface");
    cell = std::move(next);
    // Support deviation halfway between the samples.
    out.support_points.clear();
    out.support_feet.clear();
    out.support_values.clear();
    out.support_max = 0.0;
    for (int j = 0; j + 1 < ns; ++j)
      for (int i = 0; i + 1 < ns; ++i) {
        const Kor3dPoint r = cell->point_at(0.5 * (us[i] + us[i + 1]), 0.5 * (us[j] + us[j + 1]));
        Kor3dPoint foot;
        Foot where;
        const Foot& seed = feet[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * ns];
        if (settings.approximate || seed.set) {
          onSupport(r, seed, foot, where);
        } else {
          onSupport(r, Foot(), foot, where);
        }
        const double d = r.distance(foot);
        out.support_points.append(r);
        out.support_feet.append(foot);
        out.support_values.append(d);
        out.support_max = std::max(out.support_max, d);
      }
    if (out.support_max <= tolerance || !settings.approximate) break;
    if (pass < settings.iterations) segments = std::min(segments * 2, 64);
  }
  // Soundness against the Coons frame.
  {
    std::vector<double> grid(17);
    for (int i = 0; i <= 16; ++i) grid[i] = i / 16.0;
    KorGtResultCheck check;
    for (double v : grid)
      for (double u : grid) {
        Kor3dPoint p;
        Kor3dVector ru, rv;
        cell->evaluate(KorUVPar(u, v), &p, &ru, &rv);
        const double h = 1e-5;
        const Kor3dVector su = (coons.position(std::min(1.0, u + h), v) - coons.position(std::max(0.0, u - h), v)) /
                               (std::min(1.0, u + h) - std::max(0.0, u - h));
        const Kor3dVector sv = (coons.position(u, std::min(1.0, v + h)) - coons.position(u, std::max(0.0, v - h))) /
                               (std::min(1.0, v + h) - std::max(0.0, v - h));
        check.add_frame(KorUVPar(u, v), p.data(), ru.data(), rv.data(), su.data(), sv.data());
      }
    const KorGtResultCheckReport verdict = check.report();
    if (!verdict.sound()) return verdict.result("single cell");
  }
  // Boundary deviation against the four sides.
  out.boundary_max = 0.0;
  for (int s = 0; s < 4; ++s) {
    KorGtBoundaryContinuity m;
    if (korgt_measure_boundary_distance(*cell, s, *sides[s], 17, m).failed()) continue;
    out.boundary_points.append(m.position[0]);
    out.boundary_values.append(m.deviation[0]);
    out.boundary_max = std::max(out.boundary_max, m.deviation[0]);
  }
  out.cell = std::move(cell);
  return KorResult::success();
}

}  // namespace korbt_shell
