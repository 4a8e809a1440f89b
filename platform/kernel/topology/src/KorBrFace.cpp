// KorBrFace: surface, boundaries, orientation, natural boundary, uv polygons
// and the inside test.
#include "KorBrFace.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "KelCg.h"
#include "KorBrCopier.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrGeom.h"
#include "KorBrLoop.h"
#include "KorBrShell.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrVertex.h"
#include "KorCgJets.h"

// Models a trimmed piece of a surface: the face owns the surface and holds counted references to
// boundaries whose loops run in the surface's uv plane. Changes to the surface or the boundaries
// drop a cache of uv polygons, which the inside test, the uv ranges and the area check rebuild on
// demand. A face marked natural answers range and inside questions from the surface's uv box
// instead. Loops keep the material on their left, so their signed uv areas must add up to a
// positive number; flip_u_v restores that rule after mirroring the plane. Evaluation is passed on
// to the surface.
KOR_DEFINE_TYPE(KorBrFace);

// Derived uv data of a face, built on demand.
struct KorBrFaceCache {
  // A loop that yields no uv points adds no entry, so an index here need not be a loop index;
  // areas runs parallel to this array.
  KorArray<KorArray<KorUVPar>> polygons;  // one closed polygon per loop, face order
  KorArray<double> areas;                 // signed area of each polygon
  KorInterval u, v;                       // uv box of the polygons
  // Scales the default tolerance of the inside test; cache() stores 1.0 when the box has no
  // positive, finite diagonal.
  double diagonal = 0.0;                  // of the surface's uv box
  // Polygon segments sorted into horizontal strips of equal height over the
  // uv box: a segment is listed in every strip its v range meets.
  std::vector<std::pair<KorUVPar, KorUVPar>> segments;
  std::vector<std::vector<int>> strips;
  double strip_height = 1.0;

  // Needs polygons and v complete, because the strips are laid over the final v range. It appends
  // to segments, so it must run once per cache object.
  void build_strips() {
    for (const KorArray<KorUVPar>& poly : polygons)
      for (std::size_t i = 0; i + 1 < poly.size(); ++i) segments.emplace_back(poly[i], poly[i + 1]);
    // About four segments per strip: 16 segments over v from 0 to 2 give 4 strips of height 0.5.
    // The minimum of one keeps strip_of valid when there are few segments or none.
    const std::size_t n = std::max<std::size_t>(1, segments.size() / 4);
    strips.assign(n, {});
    // A box without height would make strip_of divide by zero; with 1.0 its segments land in strip
    // 0.
    strip_height = v.length() > 0.0 ? v.length() / static_cast<double>(n) : 1.0;
    for (std::size_t k = 0; k < segments.size(); ++k) {
      const double lo = std::min(segments[k].first.v(), segments[k].second.v());
      const double hi = std::max(segments[k].first.v(), segments[k].second.v());
      const std::size_t a = strip_of(lo), b = strip_of(hi);
      for (std::size_t s = a; s <= b; ++s) strips[s].push_back(static_cast<int>(k));
    }
  }
  // With start 0, height 0.5 and 4 strips, 1.2 gives 2.4 and so strip 2, while the upper end 2.0
  // gives 4 and is held at 3. The negated comparison also sends NaN to strip 0, before the cast to
  // an unsigned type.
  std::size_t strip_of(double value) const {
    const double x = (value - v.start()) / strip_height;
    if (!(x > 0.0)) return 0;
    return std::min(strips.size() - 1, static_cast<std::size_t>(x));
  }
  // Even-odd inside test; `near` tells whether a segment lies within tol.
  bool inside(const KorUVPar& uv, double tol, bool& near) const {
    near = false;
    if (segments.empty() || uv.v() < v.start() - tol || uv.v() > v.end() + tol || uv.u() < u.start() - tol ||
        uv.u() > u.end() + tol)
      return false;
    bool in = false;
    // Outside the v range no segment can be crossed, so a point in the tolerance margin is left to
    // the distance test below.
    if (uv.v() >= v.start() && uv.v() <= v.end()) {
      for (int k : strips[strip_of(uv.v())]) {
        const KorUVPar& p = segments[k].first;
        const KorUVPar& q = segments[k].second;
        // Counting an end as above only when strictly greater makes a vertex count once: at v = 1,
        // a segment from 0 to 1 is skipped and its successor from 1 to 2 is crossed. Horizontal
        // segments fail the test, so the division below never has a zero divisor.
        if ((p.v() > uv.v()) != (q.v() > uv.v())) {
          const double x = p.u() + (uv.v() - p.v()) * (q.u() - p.u()) / (q.v() - p.v());
          if (uv.u() < x) in = !in;
        }
      }
    }
    // The tolerance band can reach into neighbouring strips, so the strip used for the crossing
    // count is not enough here.
    const std::size_t a = strip_of(uv.v() - tol), b = strip_of(uv.v() + tol);
    for (std::size_t s = a; s <= b && !near; ++s) {
      for (int k : strips[s]) {
        const KorUVPar& p = segments[k].first;
        const KorUVVec d = segments[k].second - p;
        const double len2 = d.sq_length();
        // Clamping keeps the foot of the perpendicular on the segment; a segment of zero length is
        // measured from its first point.
        const double t = len2 > 0.0 ? std::clamp(((uv - p) % d) / len2, 0.0, 1.0) : 0.0;
        if (uv.distance(p + d * t) <= tol) {
          near = true;
          break;
        }
      }
    }
    return in;
  }
};

