// KorDMObjectSet: membership, notifications of modifiers, creators and the
// projection base, lookups and the undo slots of an object set.
#include "KorDMObjectSet.h"

#include "KorAssert.h"
#include "KorDMCreate.h"
#include "KorDMModifierLinks.h"
#include "KorDMObject.h"
#include "KorDMProjBaseLinks.h"
#include "KorDMSessionLinks.h"
#include "KorDbItemKey.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtSetDeleteInvalid = 168;
constexpr int kAtPrepareNoData = 195;
constexpr int kAtReloadNoData = 204;
constexpr int kAtAddNoControl = 286;
constexpr int kAtAddSetKnown = 294;
constexpr int kAtAddModifierKnown = 303;
constexpr int kAtAddCreaterKnown = 317;
constexpr int kAtAddProjRefused = 325;
constexpr int kAtAddRefused = 331;
constexpr int kAtRemoveSetUnknown = 349;
constexpr int kAtRemoveModifierUnknown = 361;
constexpr int kAtRemoveCreaterUnknown = 372;
constexpr int kAtRemoveProjRefused = 378;
constexpr int kAtRemoveRefused = 388;
constexpr int kAtFindNullKey = 401;
constexpr int kAtModifierMemberKnown = 451;
constexpr int kAtModifierRefused = 454;
constexpr int kAtModifierOtherType = 461;
constexpr int kAtModifierNull = 464;
constexpr int kAtModifierRemoveRefused = 476;
constexpr int kAtModifierMemberUnknown = 487;
constexpr int kAtModifierNotAttached = 493;
constexpr int kAtCreaterMemberKnown = 518;
constexpr int kAtCreaterRefused = 521;
constexpr int kAtCreaterOtherType = 528;
constexpr int kAtCreaterNull = 531;
constexpr int kAtCreaterRemoveRefused = 543;
constexpr int kAtCreaterMemberUnknown = 554;
constexpr int kAtCreaterNotAttached = 560;
constexpr int kAtModifiedNotMember = 574;
constexpr int kAtModifiedModifierRefused = 585;
constexpr int kAtModifiedCreaterRefused = 591;
constexpr int kAtModifiedWithProjBase = 595;
constexpr int kAtModifiedProjRemove = 597;
constexpr int kAtModifiedProjAdd = 598;
// Inline accessors (kordmobjectset_i).
constexpr int kAtNoModifierOfType = 116;
constexpr int kAtTypeOfUnknownModifier = 129;
constexpr int kAtNoCreaterOfType = 148;
constexpr int kAtTypeOfUnknownCreater = 161;

constexpr const char* kDMObjectSetSource = "kordmobjectset";
// The four lookups by type, get_modifier(), get_creater() and both get_object_type() overloads,
// report under this name with positions 116 to 161. The other methods of the set report under
// kDMObjectSetSource, so a position has to be read together with its source name.
constexpr const char* kDMObjectSetSourceInline = "kordmobjectset_i";

// Takes a snapshot of the keys, so that a caller can change the map inside its loop; clear()
// releases an entry on each round, which would upset a loop running over the map itself.
template <class K>
KorArray<K> keys_of(const KorScHashMap<K, KorDM::ObjectType*>& map) {
  KorArray<K> keys;
  for (const auto& entry : map) keys.append(entry.first);
  return keys;
}

}  // namespace

// The ObjectType values behind both maps belong to this slot, so they are deleted before the maps
// drop the pointers. The objects in objects_ are not owned here: they only lose their entry.
void KorDMObjectSet::LocalData::clear() {
  objects_.clear();
  for (auto& entry : modifiers_) delete entry.second;
  modifiers_.clear();
  for (auto& entry : creaters_) delete entry.second;
  creaters_.clear();
}

// Each ObjectType is allocated anew, so that two undo slots never share one. With shared pointers,
// clear() or a detach in one slot would delete a value the other still reads. Without
// copy_contents the new slot has the same owner but no members, modifiers or creators.
KorDMObjectSet::LocalData* KorDMObjectSet::LocalData::clone(bool copy_contents) const {
  auto* copy = new LocalData(owner_);
  if (copy_contents) {
    copy->objects_ = objects_;
    for (const auto& entry : modifiers_) copy->modifiers_.enter(entry.first, new KorDM::ObjectType(*entry.second));
    for (const auto& entry : creaters_) copy->creaters_.enter(entry.first, new KorDM::ObjectType(*entry.second));
  }
  return copy;
}

