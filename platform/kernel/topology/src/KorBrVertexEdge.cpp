// KorBrVertex and KorBrEdge.
#include <algorithm>
#include <cmath>
#include <string>

#include "KorBrCopier.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrGeom.h"
#include "KorBrVertex.h"

// Keeps vertices and edges linked in both directions while edges hold counted references to their
// vertices. An edge owns its curve and takes a reference for each end it fills; the vertex lists
// its edges without counting them, and an edge lists its directed edges in the same way. Changes
// to an end go through attach_vertex, which keeps the count and the back list in step. Destructors
// clear the pointers that others still hold to the dying object. Validity, boxes and transforms
// then work on the curve together with the end vertices.
KOR_DEFINE_TYPE(KorBrVertex);
KOR_DEFINE_TYPE(KorBrEdge);

namespace {
// NaN fails the comparison and infinity fails the second test. Constructors replace a bad value by
// the same-point tolerance, while the setters refuse it and keep the old one.
bool good_tolerance(double t) {
  return t >= 0.0 && std::isfinite(t);
}
}  // namespace

// ---- KorBrVertex

KorBrVertex::KorBrVertex() = default;

KorBrVertex::KorBrVertex(const Kor3dPoint& point, double tolerance)
    : point_(point),
      has_point_(true),
      tolerance_(good_tolerance(tolerance) ? tolerance : Kor3dResObj::same_point_tol()) {}

KorBrVertex::~KorBrVertex() {
  // Edges still naming the vertex (it was deleted while in use) forget it.
  const KorArray<KorBrEdge*> users = edges_;
  for (KorBrEdge* e : users) {
    // Both ends are looked at because a closed edge names the vertex twice. The slots are cleared
    // directly, as attach_vertex would release a vertex that is already being destroyed.
    for (int end = 0; end < 2; ++end)
      if (e->vertices_[end] == this) e->vertices_[end] = nullptr;
  }
}

KorBrVertex* KorBrVertex::clone() const {
  KorBrCopier copier;
  return copier.copy_vertex(this);
}

KorResult KorBrVertex::set_tolerance(double tolerance) {
  if (!good_tolerance(tolerance)) return kor_br::fail("KorBrVertex::set_tolerance: negative or non-finite tolerance");
  tolerance_ = tolerance;
  return KorResult();
}

// A closed edge is entered twice, once for each end, and no reference is taken on it.
void KorBrVertex::attach_edge(KorBrEdge* edge) {
  edges_.append(edge);
}

void KorBrVertex::detach_edge(KorBrEdge* edge) {
  const long at = edges_.find(edge);
  // Only one entry goes, so a closed edge that loses one end stays listed for the other.
  if (at >= 0) edges_.remove(static_cast<std::size_t>(at));
}

bool KorBrVertex::is_valid() const {
  return has_point_ && std::isfinite(point_.x()) && std::isfinite(point_.y()) && std::isfinite(point_.z()) &&
         !point_.out_of_range();
}

Kor3dBBox KorBrVertex::bbox() const {
  Kor3dBBox box;
  if (has_point_) box.add(point_);
  return box;
}

KorResult KorBrVertex::transform(const Kor3dTransform& transformation) {
  if (has_point_) point_.apply(transformation);
  return KorResult();
}

// ---- KorBrEdge

KorBrEdge::KorBrEdge() = default;

// The edge takes over the curve and deletes it in its destructor. The vertices are shared and only
// gain a reference.
KorBrEdge::KorBrEdge(KorCgCurve* curve, const KorInterval& range, bool degenerated, KorBrVertex* start,
                     KorBrVertex* end, double tolerance)
    : curve_(curve),
      range_(range),
      degenerated_(degenerated),
      tolerance_(good_tolerance(tolerance) ? tolerance : Kor3dResObj::same_point_tol()) {
  attach_vertex(start, false);
  attach_vertex(end, true);
}

KorBrEdge::~KorBrEdge() {
  // Directed edges still naming the edge (it was deleted while in use) forget it.
  const KorArray<KorBrDirEdge*> users = diredges_;
  for (KorBrDirEdge* d : users)
    if (d->edge_ == this) d->edge_ = nullptr;
  // Emptying both slots removes the edge from the vertices' lists and gives back its references,
  // two of them if both ends share a vertex.
  attach_vertex(nullptr, false);
  attach_vertex(nullptr, true);
  delete curve_;
}

KorBrEdge* KorBrEdge::clone() const {
  KorBrCopier copier;
  return copier.copy_edge(this);
}

const KorCgCurve* KorBrEdge::geometry(bool* reversed) const {
  if (reversed) *reversed = geometry_reversed_;
  return curve_;
}

KorCgCurve* KorBrEdge::geometry(bool* reversed) {
  if (reversed) *reversed = geometry_reversed_;
  return curve_;
}

// Passing the curve already held only changes the range; a different curve replaces and deletes
// the old one. The reversed flag is not touched.
void KorBrEdge::attach_geometry(KorCgCurve* curve, const KorInterval& range) {
  if (curve != curve_) delete curve_;
  curve_ = curve;
  range_ = range;
}

// The caller becomes the owner of the curve, while the range stays as it was.
KorCgCurve* KorBrEdge::detach_geometry() {
  KorCgCurve* c = curve_;
  curve_ = nullptr;
  return c;
}

