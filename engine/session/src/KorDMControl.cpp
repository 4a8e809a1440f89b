// KorDMControl: construction and end of a session, its versioned tables of
// modifiers, creators, functions and object sets, and the function factory.
#include "KorDMControl.h"

#include "KorAssert.h"
#include "KorDMCreate.h"
#include "KorDMFunc.h"
#include "KorDMFuncCrowning.h"
#include "KorDMFuncCurveGenerate.h"
#include "KorDMFuncPatchGenerate.h"
#include "KorDMFuncProperty.h"
#include "KorDMFuncQuickSurfacing.h"
#include "KorDMFunctions.h"
#include "KorDMModify.h"
#include "KorDMObjectSet.h"
#include "KorDMProjBase.h"
#include "KorDMSessionLinks.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtProjSetNotAdded = 257;
constexpr int kAtControlRemoveModifierUnknown = 682;
constexpr int kAtCreaterExists = 703;
constexpr int kAtControlRemoveCreaterUnknown = 725;
constexpr int kAtFunctionTableNull = 747;
constexpr int kAtFunctionUnknownId = 784;
constexpr int kAtFunctionTableLost = 793;
constexpr int kAtRemoveFunctionTableNull = 829;
constexpr int kAtRemoveFunctionTableLost = 837;
constexpr int kAtRemoveFunctionTableLostEnd = 855;
constexpr int kAtRemoveFunctionMissing = 858;
constexpr int kAtRemoveFunctionNoOperation = 861;

constexpr const char* kDMControlSource = "kordmcontrol";

using FunctionTable = KorScHashMap<int, KorDMFunc*>;

// Each valid element is marked deleted, then every element is destroyed.
template <class T>
void end_all(KorArray<T*>& elements) {
  // The array must hold each pointer once, since an element listed twice would be destroyed twice.
  // Null entries are skipped.
  for (T* element : elements) {
    if (!element) continue;
    // Elements that are no longer valid skip the mark but are still destroyed on the next line.
    if (element->is_valid()) element->delete_object();
    delete element;
  }
  elements.clear();
}

// The links of the engine's lower folders to the session (KorDMSessionLinks.h),
// installed when the library loads.
[[maybe_unused]] const bool kSessionLinksInstalled = [] {
  // The lambda runs once during static initialisation, and the flag exists for that side effect,
  // hence maybe_unused. Static initialisers in other source files may run earlier and cannot count
  // on the links.
  kordm_session::Links links;
  links.db_obj = [](const KorDMControl& control) { return control.get_db_obj(); };
  links.view = [](const KorDMControl& control) { return control.get_view(); };
  links.view_level = [](const KorDMControl& control) { return control.get_view_level(); };
  links.display_attrib = &KorDMControl::get_display_attrib;
  links.apply_property = &KorDMFuncProperty::apply_property;
  kordm_session::install(links);
  return true;
}();

}  // namespace

// ---- versioned tables -------------------------------------------------------------------------

KorDMControl_Data::KorDMControl_Data(KorCMDataSet<KorDMControl_Data>* set)
    : KorCMData(static_cast<KorDMControl*>(set)) {}

// Starts a new version for the same owner. Without copy_contents its tables stay empty. Otherwise
// modifiers, creators and object sets are copied as pointers, so both versions refer to the same
// objects.
KorDMControl_Data::KorDMControl_Data(const KorDMControl_Data& source, bool copy_contents) : KorCMData(source.owner()) {
  if (!copy_contents) return;
  for (const auto& entry : source.all_modifiers) all_modifiers.enter(entry.first, entry.second);
  for (const auto& entry : source.all_creaters) all_creaters.enter(entry.first, entry.second);
  // The inner tables are duplicated because each version deletes its own in the destructor; a
  // shared table would be deleted twice. The functions inside remain shared between the versions.
  for (const auto& entry : source.all_functions)
    all_functions.enter(entry.first, entry.second ? new FunctionTable(*entry.second) : nullptr);
  all_object_sets = source.all_object_sets;
}

// A version owns its inner function tables and nothing else. Modifiers, creators, functions and
// object sets are destroyed by the session's own arrays, so ending a version must not delete them.
KorDMControl_Data::~KorDMControl_Data() {
  for (auto& entry : all_functions) delete entry.second;
  all_functions.clear();
  all_modifiers.clear();
  all_creaters.clear();
  all_object_sets.clear();
}

void KorDMControl_Data::print_debug(KorJournal& journal) const {
  KorCMGeneralData::print_debug(journal);
  journal << "            data  = ..." << korEndExpr;
}

// ---- construction and end -------------------------------------------------------------------------

