// KorDMCreate: the versioned list of object sets of a creator, its traces and
// undo slots.
#include "KorDMCreate.h"

#include <algorithm>

#include "KorAssert.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorString.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtCreateDeleteInvalid = 106;
constexpr int kAtCreatePrepareNoData = 135;
constexpr int kAtCreateReloadNoData = 144;
constexpr int kAtRemoveUnknownSet = 238;
constexpr int kAtObjectInvalid = 261;

constexpr const char* kDMCreateSource = "kordmcreate";

}  // namespace

// Only the pointers to the sets are carried over, so the versions share the sets themselves; the
// copy stays with the same owner.
KorDMCreate::LocalData* KorDMCreate::LocalData::clone(bool copy_contents) const {
  auto* copy = new LocalData(owner_);
  // A creator's versions always carry the list on (there is nothing to empty).
  (void)copy_contents;
  copy->object_sets = object_sets;
  return copy;
}

// current_ is passed on to versions_, so it must be declared before versions_ in the class,
// because members are initialised in declaration order.
KorDMCreate::KorDMCreate(KorJournal* journal, KorDiDraw* view)
    : journal_(journal), view_(view), current_(new LocalData(this)), versions_(current_, this, false) {}

// The journal and the view are only let go here, not deleted; the creator does not own them.
KorDMCreate::~KorDMCreate() {
  journal_ = nullptr;
  view_ = nullptr;
}

void KorDMCreate::trace(const char* operation) const {
  KorString text("in: KorDMCreate::");
  text += operation;
  print_string(journal_, debug_, text, 1);
}

// The change is traced at the higher of the old and new levels, and only then does the new one
// apply. Going from 2 down to 0 is thus still traced at 2.
void KorDMCreate::set_debug_level(KorDebug level) {
  const KorDebug previous = debug_;
  debug_ = std::max(previous, level);
  trace("set_debug_level");
  debug_ = level;
}

void KorDMCreate::set_view_level(KorDM::ViewLevel level) {
  trace("set_view_level");
  view_level_ = level;
}

void KorDMCreate::enable_undo() {
  trace("enable_undo");
}
void KorDMCreate::undo_redo() {
  trace("undo_redo");
}

// The version list decides which data is current, so the pointer is fetched again. False means
// that no data came back.
bool KorDMCreate::enable_undo(int code, int depth) {
  current_ = static_cast<LocalData*>(versions_.enable_undo(code, depth));
  return current_ != nullptr;
}

// True only when the step led to different, existing data; staying on the same version gives
// false.
bool KorDMCreate::undo_redo(int code) {
  LocalData* before = current_;
  current_ = static_cast<LocalData*>(versions_.undo_redo(code));
  return current_ && current_ != before;
}

// Returns whether the current data was exchanged. Callers must read current_ again afterwards,
// since a pointer or reference taken before may belong to the older version.
bool KorDMCreate::prepare_for_modification(bool keep_contents) {
  LocalData* before = current_;
  current_ = static_cast<LocalData*>(versions_.prepare_for_modification(keep_contents));
  if (!current_) qrt_soft_assertion(kDMCreateSource, kAtCreatePrepareNoData);
  return current_ != before;
}

bool KorDMCreate::reload_current_data() {
  current_ = static_cast<LocalData*>(versions_.current());
  if (!current_) qrt_soft_assertion(kDMCreateSource, kAtCreateReloadNoData);
  return current_ != nullptr;
}

// An invalid creator is reported, but the deletion still runs. The flag passed here does not empty
// the list, because clone() ignores it; clear() does that on the version being changed.
void KorDMCreate::delete_object() {
  if (!is_valid()) qrt_soft_assertion(kDMCreateSource, kAtCreateDeleteInvalid);
  prepare_for_modification(false);
  if (current_) {
    current_->clear();
    current_->set_active(false);
  }
}

bool KorDMCreate::is_valid() const {
  return current_ && current_->is_active();
}

// With more than one version left, an inactive creator must stay in memory, because undo may bring
// back a version in which it is active.
bool KorDMCreate::is_physically_deletable() const {
  return !current_ || (!current_->is_active() && versions_.count() == 1);
}

const KorArray<KorDMObjectSet*>& KorDMCreate::object_sets() const {
  // Gives callers a lasting empty array to refer to when there is no data.
  static const KorArray<KorDMObjectSet*> none;
  return current_ ? current_->object_sets : none;
}

bool KorDMCreate::is_valid_entity(const KorCgEntity* entity) const {
  return ::is_gen_curve(entity) || ::is_gen_surface(entity);
}

bool KorDMCreate::add_object_set(KorDMObjectSet* set, KorDM::ObjectType type) {
  trace("add_object_set");
  // All refusals come before the preparation, so a wrong type or a set already listed creates no
  // new version.
  if (type != 1 || !current_ || current_->object_sets.contains(set)) return false;
  prepare_for_modification(true);
  current_->object_sets.append(set);
  return true;
}

bool KorDMCreate::remove_object_set(KorDMObjectSet* set, KorDM::ObjectType type) {
  trace("remove_object_set");
  if (type != 1) return false;
  if (!current_ || !current_->object_sets.contains(set)) {
    qrt_soft_assertion(kDMCreateSource, kAtRemoveUnknownSet);
    return false;
  }
  prepare_for_modification(true);
  // The position is looked up after the preparation, in the list that is really being changed. The
  // set is only unlisted, not deleted.
  current_->object_sets.remove(static_cast<std::size_t>(current_->object_sets.find(set)));
  if (set->current_data()) {
    for (const auto& entry : set->current_data()->objects()) {
      trace("object_is_removed");
      if (!entry.first || !entry.first->is_valid()) qrt_soft_assertion(kDMCreateSource, kAtObjectInvalid);
    }
  }
  return true;
}

bool KorDMCreate::object_is_added(KorDMObjectSet* set, KorDMObject* object) {
  trace("object_is_added");
  return set && object;
}

bool KorDMCreate::object_is_modified(KorDMObjectSet* set, KorDMObject* object, KorDM::ModificationType type) {
  trace("object_is_modified");
  (void)type;
  return set && object;
}

// The set plays no part in the answer: only a valid object gives true, and a null or invalid one
// is reported.
bool KorDMCreate::object_is_removed(KorDMObjectSet* set, KorDMObject* object) {
  trace("object_is_removed");
  (void)set;
  if (object && object->is_valid()) return true;
  qrt_soft_assertion(kDMCreateSource, kAtObjectInvalid);
  return false;
}
