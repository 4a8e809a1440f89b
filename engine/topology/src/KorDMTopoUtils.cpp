// The adjust protocol of the topology managers.
#include "KorDMTopoUtils.h"

#include <cstring>

#include "KorCgSplineSurface.h"
#include "KorSbQrt2Spline.h"

#include "KorAssert.h"
#include "KorDMObject.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjustInfo.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtPreparedInfoFaces = 3712;
constexpr int kAtFaceAdjust = 3773;
constexpr int kAtTopoAdjust = 3781;

constexpr const char* kTopoUtilsSource = "kordmtopo_utils";

void protocol_prepare(KorDMObject* object) {
  object->prepare_for_geometry_modification();
  object->is_modified(0, false);
}

// Keeps the list free of nulls and duplicates; an object already present keeps its place.
void protocol_append(KorArray<KorDMObject*>& objects, KorDMObject* object) {
  if (object && objects.find(object) < 0) objects.append(object);
}

}  // namespace

// Groups the surface curves by their face, lets each face topology prepare its own adjustment,
// then prepares the outer one with the remaining objects and the faces drawn in. `objects` grows
// by every face and object drawn in. face_infos owns its infos, and prepared_info passes to this
// function: it ends up in face_infos or is copied and deleted, so the caller must not use it
// afterwards, and it must not already be in face_infos, which is emptied first.
void prepare_adjust_aux(bool second_slot, bool modify_neighbours, bool report_all, bool prepare_drawn_in,
                        KorArray<KorDMObject*>& objects, KorDMTopo& topo, KorDMTopoAdjustInfo& info,
                        KorScHashMap<KorDMObject*, KorDMTopoAdjustInfo*>& face_infos, KorDMObject* driver,
                        KorDMTopoAdjustInfo* prepared_info) {
  for (const auto& entry : face_infos) delete entry.second;
  face_infos.clear();
  KorScHashMap<KorDMObject*, int> listed_faces;
  bool prepared_taken = false;
  for (KorDMObject* object : objects) {
    if (!object) continue;
    if (object->is_surface_curve()) {
      // A surface curve without face has no face topology to follow it.
      KorDMObject* face = object->get_mother_face();
      if (!face) continue;
      KorDMTopoAdjustInfo* const* found = face_infos.find(face);
      KorDMTopoAdjustInfo* face_info = found ? *found : nullptr;
      if (!face_info) {
        // A prepared info has one holder: only the first face takes it.
        if (prepared_info && !prepared_taken) {
          face_info = prepared_info;
          prepared_taken = true;
        } else {
          face_info = new KorDMTopoAdjustInfo(false);
        }
        face_infos.enter(face, face_info);
      }
      face_info->modified_objects.append(object);
    } else if (object->is_face()) {
      listed_faces.enter(object, 0);
    }
  }
  if (prepared_info && face_infos.size() > 1) qrt_soft_assertion(kTopoUtilsSource, kAtPreparedInfoFaces);
  // Remembers the faces that come in only through their curves; they are treated apart from those
  // the caller listed when `info` is trimmed below.
  KorScHashMap<KorDMObject*, int> added_faces;
  for (const auto& entry : face_infos) {
    if (listed_faces.contains(entry.first)) continue;
    if (prepare_drawn_in) protocol_prepare(entry.first);
    objects.append(entry.first);
    added_faces.enter(entry.first, 0);
  }
  for (const auto& entry : face_infos) {
    KorDMTopoAdjustInfo* face_info = entry.second;
    if (face_info != prepared_info || !prepared_info) {
      if (KorDMTopo* face_topo = entry.first->get_face_topo()) {
        // Copied because face_info is also handed over to be filled, and its list could change
        // while being read.
        const KorArray<KorDMObject*> changed = face_info->modified_objects;
        face_topo->prepare_adjust(changed, second_slot, modify_neighbours, *face_info, driver);
      }
    }
    for (const auto& drawn : face_info->drawn_in_objects) {
      if (prepare_drawn_in) protocol_prepare(drawn.first);
      protocol_append(objects, drawn.first);
    }
  }
  // No curve brought in a face, so the prepared info belongs to the outer topology and replaces
  // its preparation.
  if (prepared_info && !prepared_taken) {
    info.copy(*prepared_info);
    delete prepared_info;
  } else {
    // Surface curves are left to their faces. From a curve on face F and a vertex V, `objects`
    // becomes curve, V, F and this list V, F.
    info.modified_objects.clear();
    for (KorDMObject* object : objects)
      if (object && !object->is_surface_curve()) info.modified_objects.append(object);
    const KorArray<KorDMObject*> listed = info.modified_objects;
    topo.prepare_adjust(listed, second_slot, modify_neighbours, info, driver);
  }
  for (const auto& entry : added_faces) info.srf_objects.remove(entry.first);
  // Without report_all, the objects the caller passed in are dropped from the modified list and
  // only the added faces stay.
  if (!report_all) {
    KorArray<KorDMObject*> kept;
    for (KorDMObject* object : info.modified_objects)
      if (added_faces.contains(object)) kept.append(object);
    info.modified_objects = kept;
  }
  for (const auto& entry : info.drawn_in_objects) {
    if (prepare_drawn_in) protocol_prepare(entry.first);
    protocol_append(objects, entry.first);
  }
}

// Runs what prepare_adjust_aux prepared, faces before the outer topology, and announces the
// modified objects to each topology before adjusting it. A failure is reported and turns the
// result false, but the remaining adjustments still run. A face without topology, passed over
// quietly during preparation, counts as a failure here.
bool adjust_aux(KorDMTopo& topo, const KorDMTopoAdjustInfo& info,
                const KorScHashMap<KorDMObject*, KorDMTopoAdjustInfo*>& face_infos) {
  bool ok = true;
  for (const auto& entry : face_infos) {
    if (!entry.second) continue;
    KorDMTopo* face_topo = entry.first ? entry.first->get_face_topo() : nullptr;
    if (!face_topo) {
      qrt_soft_assertion(kTopoUtilsSource, kAtFaceAdjust);
      ok = false;
      continue;
    }
    face_topo->objects_are_modified(entry.second->modified_objects, entry.second->second_slot());
    if (!face_topo->adjust(*entry.second)) {
      qrt_soft_assertion(kTopoUtilsSource, kAtFaceAdjust);
      ok = false;
    }
  }
  topo.objects_are_modified(info.modified_objects, info.second_slot());
  if (!topo.adjust(info)) {
    qrt_soft_assertion(kTopoUtilsSource, kAtTopoAdjust);
    ok = false;
  }
  return ok;
}

bool same_control_net(const KorCgSurface& a, const KorCgSurface& b) {
  const auto* na = dynamic_cast<const KorCgControlPointSurface*>(&a);
  const auto* nb = dynamic_cast<const KorCgControlPointSurface*>(&b);
  if (!na || !nb || !na->is_valid() || !nb->is_valid() || na->is_rational() != nb->is_rational()) return false;
  const KorSbQrt2Spline& sa = na->spl2_map();
  const KorSbQrt2Spline& sb = nb->spl2_map();
  // Equal dimension and count must be established first, since the memcmp below sizes both arrays
  // by those of sa.
  if (sa.dim() != sb.dim() || sa.n_coeff() != sb.n_coeff() || !(na->basis_u() == nb->basis_u()) ||
      !(na->basis_v() == nb->basis_v()))
    return false;
  return std::memcmp(sa.coeff_data(), sb.coeff_data(), sizeof(double) * sa.n_coeff() * sa.dim()) == 0;
}
