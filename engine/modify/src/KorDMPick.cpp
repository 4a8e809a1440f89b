// KorDMPick: registrations, key-point objects, key-point selection and the
// point and control-point picks of a pick context.
#include "KorDMPick.h"

#include <cmath>

#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorCMCache.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDaGa.h"
#include "KorDiDraw.h"
#include "KorDiItem.h"
#include "KorSc.h"
#include "KorScRegionSelection.h"

namespace {

constexpr const char* kDMPickSource = "blxgeom\\blxbasics.m\\src\\kordmpick";
constexpr int kAtPickDeleteInvalid = 277;
constexpr int kAtPickPrepareNull = 306;
constexpr int kAtPickReloadNull = 315;
constexpr int kAtPickNoInfoRebuilt = 503;
constexpr int kAtPickNullKP = 561;
constexpr int kAtPickNoGeometry = 893;
constexpr int kAtPickNoVertex = 894;
constexpr int kAtPickListsDiffer = 895;
constexpr int kAtPickNoHolder = 903;
constexpr int kAtPickNoInfo = 907;
constexpr int kAtPickNoSurface = 988;
constexpr int kAtPickVertexWithoutKP = 1030;
constexpr int kAtPickCountsDiffer = 1035;
constexpr int kAtPickInsertFailed = 1133;
constexpr int kAtPickUpdateFailed = 1136;
constexpr int kAtPickRemoveFailed = 1141;

// Registration kinds in the object search (matched against pick types):
// 1 curves and polygons, 2 surfaces and faces, 3 meshes, 4 anything else.
int pick_kind_of(const KorDMObject& object) {
  if (object.is_gen_curve()) return 1;
  if (object.is_gen_surface()) return 2;
  if (object.is_mesh()) return 3;
  return 4;
}
// Key-point objects and scan meshes in the key-point search.
constexpr int kPickKPKind = 3;

// The entity that carries an object's control structure: a face modelled
// on its surface (mode not 0) gives the surface.
const KorCgEntity* pick_control_entity(const KorDMObject* object) {
  // A null result means that the object has no control structure to offer: no object, no entity,
  // or a face with modelling mode 0.
  if (!object) return nullptr;
  const KorCgEntity* entity = object->get_working_entity();
  if (const KorBrFace* face = KorBrFace::cast(const_cast<KorCgEntity*>(entity)))
    return object->get_modeling_mode() != 0 ? face->geometry() : nullptr;
  return entity;
}

const KorCgControlPointSurface* pick_grid_of(const KorCgEntity* entity) {
  return dynamic_cast<const KorCgControlPointSurface*>(entity);
}
const KorCgControlPointCurve* pick_control_curve_of(const KorCgEntity* entity) {
  return dynamic_cast<const KorCgControlPointCurve*>(entity);
}
const KorCgPolygon* pick_points_of(const KorCgEntity* entity) {
  return dynamic_cast<const KorCgPolygon*>(entity);
}

bool pick_finite(const Kor3dPoint& p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}
bool pick_finite(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// Whether the key point names a control point, polygon point or vertex that
// the object's control structure has.
bool pick_kp_exists(const KorDMObject* object, const KorDMKP& kp) {
  // The type of the control structure must match the kind of the key point, so a curve key point
  // on a surface is refused. Mesh key points are checked against the working entity instead.
  const KorCgEntity* entity = pick_control_entity(object);
  const int i = kp.get_index();
  const int j = kp.get_index2();
  // Negative indices must go before the casts to an unsigned type, where -1 would become a huge
  // number.
  if (i < 0 || j < 0) return false;
  switch (kp.kind()) {
    case KorDMKP::Surface:
      // Both indices count here. The one-dimensional kinds below demand a second index of 0.
      if (const auto* s = pick_grid_of(entity))
        return static_cast<std::size_t>(i) < s->n_control_points_u() &&
               static_cast<std::size_t>(j) < s->n_control_points_v();
      return false;
    case KorDMKP::Curve:
      if (const auto* c = pick_control_curve_of(entity))
        return j == 0 && static_cast<std::size_t>(i) < c->n_control_points();
      return false;
    case KorDMKP::Polygon:
      if (const auto* p = pick_points_of(entity)) return j == 0 && static_cast<std::size_t>(i) < p->n_points();
      return false;
    case KorDMKP::Mesh:
      if (const auto* m = dynamic_cast<const KorScMesh*>(object ? object->get_working_entity() : nullptr))
        return j == 0 && static_cast<std::size_t>(i) < m->n_vertices();
      return false;
  }
  return false;
}

// A line mesh through n points (a curve's control polygon, a polygon's
// points), each vertex with its key point; the count enters the Info.
template <class PointAt, class KeyPointAt>
KorScMesh* pick_line_mesh(KorDMPick::Info& info, std::size_t n, PointAt point_at, KeyPointAt key_point_at) {
  // One count marks a line structure, two mark a grid; check_kp_object and pick_control_point tell
  // them apart by that.
  info.kp_counts.append(static_cast<int>(n));
  auto* line = new KorScMesh1(0);
  KorScVertex* previous = nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    KorScVertex* v = line->create_vertex(point_at(i));
    // Vertex and key point are added in the same pass, so the vertex number is the index into
    // vertex_kps. Later lookups rely on that pairing.
    info.vertex_kps.append(key_point_at(static_cast<int>(i)));
    // The first vertex has no predecessor, so n points give n - 1 edges and a single point gives
    // none.
    if (previous) line->create_edge(previous, v);
    previous = v;
  }
  return line;
}

}  // namespace

// ---- versions ---------------------------------------------------------------------------

