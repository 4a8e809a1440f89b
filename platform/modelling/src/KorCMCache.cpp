// The undo cache and the bases of versioned engine objects.
#include "KorCMCache.h"

#include "KorAssert.h"
#include "KorDMUndoRedo.h"
#include "KorJournal.h"

// Runs undo and redo in numbered steps over the data sets entered in a cache and over the
// KorDMUndoRedo instances. A step is opened with a code above the current one and closed before
// undo_redo or remove will act. Data sets handed over to the cache are deleted by collect once
// they report themselves deletable. Loops work on snapshots and recheck membership, because a call
// may destroy other objects.
KorCMGeneralDataSet::~KorCMGeneralDataSet() {
  if (cache_) cache_->leave(this);
}

void KorCMGeneralDataSet::attach_cache(KorCMCache* cache) {
  if (!cache || cache_ == cache) return;
  if (cache_) return;  // a data set stays with its first cache
  cache_ = cache;
  cache_->enter(this);
}

void KorCMGeneralDataSet::hand_over_to_cache() {
  if (cache_) handed_over_ = true;
}

void KorCMGeneralData::print_debug(KorJournal& journal) const {
  journal << "        undo code = " << undo_code_ << ", active = " << active_ << korEndExpr;
}

KorCMCache::KorCMCache(int depth) : depth_(depth < 1 ? 1 : depth) {
  KorDMUndoRedo::cache_ = this;
}

KorCMCache::~KorCMCache() {
  ending_ = true;
  prepare_mode_ = false;
  // Deletes every data set still entered, handed over or not.
  collect(true);
  // A cache created later may have taken this pointer over, and then it must stay.
  if (KorDMUndoRedo::cache_ == this) KorDMUndoRedo::cache_ = nullptr;
}

KorArray<KorCMGeneralDataSet*> KorCMCache::snapshot() const {
  KorArray<KorCMGeneralDataSet*> all;
  all.reserve(data_sets_.size());
  for (const auto& entry : data_sets_) all.append(entry.first);
  return all;
}

std::size_t KorCMCache::n_handed_over() const {
  std::size_t n = 0;
  for (const auto& entry : data_sets_)
    if (entry.first->handed_over_) ++n;
  return n;
}

void KorCMCache::collect(bool all) {
  bool destroyed = true;
  // Deleting one data set can make another deletable, so passes repeat until one deletes nothing.
  while (destroyed) {
    destroyed = false;
    for (KorCMGeneralDataSet* data_set : snapshot()) {
      if (!holds(data_set)) continue;  // destroyed meanwhile by another destructor
      if (!data_set->handed_over_ && !all) continue;
      if (!all && !data_set->is_physically_deletable()) continue;
      leave(data_set);
      // Cleared so that the data set's destructor does not leave the cache a second time.
      data_set->cache_ = nullptr;
      delete data_set;
      destroyed = true;
    }
  }
}

void KorCMCache::enable_all(int code, int depth) {
  for (KorCMGeneralDataSet* data_set : snapshot())
    if (holds(data_set)) data_set->enable_undo(code, depth);
  for (KorDMUndoRedo* object : KorDMUndoRedo::instances())
    if (KorDMUndoRedo::is_instance(object)) object->enable_undo(code, depth);
  // Callbacks wait until all data sets and objects have been enabled, so none runs halfway
  // through.
  for (KorCMGeneralDataSet* data_set : snapshot())
    if (holds(data_set) && data_set->is_valid()) data_set->enable_undo_call_back();
}

bool KorCMCache::open_step(int code) {
  if (step_open_ || code <= current_code_) return false;
  // After steps 1 to 3 and an undo to 1, current is 1 and last is 3. Opening 2 passes the check
  // above, and last drops to 1 before the new step starts.
  if (last_code_ > current_code_) {
    // An undo left a redo branch: the new step replaces it.
    enable_all(current_code_, depth_);
    collect(false);
    last_code_ = current_code_;
  }
  step_open_ = true;
  prepare_mode_ = true;
  modified_ = false;
  current_code_ = code;
  KorDMUndoRedo::set_current_undo_code(code);
  return true;
}

bool KorCMCache::close_step(int depth) {
  if (!step_open_) return false;
  if (depth < 1) depth = depth_;
  enable_all(current_code_, depth);
  prepare_mode_ = false;
  step_open_ = false;
  last_code_ = current_code_;
  collect(false);
  return true;
}

bool KorCMCache::undo_redo(int code) {
  // Codes up to last_code_ are accepted, so the same call undoes and redoes.
  if (step_open_ || code < 0 || code > last_code_) return false;
  KorArray<KorCMGeneralDataSet*> changed;
  for (KorCMGeneralDataSet* data_set : snapshot())
    if (holds(data_set) && data_set->undo_redo(code)) changed.append(data_set);
  for (KorDMUndoRedo* object : KorDMUndoRedo::instances())
    if (KorDMUndoRedo::is_instance(object)) object->undo_redo(code);
  for (KorCMGeneralDataSet* data_set : changed)
    if (holds(data_set)) data_set->undo_redo_call_back();
  current_code_ = code;
  KorDMUndoRedo::set_current_undo_code(code);
  return true;
}

bool KorCMCache::remove(int high, int low) {
  if (step_open_ || high <= low) return false;
  for (KorCMGeneralDataSet* data_set : snapshot())
    if (holds(data_set)) data_set->remove(high, low);
  collect(false);
  return true;
}
