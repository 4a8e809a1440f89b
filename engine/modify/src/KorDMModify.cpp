// KorDMModify: registration of object sets, the objects of each role in
// versioned data, picks, topology managers and global modeller kept in step,
// the notifications, the function runs with their general steps, the
// settings, the projection diagnoses and the display.
#include "KorDMModify.h"

#include <algorithm>
#include <cmath>

#include "Kor3d.h"
#include "KorAssert.h"
#include "KorCMCache.h"
#include "KorDMFunc.h"
#include "KorDMModifierLinks.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMProjBase.h"
#include "KorDMProjDiag.h"
#include "KorDMTopo.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtModifyDeleteInvalid = 307;
constexpr int kAtAddSetRefused = 439;
constexpr int kAtModifyAddSetKnown = 478;
constexpr int kAtRemoveSetRefused = 494;
constexpr int kAtRemoveSetUnknown = 537;
constexpr int kAtAddNullObject = 554;
constexpr int kAtAddObjectRefused = 566;
constexpr int kAtAddFaceModeFailed = 590;
constexpr int kAtAddReferenceRefused = 600;
constexpr int kAtAddRefFaceModeFailed = 624;
constexpr int kAtRemoveNullObject = 654;
constexpr int kAtRemoveInvalidObject = 660;
constexpr int kAtRemoveObjectUnknown = 671;
constexpr int kAtRemoveReferenceUnknown = 711;
constexpr int kAtPropertyNullObject = 842;
constexpr int kAtModeNullObject = 865;
constexpr int kAtModeNotFace = 952;
constexpr int kAtObjectsBadType = 969;
constexpr int kAtNoStaticFunction = 1435;
constexpr int kAtNoDynamicFunction = 1470;
constexpr int kAtFunctionInitFailed = 1480;
constexpr int kAtInitWhileRunning = 1483;
constexpr int kAtDoitWithoutRun = 1490;
constexpr int kAtExitWithoutRun = 1500;
constexpr int kAtFunctionExitFailed = 1510;
constexpr int kAtDoitNoFunction = 1532;
constexpr int kAtFunctionDoitFailed = 1545;
constexpr int kAtExitNoFunction = 1568;
constexpr int kAtColorToleranceNoEntry = 1620;

constexpr const char* kDMModifySource = "kordmmodify";

// The links of the core and the projection to the modifier
// (KorDMModifierLinks.h), installed when the library loads.
[[maybe_unused]] const bool kModifierLinksInstalled = [] {
  kordm_modifier::Links links;
  links.get_glob_modeller = [](const KorDMModify& modifier) { return &modifier.get_glob_modeller(); };
  links.gm_is_active = [](const KorDMModify& modifier) { return &modifier.gm_is_active(); };
  links.get_journal = [](const KorDMModify& modifier) { return modifier.get_journal(); };
  links.get_debug_level = [](const KorDMModify& modifier) { return modifier.get_debug_level(); };
  links.get_view = [](const KorDMModify& modifier) { return modifier.get_view(); };
  links.get_view_level = [](const KorDMModify& modifier) { return modifier.get_view_level(); };
  links.get_cache = [](const KorDMModify& modifier) { return modifier.get_cache(); };
  links.add_object_set = [](KorDMModify& modifier, KorDMObjectSet* set, KorDM::ObjectType type) {
    return modifier.add_object_set(set, type);
  };
  links.remove_object_set = [](KorDMModify& modifier, KorDMObjectSet* set, KorDM::ObjectType type) {
    return modifier.remove_object_set(set, type);
  };
  links.object_is_added = [](KorDMModify& modifier, KorDMObjectSet* set, KorDMObject* object, KorDM::ObjectType type,
                             bool update, bool recompute_diagnosis) {
    return modifier.object_is_added(set, object, type, update, recompute_diagnosis);
  };
  links.object_is_modified = [](KorDMModify& modifier, KorDMObjectSet* set, KorDMObject* object,
                                KorDM::ModificationType type, bool recompute_diagnosis) {
    return modifier.object_is_modified(set, object, type, recompute_diagnosis);
  };
  links.object_is_removed = [](KorDMModify& modifier, KorDMObjectSet* set, KorDMObject* object, KorDM::ObjectType type,
                               bool update, bool recompute_diagnosis) {
    return modifier.object_is_removed(set, object, type, update, recompute_diagnosis);
  };
  links.set_modeling_mode = [](KorDMModify& modifier, KorDMObject* object, KorDM::ModelMode previous) {
    return modifier.set_modeling_mode(object, previous);
  };
  links.set_property = [](KorDMModify& modifier, KorDMObject* object) { return modifier.set_property(object); };
  links.get_topo = [](const KorDMModify& modifier, KorDM::ObjectType type) { return modifier.get_topo(type); };
  links.project_geometry = [](const KorDMModify& modifier) { return modifier.project_geometry(); };
  links.project_reference = [](const KorDMModify& modifier) { return modifier.project_reference(); };
  links.get_objects = [](const KorDMModify& modifier, KorDM::ObjectType type) { return modifier.get_objects(type); };
  links.recompute_proj_diag = [](KorDMModify& modifier, KorDMObject* object) { modifier.recompute_proj_diag(object); };
  kordm_modifier::install(links);
  return true;
}();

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
  for (KorDMTopo* topo : {topo_objects_, topo_references_}) {
    topo->attach_journal(journal);
    topo->set_debug_level(debug_);
    topo->attach_view(view);
    topo->set_view_level(view_level_);
  }
  glob_modeller_.attach_topo(topo_objects_);
  glob_modeller_.attach_journal(journal);
  glob_modeller_.set_debug_level(debug_);
  glob_modeller_.attach_view(view);
  glob_modeller_.set_view_level(view_level_);
  proj_geometry_.attach_topo(topo_objects_);
  proj_reference_.attach_topo(topo_references_);
  for (KorDMProj* step : {&proj_geometry_, &proj_reference_}) {
    step->attach_journal(journal);
    step->set_debug_level(debug_);
    step->attach_view(view);
    step->set_view_level(view_level_);
  }
  for (KorDMPick* pick : {&pick_objects_, &pick_references_}) {
    pick->attach_journal(journal);
    pick->set_debug_level(pick_debug_level());
    pick->attach_view(view);
  }
  sync_pick_levels();
}