// versions_ is built from current_, and members are initialised in the order of their declaration
// in the class, not of this list. current_ therefore has to stay declared before versions_.
KorDMObjectSet::KorDMObjectSet(KorDMControl* control, int operation_id, KorDM::ObjectType type)
    : control_(control),
      operation_id_(operation_id),
      type_(type),
      current_(new LocalData(this)),
      versions_(current_, this, false) {}

KorDMObjectSet::~KorDMObjectSet() {
  // A set still valid lets its objects go and detaches from its modifiers and
  // creators, so that nothing keeps a link to it.
  if (is_valid()) clear();
  control_ = nullptr;
  proj_base_ = nullptr;
}

// Must run before current_ is edited, because versions_ may answer with another slot and the edit
// would otherwise land in the one being kept for undo. The result tells whether the slot changed,
// not whether there is one; a null slot is reported separately.
bool KorDMObjectSet::prepare_for_modification(bool keep_contents) {
  LocalData* before = current_;
  current_ = static_cast<LocalData*>(versions_.prepare_for_modification(keep_contents));
  if (!current_) qrt_soft_assertion(kDMObjectSetSource, kAtPrepareNoData);
  return current_ != before;
}

// Replaces the cached pointer with the slot versions_ now holds as current, and leaves the set
// without data if there is none.
bool KorDMObjectSet::reload_current_data() {
  current_ = static_cast<LocalData*>(versions_.current());
  if (!current_) qrt_soft_assertion(kDMObjectSetSource, kAtReloadNoData);
  return current_ != nullptr;
}

bool KorDMObjectSet::enable_undo(int code, int depth) {
  current_ = static_cast<LocalData*>(versions_.enable_undo(code, depth));
  return current_ != nullptr;
}

// Gives true only when current_ ends on a different slot that is not null. The method itself just
// switches the pointer; it sends no notice to objects, modifiers or creators whose membership
// differs between the two slots.
bool KorDMObjectSet::undo_redo(int code) {
  LocalData* before = current_;
  current_ = static_cast<LocalData*>(versions_.undo_redo(code));
  return current_ && current_ != before;
}

bool KorDMObjectSet::is_valid() const {
  return current_ && current_->is_active();
}

// With more than one version left, an undo could still bring back an active slot, so an inactive
// set may go only when its current slot is the last one.
bool KorDMObjectSet::is_physically_deletable() const {
  return !current_ || (!current_->is_active() && versions_.count() == 1);
}

// clear() has to come first: it can move current_ to another slot, and an inactive mark set
// earlier would stay on the slot left behind. An invalid set is reported but still passes through
// both steps.
void KorDMObjectSet::delete_object() {
  if (!is_valid()) qrt_soft_assertion(kDMObjectSetSource, kAtSetDeleteInvalid);
  clear();
  if (current_) current_->set_active(false);
}

// Members leave before modifiers and creators, because remove_object() walks the attached maps to
// tell each partner about the loss. In the reverse order the maps would be empty and no partner
// would hear of it.
void KorDMObjectSet::clear() {
  prepare_for_modification(true);
  if (!current_) return;
  // Collected beforehand, since remove_object() takes each member out of the map that would
  // otherwise be looped over and may also switch the slot.
  KorArray<KorDMObject*> members;
  for (const auto& entry : current_->objects()) members.append(entry.first);
  for (KorDMObject* member : members) remove_object(member, true, true);
  current_->objects().clear();
  for (KorDMModify* modifier : keys_of(current_->modifiers())) {
    // The type leaves the map first but is deleted last, as the call in between still reads it. No
    // member has to be detached from the modifier here, because remove_object() has already done
    // so.
    KorDM::ObjectType* type = current_->modifiers().release(modifier);
    kordm_modifier::remove_object_set(modifier, this, *type);
    delete type;
  }
  for (KorDMCreate* creater : keys_of(current_->creaters())) {
    KorDM::ObjectType* type = current_->creaters().release(creater);
    creater->remove_object_set(this, *type);
    delete type;
  }
}