KorDMControl::KorDMControl(KorExtendedDbObj* db, KorJournal* journal, KorDiDraw* view, KorCMCache* cache)
    : KorCMDataSet<KorDMControl_Data>(cache, false), db_(db), journal_(journal), view_(view) {
  KorDMUndoRedo::set_current_undo_code(1);
  // The projection base has to exist before the projection object set, which is attached to it
  // below, and before create_modifier, which uses it without a null test.
  proj_base_ = new KorDMProjBase(cache);
  proj_base_->attach_journal(journal_);
  proj_base_->set_debug_level(debug_level_);
  proj_base_->attach_view(view_);
  proj_base_->set_view_level(view_level_);
  proj_object_set_ = new KorDMObjectSet(this, -1, 3);
  proj_object_set_->attach_to_proj_base(proj_base_);
  // add_object_set nulls the pointer it is given on success. Passing a local copy keeps
  // proj_object_set_ pointing to the set.
  KorDMObjectSet* set = proj_object_set_;
  if (!add_object_set(set)) {
    qrt_soft_assertion(kDMControlSource, kAtProjSetNotAdded);
    // Not in the tables: still owned, so that it ends with the session.
    if (set) object_sets_.append(set);
  }
}

// Functions go first, since a crowning function is built with a pointer to a modifier. Object sets
// end before the projection base that one of them is attached to. The arrays also hold objects
// already taken out of the tables, so these are destroyed here too.
KorDMControl::~KorDMControl() {
  end_all(functions_);
  end_all(object_sets_);
  if (proj_base_) {
    if (proj_base_->is_valid()) proj_base_->delete_object();
    delete proj_base_;
  }
  end_all(modifiers_);
  end_all(creaters_);
  // The database, journal and view came from the caller and are just forgotten, not deleted.
  // proj_object_set_ was already destroyed with object_sets_.
  db_ = nullptr;
  journal_ = nullptr;
  proj_base_ = nullptr;
  proj_object_set_ = nullptr;
  view_ = nullptr;
}

void KorDMControl::set_debug_level(KorDebug level) {
  debug_level_ = level;
  if (proj_base_) proj_base_->set_debug_level(level);
}

void KorDMControl::set_view_level(KorDM::ViewLevel level) {
  view_level_ = level;
  if (proj_base_) proj_base_->set_view_level(level);
}

// ---- tables -------------------------------------------------------------------------------------

bool KorDMControl::add_object_set(KorDMObjectSet*& set) {
  // A null set is refused like one already held.
  if (!set || current_data()->all_object_sets.contains(set)) return false;
  // The modifiable version is requested after the checks, so a refused set leaves the tables
  // untouched.
  KorDMControl_Data* data = current_data_for_mod();
  data->all_object_sets.append(set);
  object_sets_.append(set);
  // A null pointer tells the caller that the session now owns the set. On a false return the
  // pointer is unchanged and the caller still owns it, as the constructor's fallback shows.
  set = nullptr;
  return true;
}

bool KorDMControl::remove_object_set(KorDMObjectSet*& set) {
  // The position found here is still right in the version for modification, because copying a
  // version keeps the order of the array.
  const long at = current_data()->all_object_sets.find(set);
  if (at < 0) return false;
  KorDMControl_Data* data = current_data_for_mod();
  data->all_object_sets.remove(static_cast<std::size_t>(at));
  // The set is marked deleted but not destroyed: object_sets_ keeps it until the session ends, so
  // another version that still lists it has no dangling pointer.
  if (set) set->delete_object();
  set = nullptr;
  return true;
}

KorDMModify* KorDMControl::create_modifier(int operation_id) {
  // Asking again for the same operation returns the existing modifier without a report, unlike
  // create_creater, which reports the repeat.
  if (KorDMModify* const* found = current_data()->all_modifiers.find(operation_id)) return *found;
  auto* modifier = new KorDMModify(proj_base_, journal_, view_, get_cache());
  proj_base_->attach_modifier(modifier);
  current_data_for_mod()->all_modifiers.enter(operation_id, modifier);
  modifiers_.append(modifier);
  return modifier;
}

bool KorDMControl::remove_modifier(int operation_id) {
  KorDMModify* const* found = current_data()->all_modifiers.find(operation_id);
  if (!found || !*found) {
    qrt_soft_assertion(kDMControlSource, kAtControlRemoveModifierUnknown);
    return false;
  }
  // The entry leaves the current version, while modifiers_ still owns the object and destroys it
  // with the session. The result of the earlier find is not used after this call, as it may point
  // into the previous version.
  KorDMModify* modifier = current_data_for_mod()->all_modifiers.release(operation_id);
  modifier->delete_object();
  return true;
}

KorDMCreate* KorDMControl::create_creater(int operation_id) {
  if (KorDMCreate* const* found = current_data()->all_creaters.find(operation_id)) {
    qrt_soft_assertion(kDMControlSource, kAtCreaterExists);
    return *found;
  }
  auto* creater = new KorDMCreate(journal_, view_);
  current_data_for_mod()->all_creaters.enter(operation_id, creater);
  creaters_.append(creater);
  return creater;
}

