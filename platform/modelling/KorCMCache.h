// The undo cache of a modelling session (KorCMCache) and the bases of the
// engine's versioned objects: KorCMGeneralData (one version: undo code and
// activity flag) and KorCMGeneralDataSet (the undo protocol the cache drives).
//
// Step protocol, as the session and the tests drive it:
//   open_step(n)           starts step n (n above the current code): the cache
//                          enters prepare-for-modification mode and writers
//                          open versions with code -n; a redo branch left by
//                          an undo is cut first (enable_undo at the current
//                          code on everything versioned)
//   close_step(depth)      enable_undo(n, depth) on everything versioned, the
//                          enable call-backs, then destroys the data sets handed
//                          to it that are physically deletable
//   undo_redo(code)        moves every versioned object to its version at code
//   remove(high, low)      drops the versions of a code window
// Ownership: a data set passes to the cache when its delete_object runs under
// the cache (deferred deletion); the cache destroys such a data set once it is
// physically deletable. At its end the cache destroys every data set still in
// its tables, handed over or not (objects orphaned by undone steps included):
// the sessions built on a cache, and every holder of its objects, end before
// it; an object that is to outlive the cache is released or deleted first.
#pragma once

#include <cstddef>

#include "KorArray.h"
#include "KorHashMap.h"
#include "KorModellingExport.h"
#include "KorString.h"

class KorCMCache;
class KorJournal;

class KOR_MODELLING_API KorCMGeneralData {
 public:
  // A new version: undo code 0 (closed, from before any step), active.
  KorCMGeneralData() = default;
  KorCMGeneralData(const KorCMGeneralData&) = default;
  KorCMGeneralData& operator=(const KorCMGeneralData&) = default;
  virtual ~KorCMGeneralData() = default;
  // One line: "        undo code = <code>, active = <0|1>" (eight blanks).
  virtual void print_debug(KorJournal& journal) const;
  bool is_active() const { return active_; }

 private:
  friend class KorCMGeneralDataSet;
  int undo_code_ = 0;
  bool active_ = true;
};

class KOR_MODELLING_API KorCMGeneralDataSet {
 public:
  KorCMGeneralDataSet() = default;
  KorCMGeneralDataSet(const KorCMGeneralDataSet&) = delete;
  KorCMGeneralDataSet& operator=(const KorCMGeneralDataSet&) = delete;
  // Leaves the cache's tables.
  virtual ~KorCMGeneralDataSet();

  virtual KorString get_type_name() const { return KorString("KorCMGeneralDataSet"); }
  virtual void delete_object(bool keep) = 0;
  virtual bool is_valid() const = 0;
  virtual void print_debug(KorJournal& journal, const KorString* type_name) const = 0;
  virtual bool remove(int high, int low) = 0;
  virtual bool enable_undo(int code, int depth) = 0;
  virtual bool undo_redo(int code) = 0;
  virtual bool is_physically_deletable() const = 0;
  virtual void enable_undo_call_back() {}
  virtual void undo_redo_call_back() {}

  // Enters the data set in the cache's tables (a second cache is refused).
  void attach_cache(KorCMCache* cache);
  KorCMCache* get_cache() const { return cache_; }
  bool is_cached() const { return cache_ != nullptr; }
  // Deferred deletion: the cache takes the data set over (see above).
  void hand_over_to_cache();
  bool is_handed_over() const { return handed_over_; }

  static int get_undo_code(const KorCMGeneralData* version) { return version ? version->undo_code_ : 0; }
  static void set_undo_code(KorCMGeneralData* version, int code) {
    if (version) version->undo_code_ = code;
  }
  static void set_activity(KorCMGeneralData* version, bool active) {
    if (version) version->active_ = active;
  }

 private:
  friend class KorCMCache;
  KorCMCache* cache_ = nullptr;
  bool handed_over_ = false;
};

class KOR_MODELLING_API KorCMCache {
 public:
  // depth: the number of steps kept for undo by close_step's default.
  explicit KorCMCache(int depth = 20);
  // Ends the cache: destroys every data set still in its tables.
  ~KorCMCache();
  KorCMCache(const KorCMCache&) = delete;
  KorCMCache& operator=(const KorCMCache&) = delete;

  bool get_prepare_for_modification_mode() const { return prepare_mode_; }
  void set_prepare_for_modification_mode(bool on) { prepare_mode_ = on; }
  bool get_preview_mode() const { return preview_mode_; }
  void set_preview_mode(bool on) { preview_mode_ = on; }
  int get_current_undo_code() const { return current_code_; }
  bool get_modification_flag() const { return modified_; }
  void set_modification_flag(bool on) { modified_ = on; }
  int get_depth() const { return depth_; }
  // Highest code closed so far (0 before the first step).
  int get_last_code() const { return last_code_; }
  bool step_open() const { return step_open_; }

  // The step protocol (see above). Each answers false, changing nothing, when
  // called out of order: open_step while a step is open or with a code not
  // above the current one; close_step, undo_redo and remove while no step is
  // open respectively while one is; undo_redo to a code outside 0..last code.
  bool open_step(int code);
  bool close_step(int depth = -1);
  bool undo_redo(int code);
  bool remove(int high, int low);

  // Number of data sets in the tables, and of those handed over.
  std::size_t n_data_sets() const { return data_sets_.size(); }
  std::size_t n_handed_over() const;
  bool holds(const KorCMGeneralDataSet* data_set) const {
    return data_sets_.contains(const_cast<KorCMGeneralDataSet*>(data_set));
  }

 private:
  friend class KorCMGeneralDataSet;
  void enter(KorCMGeneralDataSet* data_set) { data_sets_.enter(data_set, 0); }
  void leave(KorCMGeneralDataSet* data_set) { data_sets_.remove(data_set); }
  KorArray<KorCMGeneralDataSet*> snapshot() const;
  void enable_all(int code, int depth);
  // Destroys the handed-over data sets that are deletable (all of them with
  // `all`), repeating while a destruction hands over more.
  void collect(bool all);

  KorScHashMap<KorCMGeneralDataSet*, int> data_sets_;
  int depth_;
  int current_code_ = 0;
  int last_code_ = 0;
  bool prepare_mode_ = false;
  bool preview_mode_ = false;
  bool modified_ = false;
  bool step_open_ = false;
  bool ending_ = false;
};
