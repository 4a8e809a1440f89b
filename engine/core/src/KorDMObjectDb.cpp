// KorDMObject: the database binding: loading, storing (with the repair of a
// failed or outdated store as a new item), reloading, removing and comparing
// items by key; a face is one item whose surface, directed edges and edge
// curves have sub-item keys of their own, carried by the face and its
// half-edge objects.
#include <utility>

#include "KorAssert.h"
#include "KorBrDirEdge.h"
#include "KorBrFace.h"
#include "KorBrLoop.h"
#include "KorBrSurfaceCurve.h"
#include "KorCurvedDiagnosisResult.h"
#include "KorDMObject.h"
#include "KorDbItemKey.h"
#include "KorExtendedDbObj.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtFaceKeysNotFace = 889;
constexpr int kAtFaceKeysNoSurfaceKey = 906;
constexpr int kAtFaceKeysNoEdgeKey = 933;
constexpr int kAtFaceKeysNoCurveKey = 945;
constexpr int kAtFaceKeysCountOff = 955;
constexpr int kAtSameAsNull = 964;
constexpr int kAtPartOfNull = 974;
constexpr int kAtStoreOtherDb = 1003;
constexpr int kAtStoreReadFailed = 1027;
constexpr int kAtStoreLayoutChanged = 1080;
constexpr int kAtStoreLayoutRemoveFailed = 1082;
constexpr int kAtStoreLayoutRestoreFailed = 1084;
constexpr int kAtStoreWriteFailed = 1130;
constexpr int kAtStoreWriteRemoveFailed = 1132;
constexpr int kAtStoreWriteRestoreFailed = 1141;
constexpr int kAtStoreHalfEdgeFailed = 1144;
constexpr int kAtStoreSubKeysFailed = 1187;
constexpr int kAtStoreSubKeysNotHanded = 1189;
constexpr int kAtStoreEdgeWriteFailed = 1210;
constexpr int kAtStoreEdgeCountOff = 1214;
constexpr int kAtStoreAddFailed = 1219;
constexpr int kAtStoreNoDb = 1223;
constexpr int kAtObjectDbRemoveFailed = 1251;
constexpr int kAtReloadNoBinding = 1267;
constexpr int kAtReloadNotEntity = 1300;
constexpr int kAtReloadStoredPresent = 1311;
constexpr int kAtReloadRefused = 1329;

constexpr const char* kDMObjectDbSource = "kordmobject";

// The directed edges of a face in face-info order.
void diredges_in_face_info_order(const KorBrFace* face, KorArray<KorBrDirEdge*>& out) {
  out.set_size(0);
  if (!face) return;
  for (std::size_t b = 0; b < face->n_boundaries(); ++b) {
    const KorBrBoundary* boundary = face->boundary(b);
    if (!boundary) continue;
    // Loop 1 comes before loop 2 within each boundary, and the position in this list is also the
    // position of the half-edge object in the face info. With three edges in the first loop and
    // two in the second, they have the indexes 0 to 2 and 3 to 4.
    for (KorBrLoop* loop : {boundary->loop1(), boundary->loop2()})
      if (loop)
        for (std::size_t k = 0; k < loop->n_diredges(); ++k) out.append(loop->diredge(k));
  }
}

