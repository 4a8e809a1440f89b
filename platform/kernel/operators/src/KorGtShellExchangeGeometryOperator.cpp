// Exchanging the surfaces of a shell's faces while keeping its topology (see
// KorGtShellExchangeGeometryOperator.h).
#include "KorGtShellExchangeGeometryOperator.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "KorApFit.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrUtils.h"
#include "KorBrVertex.h"
#include "KorCgSplineCurve.h"
#include "KorSb.h"

namespace {
// Gives faces of a shell new surfaces and makes the edges and vertices around them fit again.
// Relations are collected first and own their surfaces until the operation hands them over. The
// operation measures how far the sides of each affected edge and the edge ends at each vertex
// would lie apart, and stops there if a maximum is exceeded. Only then does it install the
// surfaces, rebuild edge curves from the sides and move the vertices, using the gaps and mean
// points measured before.
constexpr int kSidePoints = 24;      // points per side measured against the other side
constexpr int kCoarse = 64;          // samples of the closest-point search before refining
constexpr int kFitNodes = 6;         // Gauss nodes per span of the midpoint fit
constexpr double kMinFitTol = 1e-7;  // the rebuilt curves follow their sides at least this closely

// One use of an edge by a face of the shell, seen on the face's new surface.
struct Side {
  const KorBrDirEdge* diredge = nullptr;
  const KorCgSurface* surface = nullptr;
  bool mapped = false;  // natural face whose new surface has another uv box
  KorUVPar from_lo, from_hi, to_lo, to_hi;

  // Point of the side at edge parameter t: the uv curve gives uv, which is rescaled linearly when
  // the boxes differ. With u from 0 to 2 mapped onto 0 to 1, u = 0.5 becomes 0.25.
  Kor3dPoint point(double t) const {
    KorUVPar uv = diredge->surface_curve(0)->uv(t);
    if (mapped)
      uv = KorUVPar(to_lo.u() + (uv.u() - from_lo.u()) / (from_hi.u() - from_lo.u()) * (to_hi.u() - to_lo.u()),
                    to_lo.v() + (uv.v() - from_lo.v()) / (from_hi.v() - from_lo.v()) * (to_hi.v() - to_lo.v()));
    return surface->position(uv);
  }
  double start() const { return diredge->interval().start(); }
  double end() const { return diredge->interval().end(); }
};

// Distance of p from the side, and the closest point: coarse samples, then
// a golden-section search around the best one.
double distance_to_side(const Side& side, const Kor3dPoint& p, Kor3dPoint* foot = nullptr) {
  // The coarse pass guards against settling in a wrong local minimum, since golden section only
  // suits a bracket with a single one.
  const double a = side.start(), b = side.end();
  int best = 0;
  double best_d = HUGE_VAL;
  for (int i = 0; i <= kCoarse; ++i) {
    const double d = (side.point(a + (b - a) * i / kCoarse) - p).length();
    if (d < best_d) best_d = d, best = i;
  }
  // The bracket spans the neighbours of the best sample, cut at the ends: best = 0 searches only
  // the first of the 64 steps.
  double lo = a + (b - a) * std::max(0, best - 1) / kCoarse;
  double hi = a + (b - a) * std::min(kCoarse, best + 1) / kCoarse;
  // About 0.618. With this ratio one inner point of the old bracket is an inner point of the new
  // one, so each round evaluates the side only once.
  const double g = 0.5 * (std::sqrt(5.0) - 1.0);
  double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
  double f1 = (side.point(x1) - p).length(), f2 = (side.point(x2) - p).length();
  for (int k = 0; k < 60 && hi - lo > 1e-14 * std::max(1.0, std::fabs(hi)); ++k) {
    if (f1 < f2) {
      hi = x2, x2 = x1, f2 = f1;
      x1 = hi - g * (hi - lo);
      f1 = (side.point(x1) - p).length();
    } else {
      lo = x1, x1 = x2, f1 = f2;
      x2 = lo + g * (hi - lo);
      f2 = (side.point(x2) - p).length();
    }
  }
  const double t = f1 < f2 ? x1 : x2;
  const double d = std::min(f1, f2);
  // The search never evaluates the ends of its bracket, so for a closest point at an end of the
  // side the coarse sample can still win.
  if (d < best_d) {
    if (foot) *foot = side.point(t);
    return d;
  }
  if (foot) *foot = side.point(a + (b - a) * best / kCoarse);
  return best_d;
}

// The largest distance of one side's points from the other side.
double one_way_gap(const Side& from, const Side& to) {
  // Not symmetric: a short side may lie wholly on a longer one while the longer one runs far past
  // it. The caller therefore measures both directions.
  double gap = 0.0;
  for (int i = 0; i <= kSidePoints; ++i) {
    const double t = from.start() + (from.end() - from.start()) * i / kSidePoints;
    gap = std::max(gap, distance_to_side(to, from.point(t)));
  }
  return gap;
}
}  // namespace

