// KorDMControl: lookup and loading of objects by database key, the static
// output of a modelling step with its write-back, and the process-wide
// projection parameters.
#include "Kor3d.h"
#include "KorAssert.h"
#include "KorBrDirEdge.h"
#include "KorDMControl.h"
#include "KorDMObject.h"
#include "KorDbItemKey.h"
#include "KorExtendedDbObj.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtDirectionValue4 = 374;
constexpr int kAtDirectionValue5 = 388;
constexpr int kAtDirectionOther = 396;
constexpr int kAtFindNoKey = 458;
constexpr int kAtFindHalfEdgeNoKey = 504;
constexpr int kAtFindNoHalfEdge = 507;
constexpr int kAtCreateRefreshFailed = 523;
constexpr int kAtCreateNoKey = 539;
constexpr int kAtCreateNotLoaded = 549;
constexpr int kAtCreateHalfEdgeNoKey = 576;
constexpr int kAtCreateNoHalfEdge = 583;
constexpr int kAtCreateNull = 593;
constexpr int kAtUpdateNotStored = 871;

constexpr const char* kDMControlLookupSource = "kordmcontrol";

// The half-edge object of the face whose item key is the edge's key.
KorDMObject* half_edge_with_key(KorDMObject* face, const KorDbItemKey* key, int no_key_line, int none_line) {
  for (KorDMObject* half_edge : face->get_half_edges()) {
    const KorDbItemKey* own = half_edge ? half_edge->get_db_item_key(true) : nullptr;
    if (!own) {
      qrt_soft_assertion(kDMControlLookupSource, no_key_line);
      continue;
    }
    if (own->is_same_key(key)) return half_edge;
  }
  qrt_soft_assertion(kDMControlLookupSource, none_line);
  return nullptr;
}

}  // namespace

// The static output and projection settings are built with the library's other statics (BLXbasicsStatics.cpp).

KorDbItemKey* KorDMControl::convert_key(const KorDbItemKey* key) const {
  if (!db_ || !key || !db_->is_item_of_type(key, KorBrDirEdge::type_id())) return nullptr;
  return db_->get_face_key(key);
}

KorDMObject* KorDMControl::find_object(const KorDbItemKey* key) const {
  const bool edge = db_ && key && db_->is_item_of_type(key, KorBrDirEdge::type_id());
  KorDbItemKey* converted = edge ? db_->get_face_key(key) : nullptr;
  const KorDbItemKey* k = edge ? converted : key;
  if (!k) {
    qrt_soft_assertion(kDMControlLookupSource, kAtFindNoKey);
    return nullptr;
  }
  KorArray<KorDMObject*> all;
  KorDMObject::get_all_objects(all);
  KorDMObject* found = nullptr;
  for (KorDMObject* object : all) {
    const KorDbItemKey* own = object->get_db_item_key(true);
    if (object->is_valid() && own && own->is_same_key(k)) {
      found = object;
      break;
    }
  }
  delete converted;
  // Only a converted key leads on to the half-edge object; a plain key's
  // object is the result.
  if (found && edge) return half_edge_with_key(found, key, kAtFindHalfEdgeNoKey, kAtFindNoHalfEdge);
  return found;
}

KorDMObject* KorDMControl::create_object(KorDbItemKey*& key) {
  if (key) {
    if (KorDMObject* found = find_object(key)) {
      delete key;
      key = nullptr;
      if (!found->update_entity_from_db()) qrt_soft_assertion(kDMControlLookupSource, kAtCreateRefreshFailed);
      return found;
    }
  }
  KorDbItemKey* converted = convert_key(key);
  const bool was_converted = converted != nullptr;
  KorDbItemKey* k = was_converted ? converted : key;
  if (!k) {
    qrt_soft_assertion(kDMControlLookupSource, kAtCreateNoKey);
    return nullptr;
  }
  bool ok = false;
  KorDbItemKey* given = k;
  auto* object = new KorDMObject(db_, given, &ok, get_cache());
  if (!ok) {
    qrt_soft_assertion(kDMControlLookupSource, kAtCreateNotLoaded);
    delete object;
    object = nullptr;
  }
  KorDMObject* result = object;
  if (was_converted) {
    if (object) {
      result =
          object->is_face() ? half_edge_with_key(object, key, kAtCreateHalfEdgeNoKey, kAtCreateNoHalfEdge) : nullptr;
      if (!result) {
        if (!object->is_face()) qrt_soft_assertion(kDMControlLookupSource, kAtCreateNoHalfEdge);
        delete object;
      }
    }
    delete key;
  }
  if (!result) qrt_soft_assertion(kDMControlLookupSource, kAtCreateNull);
  key = nullptr;
  return result;
}

KorDMOutput& KorDMControl::get_output() {
  return output;
}

void KorDMControl::update_data() {
  // A copy: storing may not change the list, but the list must not be walked
  // while something changes it.
  const KorArray<KorDMObject*> objects = output.objects;
  for (KorDMObject* object : objects) {
    if (!KorDMObject::is_registered(object) || !object->is_valid()) continue;
    if (!object->store_in_db(nullptr, false)) qrt_soft_assertion(kDMControlLookupSource, kAtUpdateNotStored);
  }
}

void KorDMControl::set_proj_parameter(const KorDMParam::Proj& parameter, const KorDMParam::ProjControl& control) {
  proj_parameter_ = parameter;
  proj_control_parameter_ = control;
}

void KorDMControl::get_proj_parameter(KorDMParam::Proj& parameter, KorDMParam::ProjControl& control) {
  parameter = proj_parameter_;
  control = proj_control_parameter_;
}

void KorDMControl::get_proj_direction(Kor3dDirection& direction) {
  if (!proj_parameter_.along_direction) return;
  switch (proj_parameter_.projection_value) {
    case 1:
      direction = Kor3dDirection::x_dir();
      return;
    case 2:
      direction = Kor3dDirection::y_dir();
      return;
    case 3:
      direction = Kor3dDirection::z_dir();
      return;
    case 6:
      direction = proj_parameter_.direction;
      return;
    case 4:
      qrt_soft_assertion(kDMControlLookupSource, kAtDirectionValue4);
      return;
    case 5:
      qrt_soft_assertion(kDMControlLookupSource, kAtDirectionValue5);
      return;
    default:
      qrt_soft_assertion(kDMControlLookupSource, kAtDirectionOther);
      return;
  }
}
