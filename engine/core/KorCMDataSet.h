// Versioned data of the engine's long-lived objects: KorCMData<Owner>, the
// base of one version, and KorCMDataSet<T>, the list of versions of one
// object's data keyed by the undo codes of the session's cache (copy on
// write, preview copy, undo and redo, trimming, deferred deletion).
//
// Undo codes: a closed version carries the non-negative code of the step that
// last changed it; the version open in the current step carries the negative
// of the cache's current code until the cache enables undo. Codes rise in
// absolute value from the oldest version to the newest.
//
// The switch KorDMDataSet::prepare_for_modification_disabled_ stops versioning
// here too: while it is set, prepare_for_modification answers false and the
// caller changes the current version in place (constructors set it).
#pragma once

#include <cstdlib>

#include "KorArray.h"
#include "KorAssert.h"
#include "KorCMCache.h"
#include "KorDMUndoRedo.h"
#include "KorJournal.h"
#include "KorString.h"

namespace kor_detail {
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
inline constexpr int kAtDataDefaultOwner = 27;
inline constexpr int kAtSetEmpty = 113;
inline constexpr int kAtPreviewNoCurrent = 131;
inline constexpr int kAtPreviewCodeDiffers = 137;
inline constexpr int kAtModifyInactive = 152;
inline constexpr int kAtNewerThanStep = 176;
inline constexpr int kAtStaleOpenVersion = 187;
inline constexpr int kAtRemoveWithPreview = 204;
inline constexpr int kAtRemoveEmpty = 208;
inline constexpr int kAtEnableBadArguments = 247;
inline constexpr int kAtEnableCodesNotRising = 265;
inline constexpr int kAtUndoPreviewUnmatched = 340;
inline constexpr const char* kCMDataSetSource = "korcmdataset_t";
}  // namespace kor_detail

template <class Owner>
class KorCMData : public KorCMGeneralData {
 public:
  KorCMData(const KorCMData&) = default;
  KorCMData& operator=(const KorCMData&) = default;
  ~KorCMData() override = default;
  const Owner* owner() const { return owner_; }

 protected:
  explicit KorCMData(const Owner* owner) : owner_(owner) {}

 private:
  // Never used by the engine; reports when run.
  KorCMData() { qrt_soft_assertion("korcmdata_t", kor_detail::kAtDataDefaultOwner); }
  const Owner* owner_ = nullptr;
};

template <class T>
class KorCMDataSet : public virtual KorCMGeneralDataSet {
 public:
  KorCMDataSet(const KorCMDataSet&) = delete;
  KorCMDataSet& operator=(const KorCMDataSet&) = delete;

  ~KorCMDataSet() override {
    for (int i = 0; i < count_; ++i) delete versions_[i];
    delete preview_;
    delete[] versions_;
  }

  KorString get_type_name() const override { return KorString("unknown"); }

  bool is_valid() const override { return current_ && current_->is_active(); }
  bool is_physically_deletable() const override { return !current_ || (!current_->is_active() && count_ == 1); }

  void delete_object(bool keep) override {
    if (get_cache()) {
      prepare_for_modification(false);
      KorCMGeneralDataSet::set_activity(current_, false);
      hand_over_to_cache();
      return;
    }
    if (!keep) delete this;
  }

  bool enable_undo(int code, int depth) override {
    using namespace kor_detail;
    delete preview_;
    preview_ = nullptr;
    if (code < 0 || depth < 1 || count_ == 0) {
      qrt_soft_assertion(kCMDataSetSource, kAtEnableBadArguments);
      current_ = nullptr;
      return true;
    }
    const T* before = current_;
    T* last = versions_[count_ - 1];
    const int last_code = get_undo_code(last);
    if (last_code < 0) set_undo_code(last, code > -last_code ? code : -last_code);
    if (count_ >= 2 && get_undo_code(versions_[count_ - 2]) >= get_undo_code(versions_[count_ - 1]))
      qrt_soft_assertion(kCMDataSetSource, kAtEnableCodesNotRising);
    while (count_ > 0 && get_undo_code(versions_[count_ - 1]) > code) {
      delete versions_[count_ - 1];
      --count_;
    }
    const int limit = code - depth;
    int dropped = 0;
    while (count_ - dropped >= 2 && get_undo_code(versions_[dropped]) < limit &&
           get_undo_code(versions_[dropped + 1]) <= limit) {
      delete versions_[dropped];
      ++dropped;
    }
    if (dropped > 0) {
      for (int i = dropped; i < count_; ++i) versions_[i - dropped] = versions_[i];
      count_ -= dropped;
    }
    if (count_ == 0) {
      current_ = nullptr;
      return true;
    }
    current_ = versions_[count_ - 1];
    return current_ != before;
  }

  bool undo_redo(int code) override {
    using namespace kor_detail;
    // Compared by address only: restoring a preview copy changes the current version.
    const T* before = current_;
    if (preview_) {
      bool placed = false;
      for (int i = count_ - 1; i >= 0; --i) {
        if (get_undo_code(versions_[i]) == get_undo_code(preview_)) {
          delete versions_[i];
          versions_[i] = preview_;
          placed = true;
          break;
        }
      }
      if (!placed) {
        qrt_soft_assertion(kCMDataSetSource, kAtUndoPreviewUnmatched);
        delete preview_;
      }
      preview_ = nullptr;
    }
    current_ = nullptr;
    for (int i = count_ - 1; i >= 0; --i) {
      if (std::abs(get_undo_code(versions_[i])) <= code) {
        current_ = versions_[i];
        break;
      }
    }
    return current_ != before;
  }

