// KorDMModify (first cut): registration of object sets, the objects of each
// role in versioned data, the two topology managers, the notifications (also
// to the global modeller), the runs of the modelling functions with the
// global modeller and the projection steps, and the projection diagnoses of
// the objects.
#include "KorDMModify.h"

#include "Kor3d.h"
#include "KorAssert.h"
#include "KorCMCache.h"
#include "KorDMFunc.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMProjBase.h"
#include "KorDMProjDiag.h"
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
constexpr int kAtNoDynamicFunction = 1470;
constexpr int kAtFunctionInitFailed = 1480;
constexpr int kAtDoitWithoutRun = 1490;
constexpr int kAtExitWithoutRun = 1500;
constexpr int kAtFunctionExitFailed = 1510;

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
      topo_references_(new KorDMTopo(14, cache)),
      pick_objects_(cache),
      pick_references_(cache),
      proj_geometry_(proj_base),
      proj_reference_(proj_base) {
  proj_geometry_.attach_topo(topo_objects_);
  proj_reference_.attach_topo(topo_references_);
  proj_geometry_.attach_view(view);
  proj_reference_.attach_view(view);
  glob_modeller_.attach_topo(topo_objects_);
  glob_modeller_.attach_journal(journal);
  glob_modeller_.attach_view(view);
  glob_modeller_.set_view_level(view_level_);
}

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
    if (pick_enabled_) pick_objects_.add_object(object, update);
    glob_modeller_.add_object(object, update);
    if (object->is_face()) {
      object->set_parameter_face_topo(topo_parameter_);
      // A face modelled through its half-edges hands them to the modeller.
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
    if (pick_enabled_) pick_references_.add_object(object, update);
    glob_modeller_.add_ref_object(object, update, true);
    if (object->is_face()) set_modeling_mode(object, 0);
    return true;
  }
  if (type == 3) {
    if (recompute_diagnosis) object->get_proj_diag();
    return true;
  }
  return false;
}

KorDMProj* KorDMModify::step_of(KorDMObject* object) {
  if (!data() || !object) return nullptr;
  KorDMObject* held = object->is_half_edge() ? object->get_mother_face() : object;
  if (!held) return nullptr;
  if (data()->objects.contains(held)) return &proj_geometry_;
  if (data()->references.contains(held)) return &proj_reference_;
  return nullptr;
}

bool KorDMModify::object_is_modified(KorDMObjectSet* set, KorDMObject* object, KorDM::ModificationType type,
                                     bool recompute_diagnosis) {
  (void)set;
  if (!object) return false;
  ++n_modified_;
  if (KorDMProj* step = step_of(object)) {
    if (object->is_face() && object->get_modeling_mode() == 2) {
      // A face modelled through its boundary: its half-edges are projected.
      for (KorDMObject* half_edge : object->get_half_edges()) step->object_is_modified(half_edge, type);
    } else if (object->is_half_edge()) {
      KorDMObject* face = object->get_mother_face();
      step->object_is_modified(face && face->get_modeling_mode() != 2 ? face : object, type);
    } else {
      step->object_is_modified(object, type);
    }
  }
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
  if (data()) {
    // The global modeller hears of the objects it holds: the half-edges of
    // a face modelled through them, else the object (a half-edge as its face).
    KorArray<KorDMObject*> told;
    if (object->is_face() && object->get_modeling_mode() == 2)
      for (KorDMObject* half_edge : object->get_half_edges()) told.append(half_edge);
    else
      told.append(object);
    for (KorDMObject* o : told) {
      KorDMObject* held = modeller_object(o);
      if (held && glob_modeller_.is_object(held))
        glob_modeller_.object_is_modified(held, type);
      else if (held)
        glob_modeller_.ref_object_is_modified(held, type);
    }
  }
  // The pick contexts rebuild what they know of the object at their next pick.
  for (KorDMPick* pick : {&pick_objects_, &pick_references_}) {
    if (object->is_face() && object->get_modeling_mode() == 2) {
      for (KorDMObject* half_edge : object->get_half_edges()) pick->object_is_modified(half_edge, type);
    } else {
      pick->object_is_modified(object, type);
    }
  }
  if (recompute_diagnosis) object->get_proj_diag();
  return true;
}

