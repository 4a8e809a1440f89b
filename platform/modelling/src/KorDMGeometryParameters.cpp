// The modelling-geometry layer's small records: properties, parameters, key
// points, the coordinate-system entity, the mesh parameter and the
// discretisation.
#include "KorDMGeometry.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <typeinfo>
#include <utility>

#include "KorAssert.h"
#include "KorBrCurveUpdate.h"
#include "KorBrFace.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgControlPointSurface.h"
#include "KorCgJets.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMGeometryInternal.h"
#include "KorHashMap.h"
#include "KorJournal.h"
#include "KorSbQrtBSpline.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

// Mirrors and projects points at a plane, evaluates parameters on curves, polygons, surfaces and
// meshes, and reads or moves key points by index. Parameters and key points store just a number,
// an index or a mesh element; the entity comes with each call, which checks that it has a fitting
// type before using it. An unsuitable entity is answered with false, null or a default value. Mesh
// parameters and mesh key points also hold pointers into a mesh, so they must not outlive its
// elements. A discretisation owns its parameters.
KOR_DEFINE_TYPE(KorDMCoordSys);
// ---- property ------------------------------------------------------------------------

KorDMPropertySymmetric::KorDMPropertySymmetric(const Kor3dPoint& point, const Kor3dVector& normal)
    : KorDMProperty(3), point_(point) {
  const double length = normal.length();
  // The length is tested besides the components because finite but huge components can still
  // overflow to an infinite length.
  valid_ = finite_point(point) && finite_vector(normal) && std::isfinite(length) && length > 0.0;
  // Falling back to the z axis keeps normal_ a unit vector in either case; only valid_ tells that
  // the input was unusable.
  normal_ = valid_ ? normal * (1.0 / length) : Kor3dVector(0.0, 0.0, 1.0);
}

Kor3dPoint KorDMPropertySymmetric::get_image(const Kor3dPoint& p) const {
  // As normal_ has unit length, d is the signed distance from the plane. For the plane z = 0 with
  // normal (0, 0, 1), the point (1, 2, 3) has d = 3 and the image (1, 2, -3).
  const double d = (p - point_) % normal_;
  return p - normal_ * (2.0 * d);
}

Kor3dPoint KorDMPropertySymmetric::get_plane_image(const Kor3dPoint& p) const {
  const double d = (p - point_) % normal_;
  // Going back by d once, not twice, stops on the plane: (1, 2, 3) becomes (1, 2, 0) for the plane
  // z = 0.
  return p - normal_ * d;
}

// ---- parameters ------------------------------------------------------------------------

bool KorDMCurvePar::evaluate(const KorCgEntity& entity, Kor3dPoint& point) const {
  const KorCgCurve* curve = as_curve(&entity);
  if (!curve || !std::isfinite(t_)) return false;
  point = curve->position(t_);
  return true;
}

bool KorDMCurvePar::is_equal(const KorDMPar& other) const {
  // The kind must be tested before the static_cast, which is valid only for a curve parameter. The
  // values are compared exactly, without a tolerance.
  return other.kind() == Curve && static_cast<const KorDMCurvePar&>(other).t_ == t_;
}

KorDMPolygonPar::KorDMPolygonPar(int index, const double* fraction) : index_(index) {
  // Clamps to the segment: -0.5 becomes 0 and 1.7 becomes 1. A null or non-finite fraction skips
  // the assignment.
  if (fraction && std::isfinite(*fraction)) fraction_ = *fraction < 0.0 ? 0.0 : (*fraction > 1.0 ? 1.0 : *fraction);
}

bool KorDMPolygonPar::evaluate(const KorCgEntity& entity, Kor3dPoint& point) const {
  const auto* polygon = dynamic_cast<const KorCgPolygon*>(&entity);
  if (!polygon || index_ < 0 || static_cast<std::size_t>(index_) >= polygon->n_points()) return false;
  const auto i = static_cast<std::size_t>(index_);
  const Kor3dPoint p = polygon->get_point(i);
  // The last point has no segment to move along, so its fraction is ignored; this also keeps the
  // access to i + 1 below in range.
  if (fraction_ == 0.0 || i + 1 >= polygon->n_points()) {
    point = p;
    return true;
  }
  // A fraction of 0.25 between (0, 0, 0) and (4, 0, 0) gives (1, 0, 0).
  point = p + (polygon->get_point(i + 1) - p) * fraction_;
  return true;
}

bool KorDMPolygonPar::is_equal(const KorDMPar& other) const {
  if (other.kind() != Polygon) return false;
  const auto& o = static_cast<const KorDMPolygonPar&>(other);
  return o.index_ == index_ && o.fraction_ == fraction_;
}

