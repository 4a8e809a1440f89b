// KorDMModify: registration of object sets, the objects of each role in
// versioned data, picks, topology managers and global modeller kept in step,
// and the notifications.
#include "KorDMModify.h"

#include <algorithm>
#include <cmath>

#include "Kor3d.h"
#include "KorAssert.h"
#include "KorCMCache.h"
#include "KorDMFunc.h"
#include "KorDMModifierLinks.h"
#include "KorDMModifyInternal.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMProjBase.h"
#include "KorDMProjDiag.h"
#include "KorDMTopo.h"

namespace {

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
  // The value itself has no meaning: the constant exists so that its initializer runs and installs
  // the table.
  return true;
}();

}  // namespace

// Builds the parts and hooks them to the same journal and view. The topologies are held by plain
// pointers and ended through end_topo or delete_object, while the picks, projection steps and
// global modeller are direct members.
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
  // The global modeller works on the topology of the modelled objects; the topology of the
  // references is attached only to the reference projection.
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
    // Picks have a debug level of their own, and their view level depends on the role, so
    // sync_pick_levels sets the latter after the loop.
    pick->set_debug_level(pick_debug_level());
    pick->attach_view(view);
  }
  sync_pick_levels();
}

KorDMModify::~KorDMModify() {
  end_topo(topo_objects_);
  end_topo(topo_references_);
}

// Ends a topology and nulls the member passed in, so a second call does nothing. Without a cache
// the topology is deleted here.
void KorDMModify::end_topo(KorDMTopo*& topo) {
  if (!topo) return;
  if (!cache_) {
    // holds() is asked first because the cache may already have destroyed the topology; only while
    // the cache still holds it may the pointer be followed.
    topo->delete_object(false);
  } else if (cache_->holds(topo) && !topo->is_handed_over()) {
    // The cache destroys it once no undo step needs it, at the latest when
    // the cache ends.
    topo->delete_object(false);
  }
  topo = nullptr;
}

// The current version, or null if there is none. prepare_for_modification, undo and redo can make
// another version current, so call this again after them and do not keep the pointer.
KorDMModify::LocalData* KorDMModify::data() const {
  return static_cast<LocalData*>(versions_.current());
}

// Returns a copy, so a caller may loop over it while objects come and go. An object held in both
// roles appears twice.
KorArray<KorDMObject*> KorDMModify::objects_of_both_roles() const {
  KorArray<KorDMObject*> objects;
  if (!data()) return objects;
  for (const auto& entry : data()->objects) objects.append(entry.first);
  for (const auto& entry : data()->references) objects.append(entry.first);
  return objects;
}

// Registers the set under role 1 (modelled objects) or 2 (references) and then adds its members
// one by one. A set already known is refused whatever its type. The result tells about the set
// only: a member that object_is_added refuses does not change it.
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
  // Must come before the entry: it may make a new version current, and the set has to be entered
  // in that one so that undo finds the old state unchanged.
  prepare_for_modification(true);
  data()->sets.enter(set, type);
  // The members are copied first, so the loop below does not depend on the set's own map staying
  // as it is.
  KorArray<KorDMObject*> members;
  if (set->current_data())
    for (const auto& entry : set->current_data()->objects()) members.append(entry.first);
  for (std::size_t i = 0; i < members.size(); ++i) {
    // Only the last member asks for the update and the diagnosis, so the costly work runs once per
    // set. For three members the flags are false, false, true; an empty set asks for neither.
    const bool last = i + 1 == members.size();
    object_is_added(set, members[i], type, last, last);
  }
  return true;
}

// Mirror of add_object_set: the set leaves the registry first, then its members leave one by one.
bool KorDMModify::remove_object_set(KorDMObjectSet* set, KorDM::ObjectType type) {
  dmmodify_trace(journal_, debug_, "remove_object_set");
  if (!set || (type != 1 && type != 2) || !data()) {
    qrt_soft_assertion(kDMModifySource, kAtRemoveSetRefused);
    return false;
  }
  if (!data()->sets.contains(set)) {
    // Nothing to detach: the caller's aim holds already.
    qrt_soft_assertion(kDMModifySource, kAtModifyRemoveSetUnknown);
    return true;
  }
  prepare_for_modification(true);
  data()->sets.remove(set);
  KorArray<KorDMObject*> members;
  if (set->current_data())
    for (const auto& entry : set->current_data()->objects()) members.append(entry.first);
  for (std::size_t i = 0; i < members.size(); ++i) {
    // As when adding, only the last member triggers the update.
    const bool last = i + 1 == members.size();
    object_is_removed(set, members[i], type, last, last);
  }
  return true;
}

