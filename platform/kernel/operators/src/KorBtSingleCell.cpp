// One cell in place of a support of faces.
#include "KorBtSingleCell.h"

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
#include "KorObjectDependency.h"
#include "KorSbQrtBSpline.h"

namespace {
bool g_fail_next = false;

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

struct FreeEdge {
  KorCgCurve* curve;  // in loop direction, owned
  Kor3dPoint start, end;
};

double Turn(const FreeEdge& in, const FreeEdge& out) {
  const Kor3dVector a = in.curve->direction(in.curve->end_param(), KorEvalFromLeft);
  const Kor3dVector b = out.curve->direction(out.curve->start_param());
  return a.angle(b);
}
}  // namespace

KorBtSingleCell::KorBtSingleCell() = default;

KorBtSingleCell::~KorBtSingleCell() {
  for (KorCgEntity* e : results_) delete e;
}

void KorBtSingleCell::set_next_failure() {
  g_fail_next = true;
}

void KorBtSingleCell::get_result_objects(KorArray<KorCgEntity*>& objects) {
  for (KorCgEntity* e : results_) objects.append(e);
  results_.clear();
}

void KorBtSingleCell::get_temporary_objects(KorArray<KorCgEntity*>&) {}

double KorBtSingleCell::get_deviation_support(KorArray<Kor3dPoint>& points, KorArray<double>& values) const {
  points = support_points_;
  values = support_values_;
  return support_max_;
}

double KorBtSingleCell::get_deviation_boundary(KorArray<Kor3dPoint>& points, KorArray<double>& values) const {
  points = boundary_points_;
  values = boundary_values_;
  return boundary_max_;
}