KorDMObject* KorDMModify::modeller_object(KorDMObject* object) const {
  if (!object) return nullptr;
  if (glob_modeller_.is_object(object) || glob_modeller_.is_ref_object(object)) return object;
  KorDMObject* face = object->is_half_edge() ? object->get_mother_face() : nullptr;
  if (face && (glob_modeller_.is_object(face) || glob_modeller_.is_ref_object(face))) return face;
  return nullptr;
}

void KorDMModify::remove_face_from_modeller(KorDMObject* face, KorDM::ObjectType type) {
  const bool through_half_edges = face->get_modeling_mode() == 2;
  if (type == 1 && through_half_edges) {
    for (KorDMObject* half_edge : face->get_half_edges()) glob_modeller_.remove_object(half_edge, true);
  } else if (type == 1) {
    glob_modeller_.remove_object(face, true);
  } else if (!through_half_edges) {
    // A reference face modelled through its half-edges is no reference of
    // the modeller.
    glob_modeller_.remove_ref_object(face, true);
  }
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
    KorDMPick& pick = type == 1 ? pick_objects_ : pick_references_;
    pick.remove_object(object);
    if (object->is_face())
      for (KorDMObject* half_edge : object->get_half_edges()) pick.remove_object(half_edge);
    if (object->is_face()) {
      remove_face_from_modeller(object, type);
    } else if (type == 1) {
      glob_modeller_.remove_object(object, update);
    } else {
      glob_modeller_.remove_ref_object(object, update);
    }
    return true;
  }
  return type == 3;
}

bool KorDMModify::set_modeling_mode(KorDMObject* object, KorDM::ModelMode previous) {
  if (!object) return false;
  ++n_modes_;
  const KorDM::ModelMode mode = object->get_modeling_mode();
  if (previous == mode) return true;
  if (!object->is_face()) {
    qrt_soft_assertion(kDMModifySource, kAtModeNotFace);
    return true;
  }
  if (!data()) return true;
  const KorDM::ObjectType type = data()->objects.contains(object) ? 1 : (data()->references.contains(object) ? 2 : 0);
  if (type == 0) return true;
  KorDMPick& pick = type == 1 ? pick_objects_ : pick_references_;
  const KorArray<KorDMObject*>& face_half_edges = object->get_half_edges();
  if (mode == 2 && pick.contains(object)) {
    // A face modelled through its boundary is picked through its half-edges.
    pick.remove_object(object);
    for (KorDMObject* half_edge : face_half_edges) pick.add_object(half_edge, true);
  } else if (previous == 2 && mode != 2 && !face_half_edges.empty() && pick.contains(face_half_edges[0])) {
    for (KorDMObject* half_edge : face_half_edges) pick.remove_object(half_edge);
    pick.add_object(object, true);
  } else if (mode != 2 && previous != 2) {
    // Between modes 0 and 1 the key points move between none and the surface's grid.
    pick.object_is_modified(object, 1);
  }
  if (mode == 2 || previous == 2) {
    // The registration moves between the face and its half-edges.
    const KorArray<KorDMObject*>& half_edges = object->get_half_edges();
    if (type == 1) {
      for (KorDMObject* half_edge : half_edges)
        if (mode == 2)
          glob_modeller_.add_object(half_edge, true);
        else
          glob_modeller_.remove_object(half_edge, true);
      if (mode == 2)
        glob_modeller_.remove_object(object, true);
      else
        glob_modeller_.add_object(object, true);
    } else if (mode == 2) {
      glob_modeller_.remove_ref_object(object, true);
    } else {
      glob_modeller_.add_ref_object(object, true, true);
    }
  } else if (type == 1) {
    glob_modeller_.object_is_modified(object, 2);
  } else {
    glob_modeller_.ref_object_is_modified(object, 2);
  }
  return true;
}

bool KorDMModify::set_property(KorDMObject* object) {
  if (!object) return false;
  ++n_properties_;
  // The property decides how the object follows its references.
  if (data() && data()->objects.contains(object) && !data()->references.empty() && glob_modeller_.is_object(object))
    glob_modeller_.object_is_modified(object, 2);
  return true;
}