KorBrFace::KorBrFace() = default;

// The face takes over the surface and deletes it in its destructor. Without natural_boundary it
// starts with no loops.
KorBrFace::KorBrFace(KorCgSurface* surface, bool natural_boundary) : surface_(surface), natural_(natural_boundary) {
  if (natural_boundary) build_natural_boundary();
}

// Only an orientation of -1 reverses the face; other values leave it forward. Null boundaries and
// those already in a face are skipped without an error, and NaturalBoundary only sets the flag
// here, it builds no loops.
KorBrFace::KorBrFace(KorCgSurface* surface, const KorArray<KorBrBoundary*>& boundaries, int orientation, int condition)
    : surface_(surface), reversed_(orientation == -1 ? 1 : 0), natural_(condition == NaturalBoundary) {
  for (KorBrBoundary* b : boundaries)
    if (b && !b->face()) attach_boundary(b);
}

KorBrFace::KorBrFace(KorCgSurface* surface, KorIterator<KorBrBoundary*>& boundaries, int orientation, int condition)
    : surface_(surface), reversed_(orientation == -1 ? 1 : 0), natural_(condition == NaturalBoundary) {
  for (boundaries.reset(); !boundaries.done(); boundaries.next()) {
    KorBrBoundary* b = boundaries.current_item();
    if (b && !b->face()) attach_boundary(b);
  }
}

KorBrFace::~KorBrFace() {
  // The shell's list holds a plain pointer to this face, which would dangle if the entry stayed.
  if (shell_) {
    const long at = shell_->faces_.find(this);
    if (at >= 0) shell_->faces_.remove(static_cast<std::size_t>(at));
  }
  // The list is emptied and each back pointer cleared before the release, so nothing that runs
  // during a release can reach the half-destroyed face through them.
  KorArray<KorBrBoundary*> held;
  held.swap(boundaries_);
  for (KorBrBoundary* b : held) {
    b->face_ = nullptr;
    KorBr_release(b);
  }
  // The surface goes last because the surface curves of the boundaries refer to it by pointer.
  delete surface_;
}

KorBrFace* KorBrFace::clone() const {
  KorBrCopier copier;
  return copier.copy_face(this);
}

void KorBrFace::attach_geometry(KorCgSurface* surface) {
  // Without this test, attaching the surface already held would delete it below and leave the face
  // with a dangling pointer.
  if (surface == surface_) return;
  KorCgSurface* old = surface_;
  surface_ = surface;
  KorArray<KorBrDirEdge*> diredges;
  get_diredges(diredges);
  // Surface curves that pointed to the old surface, or to none, are moved to the new one before
  // the old one is deleted. Curves on some other surface are left alone.
  for (KorBrDirEdge* d : diredges) {
    for (std::size_t i = 0; i < d->n_surface_curves(); ++i) {
      KorBrSurfaceCurve* c = d->surface_curve(i);
      if (c && (c->surface_ref() == old || c->surface_ref() == nullptr)) c->set_surface_ref(surface);
    }
  }
  delete old;
  invalidate_cache();
}