class KorDMPick::LocalData : public KorDMData {
 public:
  // The contents of one undo version. Infos are shared between versions by reference count, while
  // selected key points are owned by each version and copied. The registered objects themselves
  // are not freed here.
  explicit LocalData(KorDMPick* owner) : owner_(owner) {}
  ~LocalData() override { clear_contents(); }
  LocalData(const LocalData&) = delete;
  LocalData& operator=(const LocalData&) = delete;

  // Without contents the copy is an empty version that knows its owner; delete_object uses that to
  // end the pick context.
  KorDMData* clone(bool copy_contents) const override {
    auto* copy = new LocalData(owner_);
    if (!copy_contents) return copy;
    copy->order = order;
    for (const auto& entry : objects) {
      // The copy holds its own reference, so the Info outlives the removal of the object from
      // either version.
      if (entry.second) entry.second->add_ref();
      copy->objects.enter(entry.first, entry.second);
    }
    copy->kp_objects = kp_objects;
    for (const auto& entry : pre_defined_kps) {
      // Selections are copied deeply because a version deletes its key points itself; shared
      // pointers would be freed twice.
      auto* list = new KPList;
      for (const KorDMKP* kp : *entry.second) list->append(kp->clone());
      copy->pre_defined_kps.enter(entry.first, list);
    }
    copy->mod_objects = mod_objects;
    return copy;
  }

  // Releases the references and the owned key points before the maps that lead to them are
  // cleared.
  void clear_contents() {
    for (const auto& entry : objects) release(entry.second);
    objects.clear();
    order.clear();
    kp_objects.clear();
    for (const auto& entry : pre_defined_kps) delete_list(entry.second);
    pre_defined_kps.clear();
    mod_objects.clear();
  }

  static void release(Info* info) {
    // Drops one version's reference. The last one deletes the Info, and with it the key-point
    // object.
    if (info && info->remove_ref() <= 0) delete info;
  }
  static void delete_list(KPList* list) {
    if (!list) return;
    for (KorDMKP* kp : *list) delete kp;
    delete list;
  }

  KorArray<KorDMObject*> order;               // registered objects in order of registration
  KorScHashMap<KorDMObject*, Info*> objects;  // one reference per version
  KorScHashMap<KorDMObject*, KorDMObject*> kp_objects;
  KPSelection pre_defined_kps;
  KorScHashMap<KorDMObject*, KorDM::ModificationType> mod_objects;

 private:
  KorDMPick* owner_;
};

KorDMPick::Info::~Info() {
  // These key points belong to the Info. Whoever passes one on has to clone it, as
  // pick_control_point does.
  for (KorDMKP* kp : vertex_kps) delete kp;
  // The key-point object ends with the last version that knew it; under a
  // cache it is handed over and lives on while undo steps may need it.
  if (kp_object) kp_object->delete_object(false);
}

KorDMPick::KorDMPick(KorCMCache* cache)
    : cache_(cache),
      fast_ops_(std::make_unique<KorDMFastOps>(false, true)),
      kp_fast_ops_(std::make_unique<KorDMFastOps>(false, true)),
      data_set_(std::make_unique<KorDMDataSet>(new LocalData(this), this, false)) {}

// The selection is freed first, which redraws and so asks the view to remove the points. The item
// key is tested afterwards in case the item is still there.
KorDMPick::~KorDMPick() {
  // A shown selection leaves the view.
  if (is_valid()) free_add_kp_selection(nullptr);
  if (kp_item_key_ && view_) view_->remove_item(kp_item_key_);
  // Versions end before the accelerators that may still list their objects.
  data_set_.reset();
  kp_fast_ops_.reset();
  fast_ops_.reset();
}

// Points into the current version. Fetch it again after prepare_for_modification, which may make
// another version current.
KorDMPick::LocalData* KorDMPick::data() const {
  return data_set_ ? static_cast<LocalData*>(data_set_->current()) : nullptr;
}

bool KorDMPick::enable_undo(int code, int depth) {
  return data_set_->enable_undo(code, depth) != nullptr;
}

// The accelerators are not part of a version, so they are rebuilt from the version that is current
// now, and the shown selection is redrawn. True means that the step changed the current version.
bool KorDMPick::undo_redo(int code) {
  const KorDMData* before = data_set_->current();
  const KorDMData* after = data_set_->undo_redo(code);
  rebuild_accelerators();
  draw();
  return after && after != before;
}

// Must run before a version is changed, so that older versions keep their contents. The result
// tells whether another version became current; pointers into the old one are then out of date.
bool KorDMPick::prepare_for_modification(bool keep_contents) {
  const KorDMData* before = data_set_->current();
  const KorDMData* after = data_set_->prepare_for_modification(keep_contents, cache_);
  if (!after) qrt_soft_assertion(kDMPickSource, kAtPickPrepareNull);
  return after != before;
}

// Opens an empty version and marks it inactive, so that undo can return to the contents before it.
void KorDMPick::delete_object() {
  if (!is_valid()) qrt_soft_assertion(kDMPickSource, kAtPickDeleteInvalid);
  prepare_for_modification(false);
  if (KorDMData* current = data_set_->current()) current->set_active(false);
}

// As long as more than one version is stored, an earlier one may still be brought back, so an
// inactive context is kept.
bool KorDMPick::is_physically_deletable() const {
  const KorDMData* current = data_set_->current();
  return !current || (!current->is_active() && data_set_->count() == 1);
}

bool KorDMPick::is_valid() const {
  const KorDMData* current = data_set_->current();
  return current && current->is_active();
}

bool KorDMPick::reload_current_data() {
  if (!data_set_->current()) {
    qrt_soft_assertion(kDMPickSource, kAtPickReloadNull);
    return false;
  }
  return true;
}