// Same boundary structure: boundaries, loops present on both or neither,
// directed-edge counts and exactly equal ranges.
bool same_layout(const KorBrFace* a, const KorBrFace* b) {
  if (a->n_boundaries() != b->n_boundaries()) return false;
  for (std::size_t i = 0; i < a->n_boundaries(); ++i) {
    const KorBrBoundary* ba = a->boundary(i);
    const KorBrBoundary* bb = b->boundary(i);
    if (!ba || !bb) {
      if (ba != bb && (ba || bb)) return false;
      continue;
    }
    const KorBrLoop* loops_a[2] = {ba->loop1(), ba->loop2()};
    const KorBrLoop* loops_b[2] = {bb->loop1(), bb->loop2()};
    for (int l = 0; l < 2; ++l) {
      if (!loops_a[l] != !loops_b[l]) return false;
      if (!loops_a[l]) continue;
      if (loops_a[l]->n_diredges() != loops_b[l]->n_diredges()) return false;
      for (std::size_t k = 0; k < loops_a[l]->n_diredges(); ++k) {
        const KorInterval& ra = loops_a[l]->diredge(k)->range();
        const KorInterval& rb = loops_b[l]->diredge(k)->range();
        // No tolerance is applied: a range of 0 to 1 against 0 to 1.000001 already makes the
        // layouts differ, and store_in_db then stores the face as a new item instead of replacing
        // it.
        if (ra.start() != rb.start() || ra.end() != rb.end()) return false;
      }
    }
  }
  return true;
}

// The map owns the keys still in it; one taken with release belongs to the object that took it and
// is not reached here.
void delete_keys(KorScHashMap<const KorCgEntity*, KorDbItemKey*>& keys) {
  for (auto& entry : keys) delete entry.second;
  keys.clear();
}

}  // namespace

// Two null faces do not count as the same layout. update_geometry uses the answer to choose
// between updating surface and edge curves one by one and rebuilding the face.
bool KorDMObject::same_face_layout(const KorBrFace* a, const KorBrFace* b) {
  return a && b && same_layout(a, b);
}

// Takes ownership of the key and sets the caller's pointer to null. The sub-item key is dropped
// too, since it belonged to the former item, and a face passes the database on to its half-edge
// objects without keys; load_face_keys fills these in again.
void KorDMObject::set_db_item_key(KorExtendedDbObj* db, KorDbItemKey*& key) {
  db_ = db;
  // Passing the key already held must not delete it, as it is stored again in the next step.
  if (item_key_ != key) delete item_key_;
  item_key_ = std::exchange(key, nullptr);
  delete sub_item_key_;
  sub_item_key_ = nullptr;
  const KorDMFaceStructure* structure = face_structure();
  // A half-edge object also has a face info list, but it holds the mother face and there is no
  // topology. Without the test for face_topo the call would go from the half-edge object back to
  // the face and never end.
  if (is_valid() && structure && structure->face_topo && !structure->face_info.empty()) {
    for (KorDMObject* half_edge : structure->face_info) {
      if (!half_edge) continue;
      KorDbItemKey* none = nullptr;
      half_edge->set_db_item_key(db, none);
    }
  }
}

// Hands out keys looked up by entity pointer: the surface's key to the face, the keys of a
// directed edge and its curve to the half-edge object at the same position. A missing key is
// reported and makes the result false, but the remaining objects still receive theirs.
bool KorDMObject::set_face_item_keys(KorScHashMap<const KorCgEntity*, KorDbItemKey*>& keys) {
  if (!is_face()) {
    qrt_soft_assertion(kDMObjectDbSource, kAtFaceKeysNotFace);
    return false;
  }
  delete sub_item_key_;
  sub_item_key_ = nullptr;
  const KorBrFace* face = KorBrFace::cast(get_working_entity());
  if (!face) return false;
  bool complete = true;
  sub_item_key_ = keys.contains(face->geometry()) ? keys.release(face->geometry()) : nullptr;
  if (!sub_item_key_) {
    qrt_soft_assertion(kDMObjectDbSource, kAtFaceKeysNoSurfaceKey);
    complete = false;
  }
  KorArray<KorBrDirEdge*> diredges;
  diredges_in_face_info_order(face, diredges);
  const KorArray<KorDMObject*>& half_edges = get_half_edges();
  std::size_t i = 0;
  // The shorter list sets the end, so neither is read past its last entry; unequal lengths are
  // reported after the loop.
  for (; i < diredges.size() && i < half_edges.size(); ++i) {
    KorDMObject* half_edge = half_edges[i];
    if (!half_edge) continue;
    half_edge->db_ = db_;
    KorDbItemKey* edge_key = keys.contains(diredges[i]) ? keys.release(diredges[i]) : nullptr;
    if (!edge_key) {
      qrt_soft_assertion(kDMObjectDbSource, kAtFaceKeysNoEdgeKey);
      complete = false;
    }
    half_edge->set_db_item_key(edge_key, true);
    const KorCgEntity* curve = diredges[i]->geometry();
    KorDbItemKey* curve_key = curve && keys.contains(curve) ? keys.release(curve) : nullptr;
    if (!curve_key) {
      qrt_soft_assertion(kDMObjectDbSource, kAtFaceKeysNoCurveKey);
      complete = false;
    }
    half_edge->set_db_item_key(curve_key, false);
  }
  if (diredges.size() != half_edges.size()) {
    qrt_soft_assertion(kDMObjectDbSource, kAtFaceKeysCountOff);
    complete = false;
  }
  return complete;
}

