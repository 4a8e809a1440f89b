// The dynamic global-modelling entries and the helpers they share with
// feature_design: the settings record, the curve standing for an edge and
// the kind family of an entity.
#include <memory>

#include "KorAssert.h"
#include "KorBrEdge.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgEllipse.h"
#include "KorDMControl.h"
#include "KorDMFuncGlobMod.h"
#include "KorDMFuncOrder.h"
#include "KorDMGeometry.h"
#include "KorDMGlobalModelling.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorGtApproximateSurfaceCurve.h"
#include "KorGtConvertToBezier.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtGmInitObjectSetLeft = 184;
constexpr int kAtGmInitReferenceSetLeft = 245;
constexpr int kAtGmBeginNoReferences = 326;
constexpr int kAtGmStepNoReferences = 373;
constexpr int kAtGmStepIndexBeyond = 402;
constexpr int kAtGmInitEmptyList = 410;
constexpr int kAtGmInitUnusableEntity = 420;

constexpr const char* kGlobalModellingSource = "global_modelling";

using GmIndexMap = KorScHashMap<KorDMObject*, int>;

// Enters the caller's entities as objects of one role: with `clone` copies,
// else the entities themselves; an edge is replaced by the curve standing for
// it (without clone the caller's slot takes that curve and a free edge is
// deleted). Null entities and edges without usable curve are reported and
// left out.
void gm_enter_entities(KorArray<KorCgEntity*>& entities, bool clone, GmIndexMap& map, KorDMObjectSet& set) {
  // The map records the caller's slot number, not a running count: if slot 1 is skipped, the
  // entity in slot 2 is still entered with index 2.
  for (std::size_t i = 0; i < entities.size(); ++i) {
    KorCgEntity* entity = entities[i];
    if (!entity) {
      qrt_soft_assertion(kGlobalModellingSource, kAtGmInitUnusableEntity);
      continue;
    }
    if (auto* edge = dynamic_cast<KorBrEdge*>(entity)) {
      // The curve is a new object in both modes, so an edge needs no further clone. The edge
      // itself is not changed by the conversion.
      KorCgCurve* curve = curve_for_edge(*edge, true);
      if (!curve) {
        qrt_soft_assertion(kGlobalModellingSource, kAtGmInitUnusableEntity);
        continue;
      }
      entity = curve;
      if (!clone) {
        // The caller's array must name the entity the object now works on, because
        // global_modeling_exit can release that entity back to the caller.
        entities[i] = curve;
        // The caller handed the edge over; an edge still used by a face
        // belongs to that face and stays.
        if (edge->n_refs() == 0 && edge->n_diredges() == 0) delete edge;
      }
    } else if (clone) {
      entity = entity->clone();
    }
    KorCgEntity* handed = entity;
    auto* object = new KorDMObject(handed, nullptr);
    map.enter(object, static_cast<int>(i));
    set.add_object(object, true, false);
  }
}

// The begin, step, end and exit entries reach their modifier through this call, so they rely on
// create_modifier returning the one that init filled for the same operation.
KorDMModify* gm_modifier(KorDMControl* control) {
  return control ? control->create_modifier(kGlobalModellingOperation) : nullptr;
}

// A null modifier counts as having no references, so callers may ask before they test the
// modifier.
bool gm_has_references(const KorDMModify* modifier) {
  const auto* references = modifier ? modifier->get_objects(2) : nullptr;
  return references && !references->empty();
}

}  // namespace

// ---- shared helpers ---------------------------------------------------------------------

KorDMParam::GlobMod global_modification_record(bool outside, bool rotation, bool only_kp, bool projection,
                                               const Kor3dDirection& direction, bool use_max_deviation,
                                               double max_deviation, bool smoothing, double smoothing_factor) {
  // Starts from a neutral record and overwrites only what is switched on. An unused value
  // therefore never gets through: with smoothing false and a factor of 0.4 the record holds 0.0,
  // and without projection the direction stays the z direction.
  KorDMParam::GlobMod record(true, 3, false, false, Kor3dDirection::z_dir(), false, false, 0.0, 0.0);
  record.pick_references = true;
  record.outside_mode = outside ? 2 : 1;
  record.rotation = rotation;
  record.key_point_option = only_kp;
  record.along_direction = projection;
  if (projection) record.direction = direction;
  record.limit_deviation = use_max_deviation;
  if (use_max_deviation) record.max_deviation = max_deviation;
  record.smoothing_factor = smoothing ? smoothing_factor : 0.0;
  return record;
}

