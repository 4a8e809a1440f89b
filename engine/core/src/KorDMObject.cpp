// KorDMObject: construction, release, deletion, undo slots, relations,
// modes, properties and diagnoses of a modelled object.
#include "KorDMObject.h"

#include <utility>

#include "KorAssert.h"
#include "KorDMCreate.h"
#include "KorDMModifierLinks.h"
#include "KorDMObjectSet.h"
#include "KorDMOutput.h"
#include "KorDMProjDiagLinks.h"
#include "KorDMTopoAdjust.h"
#include "KorDMTopoLinks.h"
#include "KorDbItemKey.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtLoadFailed = 369;
constexpr int kAtDeleteInvalid = 439;
constexpr int kAtReleaseHalfEdge = 622;
constexpr int kAtModeRefused = 1679;
constexpr int kAtPropertyNotTaken = 1706;
constexpr int kAtPropertyRefused = 1713;
constexpr int kAtHalfEdgePropertyNotTaken = 1725;
constexpr int kAtFaceTopoMissing = 1760;
constexpr int kAtCopyPropertyNotTaken = 1773;
constexpr int kAtCopyJoinRefused = 1788;
// Inline accessors (kordmobject_i).
constexpr int kAtNoFaceStructureInfo = 157;
constexpr int kAtNoFaceStructureTopo = 164;
constexpr int kAtMotherNotSurfaceCurve = 183;
constexpr int kAtTypeInvalidModifier = 257;
constexpr int kAtTypeMissingModifier = 266;
constexpr int kAtTypeInvalidCreater = 308;
constexpr int kAtTypeMissingCreater = 317;
constexpr int kAtSetRefusedModified = 350;
constexpr int kAtFaceSetRefusedModified = 357;
constexpr int kAtHalfEdgesNotFace = 380;
constexpr int kAtFaceTopoNotFace = 387;
constexpr int kAtDirEdgeNotHalfEdge = 394;

constexpr const char* kDMObjectSource = "kordmobject";
// The accessors report under this second name with positions of their own, so a report is
// identified by source and position together.
constexpr const char* kSourceInline = "kordmobject_i";

// The map serves as a set: the constructors enter each object with the value 0, and the code here
// reads just the keys.
KorScHashMap<const KorDMObject*, int>& all_objects() {
  return KorDMObject::all_objects_;
}

const KorArray<KorDMObject*>& empty_objects() {
  // One lasting empty array lets get_half_edges() return a reference even when there is nothing to
  // list.
  static const KorArray<KorDMObject*> none;
  return none;
}

// Sets the process-wide versioning switch for a scope, restoring it after.
class NoVersionsScope {
 public:
  // The earlier value is kept rather than assumed false, so an inner scope that ends leaves the
  // switch on for the scope around it.
  NoVersionsScope() : was_(KorDMDataSet::prepare_for_modification_disabled_) {
    KorDMDataSet::prepare_for_modification_disabled_ = true;
  }
  ~NoVersionsScope() { KorDMDataSet::prepare_for_modification_disabled_ = was_; }

 private:
  bool was_;
};

}  // namespace

// ---- face structure ----------------------------------------------------------------

KorDMFaceStructure::~KorDMFaceStructure() {
  // A set face_topo marks the structure of a face, whose face_info lists its half-edges. Without
  // it, face_info may hold the mother face of a half-edge, which must not be deleted from here.
  if (face_topo) {
    kordm_topo::delete_object(face_topo, false);
    face_topo = nullptr;
    // The list is copied and emptied before the deletions, so code reached through them finds no
    // half-edge here that is already gone.
    const KorArray<KorDMObject*> half_edges = face_info;
    face_info.clear();
    // The core deletion is called directly because delete_object() would pass a half-edge's
    // request on to its mother face and would stop for object sets.
    for (KorDMObject* half_edge : half_edges)
      if (half_edge) half_edge->delete_object_core(false);
  }
  owner_ = nullptr;
}

