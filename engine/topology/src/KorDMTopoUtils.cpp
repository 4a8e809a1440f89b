// The adjust protocol of the topology managers (first cut).
#include "KorDMTopoUtils.h"

#include "KorAssert.h"
#include "KorDMObject.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjustInfo.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtFaceAdjust = 3773;
constexpr int kAtTopoAdjust = 3781;

constexpr const char* kTopoUtilsSource = "kordmtopo_utils";

// The face whose own topology an object belongs to: the face itself or the
// mother face of a half-edge object.
KorDMObject* face_of(KorDMObject* object) {
  if (!object) return nullptr;
  if (object->is_half_edge()) return object->get_mother_face();
  if (object->is_face()) return object;
  return nullptr;
}

}  // namespace

void prepare_adjust_aux(bool, bool, bool, bool, KorArray<KorDMObject*>& objects, KorDMTopo& topo,
                        KorDMTopoAdjustInfo& info, KorScHashMap<KorDMObject*, KorDMTopoAdjustInfo*>& face_infos,
                        KorDMObject*, KorDMTopoAdjustInfo*) {
  (void)topo;
  for (const auto& entry : face_infos) delete entry.second;
  face_infos.clear();
  info.reset(info.second_slot());
  info.modified_objects.clear();
  for (KorDMObject* object : objects) {
    if (!object) continue;
    info.modified_objects.append(object);
    KorDMObject* face = face_of(object);
    if (!face || !face->get_face_topo()) continue;
    KorDMTopoAdjustInfo* const* found = face_infos.find(face);
    KorDMTopoAdjustInfo* record = found ? *found : nullptr;
    if (!record) {
      record = new KorDMTopoAdjustInfo(false);
      face_infos.enter(face, record);
    }
    record->modified_objects.append(object);
  }
}

bool adjust_aux(KorDMTopo& topo, const KorDMTopoAdjustInfo& info,
                const KorScHashMap<KorDMObject*, KorDMTopoAdjustInfo*>& face_infos) {
  bool ok = true;
  for (const auto& entry : face_infos) {
    KorDMTopo* face_topo = entry.first ? entry.first->get_face_topo() : nullptr;
    if (!face_topo || !entry.second) {
      qrt_soft_assertion(kTopoUtilsSource, kAtFaceAdjust);
      ok = false;
      continue;
    }
    face_topo->objects_are_modified(entry.second->modified_objects, false);
    if (!face_topo->adjust(*entry.second)) {
      qrt_soft_assertion(kTopoUtilsSource, kAtFaceAdjust);
      ok = false;
    }
  }
  topo.objects_are_modified(info.modified_objects, false);
  if (!topo.adjust(info)) {
    qrt_soft_assertion(kTopoUtilsSource, kAtTopoAdjust);
    ok = false;
  }
  return ok;
}
