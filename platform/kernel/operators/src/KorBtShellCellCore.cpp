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
#include "KorBrLoop.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrVertex.h"
#include "KorCgSplineSurface.h"
#include "KorGtApproximationOptions.h"
#include "KorGtBoundaryContinuity.h"
#include "KorGtResultCheck.h"
#include "KorGtTransfinitePatch.h"
#include "KorSbQrtBSpline.h"

namespace korbt_shell {
namespace {
// Limits of the cell: degree 1 to 9, 1 to 64 segments per direction.
constexpr int kMaxCellDegree = 9;
constexpr int kMaxCellSegments = 64;
// Normals sampled per side for continuity 1 (the cross tangents between them interpolated).
constexpr int kNormalSamples = 257;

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
  std::size_t n_pieces() const { return pieces_.size(); }
  const KorCgCurve& piece(std::size_t k) const { return *pieces_[k]; }
  // Chain parameters where piece k starts and ends.
  double piece_start(std::size_t k) const { return starts_[k]; }
  double piece_end(std::size_t k) const { return starts_[k + 1]; }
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

// Where a closest point was found: face and uv.
struct Foot {
  std::size_t face = 0;
  KorUVPar uv;
  bool set = false;
};

// Closest points on a set of faces, found by a local search from a neighbouring
// sample's foot, so that successive points follow the faces continuously: the
// face of the seed first, the others only when the foot reaches that face's
// border (each seeded with the uv clamped into its box). Without a seed every
// face is searched globally.
class FootFinder {
 public:
  explicit FootFinder(const std::vector<const KorBrFace*>& faces) : faces_(faces) {}
  const KorBrFace& face(std::size_t k) const { return *faces_[k]; }

  // False when no face gives a closest point (foot = point, found = seed).
  bool find(const Kor3dPoint& point, const Foot& seed, Kor3dPoint& foot, Foot& found) const {
    const Kor3dPoint p = point;  // foot may be the same object as point
    double best = -1.0;
    auto tryFace = [&](std::size_t f) {
      KorUVPar uv;
      double d = 0.0;
      Kor3dPoint q;
      const KorCgSurface* s = faces_[f]->geometry();
      KorResult r;
      if (seed.set) {
        const KorUVPar lo = s->uv_min(), hi = s->uv_max();
        const KorUVPar start(std::clamp(seed.uv.u(), lo.u(), hi.u()), std::clamp(seed.uv.v(), lo.v(), hi.v()));
        r = KelCgSrfDistPt(s, p, 0.0, uv, d, start, &q);
      } else {
        r = KelCgSrfDistPt(s, p, 0.0, uv, d, &q);
      }
      if (r.failed()) return false;
      bool on = false;
      if (!faces_[f]->param_in_face(uv, &on)) return false;
      if (best < 0.0 || d < best) {
        best = d;
        foot = q;
        found = {f, uv, true};
      }
      return !on;
    };
    if (seed.set && seed.face < faces_.size() && tryFace(seed.face)) return true;
    for (std::size_t f = 0; f < faces_.size(); ++f)
      if (!seed.set || f != seed.face) tryFace(f);
    if (best < 0.0) {
      foot = p;
      found = seed;
    }
    return best >= 0.0;
  }