// Ownership passes to the caller: the destructor no longer sees the surface. The boundaries stay
// in the face.
KorCgSurface* KorBrFace::detach_geometry() {
  KorCgSurface* s = surface_;
  surface_ = nullptr;
  invalidate_cache();
  return s;
}

KorResult KorBrFace::attach_boundary(KorBrBoundary* boundary) {
  if (!boundary) return kor_br::fail("KorBrFace::attach_boundary: no boundary");
  if (boundary->face_) return kor_br::fail("KorBrFace::attach_boundary: the boundary belongs to a face already");
  boundaries_.append(boundary);
  boundary->add_ref();
  boundary->face_ = this;
  invalidate_cache();
  return KorResult();
}

// Only the count is lowered, unlike KorBr_release, so the boundary survives even at zero
// references and the caller can attach it elsewhere or release it.
KorResult KorBrFace::detach_boundary(KorBrBoundary* boundary) {
  const long at = boundary ? boundaries_.find(boundary) : -1;
  if (at < 0) return kor_br::fail("KorBrFace::detach_boundary: the boundary is not in this face");
  boundaries_.remove(static_cast<std::size_t>(at));
  boundary->face_ = nullptr;
  boundary->remove_ref();
  invalidate_cache();
  return KorResult();
}

void KorBrFace::get_diredges(KorArray<KorBrDirEdge*>& diredges) const {
  diredges.clear();
  for (const KorBrBoundary* b : boundaries_) {
    for (const KorBrLoop* l : {b->loop1(), b->loop2()}) {
      if (!l) continue;
      for (std::size_t i = 0; i < l->n_diredges(); ++i) diredges.append(l->diredge(i));
    }
  }
}

void KorBrFace::get_edges(KorArray<KorBrEdge*>& edges) const {
  edges.clear();
  KorArray<KorBrDirEdge*> diredges;
  get_diredges(diredges);
  // An edge used by two directed edges, such as the seam of a closed surface, is listed once;
  // transform relies on this.
  for (const KorBrDirEdge* d : diredges)
    if (d->edge() && !edges.contains(d->edge())) edges.append(d->edge());
}

KorResult KorBrFace::set_orientation(unsigned char orientation) {
  if (orientation > 1) return kor_br::fail("KorBrFace::set_orientation: the orientation must be 0 or 1");
  // The uv polygons do not depend on the orientation, so the cache stays.
  reversed_ = orientation;
  return KorResult();
}

// On failure the output vector is left as it was.
bool KorBrFace::oriented_normal(const KorUVPar& uv, Kor3dVector& normal) const {
  if (!surface_) return false;
  Kor3dVector n;
  if (!surface_->normal(uv, n)) return false;
  normal = reversed_ ? -n : n;
  return true;
}

// ---- natural boundary

KorResult KorBrFace::rebuild_natural_boundary() {
  // The old loops go first, so a failure further down leaves the face marked natural but without
  // boundaries.
  KorArray<KorBrBoundary*> held;
  held.swap(boundaries_);
  for (KorBrBoundary* b : held) {
    b->face_ = nullptr;
    KorBr_release(b);
  }
  invalidate_cache();
  natural_ = true;
  if (!surface_ || !surface_->is_valid()) return kor_br::fail("KorBrFace::rebuild_natural_boundary: no valid surface");
  build_natural_boundary();
  return boundaries_.is_empty() ? kor_br::fail("KorBrFace::rebuild_natural_boundary: the surface has no usable box")
                                : KorResult();
}

