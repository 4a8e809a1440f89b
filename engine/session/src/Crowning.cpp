// Batch crowning: crowning and compute_crowning_reference, each on a
// temporary modelling session of its own (no journal, view or cache).
#include "Crowning.h"

#include <cmath>
#include <cstddef>
#include <memory>

#include "KorAssert.h"
#include "KorCgEntity.h"
#include "KorDMControl.h"
#include "KorDMFuncCrowning.h"
#include "KorDMFuncGenerate.h"
#include "KorDMFuncOrder.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMParam.h"
#include "KorHashMap.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtBatchRefSetKept = 95;
constexpr int kAtBatchRefPlanePatch = 126;
constexpr int kAtBatchRefFreePatch = 129;
constexpr int kAtBatchRefNoVectorsPatch = 132;
constexpr int kAtBatchObjectSetKept = 217;
constexpr int kAtBatchReferenceSetKept = 239;
constexpr int kAtBatchIndexOutside = 334;

constexpr const char* kBatchCrowningSource = "crowning";
constexpr int kCrowningOperation = 32;
constexpr int kReferenceOperation = 30;

bool batch_finite(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// The input both entries refuse before they lend anything: no entity slot
// is null or repeats another (two objects cannot own one entity), every
// vector has its point, and points and vectors are finite.
bool batch_input_sound(const KorArray<KorCgEntity*>& entities, const KorArray<Kor3dPoint>& points,
                       const KorArray<Kor3dVector>& vectors) {
  for (std::size_t i = 0; i < entities.size(); ++i) {
    if (!entities[i]) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (entities[j] == entities[i]) return false;
  }
  if (points.size() < vectors.size()) return false;
  for (std::size_t i = 0; i < vectors.size(); ++i)
    if (!batch_finite(vectors[i]) || !batch_finite(points[i] - Kor3dPoint())) return false;
  return true;
}

// The session of one batch call: a control with one modifier at view level
// 0 with picking on, and the caller's entities lent to objects of a type-1
// set (slot i -> object). Every object puts its entity back into its slot
// before the control goes, so the control never deletes a caller's entity.
class BatchSession {
 public:
  BatchSession(int operation, KorArray<KorCgEntity*>& entities, int set_kept_at)
      : control_(std::make_unique<KorDMControl>(nullptr, nullptr, nullptr, nullptr)),
        modifier_(control_->create_modifier(operation)),
        entities_(entities) {
    modifier_->set_view_level(0);
    auto* set = new KorDMObjectSet(control_.get(), operation, 1);
    set->attach_to_modifier(modifier_, 1);
    for (std::size_t i = 0; i < entities.size(); ++i) {
      KorCgEntity* entity = entities[i];
      auto* object = new KorDMObject(entity, nullptr);
      entities[i] = nullptr;
      slots_.enter(object, i);
      set->add_object(object, false, false);
    }
    hand_over(set, set_kept_at);
  }
  ~BatchSession() {
    put_entities_back();
    control_.reset();
  }
  BatchSession(const BatchSession&) = delete;
  BatchSession& operator=(const BatchSession&) = delete;

  KorDMControl* control() const { return control_.get(); }
  KorDMModify* modifier() const { return modifier_; }

  // The reference entity, lent to an object of a type-2 set.
  void lend_reference(KorCgEntity* entity, int operation) {
    auto* set = new KorDMObjectSet(control_.get(), operation, 2);
    set->attach_to_modifier(modifier_, 2);
    reference_ = new KorDMObject(entity, nullptr);
    set->add_object(reference_, false, false);
    hand_over(set, kAtBatchReferenceSetKept);
  }

  // Every lent entity goes back: the objects' entities into their slots, the
  // reference's to its owner (the caller still holds its pointer).
  void put_entities_back() {
    for (const auto& [object, slot] : slots_) {
      if (object->is_released()) continue;
      KorCgEntity* entity = object->release_entity();
      if (slot >= entities_.size()) {
        qrt_soft_assertion(kBatchCrowningSource, kAtBatchIndexOutside);
        delete entity;
        continue;
      }
      entities_[slot] = entity;
    }
    if (reference_ && !reference_->is_released()) reference_->release_entity();
  }

 private:
  void hand_over(KorDMObjectSet* set, int kept_at) {
    if (!control_->add_object_set(set)) {
      qrt_soft_assertion(kBatchCrowningSource, kept_at);
      owned_sets_.append(set);
    }
  }

  std::unique_ptr<KorDMControl> control_;
  KorDMModify* modifier_;  // owned by the control
  KorArray<KorCgEntity*>& entities_;
  KorScHashMap<KorDMObject*, std::size_t> slots_;  // insertion-ordered
  KorDMObject* reference_ = nullptr;               // owned by its set
  KorArray<KorDMObjectSet*> owned_sets_;           // sets the control refused (not expected)
};

}  // namespace

