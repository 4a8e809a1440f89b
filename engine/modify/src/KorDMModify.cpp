// KorDMModify (first cut): registration of object sets, the objects of each
// role in versioned data, the two topology managers and the notifications.
#include "KorDMModify.h"

#include "Kor3d.h"
#include "KorAssert.h"
#include "KorCMCache.h"
#include "KorDMFunc.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMProjBase.h"
#include "KorDMTopo.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtAddSetRefused = 439;
constexpr int kAtModifyAddSetKnown = 478;
constexpr int kAtRemoveSetRefused = 494;
constexpr int kAtAddObjectRefused = 566;
constexpr int kAtAddReferenceRefused = 600;
constexpr int kAtRemoveObjectUnknown = 671;
constexpr int kAtRemoveReferenceUnknown = 711;
constexpr int kAtModeNotFace = 952;
constexpr int kAtObjectsBadType = 969;
constexpr int kAtNoStaticFunction = 1435;

constexpr const char* kDMModifySource = "kordmmodify";

}  // namespace

class KorDMModify::LocalData : public KorDMData {
 public:
  LocalData* clone(bool copy_contents) const override {
    auto* copy = new LocalData();
    if (copy_contents) {
      copy->sets = sets;
      copy->objects = objects;
      copy->references = references;
    }
    return copy;
  }
  KorScHashMap<KorDMObjectSet*, KorDM::ObjectType> sets;
  KorScHashMap<KorDMObject*, void*> objects;
  KorScHashMap<KorDMObject*, void*> references;
};

KorDMModify::KorDMModify(KorDMProjBase* proj_base, KorJournal* journal, KorDiDraw* view, KorCMCache* cache)
    : proj_base_(proj_base),
      journal_(journal),
      view_(view),
      cache_(cache),
      versions_(new LocalData(), this, false),
      topo_objects_(new KorDMTopo(14, cache)),
      topo_references_(new KorDMTopo(14, cache)) {}

KorDMModify::~KorDMModify() {
  // Deferred under a cache (the cache destroys them), at once without one.
  topo_objects_->delete_object(false);
  topo_references_->delete_object(false);
}

KorDMModify::LocalData* KorDMModify::data() const {
  return static_cast<LocalData*>(versions_.current());
}

bool KorDMModify::add_object_set(KorDMObjectSet* set, KorDM::ObjectType type) {
  if (!set || (type != 1 && type != 2) || !data()) {
    qrt_soft_assertion(kDMModifySource, kAtAddSetRefused);
    return false;
  }
  if (data()->sets.contains(set)) {
    qrt_soft_assertion(kDMModifySource, kAtModifyAddSetKnown);
    return false;
  }
  prepare_for_modification(true);
  data()->sets.enter(set, type);
  KorArray<KorDMObject*> members;
  if (set->current_data())
    for (const auto& entry : set->current_data()->objects()) members.append(entry.first);
  for (std::size_t i = 0; i < members.size(); ++i) {
    const bool last = i + 1 == members.size();
    object_is_added(set, members[i], type, last, last);
  }
  return true;
}

bool KorDMModify::remove_object_set(KorDMObjectSet* set, KorDM::ObjectType type) {
  if (!set || (type != 1 && type != 2) || !data() || !data()->sets.contains(set)) {
    qrt_soft_assertion(kDMModifySource, kAtRemoveSetRefused);
    return false;
  }
  prepare_for_modification(true);
  data()->sets.remove(set);
  if (set->current_data())
    for (const auto& entry : set->current_data()->objects()) object_is_removed(set, entry.first, type, true, false);
  return true;
}

bool KorDMModify::has_object_set(const KorDMObjectSet* set) const {
  return data() && data()->sets.contains(const_cast<KorDMObjectSet*>(set));
}