// ---- object data --------------------------------------------------------------------

KorDMObject_Data::KorDMObject_Data(KorCMDataSet<KorDMObject_Data>* set) : KorCMData(static_cast<KorDMObject*>(set)) {}

// Without contents the new record gets just the owner; relations, adjuster, diagnosis and face
// structure start empty.
KorDMObject_Data::KorDMObject_Data(const KorDMObject_Data& source, bool copy_contents) : KorCMData(source.owner()) {
  if (!copy_contents) return;
  object_sets = source.object_sets;
  // Each record owns its type values and deletes them in its destructor, so they are allocated
  // anew. Copying the pointers would delete them twice.
  for (const auto& entry : source.modifiers) modifiers.enter(entry.first, new KorDM::ObjectType(*entry.second));
  for (const auto& entry : source.creaters) creaters.enter(entry.first, new KorDM::ObjectType(*entry.second));
  topo_adjuster = source.topo_adjuster;
  proj_diag = source.proj_diag;
  // The handle is copied, not the structure, so both versions refer to the same half-edges and the
  // structure ends when the last handle lets go.
  face_structure = source.face_structure;
  related_dir_edge = source.related_dir_edge;
  visible = source.visible;
}

KorDMObject_Data::~KorDMObject_Data() {
  object_sets.clear();
  for (auto& entry : modifiers) delete entry.second;
  modifiers.clear();
  for (auto& entry : creaters) delete entry.second;
  creaters.clear();
  topo_adjuster.reset();
  face_structure.reset();
  // The record does not own the diagnosis: the object's diagnoses_ list does, and other versions
  // may point to the same one. It is therefore dropped here and not destroyed.
  proj_diag = nullptr;
  related_dir_edge = nullptr;
}

void KorDMObject_Data::print_debug(KorJournal& journal) const {
  KorCMGeneralData::print_debug(journal);
  journal << "            object_data  = ..." << korEndExpr;
}

// ---- construction and life cycle -------------------------------------------------------

KorDMObject::KorDMObject(KorCgEntity*& entity, KorCMCache* cache)
    : KorDMGeometry(entity, cache), KorCMDataSet<KorDMObject_Data>(cache, false) {
  {
    // The first record is filled with versioning switched off, so building the object does not
    // count as a change to undo. The inner block restores the switch before the object is
    // registered.
    NoVersionsScope no_versions;
    init_data();
    // This must follow init_data(), which puts an empty face structure into the record and would
    // replace one generated earlier.
    if (is_face()) generate_face_info();
  }
  all_objects().enter(this, 0);
}

KorDMObject::~KorDMObject() {
  delete item_key_;
  delete sub_item_key_;
  item_key_ = sub_item_key_ = nullptr;
  clear_display();
  // Every diagnosis the object held, kept for undo or not, goes once.
  for (KorDMProjDiag* diagnosis : diagnoses_) {
    // The display is cleared while the diagnosis still exists and view_ is still set, which is why
    // view_ is reset only at the end of the destructor.
    if (view_) kordm_proj_diag::clear_display(diagnosis, view_);
    kordm_proj_diag::destroy(diagnosis);
  }
  diagnoses_.clear();
  KorDMOutput::forget_everywhere(this);
  all_objects().remove(this);
  view_ = nullptr;
}

// The pointer is just looked up as a key and not followed here, so the question can be asked for
// an object that may have ended. A new object at the same address also answers true.
bool KorDMObject::is_registered(const KorDMObject* object) {
  return all_objects().contains(object);
}
int KorDMObject::n_registered() {
  return static_cast<int>(all_objects().size());
}
void KorDMObject::get_all_objects(KorArray<KorDMObject*>& out) {
  out.set_size(0);
  for (const auto& entry : all_objects()) out.append(const_cast<KorDMObject*>(entry.first));
}