bool crowning(KorArray<KorCgEntity*>& entities, KorCgEntity* reference, KorArray<Kor3dPoint>& points,
              KorArray<Kor3dVector>& vectors, double border, int transition, double shape, bool show_deviation,
              double deviation_range, bool show_reference, int min_order) {
  if (!batch_input_sound(entities, points, vectors)) return false;
  BatchSession session(kCrowningOperation, entities, kAtBatchObjectSetKept);
  KorDMControl* control = session.control();
  KorDMModify* modifier = session.modifier();
  if (reference) session.lend_reference(reference, kCrowningOperation);
  if (min_order > 2) apply_minimum_order(control, modifier, min_order);

  KorDMParam::GlobMod parameter(true, 3, false, false, Kor3dDirection(0, 0, 1), false, false, 0.0, 0.0);
  parameter.pick_references = false;
  modifier->set_parameter_glob_mod(parameter);

  auto* function = dynamic_cast<KorDMFuncCrowning*>(
      control->get_function(kCrowningOperation, KorDMControl::FunctionId::Crowning, true));
  if (!function) return false;
  modifier->attach_static_function(function);
  function->set_parameter(show_deviation, show_reference, deviation_range, transition, true, border, shape, control);

  // Vectors whose point cannot be picked are refused; the given lengths and
  // directions follow the accepted ones by their place in the function's list.
  KorArray<std::size_t> accepted;
  for (std::size_t i = 0; i < vectors.size(); ++i) {
    Kor3dPoint foot;
    Kor3dDirection direction(0, 0, 1);
    if (function->define_vector(static_cast<int>(i), nullptr, points[i], 1.0, foot, direction)) accepted.append(i);
  }
  const Kor3dDirection step_direction(1, 0, 0);
  bool result = modifier->apply_static_function(step_direction, KorDMControl::get_output());
  if (result) {
    for (std::size_t k = 0; k < accepted.size(); ++k) {
      const Kor3dVector& vector = vectors[accepted[k]];
      const double length = vector.length();
      const Kor3dDirection direction = length > 0.0 ? Kor3dDirection(vector) : Kor3dDirection(0, 0, 1);
      function->set_vector(static_cast<int>(k), direction, length);
    }
    result = modifier->apply_static_function(step_direction, KorDMControl::get_output());
  }
  modifier->detach_static_function();
  points.clear();
  vectors.clear();
  double s = 0.0, b = 0.0;
  int t = 0;
  bool a = false;
  function->get_data(s, b, t, a, points, vectors);
  return result;
}

bool compute_crowning_reference(KorArray<KorCgEntity*>& entities, const KorArray<Kor3dPoint>& points,
                                const KorArray<Kor3dVector>& vectors, KorCgEntity*& patch) {
  if (entities.is_empty() || !batch_input_sound(entities, points, vectors)) return false;
  KorCgEntity* generated = nullptr;
  {
    BatchSession session(kReferenceOperation, entities, kAtBatchRefSetKept);
    KorDMObjectSet results(nullptr, -1, 0);
    KorDMFuncGenerate generator;
    generator.set_parameter(&results, 1, 2, false, 1, 0.01, 0.0);
    session.modifier()->attach_static_function(&generator);
    if (!points.is_empty() && !vectors.is_empty()) {
      Kor3dVector point_sum;
      Kor3dVector vector_sum;
      for (std::size_t i = 0; i < vectors.size(); ++i) {
        point_sum = point_sum + (points[i] - Kor3dPoint());
        vector_sum = vector_sum + vectors[i];
      }
      const double n = static_cast<double>(vectors.size());
      const Kor3dPoint mean_point = Kor3dPoint() + point_sum / n;
      const Kor3dVector mean_vector = vector_sum / n;
      if (mean_vector.length() > 0.0) {
        const Kor3dPlane plane(mean_point, Kor3dDirection(mean_vector));
        if (!generator.generate_auto_patch(&plane, generated))
          qrt_soft_assertion(kBatchCrowningSource, kAtBatchRefPlanePatch);
      } else if (!generator.generate_auto_patch(nullptr, generated)) {
        qrt_soft_assertion(kBatchCrowningSource, kAtBatchRefFreePatch);
      }
    } else if (!generator.generate_auto_patch(nullptr, generated)) {
      qrt_soft_assertion(kBatchCrowningSource, kAtBatchRefNoVectorsPatch);
    }
    session.modifier()->detach_static_function();
  }
  if (!generated) return false;
  patch = generated;
  return true;
}
