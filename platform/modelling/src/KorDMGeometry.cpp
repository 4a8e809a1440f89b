// The modelling-geometry layer: properties, parameters, key points, the
// coordinate-system entity, the discretisation and the versioned geometry.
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
#include "KorHashMap.h"
#include "KorJournal.h"
#include "KorSbQrtBSpline.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

KOR_DEFINE_TYPE(KorDMCoordSys);

// Shared owner of one entity of the geometry versions.
struct KorDMEntityHolder {
  KorCgEntity* entity = nullptr;
  bool owned = true;
  ~KorDMEntityHolder() {
    if (owned) delete entity;
  }
};

namespace {

bool finite_point(const Kor3dPoint& p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

bool finite_vector(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

std::shared_ptr<KorDMEntityHolder> hold(KorCgEntity* entity, bool owned) {
  if (!entity) return nullptr;
  auto holder = std::make_shared<KorDMEntityHolder>();
  holder->entity = entity;
  holder->owned = owned;
  return holder;
}

const KorCgCurve* as_curve(const KorCgEntity* e) {
  return dynamic_cast<const KorCgCurve*>(e);
}
const KorCgSurface* as_surface(const KorCgEntity* e) {
  return dynamic_cast<const KorCgSurface*>(e);
}

// Family of an entity for update_geometry: 1 curves (polygons included),
// 2 surfaces, 3 faces, 4 meshes, 5 coordinate systems, 0 anything else.
int family(const KorCgEntity* e) {
  if (!e) return 0;
  if (as_curve(e)) return 1;
  if (as_surface(e)) return 2;
  if (KorBrFace::cast(const_cast<KorCgEntity*>(e))) return 3;
  if (dynamic_cast<const KorScMesh*>(e)) return 4;
  if (dynamic_cast<const KorDMCoordSys*>(e)) return 5;
  return 0;
}

// Same class and the same control structure (degree, counts, breakpoints).
bool same_structure(const KorCgEntity* a, const KorCgEntity* b) {
  if (const auto* ca = dynamic_cast<const KorCgControlPointCurve*>(a)) {
    const auto* cb = dynamic_cast<const KorCgControlPointCurve*>(b);
    return cb && ca->basis().equals(cb->basis()) && ca->is_rational() == cb->is_rational();
  }
  if (const auto* sa = KorBrSurfaceCurve::cast(a)) {
    const auto* sb = KorBrSurfaceCurve::cast(b);
    return sb && sa->uv_curve().basis().equals(sb->uv_curve().basis()) && sa->is_rational() == sb->is_rational();
  }
  if (const auto* pa = dynamic_cast<const KorCgPolygon*>(a)) {
    const auto* pb = dynamic_cast<const KorCgPolygon*>(b);
    return pb && pa->n_points() == pb->n_points();
  }
  if (const auto* sa = dynamic_cast<const KorCgControlPointSurface*>(a)) {
    const auto* sb = dynamic_cast<const KorCgControlPointSurface*>(b);
    return sb && sa->basis_u().equals(sb->basis_u()) && sa->basis_v().equals(sb->basis_v()) &&
           sa->is_rational() == sb->is_rational();
  }
  return true;
}

}  // namespace

// ---- property ------------------------------------------------------------------------

KorDMPropertySymmetric::KorDMPropertySymmetric(const Kor3dPoint& point, const Kor3dVector& normal)
    : KorDMProperty(3), point_(point) {
  const double length = normal.length();
  valid_ = finite_point(point) && finite_vector(normal) && std::isfinite(length) && length > 0.0;
  normal_ = valid_ ? normal * (1.0 / length) : Kor3dVector(0.0, 0.0, 1.0);
}

Kor3dPoint KorDMPropertySymmetric::get_image(const Kor3dPoint& p) const {
  const double d = (p - point_) % normal_;
  return p - normal_ * (2.0 * d);
}

Kor3dPoint KorDMPropertySymmetric::get_plane_image(const Kor3dPoint& p) const {
  const double d = (p - point_) % normal_;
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
  return other.kind() == Curve && static_cast<const KorDMCurvePar&>(other).t_ == t_;
}

KorDMPolygonPar::KorDMPolygonPar(int index, const double* fraction) : index_(index) {
  if (fraction && std::isfinite(*fraction)) fraction_ = *fraction < 0.0 ? 0.0 : (*fraction > 1.0 ? 1.0 : *fraction);
}

bool KorDMPolygonPar::evaluate(const KorCgEntity& entity, Kor3dPoint& point) const {
  const auto* polygon = dynamic_cast<const KorCgPolygon*>(&entity);
  if (!polygon || index_ < 0 || static_cast<std::size_t>(index_) >= polygon->n_points()) return false;
  const auto i = static_cast<std::size_t>(index_);
  const Kor3dPoint p = polygon->get_point(i);
  if (fraction_ == 0.0 || i + 1 >= polygon->n_points()) {
    point = p;
    return true;
  }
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
  surface->evaluate_jet(uv_, jet, 3);
  if (point) *point = jet.position();
  Kor3dVector* const outs[9] = {xu, xv, xuu, xuv, xvv, xuuu, xuuv, xuvv, xvvv};
  const int orders[9][2] = {{1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}, {3, 0}, {2, 1}, {1, 2}, {0, 3}};
  for (int k = 0; k < 9; ++k)
    if (outs[k]) *outs[k] = jet.partial(orders[k][0], orders[k][1]);
  if (!normal) return true;
  Kor3dVector n;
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

KorCgControlPointCurve* control_curve(const KorCgEntity& entity) {
  return dynamic_cast<KorCgControlPointCurve*>(const_cast<KorCgEntity*>(&entity));
}

KorCgControlPointSurface* control_surface(const KorCgEntity& entity) {
  if (auto* s = dynamic_cast<KorCgControlPointSurface*>(const_cast<KorCgEntity*>(&entity))) return s;
  if (KorBrFace* face = KorBrFace::cast(const_cast<KorCgEntity*>(&entity)))
    return dynamic_cast<KorCgControlPointSurface*>(face->geometry());
  return nullptr;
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
  if (!c || get_index() < 0 || static_cast<std::size_t>(get_index()) >= c->n_control_points()) return Kor3dPoint();
  return c->control_point(static_cast<std::size_t>(get_index()));
}

bool KorDMCurveKP::set_geometry(KorCgEntity& entity, const Kor3dPoint& point) const {
  if (KorBrSurfaceCurve* sc = KorBrSurfaceCurve::cast(&entity)) {
    if (get_index() < 0 || static_cast<std::size_t>(get_index()) >= sc->n_control_points()) return false;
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
  return vertex && vertex->mesh() ? static_cast<int>(vertex->mesh()->vertex_number(vertex)) : -1;
}

}  // namespace

KorDMMeshKP::KorDMMeshKP(KorScVertex* vertex) : KorDMKP(mesh_vertex_number(vertex), 0), vertex_(vertex) {}

KorScVertex* KorDMMeshKP::vertex_on(const KorCgEntity& entity) const {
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
  return scale > 0.0 && std::isfinite(scale) && std::fabs(frame_.determinant()) > 1e-12 * scale;
}

Kor3dBBox KorDMCoordSys::bbox() const {
  Kor3dBBox box;
  box.add(frame_.origin());
  return box;
}

KorResult KorDMCoordSys::transform(const Kor3dTransform& transformation) {
  const Kor3dPoint origin = transformation.apply(frame_.origin());
  frame_ = Kor3dCoordSys(origin, transformation.apply(frame_.x_axis()), transformation.apply(frame_.y_axis()),
                         transformation.apply(frame_.z_axis()));
  return KorResult::success();
}

// ---- mesh parameter ----------------------------------------------------------------------------

KorDMMeshPar::KorDMMeshPar(KorScEdge* edge, double start_weight, double end_weight)
    : vertex_(edge ? edge->vertex(end_weight > start_weight ? 1 : 0) : nullptr), edge_(edge) {
  if (edge) weights_ = KorArray<double>{start_weight, end_weight};
}

KorDMMeshPar::KorDMMeshPar(KorScFace* face, const KorArray<double>& weights) : vertex_(nullptr), face_(face) {
  if (!face) return;
  std::size_t heaviest = 0;
  for (std::size_t i = 0; i < face->n_vertices(); ++i) {
    weights_.append(i < weights.size() ? weights[i] : 0.0);
    if (weights_[i] > weights_[heaviest]) heaviest = i;
  }
  vertex_ = face->vertex(heaviest);
}

bool KorDMMeshPar::evaluate(const KorCgEntity& entity, Kor3dPoint& point) const {
  const auto* mesh = dynamic_cast<const KorScMesh*>(&entity);
  if (!mesh || !mesh->contains(vertex_)) return false;
  if (weights_.is_empty()) {
    point = vertex_->point();
    return true;
  }
  Kor3dPoint sum;
  for (std::size_t i = 0; i < weights_.size(); ++i) {
    const KorScVertex* v = edge_ ? edge_->vertex(static_cast<int>(i)) : face_->vertex(i);
    sum = sum + weights_[i] * v->point();
  }
  point = sum;
  return true;
}

bool KorDMMeshPar::is_equal(const KorDMPar& other) const {
  if (other.kind() != Mesh) return false;
  const auto& o = static_cast<const KorDMMeshPar&>(other);
  if (o.vertex_ != vertex_ || o.edge_ != edge_ || o.face_ != face_ || o.weights_.size() != weights_.size())
    return false;
  for (std::size_t i = 0; i < weights_.size(); ++i)
    if (o.weights_[i] != weights_[i]) return false;
  return true;
}

Kor3dCoordSys KorDMGeometry::get_coord_sys(bool stored) const {
  const auto* c = dynamic_cast<const KorDMCoordSys*>(stored ? get_stored_entity() : get_working_entity());
  return c ? c->get_coord_sys() : Kor3dCoordSys();
}

// ---- discretisation ------------------------------------------------------------------------------

KorDMDiscretization::~KorDMDiscretization() {
  for (KorDMPar* par : pars_) delete par;
}

double KorDMDiscretization::param(std::size_t i) const {
  const KorDMPar* p = par(i);
  if (p && p->kind() == KorDMPar::Curve) return static_cast<const KorDMCurvePar*>(p)->get_param();
  if (p && p->kind() == KorDMPar::Polygon) return static_cast<const KorDMPolygonPar*>(p)->get_index();
  return 0.0;
}

// ---- versioned geometry --------------------------------------------------------------------------------

KorDMGeometry_Data::~KorDMGeometry_Data() {
  clear();
}

void KorDMGeometry_Data::clear() {
  working_.reset();
  stored_.reset();
  delete property_;
  property_ = nullptr;
  mode_ = 0;
}

KorDMGeometry_Data* KorDMGeometry_Data::clone(bool copy_contents) const {
  auto* copy = new KorDMGeometry_Data();
  if (copy_contents) {
    copy->working_ = working_;
    copy->stored_ = stored_;
    copy->mode_ = mode_;
    copy->property_ = property_ ? property_->clone() : nullptr;
  }
  return copy;
}

void KorDMGeometry_Data::bind_entity(KorCgEntity* entity, bool owned) {
  working_ = hold(entity, owned);
  stored_ = working_;
}

KorCgEntity* KorDMGeometry_Data::get_working_entity() const {
  return working_ ? working_->entity : nullptr;
}
KorCgEntity* KorDMGeometry_Data::get_stored_entity() const {
  return stored_ ? stored_->entity : nullptr;
}

namespace {

KorDMGeometry_Data* first_geometry_data(KorCgEntity*& entity) {
  auto* data = new KorDMGeometry_Data();
  data->set_undo_code(0);
  (void)entity;
  return data;
}

}  // namespace

KorDMGeometry::KorDMGeometry(KorCgEntity*& entity, KorCMCache* cache)
    : versions_(first_geometry_data(entity), nullptr, false) {
  attach_cache(cache);
  auto* data = static_cast<KorDMGeometry_Data*>(versions_.current());
  data->working_ = hold(std::exchange(entity, nullptr), true);
  data->stored_ = data->working_;
}

KorDMGeometry::~KorDMGeometry() {
  drop_entity_caches();
}

void KorDMGeometry::drop_entity_caches() {
  delete_discretization();
  delete mesh_info_;
  mesh_info_ = nullptr;
}

const KorDMGeometry_Data* KorDMGeometry::current_geometry_data() const {
  return static_cast<const KorDMGeometry_Data*>(versions_.current());
}

KorDMGeometry_Data* KorDMGeometry::prepare_geometry(bool keep_contents) {
  return static_cast<KorDMGeometry_Data*>(versions_.prepare_for_modification(keep_contents, get_cache()));
}

KorDMGeometry_Data* KorDMGeometry::current_data_for_mod() {
  return prepare_geometry(true);
}

KorCgEntity* KorDMGeometry::get_working_entity() const {
  const KorDMGeometry_Data* d = current_geometry_data();
  return d ? d->get_working_entity() : nullptr;
}

KorCgEntity* KorDMGeometry::get_stored_entity() const {
  const KorDMGeometry_Data* d = current_geometry_data();
  return d ? d->get_stored_entity() : nullptr;
}

void KorDMGeometry::set_geometry(KorCgEntity*& entity) {
  KorDMGeometry_Data* d = prepare_geometry(true);
  if (!d) return;
  d->working_ = hold(std::exchange(entity, nullptr), !half_edge_);
  d->stored_ = d->working_;
  drop_entity_caches();
}

void KorDMGeometry::reset_geometry() {
  KorDMGeometry_Data* d = prepare_geometry(true);
  if (!d) return;
  d->working_.reset();
  d->stored_.reset();
  drop_entity_caches();
}

void KorDMGeometry::reset_object() {
  drop_entity_caches();
}

KorCgEntity* KorDMGeometry::release_entity() {
  KorCgEntity* entity = get_working_entity();
  if (!entity) return nullptr;
  KorArray<KorDMGeometry_Data*> all;
  get_all_data(all);
  for (KorDMGeometry_Data* d : all) {
    for (auto* slot : {&d->working_, &d->stored_}) {
      if (*slot && (*slot)->entity == entity) {
        (*slot)->owned = false;
        (*slot)->entity = nullptr;
        slot->reset();
      }
    }
  }
  drop_entity_caches();
  return entity;
}

bool KorDMGeometry::prepare_for_geometry_modification() {
  KorCgEntity* entity = get_working_entity();
  if (!entity || half_edge_) return false;
  const KorDMGeometry_Data* before = current_geometry_data();
  const std::size_t n_before = versions_.count();
  KorDMGeometry_Data* d = prepare_geometry(true);
  if (!d) return false;
  // A new version shares the holder with the previous one: give it a real copy.
  if (versions_.count() > n_before || d != before || (d->working_ && d->working_.use_count() > 1)) {
    KorArray<KorDMGeometry_Data*> all;
    get_all_data(all);
    bool shared = false;
    for (KorDMGeometry_Data* other : all)
      if (other != d && (other->working_ == d->working_ || other->stored_ == d->working_)) shared = true;
    if (shared) {
      d->working_ = hold(entity->clone(), true);
      d->stored_ = d->working_;
    }
  }
  drop_entity_caches();
  return true;
}

KorDMGeometry::UpdateResult KorDMGeometry::update_geometry(const KorCgEntity* entity, bool recompute_diagnosis) {
  (void)recompute_diagnosis;  // the engine's objects pass it on to their modifiers
  KorCgEntity* own = get_working_entity();
  if (!entity || !own || half_edge_ || !entity->is_valid()) return Refused;
  const int given = family(entity);
  const int mine = family(own);
  if (given == 3 || given == 4) return Refused;
  if (mine == 3 && given == 2) {
    if (!prepare_for_geometry_modification()) return Refused;
    KorBrFace* face = KorBrFace::cast(get_working_entity());
    const KorCgSurface* surface = as_surface(entity);
    auto* current = face->geometry();
    if (current && typeid(*current) == typeid(*surface) &&
        update_qrt_surface_from_qrt_surface(current, surface, false).ok())
      return SameStructure;
    face->attach_geometry(surface->clone());
    return ClassChanged;
  }
  if (given != mine) return Refused;
  if (typeid(*own) != typeid(*entity)) {
    KorCgEntity* copy = entity->clone();
    set_geometry(copy);
    return ClassChanged;
  }
  const bool same = same_structure(own, entity);
  if (!prepare_for_geometry_modification()) return Refused;
  KorCgEntity* target = get_working_entity();
  bool done = false;
  if (given == 1)
    done = update_qrt_curve_from_qrt_curve(static_cast<KorCgCurve*>(target), as_curve(entity), false).ok();
  else if (given == 2)
    done = update_qrt_surface_from_qrt_surface(static_cast<KorCgSurface*>(target), as_surface(entity), false).ok();
  else if (given == 5) {
    static_cast<KorDMCoordSys*>(target)->set_coord_sys(static_cast<const KorDMCoordSys*>(entity)->get_coord_sys());
    done = true;
  }
  if (!done) {
    KorCgEntity* copy = entity->clone();
    set_geometry(copy);
    return ClassChanged;
  }
  drop_entity_caches();
  return same ? SameStructure : StructureChanged;
}

KorDM::ModelMode KorDMGeometry::get_modeling_mode() const {
  const KorDMGeometry_Data* d = current_geometry_data();
  return d ? d->mode_ : 0;
}

void KorDMGeometry::set_modeling_mode(KorDM::ModelMode mode) {
  if (get_modeling_mode() == mode) return;
  if (KorDMGeometry_Data* d = prepare_geometry(true)) d->mode_ = mode;
}

const KorDMProperty* KorDMGeometry::get_property() const {
  const KorDMGeometry_Data* d = current_geometry_data();
  return d ? d->property_ : nullptr;
}

void KorDMGeometry::set_property(KorDMProperty*& property) {
  KorDMGeometry_Data* d = prepare_geometry(true);
  if (!d) return;
  delete d->property_;
  d->property_ = std::exchange(property, nullptr);
}

void KorDMGeometry::set_half_edge(bool half_edge) {
  half_edge_ = half_edge;
  KorArray<KorDMGeometry_Data*> all;
  get_all_data(all);
  for (KorDMGeometry_Data* d : all) {
    if (d->working_) d->working_->owned = !half_edge;
    if (d->stored_) d->stored_->owned = !half_edge;
  }
}

bool is_curve(const KorCgEntity* e) {
  return as_curve(e) && !dynamic_cast<const KorCgPolygon*>(e);
}
bool is_polygon(const KorCgEntity* e) {
  return dynamic_cast<const KorCgPolygon*>(e) != nullptr;
}
bool is_gen_curve(const KorCgEntity* e) {
  return as_curve(e) != nullptr;
}
bool is_surface(const KorCgEntity* e) {
  return as_surface(e) != nullptr;
}
bool is_face(const KorCgEntity* e) {
  return e && KorBrFace::cast(const_cast<KorCgEntity*>(e)) != nullptr;
}
bool is_gen_surface(const KorCgEntity* e) {
  return is_surface(e) || is_face(e);
}
bool is_surface_curve(const KorCgEntity* e) {
  return e && KorBrSurfaceCurve::cast(e) != nullptr;
}
bool is_mesh(const KorCgEntity* e) {
  return dynamic_cast<const KorScMesh*>(e) != nullptr;
}
bool is_coord_sys(const KorCgEntity* e) {
  return dynamic_cast<const KorDMCoordSys*>(e) != nullptr;
}

bool KorDMGeometry::is_curve() const {
  return ::is_curve(get_working_entity());
}
bool KorDMGeometry::is_polygon() const {
  return ::is_polygon(get_working_entity());
}
bool KorDMGeometry::is_gen_curve() const {
  return ::is_gen_curve(get_working_entity());
}
bool KorDMGeometry::is_surface() const {
  return ::is_surface(get_working_entity());
}
bool KorDMGeometry::is_face() const {
  return ::is_face(get_working_entity());
}
bool KorDMGeometry::is_gen_surface() const {
  return ::is_gen_surface(get_working_entity());
}
bool KorDMGeometry::is_surface_curve() const {
  return ::is_surface_curve(get_working_entity());
}
bool KorDMGeometry::is_mesh() const {
  return ::is_mesh(get_working_entity());
}
bool KorDMGeometry::is_coord_sys() const {
  return ::is_coord_sys(get_working_entity());
}

bool KorDMGeometry::get_coord_sys(Kor3dCoordSys& frame) const {
  const auto* c = dynamic_cast<const KorDMCoordSys*>(get_working_entity());
  if (!c) return false;
  frame = c->get_coord_sys();
  return true;
}

const KorDMDiscretization* KorDMGeometry::get_discretization(int level) {
  return get_discretization_for_mod(level);
}

KorDMDiscretization* KorDMGeometry::get_discretization_for_mod(int level) {
  if (level < 1) level = 1;
  if (discretization_ && discretization_->level_ == level) return discretization_;
  delete_discretization();
  const KorCgEntity* e = get_working_entity();
  if (!e) return nullptr;
  auto* disc = new KorDMDiscretization();
  disc->level_ = level;
  if (const auto* polygon = dynamic_cast<const KorCgPolygon*>(e)) {
    disc->ints_.append(static_cast<int>(polygon->n_points()));
    for (std::size_t i = 0; i < polygon->n_points(); ++i) {
      disc->points_.append(polygon->get_point(i));
      disc->pars_.append(new KorDMPolygonPar(static_cast<int>(i)));
      disc->reals_.append(static_cast<double>(i));
      disc->parameters_.append(static_cast<double>(i));
    }
  } else if (const KorCgCurve* curve = as_curve(e)) {
    const int n = 16 * level + 1;
    const double a = curve->start_param();
    const double b = curve->end_param();
    disc->ints_.append(n);
    for (int i = 0; i < n; ++i) {
      const double t = i == n - 1 ? b : a + (b - a) * i / (n - 1);
      disc->points_.append(curve->position(t));
      disc->pars_.append(new KorDMCurvePar(t));
      disc->reals_.append(t);
      disc->parameters_.append(t);
    }
  } else if (const auto* mesh = dynamic_cast<const KorScMesh*>(e)) {
    for (KorScMeshVertexIterator it(mesh); !it.done(); it.next()) {
      disc->points_.append(it.current_item()->point());
      disc->pars_.append(new KorDMMeshPar(it.current_item()));
    }
    disc->ints_.append(static_cast<int>(disc->points_.size()));
  } else if (as_surface(e) || KorBrFace::cast(const_cast<KorCgEntity*>(e))) {
    const KorCgSurfaceEval* s = as_surface(e);
    if (!s) s = KorBrFace::cast(const_cast<KorCgEntity*>(e));
    const int n = 8 * level + 1;
    const KorUVPar lo = s->uv_min();
    const KorUVPar hi = s->uv_max();
    disc->ints_.append(n);
    disc->ints_.append(n);
    for (int i = 0; i < n; ++i) disc->reals_.append(lo.u() + (hi.u() - lo.u()) * i / (n - 1));
    for (int j = 0; j < n; ++j) disc->reals_.append(lo.v() + (hi.v() - lo.v()) * j / (n - 1));
    // Fitting layout: rows of constant v, u along each row.
    for (int j = 0; j <= n; ++j) disc->row_offsets_.append(static_cast<std::size_t>(3 * n * j));
    for (int j = 0; j < n; ++j) disc->parameters_.append(disc->reals_[static_cast<std::size_t>(n + j)]);
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        const KorUVPar uv(lo.u() + (hi.u() - lo.u()) * i / (n - 1), lo.v() + (hi.v() - lo.v()) * j / (n - 1));
        disc->points_.append(s->position(uv));
        disc->pars_.append(new KorDMSurfacePar(uv));
        disc->parameters_.append(uv.u());
      }
    }
  } else if (const auto* frame = dynamic_cast<const KorDMCoordSys*>(e)) {
    disc->points_.append(frame->get_coord_sys().origin());
    disc->pars_.append(new KorDMCurvePar(0.0));
    disc->ints_.append(1);
    disc->reals_.append(0.0);
  }
  discretization_ = disc;
  return disc;
}

void KorDMGeometry::delete_discretization() {
  delete discretization_;
  discretization_ = nullptr;
}

void KorDMGeometry::get_all_data(KorArray<KorDMGeometry_Data*>& out) const {
  out.set_size(versions_.count());
  for (std::size_t i = 0; i < versions_.count(); ++i) out[i] = static_cast<KorDMGeometry_Data*>(versions_.version(i));
}

void KorDMGeometry::delete_object(bool keep) {
  if (is_cached()) {
    KorDMGeometry_Data* d = prepare_geometry(false);
    if (d) d->set_active(false);
    hand_over_to_cache();
    return;
  }
  if (!keep) delete this;
}

bool KorDMGeometry::is_valid() const {
  const KorDMData* d = versions_.current();
  return d && d->is_active();
}

bool KorDMGeometry::is_physically_deletable() const {
  const KorDMData* d = versions_.current();
  return !d || (!d->is_active() && versions_.count() == 1);
}

void KorDMGeometry::print_debug(KorJournal& journal, const KorString* type_name) const {
  journal << "    type = " << (type_name ? *type_name : KorDMGeometry::get_type_name()) << korEndExpr;
  journal << "    number of data = " << static_cast<int>(versions_.count()) << korEndExpr;
  for (std::size_t i = 0; i < versions_.count(); ++i) {
    const KorDMData* d = versions_.version(i);
    journal << "    data[" << static_cast<int>(i) << "]";
    if (d == versions_.current()) journal << " --> is current data";
    journal << korEndExpr;
    journal << "        undo code = " << d->get_undo_code() << ", active = " << d->is_active() << korEndExpr;
  }
}

bool KorDMGeometry::remove(int high, int low) {
  const bool removed = versions_.remove(high, low);
  return removed;
}

bool KorDMGeometry::enable_undo(int code, int depth) {
  const KorDMData* before = versions_.current();
  versions_.enable_undo(code, depth);
  if (versions_.current() != before) drop_entity_caches();
  return !versions_.current() || versions_.current() != before;
}

bool KorDMGeometry::undo_redo(int code) {
  const KorDMData* before = versions_.current();
  versions_.undo_redo(code);
  if (versions_.current() != before) drop_entity_caches();
  return versions_.current() != before;
}

// ---- mesh info ---------------------------------------------------------------------------------

Kor3dPoint KorDMMeshInfo::point(std::size_t vertex) const {
  return vertex < points_.size() ? points_[vertex] : Kor3dPoint();
}

Kor3dVector KorDMMeshInfo::normal(std::size_t vertex) const {
  return vertex < normals_.size() ? normals_[vertex] : Kor3dVector();
}

std::size_t KorDMMeshInfo::n_face_vertices(std::size_t face) const {
  return face < n_faces() ? face_start_[face + 1] - face_start_[face] : 0;
}

int KorDMMeshInfo::face_vertex(std::size_t face, std::size_t i) const {
  return i < n_face_vertices(face) ? face_vertices_[face_start_[face] + i] : -1;
}

int KorDMMeshInfo::edge_vertex(std::size_t edge, int end) const {
  if (edge >= n_edges() || (end != 0 && end != 1)) return -1;
  return edge_vertices_[2 * edge + static_cast<std::size_t>(end)];
}

bool KorDMMeshInfo::is_border_edge(std::size_t edge) const {
  return edge < border_.size() && border_[edge];
}

std::size_t KorDMMeshInfo::n_border_edges() const {
  std::size_t n = 0;
  for (bool b : border_)
    if (b) ++n;
  return n;
}

KorDMGeometry::MeshInfoResult KorDMGeometry::generate_mesh_info() {
  delete mesh_info_;
  mesh_info_ = nullptr;
  const auto* mesh = dynamic_cast<const KorScMesh*>(get_working_entity());
  if (!mesh) return MeshInfoNoMesh;
  if (mesh->n_vertices() == 0) return MeshInfoEmpty;
  auto info = std::make_unique<KorDMMeshInfo>();
  // Vertex numbers by element; the mesh's own order is the numbering.
  KorScHashMap<const KorScVertex*, int> number;
  for (KorScMeshVertexIterator it(mesh); !it.done(); it.next()) {
    number.enter(it.current_item(), static_cast<int>(info->points_.size()));
    info->points_.append(it.current_item()->point());
  }
  info->normals_.set_size(info->points_.size(), Kor3dVector());
  for (KorScMeshFaceIterator it(mesh); !it.done(); it.next()) {
    const KorScFace* face = it.current_item();
    const Kor3dVector area = face->area_vector();
    const double length = area.length();
    if (!(length > 0.0) || !std::isfinite(length)) return MeshInfoDegenerateFace;
    for (std::size_t i = 0; i < face->n_vertices(); ++i) {
      const int k = *number.find(face->vertex(i));
      info->face_vertices_.append(k);
      info->normals_[static_cast<std::size_t>(k)] += area;
    }
    info->face_start_.append(info->face_vertices_.size());
  }
  for (Kor3dVector& n : info->normals_) n = n.normalized();
  for (KorScMeshEdgeIterator it(mesh); !it.done(); it.next()) {
    const KorScEdge* edge = it.current_item();
    info->edge_vertices_.append(*number.find(edge->start_vertex()));
    info->edge_vertices_.append(*number.find(edge->end_vertex()));
    info->border_.append(edge->is_boundary());
  }
  mesh_info_ = info.release();
  return MeshInfoBuilt;
}

// ---- parameterisations -------------------------------------------------------------------------

namespace {

KorSbQrtBSpline* linear_basis(double start, double end) {
  if (!(end > start) || !std::isfinite(start) || !std::isfinite(end)) return nullptr;
  auto* basis = new KorSbQrtBSpline(1, {start, end}, {2, 2});
  if (basis->is_valid()) return basis;
  delete basis;
  return nullptr;
}

const KorCgSurface* surface_of_entity(const KorCgEntity* entity) {
  if (const KorCgSurface* surface = as_surface(entity)) return surface;
  if (const KorBrFace* face = KorBrFace::cast(const_cast<KorCgEntity*>(entity))) return face->geometry();
  return nullptr;
}

KorSbQrtBSpline* surface_base(const KorCgEntity* entity, bool u) {
  const KorCgSurface* surface = surface_of_entity(entity);
  if (!surface) return nullptr;
  if (const auto* control = dynamic_cast<const KorCgControlPointSurface*>(surface))
    return new KorSbQrtBSpline(u ? control->basis_u() : control->basis_v());
  const KorInterval range = u ? surface->range_u() : surface->range_v();
  return linear_basis(range.start(), range.end());
}

}  // namespace

bool is_control_point_curve(const KorCgEntity* entity) {
  return dynamic_cast<const KorCgControlPointCurve*>(entity) != nullptr;
}

KorSbQrtBSpline* base_u(const KorCgEntity* surface) {
  return surface_base(surface, true);
}

KorSbQrtBSpline* base_v(const KorCgEntity* surface) {
  return surface_base(surface, false);
}

KorSbQrtBSpline* base_3d(const KorCgEntity* curve, double, double) {
  if (const auto* surface_curve = KorBrSurfaceCurve::cast(curve))
    return surface_curve->n_control_points() ? new KorSbQrtBSpline(surface_curve->uv_curve().basis()) : nullptr;
  if (const auto* control = dynamic_cast<const KorCgControlPointCurve*>(curve))
    return control->is_valid() ? new KorSbQrtBSpline(control->basis()) : nullptr;
  if (const auto* polygon = dynamic_cast<const KorCgPolygon*>(curve)) {
    const std::size_t n = polygon->n_points();
    if (n < 2) return nullptr;
    KorArray<double> bps;
    KorArray<int> mults;
    for (std::size_t i = 0; i < n; ++i) {
      bps.append(static_cast<double>(i));
      mults.append(i == 0 || i + 1 == n ? 2 : 1);
    }
    return new KorSbQrtBSpline(1, bps, mults);
  }
  if (const auto* line = dynamic_cast<const KorCgCurve*>(curve))
    if (line->degree() == 1 && !line->periodic()) return linear_basis(line->start_param(), line->end_param());
  return nullptr;
}

// ---- directions of parameters, parameters of key points --------------------------------------

namespace {

// The Greville abscissa of coefficient i of a basis (null basis or index
// beyond it: false).
bool greville_of(const KorSbQrtBSpline* basis, int i, double& value) {
  if (!basis || i < 0 || static_cast<std::size_t>(i) >= basis->n_coeff()) return false;
  const int p = basis->degree();
  const double* knots = basis->knots();
  if (p <= 0) {
    value = knots[i];
    return std::isfinite(value);
  }
  double sum = 0.0;
  for (int k = 1; k <= p; ++k) sum += knots[i + k];
  value = sum / p;
  return std::isfinite(value);
}

bool unit_into(const Kor3dVector& v, Kor3dVector* out) {
  const double l = v.length();
  if (!(l > 0.0) || !std::isfinite(l)) return false;
  *out = v * (1.0 / l);
  return true;
}

}  // namespace

bool KorDMCurvePar::evaluate_directions(const KorCgEntity& entity, Kor3dVector* normal, Kor3dVector* tangent) const {
  const KorCgCurve* curve = as_curve(&entity);
  if (!curve || !std::isfinite(t_)) return false;
  if (tangent) *tangent = curve->derivative(t_, 1);
  return normal == nullptr;
}

bool KorDMPolygonPar::evaluate_directions(const KorCgEntity& entity, Kor3dVector* normal, Kor3dVector* tangent) const {
  const auto* polygon = dynamic_cast<const KorCgPolygon*>(&entity);
  const std::size_t n = polygon ? polygon->n_points() : 0;
  if (n < 2 || index_ < 0 || static_cast<std::size_t>(index_) >= n) return false;
  const std::size_t i = std::min(static_cast<std::size_t>(index_), n - 2);
  if (tangent) *tangent = polygon->get_point(i + 1) - polygon->get_point(i);
  return normal == nullptr;
}

bool KorDMSurfacePar::evaluate_directions(const KorCgEntity& entity, Kor3dVector* normal, Kor3dVector* tangent) const {
  return srf_evaluate(entity, nullptr, normal, tangent, nullptr);
}

bool KorDMMeshPar::evaluate_directions(const KorCgEntity& entity, Kor3dVector* normal, Kor3dVector* tangent) const {
  const auto* mesh = dynamic_cast<const KorScMesh*>(&entity);
  if (!mesh || !mesh->contains(vertex_)) return false;
  bool ok = true;
  if (tangent) {
    if (face_) {
      *tangent = face_->vertex(1)->point() - face_->vertex(0)->point();
    } else if (edge_) {
      *tangent = edge_->end_vertex()->point() - edge_->start_vertex()->point();
    } else if (const KorScEdge* first = vertex_->adj_edge(0)) {
      *tangent = first->other_vertex(vertex_)->point() - vertex_->point();
    } else {
      ok = false;
    }
  }
  if (normal) {
    Kor3dVector area;
    if (face_) {
      area = face_->area_vector();
    } else if (edge_) {
      for (std::size_t i = 0; i < edge_->n_adj_faces(); ++i) area = area + edge_->adj_face(i)->area_vector();
    } else {
      for (KorScVertexAdjFaceIterator it(vertex_); !it.done(); it.next())
        area = area + it.current_item()->area_vector();
    }
    ok = unit_into(area, normal) && ok;
  }
  return ok;
}

KorDMPar* KorDMCurveKP::parameter(const KorCgEntity& entity) const {
  const std::unique_ptr<KorSbQrtBSpline> basis(base_3d(&entity, 0.0, 0.0));
  double t = 0.0;
  if (dynamic_cast<const KorCgPolygon*>(&entity) || !greville_of(basis.get(), get_index(), t)) return nullptr;
  return new KorDMCurvePar(t);
}

KorDMPar* KorDMPolygonKP::parameter(const KorCgEntity& entity) const {
  const auto* p = dynamic_cast<const KorCgPolygon*>(&entity);
  if (!p || get_index() < 0 || static_cast<std::size_t>(get_index()) >= p->n_points()) return nullptr;
  return new KorDMPolygonPar(get_index());
}

KorDMPar* KorDMSurfaceKP::parameter(const KorCgEntity& entity) const {
  if (!control_surface(entity)) return nullptr;
  const std::unique_ptr<KorSbQrtBSpline> bu(base_u(&entity)), bv(base_v(&entity));
  double u = 0.0, v = 0.0;
  if (!greville_of(bu.get(), get_index(), u) || !greville_of(bv.get(), get_index2(), v)) return nullptr;
  return new KorDMSurfacePar(KorUVPar(u, v));
}