namespace {

// A null entity slot for building the geometry layer without an entity.
KorCgEntity*& null_entity() {
  static KorCgEntity* slot = nullptr;
  // The slot is passed on as a non-const reference and may be written to, so it is set to null
  // again on each call.
  slot = nullptr;
  return slot;
}

// Switches the cache's prepare-for-modification mode off for a scope.
class CacheModeOffScope {
 public:
  // A null cache leaves was_ false, and then neither end of the scope touches it. The mode is
  // switched back on only if it was on before.
  explicit CacheModeOffScope(KorCMCache* cache)
      : cache_(cache), was_(cache && cache->get_prepare_for_modification_mode()) {
    if (was_) cache_->set_prepare_for_modification_mode(false);
  }
  ~CacheModeOffScope() {
    if (was_) cache_->set_prepare_for_modification_mode(true);
  }

 private:
  KorCMCache* cache_;
  bool was_;
};

}  // namespace

KorDMObject::KorDMObject(KorExtendedDbObj* db, KorDbItemKey*& key, bool* loaded, KorCMCache* cache)
    : KorDMGeometry(null_entity(), cache), KorCMDataSet<KorDMObject_Data>(cache, false) {
  {
    NoVersionsScope no_versions;
    CacheModeOffScope cache_mode_off(cache);
    init_data();
    db_ = db;
    // The object takes the key over and deletes it in its destructor; the caller's pointer becomes
    // null, even if the load below fails.
    item_key_ = std::exchange(key, nullptr);
    // A failed load is reported but does not stop the construction: the object exists and is
    // registered. Callers learn the outcome from the loaded flag, which needs both an entity and a
    // valid object.
    if (!update_entity_from_db()) qrt_soft_assertion(kDMObjectSource, kAtLoadFailed);
    if (loaded) *loaded = get_working_entity() != nullptr && is_valid();
  }
  all_objects().enter(this, 0);
}

void KorDMObject::init_data() {
  view_level_ = 1;
  view_ = nullptr;
  main_item_ = background_item_ = nullptr;
  main_attribute_ = face_background_attribute_ = half_edge_background_attribute_ = nullptr;
  background_visible_ = false;
  KorDMObject_Data* data = object_data_for_mod();
  // Each object starts with a structure that has no face_topo, so get_half_edges() gives an empty
  // list and get_mother_face() gives null until the structure is filled.
  if (data) data->face_structure = new KorDMFaceStructure(this);
}

KorCgEntity* KorDMObject::release_entity() {
  // A half-edge belongs to its face, so its entity cannot be released on its own; the caller gets
  // null.
  if (is_half_edge()) {
    qrt_soft_assertion(kDMObjectSource, kAtReleaseHalfEdge);
    return nullptr;
  }
  KorCgEntity* entity = KorDMGeometry::release_entity();
  // Replacing the structure drops this record's hold on the old one. When no other version holds
  // it, its destructor deletes the face's topology and half-edges.
  if (KorDMObject_Data* data = object_data_for_mod()) data->face_structure = new KorDMFaceStructure(this);
  delete_discretization();
  delete_proj_diag();
  // The contents are kept, so the inactive record still knows its object sets. delete_object()
  // needs them to see when the last set has let the object go.
  KorCMDataSet<KorDMObject_Data>::prepare_for_modification(true);
  KorCMGeneralDataSet::set_activity(current_data_mutable(), false);
  // This tells a released object from a deleted one: both are inactive, but delete_object() may
  // still destroy the released one.
  released_ = true;
  return entity;
}

