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
#include "KorBrLoop.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrVertex.h"
#include "KorCgSplineSurface.h"
#include "KorGtBoundaryContinuity.h"
#include "KorGtResultCheck.h"
#include "KorGtTransfinitePatch.h"
#include "KorObjectDependency.h"
#include "KorSbQrtBSpline.h"

namespace {
bool g_single_cell_fail_next = false;

// Limits of the cell: degree 1 to 9, 1 to 64 segments per direction; samples per span.
constexpr int kMaxCellDegree = 9;
constexpr int kMaxCellSegments = 64;
constexpr int kStartSegments = 4;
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

struct FreeEdge {
  KorCgCurve* curve;  // in loop direction, owned
  Kor3dPoint start, end;
  const KorBrEdge* edge;
  std::size_t face;  // the face it bounds, and the uv of its start there
  KorUVPar start_uv;
};

double Turn(const FreeEdge& in, const FreeEdge& out) {
  const Kor3dVector a = in.curve->direction(in.curve->end_param(), KorEvalFromLeft);
  const Kor3dVector b = out.curve->direction(out.curve->start_param());
  return a.angle(b);
}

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
  bool empty() const { return faces_.empty(); }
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
    if (seed.set && tryFace(seed.face)) return true;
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

// The faces of a container list (faces, and the faces of shells).
void CollectFaces(const KorArray<KorBtContainer*>& containers, std::vector<const KorBrFace*>& faces) {
  for (KorBtContainer* c : containers) {
    if (!c) continue;
    for (KorCgEntity* m : *c) {
      if (auto* f = KorBrFace::cast(m)) faces.push_back(f);
      if (auto* s = KorBrShell::cast(m))
        for (std::size_t k = 0; k < s->n_faces(); ++k) faces.push_back(s->face(k));
    }
  }
}

// Degree and segment range of one direction from the options.
struct CellLimits {
  int degree = 3;
  int start_segments = kStartSegments;
  int max_segments = kMaxCellSegments;
};

CellLimits LimitsOf(const KorGtApproximationOptions& o, int dir) {
  CellLimits l;
  int min_order = -1, max_order = -1;
  o.get_approximation_order(2, dir, min_order, max_order);
  if (min_order >= 2) l.degree = std::max(l.degree, min_order - 1);
  if (max_order >= 0) l.degree = std::min(l.degree, max_order - 1);
  l.degree = std::clamp(l.degree, 1, kMaxCellDegree);
  int min_segments = -1, max_segments = -1;
  o.get_segmentation_range(2, dir, min_segments, max_segments);
  const int hard = o.get_maximum_segmentation(2, dir);
  if (max_segments >= 0) l.max_segments = std::min(l.max_segments, max_segments);
  if (hard >= 0) l.max_segments = std::min(l.max_segments, hard);
  l.max_segments = std::max(l.max_segments, 1);
  if (min_segments >= 1) l.start_segments = std::max(l.start_segments, min_segments);
  l.start_segments = std::clamp(l.start_segments, 1, l.max_segments);
  return l;
}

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

// The face on the cell bounded by the outer loop itself: one edge per free edge
// of the support (its curve, cloned), a straight pcurve along the cell's side.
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

KorBtSingleCell::KorBtSingleCell() = default;

KorBtSingleCell::~KorBtSingleCell() {
  for (KorCgEntity* e : results_) delete e;
}

void KorBtSingleCell::set_next_failure() {
  g_single_cell_fail_next = true;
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
  if (g_single_cell_fail_next) {
    g_single_cell_fail_next = false;
    return KorResult::failure("single cell: failure asked for");
  }
  if (iterations_ < 0) return KorResult::failure("single cell: a negative iteration count");
  // The selection's faces, and the reference's when it is used.
  std::vector<const KorBrFace*> faces, referenceFaces;
  CollectFaces(support_, faces);
  if (faces.empty()) {
    selection_ok_ = false;
    return KorResult::failure("single cell: no face");
  }
  if (use_reference_) {
    KorArray<KorBtContainer*> reference;
    reference.append(reference_);
    CollectFaces(reference, referenceFaces);
    for (const KorBrFace* f : referenceFaces)
      if (!f->geometry()) referenceFaces.clear();
    if (referenceFaces.empty()) {
      selection_ok_ = false;
      return KorResult::failure("single cell: a reference without faces");
    }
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
    FreeEdge fe{nullptr, Kor3dPoint(), Kor3dPoint(), edge, owner[i], KorUVPar()};
    if (!diredges[i]->get_loop_start_point(fe.start_uv, fe.start) || !diredges[i]->get_loop_end_point(uv, fe.end))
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
  if (loop.size() < 4) {
    release();
    selection_ok_ = false;
    return KorResult::failure("single cell: fewer than four boundary edges");
  }
  // The four sharpest corners: the loop vertices with the largest turns.
  const std::size_t n = loop.size();
  std::vector<std::size_t> order(n);
  for (std::size_t k = 0; k < n; ++k) order[k] = k;
  std::vector<double> turn(n);
  for (std::size_t k = 0; k < n; ++k) turn[k] = Turn(loop[(k + n - 1) % n], loop[k]);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return turn[a] > turn[b]; });
  std::vector<std::size_t> corners(order.begin(), order.begin() + 4);
  std::sort(corners.begin(), corners.end());
  // Sides: chains from corner to corner, taken over from the free edges.
  std::vector<std::unique_ptr<ChainCurve>> sides;
  std::vector<const KorBrEdge*> loopEdges;
  // Where each side starts on the support: seeds that spare the searches a global start.
  Foot sideStart[4];
  for (int s = 0; s < 4; ++s) {
    sideStart[s] = {loop[corners[s]].face, loop[corners[s]].start_uv, true};
    auto chain = std::make_unique<ChainCurve>();
    const std::size_t from = corners[s], to = corners[(s + 1) % 4];
    for (std::size_t k = from; k != to; k = (k + 1) % n) {
      chain->add(loop[k].curve);
      loop[k].curve = nullptr;
      loopEdges.push_back(loop[k].edge);
    }
    sides.push_back(std::move(chain));
  }
  free.clear();  // every free curve lies on the loop and now belongs to a side