// Starts with empty accelerators and registers the objects of the current version again. Journal
// and debug level live in the accelerators as well and have to be set anew. An inactive version
// leaves both empty.
void KorDMPick::rebuild_accelerators() {
  fast_ops_ = std::make_unique<KorDMFastOps>(false, true);
  kp_fast_ops_ = std::make_unique<KorDMFastOps>(false, true);
  fast_ops_->attach_journal(journal_);
  fast_ops_->set_debug_level(debug_level_);
  kp_fast_ops_->attach_journal(journal_);
  kp_fast_ops_->set_debug_level(debug_level_);
  const LocalData* d = data();
  if (!d || !d->is_active()) return;
  for (KorDMObject* object : d->order) {
    fast_ops_->add_object(object, pick_kind_of(*object));
    // The key-point accelerator gets the key-point object where there is one. A scan mesh is
    // searched directly, as its own vertices are its key points.
    Info* const* info = d->objects.find(object);
    if (info && *info && (*info)->kp_object)
      kp_fast_ops_->add_object((*info)->kp_object, kPickKPKind);
    else if (object->is_mesh())
      kp_fast_ops_->add_object(object, kPickKPKind);
  }
}

// ---- settings ------------------------------------------------------------------------------

void KorDMPick::trace(const char* text) const {
  print_string(journal_, debug_level_, text, 1);
}

void KorDMPick::attach_journal(KorJournal* journal) {
  // Traced before the switch, so the message still goes to the previous journal.
  trace("in: KorDMPick::attach_journal");
  journal_ = journal;
  fast_ops_->attach_journal(journal);
  kp_fast_ops_->attach_journal(journal);
}

void KorDMPick::set_debug_level(KorDebug level) {
  trace("in: KorDMPick::set_debug_level");
  debug_level_ = level;
  fast_ops_->set_debug_level(level);
  kp_fast_ops_->set_debug_level(level);
}

void KorDMPick::attach_view(KorDiDraw* view) {
  trace("in: KorDMPick::attach_view");
  // Attaching the same view again must not drop the item key, or the shown item could no longer be
  // updated or removed.
  if (view == view_) return;
  if (kp_item_key_ && view_ && !view_->remove_item(kp_item_key_)) {
    qrt_soft_assertion(kDMPickSource, kAtPickRemoveFailed);
    return;  // the item stays shown in the old view
  }
  // Key and attribute belong to the old view, so they are dropped with it. The new view gets its
  // item at the next draw.
  kp_item_key_ = nullptr;
  kp_attribute_.reset();
  view_ = view;
}

void KorDMPick::set_view_level(KorDM::ViewLevel level) {
  trace("in: KorDMPick::set_view_level");
  if (level == view_level_) return;
  view_level_ = level;
  draw();
}

// Brings the view in line with the selection: the points are collected anew, then the item is
// inserted, updated or removed. Functions that change the selection or the view level end here.
void KorDMPick::draw() {
  trace("in: KorDMPick::draw");
  // Cleared even without a valid version, so that an ended context comes to the removal at the
  // end.
  kp_points_.clear();
  if (is_valid())
    for (const auto& entry : data()->pre_defined_kps) {
      const KorCgEntity* entity = entry.first->get_stored_entity();
      if (!entity || !entry.second) continue;
      for (const KorDMKP* kp : *entry.second) kp_points_.append(kp->geometry(*entity));
    }
  if (!kp_points_.empty() && view_ && view_level_ != 0) {
    const KorDi3dPointArrayItem item(kp_points_, KorDiPoints);
    // The attribute is created once and kept until another view is attached. If the view gives
    // none, nothing is drawn.
    if (!kp_attribute_) {
      kp_attribute_.reset(view_->create_attribute(&item));
      if (auto* look = dynamic_cast<KorDaGaAttrib*>(kp_attribute_.get())) {
        look->set_appearance(0, 11);
        look->set_appearance(1, 3);
        look->set_appearance(2, 2);
      }
    }
    if (!kp_attribute_) return;
    // The key decides between insertion and update: without it the view has no item of this
    // context yet.
    if (!kp_item_key_) {
      if (!view_->add_item(kp_item_key_, &item, kp_attribute_.get()))
        qrt_soft_assertion(kDMPickSource, kAtPickInsertFailed);
      return;
    }
    if (!view_->update_item(kp_item_key_, &item)) qrt_soft_assertion(kDMPickSource, kAtPickUpdateFailed);
    return;
  }
  // A refused removal keeps the key: the item is still shown and the next
  // draw updates or removes it.
  if (kp_item_key_ && view_ && !view_->remove_item(kp_item_key_))
    qrt_soft_assertion(kDMPickSource, kAtPickRemoveFailed);
}

// ---- objects -------------------------------------------------------------------------------

bool KorDMPick::contains(const KorDMObject* object) const {
  const LocalData* d = data();
  return object && d && d->objects.contains(const_cast<KorDMObject*>(object));
}

std::size_t KorDMPick::n_objects() const {
  const LocalData* d = data();
  return d ? d->order.size() : 0;
}

const KorArray<KorDMObject*>& KorDMPick::get_objects() const {
  // An empty list stands in when there is no version, so callers can iterate without a test and
  // the reference stays valid.
  static const KorArray<KorDMObject*> none;
  const LocalData* d = data();
  return d ? d->order : none;
}

// Null has two meanings here: the object is not registered, or it is registered without a control
// structure, as scan meshes are. Use contains to tell them apart.
KorDMPick::Info* KorDMPick::info_of(const KorDMObject* object) const {
  const LocalData* d = data();
  if (!d || !object) return nullptr;
  Info* const* info = d->objects.find(const_cast<KorDMObject*>(object));
  return info ? *info : nullptr;
}

const KorDMPick::Info* KorDMPick::get_info(const KorDMObject* object) const {
  return info_of(object);
}