// Null, a set without data and an object that is already a member are refused under one position,
// before anything changes. Later failures are only reported: the object stays a member and the
// result is still true.
bool KorDMObjectSet::add_object(KorDMObject* object, bool update, bool recompute_diagnosis) {
  if (!object || !current_ || current_->objects().contains(object)) {
    qrt_soft_assertion(kDMObjectSetSource, kAtAddRefused);
    return false;
  }
  prepare_for_modification(true);
  // Without a control the object gets no view or view level, but it is added all the same.
  if (control_) {
    object->attach_view(kordm_session::view(control_));
    object->set_view_level(kordm_session::view_level(control_));
  } else {
    qrt_soft_assertion(kDMObjectSetSource, kAtAddNoControl);
  }
  // Entered before the partners are told, so a modifier or creator that asks is_member() during
  // its notification gets true.
  current_->objects().enter(object, 0);
  if (!object->attach_to_object_set(this)) qrt_soft_assertion(kDMObjectSetSource, kAtAddSetKnown);
  // Runs over a copy of the map, so the set's own map is not being iterated while the object and
  // the modifier are called. The object learns of the modifier before the modifier learns of the
  // object.
  for (const auto& entry : KorScHashMap<KorDMModify*, KorDM::ObjectType*>(current_->modifiers())) {
    if (!object->attach_to_modifier(entry.first, *entry.second))
      qrt_soft_assertion(kDMObjectSetSource, kAtAddModifierKnown);
    kordm_modifier::object_is_added(entry.first, this, object, *entry.second, update, recompute_diagnosis);
  }
  for (const auto& entry : KorScHashMap<KorDMCreate*, KorDM::ObjectType*>(current_->creaters())) {
    if (!object->attach_to_creater(entry.first, *entry.second))
      qrt_soft_assertion(kDMObjectSetSource, kAtAddCreaterKnown);
    entry.first->object_is_added(this, object);
  }
  if (proj_base_ && !kordm_proj_base::add_proj_object(proj_base_, object, update))
    qrt_soft_assertion(kDMObjectSetSource, kAtAddProjRefused);
  return true;
}

// Mirrors add_object(), with the same split between refusals that change nothing and later
// failures that are only reported. It also ends the object: a caller must not expect to go on
// using it after removal.
bool KorDMObjectSet::remove_object(KorDMObject* object, bool update, bool recompute_diagnosis) {
  if (!object || !current_ || !current_->objects().contains(object)) {
    qrt_soft_assertion(kDMObjectSetSource, kAtRemoveRefused);
    return false;
  }
  prepare_for_modification(true);
  // Taken out before the partners are told, so is_member() already gives false while they handle
  // the removal.
  current_->objects().remove(object);
  if (!object->detach_from_object_set(this)) qrt_soft_assertion(kDMObjectSetSource, kAtRemoveSetUnknown);
  for (KorDMModify* modifier : keys_of(current_->modifiers())) {
    kordm_modifier::object_is_removed(modifier, this, object, *current_->modifiers().retrieve(modifier), update,
                                      recompute_diagnosis);
    if (!object->detach_from_modifier(modifier)) qrt_soft_assertion(kDMObjectSetSource, kAtRemoveModifierUnknown);
  }
  for (KorDMCreate* creater : keys_of(current_->creaters())) {
    creater->object_is_removed(this, object);
    if (!object->detach_from_creater(creater)) qrt_soft_assertion(kDMObjectSetSource, kAtRemoveCreaterUnknown);
  }
  if (proj_base_ && !kordm_proj_base::remove_proj_object(proj_base_, object, update))
    qrt_soft_assertion(kDMObjectSetSource, kAtRemoveProjRefused);
  // Comes last, because the modifiers, creators and projection base above are still handed the
  // object and it has to detach from them first.
  object->delete_object(false);
  return true;
}

bool KorDMObjectSet::is_member(KorDMObject* object) const {
  return current_ && current_->objects().contains(object);
}

int KorDMObjectSet::n_objects() const {
  return current_ ? static_cast<int>(current_->objects().size()) : 0;
}

// The iterator is allocated for the caller and not kept here, so the caller has to delete it. The
// static empty map gives a set without data something to iterate that outlives the call; the two
// iterators below work alike.
KorScHashMapIterator<KorDMObject*, int>* KorDMObjectSet::get_object_iterator() const {
  static const KorScHashMap<KorDMObject*, int> none;
  return new KorScHashMapIterator<KorDMObject*, int>(current_ ? current_->objects() : none);
}

KorScHashMapIterator<KorDMModify*, KorDM::ObjectType*>* KorDMObjectSet::get_attached_modifier_iterator() const {
  static const KorScHashMap<KorDMModify*, KorDM::ObjectType*> none;
  return new KorScHashMapIterator<KorDMModify*, KorDM::ObjectType*>(current_ ? current_->modifiers() : none);
}

KorScHashMapIterator<KorDMCreate*, KorDM::ObjectType*>* KorDMObjectSet::get_attached_creater_iterator() const {
  static const KorScHashMap<KorDMCreate*, KorDM::ObjectType*> none;
  return new KorScHashMapIterator<KorDMCreate*, KorDM::ObjectType*>(current_ ? current_->creaters() : none);
}