void KorBrFace::build_natural_boundary() {
  if (!surface_ || !surface_->is_valid()) return;
  const KorUVPar lo = surface_->uv_min(), hi = surface_->uv_max();
  // The negated comparisons refuse an empty or inverted range and NaN limits; an infinite range
  // has no corners to build from.
  if (!(hi.u() > lo.u()) || !(hi.v() > lo.v()) || !std::isfinite(lo.u()) || !std::isfinite(hi.u()) ||
      !std::isfinite(lo.v()) || !std::isfinite(hi.v()))
    return;
  const double tol = Kor3dResObj::same_point_tol();
  // Counter-clockwise from the lower left, which puts the material on the left: a box of 2 by 1
  // gets the signed area +2.
  const KorUVPar corner_uv[4] = {lo, KorUVPar(hi.u(), lo.v()), hi, KorUVPar(lo.u(), hi.v())};
  KorBrVertex* vertex[4] = {nullptr, nullptr, nullptr, nullptr};
  KorArray<KorBrVertex*> made;
  for (int i = 0; i < 4; ++i) {
    const Kor3dPoint p = surface_->position(corner_uv[i]);
    // Corners that meet in space share one vertex. On a surface closed in u, corners 0 and 1
    // coincide and so do 2 and 3, leaving two vertices instead of four.
    for (KorBrVertex* v : made)
      if (v->geometry().distance(p) <= tol) vertex[i] = v;
    if (!vertex[i]) {
      vertex[i] = new KorBrVertex(p, tol);
      made.append(vertex[i]);
    }
  }
  // Sides in loop order: (from corner, to corner, iso kind of the surface
  // extraction (1 keeps v), constant value, curve runs with the loop).
  struct Side {
    int from, to;
    int extract_kind;
    double value;
    bool with_loop;
  };
  // The last two sides are stored from low to high parameter, against the loop, so that each
  // edge's range increases; their directed edges are marked reversed below.
  const Side sides[4] = {
      {0, 1, 1, lo.v(), true}, {1, 2, 0, hi.u(), true}, {3, 2, 1, hi.v(), false}, {0, 3, 0, lo.u(), false}};
  KorBrBoundary* boundary = new KorBrBoundary();
  KorBrLoop* loop = new KorBrLoop();
  boundary->attach_loop1(loop);
  for (const Side& s : sides) {
    const bool along_u = s.extract_kind == 1;
    const KorInterval range = along_u ? KorInterval(lo.u(), hi.u()) : KorInterval(lo.v(), hi.v());
    // The uv segment gets the same parameter range as the isoline, so one parameter value serves
    // both the uv curve and the space curve of the edge.
    KorBrSurfaceCurve* pcurve =
        KorBrSplSurfaceCurve::make_segment(surface_, corner_uv[s.from], corner_uv[s.to], range.start(), range.end(),
                                           along_u ? KorBrSrfCrvIsoV : KorBrSrfCrvIsoU, true);
    KorCgCurve* iso = nullptr;
    if (surface_->extract_isoparametric_curve(s.extract_kind, s.value, iso).ok() && iso) {
      // The spline form replaces the extracted curve only if the conversion succeeds; otherwise
      // the curve is kept as extracted.
      KorCgCurve* spline = nullptr;
      if (KelCgCrvCreateFromCrv(iso).spline_curve_as_curve(spline).ok() && spline) {
        delete iso;
        iso = spline;
      } else {
        delete spline;
      }
    } else {
      // A side without a space curve still gets its edge, with null geometry, so the loop stays
      // closed.
      delete iso;
      iso = nullptr;
    }
    // A side shorter than the point tolerance is degenerated.
    double length = 0.0;
    // Sixteen chords are added up because the distance of the end points would not do: on a full
    // circle both ends coincide although the side is long, while at a pole every chord is about
    // zero.
    Kor3dPoint prev = surface_->position(corner_uv[s.from]);
    for (int k = 1; k <= 16; ++k) {
      const KorUVPar uv = KorUVPar::interpolate(corner_uv[s.from], corner_uv[s.to], k / 16.0);
      const Kor3dPoint p = surface_->position(uv);
      length += p.distance(prev);
      prev = p;
    }
    KorBrEdge* edge = new KorBrEdge(iso, range, length <= tol, vertex[s.from], vertex[s.to], tol);
    KorBrDirEdge* d = new KorBrDirEdge(pcurve, range, edge, !s.with_loop, false);
    loop->attach_diredge(d);
  }
  attach_boundary(boundary);
}

// ---- uv polygons