bool KorDMModify::object_is_added(KorDMObjectSet* set, KorDMObject* object, KorDM::ObjectType type, bool update,
                                  bool recompute_diagnosis) {
  (void)set;
  if (!object || !data()) return false;
  if (type == 1) {
    if (!(object->is_gen_curve() || object->is_gen_surface()) || data()->objects.contains(object)) {
      qrt_soft_assertion(kDMModifySource, kAtAddObjectRefused);
      return false;
    }
    prepare_for_modification(true);
    data()->objects.enter(object, nullptr);
    if (recompute_diagnosis) object->get_proj_diag();
    topo_objects_->add_object(object, update);
    if (object->is_face()) {
      object->set_parameter_face_topo(topo_parameter_);
      set_modeling_mode(object, 0);
    }
    return true;
  }
  if (type == 2) {
    if (!(object->is_gen_curve() || object->is_gen_surface() || object->is_coord_sys()) ||
        data()->references.contains(object)) {
      qrt_soft_assertion(kDMModifySource, kAtAddReferenceRefused);
      return false;
    }
    prepare_for_modification(true);
    data()->references.enter(object, nullptr);
    if (recompute_diagnosis) object->get_proj_diag();
    topo_references_->add_object(object, update);
    return true;
  }
  if (type == 3) {
    if (recompute_diagnosis) object->get_proj_diag();
    return true;
  }
  return false;
}

bool KorDMModify::object_is_modified(KorDMObjectSet* set, KorDMObject* object, KorDM::ModificationType type,
                                     bool recompute_diagnosis) {
  (void)set;
  (void)type;
  if (!object) return false;
  ++n_modified_;
  if (data()) {
    KorDMObject* held = object;
    if (!data()->objects.contains(held) && !data()->references.contains(held) && object->is_half_edge())
      held = object->get_mother_face();
    if (held && data()->objects.contains(held) && !modified_objects_.contains(held)) {
      modified_objects_.enter(held, nullptr);
      modified_order_.append(held);
    } else if (held && data()->references.contains(held) && !modified_references_.contains(held)) {
      modified_references_.enter(held, nullptr);
      modified_order_.append(held);
    }
  }
  if (recompute_diagnosis) object->get_proj_diag();
  return true;
}

bool KorDMModify::object_is_removed(KorDMObjectSet* set, KorDMObject* object, KorDM::ObjectType type, bool update,
                                    bool recompute_diagnosis) {
  (void)set;
  (void)recompute_diagnosis;
  if (!object || !data()) return false;
  if (type == 1 || type == 2) {
    KorScHashMap<KorDMObject*, void*>& held = type == 1 ? data()->objects : data()->references;
    if (!held.contains(object)) {
      qrt_soft_assertion(kDMModifySource, type == 1 ? kAtRemoveObjectUnknown : kAtRemoveReferenceUnknown);
      return false;
    }
    object->delete_proj_diag();
    prepare_for_modification(true);
    (type == 1 ? data()->objects : data()->references).remove(object);
    modified_objects_.remove(object);
    modified_references_.remove(object);
    const long at = modified_order_.find(object);
    if (at >= 0) modified_order_.remove(static_cast<std::size_t>(at));
    (type == 1 ? topo_objects_ : topo_references_)->remove_object(object, update);
    return true;
  }
  return type == 3;
}

bool KorDMModify::set_modeling_mode(KorDMObject* object, KorDM::ModelMode previous) {
  if (!object) return false;
  ++n_modes_;
  if (previous == object->get_modeling_mode()) return true;
  if (!object->is_face()) qrt_soft_assertion(kDMModifySource, kAtModeNotFace);
  return true;
}

bool KorDMModify::set_property(KorDMObject* object) {
  if (!object) return false;
  ++n_properties_;
  return true;
}

const KorScHashMap<KorDMObject*, void*>* KorDMModify::get_objects(KorDM::ObjectType type) const {
  if (type == 1) return data() ? &data()->objects : nullptr;
  if (type == 2) return data() ? &data()->references : nullptr;
  if (type == 3) return proj_base_ ? proj_base_->get_proj_objects() : nullptr;
  qrt_soft_assertion(kDMModifySource, kAtObjectsBadType);
  return nullptr;
}

KorDMTopo* KorDMModify::get_topo(KorDM::ObjectType type) const {
  if (type == 1) return topo_objects_;
  if (type == 2) return topo_references_;
  return nullptr;
}