KorResult KorBtSingleCell::perform_operation() {
  selection_ok_ = true;
  support_max_ = boundary_max_ = -1.0;
  support_points_.clear();
  boundary_points_.clear();
  support_values_.clear();
  boundary_values_.clear();
  qualities_.clear();
  if (g_fail_next) {
    g_fail_next = false;
    return KorResult::failure("single cell: failure asked for");
  }
  if (iterations_ < 0) return KorResult::failure("single cell: a negative iteration count");
  // The selection's faces.
  std::vector<const KorBrFace*> faces;
  for (KorBtContainer* c : support_) {
    if (!c) continue;
    for (KorCgEntity* m : *c) {
      if (auto* f = KorBrFace::cast(m)) faces.push_back(f);
      if (auto* s = KorBrShell::cast(m))
        for (std::size_t k = 0; k < s->n_faces(); ++k) faces.push_back(s->face(k));
    }
  }
  if (faces.empty()) {
    selection_ok_ = false;
    return KorResult::failure("single cell: no face");
  }
  // Free edges and connectivity.
  std::vector<const KorBrDirEdge*> diredges;
  std::vector<std::size_t> owner;
  for (std::size_t f = 0; f < faces.size(); ++f) {
    if (faces[f]->n_boundaries() != 1 || !faces[f]->geometry()) {
      selection_ok_ = false;  // a hole in a face, or no surface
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
  std::vector<FreeEdge> free;
  auto release = [&] {
    for (FreeEdge& e : free) delete e.curve;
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
    FreeEdge fe{nullptr, Kor3dPoint(), Kor3dPoint()};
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
      selection_ok_ = false;
      return KorResult::failure("single cell: the support is in pieces");
    }
  // One loop of free edges.
  std::vector<FreeEdge> loop;
  if (!free.empty()) {
    std::vector<bool> used(free.size(), false);
    loop.push_back(free[0]);
    used[0] = true;
    for (;;) {
      const Kor3dPoint end = loop.back().end;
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
      loop.push_back(free[next]);
    }
    const bool closed = loop.back().end.distance(loop.front().start) <= 1e-4;
    if (!closed || loop.size() != free.size()) {
      release();
      selection_ok_ = false;
      return KorResult::failure("single cell: the support's boundary is not one loop");
    }
  }
  if (loop.size() < 2) {
    release();
    selection_ok_ = false;
    return KorResult::failure("single cell: too few boundary edges");
  }
  // The four sharpest corners: the loop vertices with the largest turns.
  const std::size_t n = loop.size();
  std::vector<std::size_t> order(n);
  for (std::size_t k = 0; k < n; ++k) order[k] = k;
  std::vector<double> turn(n);
  for (std::size_t k = 0; k < n; ++k) turn[k] = Turn(loop[(k + n - 1) % n], loop[k]);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return turn[a] > turn[b]; });
  if (n < 4) {
    release();
    selection_ok_ = false;
    return KorResult::failure("single cell: fewer than four boundary edges");
  }
  std::vector<std::size_t> corners(order.begin(), order.begin() + 4);
  std::sort(corners.begin(), corners.end());
  // Sides: chains from corner to corner, taken over from the free edges.
  std::vector<std::unique_ptr<ChainCurve>> sides;
  for (int s = 0; s < 4; ++s) {
    auto chain = std::make_unique<ChainCurve>();
    const std::size_t from = corners[s], to = corners[(s + 1) % 4];
    for (std::size_t k = from; k != to; k = (k + 1) % n) {
      chain->add(loop[k].curve);
      loop[k].curve = nullptr;
    }
    sides.push_back(std::move(chain));
  }
  free.clear();  // every free curve lies on the loop and now belongs to a side

  std::vector<KorGtPatchSide> patchSides(4);
  for (int s = 0; s < 4; ++s) patchSides[s].curve = sides[s].get();
  KorGtTransfiniteInterpolant coons;
  KorResult set = coons.set(patchSides, 0);
  if (set.failed()) return set;

  std::vector<const KorCgSurface*> supports;
  for (const KorBrFace* f : faces) supports.push_back(f->geometry());
  const double tolerance = options_.effective_tolerance();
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
  for (int pass = 0; pass <= iterations_; ++pass) {
    const int ns = segments * 5 + 1;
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
        if (approximate_) {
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
    support_points_.clear();
    support_values_.clear();
    support_max_ = 0.0;
    for (int j = 0; j + 1 < ns; ++j)
      for (int i = 0; i + 1 < ns; ++i) {
        const Kor3dPoint r = cell->point_at(0.5 * (us[i] + us[i + 1]), 0.5 * (us[j] + us[j + 1]));
        Kor3dPoint foot;
        Foot where;
        const Foot& seed = feet[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * ns];
        if (approximate_ || seed.set) {
          onSupport(r, seed, foot, where);
        } else {
          onSupport(r, Foot(), foot, where);
        }
        const double d = r.distance(foot);
        support_points_.append(r);
        support_values_.append(d);
        support_max_ = std::max(support_max_, d);
      }
    if (support_max_ <= tolerance || !approximate_) break;
    if (pass < iterations_) segments = std::min(segments * 2, 64);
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
  boundary_max_ = 0.0;
  for (int s = 0; s < 4; ++s) {
    KorGtBoundaryContinuity m;
    if (korgt_measure_boundary_distance(*cell, s, *sides[s], 17, m).failed()) continue;
    boundary_points_.append(m.position[0]);
    boundary_values_.append(m.deviation[0]);
    boundary_max_ = std::max(boundary_max_, m.deviation[0]);
  }
  const KorCgSurface* measured = cell.get();
  auto* face = new KorBrFace(cell.release(), true);
  KorBrShell* shell = nullptr;
  if (KorBr_CreateShell(face, shell).failed() || !shell) {
    delete face;
    return KorResult::failure("single cell: no shell");
  }
  results_.push_back(shell);
  if (recorder_)
    for (const KorBrFace* f : faces) recorder_->record_dependency(f, face, KorObjectDependency::Merge);
  KorGtOperatorResultQualitiesServices::set_result_qualities_from_shell_not_possible(
      qualities_, measured, approximate_ ? support_max_ : boundary_max_, -1.0);
  return KorResult::success();
}