void KorDMObject::delete_object(bool keep) {
  // While update_geometry rebuilds the object it leaves its sets and comes
  // back: that removal must not end it.
  if (rebuilding_) return;
  if (!is_valid()) {
    const KorDMObject_Data* data = object_data();
    // An inactive object is no error here. Unless it was released, is not to be kept and is in no
    // set, the call simply returns; the report below is for a missing record or an active record
    // whose geometry is not valid.
    if (data && !data->is_active()) {
      // A released object that its last set lets go is destroyed; the entity
      // stays with whoever took it.
      if (released_ && !keep && data->object_sets.empty()) {
        if (get_cache())
          hand_over_to_cache();
        else
          delete this;
      }
      return;
    }
    qrt_soft_assertion(kDMObjectSource, kAtDeleteInvalid);
    return;
  }
  // A half-edge does not end alone: the request goes to its face, which then applies the tests
  // below to itself and all its half-edges.
  if (is_half_edge()) {
    if (KorDMObject* face = get_mother_face()) face->delete_object(keep);
    return;
  }
  // Membership in a set keeps the object alive, so a set must detach it before it asks for the
  // deletion.
  if (!object_data()->object_sets.empty()) return;
  const KorDMFaceStructure* structure = face_structure();
  // A half-edge in a set keeps the whole face. For a face in no set with four half-edges, one of
  // them in a set, nothing is deleted.
  if (structure && structure->face_topo)
    for (KorDMObject* half_edge : structure->face_info)
      if (half_edge && half_edge->object_data() && !half_edge->object_data()->object_sets.empty()) return;
  delete_object_core(keep);
}

// This does the deletion without looking at sets or at the mother face. Without a cache and with
// keep false the object destroys itself, so the caller must not touch it afterwards.
void KorDMObject::delete_object_core(bool keep) {
  clear_display();
  // True is passed whatever keep says, because the end of the object itself is decided below.
  KorDMGeometry::delete_object(true);
  if (get_cache()) {
    // Under a cache the object is not destroyed here, even with keep false: its new current
    // version is empty and inactive, and the cache takes over.
    KorCMDataSet<KorDMObject_Data>::prepare_for_modification(false);
    KorCMGeneralDataSet::set_activity(current_data_mutable(), false);
    hand_over_to_cache();
    return;
  }
  if (!keep) delete this;
}

bool KorDMObject::is_valid() const {
  const KorDMObject_Data* data = object_data();
  // The object has two versioned parts, geometry and relations, and is valid only while both are
  // active.
  return KorDMGeometry::is_valid() && data && data->is_active();
}

bool KorDMObject::is_physically_deletable() const {
  const KorDMObject_Data* data = object_data();
  // With an inactive record and two versions the answer is false, since undo could still bring the
  // other one back; with one version, or no record, only the geometry part decides.
  return KorDMGeometry::is_physically_deletable() && (!data || (!data->is_active() && n_versions() == 1));
}

bool KorDMObject::remove(int high, int low) {
  // Both calls are made before the results are joined. Written as one && expression, a failure in
  // the geometry part would skip the object part and the two version lists would drift apart.
  const bool geometry = KorDMGeometry::remove(high, low);
  const bool object = KorCMDataSet<KorDMObject_Data>::remove(high, low);
  return geometry && object;
}

bool KorDMObject::enable_undo(int code, int depth) {
  // Both parts must get the same code and depth, so that a later undo_redo() with that code finds
  // them in step.
  const bool geometry = KorDMGeometry::enable_undo(code, depth);
  const bool object = KorCMDataSet<KorDMObject_Data>::enable_undo(code, depth);
  return geometry && object;
}

bool KorDMObject::undo_redo(int code) {
  const bool geometry = KorDMGeometry::undo_redo(code);
  const bool object = KorCMDataSet<KorDMObject_Data>::undo_redo(code);
  // Here one changed part is enough for true, as a step may concern just the geometry or just the
  // relations. Both calls have already run by then.
  return geometry || object;
}

void KorDMObject::enable_undo_call_back() {
  draw(!is_half_edge());
}

void KorDMObject::undo_redo_call_back() {
  set_bg_visibility();
  draw(!is_half_edge());
}

void KorDMObject::print_debug(KorJournal& journal, const KorString* type_name) const {
  // The geometry part prints under its own type name; the name given by the caller is used for the
  // object part.
  const KorString geometry_name = KorDMGeometry::get_type_name();
  KorDMGeometry::print_debug(journal, &geometry_name);
  KorCMDataSet<KorDMObject_Data>::print_debug(journal, type_name);
}