const KorBrFaceCache& KorBrFace::cache() const {
  // Any change to the surface, the loops or their uv curves must call invalidate_cache, or this
  // returns the old polygons.
  if (cache_) return *cache_;
  auto c = std::make_unique<KorBrFaceCache>();
  double diag = 1.0;
  if (surface_) {
    const KorUVPar lo = surface_->uv_min(), hi = surface_->uv_max();
    diag = std::hypot(hi.u() - lo.u(), hi.v() - lo.v());
    if (!(diag > 0.0) || !std::isfinite(diag)) diag = 1.0;
  }
  c->diagonal = diag;
  const double tol = 1e-7 * diag;
  for (const KorBrBoundary* b : boundaries_) {
    for (const KorBrLoop* l : {b->loop1(), b->loop2()}) {
      if (!l || l->n_diredges() == 0) continue;
      KorArray<KorUVPar> poly;
      for (std::size_t i = 0; i < l->n_diredges(); ++i) {
        const KorBrDirEdge* d = l->diredge(i);
        const KorBrSurfaceCurve* sc = d->surface_curve(0);
        if (!sc || !sc->uv_curve().is_valid()) continue;
        KorArray<double> params;
        kor_br::uv_polygon_params(*sc, d->loop_start_param(), d->loop_end_param(), tol, params);
        for (std::size_t k = 0; k < params.size(); ++k) {
          const KorUVPar p = sc->uv(params[k]);
          // Adjoining edges share their junction point; dropping the repeat avoids segments of
          // zero length.
          if (!poly.is_empty() && poly.last().distance(p) <= 1e-12 * diag) continue;
          poly.append(p);
        }
      }
      if (poly.is_empty()) continue;
      // The strip builder makes segments from neighbouring points only, so the first point has to
      // be repeated at the end to close the loop.
      if (poly.last().distance(poly.first()) > 0.0) poly.append(poly.first());
      c->areas.append(kor_br::signed_area(poly));
      for (const KorUVPar& p : poly) {
        c->u.include(p.u());
        c->v.include(p.v());
      }
      c->polygons.append(std::move(poly));
    }
  }
  c->build_strips();
  // Stored only when complete, so an exception on the way leaves no half-built cache behind.
  cache_ = std::move(c);
  return *cache_;
}

void KorBrFace::invalidate_cache() {
  cache_.reset();
}

// The caller gets copies, which stay valid after the cache is dropped.
void KorBrFace::get_uv_polygons(KorArray<KorArray<KorUVPar>>& polygons, KorArray<double>* signed_areas) const {
  const KorBrFaceCache& c = cache();
  polygons = c.polygons;
  if (signed_areas) *signed_areas = c.areas;
}

bool KorBrFace::param_in_face(const KorUVPar& uv, bool* on_boundary, double tolerance) const {
  if (on_boundary) *on_boundary = false;
  if (!surface_ || !std::isfinite(uv.u()) || !std::isfinite(uv.v())) return false;
  const KorBrFaceCache& c = cache();
  // A negative tolerance asks for the default: a uv diagonal of 500 gives 5e-7.
  if (tolerance < 0.0) tolerance = 1e-9 * c.diagonal;
  if (natural_ || c.polygons.is_empty()) {
    if (!natural_) return false;
    const KorUVPar lo = surface_->uv_min(), hi = surface_->uv_max();
    // The box is widened by the tolerance: for u from 0 to 10 and a tolerance of 0.1, a u of 10.05
    // still counts as inside and is reported as on the boundary.
    const bool in = uv.u() >= lo.u() - tolerance && uv.u() <= hi.u() + tolerance && uv.v() >= lo.v() - tolerance &&
                    uv.v() <= hi.v() + tolerance;
    if (in && on_boundary) {
      const double d = std::min({std::fabs(uv.u() - lo.u()), std::fabs(uv.u() - hi.u()), std::fabs(uv.v() - lo.v()),
                                 std::fabs(uv.v() - hi.v())});
      *on_boundary = d <= tolerance;
    }
    return in;
  }
  bool near = false;
  const bool in = c.inside(uv, tolerance, near);
  // Being near a segment outweighs the crossing count, so points just outside the loop are
  // accepted too.
  if (near) {
    if (on_boundary) *on_boundary = true;
    return true;
  }
  return in;
}

