// The topology connection function.
#include "KorDMFuncTopo.h"

#include <memory>

#include "KorAssert.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMTopo.h"
#include "KorDMTopoUtils.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtTopoNoFirstObject = 105;
constexpr int kAtTopoNoSet = 137;
constexpr int kAtTopoEmptySet = 159;
constexpr int kAtTopoBadList = 172;
constexpr int kAtTopoOtherType = 194;
constexpr int kAtTopoEmptyList = 196;
constexpr int kAtTopoNotConnected = 224;
constexpr int kAtTopoNothingToAdjust = 280;

constexpr const char* kFuncTopoSource = "kordmfunctopo";

// The topology a surface curve lives in: its mother face's own one.
KorDMTopo* topo_mother_face_topo(const KorDMObject* surface_curve) {
  const KorDMObject* face = surface_curve ? surface_curve->get_mother_face() : nullptr;
  return face ? face->get_face_topo() : nullptr;
}

}  // namespace

KorDMFuncTopo::KorDMFuncTopo() : adjust_info(false) {}

KorDMFuncTopo::~KorDMFuncTopo() {
  free_face_adjust_infos();
}

// The map owns the infos it points to. Deleting them before the clear lets init run again on the
// same function without leaking those of the previous run.
void KorDMFuncTopo::free_face_adjust_infos() {
  for (const auto& entry : face_adjust_infos) delete entry.second;
  face_adjust_infos.clear();
}

// Mode 1, connecting one pair. Nothing is connected yet: the addresses of both connect parameters
// and of the offset are kept and read again in init, so the caller must keep all three alive until
// then. A temporary offset would leave a dangling pointer.
void KorDMFuncTopo::set_parameter(KorDMObject* first, KorDMObject* second, KorDMTopoConnectPar& first_par,
                                  KorDMTopoConnectPar& second_par, bool flag, KorDM::PosInfo pos,
                                  const Kor3dVector& offset, KorDM::TanInfo tan, double connect_value,
                                  KorDM::CurInfo cur, KorDM::TorInfo tor, bool /*unused*/) {
  objects.clear();
  if (!first) {
    qrt_soft_assertion(kFuncTopoSource, kAtTopoNoFirstObject);
    // Mode 0 together with the cleared list makes init report that nothing can be adjusted and
    // return false.
    mode = 0;
    return;
  }
  mode = 1;
  KorDMModify* modifier = const_cast<KorDMModify*>(get_modifier());
  object_type = first->get_object_type(modifier);
  first_object = first;
  second_object = second;
  first_connect_par = &first_par;
  second_connect_par = &second_par;
  vector = &offset;
  connect_flag = flag;
  pos_info = pos;
  tan_info = tan;
  cur_info = cur;
  tor_info = tor;
  value = connect_value;
  // A surface curve is connected inside its mother face's topology, other objects in the
  // modifier's topology for their type.
  if (modifier) topology = first->is_surface_curve() ? topo_mother_face_topo(first) : modifier->get_topo(object_type);
}

// Mode 2, re-adjusting a whole set. No new connection is made: init skips both connect branches
// and goes straight to preparing the objects collected here.
void KorDMFuncTopo::set_parameter(KorDMObjectSet* set) {
  objects.clear();
  if (!set) {
    qrt_soft_assertion(kFuncTopoSource, kAtTopoNoSet);
    mode = 0;
    return;
  }
  topology = set->get_topo();
  object_type = set->get_object_type(const_cast<KorDMModify*>(get_modifier()));
  // The iterator belongs to this call, so the smart pointer frees it on the early return too.
  const std::unique_ptr<KorScHashMapIterator<KorDMObject*, int>> it(set->get_object_iterator());
  for (; !it->done(); it->next()) objects.append(it->key());
  if (objects.empty()) {
    // Nothing to re-adjust: the setup is refused.
    qrt_soft_assertion(kFuncTopoSource, kAtTopoEmptySet);
    mode = 0;
    return;
  }
  mode = 2;
}

