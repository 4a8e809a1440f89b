// KorBrDirEdge: a directed edge in a loop.
#include "KorBrDirEdge.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "KorBrCopier.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrGeom.h"
#include "KorBrLoop.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrVertex.h"

// Ties a loop to an edge that other directed edges may share, and carries the curves that describe
// that edge on surfaces. The curves and the digitisation are owned and deleted here, while the
// edge is held by reference count and also keeps a link back, both managed by attach_edge. Curve 0
// is the one used for points, validity and the box. Two flags give direction: one relates the
// curve to the edge, the other the curve to the loop.
KOR_DEFINE_TYPE(KorBrDirEdge);

KorBrDirEdge::KorBrDirEdge() = default;

KorBrDirEdge::KorBrDirEdge(KorBrSurfaceCurve* curve, const KorInterval& interval, KorBrEdge* edge,
                           bool reversed_from_loop, bool reversed_from_edge)
    : interval_(interval), reversed_from_loop_(reversed_from_loop), reversed_from_edge_(reversed_from_edge) {
  if (curve) curves_.append(curve);
  // Goes through attach_edge and not the initialiser list, so that the reference is taken and the
  // edge learns of this user.
  attach_edge(edge);
}

KorBrDirEdge::~KorBrDirEdge() {
  // Deleted while still in a loop: the loop forgets it.
  if (loop_) {
    const long at = loop_->diredges_.find(this);
    if (at >= 0) loop_->diredges_.remove(static_cast<std::size_t>(at));
  }
  // Unregisters from the edge and gives its reference back while this object is still whole.
  attach_edge(nullptr);
  for (KorBrSurfaceCurve* c : curves_) delete c;
  delete tol_dig_;
}

// Uses a copier of its own, so the clone gets a new edge and new vertices, belongs to no loop, and
// its curves are not re-pointed to a copied surface.
KorBrDirEdge* KorBrDirEdge::clone() const {
  KorBrCopier copier;
  return copier.copy_diredge(this);
}

// Surfaces are compared by address, so an equal surface at another address finds nothing; a null
// surface asks for curve 0.
KorBrSurfaceCurve* KorBrDirEdge::geometry(const KorCgSurface* surface) const {
  if (!surface) return surface_curve(0);
  for (KorBrSurfaceCurve* c : curves_)
    if (c && c->surface_ref() == surface) return c;
  return nullptr;
}

// Takes the curve over on success; on failure it stays with the caller. With two curves attached,
// index 2 appends, index 1 deletes and replaces the second, and index 3 fails. Attaching a curve
// again at its own index changes nothing.
KorResult KorBrDirEdge::attach_geometry(KorBrSurfaceCurve* curve, std::size_t index) {
  if (!curve) return kor_br::fail("KorBrDirEdge::attach_geometry: no curve");
  if (index > curves_.size()) return kor_br::fail("KorBrDirEdge::attach_geometry: index beyond the curves");
  if (index == curves_.size()) {
    if (curves_.contains(curve)) return kor_br::fail("KorBrDirEdge::attach_geometry: the curve is attached already");
    curves_.append(curve);
  } else if (curves_[index] != curve) {
    // A curve held at two indices would be deleted twice by the destructor.
    if (curves_.contains(curve)) return kor_br::fail("KorBrDirEdge::attach_geometry: the curve is attached already");
    delete curves_[index];
    curves_[index] = curve;
  }
  return KorResult();
}

// Ownership passes to the caller, as the destructor deletes only what is still in the array.
KorBrSurfaceCurve* KorBrDirEdge::detach_geometry(std::size_t index) {
  if (index >= curves_.size()) return nullptr;
  KorBrSurfaceCurve* c = curves_[index];
  curves_.remove(index);
  return c;
}

void KorBrDirEdge::attach_edge(KorBrEdge* edge) {
  // Without this exit the same edge would be registered with this directed edge a second time and
  // then detached.
  if (edge == edge_) return;
  if (edge) {
    edge->add_ref();
    edge->attach_diredge(this);
  }
  // The new edge is secured before the old one is let go, and edge_ already names the new one when
  // the old edge is told. Detaching has to precede the release, which may end the old edge's life.
  KorBrEdge* old = edge_;
  edge_ = edge;
  if (old) {
    old->detach_diredge(this);
    KorBr_release(old);
  }
}

KorBrFace* KorBrDirEdge::face() const {
  return loop_ ? loop_->face() : nullptr;
}

// The face's surface comes first; a directed edge outside a face, or in a face without geometry,
// falls back to the surface its first curve refers to.
const KorCgSurface* KorBrDirEdge::surface() const {
  if (const KorBrFace* f = face())
    if (f->geometry()) return f->geometry();
  const KorBrSurfaceCurve* c = surface_curve(0);
  return c ? c->surface_ref() : nullptr;
}

namespace {
// Answers false and leaves both outputs untouched when there is no curve.
bool point_at(const KorBrSurfaceCurve* c, double t, KorUVPar& uv, Kor3dPoint& p) {
  if (!c) return false;
  c->evaluate_uv(t, uv);
  p = c->position(t);
  return true;
}
}  // namespace