bool KorDMSurfacePar::evaluate(const KorCgEntity& entity, Kor3dPoint& point) const {
  if (!std::isfinite(uv_.u()) || !std::isfinite(uv_.v())) return false;
  if (const KorCgSurface* surface = as_surface(&entity)) {
    point = surface->position(uv_);
    return true;
  }
  // A face is evaluated through its underlying surface, so its boundary is not consulted and uv
  // may lie outside it.
  if (const KorBrFace* face = KorBrFace::cast(const_cast<KorCgEntity*>(&entity))) {
    if (!face->geometry()) return false;
    point = face->geometry()->position(uv_);
    return true;
  }
  return false;
}

bool KorDMSurfacePar::srf_evaluate(const KorCgEntity& entity, Kor3dPoint* point, Kor3dVector* normal, Kor3dVector* xu,
                                   Kor3dVector* xv, Kor3dVector* xuu, Kor3dVector* xuv, Kor3dVector* xvv,
                                   Kor3dVector* xuuu, Kor3dVector* xuuv, Kor3dVector* xuvv, Kor3dVector* xvvv) const {
  if (!std::isfinite(uv_.u()) || !std::isfinite(uv_.v())) return false;
  const KorCgSurfaceEval* surface = as_surface(&entity);
  if (!surface) {
    const KorBrFace* face = KorBrFace::cast(const_cast<KorCgEntity*>(&entity));
    if (!face || !face->geometry()) return false;
    surface = face->geometry();
  }
  KorCgSurfaceJet jet;
  // One jet up to order 3 serves the point and all partials, whichever of them are requested.
  surface->evaluate_jet(uv_, jet, 3);
  if (point) *point = jet.position();
  // outs and orders run in parallel and must be changed together: k = 6 writes xuuv from
  // partial(2, 1).
  Kor3dVector* const outs[9] = {xu, xv, xuu, xuv, xvv, xuuu, xuuv, xuvv, xvvv};
  const int orders[9][2] = {{1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}, {3, 0}, {2, 1}, {1, 2}, {0, 3}};
  for (int k = 0; k < 9; ++k)
    if (outs[k]) *outs[k] = jet.partial(orders[k][0], orders[k][1]);
  if (!normal) return true;
  Kor3dVector n;
  // The normal comes last, so where the surface has none the call returns false with the point and
  // derivatives already written.
  if (!surface->normal(uv_, n) || !(n.length() > 0.0)) return false;
  *normal = n;
  return true;
}

bool KorDMSurfacePar::is_equal(const KorDMPar& other) const {
  if (other.kind() != Surface) return false;
  const KorUVPar& o = static_cast<const KorDMSurfacePar&>(other).uv_;
  return o.u() == uv_.u() && o.v() == uv_.v();
}

// ---- key points ------------------------------------------------------------------------------

namespace {

// Dropping const lets one helper serve both geometry, which only reads, and set_geometry, whose
// entity is non-const anyway.
KorCgControlPointCurve* control_curve(const KorCgEntity& entity) {
  return dynamic_cast<KorCgControlPointCurve*>(const_cast<KorCgEntity*>(&entity));
}

KorScVertex* mesh_vertex(const KorCgEntity& entity, int index) {
  const auto* mesh = dynamic_cast<const KorScMesh*>(&entity);
  if (!mesh || index < 0) return nullptr;
  return mesh->vertex_by_number(static_cast<std::size_t>(index));
}

}  // namespace

Kor3dPoint KorDMCurveKP::geometry(const KorCgEntity& entity) const {
  // A surface curve's key points are its uv control points, as (u, v, 0).
  if (const KorBrSurfaceCurve* sc = KorBrSurfaceCurve::cast(&entity)) {
    if (get_index() < 0 || static_cast<std::size_t>(get_index()) >= sc->n_control_points()) return Kor3dPoint();
    const KorUVPar uv = sc->control_point(static_cast<std::size_t>(get_index()));
    return Kor3dPoint(uv.u(), uv.v(), 0.0);
  }
  const KorCgControlPointCurve* c = control_curve(entity);
  // The sign is tested before the cast, which would turn -1 into a huge index. A failure returns a
  // default point, so the caller cannot tell it from a real position by the result alone.
  if (!c || get_index() < 0 || static_cast<std::size_t>(get_index()) >= c->n_control_points()) return Kor3dPoint();
  return c->control_point(static_cast<std::size_t>(get_index()));
}

bool KorDMCurveKP::set_geometry(KorCgEntity& entity, const Kor3dPoint& point) const {
  if (KorBrSurfaceCurve* sc = KorBrSurfaceCurve::cast(&entity)) {
    if (get_index() < 0 || static_cast<std::size_t>(get_index()) >= sc->n_control_points()) return false;
    // Reverses the mapping used by geometry: x and y become u and v, and z is dropped, so (0.2,
    // 0.7, 5) sets uv (0.2, 0.7).
    return sc->set_control_point(static_cast<std::size_t>(get_index()), KorUVPar(point.x(), point.y())).ok();
  }
  KorCgControlPointCurve* c = control_curve(entity);
  if (!c || get_index() < 0 || static_cast<std::size_t>(get_index()) >= c->n_control_points()) return false;
  return c->set_control_point(static_cast<std::size_t>(get_index()), point).ok();
}