KorResult KorBrFace::extract_isoparametric_curve(int kind, double value, KorArray<KorCgCurve*>& curves,
                                                 KorArray<KorInterval>* intervals) const {
  if (!surface_) return kor_br::fail("KorBrFace::extract_isoparametric_curve: the face has no surface");
  if ((kind != 0 && kind != 1) || !std::isfinite(value))
    return kor_br::fail("KorBrFace::extract_isoparametric_curve: bad kind or value");
  // Limits and curve come from the whole surface; the trimming loops are not consulted. Kind 1
  // holds v fixed, kind 0 holds u.
  const KorInterval kept = kind == 1 ? surface_->range_v() : surface_->range_u();
  const double tolerance = Kor3dResObj::same_par_tol() * std::max(1.0, kept.length());
  if (value < kept.start() - tolerance || value > kept.end() + tolerance)
    return kor_br::fail("KorBrFace::extract_isoparametric_curve: the value lies outside the face");
  // A value that passed only through the tolerance is pulled onto the range before the surface
  // sees it.
  value = std::clamp(value, kept.start(), kept.end());
  KorCgCurve* curve = nullptr;
  const KorResult made = surface_->extract_isoparametric_curve(kind, value, curve);
  if (made.failed() || !curve) {
    delete curve;
    return made.failed() ? made : kor_br::fail("KorBrFace::extract_isoparametric_curve: no curve");
  }
  // Results are appended to what the arrays already hold, and the new curve is the caller's to
  // delete.
  curves.append(curve);
  if (intervals) intervals->append(curve->range());
  return made;
}

KorResult KorBrFace::get_uv_ranges(KorInterval& u, KorInterval& v) const {
  if (!surface_) return kor_br::fail("KorBrFace::get_uv_ranges: the face has no surface");
  if (natural_) {
    u = surface_->range_u();
    v = surface_->range_v();
    return KorResult();
  }
  const KorBrFaceCache& c = cache();
  if (c.polygons.is_empty()) return kor_br::fail("KorBrFace::get_uv_ranges: the face has no boundary");
  u = c.u;
  v = c.v;
  return KorResult();
}

KorResult KorBrFace::flip_u_v() {
  if (!surface_) return kor_br::fail("KorBrFace::flip_u_v: the face has no surface");
  // The surface is swapped first, so a failure returns before any loop or uv curve has been
  // touched.
  KorResult r = surface_->swap_uv();
  if (r.failed()) return r;
  KorArray<KorBrDirEdge*> diredges;
  get_diredges(diredges);
  for (KorBrDirEdge* d : diredges) {
    for (std::size_t i = 0; i < d->n_surface_curves(); ++i) {
      KorBrSurfaceCurve* c = d->surface_curve(i);
      if (!c || c->surface_ref() != surface_) continue;
      for (std::size_t k = 0; k < c->n_control_points(); ++k) {
        const KorUVPar p = c->control_point(k);
        c->set_control_point(k, KorUVPar(p.v(), p.u()));
      }
      if (c->iso_kind() == KorBrSrfCrvIsoU) {
        c->set_iso_kind(KorBrSrfCrvIsoV);
      } else if (c->iso_kind() == KorBrSrfCrvIsoV) {
        c->set_iso_kind(KorBrSrfCrvIsoU);
      }
    }
    // Mirroring the parameter plane turns every loop the other way round:
    // the loops keep the material on the left by running backwards.
    d->set_reversed_from_loop(!d->reversed_from_loop());
  }
  for (KorBrBoundary* b : boundaries_) {
    for (KorBrLoop* l : {b->loop1(), b->loop2()}) {
      if (!l) continue;
      // Reverse the order of the directed edges as well.
      KorArray<KorBrDirEdge*> order;
      for (std::size_t i = 0; i < l->n_diredges(); ++i) order.append(l->diredge(i));
      // The extra reference keeps each directed edge alive while it is out of the loop; it is
      // given back after the edge is attached again.
      for (KorBrDirEdge* d : order) d->add_ref();
      for (KorBrDirEdge* d : order) l->detach_diredge(d);
      // Attaching from the back turns a, b, c into c, b, a. Mirroring changes an area of +2 to -2,
      // and running the loop backwards makes it +2 again, as check_validity demands.
      for (std::size_t i = order.size(); i-- > 0;) {
        l->attach_diredge(order[i]);
        order[i]->remove_ref();
      }
    }
  }
  // Exchanging u and v turns du x dv around, so the flag flips to keep the oriented normal on the
  // same side.
  reversed_ = reversed_ ? 0 : 1;
  invalidate_cache();
  return KorResult();
}

// ---- KorCgSurfaceEval

KorUVPar KorBrFace::uv_min() const {
  return surface_ ? surface_->uv_min() : KorUVPar();
}
KorUVPar KorBrFace::uv_max() const {
  return surface_ ? surface_->uv_max() : KorUVPar();
}