// ---- modes and property ----------------------------------------------------------------

void KorDMObject::set_modeling_mode(KorDM::ModelMode mode) {
  // The old mode is read before the change because the modifiers are told it and the redraw at the
  // end depends on it.
  const KorDM::ModelMode previous = get_modeling_mode();
  KorDMGeometry::set_modeling_mode(mode);
  if (const KorDMObject_Data* data = object_data()) {
    // The loop runs over a copy, because a modifier called from it may attach or detach itself or
    // cause a new version of the record.
    const auto modifiers = data->modifiers;
    for (const auto& entry : modifiers)
      if (!kordm_modifier::set_modeling_mode(entry.first, this, previous))
        qrt_soft_assertion(kDMObjectSource, kAtModeRefused);
  }
  if (is_face() || is_surface_curve()) set_bg_visibility();
  if (is_face()) {
    // Half-edges follow the mode of their face. The redraw comes after them, once for the face,
    // and only if the mode really changed.
    for (KorDMObject* half_edge : get_half_edges())
      if (half_edge) half_edge->set_modeling_mode(mode);
    if (previous != mode) draw(true);
  }
}

void KorDMObject::set_property(KorDMProperty*& property) {
  // The clone is made first because the call below takes the property over and sets the pointer to
  // null, leaving nothing to copy for the half-edges.
  KorDMProperty* face_clone = (property && is_face()) ? property->clone() : nullptr;
  KorDMGeometry::set_property(property);
  // A pointer that is not null after the call was not taken; it is reported and stays with the
  // caller.
  if (property) qrt_soft_assertion(kDMObjectSource, kAtPropertyNotTaken);
  if (const KorDMObject_Data* data = object_data()) {
    const auto modifiers = data->modifiers;
    for (const auto& entry : modifiers)
      if (!kordm_modifier::set_property(entry.first, this)) qrt_soft_assertion(kDMObjectSource, kAtPropertyRefused);
  }
  if (face_clone) {
    for (KorDMObject* half_edge : get_half_edges()) {
      if (!half_edge) continue;
      // Each half-edge takes over what it is given, so it needs a clone of its own. A face with
      // four half-edges makes five clones: one as the pattern, deleted at the end, and four to
      // hand out.
      KorDMProperty* own = face_clone->clone();
      half_edge->set_property(own);
      if (own) {
        qrt_soft_assertion(kDMObjectSource, kAtHalfEdgePropertyNotTaken);
        delete own;
      }
    }
    delete face_clone;
  }
}

void KorDMObject::copy_all_attributes(KorDMObject* source, KorDMObject* target, bool join_sets) {
  if (!source || !target) return;
  // The mode is copied in every pairing but one: a face as source does not pass its mode to a
  // target that is not a face.
  if (target->is_face() || !source->is_face()) target->set_modeling_mode(source->get_modeling_mode());
  // A source without property gives the target none (nothing to clone).
  KorDMProperty* property = source->get_property() ? source->get_property()->clone() : nullptr;
  target->set_property(property);
  if (property) {
    qrt_soft_assertion(kDMObjectSource, kAtCopyPropertyNotTaken);
    // A clone that the target did not take still belongs to this function and is deleted here.
    delete property;
  }
  target->attach_view(source->view_);
  target->set_view_level(source->view_level_);
  const KorDMObject_Data* data = source->object_data();
  target->set_view_mode(data && data->visible, source->main_attribute_, source->face_background_attribute_,
                        source->half_edge_background_attribute_);
  if (join_sets && data) {
    // A copy of the sets is used, since add_object() may lead to changes in the relations while
    // the loop runs.
    const auto sets = data->object_sets;
    for (const auto& entry : sets)
      if (!entry.first->add_object(target, false, true)) qrt_soft_assertion(kDMObjectSource, kAtCopyJoinRefused);
  }
}

// ---- relations --------------------------------------------------------------------------------