KorDMObject* KorDMPick::get_kp_object(const KorDMObject* object) const {
  const Info* info = info_of(object);
  return info ? info->kp_object : nullptr;
}

// Registers the object in the accelerator, builds its key-point object and enters both in the
// current version. An object without a control structure is entered with a null Info. Null
// objects, objects without a working entity and objects already held are refused.
bool KorDMPick::add_object(KorDMObject* object, bool) {
  trace("in: KorDMPick::add_object");
  if (!object || !object->get_working_entity() || contains(object) || !is_valid()) return false;
  // The accelerator may refuse the object. Nothing has been entered in a version by then, so there
  // is nothing to take back.
  if (!fast_ops_->add_object(object, pick_kind_of(*object))) return false;
  Info* info = add_kp_object(object);
  prepare_for_modification(true);
  // Fetched only now, because add_kp_object and the call above may both have made another version
  // current.
  LocalData* d = data();
  // This reference belongs to the current version; release gives it back.
  if (info) info->add_ref();
  d->objects.enter(object, info);
  d->order.append(object);
  return true;
}

// Builds a mesh with one vertex per control point, so that control points can be found by a mesh
// search. The result maps vertex numbers to key points. The caller has to add the reference and
// enter the Info under the object; the way back from the key-point object is entered here.
KorDMPick::Info* KorDMPick::add_kp_object(KorDMObject* object) {
  trace("in: KorDMPick::add_kp_object");
  const KorCgEntity* entity = pick_control_entity(object);
  if (!entity) return nullptr;
  auto* info = new Info;
  KorScMesh* mesh = nullptr;
  if (const auto* s = pick_grid_of(entity)) {
    const std::size_t nu = s->n_control_points_u();
    const std::size_t nv = s->n_control_points_v();
    // A grid without points in one direction has nothing to pick, so the object goes without a
    // key-point object.
    if (nu == 0 || nv == 0) {
      delete info;
      return nullptr;
    }
    info->kp_counts.append(static_cast<int>(nu));
    info->kp_counts.append(static_cast<int>(nv));
    auto* scan = new KorScScan;
    KorArray<KorScVertex*> vertices;
    for (std::size_t i = 0; i < nu; ++i)
      for (std::size_t j = 0; j < nv; ++j) {
        // The v index runs fastest, so control point (i, j) gets the number i * nv + j. In a grid
        // of 3 by 4, point (1, 2) is vertex 6, and the faces below use the same formula.
        vertices.append(scan->create_vertex(s->control_point(i, j)));
        info->vertex_kps.append(new KorDMSurfaceKP(static_cast<int>(i), static_cast<int>(j)));
      }
    // One face per grid cell, with its corners in order round the cell: 3 by 4 points give 2 by 3
    // faces.
    for (std::size_t i = 0; i + 1 < nu; ++i)
      for (std::size_t j = 0; j + 1 < nv; ++j) {
        KorArray<KorScVertex*> cell;
        cell.append(vertices[i * nv + j]);
        cell.append(vertices[(i + 1) * nv + j]);
        cell.append(vertices[(i + 1) * nv + j + 1]);
        cell.append(vertices[i * nv + j + 1]);
        scan->create_face(cell);
      }
    mesh = scan;
  } else if (const auto* c = pick_control_curve_of(entity)) {
    mesh = pick_line_mesh(
        *info, c->n_control_points(), [c](std::size_t i) { return c->control_point(i); },
        [](int i) -> KorDMKP* { return new KorDMCurveKP(i); });
  } else if (const auto* p = pick_points_of(entity)) {
    mesh = pick_line_mesh(
        *info, p->n_points(), [p](std::size_t i) { return p->get_point(i); },
        [](int i) -> KorDMKP* { return new KorDMPolygonKP(i); });
  } else {
    delete info;
    // A scan mesh needs no separate mesh of key points and is searched itself. The null result is
    // therefore normal for it.
    if (object->is_mesh()) kp_fast_ops_->add_object(object, kPickKPKind);
    return nullptr;
  }
  KorCgEntity* mesh_entity = mesh;
  info->kp_object = new KorDMObject(mesh_entity, cache_);
  kp_fast_ops_->add_object(info->kp_object, kPickKPKind);
  prepare_for_modification(true);
  // Lets a hit on the key-point object be led back to the object the user works with.
  data()->kp_objects.enter(info->kp_object, object);
  return info;
}

// Tells whether the key-point mesh still fits the control structure by comparing counts, not
// positions. A grid changed from 4 by 3 to 3 by 4 still has 12 points but fails, as each direction
// is compared.
bool KorDMPick::check_kp_object(KorDMObject* object, const Info* info) {
  trace("in: KorDMPick::check_kp_object");
  if (!info) return false;
  const KorCgEntity* entity = pick_control_entity(object);
  const KorArray<int>& counts = info->kp_counts;
  if (const auto* s = pick_grid_of(entity))
    return counts.size() == 2 && counts[0] == static_cast<int>(s->n_control_points_u()) &&
           counts[1] == static_cast<int>(s->n_control_points_v());
  if (const auto* c = pick_control_curve_of(entity))
    return counts.size() == 1 && counts[0] == static_cast<int>(c->n_control_points());
  if (const auto* p = pick_points_of(entity)) return counts.size() == 1 && counts[0] == static_cast<int>(p->n_points());
  return false;
}