const KorScHashMap<KorDMObject*, void*>* KorDMModify::get_objects(KorDM::ObjectType type) const {
  if (type == 1) return data() ? &data()->objects : nullptr;
  if (type == 2) return data() ? &data()->references : nullptr;
  if (type == 3) return proj_base_ ? proj_base_->get_proj_objects() : nullptr;
  qrt_soft_assertion(kDMModifySource, kAtObjectsBadType);
  return nullptr;
}

KorDMPick* KorDMModify::get_pick(KorDM::ObjectType type) const {
  if (type == 1) return &pick_objects_;
  if (type == 2) return &pick_references_;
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
  // The pick contexts follow undo and redo by themselves.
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
  proj_geometry_.attach_journal(journal);
  proj_reference_.attach_journal(journal);
  glob_modeller_.attach_journal(journal);
}

void KorDMModify::attach_view(KorDiDraw* view) {
  print_string(journal_, debug_, "in: KorDMModify::attach_view", 1);
  view_ = view;
  proj_geometry_.attach_view(view);
  proj_reference_.attach_view(view);
  glob_modeller_.attach_view(view);
}

void KorDMModify::set_view_level(KorDM::ViewLevel level) {
  print_string(journal_, debug_, "in: KorDMModify::set_view_level", 1);
  if (level == view_level_) return;
  view_level_ = level;
  proj_geometry_.set_view_level(level);
  proj_reference_.set_view_level(level);
  glob_modeller_.set_view_level(level);
  if (!data()) return;
  for (const auto& entry : data()->objects) entry.first->set_view_level(level);
  for (const auto& entry : data()->references) entry.first->set_view_level(level);
}

void KorDMModify::set_debug_level(KorDebug level) {
  print_string(journal_, debug_, "in: KorDMModify::set_debug_level", 1);
  debug_ = level;
  proj_geometry_.set_debug_level(level);
  proj_reference_.set_debug_level(level);
  glob_modeller_.set_debug_level(level);
}

// ---- modelling functions ------------------------------------------------------------------------

void KorDMModify::attach_static_function(KorDMFunc* function) {
  static_function_ = function;
  if (function) function->attach_modifier(this);
}

void KorDMModify::attach_dynamic_function(KorDMFunc* function) {
  dynamic_function_ = function;
  if (function) function->attach_modifier(this);
}

bool KorDMModify::apply_static_function(const Kor3dDirection& direction, KorDMOutput& output) {
  if (!static_function_) {
    qrt_soft_assertion(kDMModifySource, kAtNoStaticFunction);
    return false;
  }
  KorDMFunc* previous = dynamic_function_;
  dynamic_function_ = static_function_;
  bool done = apply_dynamic_function_init(direction, output);
  if (done) {
    done = apply_dynamic_function_doit(output);
    done = apply_dynamic_function_exit() && done;
  }
  dynamic_function_ = previous;
  return done;
}

bool KorDMModify::apply_dynamic_function_init(const Kor3dDirection& direction, KorDMOutput& output) {
  (void)direction;  // the drag direction; the functions of this cut take none
  if (!dynamic_function_) {
    qrt_soft_assertion(kDMModifySource, kAtNoDynamicFunction);
    return false;
  }
  output.reset();
  modified_objects_.clear();
  modified_references_.clear();
  modified_order_.clear();
  bool run_global_modeller = false;
  bool references = false;
  if (!dynamic_function_->init(run_global_modeller, references)) {
    qrt_soft_assertion(kDMModifySource, kAtFunctionInitFailed);
    return false;
  }
  current_function_ = dynamic_function_;
  run_references_ = references;
  // A run still in progress ends before the next starts.
  if (glob_modeller_.is_active()) glob_modeller_.exit();
  run_glob_modeller_ = run_global_modeller && gm_active_;
  if (run_glob_modeller_) {
    glob_modeller_.init();
  } else if (references) {
    // References changed without the modeller: relations built on them are
    // stale.
    for (const auto& entry : modified_references_)
      if (glob_modeller_.is_ref_object(entry.first)) glob_modeller_.ref_object_is_modified(entry.first, 2);
  }
  // Objects the function's init reported are collected by the steps now.
  run_geometry_step_ = project_geometry() && proj_geometry_.init();
  run_reference_step_ = project_reference() && proj_reference_.init();
  if (run_geometry_step_) proj_geometry_.compute_deviation(diag_options_);
  if (run_reference_step_) proj_reference_.compute_deviation(diag_options_);
  current_function_->draw();
  return true;
}