// Searches by value, as the map is keyed by modifier. If several modifiers were attached with the
// same type, the one met first in map order is returned, so callers should not rely on which it
// is.
KorDMModify* KorDMObjectSet::get_modifier(KorDM::ObjectType type) const {
  if (current_)
    for (const auto& entry : current_->modifiers())
      if (*entry.second == type) return entry.first;
  qrt_soft_assertion(kDMObjectSetSourceInline, kAtNoModifierOfType);
  return nullptr;
}

KorDMCreate* KorDMObjectSet::get_creater(KorDM::ObjectType type) const {
  if (current_)
    for (const auto& entry : current_->creaters())
      if (*entry.second == type) return entry.first;
  qrt_soft_assertion(kDMObjectSetSourceInline, kAtNoCreaterOfType);
  return nullptr;
}

// find() gives the address of the stored pointer, hence the double dereference. An unknown
// modifier is reported and yields 0.
KorDM::ObjectType KorDMObjectSet::get_object_type(KorDMModify* modifier) const {
  if (current_)
    if (KorDM::ObjectType* const* type = current_->modifiers().find(modifier)) return **type;
  qrt_soft_assertion(kDMObjectSetSourceInline, kAtTypeOfUnknownModifier);
  return 0;
}

KorDM::ObjectType KorDMObjectSet::get_object_type(KorDMCreate* creater) const {
  if (current_)
    if (KorDM::ObjectType* const* type = current_->creaters().find(creater)) return **type;
  qrt_soft_assertion(kDMObjectSetSourceInline, kAtTypeOfUnknownCreater);
  return 0;
}

// Attaching again with the stored type succeeds without any effect, while another type is refused.
// With type 1 stored, a call with 1 returns true and a call with 2 returns false and leaves 1 in
// place.
bool KorDMObjectSet::attach_to_modifier(KorDMModify* modifier, KorDM::ObjectType type) {
  if (!modifier || !current_) {
    qrt_soft_assertion(kDMObjectSetSource, kAtModifierNull);
    return false;
  }
  if (KorDM::ObjectType* const* stored = current_->modifiers().find(modifier)) {
    if (**stored == type) return true;
    qrt_soft_assertion(kDMObjectSetSource, kAtModifierOtherType);
    return false;
  }
  // The modifier is asked before prepare_for_modification(), so a refusal leaves the undo slots
  // and the members untouched.
  if (!kordm_modifier::add_object_set(modifier, this, type)) {
    qrt_soft_assertion(kDMObjectSetSource, kAtModifierRefused);
    return false;
  }
  prepare_for_modification(true);
  current_->modifiers().enter(modifier, new KorDM::ObjectType(type));
  for (const auto& entry : current_->objects())
    if (!entry.first->attach_to_modifier(modifier, type))
      qrt_soft_assertion(kDMObjectSetSource, kAtModifierMemberKnown);
  return true;
}

// Only a modifier that is not attached stops the call. If the modifier refuses to let the set go,
// that is reported and the set's side is still taken down.
bool KorDMObjectSet::detach_from_modifier(KorDMModify* modifier) {
  if (!modifier || !current_ || !current_->modifiers().contains(modifier)) {
    qrt_soft_assertion(kDMObjectSetSource, kAtModifierNotAttached);
    return false;
  }
  if (!kordm_modifier::remove_object_set(modifier, this, *current_->modifiers().retrieve(modifier)))
    qrt_soft_assertion(kDMObjectSetSource, kAtModifierRemoveRefused);
  prepare_for_modification(true);
  // Looked up again through current_ after the preparation, since the slot may have changed; the
  // entry of an earlier slot stays there for undo.
  delete current_->modifiers().release(modifier);
  for (const auto& entry : current_->objects())
    if (!entry.first->detach_from_modifier(modifier)) qrt_soft_assertion(kDMObjectSetSource, kAtModifierMemberUnknown);
  return true;
}

// Follows attach_to_modifier() step for step: same type succeeds at once, another type is refused,
// and the creator must agree before the slot is prepared and the members are linked.
bool KorDMObjectSet::attach_to_creater(KorDMCreate* creater, KorDM::ObjectType type) {
  if (!creater || !current_) {
    qrt_soft_assertion(kDMObjectSetSource, kAtCreaterNull);
    return false;
  }
  if (KorDM::ObjectType* const* stored = current_->creaters().find(creater)) {
    if (**stored == type) return true;
    qrt_soft_assertion(kDMObjectSetSource, kAtCreaterOtherType);
    return false;
  }
  if (!creater->add_object_set(this, type)) {
    qrt_soft_assertion(kDMObjectSetSource, kAtCreaterRefused);
    return false;
  }
  prepare_for_modification(true);
  current_->creaters().enter(creater, new KorDM::ObjectType(type));
  for (const auto& entry : current_->objects())
    if (!entry.first->attach_to_creater(creater, type)) qrt_soft_assertion(kDMObjectSetSource, kAtCreaterMemberKnown);
  return true;
}