Kor3dPoint KorDMPolygonKP::geometry(const KorCgEntity& entity) const {
  const auto* p = dynamic_cast<const KorCgPolygon*>(&entity);
  if (!p || get_index() < 0 || static_cast<std::size_t>(get_index()) >= p->n_points()) return Kor3dPoint();
  return p->get_point(static_cast<std::size_t>(get_index()));
}

bool KorDMPolygonKP::set_geometry(KorCgEntity& entity, const Kor3dPoint& point) const {
  auto* p = dynamic_cast<KorCgPolygon*>(&entity);
  if (!p || get_index() < 0 || static_cast<std::size_t>(get_index()) >= p->n_points()) return false;
  return p->set_point(static_cast<std::size_t>(get_index()), point).ok();
}

Kor3dPoint KorDMSurfaceKP::geometry(const KorCgEntity& entity) const {
  const KorCgControlPointSurface* s = control_surface(entity);
  if (!s || get_index() < 0 || get_index2() < 0 || static_cast<std::size_t>(get_index()) >= s->n_control_points_u() ||
      static_cast<std::size_t>(get_index2()) >= s->n_control_points_v())
    return Kor3dPoint();
  return s->control_point(static_cast<std::size_t>(get_index()), static_cast<std::size_t>(get_index2()));
}

bool KorDMSurfaceKP::set_geometry(KorCgEntity& entity, const Kor3dPoint& point) const {
  KorCgControlPointSurface* s = control_surface(entity);
  if (!s || get_index() < 0 || get_index2() < 0 || static_cast<std::size_t>(get_index()) >= s->n_control_points_u() ||
      static_cast<std::size_t>(get_index2()) >= s->n_control_points_v())
    return false;
  return s->set_control_point(static_cast<std::size_t>(get_index()), static_cast<std::size_t>(get_index2()), point)
      .ok();
}

namespace {

int mesh_vertex_number(const KorScVertex* vertex) {
  // A vertex that is null or outside a mesh gets -1, which mesh_vertex later rejects.
  return vertex && vertex->mesh() ? static_cast<int>(vertex->mesh()->vertex_number(vertex)) : -1;
}

}  // namespace

// Keeps the vertex number as well as the pointer, so that vertex_on can find a counterpart on
// another mesh. The number is taken once here and does not follow a later renumbering.
KorDMMeshKP::KorDMMeshKP(KorScVertex* vertex) : KorDMKP(mesh_vertex_number(vertex), 0), vertex_(vertex) {}

KorScVertex* KorDMMeshKP::vertex_on(const KorCgEntity& entity) const {
  // The pointer is used only on its own mesh. On another mesh the stored number decides, which
  // finds the matching vertex only if both meshes number their vertices alike.
  if (vertex_ && vertex_->mesh() && static_cast<const KorCgEntity*>(vertex_->mesh()) == &entity) return vertex_;
  return mesh_vertex(entity, get_index());
}

Kor3dPoint KorDMMeshKP::geometry(const KorCgEntity& entity) const {
  const KorScVertex* v = vertex_on(entity);
  return v ? v->point() : Kor3dPoint();
}

bool KorDMMeshKP::set_geometry(KorCgEntity& entity, const Kor3dPoint& point) const {
  KorScVertex* v = vertex_on(entity);
  return v && v->set_geometry(point);
}

// The caller owns the returned parameter, which refers to the vertex of the given mesh and not
// necessarily to vertex_.
KorDMMeshPar* KorDMMeshKP::parameter(const KorCgEntity& entity) const {
  KorScVertex* v = vertex_on(entity);
  return v ? new KorDMMeshPar(v) : nullptr;
}

// ---- coordinate system ---------------------------------------------------------------------------

bool KorDMCoordSys::is_valid() const {
  const Kor3dVector& x = frame_.x_axis();
  const Kor3dVector& y = frame_.y_axis();
  const Kor3dVector& z = frame_.z_axis();
  if (!finite_point(frame_.origin()) || !finite_vector(x) || !finite_vector(y) || !finite_vector(z)) return false;
  const double scale = x.length() * y.length() * z.length();
  // Comparing with the product of the axis lengths makes the test independent of scale:
  // perpendicular axes of length 0.001 have determinant and scale of 1e-9 and pass, while coplanar
  // axes of any length give about 0 and fail.
  return scale > 0.0 && std::isfinite(scale) && std::fabs(frame_.determinant()) > 1e-12 * scale;
}

