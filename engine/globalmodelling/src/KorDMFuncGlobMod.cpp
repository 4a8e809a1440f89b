// The global-modification function: its modes, steps and undo slots.
#include "KorDMFuncGlobMod.h"

#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorCgEntity.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMRef.h"
#include "KorDMUtils.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtGlobModDeleteInvalid = 192;
constexpr int kAtGlobModDeleteCoordSys = 196;
constexpr int kAtGlobModPrepareNoData = 230;
constexpr int kAtGlobModReloadNoData = 239;
constexpr int kAtGlobModDynamicModeSet = 256;
constexpr int kAtGlobModCoordSysModeSet = 335;
constexpr int kAtGlobModCoordSysRefused = 342;
constexpr int kAtGlobModCoordSysObjectExists = 351;
constexpr int kAtGlobModCoordSysAddRefused = 357;
constexpr int kAtGlobModCoordSysAttachRefused = 359;
constexpr int kAtGlobModCoordSysMoveRefused = 369;
constexpr int kAtGlobModCoordSysNotMode3 = 371;
constexpr int kAtGlobModFinishRemoveRefused = 382;
constexpr int kAtGlobModInitNoMode = 438;
constexpr int kAtGlobModInitEvaluation = 443;
constexpr int kAtGlobModInitInactive = 445;
constexpr int kAtGlobModDoitRefused = 462;
constexpr int kAtGlobModExitRefused = 482;
constexpr int kAtGlobModExitEvaluation = 490;

constexpr const char* kFuncGlobModSource = "kordmfuncglobmod";

}  // namespace

// ---- local data ---------------------------------------------------------------------

KorDMFuncGlobMod::LocalData::~LocalData() {
  // The slot owns only its entities. The objects and coord_sys_obj are borrowed pointers and
  // outlive it.
  for (KorCgEntity* entity : entities) delete entity;
}

// Puts the slot back to mode 0 with empty arrays. The frame object is only forgotten here, so it
// has to leave its set beforehand, as delete_object arranges. The active flag is not touched.
void KorDMFuncGlobMod::LocalData::clear() {
  application_mode = 0;
  coord_sys_obj = nullptr;
  for (KorCgEntity* entity : entities) delete entity;
  entities.clear();
  objects.clear();
  points.clear();
}

// Entities are cloned one by one because swap_in and clear delete them per slot; two slots sharing
// one would delete it twice. Object pointers are shared. Without copy_contents the copy has just
// its owner.
KorDMFuncGlobMod::LocalData* KorDMFuncGlobMod::LocalData::clone(bool copy_contents) const {
  auto* copy = new LocalData(owner_);
  if (!copy_contents) return copy;
  copy->application_mode = application_mode;
  copy->coord_sys_obj = coord_sys_obj;
  copy->objects = objects;
  copy->points = points;
  for (const KorCgEntity* entity : entities) copy->entities.append(entity ? entity->clone() : nullptr);
  return copy;
}

// ---- life cycle -----------------------------------------------------------------------

KorDMFuncGlobMod::KorDMFuncGlobMod()
    : set_(nullptr, -1, 0), current_(new LocalData(this)), versions_(current_, this, false) {}

KorDMFuncGlobMod::~KorDMFuncGlobMod() = default;

// 0 covers both an idle slot and no slot at all; 1 is the dynamic mode, 2 exchanges stored
// geometry, 3 moves a coordinate system object.
int KorDMFuncGlobMod::mode() const {
  return current_ ? current_->application_mode : 0;
}

KorDMRef* KorDMFuncGlobMod::modeller() const {
  // The function steers the modeller of the modifier it runs in.
  return const_cast<KorDMRef*>(get_glob_modeller());
}

// ---- modes ----------------------------------------------------------------------------

void KorDMFuncGlobMod::set_glob_mod_dynamic(const KorArray<KorDMObject*>& objects) {
  // A mode still set is reported, yet the new one replaces it all the same.
  if (mode() != 0) qrt_soft_assertion(kFuncGlobModSource, kAtGlobModDynamicModeSet);
  // This call may make another slot current, so current_ is tested and written only after it.
  prepare_for_modification(true);
  if (!current_) return;
  current_->application_mode = 1;
  // init calls is_modified on each entry without a null check, so the list must hold no null.
  current_->objects = objects;
}

