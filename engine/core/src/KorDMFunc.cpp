// KorDMFunc: the run protocol, the accessors to the attached modifier and the
// undo slots of a modelling function.
#include "KorDMFunc.h"

#include "KorAssert.h"
#include "KorDMModifierLinks.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtFuncDeleteInvalid = 83;
constexpr int kAtFuncPrepareNoData = 112;
constexpr int kAtFuncReloadNoData = 121;

constexpr const char* kDMFuncSource = "kordmfunc";

// The global-modelling flag of functions without a modifier (process-wide).
bool& shared_gm_flag() {
  // The flag is built on the first call and handed out by reference, so a write by one function
  // without a modifier is seen by the others.
  static bool flag = false;
  return flag;
}

}  // namespace

KorDMFunc::LocalData* KorDMFunc::LocalData::clone(bool copy_contents) const {
  (void)copy_contents;  // the record holds nothing beyond code and validity
  return new LocalData(owner_);
}

// data_set_ is built from current_, so current_ must be declared before data_set_ in the class:
// members are built in declaration order, whatever this list says.
KorDMFunc::KorDMFunc() : current_(new LocalData(this)), data_set_(current_, this, false) {}

// A copy starts with one fresh record and a data set of its own; it shares the modifier but none
// of the other function's undo versions.
KorDMFunc::KorDMFunc(const KorDMFunc& other)
    : KorDMUndoRedo(other),
      modifier_(other.modifier_),
      current_(new LocalData(this)),
      data_set_(current_, this, false) {}

KorDMFunc& KorDMFunc::operator=(const KorDMFunc& other) {
  // The records stay each function's own; only the modifier link is taken.
  if (this != &other) modifier_ = other.modifier_;
  return *this;
}

KorDMFunc::~KorDMFunc() {
  modifier_ = nullptr;
}

// The three steps run in order and the first false ends the run, so exit() is not reached after a
// failed doit(). The references flag goes to init() by reference and its value is then handed to
// doit().
bool KorDMFunc::apply() {
  bool run_global_modeller = false;
  bool references = false;
  if (!init(run_global_modeller, references)) return false;
  if (!doit(references)) return false;
  return exit();
}

void KorDMFunc::draw() {
  print_string(get_dbf(), get_dbf_level(), "in: KorDMFunc::draw", 1);
}

const KorDMRef* KorDMFunc::get_glob_modeller() const {
  return modifier_ ? kordm_modifier::get_glob_modeller(modifier_) : nullptr;
}
// The caller gets a reference to the live flag: writing it changes the state kept for the modifier
// or, without one, the flag shared by functions that have none.
bool& KorDMFunc::gm_is_active() const {
  return modifier_ ? kordm_modifier::gm_is_active(modifier_) : shared_gm_flag();
}
KorJournal* KorDMFunc::get_dbf() const {
  return modifier_ ? kordm_modifier::get_journal(modifier_) : nullptr;
}
KorDebug KorDMFunc::get_dbf_level() const {
  return modifier_ ? kordm_modifier::get_debug_level(modifier_) : 0;
}
KorDiDraw* KorDMFunc::get_view() const {
  return modifier_ ? kordm_modifier::get_view(modifier_) : nullptr;
}
KorDM::ViewLevel KorDMFunc::get_view_level() const {
  return modifier_ ? kordm_modifier::get_view_level(modifier_) : 0;
}
KorCMCache* KorDMFunc::get_cache() const {
  return modifier_ ? kordm_modifier::get_cache(modifier_) : nullptr;
}

// The data set may answer with another record, so current_ is taken anew from each such call; a
// pointer to the record held from before must not be used afterwards.
bool KorDMFunc::enable_undo(int code, int depth) {
  current_ = data_set_.enable_undo(code, depth);
  return current_ != nullptr;
}

// True needs a record that differs from the one before. A step that ends without a record gives
// false, and current_ is then null.
bool KorDMFunc::undo_redo(int code) {
  const KorDMData* before = current_;
  current_ = data_set_.undo_redo(code);
  return current_ && current_ != before;
}

// The result says whether current_ now points to a different record, not whether the call
// succeeded. If the data set answers with the same record, the result is false and that record can
// still be modified.
bool KorDMFunc::prepare_for_modification(bool keep_contents) {
  const KorDMData* before = current_;
  current_ = data_set_.prepare_for_modification(keep_contents, get_cache());
  if (!current_) qrt_soft_assertion(kDMFuncSource, kAtFuncPrepareNoData);
  return current_ != before;
}

void KorDMFunc::delete_object() {
  if (!is_valid()) qrt_soft_assertion(kDMFuncSource, kAtFuncDeleteInvalid);
  // This comes before the clearing so that clear() and set_active() act on the record made current
  // for the change.
  prepare_for_modification(false);
  if (!current_) return;
  current_->clear();
  current_->set_active(false);
}

// An inactive record alone is not enough: with two records in the set the answer is false, because
// the other version can still be asked for.
bool KorDMFunc::is_physically_deletable() const {
  return !current_ || (!current_->is_active() && data_set_.count() == 1);
}

bool KorDMFunc::is_valid() const {
  return current_ && current_->is_active();
}

bool KorDMFunc::reload_current_data() {
  current_ = data_set_.current();
  if (!current_) qrt_soft_assertion(kDMFuncSource, kAtFuncReloadNoData);
  return current_ != nullptr;
}
