// The modelling-geometry layer's versioned geometry (working and stored
// entities, their versions and undo) and the mesh information.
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

// ---- versioned geometry --------------------------------------------------------------------------------

KorDMGeometry_Data::~KorDMGeometry_Data() {
  clear();
}

// Resetting the holders deletes an entity only if this was its last version and the holder owns
// it. The property belongs to this version alone, so it is deleted outright. Undo code and active
// flag are not touched here.
void KorDMGeometry_Data::clear() {
  working_.reset();
  stored_.reset();
  delete property_;
  property_ = nullptr;
  mode_ = 0;
}

// The two holders are copied as shared pointers, so the copy refers to the same entity objects,
// while the property is cloned in depth. Editing the entity through the copy would therefore
// change the source version too, which is why prepare_for_geometry_modification separates them
// first.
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

// Both slots share one holder, so the entity is deleted once. With owned set, no other owning
// holder may exist for the same entity, since each would delete it. A null entity leaves both
// slots empty.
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

// Builds the first version with undo code 0 and without an entity; the constructor body fills it
// in after the version list exists.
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
  // The exchange nulls the caller's pointer, which marks the transfer of ownership to the holder.
  data->working_ = hold(std::exchange(entity, nullptr), true);
  data->stored_ = data->working_;
}

KorDMGeometry::~KorDMGeometry() {
  drop_entity_caches();
}

// The discretization and the mesh info are computed from the working entity, so each change of
// that entity has to end up here, or callers would read samples of the old shape. Both pointers
// become null, so repeated calls do no harm.
void KorDMGeometry::drop_entity_caches() {
  delete_discretization();
  delete mesh_info_;
  mesh_info_ = nullptr;
}

const KorDMGeometry_Data* KorDMGeometry::current_geometry_data() const {
  return static_cast<const KorDMGeometry_Data*>(versions_.current());
}

// May add a version to the list or return the current one, and may return null, so callers test
// the result. Pointers to version data or to the entity fetched earlier can be out of date
// afterwards.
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

// On success the caller's pointer is nulled; if no version can be prepared, it is left as it was
// and the entity stays with the caller. In half-edge mode the holder only refers to the entity and
// does not delete it.
void KorDMGeometry::set_geometry(KorCgEntity*& entity) {
  KorDMGeometry_Data* d = prepare_geometry(true);
  if (!d) return;
  d->working_ = hold(std::exchange(entity, nullptr), !half_edge_);
  d->stored_ = d->working_;
  drop_entity_caches();
}

// Empties the current version only: its mode and property stay, and other versions that share the
// holder keep the entity alive.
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