// Takes the object out of both accelerators, the maps, the order list and the selection. Earlier
// versions keep their own references, so an undo can bring it back.
bool KorDMPick::remove_object(KorDMObject* object, bool) {
  trace("in: KorDMPick::remove_object");
  if (!contains(object)) return false;
  fast_ops_->remove_object(object);
  prepare_for_modification(true);
  LocalData* d = data();
  Info* info = d->objects.retrieve(object);
  if (info) {
    // The key-point object leaves the accelerator and the map before the release, which may delete
    // the Info and the object with it.
    kp_fast_ops_->remove_object(info->kp_object);
    d->kp_objects.remove(info->kp_object);
    LocalData::release(info);
  } else if (object->is_mesh()) {
    kp_fast_ops_->remove_object(object);
  }
  d->objects.remove(object);
  const long at = d->order.find(object);
  if (at >= 0) d->order.remove(static_cast<std::size_t>(at));
  d->mod_objects.remove(object);
  // Frees the selected key points last; this also redraws, so they vanish from the view.
  free_add_kp_selection(object);
  return true;
}

// Only notes the change; the work is done by update_objects before the next pick. Kind 0 moves the
// key points, kind 1 rebuilds the key-point object, and kind 2 also registers the object again in
// the object search.
bool KorDMPick::object_is_modified(KorDMObject* object, KorDM::ModificationType kind) {
  trace("in: KorDMPick::object_is_modified");
  if (!contains(object) || kind < 0 || kind > 2) return false;
  // With kinds 1 and 2 the key points may be renumbered or gone, so a selection that names them by
  // index is dropped.
  if (kind != 0) free_add_kp_selection(object);
  if (const KorDM::ModificationType* stored = data()->mod_objects.find(object)) {
    // The stronger kind wins: a stored 1 stays when 0 comes and gives way to 2, while a stored 0
    // gives way to 1 or 2. Nothing is written when the stored kind already covers the new one.
    if (*stored == 2 || *stored == kind || (*stored != 0 && kind != 2)) return true;
  }
  prepare_for_modification(true);
  data()->mod_objects.enter(object, kind);
  return true;
}

int KorDMPick::pending_modification(const KorDMObject* object) const {
  const LocalData* d = data();
  if (!d || !object) return -1;
  const KorDM::ModificationType* stored = d->mod_objects.find(const_cast<KorDMObject*>(object));
  // -1 marks an object with no pending change, since 0 is a kind of its own.
  return stored ? *stored : -1;
}

// Works off the changes noted by object_is_modified, so that a series of modifications costs one
// update at the next pick. Both pick functions call it before they search.
void KorDMPick::update_objects() {
  LocalData* d = data();
  if (!d || d->mod_objects.empty()) return;
  prepare_for_modification(true);
  d = data();
  // The list is copied and cleared first, because the loop below works on the same version and may
  // open it for modification again.
  const KorScHashMap<KorDMObject*, KorDM::ModificationType> pending = d->mod_objects;
  d->mod_objects.clear();
  // Moved key-point vertices and changed scan meshes: the key-point search
  // measures its boxes again.
  kp_fast_ops_->objects_changed();
  for (const auto& entry : pending) {
    KorDMObject* object = entry.first;
    int kind = entry.second;
    Info* info = info_of(object);
    if (kind == 0) {
      // An object without an Info has no key-point vertices to move. For a scan mesh the call
      // above has already covered the change.
      if (!info) continue;
      // The cheap way: with equal counts the key-point mesh is kept and only its vertices move.
      if (check_kp_object(object, info)) {
        // The vertices follow the control points; they are found by number,
        // as the preparation may give the key-point object a copy of its mesh.
        info->kp_object->prepare_for_geometry_modification();
        auto* mesh = dynamic_cast<KorScMesh*>(info->kp_object->get_working_entity());
        const KorCgEntity* entity = object->get_working_entity();
        if (mesh && entity)
          for (std::size_t n = 0; n < info->vertex_kps.size(); ++n)
            if (KorScVertex* v = mesh->vertex_by_number(n)) v->set_geometry(info->vertex_kps[n]->geometry(*entity));
        continue;
      }
      // The counts no longer fit, so the change is treated as the strongest kind and everything is
      // built again.
      kind = 2;
    }
    // Kind 1 leaves the object's own registration alone and renews only its key points.
    if (kind == 2) fast_ops_->remove_object(object);
    if (info) {
      kp_fast_ops_->remove_object(info->kp_object);
      d->kp_objects.remove(info->kp_object);
    } else if (object->is_mesh()) {
      kp_fast_ops_->remove_object(object);
    }
    if (kind == 2) fast_ops_->add_object(object, pick_kind_of(*object));
    // The new Info is built while the old one still exists. The map entry is replaced first and
    // the old reference released last, so the version never points to a deleted Info.
    Info* rebuilt = add_kp_object(object);
    if (!rebuilt && !object->is_mesh() && info) qrt_soft_assertion(kDMPickSource, kAtPickNoInfoRebuilt);
    if (rebuilt) rebuilt->add_ref();
    d->objects.enter(object, rebuilt);
    LocalData::release(info);
  }
}

// ---- key-point selection ---------------------------------------------------------------------

const KorDMPick::KPSelection* KorDMPick::get_pre_defined_kps() const {
  trace("in: KorDMPick::get_pre_defined_kps");
  const LocalData* d = data();
  return d ? &d->pre_defined_kps : nullptr;
}

// Frees the selection of one object, or of all objects when null is given. The result is true only
// if a list with key points was among them, so freeing an empty selection returns false.
bool KorDMPick::free_add_kp_selection(KorDMObject* object) {
  trace("in: KorDMPick::free_add_kp_selection");
  if (!data()) return false;
  // The lists about to be deleted must be those of the version being changed; the earlier version
  // keeps its own copies for undo.
  prepare_for_modification(true);
  LocalData* d = data();
  bool freed = false;
  for (const auto& entry : d->pre_defined_kps) {
    if (object && entry.first != object) continue;
    if (entry.second && !entry.second->empty()) freed = true;
    LocalData::delete_list(entry.second);
  }
  if (object)
    d->pre_defined_kps.remove(object);
  else
    d->pre_defined_kps.clear();
  draw();
  return freed;
}

