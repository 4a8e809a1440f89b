// The property function and apply_property.
#include "KorDMFuncProperty.h"

#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMKPMod.h"
#include "KorDMModify.h"
#include "KorDMMoveKP.h"
#include "KorDMObject.h"
#include "KorDMTopo.h"
#include "KorDMTopoUtils.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtPropertyNothingSelected = 128;
constexpr int kAtNotApplied = 140;
constexpr int kAtSurfaceKP = 177;
constexpr int kAtSurfaceMod = 179;
constexpr int kAtPolygonKP = 190;
constexpr int kAtPolygonMod = 192;
constexpr int kAtCurveKP = 203;
constexpr int kAtCurveMod = 205;
constexpr int kAtPropertyOtherKind = 210;

constexpr const char* kFuncPropertySource = "kordmfuncproperty";

// A missing object, missing geometry data or a missing property counts as not symmetric; only
// property type 3 passes.
bool is_symmetric(const KorDMObject* object) {
  const KorDMGeometry_Data* data = object ? object->current_geometry_data() : nullptr;
  return data && data->get_property() && data->get_property()->get_type() == 3;
}

// Hands one key point to the move as a property modification.
void append_kp(KorDMMoveKP& move, const KorCgEntity& entity, KorDMKP* kp, int at_kp, int at_mod) {
  KorDMKPMod* mod = new KorDMKPModProperty(entity, kp);
  if (kp) qrt_soft_assertion(kFuncPropertySource, at_kp);
  move.append(mod);
  if (mod) qrt_soft_assertion(kFuncPropertySource, at_mod);
}

}  // namespace

KorDMFuncProperty::KorDMFuncProperty() : adjust_info(false) {}

// The copy starts with an empty adjust_map: the destructor deletes the map's values, so sharing
// them would delete them twice. The objects array is copied, but its pointers still name the same
// objects.
KorDMFuncProperty::KorDMFuncProperty(const KorDMFuncProperty& other)
    : KorDMFunc(other), object_type(other.object_type), objects(other.objects), adjust_info(other.adjust_info) {}

KorDMFuncProperty& KorDMFuncProperty::operator=(const KorDMFuncProperty& other) {
  if (this == &other) return *this;
  KorDMFunc::operator=(other);
  object_type = other.object_type;
  objects = other.objects;
  adjust_info = other.adjust_info;
  return *this;
}

KorDMFuncProperty::~KorDMFuncProperty() {
  for (const auto& entry : adjust_map) delete entry.second;
  adjust_map.clear();
}

// Picks the symmetric objects of the chosen type, prepares them for the geometry change and fills
// the adjustment data that doit uses later. Both flags are set before the modifier is checked, so
// they hold values even when false is returned.
bool KorDMFuncProperty::init(bool& run_global_modeller, bool& references) {
  run_global_modeller = false;
  references = object_type == 2;
  const KorDMModify* modifier = get_modifier();
  if (!modifier) return false;
  KorArray<KorDMObject*> candidates;
  if (const auto* all = modifier->get_objects(object_type)) {
    for (const auto& entry : *all) {
      KorDMObject* object = entry.first;
      // A face in modeling mode 2 is represented by its half edges and is no candidate itself: one
      // with four non-null half edges adds four candidates.
      if (object->is_face() && object->get_modeling_mode() == 2) {
        for (KorDMObject* half_edge : object->get_half_edges())
          if (half_edge) candidates.append(half_edge);
      } else {
        candidates.append(object);
      }
    }
  }
  // A repeated init starts from a new selection and keeps nothing of the previous one.
  objects.clear();
  for (KorDMObject* candidate : candidates)
    if (is_symmetric(candidate)) objects.append(candidate);
  for (KorDMObject* object : objects) {
    object->prepare_for_geometry_modification();
    object->is_modified(0, false);
  }
  // The protocol appends the faces and neighbours it draws in; the pass
  // changes those itself, this function only its own objects.
  KorArray<KorDMObject*> extended = objects;
  // Without a topo the preparation is skipped, and init can still succeed.
  if (KorDMTopo* topo = modifier->get_topo(references ? 2 : 1))
    prepare_adjust_aux(false, true, true, true, extended, *topo, adjust_info, adjust_map, nullptr, nullptr);
  if (objects.empty()) qrt_soft_assertion(kFuncPropertySource, kAtPropertyNothingSelected);
  return !objects.empty();
}