bool KorDMObjectSet::detach_from_creater(KorDMCreate* creater) {
  if (!creater || !current_ || !current_->creaters().contains(creater)) {
    qrt_soft_assertion(kDMObjectSetSource, kAtCreaterNotAttached);
    return false;
  }
  // Reads the type while its entry still exists; the release further down ends its life.
  if (!creater->remove_object_set(this, *current_->creaters().retrieve(creater)))
    qrt_soft_assertion(kDMObjectSetSource, kAtCreaterRemoveRefused);
  prepare_for_modification(true);
  delete current_->creaters().release(creater);
  for (const auto& entry : current_->objects())
    if (!entry.first->detach_from_creater(creater)) qrt_soft_assertion(kDMObjectSetSource, kAtCreaterMemberUnknown);
  return true;
}

// The new base replaces the old one in either case, and null takes it away. The result only tells
// whether the place was empty: from none to A gives true, from A to B gives false.
bool KorDMObjectSet::attach_to_proj_base(KorDMProjBase* proj_base) {
  const bool first = proj_base_ == nullptr;
  proj_base_ = proj_base;
  return first;
}

// Passes a change on to all partners without altering the set, so no undo slot is prepared. A
// partner's refusal is reported but does not keep the others from being told.
bool KorDMObjectSet::object_is_modified(KorDMObject* object, KorDM::ModificationType type, bool recompute_diagnosis) {
  bool member = is_member(object);
  // A surface curve need not be a member itself; it counts as one when its mother face is. The
  // partners below still receive the curve, not the face.
  if (!member && object && object->is_surface_curve()) member = is_member(object->get_mother_face());
  if (!member) {
    qrt_soft_assertion(kDMObjectSetSource, kAtModifiedNotMember);
    return false;
  }
  for (KorDMModify* modifier : keys_of(current_->modifiers()))
    if (!kordm_modifier::object_is_modified(modifier, this, object, type, recompute_diagnosis))
      qrt_soft_assertion(kDMObjectSetSource, kAtModifiedModifierRefused);
  for (KorDMCreate* creater : keys_of(current_->creaters()))
    if (!creater->object_is_modified(this, object, type))
      qrt_soft_assertion(kDMObjectSetSource, kAtModifiedCreaterRefused);
  if (proj_base_) {
    qrt_soft_assertion(kDMObjectSetSource, kAtModifiedWithProjBase);
    // The projection is renewed by taking the object out and adding it again. Only the second call
    // asks for an update, so the pair triggers one request instead of two.
    if (!kordm_proj_base::remove_proj_object(proj_base_, object, false))
      qrt_soft_assertion(kDMObjectSetSource, kAtModifiedProjRemove);
    if (!kordm_proj_base::add_proj_object(proj_base_, object, true))
      qrt_soft_assertion(kDMObjectSetSource, kAtModifiedProjAdd);
  }
  return true;
}

// Returns the first topology that a modifier yields for its stored type, and null when none does
// or the set has no data.
KorDMTopo* KorDMObjectSet::get_topo() const {
  if (!current_) return nullptr;
  for (const auto& entry : current_->modifiers())
    if (KorDMTopo* topo = kordm_modifier::get_topo(entry.first, *entry.second)) return topo;
  return nullptr;
}

// Works in two passes, so a member whose own key matches wins over a half edge with the same key,
// whatever the map order.
KorDMObject* KorDMObjectSet::find_object(const KorDbItemKey* key, bool flag) const {
  if (!key) {
    qrt_soft_assertion(kDMObjectSetSource, kAtFindNullKey);
    return nullptr;
  }
  if (!current_) return nullptr;
  for (const auto& entry : current_->objects()) {
    const KorDbItemKey* own = entry.first->get_db_item_key(true);
    if (own && own->is_same_key(key)) return entry.first;
  }
  for (const auto& entry : current_->objects()) {
    KorDMObject* member = entry.first;
    // Only faces are searched for half edges. With flag set, faces whose modeling mode is not 2
    // are passed over as well; the first pass ignores flag.
    if (!member->is_face() || (flag && member->get_modeling_mode() != 2)) continue;
    for (KorDMObject* half_edge : member->get_half_edges()) {
      const KorDbItemKey* sub = half_edge ? half_edge->get_db_item_key(false) : nullptr;
      if (sub && sub->is_same_key(key)) return half_edge;
    }
  }
  return nullptr;
}