void KorBrFace::evaluate_jet(const KorUVPar& uv, KorCgSurfaceJet& jet, int order, KorEvalLimit limit_u,
                             KorEvalLimit limit_v) const {
  if (surface_) {
    surface_->evaluate_jet(uv, jet, order, limit_u, limit_v);
  } else {
    jet = KorCgSurfaceJet();
    jet.set_order(order);
  }
}

void KorBrFace::evaluate(const KorUVPar& uv, Kor3dPoint* p, Kor3dVector* du, Kor3dVector* dv, Kor3dVector* duu,
                         Kor3dVector* duv, Kor3dVector* dvv) const {
  KorCgSurfaceJet jet;
  // Second derivatives are computed only when one of them is asked for.
  evaluate_jet(uv, jet, (duu || duv || dvv) ? 2 : 1);
  if (p) *p = jet.position();
  if (du) *du = jet.du();
  if (dv) *dv = jet.dv();
  if (duu) *duu = jet.duu();
  if (duv) *duv = jet.duv();
  if (dvv) *dvv = jet.dvv();
}

Kor3dVector KorBrFace::du(const KorUVPar& uv) const {
  Kor3dVector d;
  evaluate(uv, nullptr, &d, nullptr, nullptr, nullptr, nullptr);
  return d;
}

Kor3dVector KorBrFace::dv(const KorUVPar& uv) const {
  Kor3dVector d;
  evaluate(uv, nullptr, nullptr, &d, nullptr, nullptr, nullptr);
  return d;
}

// ---- checks

bool KorBrFace::is_valid() const {
  return check_validity().ok();
}

KorResult KorBrFace::check_validity() const {
  if (!surface_) return kor_br::fail("KorBrFace: no surface");
  if (!surface_->is_valid()) return kor_br::fail("KorBrFace: the surface is not valid");
  if (boundaries_.is_empty()) return kor_br::fail("KorBrFace: no boundary");
  for (std::size_t i = 0; i < boundaries_.size(); ++i) {
    KorResult r = boundaries_[i]->check_validity();
    if (r.failed()) return kor_br::fail("KorBrFace: boundary " + std::to_string(i) + ": " + r.message().c_str());
  }
  KorArray<KorBrDirEdge*> diredges;
  get_diredges(diredges);
  for (const KorBrDirEdge* d : diredges)
    if (d->surface_curve(0)->surface_ref() != surface_)
      return kor_br::fail("KorBrFace: a surface curve does not lie on the face's surface");
  // Outer loops count positive and holes negative: an outer loop of 12 with a hole of 2 gives 10
  // and passes, the same loops run backwards give -10 and fail. A NaN total fails as well.
  double total = 0.0;
  for (double a : cache().areas) total += a;
  if (!(total > 0.0))
    return kor_br::fail("KorBrFace: the loops do not keep the face on their left (total uv area " +
                        std::to_string(total) + ")");
  return KorResult();
}

Kor3dBBox KorBrFace::bbox() const {
  Kor3dBBox box;
  if (surface_) {
    KorInterval u, v;
    if (get_uv_ranges(u, v).ok()) {
      box.add(kor_br::restricted_surface_bbox(*surface_, KorUVPar(u.start(), v.start()), KorUVPar(u.end(), v.end())));
    } else {
      // Without loops there is no trimmed range, so the box of the whole surface is used.
      box.add(surface_->bbox());
    }
  }
  KorArray<KorBrEdge*> edges;
  get_edges(edges);
  // Edges carry their own space curves, which need not stay within the box of the surface.
  for (const KorBrEdge* e : edges) box.add(e->bbox());
  return box;
}

KorResult KorBrFace::transform(const Kor3dTransform& transformation) {
  KorResult r;
  if (surface_) r.merge(surface_->transform(transformation));
  KorArray<KorBrEdge*> edges;
  get_edges(edges);
  KorArray<KorBrVertex*> vertices;
  // Vertices are gathered first and moved afterwards, because neighbouring edges share them: a
  // shift by 5 applied per edge would move a shared vertex by 10. A failed step does not stop the
  // others; the results are merged.
  for (KorBrEdge* e : edges) {
    if (e->geometry()) r.merge(e->geometry()->transform(transformation));
    for (KorBrVertex* v : {e->start_vertex(), e->end_vertex()})
      if (v && !vertices.contains(v)) vertices.append(v);
  }
  for (KorBrVertex* v : vertices) v->transform(transformation);
  invalidate_cache();
  return r;
}