bool KorDMModify::has_object_set(const KorDMObjectSet* set) const {
  // The cast only fits the map's key type; the set is not changed.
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

// Enters the object in its role's map and then passes it to the diagnosis, the pick, the topology
// and the global modeller, which must all know the same objects; object_is_removed takes it out of
// them again. Type 3 holds nothing here and at most refreshes the diagnosis.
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
    // Duplicates are refused within a role only: an object already held as a reference can still
    // be added as a modelled one.
    if (!dmmodify_admits(object, 1) || data()->objects.contains(object)) {
      qrt_soft_assertion(kDMModifySource, kAtAddObjectRefused);
      return false;
    }
    // Starts the version step before the map changes; an entry made earlier would land in the old
    // version.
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
      // For a reference face in mode 2 this takes the face back out of the global modeller, and
      // its half-edges do not go in.
      if (!set_modeling_mode(object, 0)) qrt_soft_assertion(kDMModifySource, kAtAddRefFaceModeFailed);
    }
    return true;
  }
  // No object of type 3 is registered, so the diagnosis is refreshed without naming one.
  if (type == 3) {
    if (recompute_diagnosis) recompute_proj_diag(nullptr);
    return true;
  }
  return false;
}

// Picks the projection step by role. A half-edge has the role of its mother face, and an object in
// both maps counts as a modelled one. Null means that no step has to hear of it.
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
    // A recorded 0 gives way to anything, a recorded 1 only to 2. So 0 then 1 gives 1, 1 then 0
    // stays 1, and 1 then 2 gives 2.
    if (*recorded == 0 || type == 2) *recorded = type;
    return;
  }
  map.enter(object, type);
  // Reached only on the first entry in the map, so later changes leave the object at its first
  // place in the order.
  modified_order_.append(object);
}

// Passes a change to the projection, the record of modified objects, the global modeller and the
// picks. Each hears of the item it works with: the half-edges for a face in mode 2, otherwise the
// object or, for some half-edges, the mother face. It starts no version step, and it returns true
// even for an object that is not held.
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
      // Only in mode 2 are half-edges projected themselves; otherwise a changed half-edge means
      // that its whole face has to be projected again.
      step->object_is_modified(face && face->get_modeling_mode() != 2 ? face : object, type);
    } else {
      step->object_is_modified(object, type);
    }
  }
  if (data()) {
    KorDMObject* held = object;
    // A half-edge is normally not in the maps itself, so it is looked up through its mother face.
    if (!data()->objects.contains(held) && !data()->references.contains(held) && object->is_half_edge())
      held = object->get_mother_face();
    // An object held in both roles is recorded as a reference.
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
      // Null here means that the modeller knows neither the object nor its face, and the change is
      // skipped. If it is known but not as an object, it must be a reference.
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

// Finds what the global modeller has registered for an object: the object itself if known, else
// the mother face of a half-edge. The object is tried first because in mode 2 the half-edges are
// registered in place of the face.
KorDMObject* KorDMModify::modeller_object(KorDMObject* object) const {
  if (!object) return nullptr;
  if (glob_modeller_.is_object(object) || glob_modeller_.is_ref_object(object)) return object;
  KorDMObject* face = object->is_half_edge() ? object->get_mother_face() : nullptr;
  if (face && (glob_modeller_.is_object(face) || glob_modeller_.is_ref_object(face))) return face;
  return nullptr;
}

// Undoes the registration according to the face's current mode, so the mode must still be the one
// set_modeling_mode was last told of. Otherwise the wrong items would be removed and the
// registered ones would stay.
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

// Takes the object out of everything that object_is_added gave it to, and out of the record of
// modified objects. The result is the object's validity: an invalid object is removed completely,
// yet the call returns false.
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
    // An invalid object skips the test of its kind, but it must still be in the map of the given
    // role.
    const bool kind = !valid || dmmodify_admits(object, type);
    if (!kind || !held.contains(object)) {
      qrt_soft_assertion(kDMModifySource, type == 1 ? kAtRemoveObjectUnknown : kAtRemoveReferenceUnknown);
      return false;
    }
    object->delete_proj_diag();
    // May make a new version current. That is why the map is fetched again through data() for the
    // removal: held could still refer to the old version, which undo needs unchanged.
    prepare_for_modification(true);
    (type == 1 ? data()->objects : data()->references).remove(object);
    KorDMTopo* topo = type == 1 ? topo_objects_ : topo_references_;
    if (topo) topo->remove_object(object, update);
    KorDMPick& pick = type == 1 ? pick_objects_ : pick_references_;
    const bool face = object->is_face();
    // The pick has either the face or its half-edges, depending on the mode. In mode 2 the
    // half-edges go first, and the face itself is removed in either case.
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
    // A face's half-edges may have been recorded in its place, so they leave the record together
    // with it.
    KorArray<KorDMObject*> leaving{object};
    if (face)
      for (KorDMObject* half_edge : object->get_half_edges()) leaving.append(half_edge);
    for (KorDMObject* o : leaving) {
      modified_objects_.remove(o);
      modified_references_.remove(o);
      const long at = modified_order_.find(o);
      // find gives a negative position for an object that was never recorded.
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

// Called after the object's mode has changed: the new mode is read from the object and previous is
// the old one. It exchanges a face for its half-edges, or back, in the pick and the global
// modeller. Only a null object returns false; an object that is no face is reported if its mode
// differs, and one that is not held is passed over silently.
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
  // Looks at the modelled objects first, so a face held in both roles is switched as a modelled
  // one.
  const KorDM::ObjectType type = data()->objects.contains(object) ? 1 : (data()->references.contains(object) ? 2 : 0);
  if (type == 0) return true;
  KorDMPick& pick = type == 1 ? pick_objects_ : pick_references_;
  const KorArray<KorDMObject*>& face_half_edges = object->get_half_edges();
  // The pick holds the face only if picking was enabled when it was added, so the exchange depends
  // on what the pick contains. From mode 0 to 2 the face goes out and the half-edges come in; from
  // 2 to 1 it is the reverse.
  if (mode == 2 && pick.contains(object)) {
    // A face modelled through its boundary is picked through its half-edges.
    pick.remove_object(object);
    for (KorDMObject* half_edge : face_half_edges) pick.add_object(half_edge, true);
  } else if (previous == 2 && mode != 2 && !face_half_edges.empty() && pick.contains(face_half_edges[0])) {
    // Testing the first half-edge is enough for the branch, because this method enters and removes
    // them as a group.
    for (KorDMObject* half_edge : face_half_edges) pick.remove_object(half_edge);
    pick.add_object(object, true);
  } else if (mode != 2 && previous != 2) {
    // Between modes 0 and 1 the key points move between none and the surface's grid.
    pick.object_is_modified(object, 1);
  }
  if (mode == 2 || previous == 2) {
    // The registration moves between the face and its half-edges.
    const KorArray<KorDMObject*>& half_edges = object->get_half_edges();
    // For a modelled face the half-edges and the face change places: exactly one of the two forms
    // stays registered.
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
      // A reference face simply leaves in mode 2 and comes back afterwards, without its half-edges
      // being entered as references.
      glob_modeller_.remove_ref_object(object, true);
    } else {
      glob_modeller_.add_ref_object(object, true, true);
    }
  } else if (type == 1) {
    // Between modes 0 and 1 the same face stays registered, so the modeller is only told of a
    // change, with the largest type.
    glob_modeller_.object_is_modified(object, 2);
  } else {
    glob_modeller_.ref_object_is_modified(object, 2);
  }
  recompute_proj_diag(object);
  return true;
}

