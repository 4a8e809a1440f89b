// KorDMPick (first cut): pickable objects in a search accelerator and the
// point picks on them.
#include "KorDMPick.h"

#include "KorDMGeometry.h"
#include "KorDMObject.h"

namespace {

int pick_kind_of(const KorDMObject& object) {
  if (object.is_gen_curve()) return 1;
  if (object.is_gen_surface()) return 2;
  if (object.is_mesh()) return 3;
  return 4;
}

// The filter as the accelerator takes it; null stays null.
const KorScHashMap<KorDMGeometry*, void*>* pick_filter_of(const KorScHashMap<KorDMObject*, int>* filter,
                                                          KorScHashMap<KorDMGeometry*, void*>& storage) {
  if (!filter) return nullptr;
  for (const auto& entry : *filter)
    if (entry.first) storage.enter(entry.first, nullptr);
  return &storage;
}

}  // namespace

KorDMPick::KorDMPick(KorCMCache* cache) : cache_(cache), fast_ops_(false, true) {}

bool KorDMPick::add_object(KorDMObject* object, bool) {
  if (!object || !object->get_working_entity() || contains(object)) return false;
  if (!fast_ops_.add_object(object, pick_kind_of(*object))) return false;
  objects_.append(object);
  return true;
}

bool KorDMPick::remove_object(KorDMObject* object) {
  const long at = object ? objects_.find(object) : -1;
  if (at < 0) return false;
  objects_.remove(static_cast<std::size_t>(at));
  fast_ops_.remove_object(object);
  return true;
}

bool KorDMPick::contains(const KorDMObject* object) const {
  return object && objects_.find(const_cast<KorDMObject*>(object)) >= 0;
}

KorDMPickPT* KorDMPick::search(const Kor3dPoint& origin, const Kor3dVector* direction, KorDM::PickMode mode,
                               KorArray<KorDM::PickType>* types, KorScHashMap<KorDMObject*, int>* filter,
                               KorResult* result) {
  KorScHashMap<KorDMGeometry*, void*> storage;
  const KorScHashMap<KorDMGeometry*, void*>* objects = pick_filter_of(filter, storage);
  KorResult found;
  KorDMGeometry* object = nullptr;
  KorDMPar* par = nullptr;
  Kor3dVector offset;
  fast_ops_.objects_changed();
  if (direction)
    fast_ops_.intersect_with_a_line(origin, *direction, found, object, par, offset, mode, types, objects, false);
  else
    fast_ops_.find_closest_point(origin, found, object, par, offset, mode, types, objects);

  auto* picked = dynamic_cast<KorDMObject*>(object);
  if (found.failed() || !picked || !par) {
    delete par;
    if (result) *result = found.failed() ? found : KorResult::failure(KorString("nothing picked"));
    return nullptr;
  }
  if (result) *result = found;
  auto* pick = new KorDMPickPT(picked, par, origin + offset);
  pick->set_original_point(origin);
  pick->set_vector(offset);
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