KorDMModify::~KorDMModify() {
  end_topo(topo_objects_);
  end_topo(topo_references_);
}

void KorDMModify::end_topo(KorDMTopo*& topo) {
  if (!topo) return;
  if (!cache_) {
    topo->delete_object(false);
  } else if (cache_->holds(topo) && !topo->is_handed_over()) {
    // The cache destroys it once no undo step needs it, at the latest when
    // the cache ends.
    topo->delete_object(false);
  }
  topo = nullptr;
}

KorDMModify::LocalData* KorDMModify::data() const {
  return static_cast<LocalData*>(versions_.current());
}

namespace {

// The trace line of a modifier operation, at the modifier's debug level.
void dmmodify_trace(KorJournal* journal, KorDebug level, const char* method) {
  const KorString text = KorString("in: KorDMModify::") + method;
  print_string(journal, level, text, 1);
}

// The largest deviation of the diagnosis' projected samples (those beyond
// the display limit left out, as the display leaves them out), measured
// from the samples so that it does not wait for a drawing.
double dmmodify_largest_deviation(const KorDMProjDiag& diagnosis, const KorDMProjDiagOptions& options) {
  double largest = 0.0;
  for (int i = 0; i < diagnosis.get_number_points(); ++i) {
    if (!diagnosis.is_projected(i)) continue;
    const double d = std::fabs(diagnosis.get_distance(i));
    if (std::isfinite(d) && !(options.use_limit && d > options.limit)) largest = std::max(largest, d);
  }
  return largest;
}

bool dmmodify_is_surface_or_face(const KorDMObject* object) {
  return object->is_surface() || object->is_face();
}

// Whether the object still holds geometry (an entity in either slot).
bool dmmodify_holds_geometry(const KorDMObject* object) {
  return object->get_working_entity() || object->get_stored_entity();
}

}  // namespace

KorArray<KorDMObject*> KorDMModify::objects_of_both_roles() const {
  KorArray<KorDMObject*> objects;
  if (!data()) return objects;
  for (const auto& entry : data()->objects) objects.append(entry.first);
  for (const auto& entry : data()->references) objects.append(entry.first);
  return objects;
}