KorGtShellExchangeGeometryOperator::KorGtShellExchangeGeometryOperator(KorBrShell* shell, double max_edge_tolerance,
                                                                       double max_vertex_tolerance)
    : shell_(shell), max_edge_(max_edge_tolerance), max_vertex_(max_vertex_tolerance) {}

KorGtShellExchangeGeometryOperator::~KorGtShellExchangeGeometryOperator() {
  drop_relations();
}

// Deleting is harmless for relations already handed over, because their pointer was set to null.
void KorGtShellExchangeGeometryOperator::drop_relations() {
  for (Relation& r : relations_) delete r.surface;
  relations_.clear();
}

void KorGtShellExchangeGeometryOperator::clear() {
  drop_relations();
  shell_ = nullptr;
  edge_gap_ = vertex_gap_ = 0.0;
}

// Takes ownership of the surface in every case, even on failure, where it is deleted. A second
// surface for the same face replaces and deletes the first, unless it is the same pointer.
KorResult KorGtShellExchangeGeometryOperator::add_face_surface_relation(KorBrFace* face, KorCgSurface* surface) {
  if (!face || !surface) {
    delete surface;
    return KorResult::failure("KorGtShellExchangeGeometryOperator: no face or no surface");
  }
  for (Relation& r : relations_) {
    if (r.face != face) continue;
    if (r.surface != surface) delete r.surface;
    r.surface = surface;
    return KorResult();
  }
  relations_.push_back({face, surface});
  return KorResult();
}