bool KorDMModify::enable_undo(int code, int depth) {
  return versions_.enable_undo(code, depth) != nullptr;
}
bool KorDMModify::undo_redo(int code) {
  const KorDMData* before = versions_.current();
  return versions_.undo_redo(code) != before;
}
bool KorDMModify::prepare_for_modification(bool keep_contents) {
  const KorDMData* before = versions_.current();
  return versions_.prepare_for_modification(keep_contents, cache_) != before;
}
void KorDMModify::delete_object() {
  prepare_for_modification(false);
  if (versions_.current()) versions_.current()->set_active(false);
}
bool KorDMModify::is_physically_deletable() const {
  const KorDMData* d = versions_.current();
  return !d || (!d->is_active() && versions_.count() == 1);
}
bool KorDMModify::is_valid() const {
  return versions_.current() && versions_.current()->is_active();
}

// ---- display, journal and levels ---------------------------------------------------------------

void KorDMModify::attach_journal(KorJournal* journal) {
  print_string(journal_, debug_, "in: KorDMModify::attach_journal", 1);
  journal_ = journal;
}

void KorDMModify::attach_view(KorDiDraw* view) {
  print_string(journal_, debug_, "in: KorDMModify::attach_view", 1);
  view_ = view;
}

void KorDMModify::set_view_level(KorDM::ViewLevel level) {
  print_string(journal_, debug_, "in: KorDMModify::set_view_level", 1);
  if (level == view_level_) return;
  view_level_ = level;
  if (!data()) return;
  for (const auto& entry : data()->objects) entry.first->set_view_level(level);
  for (const auto& entry : data()->references) entry.first->set_view_level(level);
}

void KorDMModify::set_debug_level(KorDebug level) {
  print_string(journal_, debug_, "in: KorDMModify::set_debug_level", 1);
  debug_ = level;
}

// ---- modelling functions ------------------------------------------------------------------------

void KorDMModify::attach_static_function(KorDMFunc* function) {
  static_function_ = function;
  if (function) function->attach_modifier(this);
}

bool KorDMModify::apply_static_function(const Kor3dDirection& direction, KorDMOutput& output) {
  (void)direction;  // the drag direction of dynamic steps; a static step does not use it
  if (!static_function_) {
    qrt_soft_assertion(kDMModifySource, kAtNoStaticFunction);
    return false;
  }
  KorDMFunc* previous = current_function_;
  current_function_ = static_function_;
  output.reset();
  modified_objects_.clear();
  modified_references_.clear();
  modified_order_.clear();
  bool run_global_modeller = false;
  bool references = false;
  bool done = current_function_->init(run_global_modeller, references);
  if (done) {
    run_global_modeller = run_global_modeller && gm_active_;
    current_function_->draw();
    done = current_function_->doit(references) && current_function_->exit();
  }
  // Objects to modify first, then references, each in the order they changed.
  for (KorDMObject* object : modified_order_)
    if (modified_objects_.contains(object)) output.objects.append(object);
  for (KorDMObject* object : modified_order_)
    if (modified_references_.contains(object)) output.objects.append(object);
  current_function_ = previous;
  return done;
}

// ---- projection settings ---------------------------------------------------------------------------

namespace {

bool only_coordinate_system(const KorScHashMap<KorDMObject*, void*>* objects) {
  if (!objects || objects->size() != 1) return false;
  for (const auto& entry : *objects) return entry.first->is_coord_sys();
  return false;
}

}  // namespace

bool KorDMModify::project_geometry() const {
  if (!proj_control_.projection_on) return false;
  if (only_coordinate_system(get_objects(3))) return true;
  if (proj_control_.automatic_choice) return data() && !data()->objects.empty();
  return proj_control_.geometry_flag;
}

bool KorDMModify::project_reference() const {
  if (!proj_control_.projection_on) return false;
  if (only_coordinate_system(get_objects(3))) return true;
  if (proj_control_.automatic_choice) return data() && data()->objects.empty() && !data()->references.empty();
  return proj_control_.reference_flag;
}