 private:
  const std::vector<const KorBrFace*>& faces_;
};

// The cell's boundary uv at the fraction r of side s (sides as the transfinite patch runs them).
KorUVPar SideUV(int s, double r) {
  switch (s) {
    case 0:
      return KorUVPar(r, 0.0);
    case 1:
      return KorUVPar(1.0, r);
    case 2:
      return KorUVPar(1.0 - r, 1.0);
    default:
      return KorUVPar(0.0, 1.0 - r);
  }
}

// The face on the cell bounded by the outer loop itself: one edge per loop
// edge (its curve, cloned), a straight pcurve along the cell's side.
KorBrFace* TrimmedFace(KorCgSplineSurface* cell, const std::vector<std::unique_ptr<ChainCurve>>& sides) {
  auto* face = new KorBrFace(cell, false);
  auto* boundary = new KorBrBoundary();
  auto* loop = new KorBrLoop();
  boundary->attach_loop1(loop);
  KorBrVertex* first = nullptr;
  KorBrVertex* previous = nullptr;
  for (int s = 0; s < 4; ++s) {
    const ChainCurve& side = *sides[s];
    const double length = side.end_param();
    for (std::size_t k = 0; k < side.n_pieces(); ++k) {
      const KorCgCurve& piece = side.piece(k);
      const double t0 = piece.start_param(), t1 = piece.end_param();
      KorBrVertex* start = previous ? previous : (first = new KorBrVertex(piece.start_position()));
      const bool last = s == 3 && k + 1 == side.n_pieces();
      KorBrVertex* end = last ? first : new KorBrVertex(piece.end_position());
      auto* edge = new KorBrEdge(piece.clone(), KorInterval(t0, t1), false, start, end);
      const KorUVPar a = SideUV(s, side.piece_start(k) / length), b = SideUV(s, side.piece_end(k) / length);
      KorBrSurfaceCurve* pcurve = KorBrSplSurfaceCurve::make_segment(
          cell, a, b, t0, t1, (s == 0 || s == 2) ? KorBrSrfCrvIsoV : KorBrSrfCrvIsoU);
      loop->attach_diredge(new KorBrDirEdge(pcurve, KorInterval(t0, t1), edge, false, false));
      previous = end;
    }
  }
  face->attach_boundary(boundary);
  return face;
}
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

CellLimits cell_limits(const KorGtApproximationOptions& o, int dir) {
  CellLimits l;
  int min_order = -1, max_order = -1;
  o.get_approximation_order(2, dir, min_order, max_order);
  if (min_order >= 2) l.degree = std::max(l.degree, min_order - 1);
  if (max_order >= 0) l.degree = std::min(l.degree, max_order - 1);
  l.degree = std::clamp(l.degree, 1, kMaxCellDegree);
  int min_segments = -1, max_segments = -1;
  o.get_segmentation_range(2, dir, min_segments, max_segments);
  const int hard = o.get_maximum_segmentation(2, dir);
  l.max_segments = kMaxCellSegments;
  if (max_segments >= 0) l.max_segments = std::min(l.max_segments, max_segments);
  if (hard >= 0) l.max_segments = std::min(l.max_segments, hard);
  l.max_segments = std::max(l.max_segments, 1);
  if (min_segments >= 1) l.start_segments = std::max(l.start_segments, min_segments);
  l.start_segments = std::clamp(l.start_segments, 1, l.max_segments);
  return l;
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
    LoopEdge fe;
    fe.edge = edge;
    fe.face = owner[i];
    if (!diredges[i]->get_loop_start_point(fe.start_uv, fe.start) ||
        !diredges[i]->get_loop_end_point(fe.end_uv, fe.end))
      continue;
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

namespace {

// Deviations of the cell from a set of faces halfway between the fit's samples.
struct CellMeasure {
  double max = 0.0;
  KorArray<Kor3dPoint> points, feet;
  KorArray<double> values;
};

// The sample grid of one pass and the feet of its samples on the shaping faces.
struct CellSamples {
  int nu = 0, nv = 0;
  std::vector<double> us, vs;
  std::vector<Foot> feet;
};

// The sides: chains from corner to corner, taken over from the loop edges
// (every loop curve belongs to a side afterwards), and where each side
// starts on the support (seeds that spare the searches a global start).
void cell_sides(Loop& loop, const std::size_t corners[4], std::size_t n_faces,
                std::vector<std::unique_ptr<ChainCurve>>& sides, Foot side_start[4], CellResult& out) {
  const std::size_t n = loop.edges.size();
  out.loop_edges.clear();
  for (int s = 0; s < 4; ++s) {
    const LoopEdge& first = loop.edges[corners[s]];
    side_start[s] = {first.face, first.start_uv, first.face < n_faces};
    auto chain = std::make_unique<ChainCurve>();
    const std::size_t from = corners[s], to = corners[(s + 1) % 4];
    for (std::size_t k = from; k != to; k = (k + 1) % n) {
      chain->add(loop.edges[k].curve);
      loop.edges[k].curve = nullptr;
      out.loop_edges.push_back(loop.edges[k].edge);
    }
    sides.push_back(std::move(chain));
  }
  loop.release();
}

// The sides of the interpolant with cross tangents. Continuity 1: the normals
// of the shaping faces along each side, found once per side (each foot
// seeded from the one before), so that the cross tangents cost no search
// later; a side without a tangent plane somewhere keeps position only.
std::vector<KorGtPatchSide> cell_patch_sides(const std::vector<std::unique_ptr<ChainCurve>>& sides,
                                             const FootFinder& shaping, const Foot side_start[4], bool use_reference,
                                             int continuity) {
  std::vector<KorGtPatchSide> patch_sides(4);
  for (int s = 0; s < 4; ++s) {
    patch_sides[s].curve = sides[s].get();
    if (continuity == 0) continue;
    patch_sides[s].transition = 1;
    std::vector<Kor3dVector>& normals = patch_sides[s].normals;
    const double length = sides[s]->end_param();
    Foot seed = use_reference ? Foot() : side_start[s];
    for (int i = 0; i < kNormalSamples; ++i) {
      const Kor3dPoint p = sides[s]->position(length * i / (kNormalSamples - 1));
      Kor3dPoint foot;
      Foot found;
      Kor3dVector normal;
      if (!shaping.find(p, seed, foot, found) || !shaping.face(found.face).geometry()->normal(found.uv, normal)) {
        normals.clear();
        patch_sides[s].transition = 0;
        break;
      }
      normals.push_back(normal);
      seed = found;
    }
  }
  return patch_sides;
}

// One pass: the samples (with approximation taken to the shaping faces) and
// the fit with the boundary rows held. The first pass starts from the
// interpolant, every later one from the cell before it, which lies nearer
// the target, so that closest points do not jump between hills; the
// boundary rows come from the sides.
KorResult cell_fit(const KorGtTransfiniteInterpolant& coons, const KorGtTransfiniteInterpolant& boundary,
                   const FootFinder& shaping, const CellLimits* limits, const int segments[2], bool approximate,
                   const Foot& corner_seed, std::unique_ptr<KorCgSplineSurface>& cell, CellSamples& samples,
                   KorApFitReport& residuals) {
  const int perSpan[2] = {std::max(3, limits[0].degree), std::max(3, limits[1].degree)};
  const int nu = segments[0] * perSpan[0] + 1, nv = segments[1] * perSpan[1] + 1;
  samples.nu = nu;
  samples.nv = nv;
  std::vector<double>& us = samples.us;
  std::vector<double>& vs = samples.vs;
  us.assign(nu, 0.0);
  vs.assign(nv, 0.0);
  for (int i = 0; i < nu; ++i) us[i] = static_cast<double>(i) / (nu - 1);
  for (int j = 0; j < nv; ++j) vs[j] = static_cast<double>(j) / (nv - 1);
  std::vector<double> values(static_cast<std::size_t>(nu) * nv * 3);
  std::vector<Foot>& feet = samples.feet;
  feet.assign(static_cast<std::size_t>(nu) * nv, Foot());
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) {
      const bool rim = i == 0 || j == 0 || i == nu - 1 || j == nv - 1;
      Kor3dPoint p = cell && !rim ? cell->point_at(us[i], vs[j]) : coons.position(us[i], vs[j]);
      const std::size_t at = static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * nu;
      if (approximate && !rim) {
        const Foot seed = j > 0 ? feet[at - nu] : (i > 0 ? feet[at - 1] : Foot());
        shaping.find(p, seed, p, feet[at]);
      } else if (approximate && (i == 0 || j == 0)) {
        // The rim keeps its point; its foot seeds the row above and the next sample.
        Kor3dPoint q;
        const Foot seed = j > 0 ? feet[at - nu] : (i > 0 ? feet[at - 1] : corner_seed);
        shaping.find(p, seed, q, feet[at]);
      }
      for (int c = 0; c < 3; ++c) values[at * 3 + c] = p[c];
    }
  KorSbQrtBSpline bu(limits[0].degree, KorInterval(0.0, 1.0), static_cast<std::size_t>(segments[0]) + 1, 1);
  KorSbQrtBSpline bv(limits[1].degree, KorInterval(0.0, 1.0), static_cast<std::size_t>(segments[1]) + 1, 1);
  KorSbQrt2Spline spline(bu, bv, 3);
  KorApSurfaceFitOptions fit;
  if (!boundary.hold_boundary(spline, fit.keep_boundary))
    return KorResult::failure("single cell: the boundary rows could not be fitted");
  if (korap_fit_surface_grid(spline, nu, us.data(), nv, vs.data(), values.data(), fit, &residuals).failed())
    return KorResult::failure("single cell: the fit failed");
  auto next = std::make_unique<KorCgSplineSurface>();
  if (next->set_spl2_map(new KorSbQrt2Spline(spline)).failed()) return KorResult::failure("single cell: no surface");
  cell = std::move(next);
  return KorResult::success();
}

// Deviations halfway between the samples, each foot seeded from its sample's
// foot on the same faces, or else from the foot before it.
void cell_measure(const KorCgSplineSurface& cell, const CellSamples& samples, const FootFinder& target, bool seeded,
                  const Foot& start, CellMeasure& into) {
  const int nu = samples.nu, nv = samples.nv;
  const std::vector<double>& us = samples.us;
  const std::vector<double>& vs = samples.vs;
  into = CellMeasure();
  Foot chain = start, rowStart = start;
  for (int j = 0; j + 1 < nv; ++j)
    for (int i = 0; i + 1 < nu; ++i) {
      if (i == 0) chain = rowStart;  // a row starts next to the start of the row before
      const Kor3dPoint r = cell.point_at(0.5 * (us[i] + us[i + 1]), 0.5 * (vs[j] + vs[j + 1]));
      const Foot& sample = samples.feet[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * nu];
      Kor3dPoint foot;
      Foot where;
      target.find(r, seeded && sample.set ? sample : chain, foot, where);
      chain = where;
      if (i == 0) rowStart = where;
      const double d = r.distance(foot);
      into.points.append(r);
      into.feet.append(foot);
      into.values.append(d);
      into.max = std::max(into.max, d);
    }
}

// More segments where the deviation asks: the error of a degree-p fit falls
// with the (p + 1)-th power of the span, so the factor is the ratio's root,
// with a margin. False when no direction could grow.
bool cell_grow(const CellLimits* limits, double tolerance, double deviation, int segments[2]) {
  const int degree = std::min(limits[0].degree, limits[1].degree);
  const double ratio = std::isfinite(deviation) ? deviation / tolerance : 1e300;
  const double factor = std::clamp(1.15 * std::pow(ratio, 1.0 / (degree + 1)), 1.25, 2.0);
  bool grown = false;
  for (int d = 0; d < 2; ++d) {
    const int wanted = std::min(limits[d].max_segments, static_cast<int>(std::ceil(segments[d] * factor)));
    if (wanted > segments[d]) grown = true;
    segments[d] = std::max(segments[d], wanted);
  }
  return grown;
}

// Soundness of the cell against the Coons frame of its sides.
KorResult cell_check_frame(const KorCgSplineSurface& cell, const KorGtTransfiniteInterpolant& coons) {
  std::vector<double> grid(17);
  for (int i = 0; i <= 16; ++i) grid[i] = i / 16.0;
  KorGtResultCheck check;
  for (double v : grid)
    for (double u : grid) {
      Kor3dPoint p;
      Kor3dVector ru, rv;
      cell.evaluate(KorUVPar(u, v), &p, &ru, &rv);
      const double h = 1e-5;
      const Kor3dVector su = (coons.position(std::min(1.0, u + h), v) - coons.position(std::max(0.0, u - h), v)) /
                             (std::min(1.0, u + h) - std::max(0.0, u - h));
      const Kor3dVector sv = (coons.position(u, std::min(1.0, v + h)) - coons.position(u, std::max(0.0, v - h))) /
                             (std::min(1.0, v + h) - std::max(0.0, v - h));
      check.add_frame(KorUVPar(u, v), p.data(), ru.data(), rv.data(), su.data(), sv.data());
    }
  const KorGtResultCheckReport verdict = check.report();
  if (!verdict.sound()) return verdict.result("single cell");
  return KorResult::success();
}

}  // namespace

KorResult make_cell(const std::vector<const KorBrFace*>& faces, Loop& loop, const std::size_t corners[4],
                    const CellSettings& settings, CellResult& out) {
  const std::size_t n = loop.edges.size();
  for (int s = 0; s < 4; ++s)
    if (corners[s] >= n) return KorResult::failure("single cell: a corner outside the loop");
  std::vector<std::unique_ptr<ChainCurve>> sides;
  Foot sideStart[4];
  cell_sides(loop, corners, faces.size(), sides, sideStart, out);

  // The faces that shape the cell: the reference when one is given, else the support.
  static const std::vector<const KorBrFace*> kNoFaces;
  const bool useReference = settings.reference != nullptr;
  const FootFinder onSupport(faces);
  const FootFinder onReference(useReference ? *settings.reference : kNoFaces);
  const FootFinder& shaping = useReference ? onReference : onSupport;
  const int continuity = settings.continuity;
  const std::vector<KorGtPatchSide> patchSides = cell_patch_sides(sides, shaping, sideStart, useReference, continuity);

  // The plain Coons patch of the sides starts the first pass and is the frame the result is judged
  // against; the interpolant with the cross tangents gives the held boundary rows.
  std::vector<KorGtPatchSide> plainSides(4);
  for (int s = 0; s < 4; ++s) plainSides[s].curve = sides[s].get();
  KorGtTransfiniteInterpolant coons, held;
  KorResult set = coons.set(plainSides, 0);
  if (set.ok() && continuity != 0) set = held.set(patchSides, 0);
  if (set.failed()) return set;
  const KorGtTransfiniteInterpolant& boundary = continuity != 0 ? held : coons;

  const CellLimits* limits = settings.limits;
  const double tolerance = settings.tolerance;
  const bool approximate = settings.approximate;
  int segments[2] = {limits[0].start_segments, limits[1].start_segments};
  std::unique_ptr<KorCgSplineSurface> cell;
  CellMeasure shaped, supportMeasure;
  // The first sample is the first corner: on the support where side 0 starts; on the reference
  // found once and kept for every pass.
  Foot cornerSeed = sideStart[0];
  if (useReference) {
    Kor3dPoint foot;
    onReference.find(sides[0]->start_position(), Foot(), foot, cornerSeed);
  }
  for (int pass = 0; pass <= settings.iterations; ++pass) {
    CellSamples samples;
    KorApFitReport residuals;
    const KorResult fitted =
        cell_fit(coons, boundary, shaping, limits, segments, approximate, cornerSeed, cell, samples, residuals);
    if (fitted.failed()) return fitted;
    // A fit whose own samples lie well beyond the tolerance grows without measuring; the
    // measurement decides only once the samples come near.
    if (approximate && pass < settings.iterations && residuals.max_deviation > 2.0 * tolerance &&
        cell_grow(limits, tolerance, residuals.max_deviation, segments))
      continue;
    cell_measure(*cell, samples, shaping, approximate, cornerSeed, shaped);
    bool last = !approximate || shaped.max <= tolerance || pass == settings.iterations;
    if (!last) last = !cell_grow(limits, tolerance, shaped.max, segments);
    if (last) {
      // The support deviation is always the distance from the support.
      if (useReference)
        cell_measure(*cell, samples, onSupport, false, sideStart[0], supportMeasure);
      else
        supportMeasure = shaped;
      break;
    }
  }
  out.shaped_max = shaped.max;
  out.support_max = supportMeasure.max;
  out.support_points = supportMeasure.points;
  out.support_feet = supportMeasure.feet;
  out.support_values = supportMeasure.values;
  const KorResult sound = cell_check_frame(*cell, coons);
  if (sound.failed()) return sound;
  // Boundary deviation against the four sides.
  out.boundary_max = 0.0;
  for (int s = 0; s < 4; ++s) {
    KorGtBoundaryContinuity m;
    if (korgt_measure_boundary_distance(*cell, s, *sides[s], 17, m).failed()) continue;
    out.boundary_points.append(m.position[0]);
    out.boundary_values.append(m.deviation[0]);
    out.boundary_max = std::max(out.boundary_max, m.deviation[0]);
  }
  if (settings.trim)
    out.face.reset(TrimmedFace(cell.release(), sides));
  else
    out.cell = std::move(cell);
  return KorResult::success();
}

}  // namespace korbt_shell