KorResult KorBrEdge::set_tolerance(double tolerance) {
  if (!good_tolerance(tolerance)) return kor_br::fail("KorBrEdge::set_tolerance: negative or non-finite tolerance");
  tolerance_ = tolerance;
  return KorResult();
}

// The loosest of edge, vertices and same-point tolerance counts. With 1e-4 on the edge and 1e-3 on
// a vertex, the ends may be off by 1e-3.
double KorBrEdge::check_tolerance() const {
  double t = std::max(tolerance_, Kor3dResObj::same_point_tol());
  for (const KorBrVertex* v : vertices_)
    if (v) t = std::max(t, v->tolerance());
  return t;
}

// For a closed edge this returns the same vertex again. Null means either a vertex foreign to the
// edge or an empty opposite end.
KorBrVertex* KorBrEdge::other_vertex(const KorBrVertex* vertex) const {
  if (!vertex) return nullptr;
  if (vertices_[0] == vertex) return vertices_[1];
  if (vertices_[1] == vertex) return vertices_[0];
  return nullptr;
}

void KorBrEdge::attach_vertex(KorBrVertex* vertex, bool at_end) {
  KorBrVertex*& slot = vertices_[at_end ? 1 : 0];
  if (slot == vertex) return;
  if (vertex) {
    vertex->add_ref();
    vertex->attach_edge(this);
  }
  KorBrVertex* old = slot;
  // The slot is overwritten before the old vertex is released, so if that was its last reference,
  // its destructor no longer finds this edge naming it.
  slot = vertex;
  if (old) {
    old->detach_edge(this);
    KorBr_release(old);
  }
}

// The curve takes precedence over the vertex, so the point can differ from the vertex by the
// tolerance. False means there is neither, and point is left alone.
bool KorBrEdge::start_point(Kor3dPoint& point) const {
  if (curve_) {
    point = curve_->position(start_param());
    return true;
  }
  if (vertices_[0] && vertices_[0]->geometry_attached()) {
    point = vertices_[0]->geometry();
    return true;
  }
  return false;
}

bool KorBrEdge::end_point(Kor3dPoint& point) const {
  if (curve_) {
    point = curve_->position(end_param());
    return true;
  }
  if (vertices_[1] && vertices_[1]->geometry_attached()) {
    point = vertices_[1]->geometry();
    return true;
  }
  return false;
}

void KorBrEdge::attach_diredge(KorBrDirEdge* diredge) {
  diredges_.append(diredge);
}

void KorBrEdge::detach_diredge(KorBrDirEdge* diredge) {
  const long at = diredges_.find(diredge);
  if (at >= 0) diredges_.remove(static_cast<std::size_t>(at));
}

bool KorBrEdge::is_valid() const {
  return check_validity().ok();
}

KorResult KorBrEdge::check_validity() const {
  const double tol = check_tolerance();
  if (!curve_) {
    return KorResult();  // a topological edge
  }
  if (!curve_->is_valid()) return kor_br::fail("KorBrEdge: the curve is not valid");
  if (range_.is_empty()) return kor_br::fail("KorBrEdge: the range is empty");
  const double pt = kor_br::par_tol(curve_->range());
  // A periodic curve can be evaluated past its nominal end, so the range is only held to the
  // curve's limits when it is not periodic.
  if (!curve_->periodic() && (range_.start() < curve_->start_param() - pt || range_.end() > curve_->end_param() + pt))
    return kor_br::fail("KorBrEdge: the range leaves the curve's range");
  const Kor3dPoint ps = curve_->position(start_param()), pe = curve_->position(end_param());
  if (vertices_[0] && vertices_[0]->geometry_attached()) {
    // The end of the range must reach its vertex within the joint tolerance: a distance of 0.002
    // fails against 0.001.
    const double d = ps.distance(vertices_[0]->geometry());
    if (d > tol)
      return kor_br::fail("KorBrEdge: the curve does not reach the start vertex (distance " + std::to_string(d) +
                          ", tolerance " + std::to_string(tol) + ")");
  }
  if (vertices_[1] && vertices_[1]->geometry_attached()) {
    const double d = pe.distance(vertices_[1]->geometry());
    if (d > tol)
      return kor_br::fail("KorBrEdge: the curve does not reach the end vertex (distance " + std::to_string(d) +
                          ", tolerance " + std::to_string(tol) + ")");
  }
  if (degenerated_ && ps.distance(pe) > tol) return kor_br::fail("KorBrEdge: a degenerated edge with distinct ends");
  return KorResult();
}

Kor3dBBox KorBrEdge::bbox() const {
  Kor3dBBox box;
  if (curve_) box.add(kor_br::restricted_curve_bbox(*curve_, range_));
  // Vertices are added too, since they may lie off the curve within tolerance.
  for (const KorBrVertex* v : vertices_)
    if (v) box.add(v->bbox());
  return box;
}

KorResult KorBrEdge::transform(const Kor3dTransform& transformation) {
  KorResult r;
  if (curve_) r.merge(curve_->transform(transformation));
  if (vertices_[0]) vertices_[0]->transform(transformation);
  // A vertex at both ends must move only once. Vertices shared with other edges move as well, so
  // transforming neighbouring edges one after another would move the common vertex twice.
  if (vertices_[1] && vertices_[1] != vertices_[0]) vertices_[1]->transform(transformation);
  return r;
}