// Adds one key point to the selection of an object or takes it out. The key point is taken over
// and the caller's pointer set to null, whether it is used or not. True means that the selection
// has changed.
bool KorDMPick::add_single_kp_selection(KorDMObject* object, KorDMKP*& kp, bool remove) {
  trace("in: KorDMPick::add_single_kp_selection");
  if (!kp) {
    qrt_soft_assertion(kDMPickSource, kAtPickNullKP);
    return false;
  }
  std::unique_ptr<KorDMKP> given(kp);
  kp = nullptr;
  // A selection for an object the context does not hold would outlive it.
  if (!contains(object) || !pick_kp_exists(object, *given)) return false;
  // Looked up before a version is prepared, so that a call without effect leaves no new version
  // behind.
  KPList* const* found = data()->pre_defined_kps.find(object);
  KPList* list = found ? *found : nullptr;
  long at = -1;
  if (list)
    for (std::size_t i = 0; i < list->size() && at < 0; ++i)
      if ((*list)[i]->is_equal(*given)) at = static_cast<long>(i);
  if (remove) {
    if (at < 0) return false;
    prepare_for_modification(true);
    // Fetched again, because a prepared version has its own copies of the lists. The position
    // found before still fits, as the copy keeps the order.
    list = data()->pre_defined_kps.retrieve(object);
    delete (*list)[static_cast<std::size_t>(at)];
    list->remove(static_cast<std::size_t>(at));
    draw();
    return true;
  }
  // A key point that is equal to one already selected is refused, so each appears once in a list.
  if (at >= 0) return false;
  prepare_for_modification(true);
  LocalData* d = data();
  if (!d->pre_defined_kps.contains(object)) d->pre_defined_kps.enter(object, new KPList);
  // Ownership passes from the local holder to the list here; before this line each return deletes
  // the key point.
  d->pre_defined_kps.retrieve(object)->append(given.release());
  draw();
  return true;
}

// Collects the control points, polygon points or mesh vertices inside the region for each
// registered object, then adds or removes them one by one. Key points already selected, or not
// selected on removal, are passed over by add_single_kp_selection.
void KorDMPick::add_region_kp_selection(const KorScRegionSelection& region, bool remove) {
  trace("in: KorDMPick::add_region_kp_selection");
  if (!is_valid()) return;
  // A copy of the list, since each added key point may make another version current.
  const KorArray<KorDMObject*> objects = data()->order;
  for (KorDMObject* object : objects) {
    const KorCgEntity* entity = pick_control_entity(object);
    KorArray<KorDMKP*> inside;
    if (const auto* s = pick_grid_of(entity)) {
      for (std::size_t i = 0; i < s->n_control_points_u(); ++i)
        for (std::size_t j = 0; j < s->n_control_points_v(); ++j)
          if (region.is_selected(s->control_point(i, j), true, false))
            inside.append(new KorDMSurfaceKP(static_cast<int>(i), static_cast<int>(j)));
    } else if (const auto* c = pick_control_curve_of(entity)) {
      for (std::size_t i = 0; i < c->n_control_points(); ++i)
        if (region.is_selected(c->control_point(i), true, false)) inside.append(new KorDMCurveKP(static_cast<int>(i)));
    } else if (const auto* p = pick_points_of(entity)) {
      for (std::size_t i = 0; i < p->n_points(); ++i)
        if (region.is_selected(p->get_point(i), true, false)) inside.append(new KorDMPolygonKP(static_cast<int>(i)));
    } else if (const auto* mesh = dynamic_cast<const KorScMesh*>(entity)) {
      for (std::size_t n = 0; n < mesh->n_vertices(); ++n) {
        KorScVertex* v = mesh->vertex_by_number(n);
        if (v && region.is_selected(v->point(), true, false)) inside.append(new KorDMMeshKP(v, static_cast<int>(n)));
      }
    }
    // Collected first and handed over afterwards, so the selection does not change while the
    // geometry is being read. add_single_kp_selection takes over each key point.
    for (KorDMKP* kp : inside) add_single_kp_selection(object, kp, remove);
  }
}

// ---- picks ---------------------------------------------------------------------------------

bool KorDMPick::filter_is_known(const KorScHashMap<KorDMObject*, int>* filter) const {
  // No filter means no restriction and passes; one unregistered object makes the whole filter
  // unusable.
  if (!filter) return true;
  for (const auto& entry : *filter)
    if (!contains(entry.first)) return false;
  return true;
}