// Needs a database, an item key and a working face, and the half-edge objects must exist already
// to receive their keys. The database fills a map from entity to key, and set_face_item_keys
// distributes it.
bool KorDMObject::load_face_keys() {
  const KorBrFace* face = KorBrFace::cast(get_working_entity());
  if (!db_ || !item_key_ || !face) return false;
  KorScHashMap<const KorCgEntity*, KorDbItemKey*> keys;
  bool done = db_->get_sub_item_keys(item_key_, face, keys);
  if (!done) qrt_soft_assertion(kDMObjectDbSource, kAtStoreSubKeysFailed);
  if (done && !set_face_item_keys(keys)) {
    qrt_soft_assertion(kDMObjectDbSource, kAtStoreSubKeysNotHanded);
    done = false;
  }
  // Keys nobody took are deleted here: no key is owned twice or lost.
  delete_keys(keys);
  return done;
}

bool KorDMObject::update_entity_from_db() {
  if (is_half_edge()) {
    KorDMObject* face = get_mother_face();
    return face && face->update_entity_from_db();
  }
  if (!db_ || !item_key_) {
    qrt_soft_assertion(kDMObjectDbSource, kAtReloadNoBinding);
    return false;
  }
  KorCgEntity* loaded = nullptr;
  KorResult read;
  if (db_->is_item_of_type(item_key_, KorBrFace::type_id())) {
    KorBrFace* face = nullptr;
    read = db_->get_face_item(item_key_, face);
    loaded = face;
  } else {
    KorObject* second = nullptr;
    read = db_->get_item_entity(item_key_, loaded, second, false);
    delete second;
  }
  if (!read.ok() || !loaded || !loaded->isA(KorCgEntity::type_id())) {
    qrt_soft_assertion(kDMObjectDbSource, kAtReloadNotEntity);
    delete loaded;
    return false;
  }
  if (!get_working_entity()) {
    if (get_stored_entity()) qrt_soft_assertion(kDMObjectDbSource, kAtReloadStoredPresent);
    // On a first load the loaded entity is handed to the object and not deleted here; in the other
    // branch it serves only as the source for update_geometry and is freed right after.
    set_geometry(loaded);
    if (is_mesh()) generate_mesh_info();
    if (is_face()) {
      // The half-edge objects must be built before the keys are loaded, because the edge and curve
      // keys are handed to them.
      generate_face_info();
      load_face_keys();
    }
    draw(true);
  } else {
    const UpdateResult result = update_geometry(loaded, true);
    delete loaded;
    if (result == Refused) {
      qrt_soft_assertion(kDMObjectDbSource, kAtReloadRefused);
      return false;
    }
    // A rebuilt face has new half-edge objects: they take the stored sub-keys.
    if (is_face() && result == ClassChanged) load_face_keys();
  }
  KorCMDataSet<KorDMObject_Data>::prepare_for_modification(true);
  KorCMGeneralDataSet::set_activity(current_data_mutable(), true);
  return true;
}