// Takes ownership of target on every path: the caller's pointer is nulled at once, and the entity
// ends up in the slot or deleted. An index within the list replaces that pair; a negative or too
// large one appends.
bool KorDMFuncGlobMod::set_feature_design(int index, KorDMObject* object, KorCgEntity*& target, const Kor3dPoint& p1,
                                          const Kor3dPoint& p2) {
  KorCgEntity* taken = target;
  target = nullptr;
  bool refused = !object || !taken;
  if (!refused && current_) {
    // An object may be stored once, since a second pair would exchange its geometry twice in one
    // step. If it sits at 0, index 0 replaces its entity, while -1 or 1 is refused.
    const long at = current_->objects.find(object);
    refused = at >= 0 && at != index;
  }
  if (refused) {
    delete taken;
    return false;
  }
  // Refusals return before this point, so a refused call leaves the undo slots alone.
  prepare_for_modification(true);
  if (!current_) {
    delete taken;
    return false;
  }
  current_->application_mode = 2;
  if (index >= 0 && static_cast<std::size_t>(index) < current_->objects.size()) {
    const auto i = static_cast<std::size_t>(index);
    delete current_->entities[i];
    current_->objects[i] = object;
    current_->entities[i] = taken;
    // Two points belong to each pair: pair 3 uses points 6 and 7.
    current_->points[2 * i] = p1;
    current_->points[2 * i + 1] = p2;
  } else {
    current_->objects.append(object);
    current_->entities.append(taken);
    current_->points.append(p1);
    current_->points.append(p2);
  }
  return true;
}

// With start and a frame, creates the coordinate system object and enters mode 3. With start
// alone, only stores flag, which init later hands out as run_global_modeller. Without start, moves
// the existing object to the frame.
void KorDMFuncGlobMod::set_move_coord_sys(const Kor3dCoordSys* frame, bool start, KorDMControl* control, bool flag) {
  if (start) {
    init_flag_ = flag;
    if (frame) {
      if (mode() != 0) qrt_soft_assertion(kFuncGlobModSource, kAtGlobModCoordSysModeSet);
      prepare_for_modification(true);
      if (!current_) return;
      const KorDMModify* modifier = get_modifier();
      const auto* references = modifier ? modifier->get_objects(2) : nullptr;
      // The new object is to become the modifier's set 2, so a set 2 that already has members
      // refuses the start; an empty one does not.
      if (!modifier || !control || (references && !references->empty())) {
        qrt_soft_assertion(kFuncGlobModSource, kAtGlobModCoordSysRefused);
        current_->application_mode = 0;
        return;
      }
      current_->application_mode = 3;
      if (current_->coord_sys_obj) qrt_soft_assertion(kFuncGlobModSource, kAtGlobModCoordSysObjectExists);
      KorCgEntity* entity = new KorDMCoordSys(*frame);
      auto* object = new KorDMObject(entity, modifier->get_cache());
      current_->coord_sys_obj = object;
      // A refused add is reported but the object stays in the slot; finish_move_coord_sys and
      // delete_object can end an object that the set does not hold.
      if (!set_.add_object(object, true, false)) qrt_soft_assertion(kFuncGlobModSource, kAtGlobModCoordSysAddRefused);
      if (!set_.attach_to_modifier(const_cast<KorDMModify*>(modifier), 2))
        qrt_soft_assertion(kFuncGlobModSource, kAtGlobModCoordSysAttachRefused);
    }
  } else {
    KorDMObject* object = current_ ? current_->coord_sys_obj : nullptr;
    KorDMCoordSys* entity = nullptr;
    // The working entity is fetched only once preparation has succeeded. A null frame, no object,
    // a refusal and an entity of another type all end in the same report below.
    if (frame && object && object->prepare_for_geometry_modification())
      entity = dynamic_cast<KorDMCoordSys*>(object->get_working_entity());
    if (entity)
      entity->set_coord_sys(*frame);
    else
      qrt_soft_assertion(kFuncGlobModSource, kAtGlobModCoordSysMoveRefused);
  }
  // Also catches a start without a frame outside mode 3; flag has been stored by then.
  if (mode() != 3) qrt_soft_assertion(kFuncGlobModSource, kAtGlobModCoordSysNotMode3);
}