// Common path of both point picks: with a direction the line is intersected, without one the
// closest point is searched. Returns null with a failed result for bad input or when nothing is
// hit; otherwise the caller gets a new pick object.
KorDMPickPT* KorDMPick::search(const Kor3dPoint& origin, const Kor3dVector* direction, KorDM::PickMode mode,
                               KorArray<KorDM::PickType>* types, KorScHashMap<KorDMObject*, int>* filter,
                               KorResult* result) {
  trace("in: KorDMPick::pick_point");
  // A null direction is no fault here, as it selects the closest-point search. A zero vector is
  // one, since it gives no line.
  const bool bad_line = direction && (!pick_finite(*direction) || direction->geom_zero());
  if (!pick_finite(origin) || bad_line || !filter_is_known(filter) || !is_valid()) {
    if (result) *result = KorResult::failure(KorString("KorDMPick: bad pick input"));
    return nullptr;
  }
  // Pending changes have to reach the accelerators first, or the search would work on outdated
  // registrations.
  update_objects();
  KorScHashMap<KorDMGeometry*, void*> storage;
  if (filter)
    for (const auto& entry : *filter) storage.enter(entry.first, nullptr);
  // Null lets the search take all registered objects. An empty filter is passed on as an empty
  // list and not as null.
  const KorScHashMap<KorDMGeometry*, void*>* objects = filter ? &storage : nullptr;
  KorResult found;
  KorDMGeometry* object = nullptr;
  KorDMPar* par = nullptr;
  Kor3dVector offset;
  fast_ops_->objects_changed();
  if (direction)
    fast_ops_->intersect_with_a_line(origin, *direction, found, object, par, offset, mode, types, objects, false);
  else
    fast_ops_->find_closest_point(origin, found, object, par, offset, mode, types, objects);

  auto* picked = dynamic_cast<KorDMObject*>(object);
  if (found.failed() || !picked || !par) {
    // The search may have made a parameter although the hit can't be used; it is freed here
    // because no pick takes it over.
    delete par;
    if (result) *result = found.failed() ? found : KorResult::failure(KorString("nothing picked"));
    return nullptr;
  }
  if (result) *result = found;
  // The original point is the picked point on the object (its parameter
  // evaluated, else the point the search found), wherever the pick line
  // started: drags measure their displacement from it. The search's vector is
  // not kept; the functions that need a vector set their own.
  auto* pick = new KorDMPickPT(picked, par, origin + offset);
  pick->set_original_point(pick->geometry(false));
  return pick;
}

KorDMPickPT* KorDMPick::pick_point(const Kor3dPoint& point, KorDM::PickMode mode, KorArray<KorDM::PickType>* types,
                                   KorScHashMap<KorDMObject*, int>* filter, KorResult* result) {
  return search(point, nullptr, mode, types, filter, result);
}

KorDMPickPT* KorDMPick::pick_point(const Kor3dLine& line, KorDM::PickMode mode, KorArray<KorDM::PickType>* types,
                                   KorScHashMap<KorDMObject*, int>* filter, KorResult* result) {
  return search(line.point(), &line.vector(), mode, types, filter, result);
}

namespace {

// Whether a registered object qualifies for a control-point pick type.
bool pick_type_fits(const KorDMObject& object, KorDM::PickType type) {
  // Type 0 fits everything. A curve on a surface does not count as type 1; it fits type 3, and
  // only in modelling mode 2.
  switch (type) {
    case 0:
      return true;
    case 1:
      return object.is_curve() && !object.is_surface_curve();
    case 2:
      return object.is_surface();
    case 3:
      return object.is_face() || (object.is_surface_curve() && object.get_modeling_mode() == 2);
    case 4:
      return object.is_polygon();
    case 5:
      return object.is_mesh();
    default:
      return false;
  }
}

// Key point and weight are entered together, so equal positions in both lists belong to each
// other.
void pick_append(KorArray<KorDMKP*>& kps, KorArray<double>& weights, KorDMKP* kp, double weight) {
  kps.append(kp);
  weights.append(weight);
}

}  // namespace