  // The surface that shapes the cell: the reference when it is used, else the support.
  const FootFinder onSupport(faces);
  const FootFinder onReference(referenceFaces);
  const FootFinder& shaping = use_reference_ ? onReference : onSupport;

  // Continuity 1: the normals of the shaping faces along each side, found once per side
  // (each foot seeded from the one before), so that the cross tangents cost no search later.
  std::vector<KorGtPatchSide> patchSides(4);
  for (int s = 0; s < 4; ++s) {
    patchSides[s].curve = sides[s].get();
    if (continuity_ == 0) continue;
    patchSides[s].transition = 1;
    std::vector<Kor3dVector>& normals = patchSides[s].normals;
    const double length = sides[s]->end_param();
    Foot seed = use_reference_ ? Foot() : sideStart[s];
    for (int i = 0; i < kNormalSamples; ++i) {
      const Kor3dPoint p = sides[s]->position(length * i / (kNormalSamples - 1));
      Kor3dPoint foot;
      Foot found;
      Kor3dVector normal;
      if (!shaping.find(p, seed, foot, found) || !shaping.face(found.face).geometry()->normal(found.uv, normal)) {
        normals.clear();  // no tangent plane here: this side keeps position only
        patchSides[s].transition = 0;
        break;
      }
      normals.push_back(normal);
      seed = found;
    }
  }
  // The plain Coons patch of the sides starts the first pass and is the frame the result is judged
  // against; the interpolant with the cross tangents gives the held boundary rows.
  std::vector<KorGtPatchSide> plainSides(4);
  for (int s = 0; s < 4; ++s) plainSides[s].curve = sides[s].get();
  KorGtTransfiniteInterpolant coons, held;
  KorResult set = coons.set(plainSides, 0);
  if (set.ok() && continuity_ != 0) set = held.set(patchSides, 0);
  if (set.failed()) return set;
  const KorGtTransfiniteInterpolant& boundary = continuity_ != 0 ? held : coons;