void KorDMFuncGlobMod::finish_move_coord_sys() {
  prepare_for_modification(true);
  if (!current_) return;
  current_->application_mode = 0;
  KorDMObject* object = current_->coord_sys_obj;
  // The slot lets go of the pointer before the removal, which can end the object.
  current_->coord_sys_obj = nullptr;
  if (!object) return;
  // Leaving its only set ends the object; one the set does not hold is
  // ended here.
  if (!set_.remove_object(object, true, false)) {
    qrt_soft_assertion(kFuncGlobModSource, kAtGlobModFinishRemoveRefused);
    object->delete_object(false);
  }
}

// moved is true as soon as a valid object exists in mode 3, even if its frame has not changed yet.
// The result then refers to a member that the next such call overwrites, so copy it to keep it.
const Kor3dCoordSys& KorDMFuncGlobMod::get_coord_sys(bool& moved) const {
  const KorDMObject* object = current_ ? current_->coord_sys_obj : nullptr;
  moved = mode() == 3 && object && object->is_valid();
  if (!moved) return coord_sys_;
  moved_coord_sys_ = object->get_coord_sys(true);
  return moved_coord_sys_;
}

// ---- steps ------------------------------------------------------------------------------

bool KorDMFuncGlobMod::init(bool& run_global_modeller, bool& references) {
  // Both outputs and active_ are set ahead of the early return, so a failed init leaves defined
  // values and doit and exit return false.
  run_global_modeller = true;
  references = true;
  active_ = false;
  if (!get_modifier() || !current_) return false;
  switch (current_->application_mode) {
    case 1:
    case 2:
      // An empty list makes init fail with the inactive report.
      active_ = !current_->objects.empty();
      for (KorDMObject* object : current_->objects) object->is_modified(0, false);
      break;
    case 3:
      // Only mode 3 lets the caller of set_move_coord_sys decide whether the global modeller runs.
      run_global_modeller = init_flag_;
      active_ = true;
      if (current_->coord_sys_obj) current_->coord_sys_obj->is_modified(0, false);
      break;
    default:
      qrt_soft_assertion(kFuncGlobModSource, kAtGlobModInitNoMode);
      break;
  }
  if (current_->application_mode == 2) {
    // Evaluation is switched off for these objects here and on again in exit, so the two steps
    // belong together.
    KorDMRef* ref = modeller();
    for (KorDMObject* object : current_->objects)
      if (!ref || !ref->set_evaluation(object, false)) qrt_soft_assertion(kFuncGlobModSource, kAtGlobModInitEvaluation);
  }
  // In mode 0 this is the second report, after the one for the missing mode.
  if (!active_) qrt_soft_assertion(kFuncGlobModSource, kAtGlobModInitInactive);
  return active_;
}

// Exchanges the object's geometry with the stored entity, keeping a clone of the former in the
// slot. If the object has A and the slot B, doit leaves B in the object and A in the slot, and the
// swap in exit turns them back.
void KorDMFuncGlobMod::swap_in(std::size_t i, int report_at) {
  KorDMObject* object = current_->objects[i];
  // A reference to the pointer, so that the changes below reach the slot itself.
  KorCgEntity*& stored = current_->entities[i];
  const KorCgEntity* present = object ? object->get_working_entity() : nullptr;
  if (!present || !stored) {
    qrt_soft_assertion(kFuncGlobModSource, report_at);
    return;
  }
  KorCgEntity* before = present->clone();
  adjust_parameter_range(before, stored);
  // stored is tested again because the range adjustment can leave it null.
  if (!stored || object->update_geometry(stored, false) == KorDMGeometry::Refused) {
    qrt_soft_assertion(kFuncGlobModSource, report_at);
    // The stored entity stays for the next swap; the object keeps its geometry.
    if (!stored)
      stored = before;
    else
      delete before;
    return;
  }
  delete stored;
  stored = before;
}

