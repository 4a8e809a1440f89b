// The undo protocol of the engine's own objects: versions, version lists,
// the driven base and the reference count.
#include "KorDMUndoRedo.h"

#include <algorithm>
#include <cstdlib>

#include "KorAssert.h"
#include "KorCMCache.h"
#include "KorHashMap.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtEmptyList = 113;
constexpr int kAtBadEnable = 247;
constexpr int kAtRefBelowZero = 31;

constexpr const char* kSource = "kordmdataset";

// The live instances in order of construction (the table survives until the
// process ends so that late destructors still find it).
KorScHashMap<KorDMUndoRedo*, int>& instance_table() {
  static auto* table = new KorScHashMap<KorDMUndoRedo*, int>();
  return *table;
}

}  // namespace

bool KorDMDataSet::prepare_for_modification_disabled_ = false;
int KorDMUndoRedo::current_undo_code_ = 1;
KorCMCache* KorDMUndoRedo::cache_ = nullptr;

KorDMDataSet::KorDMDataSet(KorDMData* first, KorDMUndoRedo* owner, bool deferred)
    : owner_(owner), initialized_(!deferred) {
  if (!first) return;
  // A new version is open in the step that builds it, or closed at the
  // cache's current code when no step is open.
  const KorCMCache* cache = KorDMUndoRedo::get_cache();
  if (first->get_undo_code() == -1) {
    if (cache && cache->get_prepare_for_modification_mode())
      first->set_undo_code(-cache->get_current_undo_code());
    else
      first->set_undo_code(cache ? cache->get_current_undo_code() : 0);
  }
  versions_.append(first);
  current_ = first;
}

KorDMDataSet::~KorDMDataSet() {
  for (KorDMData* version : versions_) delete version;
  versions_.clear();
  current_ = nullptr;
}

KorDMData* KorDMDataSet::prepare_for_modification(bool keep_contents, const KorCMCache* cache) {
  if (versions_.empty()) {
    qrt_soft_assertion(kSource, kAtEmptyList);
    return nullptr;
  }
  if (!initialized_ || prepare_for_modification_disabled_) return current_;
  KorCMCache* active = const_cast<KorCMCache*>(cache ? cache : KorDMUndoRedo::get_cache());
  if (!active || !active->get_prepare_for_modification_mode()) return current_;
  active->set_modification_flag(true);
  const int u = active->get_current_undo_code();
  int c = versions_.last()->get_undo_code();
  if (c < 0 && versions_.size() >= 2 && -c > u) {
    // An open version of a step that is no longer current: drop it and
    // start from the closed one before it.
    delete versions_.last();
    versions_.remove_last();
    c = versions_.last()->get_undo_code();
  }
  if (c >= 0 && c < u) {
    KorDMData* last = versions_.last();
    if (keep_contents) {
      // The copy keeps the old state in place; the object that was current
      // moves to the end and is the one changed, so pointers to it stay good.
      KorDMData* copy = last->clone(true);
      copy->set_undo_code(c);
      copy->set_active(last->is_active());
      versions_[versions_.size() - 1] = copy;
      versions_.append(last);
    } else {
      versions_.append(last->clone(false));
    }
  }
  if (c >= 0 && c > u) return current_;  // a closed version newer than the step: left as it is
  versions_.last()->set_undo_code(-u);
  current_ = versions_.last();
  return current_;
}

KorDMData* KorDMDataSet::enable_undo(int code, int depth) {
  if (code < 0 || depth < 1 || versions_.empty()) {
    qrt_soft_assertion(kSource, kAtBadEnable);
    current_ = nullptr;
    return nullptr;
  }
  KorDMData* last = versions_.last();
  if (last->get_undo_code() < 0) last->set_undo_code(std::max(code, -last->get_undo_code()));
  while (!versions_.empty() && versions_.last()->get_undo_code() > code) {
    delete versions_.last();
    versions_.remove_last();
  }
  const int limit = code - depth;
  while (versions_.size() >= 2 && versions_[0]->get_undo_code() < limit && versions_[1]->get_undo_code() <= limit) {
    delete versions_[0];
    versions_.remove(0);
  }
  current_ = versions_.empty() ? nullptr : versions_.last();
  return current_;
}

KorDMData* KorDMDataSet::undo_redo(int code) {
  current_ = nullptr;
  for (std::size_t i = versions_.size(); i-- > 0;) {
    if (std::abs(versions_[i]->get_undo_code()) <= code) {
      current_ = versions_[i];
      break;
    }
  }
  return current_;
}

bool KorDMDataSet::remove(int high, int low) {
  if (versions_.size() <= 1) return false;
  bool removed = false;
  for (std::size_t i = versions_.size() - 1; i-- > 0;) {
    const int c = versions_[i]->get_undo_code();
    if (low < c && c <= high) {
      if (current_ == versions_[i]) current_ = versions_.last();
      delete versions_[i];
      versions_.remove(i);
      removed = true;
    }
  }
  return removed;
}

KorDMUndoRedo::KorDMUndoRedo() {
  instance_table().enter(this, 0);
}

KorDMUndoRedo::KorDMUndoRedo(const KorDMUndoRedo&) {
  instance_table().enter(this, 0);
}

KorDMUndoRedo::~KorDMUndoRedo() {
  instance_table().remove(this);
}

KorArray<KorDMUndoRedo*> KorDMUndoRedo::instances() {
  KorArray<KorDMUndoRedo*> all;
  for (const auto& entry : instance_table()) all.append(entry.first);
  return all;
}

bool KorDMUndoRedo::is_instance(const KorDMUndoRedo* object) {
  return instance_table().contains(const_cast<KorDMUndoRedo*>(object));
}

int KorDMRCObj::remove_ref() {
  if (refs_ <= 0) {
    qrt_soft_assertion("kordmrcobj", kAtRefBelowZero);
    refs_ = 0;
    return 0;
  }
  return --refs_;
}