bool KorDMModify::add_object_set(KorDMObjectSet* set, KorDM::ObjectType type) {
  dmmodify_trace(journal_, debug_, "add_object_set");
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
  dmmodify_trace(journal_, debug_, "remove_object_set");
  if (!set || (type != 1 && type != 2) || !data()) {
    qrt_soft_assertion(kDMModifySource, kAtRemoveSetRefused);
    return false;
  }
  if (!data()->sets.contains(set)) {
    // Nothing to detach: the caller's aim holds already.
    qrt_soft_assertion(kDMModifySource, kAtRemoveSetUnknown);
    return true;
  }
  prepare_for_modification(true);
  data()->sets.remove(set);
  KorArray<KorDMObject*> members;
  if (set->current_data())
    for (const auto& entry : set->current_data()->objects()) members.append(entry.first);
  for (std::size_t i = 0; i < members.size(); ++i) {
    const bool last = i + 1 == members.size();
    object_is_removed(set, members[i], type, last, last);
  }
  return true;
}

bool KorDMModify::has_object_set(const KorDMObjectSet* set) const {
  return data() && data()->sets.contains(const_cast<KorDMObjectSet*>(set));
}

namespace {

// Kinds a modifier holds: curves, surfaces, faces and scan meshes (the move
// and scan functions work on meshes); references may also be coordinate
// systems.
bool dmmodify_admits(const KorDMObject* object, KorDM::ObjectType type) {
  return object->is_gen_curve() || object->is_gen_surface() || object->is_mesh() ||
         (type == 2 && object->is_coord_sys());
}

}  // namespace