// Adds the entity and takes the key that comes back. For a face the sub-item keys are then loaded
// and the directed edges that got one are written; trouble in that second part is reported, but
// the result stays true because the item exists.
bool KorDMObject::write_new_item(KorExtendedDbObj* db) {
  const KorCgEntity* entity = get_stored_entity();
  // A curved diagnosis result is not stored itself; the curve it carries goes into the database in
  // its place.
  if (const auto* wrapper = dynamic_cast<const KorCurvedDiagnosisResult*>(entity)) entity = wrapper->get_curve();
  if (!entity) {
    qrt_soft_assertion(kDMObjectDbSource, kAtStoreAddFailed);
    return false;
  }
  KorDbItemKey* key = nullptr;
  const KorResult added = db->add_item(*entity, key, nullptr);
  // An add that succeeds without giving a key counts as failed too. A warning is not reported in
  // this branch, though the result is still false.
  if (!added.ok() || !key) {
    if (!added.is_warning()) qrt_soft_assertion(kDMObjectDbSource, kAtStoreAddFailed);
    delete key;
    return false;
  }
  delete item_key_;
  item_key_ = key;
  if (!is_face()) return true;
  load_face_keys();
  // Each half-edge object's directed edge is written under its own key.
  KorArray<KorBrDirEdge*> diredges;
  diredges_in_face_info_order(KorBrFace::cast(get_working_entity()), diredges);
  const KorArray<KorDMObject*>& half_edges = get_half_edges();
  for (std::size_t i = 0; i < diredges.size() && i < half_edges.size(); ++i) {
    const KorDbItemKey* edge_key = half_edges[i] ? half_edges[i]->item_key_ : nullptr;
    if (edge_key && !db->replace_item_object(edge_key, *diredges[i]).ok())
      qrt_soft_assertion(kDMObjectDbSource, kAtStoreEdgeWriteFailed);
  }
  if (diredges.size() != half_edges.size()) qrt_soft_assertion(kDMObjectDbSource, kAtStoreEdgeCountOff);
  return true;
}