  const CellLimits limits[2] = {LimitsOf(options_, 0), LimitsOf(options_, 1)};
  const double tolerance = options_.effective_tolerance();
  int segments[2] = {limits[0].start_segments, limits[1].start_segments};
  // Deviations of the cell from a set of faces halfway between the fit's samples.
  struct Measure {
    double max = 0.0;
    KorArray<Kor3dPoint> points;
    KorArray<double> values;
  };
  std::unique_ptr<KorCgSplineSurface> cell;
  Measure shaped, supportMeasure;
  // The first sample is the first corner: on the support where side 0 starts; on the reference
  // found once and kept for every pass.
  Foot cornerSeed = sideStart[0];
  if (use_reference_) {
    Kor3dPoint foot;
    onReference.find(sides[0]->start_position(), Foot(), foot, cornerSeed);
  }
  for (int pass = 0; pass <= iterations_; ++pass) {
    const int perSpan[2] = {std::max(3, limits[0].degree), std::max(3, limits[1].degree)};
    const int nu = segments[0] * perSpan[0] + 1, nv = segments[1] * perSpan[1] + 1;
    std::vector<double> us(nu), vs(nv);
    for (int i = 0; i < nu; ++i) us[i] = static_cast<double>(i) / (nu - 1);
    for (int j = 0; j < nv; ++j) vs[j] = static_cast<double>(j) / (nv - 1);
    std::vector<double> values(static_cast<std::size_t>(nu) * nv * 3);
    std::vector<Foot> feet(static_cast<std::size_t>(nu) * nv);
    for (int j = 0; j < nv; ++j)
      for (int i = 0; i < nu; ++i) {
        // The first pass starts from the interpolant, every later one from the cell before it,
        // which lies nearer the target, so that closest points do not jump between hills.
        // The boundary rows come from the sides (and are held in the fit).
        const bool rim = i == 0 || j == 0 || i == nu - 1 || j == nv - 1;
        Kor3dPoint p = cell && !rim ? cell->point_at(us[i], vs[j]) : coons.position(us[i], vs[j]);
        const std::size_t at = static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * nu;
        if (approximate_ && !rim) {
          const Foot seed = j > 0 ? feet[at - nu] : (i > 0 ? feet[at - 1] : Foot());
          shaping.find(p, seed, p, feet[at]);
        } else if (approximate_ && (i == 0 || j == 0)) {
          // The rim keeps its point; its foot seeds the row above and the next sample.
          Kor3dPoint q;
          const Foot seed = j > 0 ? feet[at - nu] : (i > 0 ? feet[at - 1] : cornerSeed);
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
    KorApFitReport residuals;
    if (korap_fit_surface_grid(spline, nu, us.data(), nv, vs.data(), values.data(), fit, &residuals).failed())
      return KorResult::failure("single cell: the fit failed");
    auto next = std::make_unique<KorCgSplineSurface>();
    if (next->set_spl2_map(new KorSbQrt2Spline(spline)).failed()) return KorResult::failure("single cell: no surface");
    cell = std::move(next);
    // Deviations halfway between the samples, each foot seeded from its sample's foot on the same
    // faces, or else from the foot before it.
    auto measure = [&](const FootFinder& target, bool seeded, const Foot& start, Measure& out) {
      out = Measure();
      Foot chain = start, rowStart = start;
      for (int j = 0; j + 1 < nv; ++j)
        for (int i = 0; i + 1 < nu; ++i) {
          if (i == 0) chain = rowStart;  // a row starts next to the start of the row before
          const Kor3dPoint r = cell->point_at(0.5 * (us[i] + us[i + 1]), 0.5 * (vs[j] + vs[j + 1]));
          const Foot& sample = feet[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * nu];
          Kor3dPoint foot;
          Foot where;
          target.find(r, seeded && sample.set ? sample : chain, foot, where);
          chain = where;
          if (i == 0) rowStart = where;
          const double d = r.distance(foot);
          out.points.append(r);
          out.values.append(d);
          out.max = std::max(out.max, d);
        }
    };
    // More segments where the deviation asks: the error of a degree-p fit falls with the
    // (p + 1)-th power of the span, so the factor is the ratio's root, with a margin.
    auto grow = [&](double deviation) {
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
    };
    // A fit whose own samples lie well beyond the tolerance grows without measuring; the
    // measurement decides only once the samples come near.
    if (approximate_ && pass < iterations_ && residuals.max_deviation > 2.0 * tolerance &&
        grow(residuals.max_deviation))
      continue;
    measure(shaping, approximate_, cornerSeed, shaped);
    bool last = !approximate_ || shaped.max <= tolerance || pass == iterations_;
    if (!last) last = !grow(shaped.max);
    if (last) {
      // The support deviation is always the distance from the support.
      if (use_reference_)
        measure(onSupport, false, sideStart[0], supportMeasure);
      else
        supportMeasure = shaped;
      break;
    }
  }
  // Soundness against the interpolant's frame.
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
  support_max_ = supportMeasure.max;
  support_points_ = supportMeasure.points;
  support_values_ = supportMeasure.values;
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
  KorBrFace* face = trim_ ? TrimmedFace(cell.release(), sides) : new KorBrFace(cell.release(), true);
  KorBrShell* shell = nullptr;
  if (KorBr_CreateShell(face, shell).failed() || !shell) {
    delete face;
    return KorResult::failure("single cell: no shell");
  }
  results_.push_back(shell);
  if (recorder_) {
    for (const KorBrFace* f : faces) recorder_->record_dependency(f, face, KorObjectDependency::Merge);
    if (trim_) {
      // The outer loop's edges live on in the trimmed face's edges, in loop order.
      KorArray<KorBrDirEdge*> kept;
      face->get_diredges(kept);
      for (std::size_t k = 0; k < kept.size() && k < loopEdges.size(); ++k)
        if (loopEdges[k] && kept[k]->edge())
          recorder_->record_dependency(loopEdges[k], kept[k]->edge(), KorObjectDependency::Modification);
    }
  }
  KorGtOperatorResultQualitiesServices::set_result_qualities_from_shell_not_possible(
      qualities_, measured, approximate_ ? shaped.max : boundary_max_, -1.0);
  return KorResult::success();
}