bool KorDMObject::attach_to_object_set(KorDMObjectSet* set) {
  // The test reads the current record first, so a set that is already attached gives false without
  // asking for a record to modify. The object must have a record, as it is not tested.
  if (object_data()->object_sets.contains(set)) return false;
  object_data_for_mod()->object_sets.enter(set, 0);
  return true;
}

bool KorDMObject::detach_from_object_set(KorDMObjectSet* set) {
  if (!object_data()->object_sets.contains(set)) return false;
  object_data_for_mod()->object_sets.remove(set);
  return true;
}

bool KorDMObject::attach_to_modifier(KorDMModify* modifier, KorDM::ObjectType type) {
  if (object_data()->modifiers.contains(modifier)) return false;
  // The type value is allocated for this record, which deletes it in its destructor or when the
  // modifier is detached.
  object_data_for_mod()->modifiers.enter(modifier, new KorDM::ObjectType(type));
  return true;
}

bool KorDMObject::detach_from_modifier(KorDMModify* modifier) {
  if (!object_data()->modifiers.contains(modifier)) return false;
  // release() takes the entry out and hands its value back, so the type value must be deleted here
  // or it would be lost.
  delete object_data_for_mod()->modifiers.release(modifier);
  return true;
}

bool KorDMObject::attach_to_creater(KorDMCreate* creater, KorDM::ObjectType type) {
  if (object_data()->creaters.contains(creater)) return false;
  object_data_for_mod()->creaters.enter(creater, new KorDM::ObjectType(type));
  return true;
}

bool KorDMObject::detach_from_creater(KorDMCreate* creater) {
  if (!object_data()->creaters.contains(creater)) return false;
  delete object_data_for_mod()->creaters.release(creater);
  return true;
}

KorScHashMapIterator<KorDMObjectSet*, int>* KorDMObject::get_attached_object_sets_iterator() const {
  // The empty map is static so that it outlasts the call if the iterator refers to it.
  static const KorScHashMap<KorDMObjectSet*, int> none;
  const KorDMObject_Data* data = object_data();
  // The iterator is allocated for the caller, who must delete it.
  return new KorScHashMapIterator<KorDMObjectSet*, int>(data ? data->object_sets : none);
}

bool KorDMObject::is_in_object_set(const KorDMObjectSet* set) const {
  const KorDMObject_Data* data = object_data();
  // The cast is needed only because the map's keys are not const pointers; the set is not changed.
  return data && data->object_sets.contains(const_cast<KorDMObjectSet*>(set));
}

int KorDMObject::n_object_sets() const {
  const KorDMObject_Data* data = object_data();
  return data ? static_cast<int>(data->object_sets.size()) : 0;
}

bool KorDMObject::is_attached_to(const KorDMModify* modifier) const {
  const KorDMObject_Data* data = object_data();
  return data && data->modifiers.contains(const_cast<KorDMModify*>(modifier));
}

bool KorDMObject::is_attached_to(const KorDMCreate* creater) const {
  const KorDMObject_Data* data = object_data();
  return data && data->creaters.contains(const_cast<KorDMCreate*>(creater));
}

// A type of 0 comes with a report: the object is invalid, or neither it nor, for a surface curve,
// its mother face is attached to the modifier.
KorDM::ObjectType KorDMObject::get_object_type(KorDMModify* modifier) const {
  if (!is_valid()) {
    qrt_soft_assertion(kSourceInline, kAtTypeInvalidModifier);
    return 0;
  }
  // find() gives the address of the stored pointer, or null, hence the double dereference.
  if (KorDM::ObjectType* const* type = object_data()->modifiers.find(modifier)) return **type;
  if (is_surface_curve()) {
    const KorDMObject* face = get_mother_face();
    // The attachment is tested before asking the face, so that a missing type is reported here for
    // this object and not by the face as well.
    if (face && face->is_attached_to(modifier)) return face->get_object_type(modifier);
  }
  qrt_soft_assertion(kSourceInline, kAtTypeMissingModifier);
  return 0;
}