bool KorBrDirEdge::get_start_point(KorUVPar& uv, Kor3dPoint& point) const {
  return point_at(surface_curve(0), interval_.start(), uv, point);
}

bool KorBrDirEdge::get_end_point(KorUVPar& uv, Kor3dPoint& point) const {
  return point_at(surface_curve(0), interval_.end(), uv, point);
}

bool KorBrDirEdge::get_loop_start_point(KorUVPar& uv, Kor3dPoint& point) const {
  return point_at(surface_curve(0), loop_start_param(), uv, point);
}

bool KorBrDirEdge::get_loop_end_point(KorUVPar& uv, Kor3dPoint& point) const {
  return point_at(surface_curve(0), loop_end_param(), uv, point);
}

KorBrVertex* KorBrDirEdge::start_vertex() const {
  if (!edge_) return nullptr;
  return reversed_from_edge_ ? edge_->end_vertex() : edge_->start_vertex();
}

KorBrVertex* KorBrDirEdge::end_vertex() const {
  if (!edge_) return nullptr;
  return reversed_from_edge_ ? edge_->start_vertex() : edge_->end_vertex();
}

// The flags combine. For an edge from A to B with neither or both set the loop passes from A to B;
// with just one set it passes from B to A. With both set, this calls end_vertex(), which gives the
// edge's start, A.
KorBrVertex* KorBrDirEdge::loop_start_vertex() const {
  return reversed_from_loop_ ? end_vertex() : start_vertex();
}

KorBrVertex* KorBrDirEdge::loop_end_vertex() const {
  return reversed_from_loop_ ? start_vertex() : end_vertex();
}

void KorBrDirEdge::set_tol_dig(KorBrTolDig* digitisation) {
  // Setting the same pointer again must stop here, or the object would be deleted and then kept.
  if (digitisation == tol_dig_) return;
  delete tol_dig_;
  tol_dig_ = digitisation;
}

bool KorBrDirEdge::is_valid() const {
  return check_validity().ok();
}

// The order matters: the definition and the surface are tested before any step evaluates the
// curve. The first failed test decides the message.
KorResult KorBrDirEdge::check_validity() const {
  const KorBrSurfaceCurve* c = surface_curve(0);
  if (!c) return kor_br::fail("KorBrDirEdge: no surface curve");
  if (!c->uv_curve().is_valid()) return kor_br::fail("KorBrDirEdge: the surface curve has no valid definition");
  if (!c->surface_ref()) return kor_br::fail("KorBrDirEdge: the surface curve has no surface");
  if (interval_.is_empty()) return kor_br::fail("KorBrDirEdge: the interval is empty");
  // An interval without length is accepted only for a degenerated edge. The negated comparison
  // also rejects a NaN bound.
  if (!(interval_.end() > interval_.start()) && !(edge_ && edge_->is_degenerated()))
    return kor_br::fail("KorBrDirEdge: the interval has no length");
  const double pt = kor_br::par_tol(c->range());
  // The interval may overshoot the curve's range by the parameter tolerance at either end; a
  // periodic curve may be used beyond its range, so it skips the test.
  if (!c->periodic() && (interval_.start() < c->start_param() - pt || interval_.end() > c->end_param() + pt))
    return kor_br::fail("KorBrDirEdge: the interval leaves the surface curve's range");
  if (edge_) {
    const double tol = edge_->check_tolerance();
    KorUVPar uv;
    Kor3dPoint p;
    // start_vertex() and get_start_point() both follow the curve's direction, so they can be
    // compared; the loop variants would mix directions if only one of the two were exchanged. A
    // vertex without geometry is not checked.
    const KorBrVertex* vs = start_vertex();
    if (vs && vs->geometry_attached() && get_start_point(uv, p)) {
      const double d = p.distance(vs->geometry());
      if (d > tol)
        return kor_br::fail("KorBrDirEdge: the surface curve does not reach the edge's vertex at its start (distance " +
                            std::to_string(d) + ")");
    }
    const KorBrVertex* ve = end_vertex();
    if (ve && ve->geometry_attached() && get_end_point(uv, p)) {
      const double d = p.distance(ve->geometry());
      if (d > tol)
        return kor_br::fail("KorBrDirEdge: the surface curve does not reach the edge's vertex at its end (distance " +
                            std::to_string(d) + ")");
    }
  }
  return KorResult();
}

Kor3dBBox KorBrDirEdge::bbox() const {
  Kor3dBBox box;
  if (edge_) box.add(edge_->bbox());
  if (const KorBrSurfaceCurve* c = surface_curve(0)) {
    // The curve's box needs a surface and a valid definition, so an unfinished directed edge
    // contributes just its edge's box, or an empty box without an edge.
    if (c->surface_ref() && c->uv_curve().is_valid()) box.add(c->bbox());
  }
  return box;
}

// Only the edge is moved. The curves are left alone because a surface curve follows its surface,
// so the surface has to be transformed as well for the two to stay together. Without an edge this
// succeeds and does nothing.
KorResult KorBrDirEdge::transform(const Kor3dTransform& transformation) {
  return edge_ ? edge_->transform(transformation) : KorResult();
}