bool KorDMModify::apply_dynamic_function_doit(KorDMOutput& output) {
  if (!current_function_) {
    qrt_soft_assertion(kDMModifySource, kAtDoitWithoutRun);
    return false;
  }
  const bool done = current_function_->doit(run_references_);
  if (run_glob_modeller_) glob_modeller_.doit();
  if (run_geometry_step_) {
    proj_geometry_.doit(diag_options_);
    proj_geometry_.compute_deviation(diag_options_);
  }
  if (run_reference_step_) {
    proj_reference_.doit(diag_options_);
    proj_reference_.compute_deviation(diag_options_);
  }
  // Objects to modify first, then references, each in the order they changed.
  output.objects.clear();
  for (KorDMObject* object : modified_order_)
    if (modified_objects_.contains(object)) output.objects.append(object);
  for (KorDMObject* object : modified_order_)
    if (modified_references_.contains(object)) output.objects.append(object);
  return done;
}

bool KorDMModify::apply_dynamic_function_exit() {
  if (!current_function_) {
    qrt_soft_assertion(kDMModifySource, kAtExitWithoutRun);
    return false;
  }
  const bool done = current_function_->exit();
  if (!done) qrt_soft_assertion(kDMModifySource, kAtFunctionExitFailed);
  // Both steps end, so that nothing collected outlives the run.
  proj_geometry_.exit();
  proj_reference_.exit();
  if (run_glob_modeller_) glob_modeller_.exit();
  run_geometry_step_ = run_reference_step_ = run_glob_modeller_ = false;
  current_function_ = nullptr;
  return done;
}

// ---- global-modelling settings ---------------------------------------------------------------------

bool KorDMModify::set_parameter_glob_mod(const KorDMParam::GlobMod& parameter) {
  print_string(journal_, debug_, "in: KorDMModify::set_parameter_ref", 1);
  if (!glob_modeller_.set_parameter(parameter)) return false;
  gm_active_ = parameter.pick_references;
  return true;
}

void KorDMModify::get_parameter_glob_mod(KorDMParam::GlobMod& parameter) const {
  print_string(journal_, debug_, "in: KorDMModify::get_parameter_ref", 1);
  glob_modeller_.get_parameter(parameter);
  parameter.pick_references = gm_active_;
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

// ---- projection diagnoses --------------------------------------------------------------------------

void KorDMModify::set_parameter_proj(const KorDMParam::ProjControl& parameter) {
  proj_control_ = parameter;
  bool recompute = false;
  bool redraw = false;
  diag_options_.copy(parameter.options, recompute, redraw);
  if (recompute) {
    recompute_proj_diag(nullptr);
  } else if (redraw && data()) {
    KorArray<KorDMObject*> objects;
    for (const auto& entry : data()->objects) objects.append(entry.first);
    for (const auto& entry : data()->references) objects.append(entry.first);
    for (KorDMObject* object : objects) redraw_proj_diag(object);
  }
}

void KorDMModify::recompute_proj_diag(KorDMObject* object) {
  if (!proj_base_) return;
  if (!object) {
    if (!data()) return;
    KorArray<KorDMObject*> objects;
    for (const auto& entry : data()->objects) objects.append(entry.first);
    for (const auto& entry : data()->references) objects.append(entry.first);
    for (KorDMObject* o : objects) recompute_proj_diag(o);
    return;
  }
  KorDMProjDiag* diagnosis = object->get_proj_diag();
  if (!diagnosis || !diagnosis->is_valid()) return;
  const KorDMProj* step = step_of(object);
  if (!step) return;
  diagnosis->set_activity(step == &proj_geometry_ ? project_geometry() : project_reference());
  proj_base_->compute_deviation(object, diag_options_);
  ++n_diag_recomputes_;
}

void KorDMModify::redraw_proj_diag(KorDMObject* object) {
  KorDMProjDiag* diagnosis = object ? object->get_proj_diag() : nullptr;
  if (!diagnosis || !diagnosis->is_valid()) return;
  diagnosis->draw(diag_options_, view_, view_level_);
  ++n_diag_redraws_;
}