KorDM::ObjectType KorDMObject::get_object_type(KorDMCreate* creater) const {
  if (!is_valid()) {
    qrt_soft_assertion(kSourceInline, kAtTypeInvalidCreater);
    return 0;
  }
  if (KorDM::ObjectType* const* type = object_data()->creaters.find(creater)) return **type;
  if (is_surface_curve()) {
    const KorDMObject* face = get_mother_face();
    if (face && face->is_attached_to(creater)) return face->get_object_type(creater);
  }
  qrt_soft_assertion(kSourceInline, kAtTypeMissingCreater);
  return 0;
}

// A change is told to the object's own sets first. For a half-edge the sets of its mother face are
// told too, with the half-edge as the changed object, so they learn of it without holding it
// themselves.
void KorDMObject::is_modified(KorDM::ModificationType type, bool recompute_diagnosis) {
  const KorDMObject_Data* data = object_data();
  if (data) {
    // The sets are copied first, because a set may change the object's relations while it handles
    // the call.
    const auto sets = data->object_sets;
    for (const auto& entry : sets)
      if (!entry.first->object_is_modified(this, type, recompute_diagnosis))
        qrt_soft_assertion(kSourceInline, kAtSetRefusedModified);
  }
  if (is_half_edge()) {
    const KorDMObject* face = get_mother_face();
    if (face && face->object_data()) {
      const auto sets = face->object_data()->object_sets;
      for (const auto& entry : sets)
        if (!entry.first->object_is_modified(this, type, recompute_diagnosis))
          qrt_soft_assertion(kSourceInline, kAtFaceSetRefusedModified);
    }
  }
}

KorDMTopoAdjust* KorDMObject::get_topo_adjuster() const {
  const KorDMObject_Data* data = object_data();
  return data ? data->topo_adjuster.get() : nullptr;
}

void KorDMObject::set_topo_adjuster(KorDMTopoAdjust* adjuster) {
  // The adjuster is part of the versioned record, so setting it goes through object_data_for_mod()
  // like the relations do.
  if (KorDMObject_Data* data = object_data_for_mod()) data->topo_adjuster = adjuster;
}

void KorDMObject::remove_topo_adjuster() {
  if (KorDMObject_Data* data = object_data_for_mod()) data->topo_adjuster.reset();
}

// The diagnosis is made on first demand and then kept in the record, so later calls return the
// same one until delete_proj_diag().
KorDMProjDiag* KorDMObject::get_proj_diag() {
  if (!is_valid() || !get_working_entity()) return nullptr;
  if (object_data()->proj_diag) return object_data()->proj_diag;
  KorDMProjDiag* diagnosis = nullptr;
  if (is_gen_curve())
    diagnosis = kordm_proj_diag::create(kordm_proj_diag::Kind::Curve);
  else if (is_surface() || is_face())
    diagnosis = kordm_proj_diag::create(kordm_proj_diag::Kind::Surface);
  else if (is_mesh())
    diagnosis = kordm_proj_diag::create(kordm_proj_diag::Kind::Mesh);
  // Object kinds that match none of the three tests have no diagnosis, and callers must expect
  // null for them.
  if (!diagnosis) return nullptr;
  // The list owns the diagnosis and the record just points to it, so the destructor can destroy it
  // even when no current record shows it.
  diagnoses_.append(diagnosis);
  object_data_for_mod()->proj_diag = diagnosis;
  return diagnosis;
}

void KorDMObject::delete_proj_diag() {
  const KorDMObject_Data* data = object_data();
  KorDMProjDiag* diagnosis = data ? data->proj_diag : nullptr;
  if (!diagnosis) return;
  // The display goes first, while the diagnosis is still there to say what was shown.
  kordm_proj_diag::clear_display(diagnosis, view_);
  kordm_proj_diag::delete_object(diagnosis);
  // Under a cache an older version may still show it: it stays until the object ends.
  if (!is_cached()) forget_diagnosis(diagnosis);
  // Without a cache the diagnosis is already destroyed at this point, so the pointer in the record
  // must be reset and not followed.
  if (KorDMObject_Data* own = object_data_for_mod()) own->proj_diag = nullptr;
}