// Steps 1 to 3 must keep their order. Failures up to the tolerance checks return before any
// geometry is replaced, and the relations stay stored.
KorResult KorGtShellExchangeGeometryOperator::perform_operation() {
  edge_gap_ = vertex_gap_ = 0.0;
  if (!shell_) return KorResult::failure("KorGtShellExchangeGeometryOperator: no shell");
  if (!std::isfinite(max_edge_) || max_edge_ < 0.0 || !std::isfinite(max_vertex_) || max_vertex_ < 0.0)
    return KorResult::failure("KorGtShellExchangeGeometryOperator: invalid maximum tolerance");
  std::map<const KorBrFace*, const KorCgSurface*> new_surface;
  for (const Relation& r : relations_) {
    if (r.face->shell() != shell_)
      return KorResult::failure("KorGtShellExchangeGeometryOperator: a face of another shell");
    if (!r.surface->is_valid()) return KorResult::failure("KorGtShellExchangeGeometryOperator: an invalid surface");
    new_surface[r.face] = r.surface;
  }
  if (relations_.empty()) return KorResult();

  // Sees a face through its new surface if it has one, else through its present one, so gaps can
  // be measured before anything is installed.
  auto side_of = [&](const KorBrDirEdge* d) {
    Side s;
    s.diredge = d;
    const KorBrFace* f = d->face();
    auto it = new_surface.find(f);
    s.surface = it != new_surface.end() ? it->second : f->geometry();
    if (it != new_surface.end() && f->natural_boundary() && f->geometry()) {
      s.from_lo = f->geometry()->uv_min(), s.from_hi = f->geometry()->uv_max();
      s.to_lo = s.surface->uv_min(), s.to_hi = s.surface->uv_max();
      // Equal boxes need no mapping, as when the face already carries the new surface. The width
      // tests keep the rescaling from dividing by zero.
      s.mapped = !(s.from_lo == s.to_lo && s.from_hi == s.to_hi) && s.from_hi.u() > s.from_lo.u() &&
                 s.from_hi.v() > s.from_lo.v();
    }
    return s;
  };
  // Uses by other shells, without a uv curve or with an empty interval are left out. An edge may
  // thus have no side or just one, and its gap is then 0.
  auto sides_of = [&](const KorBrEdge* e) {
    std::vector<Side> sides;
    for (std::size_t k = 0; k < e->n_diredges(); ++k) {
      const KorBrDirEdge* d = e->diredge(k);
      const KorBrFace* f = d ? d->face() : nullptr;
      if (f && f->shell() == shell_ && f->geometry() && d->surface_curve(0) && !d->interval().is_empty())
        sides.push_back(side_of(d));
    }
    return sides;
  };

  // 1. Measure.
  std::vector<KorBrEdge*> edges;
  std::map<const KorBrEdge*, double> gaps;
  // An edge shared by two replaced faces is listed once, so it is measured and rebuilt once.
  for (const Relation& r : relations_) {
    KorArray<KorBrEdge*> face_edges;
    r.face->get_edges(face_edges);
    for (KorBrEdge* e : face_edges)
      if (std::find(edges.begin(), edges.end(), e) == edges.end()) edges.push_back(e);
  }
  std::vector<KorBrVertex*> vertices;
  for (KorBrEdge* e : edges) {
    const std::vector<Side> sides = sides_of(e);
    double gap = 0.0;
    // Every further side is compared with the first; with three sides that means 0 with 1 and 0
    // with 2, but not 1 with 2.
    for (std::size_t k = 1; k < sides.size(); ++k)
      gap = std::max({gap, one_way_gap(sides[0], sides[k]), one_way_gap(sides[k], sides[0])});
    gaps[e] = gap;
    edge_gap_ = std::max(edge_gap_, gap);
    for (KorBrVertex* v : {e->start_vertex(), e->end_vertex()})
      if (v && std::find(vertices.begin(), vertices.end(), v) == vertices.end()) vertices.push_back(v);
  }
  std::map<const KorBrVertex*, Kor3dPoint> moved;
  std::map<const KorBrVertex*, double> spread;
  // Goes through all edges at the vertex, including those between faces that keep their surfaces,
  // since these must still meet at the moved vertex.
  for (KorBrVertex* v : vertices) {
    std::vector<Kor3dPoint> ends;
    for (std::size_t i = 0; i < v->n_edges(); ++i)
      for (const Side& s : sides_of(v->edge(i))) {
        // Two separate tests, because a closed edge starts and ends at the same vertex and
        // contributes both ends.
        if (s.diredge->start_vertex() == v) ends.push_back(s.point(s.start()));
        if (s.diredge->end_vertex() == v) ends.push_back(s.point(s.end()));
      }
    if (ends.empty()) continue;
    Kor3dVector sum(0, 0, 0);
    for (const Kor3dPoint& p : ends) sum = sum + (p - Kor3dPoint(0, 0, 0));
    const Kor3dPoint mean = Kor3dPoint(0, 0, 0) + sum * (1.0 / static_cast<double>(ends.size()));
    double gap = 0.0;
    // Largest distance from the mean: ends at x = 0, 0 and 0.3 give the mean 0.1 and a spread of
    // 0.2.
    for (const Kor3dPoint& p : ends) gap = std::max(gap, (p - mean).length());
    vertex_gap_ = std::max(vertex_gap_, gap);
    moved[v] = mean;
    spread[v] = gap;
  }
  if (edge_gap_ > max_edge_)
    return KorResult::failure("KorGtShellExchangeGeometryOperator: an edge gap above the maximum edge tolerance");
  if (vertex_gap_ > max_vertex_)
    return KorResult::failure("KorGtShellExchangeGeometryOperator: a vertex gap above the maximum vertex tolerance");

  // 2. Install (the surfaces are the faces' from here on).
  for (Relation& r : relations_) {
    KorCgSurface* s = r.surface;
    // Cleared before the call, which takes over the surface; otherwise dropping the relations
    // after a failure would delete it as well.
    r.surface = nullptr;
    const KorResult installed = KorBr_replace_geometry(r.face, s, false);
    if (installed.failed()) {
      drop_relations();
      return installed;
    }
  }
  relations_.clear();

  // 3. Rebuild the edges from their sides, then move the vertices.
  const double fit_tol = std::max(kMinFitTol, 0.05 * max_edge_);
  // A failing edge does not stop the loop. The other edges and the vertices are still handled, and
  // the last failure is returned.
  KorResult result;
  for (KorBrEdge* e : edges) {
    const std::vector<Side> sides = sides_of(e);
    if (sides.empty()) continue;
    const Side& s0 = sides[0];
    KorCgCurve* base = nullptr;
    double deviation = 0.0;
    const KorInterval range = s0.diredge->interval();
    KorResult r =
        KorBrUtils::KorBrSurfaceCurve_Get3dCurve(s0.diredge->surface_curve(0), range, fit_tol, base, &deviation);
    if (r.failed() || !base) {
      result = r.failed() ? r : KorResult::failure("KorGtShellExchangeGeometryOperator: an edge curve cannot be made");
      continue;
    }
    std::unique_ptr<KorCgCurve> curve(base);
    // Largest known distance of the new curve from its sides, later the edge's tolerance. It is
    // replaced below if a midpoint curve is fitted.
    double miss = deviation;
    const auto* spline = dynamic_cast<const KorCgSplineCurve*>(base);
    if (sides.size() > 1 && spline) {
      // The midpoints of the two sides, fitted on the first side's basis,
      // ends held at the vertices.
      const Side& s1 = sides[1];
      KorSbQrt1Spline fit = spline->spl1_map();
      const KorSbQrtBSpline& b = spline->basis();
      KorApCurveData data;
      const double *x, *w;
      korsb_gauss_legendre(kFitNodes, x, w);
      // Halfway between a point of the first side and its closest point on the second, so the two
      // sides need not share a parametrisation.
      auto midpoint = [&](double t) {
        const Kor3dPoint p0 = s0.point(t);
        Kor3dPoint p1 = p0;
        distance_to_side(s1, p0, &p1);
        return p0 + (p1 - p0) * 0.5;
      };
      // Gauss nodes lie in -1 to 1 and are moved into each span: between breakpoints 2 and 4, node
      // 0.5 lands at 3.5. Every span gets six points, however short it is.
      for (std::size_t k = 0; k + 1 < b.n_bp(); ++k) {
        const double a = b.bp_val(k), c = b.bp_val(k + 1);
        for (int q = 0; q < kFitNodes; ++q)
          data.add_point(0.5 * (a + c) + 0.5 * (c - a) * x[q], midpoint(0.5 * (a + c) + 0.5 * (c - a) * x[q]));
      }
      // Takes the mean point the vertex will move to, so that curve and vertex meet; a vertex
      // without a mean falls back to the midpoint.
      auto end_point = [&](const KorBrVertex* v, double t) {
        auto it = moved.find(v);
        return it != moved.end() ? it->second : midpoint(t);
      };
      data.add_constraint(range.start(), end_point(s0.diredge->start_vertex(), range.start()));
      data.add_constraint(range.end(), end_point(s0.diredge->end_vertex(), range.end()));
      KorApFitReport report;
      r = korap_fit_curve(fit, data, {}, &report);
      if (r.failed()) {
        result = r;
        continue;
      }
      double fit_dev = 0.0;
      double p[3];
      // Checks the fit at 97 evenly spaced parameters, independent of the Gauss nodes it was
      // fitted to.
      for (int i = 0; i <= 4 * kSidePoints; ++i) {
        const double t = range.start() + (range.end() - range.start()) * i / (4 * kSidePoints);
        fit.evaluate(t, 0, p);
        fit_dev = std::max(fit_dev, (Kor3dPoint(p[0], p[1], p[2]) - midpoint(t)).length());
      }
      auto made = std::make_unique<KorCgSplineCurve>();
      if (made->set_spl1_map(new KorSbQrt1Spline(fit)).failed()) {
        result = KorResult::failure("KorGtShellExchangeGeometryOperator: an edge curve cannot be made");
        continue;
      }
      curve = std::move(made);
      // The midpoints lie up to half the gap from a side, and the fit adds its own error: a gap of
      // 0.02 and a deviation of 0.001 give 0.011.
      miss = 0.5 * gaps[e] + fit_dev;
    }
    r = KorBr_replace_geometry(e, curve.release(), range, false);
    if (r.failed()) {
      result = r;
      continue;
    }
    // The curve runs in the direction of the first side's use of the edge, so the edge takes its
    // orientation flag from there.
    e->set_geometry_reversed_from_edge(s0.diredge->reversed_from_edge());
    // Tolerances only grow; a larger one already set is kept.
    if (miss > e->tolerance()) e->set_tolerance(miss);
  }
  // The vertices move to the mean of their ends and hold all of them.
  for (const auto& [v, p] : moved) {
    // The map keys are const, but the vertices were gathered as mutable pointers, so the cast
    // gives back the access they came with.
    auto* vertex = const_cast<KorBrVertex*>(v);
    vertex->set_geometry(p);
    if (spread[v] > vertex->tolerance()) vertex->set_tolerance(spread[v]);
  }
  return result;
}