KorDMModify* entry_modifier(KorDMControl& control, int operation, KorDMObjectSet*& objects,
                            KorDMObjectSet*& references) {
  // Both pointers are null when no modifier can be made, so the caller never sees stale sets.
  objects = references = nullptr;
  KorDMModify* modifier = control.create_modifier(operation);
  if (!modifier) return nullptr;
  modifier->disable_pick();
  modifier->set_view_level(0);
  objects = new KorDMObjectSet(&control, operation, 1);
  references = new KorDMObjectSet(&control, operation, 2);
  // The sets are attached while still empty, role 1 for the objects and role 2 for the references.
  // The caller fills them and then passes each to entry_add_set.
  objects->attach_to_modifier(modifier, 1);
  references->attach_to_modifier(modifier, 2);
  return modifier;
}

void entry_add_set(KorDMControl& control, KorDMObjectSet* set, const char* source, int report_at) {
  // A set that the control accepts stays alive; a refused one is reported and deleted here.
  // Callers must not use the pointer after this call.
  if (!set || control.add_object_set(set)) return;
  qrt_soft_assertion(source, report_at);
  set->delete_object();
  delete set;
}

// Returns a new curve that the caller owns, or null when the edge has no geometry or a conversion
// fails. The edge keeps its own curve.
KorCgCurve* curve_for_edge(const KorBrEdge& edge, bool approximate_surface_curves) {
  const KorCgCurve* curve = edge.geometry();
  if (!curve) return nullptr;
  if (const auto* ellipse = dynamic_cast<const KorCgEllipse*>(curve)) {
    // Exact rational form: one Bezier piece up to a quarter turn, else a
    // spline over the ellipse's own range.
    KorCgCurve* converted = nullptr;
    // Success needs both a good status and a curve; a curve delivered with a failure status is
    // deleted before null is returned.
    if (KorGt_convert_to_bezier(ellipse, converted).ok() && converted) return converted;
    delete converted;
    return nullptr;
  }
  // With the switch off, a surface curve is not approximated and falls through to the plain clone
  // at the end.
  if (const auto* on_surface = dynamic_cast<const KorBrSurfaceCurve*>(curve);
      on_surface && approximate_surface_curves) {
    KorCgCurve* space = nullptr;
    double deviation = 0.0, angle = 0.0, at = 0.0;
    if (KorGt_approximate_surface_curve(on_surface, 4, 6, 0.02, 5, space, deviation, angle, at, nullptr, 0, false, 1e-6)
            .ok() &&
        space)
      return space;
    delete space;
    return nullptr;
  }
  return static_cast<KorCgCurve*>(curve->clone());
}

// Sorts entities into 1 for curves and edges, 2 for surfaces, 3 for meshes and 4 for coordinate
// systems. Null, an edge without geometry and other kinds give 0.
int entity_family(const KorCgEntity* entity) {
  if (const auto* edge = dynamic_cast<const KorBrEdge*>(entity)) return edge->geometry() ? 1 : 0;
  if (is_gen_curve(entity)) return 1;
  if (is_gen_surface(entity)) return 2;
  if (is_mesh(entity)) return 3;
  if (is_coord_sys(entity)) return 4;
  return 0;
}

// ---- dynamic entries --------------------------------------------------------------------

int global_modeling_init(KorDMControl*& control, KorArray<KorCgEntity*>& objects, KorArray<KorCgEntity*>& references,
                         bool outside, bool rotation, bool only_kp, bool projection, Kor3dDirection direction,
                         bool use_max_deviation, double max_deviation, bool smoothing, double smoothing_factor,
                         int min_order, bool clone, GmIndexMap*& object_map, GmIndexMap*& reference_map) {
  // The maps passed in are deleted and replaced, so each must be null or a heap object handed over
  // for good.
  delete object_map;
  delete reference_map;
  object_map = new GmIndexMap();
  reference_map = new GmIndexMap();
  control = nullptr;
  // An empty list leaves control null while both new maps exist; global_modeling_exit deletes the
  // maps in that case too. The return value is 0 either way, so the caller has to look at control.
  if (objects.empty() || references.empty()) {
    qrt_soft_assertion(kGlobalModellingSource, kAtGmInitEmptyList);
    return 0;
  }
  control = new KorDMControl(nullptr, nullptr, nullptr, nullptr);
  KorDMObjectSet* object_set = nullptr;
  KorDMObjectSet* reference_set = nullptr;
  KorDMModify* modifier = entry_modifier(*control, kGlobalModellingOperation, object_set, reference_set);
  if (!modifier) return 0;
  // Each set is filled before it is offered to the control, because entry_add_set may delete it.
  gm_enter_entities(objects, clone, *object_map, *object_set);
  entry_add_set(*control, object_set, kGlobalModellingSource, kAtGmInitObjectSetLeft);
  gm_enter_entities(references, clone, *reference_map, *reference_set);
  entry_add_set(*control, reference_set, kGlobalModellingSource, kAtGmInitReferenceSetLeft);
  // Runs once both sets have been offered to the control. A minimum order of 2 or less skips the
  // step.
  if (min_order >= 3) apply_minimum_order(control, modifier, min_order);

  modifier->set_parameter_glob_mod(global_modification_record(outside, rotation, only_kp, projection, direction,
                                                              use_max_deviation, max_deviation, smoothing,
                                                              smoothing_factor));
  const KorDMParam::ProjControl no_projection(false, false, false, false, false, KorDMProjDiagOptions());
  modifier->set_parameter_proj(no_projection);
  // global_modeling_begin asks for the function of this same operation and kind, and does nothing
  // further if it gets none.
  control->get_function(kGlobalModellingOperation, KorDMControl::GlobMod, true);
  return 0;
}