void KorDMObject::forget_diagnosis(KorDMProjDiag* diagnosis) {
  // A negative index means that the diagnosis is not in the list; it is destroyed all the same.
  // Taking it out of the list keeps the destructor from destroying it again.
  const long at = diagnoses_.find(diagnosis);
  if (at >= 0) diagnoses_.remove(static_cast<std::size_t>(at));
  kordm_proj_diag::destroy(diagnosis);
}

// ---- faces and half-edges -------------------------------------------------------------------------

const KorDMFaceStructure* KorDMObject::face_structure() const {
  const KorDMObject_Data* data = object_data();
  return data ? data->face_structure.get() : nullptr;
}

KorDMObject* KorDMObject::get_mother_face() const {
  // The report does not end the call; an object of another kind still gets an answer from its
  // structure.
  if (!is_surface_curve()) qrt_soft_assertion(kSourceInline, kAtMotherNotSurfaceCurve);
  const KorDMFaceStructure* structure = face_structure();
  if (!structure) {
    qrt_soft_assertion(kSourceInline, kAtNoFaceStructureInfo);
    return nullptr;
  }
  // face_info has two uses, told apart by face_topo: with it the entries are the half-edges of a
  // face, without it entry 0 is the mother face. A surface curve with an empty list has no mother
  // face and gives null.
  return structure->face_info.empty() || structure->face_topo ? nullptr : structure->face_info[0];
}

const KorArray<KorDMObject*>& KorDMObject::get_half_edges() const {
  if (!is_face()) qrt_soft_assertion(kSourceInline, kAtHalfEdgesNotFace);
  const KorDMFaceStructure* structure = face_structure();
  if (!structure) {
    qrt_soft_assertion(kSourceInline, kAtNoFaceStructureInfo);
    return empty_objects();
  }
  // Without face_topo the list could hold a mother face instead of half-edges, so the empty array
  // is returned.
  return structure->face_topo ? structure->face_info : empty_objects();
}

KorDMTopo* KorDMObject::get_face_topo() const {
  if (!is_face()) qrt_soft_assertion(kSourceInline, kAtFaceTopoNotFace);
  const KorDMFaceStructure* structure = face_structure();
  if (!structure) {
    qrt_soft_assertion(kSourceInline, kAtNoFaceStructureTopo);
    return nullptr;
  }
  // This may be null for an object whose structure has not been filled; set_parameter_face_topo()
  // tests for that.
  return structure->face_topo;
}

const KorBrDirEdge* KorDMObject::get_related_dir_edge() const {
  if (!is_half_edge()) qrt_soft_assertion(kSourceInline, kAtDirEdgeNotHalfEdge);
  const KorDMObject_Data* data = object_data();
  return data ? data->related_dir_edge : nullptr;
}

void KorDMObject::set_parameter_face_topo(const KorDMParam::Topo& parameter) {
  // A missing structure and a structure without topology are treated alike: the parameter is
  // reported as not applicable and dropped.
  KorDMTopo* topo = face_structure() ? face_structure()->face_topo : nullptr;
  if (!topo) {
    qrt_soft_assertion(kDMObjectSource, kAtFaceTopoMissing);
    return;
  }
  kordm_topo::set_parameter(topo, parameter);
}

// ---- database keys ---------------------------------------------------------------------------------

void KorDMObject::set_db_item_key(KorDbItemKey*& key, bool main) {
  KorDbItemKey*& slot = main ? item_key_ : sub_item_key_;
  // The old key is deleted unless the same key is given again, which would otherwise leave the
  // slot with a deleted one.
  if (slot != key) delete slot;
  // The object now owns the key and the caller's pointer is null. Passing null empties the slot.
  slot = std::exchange(key, nullptr);
}