// Modes 1 and 3 have no work in this step; the result is what init found.
bool KorDMFuncGlobMod::doit(bool) {
  if (current_ && current_->application_mode == 2)
    for (std::size_t i = 0; i < current_->objects.size(); ++i) swap_in(i, kAtGlobModDoitRefused);
  return active_;
}

// Mode 2 stays set with its pairs, ready for another init. Mode 1 falls back to 0, so each dynamic
// run needs its own set_glob_mod_dynamic. Mode 3 lasts until finish_move_coord_sys.
bool KorDMFuncGlobMod::exit() {
  if (!current_) return active_;
  if (current_->application_mode == 2) {
    KorDMRef* ref = modeller();
    for (std::size_t i = 0; i < current_->objects.size(); ++i) {
      swap_in(i, kAtGlobModExitRefused);
      KorDMObject* object = current_->objects[i];
      // swap_in has already reported the null object.
      if (!object) continue;
      object->is_modified(2, false);
      if (!ref || !ref->set_evaluation(object, true)) qrt_soft_assertion(kFuncGlobModSource, kAtGlobModExitEvaluation);
    }
  } else if (current_->application_mode == 1) {
    prepare_for_modification(true);
    if (current_) current_->application_mode = 0;
  }
  return active_;
}

// ---- undo slots -------------------------------------------------------------------------

bool KorDMFuncGlobMod::prepare_for_modification(bool keep_contents) {
  KorDMFunc::prepare_for_modification(keep_contents);
  const KorDMData* before = current_;
  current_ = static_cast<LocalData*>(versions_.prepare_for_modification(keep_contents, get_cache()));
  if (!current_) qrt_soft_assertion(kFuncGlobModSource, kAtGlobModPrepareNoData);
  // True means that another slot became current, not that the call succeeded; callers here test
  // current_ instead.
  return current_ != before;
}

bool KorDMFuncGlobMod::reload_current_data() {
  KorDMFunc::reload_current_data();
  current_ = static_cast<LocalData*>(versions_.current());
  if (!current_) qrt_soft_assertion(kFuncGlobModSource, kAtGlobModReloadNoData);
  return current_ != nullptr;
}

bool KorDMFuncGlobMod::enable_undo(int code, int depth) {
  const bool base = KorDMFunc::enable_undo(code, depth);
  current_ = static_cast<LocalData*>(versions_.enable_undo(code, depth));
  // The set follows with the same code and depth, so that its membership and the slot's
  // coord_sys_obj go through undo together.
  set_.enable_undo(code, depth);
  return base && current_ != nullptr;
}

bool KorDMFuncGlobMod::undo_redo(int code) {
  const KorDMData* before = current_;
  KorDMFunc::undo_redo(code);
  current_ = static_cast<LocalData*>(versions_.undo_redo(code));
  set_.undo_redo(code);
  // False if the same slot stays current, whatever the base class or the set did.
  return current_ && current_ != before;
}

// Ends the coordinate system object first, while the slot still points to it, then empties the
// slot and marks it inactive.
void KorDMFuncGlobMod::delete_object() {
  if (!is_valid()) qrt_soft_assertion(kFuncGlobModSource, kAtGlobModDeleteInvalid);
  if (current_ && current_->coord_sys_obj) {
    KorDMObject* object = current_->coord_sys_obj;
    if (!set_.remove_object(object, true, false)) {
      qrt_soft_assertion(kFuncGlobModSource, kAtGlobModDeleteCoordSys);
      object->delete_object(false);
    }
  }
  KorDMFunc::delete_object();
  prepare_for_modification(false);
  if (!current_) return;
  current_->clear();
  // is_valid reads this flag, so an undo that brings back an active slot makes the function valid
  // again.
  current_->set_active(false);
}

// More than one slot means that undo could still return to another state, so the function has to
// stay until a single inactive slot is left.
bool KorDMFuncGlobMod::is_physically_deletable() const {
  return KorDMFunc::is_physically_deletable() && (!current_ || (!current_->is_active() && versions_.count() == 1));
}

bool KorDMFuncGlobMod::is_valid() const {
  return current_ && current_->is_active();
}