// Mode 3, connecting a list. The first object fixes the type; null entries and entries of the
// other type are reported and dropped without refusing the list. With types 1, 2, null, 1 the
// first and last stay and two reports are written.
void KorDMFuncTopo::set_parameter(const KorArray<KorDMObject*>& list, KorDM::PosInfo pos, KorDM::TanInfo tan,
                                  KorDM::CurInfo cur, KorDM::TorInfo tor) {
  objects.clear();
  KorDMModify* modifier = const_cast<KorDMModify*>(get_modifier());
  // An empty list or a null first entry gives type 0 and so fails the next test, as type 3 does.
  const KorDM::ObjectType first_type = !list.empty() && list[0] ? list[0]->get_object_type(modifier) : 0;
  if (first_type != 1 && first_type != 2) {
    qrt_soft_assertion(kFuncTopoSource, kAtTopoBadList);
    mode = 0;
    return;
  }
  pos_info = pos;
  tan_info = tan;
  cur_info = cur;
  tor_info = tor;
  object_type = first_type;
  topology = modifier ? modifier->get_topo(object_type) : nullptr;
  for (KorDMObject* object : list) {
    if (object && object->get_object_type(modifier) == first_type)
      objects.append(object);
    else
      qrt_soft_assertion(kFuncTopoSource, kAtTopoOtherType);
  }
  if (objects.empty()) {
    qrt_soft_assertion(kFuncTopoSource, kAtTopoEmptyList);
    mode = 0;
    return;
  }
  mode = 3;
}

// Makes the connections the mode asks for, readies the objects, and fills adjust_info and
// face_adjust_infos, which doit later consumes. One of the set_parameter calls must come first.
bool KorDMFuncTopo::init(bool& run_global_modeller, bool& references) {
  run_global_modeller = false;
  references = object_type == 2;
  result = false;
  free_face_adjust_infos();
  if (!get_modifier()) return false;

  // Owns the info from connect_single until release() hands it to prepare_adjust_aux. If that call
  // is not reached, it is destroyed here.
  std::unique_ptr<KorDMTopoAdjustInfo> connect_info;
  if (mode == 1) {
    // In mode 1 the list is an output: connect_single receives it empty, and what it holds
    // afterwards is what gets adjusted.
    objects.clear();
    bool connected = false;
    if (topology && first_connect_par && second_connect_par && vector) {
      KorDMTopoAdjustInfo* made = nullptr;
      connected =
          topology->connect_single(first_object, second_object, *first_connect_par, *second_connect_par, connect_flag,
                                   pos_info, *vector, tan_info, value, cur_info, tor_info, made, objects);
      connect_info.reset(made);
    }
    if (!connected || !connect_info || objects.empty()) qrt_soft_assertion(kFuncTopoSource, kAtTopoNotConnected);
  } else if (mode == 3) {
    // Surface curves are connected within their mother face, in list order.
    KorArray<KorDMObject*> faces;
    // groups[g] holds the curves of faces[g], so both arrays must grow together. Curves a and c on
    // face F, b on face G and a plain surface d give faces {F, G}, groups {a, c} and {b}, and rest
    // {d}.
    KorArray<KorArray<KorDMObject*>> groups;
    KorArray<KorDMObject*> rest;
    for (KorDMObject* object : objects) {
      KorDMObject* face = object->is_surface_curve() ? object->get_mother_face() : nullptr;
      if (!face) {
        rest.append(object);
        continue;
      }
      std::size_t g = 0;
      while (g < faces.size() && faces[g] != face) ++g;
      if (g == faces.size()) {
        faces.append(face);
        groups.append(KorArray<KorDMObject*>());
      }
      groups[g].append(object);
    }
    for (std::size_t g = 0; g < faces.size(); ++g)
      if (KorDMTopo* face_topo = faces[g]->get_face_topo())
        face_topo->connect_all(pos_info, tan_info, cur_info, tor_info, &groups[g]);
    // Whatever has no mother face is connected in the topology chosen by set_parameter.
    if (!rest.empty() && topology) topology->connect_all(pos_info, tan_info, cur_info, tor_info, &rest);
  }

  // The objects are announced as changing before the adjustment is prepared, and so before doit
  // changes any geometry.
  for (KorDMObject* object : objects) {
    object->prepare_for_geometry_modification();
    object->is_modified(0, false);
  }
  if (mode >= 1 && mode <= 3 && !objects.empty() && topology) {
    prepare_adjust_aux(false, true, true, true, objects, *topology, adjust_info, face_adjust_infos, nullptr,
                       connect_info.release());
  } else {
    qrt_soft_assertion(kFuncTopoSource, kAtTopoNothingToAdjust);
  }
  // In mode 3 with all four infos equal to 1 the result is true even without a topology; doit then
  // adjusts nothing and still returns true.
  result =
      (!objects.empty() && topology) || (mode == 3 && pos_info == 1 && tan_info == 1 && cur_info == 1 && tor_info == 1);
  return result;
}

// Needs a preceding init. The value returned is the one init stored; the adjustment itself does
// not change it.
bool KorDMFuncTopo::doit(bool /*references*/) {
  if (get_modifier() && !objects.empty() && topology) adjust_aux(*topology, adjust_info, face_adjust_infos);
  return result;
}