bool KorDMControl::remove_creater(int operation_id) {
  KorDMCreate* const* found = current_data()->all_creaters.find(operation_id);
  if (!found || !*found) {
    qrt_soft_assertion(kDMControlSource, kAtControlRemoveCreaterUnknown);
    return false;
  }
  KorDMCreate* creater = current_data_for_mod()->all_creaters.release(operation_id);
  creater->delete_object();
  return true;
}

// Returns the function held for the operation and id. With create set, a missing one is built and
// entered first; without it, a missing operation gives null and no new version is requested.
KorDMFunc* KorDMControl::get_function(int operation_id, FunctionId id, bool create) {
  if (!current_data()->all_functions.contains(operation_id)) {
    if (!create) return nullptr;
    current_data_for_mod()->all_functions.enter(operation_id, new FunctionTable());
  }
  // Read again after the possible entry above, because that may have started a new version with
  // its own tables.
  const FunctionTable* table = current_data()->all_functions.retrieve(operation_id);
  if (!table) qrt_soft_assertion(kDMControlSource, kAtFunctionTableNull);
  if (table && !table->contains(id) && create) {
    KorDMFunc* function = nullptr;
    switch (id) {
      case Move:
        function = new KorDMFuncMove();
        break;
      case CurveGenerate:
        function = new KorDMFuncCurveGenerate();
        break;
      case PatchGenerate:
        function = new KorDMFuncPatchGenerate();
        break;
      case QuickSurfacing:
        function = new KorDMFuncQuickSurfacing(10.0, 25.0, 0.01, 3, false);
        break;
      case Crowning: {
        // The crowning function receives the operation's modifier as it is at this moment, or null
        // if there is none. A modifier created later is not passed on here, so create it first.
        KorDMModify* const* modifier = current_data()->all_modifiers.find(operation_id);
        function = new KorDMFuncCrowning(modifier ? *modifier : nullptr);
        break;
      }
      case Smooth:
        function = new KorDMFuncSmooth();
        break;
      case Scan:
        function = new KorDMFuncScan();
        break;
      case GlobMod:
        function = new KorDMFuncGlobMod();
        break;
      default:
        qrt_soft_assertion(kDMControlSource, kAtFunctionUnknownId);
        return table->retrieve(id);
    }
    // Requesting the modifiable version may duplicate the inner tables, so the table read earlier
    // may belong to the old version. The new function has to go into this one.
    FunctionTable* own = current_data_for_mod()->all_functions.retrieve(operation_id);
    if (!own) {
      qrt_soft_assertion(kDMControlSource, kAtFunctionTableLost);
      // Still owned, so that it ends with the session.
      functions_.append(function);
      return nullptr;
    }
    own->enter(id, function);
    functions_.append(function);
    // The final lookup must use the table that received the function; the earlier pointer may lead
    // to a version without it.
    table = own;
  }
  return table ? table->retrieve(id) : nullptr;
}

bool KorDMControl::remove_function(int operation_id, FunctionId id) {
  if (!current_data()->all_functions.contains(operation_id)) {
    qrt_soft_assertion(kDMControlSource, kAtRemoveFunctionNoOperation);
    return false;
  }
  const FunctionTable* table = current_data()->all_functions.retrieve(operation_id);
  // A null table leaves two reports, the null table and the missing function, in this order.
  if (!table) {
    qrt_soft_assertion(kDMControlSource, kAtRemoveFunctionTableNull);
    qrt_soft_assertion(kDMControlSource, kAtRemoveFunctionMissing);
    return false;
  }
  if (!table->contains(id)) {
    qrt_soft_assertion(kDMControlSource, kAtRemoveFunctionMissing);
    return false;
  }
  KorDMControl_Data* data = current_data_for_mod();
  FunctionTable* own = data->all_functions.retrieve(operation_id);
  if (!own) {
    qrt_soft_assertion(kDMControlSource, kAtRemoveFunctionTableLost);
    qrt_soft_assertion(kDMControlSource, kAtRemoveFunctionTableLostEnd);
    return false;
  }
  // The function is marked deleted while the table still gives access to it. functions_ keeps the
  // object until the session ends.
  if (KorDMFunc* function = own->retrieve(id)) function->delete_object();
  own->release(id);
  // An operation that loses its last function loses its table too. Once released, the table is out
  // of reach of the version's destructor, so it is deleted here. A later get_function with create
  // set starts a fresh one.
  if (own->empty()) {
    delete data->all_functions.release(operation_id);
  }
  return true;
}

// Replaces the contents of out with the functions of this id from the current version. Since the
// id is the key of an inner table, an operation adds at most one.
void KorDMControl::get_all_functions(FunctionId id, KorArray<KorDMFunc*>& out) const {
  out.set_size(0);
  for (const auto& entry : current_data()->all_functions) {
    if (!entry.second) continue;
    for (const auto& inner : *entry.second)
      if (inner.first == id) out.append(inner.second);
  }
}