// Only a modelled object that the global modeller has registered itself is passed on, and only
// while there are references to follow. A face in mode 2 is registered through its half-edges and
// so is not told here. The count rises in every case but null.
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

// Loops over the live maps, not over copies, so reset_object must not add objects to this modifier
// or remove them.
void KorDMModify::reset_modify_info() {
  if (!data()) return;
  for (const auto& entry : data()->objects) entry.first->reset_object();
  for (const auto& entry : data()->references) entry.first->reset_object();
}

// For types 1 and 2 the result points into the current version: do not keep it across a
// modification, undo or redo. Null without a report means that there is no data; type 3 without a
// projection base ends in the report, like an unknown type.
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

// The view levels are refreshed on each request for type 1 or 2, so the pick handed out does not
// carry an outdated one.
KorDMPick* KorDMModify::get_pick(KorDM::ObjectType type) const {
  if (type == 1 || type == 2) sync_pick_levels();
  if (type == 1) return &pick_objects_;
  if (type == 2) return &pick_references_;
  return nullptr;
}

// Can be null even for types 1 and 2: without a cache, delete_object ends the topologies and
// clears both members.
KorDMTopo* KorDMModify::get_topo(KorDM::ObjectType type) const {
  if (type == 1) return topo_objects_;
  if (type == 2) return topo_references_;
  return nullptr;
}

// The three records are cleared together because modified_order_ lists the keys of both maps;
// clearing only some would leave them out of step. The result tells whether a version came back.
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
  // Taken before the step, because success is judged by whether another version has become
  // current.
  const KorDMData* before = versions_.current();
  // The pick contexts follow undo and redo by themselves.
  return versions_.undo_redo(code) != before;
}

// True only if the call made another version current; false means that the existing one goes on
// being used and is no error. Call it before changing data(), with true to carry the contents
// over.
bool KorDMModify::prepare_for_modification(bool keep_contents) {
  const KorDMData* before = versions_.current();
  return versions_.prepare_for_modification(keep_contents, cache_) != before;
}
// Marks the current version inactive, which makes is_valid false, but does not destroy the
// modifier. An invalid modifier is reported, and the steps still run.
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
// True without data, or when the inactive version is the only one left. While other versions
// exist, undo could still return to one of them, so the modifier must stay.
bool KorDMModify::is_physically_deletable() const {
  const KorDMData* d = versions_.current();
  return !d || (!d->is_active() && versions_.count() == 1);
}
bool KorDMModify::is_valid() const {
  return versions_.current() && versions_.current()->is_active();
}