// Picks the way by key and kind: no key adds a new item, a face is replaced if its layout still
// fits, a half-edge object writes its directed edge, others replace their entity. After a repair
// the result is false even if the new item was written, so false does not mean that nothing is
// stored.
bool KorDMObject::store_in_db(KorExtendedDbObj* db, bool flag) {
  if (db && db_ && db != db_) {
    // "Inconsistent db_accessor": the binding stays as it is.
    qrt_soft_assertion(kDMObjectDbSource, kAtStoreOtherDb);
    qrt_soft_assertion(kDMObjectDbSource, kAtStoreNoDb);
    return false;
  }
  // The first database given is kept. Later calls, such as the nested ones below, may pass null
  // and use it.
  if (db && !db_) db_ = db;
  if (!db_ || !is_valid()) {
    // "No db_accessor available".
    qrt_soft_assertion(kDMObjectDbSource, kAtStoreNoDb);
    return false;
  }
  if (!item_key_) {
    if (is_half_edge()) {
      // A half-edge object is part of its face's item, never an item of its own.
      qrt_soft_assertion(kDMObjectDbSource, kAtStoreHalfEdgeFailed);
      return false;
    }
    return write_new_item(db_);
  }
  if (is_face()) {
    KorCgEntity* stored = nullptr;
    KorObject* second = nullptr;
    const KorResult read = db_->get_item_entity(item_key_, stored, second, false);
    delete second;
    if (!read.ok()) qrt_soft_assertion(kDMObjectDbSource, kAtStoreReadFailed);
    const KorBrFace* stored_face = stored ? KorBrFace::cast(stored) : nullptr;
    // An item that cannot be read back as a face counts as agreeing and is overwritten in place.
    // The comparison must come before the delete, because stored_face points to the same object as
    // stored.
    const bool agree = !stored_face || same_layout(stored_face, KorBrFace::cast(get_working_entity()));
    delete stored;
    if (agree) return db_->replace_item_object(item_key_, *get_working_entity()).ok();
    qrt_soft_assertion(kDMObjectDbSource, kAtStoreLayoutChanged);
    if (!remove_from_db()) qrt_soft_assertion(kDMObjectDbSource, kAtStoreLayoutRemoveFailed);
    // The face goes in as a new item: its old keys (and its half-edge
    // objects' keys) are dropped first, so that new ones are made.
    KorDbItemKey* none = nullptr;
    set_db_item_key(db_, none);
    // With item_key_ now null the nested call goes to write_new_item and cannot come back to this
    // branch, so the repair runs once.
    if (!store_in_db(nullptr, flag)) qrt_soft_assertion(kDMObjectDbSource, kAtStoreLayoutRestoreFailed);
    return false;
  }
  if (is_half_edge()) {
    const KorBrDirEdge* diredge = get_related_dir_edge();
    const KorResult written =
        is_valid() && diredge ? db_->replace_item_object(item_key_, *diredge) : KorResult::failure("no directed edge");
    if (!written.ok() || written.is_warning()) qrt_soft_assertion(kDMObjectDbSource, kAtStoreHalfEdgeFailed);
    return written.ok();
  }
  const KorCgEntity* entity = get_stored_entity();
  const KorResult written =
      entity ? db_->replace_item_object(item_key_, *entity) : KorResult::failure("no entity to store");
  if (written.ok()) {
    if (written.is_warning()) qrt_soft_assertion(kDMObjectDbSource, kAtStoreHalfEdgeFailed);
    return true;
  }
  qrt_soft_assertion(kDMObjectDbSource, kAtStoreWriteFailed);
  if (!remove_from_db()) qrt_soft_assertion(kDMObjectDbSource, kAtStoreWriteRemoveFailed);
  // The nested store adds a new item only while item_key_ is null; with the old key in place it
  // would try the failed replacement again.
  if (item_key_) {
    KorDbItemKey* none = nullptr;
    set_db_item_key(db_, none);
  }
  if (!store_in_db(nullptr, flag)) qrt_soft_assertion(kDMObjectDbSource, kAtStoreWriteRestoreFailed);
  return false;
}

bool KorDMObject::remove_from_db() {
  // The data of a half-edge object goes with the face's item, so there is nothing to delete and
  // the call counts as done.
  if (is_half_edge()) return true;
  bool done = false;
  if (db_ && item_key_) {
    // A protected item is not removed: that is no success.
    done = !db_->is_item_protected(item_key_) && db_->delete_item(item_key_).ok();
  }
  if (!done) qrt_soft_assertion(kDMObjectDbSource, kAtObjectDbRemoveFailed);
  if (!item_key_) {
    KorDbItemKey* none = nullptr;
    set_db_item_key(db_, none);
  }
  return done;
}

// Identity is decided by item key and not by geometry: an object without a key is the same as no
// other, not even itself.
bool KorDMObject::is_same_as(const KorDMObject* other) const {
  if (!other) {
    qrt_soft_assertion(kDMObjectDbSource, kAtSameAsNull);
    return false;
  }
  return item_key_ && item_key_->is_same_key(other->item_key_);
}

// Asks the database for the parent of this object's item and compares it with the other object's
// key. The parent key is owned here and deleted after the comparison; an item without a parent
// gives false.
bool KorDMObject::is_part_of(const KorDMObject* other) const {
  if (!other) {
    qrt_soft_assertion(kDMObjectDbSource, kAtPartOfNull);
    return false;
  }
  if (!db_ || !item_key_) return false;
  KorDbItemKey* parent = db_->parent_key(item_key_);
  const bool part = parent && parent->is_same_key(other->item_key_);
  delete parent;
  return part;
}