// Picks control points with a line. The search runs on the key-point meshes, and the hit is led
// back to the registered object and its key points, each with a weight. Mode 3 picks the end of a
// curve or the corner of a surface instead of the vertices hit.
KorDMPickKP* KorDMPick::pick_control_point(const Kor3dLine& line, KorDM::PickMode mode,
                                           KorArray<KorDM::PickType>* types, KorScHashMap<KorDMObject*, int>* filter,
                                           bool flag, KorResult* result) {
  trace("in: KorDMPick::pick_control_point");
  const Kor3dVector& direction = line.vector();
  if (!pick_finite(line.point()) || !pick_finite(direction) || direction.geom_zero() || !is_valid() ||
      (!types && !filter_is_known(filter))) {
    if (result) *result = KorResult::failure(KorString("KorDMPick: bad pick input"));
    return nullptr;
  }
  update_objects();
  const LocalData* d = data();

  // The search keys: an object's key-point object, or the object itself.
  KorScHashMap<KorDMGeometry*, int> keys;
  // The search knows objects by what was registered in the key-point accelerator, so a curve or
  // surface has to be named by its key-point object and a scan mesh by itself.
  const auto enter_key = [&](KorDMObject* object) {
    const Info* info = info_of(object);
    keys.enter(info && info->kp_object ? static_cast<KorDMGeometry*>(info->kp_object) : object, 0);
  };
  // Types take precedence: when they are given, the filter is neither checked nor used. An object
  // that fits several types is entered under the same key again.
  if (types) {
    for (KorDMObject* object : d->order)
      for (KorDM::PickType type : *types)
        if (pick_type_fits(*object, type)) enter_key(object);
  } else if (filter) {
    for (const auto& entry : *filter) enter_key(entry.first);
  }

  KorResult found;
  KorDMGeometry* hit = nullptr;
  KorArray<KorScVertex*> vertices;
  KorArray<double> weights;
  if ((types || filter) && keys.empty()) {
    // Nothing qualifies: an empty key list would let the search take every mesh.
    found = KorResult::failure(KorString("KorDMPick: no object qualifies"));
  } else {
    kp_fast_ops_->intersect_with_a_line_discrete(line.point(), direction, found, hit, vertices, weights,
                                                 flag ? 2 : mode, flag, nullptr, &keys, true);
  }
  if (result) *result = found;
  if (found.failed()) return nullptr;
  if (!hit) qrt_soft_assertion(kDMPickSource, kAtPickNoGeometry);
  if (vertices.empty()) qrt_soft_assertion(kDMPickSource, kAtPickNoVertex);
  if (vertices.size() != weights.size()) qrt_soft_assertion(kDMPickSource, kAtPickListsDiffer);
  if (!hit) return nullptr;

  auto* hit_object = dynamic_cast<KorDMObject*>(hit);
  KorDMObject* picked = hit_object;
  // A hit on a key-point object is replaced by its owner. A scan mesh has no entry in this map and
  // stays the picked object.
  if (const KorDMObject* const* owner = d->kp_objects.find(hit_object)) picked = const_cast<KorDMObject*>(*owner);
  if (!picked) return nullptr;
  const Info* info = info_of(picked);
  if (!picked->is_mesh() && !info)
    qrt_soft_assertion(kDMPickSource, d->objects.contains(picked) ? kAtPickNoInfo : kAtPickNoHolder);

  KorArray<KorDMKP*> kps;
  KorArray<double> values;
  // Corner pick on a surface. The hit only tells which surface is meant; the corner is then chosen
  // by its distance from the pick line, not by the vertices found.
  if (picked->is_surface() && mode == 3 && info && info->kp_counts.size() == 2) {
    const auto* surface = dynamic_cast<const KorCgSurface*>(picked->get_working_entity());
    if (!surface) {
      qrt_soft_assertion(kDMPickSource, kAtPickNoSurface);
    } else {
      const KorUVPar lo = surface->uv_min();
      const KorUVPar hi = surface->uv_max();
      // The order of the corners must match the rows of the table below, since best indexes both.
      const KorUVPar corners[4] = {KorUVPar(lo.u(), lo.v()), KorUVPar(lo.u(), hi.v()), KorUVPar(hi.u(), lo.v()),
                                   KorUVPar(hi.u(), hi.v())};
      int best = 0;
      double best_distance = 0.0;
      for (int c = 0; c < 4; ++c) {
        Kor3dPoint p;
        surface->evaluate(corners[c], &p);
        const double distance = line.distance(p);
        // The first corner is taken without comparison. On equal distances the earlier corner
        // stays.
        if (c == 0 || distance < best_distance) {
          best = c;
          best_distance = distance;
        }
      }
      const int nu = info->kp_counts[0];
      const int nv = info->kp_counts[1];
      // The corner, its neighbour along the edge, the diagonal one and the
      // neighbour along the other edge.
      const int table[4][4][2] = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}},
                                  {{0, nv - 1}, {0, nv - 2}, {1, nv - 2}, {1, nv - 1}},
                                  {{nu - 1, 0}, {nu - 1, 1}, {nu - 2, 1}, {nu - 2, 0}},
                                  {{nu - 1, nv - 1}, {nu - 2, nv - 1}, {nu - 2, nv - 2}, {nu - 1, nv - 2}}};
      // The corner itself comes first with weight 1, the three others have weight 0. For 4 by 3
      // control points and the corner (umin, vmax), the key points are (0,2), (0,1), (1,1) and
      // (1,2).
      for (int k = 0; k < 4; ++k)
        pick_append(kps, values, new KorDMSurfaceKP(table[best][k][0], table[best][k][1]), k == 0 ? 1.0 : 0.0);
    }
  } else if (picked->is_curve() && mode == 3) {
    const auto* curve = dynamic_cast<const KorCgCurve*>(picked->get_working_entity());
    // The end and its neighbour are both needed, so a curve with fewer than two control points
    // yields no key point and ends in the failure below.
    if (curve && info && info->kp_counts.size() == 1 && info->kp_counts[0] >= 2) {
      const int n = info->kp_counts[0];
      // The nearer end gets weight 1 and its neighbour 0, in ascending order of index. With five
      // control points the far end gives 3 with weight 0 and 4 with weight 1. Equal distances
      // choose the end, as for a closed curve.
      if (line.distance(curve->start_position()) < line.distance(curve->end_position())) {
        pick_append(kps, values, new KorDMCurveKP(0), 1.0);
        pick_append(kps, values, new KorDMCurveKP(1), 0.0);
      } else {
        pick_append(kps, values, new KorDMCurveKP(n - 2), 0.0);
        pick_append(kps, values, new KorDMCurveKP(n - 1), 1.0);
      }
    }
  } else {
    // Taken from the hit and not from the picked object, because the vertices found belong to the
    // mesh that was searched.
    const auto* mesh = dynamic_cast<const KorScMesh*>(hit->get_working_entity());
    for (std::size_t k = 0; k < vertices.size() && k < weights.size(); ++k) {
      KorDMKP* kp = nullptr;
      if (picked->is_mesh() && !info) {
        const long number = mesh ? mesh->vertex_number(vertices[k]) : -1;
        // A vertex whose number can't be found still gives a key point from the vertex alone.
        kp = number >= 0 ? new KorDMMeshKP(vertices[k], static_cast<int>(number)) : new KorDMMeshKP(vertices[k]);
      } else if (info && mesh) {
        const long number = mesh->vertex_number(vertices[k]);
        // A clone, because the Info keeps its key points for later picks and deletes them itself.
        if (number >= 0 && static_cast<std::size_t>(number) < info->vertex_kps.size())
          kp = info->vertex_kps[static_cast<std::size_t>(number)]->clone();
      }
      if (!kp) {
        // The vertex and its weight go together, so the lists stay paired.
        qrt_soft_assertion(kDMPickSource, kAtPickVertexWithoutKP);
        continue;
      }
      pick_append(kps, values, kp, weights[k]);
    }
  }
  if (kps.size() != values.size()) qrt_soft_assertion(kDMPickSource, kAtPickCountsDiffer);
  // The search can succeed and still leave no key point, so the result written earlier is replaced
  // by a failure to match the null return.
  if (kps.empty()) {
    if (result) *result = KorResult::failure(KorString("KorDMPick: no key point picked"));
    return nullptr;
  }
  return new KorDMPickKP(picked, kps, values);
}