Kor3dBBox KorDMCoordSys::bbox() const {
  Kor3dBBox box;
  // Only the origin counts, so the axes add no extent to the box.
  box.add(frame_.origin());
  return box;
}

KorResult KorDMCoordSys::transform(const Kor3dTransform& transformation) {
  const Kor3dPoint origin = transformation.apply(frame_.origin());
  frame_ = Kor3dCoordSys(origin, transformation.apply(frame_.x_axis()), transformation.apply(frame_.y_axis()),
                         transformation.apply(frame_.z_axis()));
  // Success is returned without testing the new frame; after a degenerate transformation the
  // caller has to ask is_valid.
  return KorResult::success();
}

// ---- mesh parameter ----------------------------------------------------------------------------

KorDMMeshPar::KorDMMeshPar(KorScEdge* edge, double start_weight, double end_weight)
    : vertex_(edge ? edge->vertex(end_weight > start_weight ? 1 : 0) : nullptr), edge_(edge) {
  // vertex_ already holds the heavier end: weights 0.3 and 0.7 pick vertex 1, and a tie picks
  // vertex 0. Without an edge the weights stay empty.
  if (edge) weights_ = KorArray<double>{start_weight, end_weight};
}

KorDMMeshPar::KorDMMeshPar(KorScFace* face, const KorArray<double>& weights) : vertex_(nullptr), face_(face) {
  if (!face) return;
  std::size_t heaviest = 0;
  for (std::size_t i = 0; i < face->n_vertices(); ++i) {
    // Stores one weight per face vertex: missing ones become 0 and surplus ones are ignored. On a
    // triangle, 0.2 and 0.5 are stored as 0.2, 0.5, 0.
    weights_.append(i < weights.size() ? weights[i] : 0.0);
    // Reads the weight just appended, so it must follow the append. The strict comparison keeps
    // the first vertex on a tie.
    if (weights_[i] > weights_[heaviest]) heaviest = i;
  }
  vertex_ = face->vertex(heaviest);
}

bool KorDMMeshPar::evaluate(const KorCgEntity& entity, Kor3dPoint& point) const {
  const auto* mesh = dynamic_cast<const KorScMesh*>(&entity);
  if (!mesh || !mesh->contains(vertex_)) return false;
  // No weights means that the parameter sits on the vertex itself.
  if (weights_.is_empty()) {
    point = vertex_->point();
    return true;
  }
  Kor3dPoint sum;
  for (std::size_t i = 0; i < weights_.size(); ++i) {
    // Weights are set only together with an edge or a face, so without an edge face_ is the
    // element to use.
    const KorScVertex* v = edge_ ? edge_->vertex(static_cast<int>(i)) : face_->vertex(i);
    // The sum is not divided by the total weight, so the weights should add up to 1. On an edge
    // from (0, 0, 0) to (4, 0, 0), 0.25 and 0.75 give (3, 0, 0).
    sum = sum + weights_[i] * v->point();
  }
  point = sum;
  return true;
}

bool KorDMMeshPar::is_equal(const KorDMPar& other) const {
  if (other.kind() != Mesh) return false;
  const auto& o = static_cast<const KorDMMeshPar&>(other);
  // Elements are compared by address, so the same place given once as a vertex and once as an edge
  // with weights 1 and 0 counts as different. Equal sizes keep the loop below in range.
  if (o.vertex_ != vertex_ || o.edge_ != edge_ || o.face_ != face_ || o.weights_.size() != weights_.size())
    return false;
  for (std::size_t i = 0; i < weights_.size(); ++i)
    if (o.weights_[i] != weights_[i]) return false;
  return true;
}

Kor3dCoordSys KorDMGeometry::get_coord_sys(bool stored) const {
  const auto* c = dynamic_cast<const KorDMCoordSys*>(stored ? get_stored_entity() : get_working_entity());
  // A missing entity and one of another type both fail the cast and yield a default coordinate
  // system.
  return c ? c->get_coord_sys() : Kor3dCoordSys();
}

// ---- discretisation ------------------------------------------------------------------------------

KorDMDiscretization::~KorDMDiscretization() {
  // The parameters must come from new and have no other owner, or they would be deleted twice.
  for (KorDMPar* par : pars_) delete par;
}

double KorDMDiscretization::param(std::size_t i) const {
  const KorDMPar* p = par(i);
  if (p && p->kind() == KorDMPar::Curve) return static_cast<const KorDMCurvePar*>(p)->get_param();
  // Only the index is returned and the fraction is lost: index 3 with fraction 0.5 gives 3.0.
  if (p && p->kind() == KorDMPar::Polygon) return static_cast<const KorDMPolygonPar*>(p)->get_index();
  // Null, surface and mesh parameters have no single number. As 0.0 is also a possible curve
  // parameter, check the kind where the difference matters.
  return 0.0;
}