// Works on the working entities, since stored is passed as false. A failing object makes the
// result false but does not stop the others.
bool KorDMFuncProperty::doit(bool references) {
  const KorDMModify* modifier = get_modifier();
  if (objects.empty() || !modifier) return false;
  bool all_done = true;
  for (KorDMObject* object : objects) {
    if (!apply_property(object, false)) {
      qrt_soft_assertion(kFuncPropertySource, kAtNotApplied);
      all_done = false;
    }
  }
  // The adjustment runs once, after all objects have been treated. The references flag must match
  // the one init returned, because adjust_info and adjust_map were filled with the topo chosen by
  // it.
  if (KorDMTopo* topo = modifier->get_topo(references ? 2 : 1)) adjust_aux(*topo, adjust_info, adjust_map);
  return all_done;
}

// True also covers the case of nothing to do, a null or non-symmetric object; false means there
// was no entity or one of an unsupported kind.
bool KorDMFuncProperty::apply_property(KorDMObject* object, bool stored) {
  if (!object || !is_symmetric(object)) return true;
  const KorDMGeometry_Data* data = object->current_geometry_data();
  KorCgEntity* entity = stored ? data->get_stored_entity() : data->get_working_entity();
  // The face is replaced by its geometry before the null test, so a face without geometry leaves
  // through the same error exit as a missing entity.
  if (auto* face = dynamic_cast<KorBrFace*>(entity)) entity = face->geometry();
  if (!entity) {
    qrt_soft_assertion(kFuncPropertySource, kAtPropertyOtherKind);
    return false;
  }
  KorDMPar* no_par = nullptr;
  KorDMMoveKP move(object, no_par);
  // Each control point gets one modification, with the v index running fastest: a net of 4 by 3
  // points gives 12, from (0, 0) to (3, 2).
  if (const auto* surface = dynamic_cast<const KorCgControlPointSurface*>(entity)) {
    for (std::size_t i = 0; i < surface->n_control_points_u(); ++i)
      for (std::size_t j = 0; j < surface->n_control_points_v(); ++j)
        append_kp(move, *entity, new KorDMSurfaceKP(static_cast<int>(i), static_cast<int>(j)), kAtSurfaceKP,
                  kAtSurfaceMod);
  } else if (const auto* polygon = dynamic_cast<const KorCgPolygon*>(entity)) {
    for (std::size_t i = 0; i < polygon->n_points(); ++i)
      append_kp(move, *entity, new KorDMPolygonKP(static_cast<int>(i)), kAtPolygonKP, kAtPolygonMod);
  } else if (const auto* curve = dynamic_cast<const KorCgControlPointCurve*>(entity)) {
    for (std::size_t i = 0; i < curve->n_control_points(); ++i)
      append_kp(move, *entity, new KorDMCurveKP(static_cast<int>(i)), kAtCurveKP, kAtCurveMod);
  } else {
    qrt_soft_assertion(kFuncPropertySource, kAtPropertyOtherKind);
    return false;
  }
  // The move's own step moves nothing: each modification places its partner.
  // It runs on the chosen entity (working or stored).
  const KorArray<double> no_weights;
  // The modifications run in a second pass, after every key point has been appended to the move.
  const KorDMPropertySymmetric* symmetric = move.get_symmetry();
  for (KorDMKPMod* mod : move.get_mods())
    mod->modify(*entity, Kor3dVector(), 0.0, no_weights, nullptr, nullptr, symmetric);
  return true;
}