int global_modeling_begin(KorDMControl* control) {
  if (!control) return 0;
  auto* function =
      dynamic_cast<KorDMFuncGlobMod*>(control->get_function(kGlobalModellingOperation, KorDMControl::GlobMod, false));
  KorDMModify* modifier = gm_modifier(control);
  // Missing references are only reported; the entry goes on as long as modifier and function
  // exist.
  if (!gm_has_references(modifier)) qrt_soft_assertion(kGlobalModellingSource, kAtGmBeginNoReferences);
  if (!modifier || !function) return 0;
  KorArray<KorDMObject*> listed;
  if (const auto* references = modifier->get_objects(2))
    for (const auto& entry : *references) listed.append(entry.first);
  // The function receives its references before it is attached, and the init step that follows
  // runs on the attached function.
  function->set_glob_mod_dynamic(listed);
  modifier->attach_dynamic_function(function);
  modifier->apply_dynamic_function_init(Kor3dDirection(1.0, 0.0, 0.0), KorDMControl::get_output());
  return 0;
}

// Runs one dynamic step and lists the resulting working entities. The two unnamed parameters are
// ignored, and the output holds the objects' own entities, not clones made here.
int global_modeling_step(KorDMControl* control, const GmIndexMap&, KorArray<KorCgEntity*>&, GmIndexMap* object_map,
                         KorArray<const KorCgEntity*>& output) {
  if (!control) return 0;
  KorDMModify* modifier = gm_modifier(control);
  if (!gm_has_references(modifier)) qrt_soft_assertion(kGlobalModellingSource, kAtGmStepNoReferences);
  if (!modifier) return 0;
  modifier->apply_dynamic_function_doit(KorDMControl::get_output());
  const auto* objects = modifier->get_objects(1);
  output.clear();
  if (!objects) return 0;
  // One slot for each held object, preset to null, so a slot that no object fills stays null.
  output.set_size(objects->size(), nullptr);
  std::size_t next = 0;
  for (const auto& entry : *objects) {
    const KorCgEntity* entity = entry.first->get_working_entity();
    if (object_map) {
      // The index is a slot of the caller's array, while the output is sized by the number of held
      // objects; an index outside it is reported and skipped.
      const int* index = object_map->find(entry.first);
      if (!index || *index < 0 || static_cast<std::size_t>(*index) >= output.size()) {
        qrt_soft_assertion(kGlobalModellingSource, kAtGmStepIndexBeyond);
        continue;
      }
      output[static_cast<std::size_t>(*index)] = entity;
    } else {
      // Without a map the entities follow the modifier's own iteration order, which need not be
      // the caller's order.
      output[next++] = entity;
    }
  }
  return 0;
}

int global_modeling_end(KorDMControl* control) {
  if (!control) return 0;
  KorDMModify* modifier = gm_modifier(control);
  if (!modifier) return 0;
  // The exit step works on the attached function, so it has to come before the detach.
  modifier->apply_dynamic_function_exit();
  modifier->detach_dynamic_function();
  return 0;
}

// Deletes the maps even when control is null, then clears all three pointers, so a second call
// does nothing.
int global_modeling_exit(KorDMControl*& control, GmIndexMap*& object_map, GmIndexMap*& reference_map, bool release) {
  delete object_map;
  delete reference_map;
  object_map = nullptr;
  reference_map = nullptr;
  if (!control) return 0;
  // The objects are reached through the control's modifier, so the release has to happen before
  // the control is deleted.
  if (release) {
    if (KorDMModify* modifier = gm_modifier(control)) {
      for (KorDM::ObjectType type : {2, 1}) {
        // The objects are gathered first, so the release loop does not iterate over the modifier's
        // container.
        KorArray<KorDMObject*> held;
        if (const auto* objects = modifier->get_objects(type))
          for (const auto& entry : *objects) held.append(entry.first);
        // The entity goes back to the caller, who holds it in its array.
        for (KorDMObject* object : held) object->release_entity();
      }
    }
  }
  control->delete_object(false);
  control = nullptr;
  return 0;
}
