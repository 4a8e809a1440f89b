// feature_design: one static global modification on the caller's session.
#include "KorAssert.h"
#include "KorBrEdge.h"
#include "KorDMControl.h"
#include "KorDMFuncGlobMod.h"
#include "KorDMFuncOrder.h"
#include "KorDMGlobalModelling.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtFdObjectSetLeft = 137;
constexpr int kAtFdReferenceSetLeft = 184;
constexpr int kAtFdTargetRefused = 264;
constexpr int kAtFdTargetNotTaken = 265;
constexpr int kAtFdSlotBeyond = 296;
constexpr int kAtFdEmptyList = 300;
constexpr int kAtFdUnusableEntity = 310;

constexpr const char* kFeatureDesignSource = "feature_design";

// The entity a modelling object works on for a caller's entity: the curve
// standing for an edge, else a copy (references) or the entity itself
// (objects). Null for a null entity or an edge without curve.
KorCgEntity* fd_working_entity(KorCgEntity* entity, bool copy) {
  if (!entity) return nullptr;
  if (const auto* edge = dynamic_cast<const KorBrEdge*>(entity)) return curve_for_edge(*edge, false);
  return copy ? entity->clone() : entity;
}

}  // namespace

int feature_design(KorDMControl* control, KorArray<KorCgEntity*>& objects, KorArray<KorCgEntity*>& references,
                   KorArray<KorCgEntity*>& targets, bool outside, bool rotation, bool only_kp, bool projection,
                   const Kor3dDirection& direction, bool use_max_deviation, double max_deviation, bool smoothing,
                   double smoothing_factor, int min_order) {
  if (!control) return 0;
  if (objects.empty() || references.empty()) {
    qrt_soft_assertion(kFeatureDesignSource, kAtFdEmptyList);
    return -1;
  }
  KorDMObjectSet* object_set = nullptr;
  KorDMObjectSet* reference_set = nullptr;
  KorDMModify* modifier = entry_modifier(*control, kFeatureDesignOperation, object_set, reference_set);
  if (!modifier) return 0;
  int result = 0;

  // Objects: slot index per object. An edge's object works on its own curve
  // copy, so the edge keeps its curve while the object replaces its entity.
  KorScHashMap<KorDMObject*, int> object_slots;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    KorCgEntity* entity = fd_working_entity(objects[i], false);
    if (!entity) {
      qrt_soft_assertion(kFeatureDesignSource, kAtFdUnusableEntity);
      result = -1;
      continue;
    }
    if (entity != objects[i]) objects[i] = entity;
    auto* object = new KorDMObject(entity, nullptr);
    object_slots.enter(object, static_cast<int>(i));
    object_set->add_object(object, true, false);
  }
  entry_add_set(*control, object_set, kFeatureDesignSource, kAtFdObjectSetLeft);
  if (min_order > 2) apply_minimum_order(control, modifier, min_order);

  // References with their targets.
  KorScHashMap<KorDMObject*, KorCgEntity*> reference_targets;
  for (std::size_t i = 0; i < references.size(); ++i) {
    KorCgEntity* entity = fd_working_entity(references[i], true);
    if (!entity) {
      qrt_soft_assertion(kFeatureDesignSource, kAtFdUnusableEntity);
      result = -1;
      continue;
    }
    auto* object = new KorDMObject(entity, nullptr);
    reference_targets.enter(object, i < targets.size() ? targets[i] : nullptr);
    reference_set->add_object(object, true, false);
  }
  entry_add_set(*control, reference_set, kFeatureDesignSource, kAtFdReferenceSetLeft);

  modifier->set_parameter_glob_mod(global_modification_record(outside, rotation, only_kp, projection, direction,
                                                              use_max_deviation, max_deviation, smoothing,
                                                              smoothing_factor));
  auto* function =
      dynamic_cast<KorDMFuncGlobMod*>(control->get_function(kFeatureDesignOperation, KorDMControl::GlobMod, true));

  bool applied = false;
  if (function) {
    int index = 0;
    if (const auto* held = modifier->get_objects(2)) {
      for (const auto& entry : *held) {
        KorDMObject* reference = entry.first;
        KorCgEntity* const* given = reference_targets.find(reference);
        KorCgEntity* target = given ? *given : nullptr;
        // A target stands in for its reference: the same kind of entity.
        KorCgEntity* copy = nullptr;
        if (target && entity_family(target) == entity_family(reference->get_working_entity()))
          copy = fd_working_entity(target, true);
        if (!function->set_feature_design(index, reference, copy, Kor3dPoint(), Kor3dPoint())) {
          qrt_soft_assertion(kFeatureDesignSource, kAtFdTargetRefused);
          result = -1;
        }
        if (copy) qrt_soft_assertion(kFeatureDesignSource, kAtFdTargetNotTaken);
        ++index;
      }
    }
    modifier->attach_static_function(function);
    applied = modifier->apply_static_function(Kor3dDirection(1.0, 0.0, 0.0), KorDMControl::get_output());
    modifier->detach_static_function();
    control->remove_function(kFeatureDesignOperation, KorDMControl::GlobMod);
  }

  // The objects hand their (deformed) entities back into their slots.
  for (const auto& entry : object_slots) {
    const auto slot = static_cast<std::size_t>(entry.second);
    KorCgEntity* entity = entry.first->release_entity();
    if (slot >= objects.size()) {
      qrt_soft_assertion(kFeatureDesignSource, kAtFdSlotBeyond);
      delete entity;
      continue;
    }
    objects[slot] = entity;
  }
  return applied ? result : -1;
}