  bool remove(int high, int low) override {
    using namespace kor_detail;
    if (preview_) qrt_soft_assertion(kCMDataSetSource, kAtRemoveWithPreview);
    if (count_ <= 1) {
      if (count_ != 1) qrt_soft_assertion(kCMDataSetSource, kAtRemoveEmpty);
      return false;
    }
    int kept = 0;
    bool removed = false;
    for (int i = 0; i < count_ - 1; ++i) {
      const int c = get_undo_code(versions_[i]);
      if (low < c && c <= high) {
        if (current_ == versions_[i]) current_ = nullptr;
        delete versions_[i];
        removed = true;
      } else {
        versions_[kept++] = versions_[i];
      }
    }
    versions_[kept++] = versions_[count_ - 1];
    count_ = kept;
    if (!current_) current_ = versions_[count_ - 1];
    return removed;
  }

  void print_debug(KorJournal& journal, const KorString* type_name) const override {
    journal << "    type = " << (type_name ? *type_name : get_type_name()) << korEndExpr;
    if (preview_) {
      journal << "    has preview data" << korEndExpr;
      preview_->print_debug(journal);
    } else {
      journal << "    has no preview data" << korEndExpr;
    }
    journal << "    number of data = " << count_ << korEndExpr;
    for (int i = 0; i < count_; ++i) {
      journal << "    data[" << i << "]";
      if (versions_[i] == current_) journal << " --> is current data";
      journal << korEndExpr;
      versions_[i]->print_debug(journal);
    }
  }

  // Number of versions and version i (oldest first); the preview copy.
  int n_versions() const { return count_; }
  const T* version(int i) const { return i >= 0 && i < count_ ? versions_[i] : nullptr; }
  const T* preview_data() const { return preview_; }

  // Copy on write; see the class comment. True when a version was made or
  // dropped (the caller then works on the returned current version).
  bool prepare_for_modification(bool keep_contents) {
    using namespace kor_detail;
    if (count_ < 1) {
      // Nothing to copy or change: refuse instead of reading a missing version.
      qrt_soft_assertion(kCMDataSetSource, kAtSetEmpty);
      return false;
    }
    if (!initialized_) return true;
    if (KorDMDataSet::prepare_for_modification_disabled_) return false;
    KorCMCache* cache = get_cache();
    if (!cache || !cache->get_prepare_for_modification_mode()) return false;
    if (cache->get_preview_mode()) {
      if (preview_) {
        if (get_undo_code(preview_) != get_undo_code(current_))
          qrt_soft_assertion(kCMDataSetSource, kAtPreviewCodeDiffers);
        return false;
      }
      if (current_) {
        preview_ = new T(*current_, true);
        set_undo_code(preview_, get_undo_code(current_));
        return true;
      }
      qrt_soft_assertion(kCMDataSetSource, kAtPreviewNoCurrent);
      return true;
    }
    cache->set_modification_flag(true);
    T* last = versions_[count_ - 1];
    const int c = get_undo_code(last);
    const int u = cache->get_current_undo_code();
    bool result = false;
    if (c < 0) {
      if (count_ >= 2 && -c > u) {
        delete last;
        --count_;
        if (get_undo_code(versions_[count_ - 1]) != u) qrt_soft_assertion(kCMDataSetSource, kAtStaleOpenVersion);
        result = true;
      }
    } else if (c < u) {
      if (!last->is_active()) qrt_soft_assertion(kCMDataSetSource, kAtModifyInactive);
      if (keep_contents) {
        push_back(last);
        T* copy = new T(*last, true);
        set_undo_code(copy, c);
        KorCMGeneralDataSet::set_activity(copy, last->is_active());
        versions_[count_ - 2] = copy;
      } else {
        push_back(new T(*last, false));
      }
      result = true;
    } else if (c != u) {
      qrt_soft_assertion(kCMDataSetSource, kAtNewerThanStep);
    }
    set_undo_code(versions_[count_ - 1], -u);
    current_ = versions_[count_ - 1];
    return result;
  }

 protected:
  explicit KorCMDataSet(KorCMCache* cache = nullptr, bool deferred = false) : initialized_(!deferred) {
    if (cache) attach_cache(cache);
    push_back(new T(this));
    current_ = versions_[0];
  }

  void set_initialized() { initialized_ = true; }
  const T* current_data() const { return current_; }
  T* current_data_for_mod() {
    prepare_for_modification(true);
    return current_;
  }
  // Current version for writers that prepared it themselves.
  T* current_data_mutable() { return current_; }
  void get_all_data(KorArray<T*>& out) const {
    out.set_size(static_cast<std::size_t>(count_));
    for (int i = 0; i < count_; ++i) out[static_cast<std::size_t>(i)] = versions_[i];
  }

 private:
  void push_back(T* version) {
    if (count_ == capacity_) {
      const int grown = capacity_ == 0 ? 1 : capacity_ * 2;
      T** larger = new T*[grown];
      for (int i = 0; i < count_; ++i) larger[i] = versions_[i];
      delete[] versions_;
      versions_ = larger;
      capacity_ = grown;
    }
    versions_[count_++] = version;
  }

  int count_ = 0;
  int capacity_ = 0;
  T** versions_ = nullptr;
  T* preview_ = nullptr;
  T* current_ = nullptr;
  bool initialized_;
};