// Hands the working entity to the caller, who must delete it from then on. No version is prepared
// first: the entity vanishes from the whole version list, so undo cannot bring it back.
KorCgEntity* KorDMGeometry::release_entity() {
  KorCgEntity* entity = get_working_entity();
  if (!entity) return nullptr;
  KorArray<KorDMGeometry_Data*> all;
  get_all_data(all);
  for (KorDMGeometry_Data* d : all) {
    for (auto* slot : {&d->working_, &d->stored_}) {
      // The holder is disarmed before the reset because other slots may still share it. Those
      // slots then see a holder with a null entity, fail the comparison above and keep the empty
      // holder, so their getters return null. Further matches come from separate holders of the
      // same entity.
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

// Makes the working entity exclusive to the current version so that it can be edited in place. It
// may be replaced by a clone, so callers must fetch it again after a true result. Half-edge
// geometry is refused.
bool KorDMGeometry::prepare_for_geometry_modification() {
  KorCgEntity* entity = get_working_entity();
  if (!entity || half_edge_) return false;
  const KorDMGeometry_Data* before = current_geometry_data();
  const std::size_t n_before = versions_.count();
  KorDMGeometry_Data* d = prepare_geometry(true);
  if (!d) return false;
  // A new version shares the holder with the previous one: give it a real copy.
  if (versions_.count() > n_before || d != before || (d->working_ && d->working_.use_count() > 1)) {
    // The use count alone proves nothing, as working_ and stored_ of one version usually share a
    // holder. With a single version the count is 2, this scan finds no other version, and no clone
    // is made.
    KorArray<KorDMGeometry_Data*> all;
    get_all_data(all);
    bool shared = false;
    for (KorDMGeometry_Data* other : all)
      if (other != d && (other->working_ == d->working_ || other->stored_ == d->working_)) shared = true;
    if (shared) {
      // The old entity is still held by the other version, so it can be cloned here and stays
      // unchanged for undo.
      d->working_ = hold(entity->clone(), true);
      d->stored_ = d->working_;
    }
  }
  drop_entity_caches();
  return true;
}

// Copies the shape of the given entity into the working one, in place where possible, and reports
// how much changed. The given entity is only read; whatever is kept from it is a clone or copied
// values.
KorDMGeometry::UpdateResult KorDMGeometry::update_geometry(const KorCgEntity* entity, bool recompute_diagnosis) {
  (void)recompute_diagnosis;  // the engine's objects pass it on to their modifiers
  KorCgEntity* own = get_working_entity();
  if (!entity || !own || half_edge_ || !entity->is_valid()) return Refused;
  const int given = family(entity);
  const int mine = family(own);
  // Faces and meshes are not accepted as a source. A face can still be a target, but only for a
  // surface.
  if (given == 3 || given == 4) return Refused;
  if (mine == 3 && given == 2) {
    if (!prepare_for_geometry_modification()) return Refused;
    // Fetched after the preparation, which may have swapped in a clone; the pointer in own could
    // belong to an older version by now.
    KorBrFace* face = KorBrFace::cast(get_working_entity());
    const KorCgSurface* surface = as_surface(entity);
    auto* current = face->geometry();
    if (current && typeid(*current) == typeid(*surface) &&
        update_qrt_surface_from_qrt_surface(current, surface, false).ok())
      return SameStructure;
    // Reached when the face has no surface, one of another class, or one the update could not
    // change. The face object stays and only its geometry is replaced.
    face->attach_geometry(surface->clone());
    return ClassChanged;
  }
  if (given != mine) return Refused;
  // Same family but another class, such as a polygon given for another kind of curve: values
  // cannot be copied across, so a clone replaces the entity.
  if (typeid(*own) != typeid(*entity)) {
    KorCgEntity* copy = entity->clone();
    set_geometry(copy);
    return ClassChanged;
  }
  // Must be compared before the update, because afterwards the target has taken over the given
  // structure and a difference could no longer be seen.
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
  // Covers a failed in-place update and entities of family 0, which have no update branch.
  // ClassChanged is returned although the classes match, because the entity object has been
  // replaced.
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
  // Leaving early for an equal mode avoids preparing a version for a change that is none.
  if (get_modeling_mode() == mode) return;
  if (KorDMGeometry_Data* d = prepare_geometry(true)) d->mode_ = mode;
}

const KorDMProperty* KorDMGeometry::get_property() const {
  const KorDMGeometry_Data* d = current_geometry_data();
  return d ? d->property_ : nullptr;
}

// Takes ownership and nulls the caller's pointer, or leaves it alone if no version can be
// prepared. Deleting the old property does not affect other versions, since clone gives each its
// own copy.
void KorDMGeometry::set_property(KorDMProperty*& property) {
  KorDMGeometry_Data* d = prepare_geometry(true);
  if (!d) return;
  delete d->property_;
  d->property_ = std::exchange(property, nullptr);
}

// Switches ownership in the holders of every version at once, outside undo. While set, dropping a
// version leaves its entity alive for its outside owner; clearing it makes the holders delete
// their entities again.
void KorDMGeometry::set_half_edge(bool half_edge) {
  half_edge_ = half_edge;
  KorArray<KorDMGeometry_Data*> all;
  get_all_data(all);
  for (KorDMGeometry_Data* d : all) {
    if (d->working_) d->working_->owned = !half_edge;
    if (d->stored_) d->stored_->owned = !half_edge;
  }
}

// Polygons also pass the cast to a curve, so they are excluded here; is_gen_curve accepts both.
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

// The leading :: is required: inside the class the plain name finds the member without parameters,
// which hides the free function.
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

// Keeps one discretization, for one level, owned by this object. Asking for another level deletes
// the previous one, so earlier pointers become invalid. Levels below 1 count as 1, and null is
// returned only when there is no working entity.
KorDMDiscretization* KorDMGeometry::get_discretization_for_mod(int level) {
  if (level < 1) level = 1;
  if (discretization_ && discretization_->level_ == level) return discretization_;
  delete_discretization();
  const KorCgEntity* e = get_working_entity();
  if (!e) return nullptr;
  auto* disc = new KorDMDiscretization();
  disc->level_ = level;
  // Tested before the curve branch because a polygon is a curve too. Its vertices are taken as
  // they are, with the index as parameter, so the level has no effect on the samples.
  if (const auto* polygon = dynamic_cast<const KorCgPolygon*>(e)) {
    disc->ints_.append(static_cast<int>(polygon->n_points()));
    for (std::size_t i = 0; i < polygon->n_points(); ++i) {
      disc->points_.append(polygon->get_point(i));
      disc->pars_.append(new KorDMPolygonPar(static_cast<int>(i)));
      disc->reals_.append(static_cast<double>(i));
      disc->parameters_.append(static_cast<double>(i));
    }
  } else if (const KorCgCurve* curve = as_curve(e)) {
    // Level 1 gives 17 points over 16 equal steps, level 2 gives 33. The last sample below uses b
    // itself, so rounding cannot miss the end of the curve.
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
    // Level 1 gives 9 values in each direction and 81 points. The first n entries of reals_ are
    // the u values and the next n the v values.
    const int n = 8 * level + 1;
    const KorUVPar lo = s->uv_min();
    const KorUVPar hi = s->uv_max();
    disc->ints_.append(n);
    disc->ints_.append(n);
    for (int i = 0; i < n; ++i) disc->reals_.append(lo.u() + (hi.u() - lo.u()) * i / (n - 1));
    for (int j = 0; j < n; ++j) disc->reals_.append(lo.v() + (hi.v() - lo.v()) * j / (n - 1));
    // Fitting layout: rows of constant v, u along each row.
    for (int j = 0; j <= n; ++j) disc->row_offsets_.append(static_cast<std::size_t>(3 * n * j));
    // parameters_ starts with the n row values of v, read from the second half of reals_, followed
    // by the u values row by row. For n = 9 that makes 9 + 81 = 90 entries, while row_offsets_
    // runs 0, 27, ... 243 with three numbers per point.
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
  // An entity that matches no branch still gets a discretization, with empty arrays, and it is
  // cached like the others.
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

// A cached object is not destroyed: its current data is prepared without keeping the contents,
// marked inactive and handed to the cache. Without a cache the object deletes itself unless keep
// is set, so it must come from new and must not be used afterwards.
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

// Deletable once there is no current version, or the sole version left is inactive, so that no
// other version could revive the object.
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
  // Also true when no current version remains, unlike undo_redo, which reports nothing but a
  // change of version.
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
  // Face vertices lie in one flat array, and face_start_ marks where each face begins. With starts
  // 0, 3, 7 face 1 has 7 - 3 = 4 vertices. This needs a leading 0 and one more entry than there
  // are faces.
  return face < n_faces() ? face_start_[face + 1] - face_start_[face] : 0;
}

int KorDMMeshInfo::face_vertex(std::size_t face, std::size_t i) const {
  // A bad face number has zero vertices, so this one test rejects both a wrong face and a wrong i.
  return i < n_face_vertices(face) ? face_vertices_[face_start_[face] + i] : -1;
}

int KorDMMeshInfo::edge_vertex(std::size_t edge, int end) const {
  if (edge >= n_edges() || (end != 0 && end != 1)) return -1;
  // Each edge takes two entries, start then end: end 1 of edge 3 is at index 7.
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

// The old info goes first, so any result other than MeshInfoBuilt leaves none behind. The new one
// is built aside and stored only when complete.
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
    // The number equals the index in points_, because it is read just before the point is
    // appended.
    number.enter(it.current_item(), static_cast<int>(info->points_.size()));
    info->points_.append(it.current_item()->point());
  }
  info->normals_.set_size(info->points_.size(), Kor3dVector());
  for (KorScMeshFaceIterator it(mesh); !it.done(); it.next()) {
    const KorScFace* face = it.current_item();
    const Kor3dVector area = face->area_vector();
    const double length = area.length();
    // Written as a negated comparison so that NaN is caught as well as zero. One such face rejects
    // the whole mesh, and the partly built info is freed on return.
    if (!(length > 0.0) || !std::isfinite(length)) return MeshInfoDegenerateFace;
    for (std::size_t i = 0; i < face->n_vertices(); ++i) {
      const int k = *number.find(face->vertex(i));
      info->face_vertices_.append(k);
      // Adding the vectors unnormalised gives longer ones more weight: (0, 0, 3) and (1, 0, 0) sum
      // to (1, 0, 3), which becomes about (0.32, 0, 0.95) after normalising.
      info->normals_[static_cast<std::size_t>(k)] += area;
    }
    // Records the end of this face, which is also the start of the next.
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