bool KorDMModify::object_is_added(KorDMObjectSet* set, KorDMObject* object, KorDM::ObjectType type, bool update,
                                  bool recompute_diagnosis) {
  (void)set;
  dmmodify_trace(journal_, debug_, "object_is_added");
  if (!object) {
    qrt_soft_assertion(kDMModifySource, kAtAddNullObject);
    return false;
  }
  if (!data()) return false;
  if (type == 1) {
    if (!dmmodify_admits(object, 1) || data()->objects.contains(object)) {
      qrt_soft_assertion(kDMModifySource, kAtAddObjectRefused);
      return false;
    }
    prepare_for_modification(true);
    data()->objects.enter(object, nullptr);
    if (recompute_diagnosis) recompute_proj_diag(object);
    if (pick_enabled_) pick_objects_.add_object(object, update);
    if (topo_objects_) topo_objects_->add_object(object, update);
    glob_modeller_.add_object(object, update);
    if (object->is_face()) {
      object->set_parameter_face_topo(topo_parameter_);
      // A face modelled through its half-edges hands them to the pick and
      // the modeller.
      if (!set_modeling_mode(object, 0)) qrt_soft_assertion(kDMModifySource, kAtAddFaceModeFailed);
    }
    return true;
  }
  if (type == 2) {
    if (!dmmodify_admits(object, 2) || data()->references.contains(object)) {
      qrt_soft_assertion(kDMModifySource, kAtAddReferenceRefused);
      return false;
    }
    prepare_for_modification(true);
    data()->references.enter(object, nullptr);
    if (recompute_diagnosis) recompute_proj_diag(object);
    if (pick_enabled_) pick_references_.add_object(object, update);
    if (topo_references_) topo_references_->add_object(object, update);
    glob_modeller_.add_ref_object(object, update, true);
    if (object->is_face()) {
      object->set_parameter_face_topo(ref_topo_parameter_);
      if (!set_modeling_mode(object, 0)) qrt_soft_assertion(kDMModifySource, kAtAddRefFaceModeFailed);
    }
    return true;
  }
  if (type == 3) {
    if (recompute_diagnosis) recompute_proj_diag(nullptr);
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

void KorDMModify::record_modified(KorDMObject* object, KorDM::ModificationType type, bool reference) {
  KorScHashMap<KorDMObject*, KorDM::ModificationType>& map = reference ? modified_references_ : modified_objects_;
  // The larger type stays (0 < 1 < 2).
  if (KorDM::ModificationType* recorded = map.find(object)) {
    if (*recorded == 0 || type == 2) *recorded = type;
    return;
  }
  map.enter(object, type);
  modified_order_.append(object);
}

bool KorDMModify::object_is_modified(KorDMObjectSet* set, KorDMObject* object, KorDM::ModificationType type,
                                     bool recompute_diagnosis) {
  (void)set;
  dmmodify_trace(journal_, debug_, "object_is_modified");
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
    const bool reference = held && data()->references.contains(held);
    if (held && (reference || data()->objects.contains(held))) {
      if (held->is_face() && held->get_modeling_mode() == 2) {
        for (KorDMObject* half_edge : held->get_half_edges()) record_modified(half_edge, type, reference);
      } else {
        record_modified(held, type, reference);
      }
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
  if (recompute_diagnosis) recompute_proj_diag(object);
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
  dmmodify_trace(journal_, debug_, "object_is_removed");
  if (!object) {
    qrt_soft_assertion(kDMModifySource, kAtRemoveNullObject);
    return false;
  }
  if (!data()) return false;
  if (type == 1 || type == 2) {
    KorScHashMap<KorDMObject*, void*>& held = type == 1 ? data()->objects : data()->references;
    const bool valid = object->is_valid();
    // An object that is no longer valid still leaves everything that knows
    // it: a pointer left behind would outlive the object.
    if (!valid && dmmodify_holds_geometry(object)) qrt_soft_assertion(kDMModifySource, kAtRemoveInvalidObject);
    const bool kind = !valid || dmmodify_admits(object, type);
    if (!kind || !held.contains(object)) {
      qrt_soft_assertion(kDMModifySource, type == 1 ? kAtRemoveObjectUnknown : kAtRemoveReferenceUnknown);
      return false;
    }
    object->delete_proj_diag();
    prepare_for_modification(true);
    (type == 1 ? data()->objects : data()->references).remove(object);
    KorDMTopo* topo = type == 1 ? topo_objects_ : topo_references_;
    if (topo) topo->remove_object(object, update);
    KorDMPick& pick = type == 1 ? pick_objects_ : pick_references_;
    const bool face = object->is_face();
    if (face && object->get_modeling_mode() == 2)
      for (KorDMObject* half_edge : object->get_half_edges()) pick.remove_object(half_edge);
    pick.remove_object(object);
    if (face) {
      remove_face_from_modeller(object, type);
    } else if (type == 1) {
      glob_modeller_.remove_object(object, update);
    } else {
      glob_modeller_.remove_ref_object(object, update);
    }
    KorArray<KorDMObject*> leaving{object};
    if (face)
      for (KorDMObject* half_edge : object->get_half_edges()) leaving.append(half_edge);
    for (KorDMObject* o : leaving) {
      modified_objects_.remove(o);
      modified_references_.remove(o);
      const long at = modified_order_.find(o);
      if (at >= 0) modified_order_.remove(static_cast<std::size_t>(at));
    }
    return valid;
  }
  if (type == 3) {
    if (recompute_diagnosis) recompute_proj_diag(nullptr);
    return true;
  }
  return false;
}

bool KorDMModify::set_modeling_mode(KorDMObject* object, KorDM::ModelMode previous) {
  dmmodify_trace(journal_, debug_, "set_modeling_mode");
  if (!object) {
    qrt_soft_assertion(kDMModifySource, kAtModeNullObject);
    return false;
  }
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
  recompute_proj_diag(object);
  return true;
}

bool KorDMModify::set_property(KorDMObject* object) {
  dmmodify_trace(journal_, debug_, "set_property");
  if (!object) {
    qrt_soft_assertion(kDMModifySource, kAtPropertyNullObject);
    return false;
  }
  ++n_properties_;
  // The property decides how the object follows its references.
  if (data() && data()->objects.contains(object) && !data()->references.empty() && glob_modeller_.is_object(object))
    glob_modeller_.object_is_modified(object, 2);
  return true;
}

void KorDMModify::reset_modify_info() {
  if (!data()) return;
  for (const auto& entry : data()->objects) entry.first->reset_object();
  for (const auto& entry : data()->references) entry.first->reset_object();
}

const KorScHashMap<KorDMObject*, void*>* KorDMModify::get_objects(KorDM::ObjectType type) const {
  if (type == 1) return data() ? &data()->objects : nullptr;
  if (type == 2) return data() ? &data()->references : nullptr;
  if (type == 3 && proj_base_) return proj_base_->get_proj_objects();
  qrt_soft_assertion(kDMModifySource, kAtObjectsBadType);
  return nullptr;
}

void KorDMModify::sync_pick_levels() const {
  pick_objects_.set_view_level(pick_view_level(1));
  pick_references_.set_view_level(pick_view_level(2));
}

KorDMPick* KorDMModify::get_pick(KorDM::ObjectType type) const {
  if (type == 1 || type == 2) sync_pick_levels();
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
  modified_objects_.clear();
  modified_references_.clear();
  modified_order_.clear();
  return versions_.enable_undo(code, depth) != nullptr;
}
bool KorDMModify::undo_redo(int code) {
  modified_objects_.clear();
  modified_references_.clear();
  modified_order_.clear();
  const KorDMData* before = versions_.current();
  // The pick contexts follow undo and redo by themselves.
  return versions_.undo_redo(code) != before;
}

bool KorDMModify::prepare_for_modification(bool keep_contents) {
  const KorDMData* before = versions_.current();
  return versions_.prepare_for_modification(keep_contents, cache_) != before;
}
void KorDMModify::delete_object() {
  if (!is_valid()) qrt_soft_assertion(kDMModifySource, kAtModifyDeleteInvalid);
  prepare_for_modification(false);
  if (versions_.current()) versions_.current()->set_active(false);
  // Under a cache the topologies go with the step (undo brings them back
  // with this modifier's data); without one they end now.
  for (KorDMTopo** topo : {&topo_objects_, &topo_references_}) {
    if (!*topo) continue;
    if (cache_)
      (*topo)->delete_object(false);
    else
      end_topo(*topo);
  }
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
  dmmodify_trace(journal_, debug_, "attach_journal");
  journal_ = journal;
  for (KorDMTopo* topo : {topo_objects_, topo_references_})
    if (topo) topo->attach_journal(journal);
  proj_geometry_.attach_journal(journal);
  proj_reference_.attach_journal(journal);
  glob_modeller_.attach_journal(journal);
  for (KorDMPick* pick : {&pick_objects_, &pick_references_}) pick->attach_journal(journal);
}

void KorDMModify::attach_view(KorDiDraw* view) {
  dmmodify_trace(journal_, debug_, "attach_view");
  view_ = view;
  for (KorDMTopo* topo : {topo_objects_, topo_references_})
    if (topo) topo->attach_view(view);
  proj_geometry_.attach_view(view);
  proj_reference_.attach_view(view);
  glob_modeller_.attach_view(view);
  for (KorDMPick* pick : {&pick_objects_, &pick_references_}) pick->attach_view(view);
}

KorDM::ViewLevel KorDMModify::pick_view_level(KorDM::ObjectType type) const {
  if (type == 1) return gm_active_ ? 0 : view_level_;
  if (type == 2) return gm_active_ ? view_level_ : 0;
  return 0;
}

void KorDMModify::set_view_level(KorDM::ViewLevel level) {
  dmmodify_trace(journal_, debug_, "set_view_level");
  if (level == view_level_) return;
  view_level_ = level;
  if (data()) {
    for (const auto& entry : data()->objects) {
      entry.first->set_view_level(level);
      redraw_proj_diag(entry.first);
    }
    for (const auto& entry : data()->references) {
      entry.first->set_view_level(level);
      redraw_proj_diag(entry.first);
    }
  }
  if (const KorScHashMap<KorDMObject*, void*>* proj_objects = get_objects(3))
    for (const auto& entry : *proj_objects) entry.first->set_view_level(level);
  for (KorDMTopo* topo : {topo_objects_, topo_references_})
    if (topo) topo->set_view_level(level);
  glob_modeller_.set_view_level(level);
  proj_geometry_.set_view_level(level);
  proj_reference_.set_view_level(level);
  sync_pick_levels();
}

void KorDMModify::set_debug_level(KorDebug level) {
  print_string(journal_, level > debug_ ? level : debug_, "in: KorDMModify::set_debug_level", 1);
  if (level == debug_) return;
  debug_ = level;
  for (KorDMTopo* topo : {topo_objects_, topo_references_})
    if (topo) topo->set_debug_level(level);
  glob_modeller_.set_debug_level(level);
  proj_geometry_.set_debug_level(level);
  proj_reference_.set_debug_level(level);
  for (KorDMPick* pick : {&pick_objects_, &pick_references_}) pick->set_debug_level(pick_debug_level());
}

void KorDMModify::disable_pick() {
  pick_enabled_ = false;
  if (proj_base_) proj_base_->disable_pick_preparation();
}

void KorDMModify::draw() {
  for (KorDMTopo* topo : {topo_objects_, topo_references_})
    if (topo) topo->draw();
  glob_modeller_.draw();
  proj_geometry_.draw();
  proj_reference_.draw();
  // A face's topology is drawn with its first mention, as the face or as a
  // half-edge of it.
  KorScHashMap<KorDMObject*, void*> faces_met;
  auto draw_one = [&faces_met](KorDMObject* object) {
    KorDMObject* face = object->is_face() ? object : (object->is_surface_curve() ? object->get_mother_face() : nullptr);
    const bool first = face && !faces_met.contains(face);
    if (first) faces_met.enter(face, nullptr);
    object->draw(first);
  };
  for (KorDMObject* object : modified_order_)
    if (modified_objects_.contains(object)) draw_one(object);
  for (KorDMObject* object : modified_order_)
    if (modified_references_.contains(object)) draw_one(object);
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
  // All three run whatever the earlier ones answered: the function's exit
  // always comes.
  const bool started = apply_dynamic_function_init(direction, output);
  const bool stepped = apply_dynamic_function_doit(output);
  // A refused init is reported once; the exit after it is expected.
  const bool ended = exit_run(started);
  dynamic_function_ = previous;
  return started && stepped && ended;
}

void KorDMModify::fill_output(KorDMOutput& output) {
  output.objects.clear();
  output.objects.reserve(modified_objects_.size() + modified_references_.size());
  // Objects to modify first, then references, each in the order they changed.
  for (KorDMObject* object : modified_order_)
    if (modified_objects_.contains(object)) output.objects.append(object);
  for (KorDMObject* object : modified_order_)
    if (modified_references_.contains(object)) output.objects.append(object);
  if (!output.objects.empty()) draw();
}

bool KorDMModify::apply_dynamic_function_init(const Kor3dDirection& direction, KorDMOutput& output) {
  dmmodify_trace(journal_, debug_, "apply_dynamic_function_init");
  if (running_) {
    // The run in progress ends before the next starts.
    qrt_soft_assertion(kDMModifySource, kAtInitWhileRunning);
    proj_geometry_.exit();
    proj_reference_.exit();
    if (glob_modeller_.is_active()) glob_modeller_.exit();
    running_ = false;
    current_function_ = nullptr;
  }
  if (!dynamic_function_) {
    qrt_soft_assertion(kDMModifySource, kAtNoDynamicFunction);
    return false;
  }
  output.reset();
  reset_modify_info();
  modified_objects_.clear();
  modified_references_.clear();
  modified_order_.clear();
  proj_geometry_.reset();
  proj_reference_.reset();
  bool run_global_modeller = false;
  bool references = false;
  running_ = dynamic_function_->init(run_global_modeller, references);
  if (!running_) {
    qrt_soft_assertion(kDMModifySource, kAtFunctionInitFailed);
    return false;
  }
  current_function_ = dynamic_function_;
  run_references_ = references;
  // A modeller run left from elsewhere ends before the next starts.
  if (glob_modeller_.is_active()) glob_modeller_.exit();
  run_glob_modeller_ = run_global_modeller && gm_active_;
  const bool geometry = project_geometry();
  const bool reference = project_reference();
  if (proj_base_ && (geometry || reference)) {
    const KorScHashMap<KorDMObject*, void*>* proj_objects = proj_base_->get_proj_objects();
    if (proj_objects && !proj_objects->empty()) proj_base_->set_proj_direction(direction);
  }
  run_geometry_step_ = run_reference_step_ = false;
  if (references) {
    run_reference_step_ = reference && proj_reference_.init();
    if (run_reference_step_) proj_reference_.compute_deviation(diag_options_);
    if (run_glob_modeller_) {
      glob_modeller_.init();
    } else {
      // References changed without the modeller: relations built on them
      // are stale.
      for (const auto& entry : modified_references_)
        if (glob_modeller_.is_ref_object(entry.first)) glob_modeller_.ref_object_is_modified(entry.first, 2);
    }
  } else {
    run_glob_modeller_ = false;
  }
  run_geometry_step_ = geometry && proj_geometry_.init();
  if (run_geometry_step_) proj_geometry_.compute_deviation(diag_options_);
  if (!references && data() && !data()->references.empty())
    for (const auto& entry : modified_objects_)
      if (glob_modeller_.is_object(entry.first)) glob_modeller_.object_is_modified(entry.first, 2);
  fill_output(output);
  current_function_->draw();
  return true;
}

bool KorDMModify::apply_dynamic_function_doit(KorDMOutput& output) {
  dmmodify_trace(journal_, debug_, "apply_dynamic_function_doit");
  if (!running_ || !current_function_) {
    qrt_soft_assertion(kDMModifySource, kAtDoitWithoutRun);
    return false;
  }
  if (!dynamic_function_) {
    qrt_soft_assertion(kDMModifySource, kAtDoitNoFunction);
    return false;
  }
  output.reset();
  const bool done = current_function_->doit(run_references_);
  if (!done) qrt_soft_assertion(kDMModifySource, kAtFunctionDoitFailed);
  if (run_references_) {
    if (run_reference_step_) {
      proj_reference_.doit(diag_options_);
      proj_reference_.compute_deviation(diag_options_);
    }
    if (run_glob_modeller_) glob_modeller_.doit();
  }
  if (run_geometry_step_) {
    proj_geometry_.doit(diag_options_);
    proj_geometry_.compute_deviation(diag_options_);
  }
  fill_output(output);
  current_function_->draw();
  return done;
}

bool KorDMModify::apply_dynamic_function_exit() {
  return exit_run(true);
}

bool KorDMModify::exit_run(bool report_idle) {
  dmmodify_trace(journal_, debug_, "apply_dynamic_function_exit");
  const bool was_running = running_ && current_function_;
  running_ = false;
  KorDMFunc* function = current_function_ ? current_function_ : dynamic_function_;
  current_function_ = nullptr;
  if (!function) {
    qrt_soft_assertion(kDMModifySource, kAtExitNoFunction);
    return false;
  }
  if (!was_running && report_idle) qrt_soft_assertion(kDMModifySource, kAtExitWithoutRun);
  // The function's exit always comes, so that it can drop what a refused
  // init left.
  const bool done = function->exit();
  if (was_running && !done) qrt_soft_assertion(kDMModifySource, kAtFunctionExitFailed);
  // Both steps end, so that nothing collected outlives the run.
  proj_reference_.exit();
  if (run_glob_modeller_) glob_modeller_.exit();
  proj_geometry_.exit();
  run_geometry_step_ = run_reference_step_ = run_glob_modeller_ = false;
  return was_running && done;
}

// ---- global-modelling settings ---------------------------------------------------------------------

bool KorDMModify::set_parameter_glob_mod(const KorDMParam::GlobMod& parameter) {
  print_string(journal_, debug_, "in: KorDMModify::set_parameter_ref", 1);
  if (!glob_modeller_.set_parameter(parameter)) return false;
  // The pick levels follow the flag (pick_view_level).
  gm_active_ = parameter.pick_references;
  sync_pick_levels();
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
  if (only_coordinate_system(proj_base_ ? proj_base_->get_proj_objects() : nullptr)) return true;
  if (only_coordinate_system(data() ? &data()->references : nullptr)) return true;
  if (proj_control_.automatic_choice) return data() && !data()->objects.empty();
  return proj_control_.geometry_flag;
}

bool KorDMModify::project_reference() const {
  if (!proj_control_.projection_on) return false;
  if (only_coordinate_system(proj_base_ ? proj_base_->get_proj_objects() : nullptr)) return true;
  if (only_coordinate_system(data() ? &data()->references : nullptr)) return true;
  if (proj_control_.automatic_choice) return data() && data()->objects.empty() && !data()->references.empty();
  return proj_control_.reference_flag;
}

// ---- projection diagnoses --------------------------------------------------------------------------

void KorDMModify::get_parameter_proj(KorDMParam::ProjControl& parameter) const {
  print_string(journal_, debug_, "in: KorDMModify::get_parameter_proj", 1);
  parameter.diagnosis_switch = proj_control_.diagnosis_switch;
  parameter.projection_on = proj_control_.projection_on;
  parameter.geometry_flag = proj_control_.geometry_flag;
  parameter.reference_flag = proj_control_.reference_flag;
  parameter.automatic_choice = proj_control_.automatic_choice;
  parameter.options = diag_options_;
}

void KorDMModify::set_parameter_proj(const KorDMParam::ProjControl& parameter) {
  print_string(journal_, debug_, "in: KorDMModify::set_parameter_proj", 1);
  bool recompute = false;
  bool redraw = false;
  diag_options_.copy(parameter.options, recompute, redraw);
  if (parameter.diagnosis_switch != proj_control_.diagnosis_switch) recompute = true;
  const bool g0 = project_geometry();
  const bool r0 = project_reference();
  proj_control_ = parameter;
  const bool g1 = project_geometry();
  const bool r1 = project_reference();
  auto show = [](KorDMObject* object, bool on) {
    if (KorDMProjDiag* diagnosis = object->get_proj_diag()) {
      diagnosis->prepare_for_modification(true);
      diagnosis->set_activity(on);
    }
  };
  if (g1 != g0) {
    (g1 ? recompute : redraw) = true;
    if (data())
      for (const auto& entry : data()->objects) show(entry.first, g1);
  }
  if (r1 != r0) {
    (r1 ? recompute : redraw) = true;
    if (data())
      for (const auto& entry : data()->references) show(entry.first, r1);
  }
  const int type = proj_base_ ? proj_base_->get_current_projection_type() : last_projection_type_;
  if (type != last_projection_type_) {
    last_projection_type_ = type;
    recompute = true;
    // Type 1 leaves surfaces without a diagnosis display; curves and meshes
    // keep theirs.
    if (data()) {
      for (const auto& entry : data()->objects)
        if (dmmodify_is_surface_or_face(entry.first)) show(entry.first, type == 1 ? false : g1);
      for (const auto& entry : data()->references)
        if (dmmodify_is_surface_or_face(entry.first)) show(entry.first, type == 1 ? false : r1);
    }
  }
  if (recompute)
    recompute_proj_diag(nullptr);
  else if (redraw)
    draw_proj_diag(nullptr);
}

void KorDMModify::set_parameter_face_topo(KorDM::ObjectType type, const KorDMParam::Topo& parameter) {
  print_string(journal_, debug_, "in: KorDMModify::set_parameter_topo", 1);
  KorDMParam::Topo& stored = type == 1 ? topo_parameter_ : ref_topo_parameter_;
  stored = parameter;
  stored.topology_on = true;
  const KorScHashMap<KorDMObject*, void*>* objects = get_objects(type);
  if (!objects) return;
  KorArray<KorDMObject*> faces;
  for (const auto& entry : *objects)
    if (entry.first->is_face()) faces.append(entry.first);
  for (KorDMObject* face : faces) face->set_parameter_face_topo(stored);
}

void KorDMModify::recompute_proj_diag(KorDMObject* object) {
  print_string(journal_, debug_, "in: KorDMModify::recompute_proj_diag", 1);
  if (!object) {
    for (KorDMObject* o : objects_of_both_roles()) recompute_proj_diag(o);
    return;
  }
  if (!proj_base_) return;
  KorDMProjDiag* diagnosis = object->get_proj_diag();
  if (!diagnosis || !diagnosis->is_valid()) return;
  // Under projection type 1 surfaces and faces stay hidden.
  if (const KorDMProj* step = step_of(object))
    diagnosis->set_activity((step == &proj_geometry_ ? project_geometry() : project_reference()) &&
                            !(last_projection_type_ == 1 && dmmodify_is_surface_or_face(object)));
  proj_base_->compute_deviation(object, diag_options_);
  ++n_diag_recomputes_;
}

void KorDMModify::draw_proj_diag(KorDMObject* object) {
  print_string(journal_, debug_, "in: KorDMModify::draw_proj_diag", 1);
  if (object) {
    redraw_proj_diag(object);
    return;
  }
  for (KorDMObject* o : objects_of_both_roles()) redraw_proj_diag(o);
}

void KorDMModify::redraw_proj_diag(KorDMObject* object) {
  KorDMProjDiag* diagnosis = object ? object->get_proj_diag() : nullptr;
  if (!diagnosis || !diagnosis->is_valid()) return;
  diagnosis->draw(diag_options_, view_, view_level_);
  ++n_diag_redraws_;
}

bool KorDMModify::update_color_tolerance(double& tolerance) {
  print_string(journal_, debug_, "in: KorDMModify::update_color_tolerance", 1);
  recompute_proj_diag(nullptr);
  tolerance = 0.0;
  bool met = false;
  for (KorDMObject* object : objects_of_both_roles()) {
    const KorDMProjDiag* diagnosis = object->get_proj_diag();
    if (!diagnosis) continue;
    met = true;
    tolerance = std::max(tolerance, dmmodify_largest_deviation(*diagnosis, diag_options_));
  }
  if (!met) return false;
  tolerance = std::floor(tolerance * 100.0 + 0.5) / 100.0;
  if (diag_options_.values.size() < 4) {
    qrt_soft_assertion(kDMModifySource, kAtColorToleranceNoEntry);
    return false;
  }
  diag_options_.values[3] = tolerance;
  draw_proj_diag(nullptr);
  return true;
}
