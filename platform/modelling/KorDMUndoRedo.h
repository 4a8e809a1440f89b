// The undo protocol of the engine's own objects (object sets, creators,
// modifiers, projection bases): KorDMData (one version: undo code, -1 when
// new, and activity flag, with one virtual clone), KorDMDataSet (the list of
// versions with its copy on write), KorDMUndoRedo (the base the cache drives)
// and KorDMRCObj (intrusive reference count of shared engine parts).
//
// KorDMUndoRedo keeps the engine-wide current undo code and the cache the
// engine objects version under (the newest live cache). Every instance enters
// a process-wide table when built and leaves it when destroyed; the cache's
// step protocol drives every instance of the table.
//
// KorDMDataSet versions with the same rules as the engine's KorCMDataSet: a
// change opens a version with the negative of the cache's current code (the
// newest closed version stays for undo), enable_undo closes it and drops redo
// and too old versions, undo_redo selects the newest version at or below a
// code. It versions only while the cache is in prepare-for-modification mode
// and the switch prepare_for_modification_disabled_ is off; otherwise changes
// go into the current version.
#pragma once

#include <cstddef>

#include "KorArray.h"
#include "KorModellingExport.h"

class KorCMCache;
class KorDMUndoRedo;

class KOR_MODELLING_API KorDMData {
 public:
  KorDMData() = default;
  KorDMData(const KorDMData&) = delete;
  KorDMData& operator=(const KorDMData&) = delete;
  virtual ~KorDMData() = default;
  // Empties the contents (owned parts released).
  virtual void clear() {}
  // A new version of the same owner: a copy of the contents with true, empty
  // with false; undo code -1 and active.
  virtual KorDMData* clone(bool copy_contents) const = 0;

  int get_undo_code() const { return undo_code_; }
  void set_undo_code(int code) { undo_code_ = code; }
  bool is_active() const { return active_; }
  void set_active(bool active) { active_ = active; }

 private:
  int undo_code_ = -1;
  bool active_ = true;
};

class KOR_MODELLING_API KorDMDataSet {
 public:
  // Process-wide switch: while set, no data set (this one and the engine's
  // KorCMDataSet) opens versions; constructors set it so that building an
  // object records nothing.
  static bool prepare_for_modification_disabled_;

  // Takes `first` over as the first and current version. With `deferred` no
  // versions are made until set_initialized.
  KorDMDataSet(KorDMData* first, KorDMUndoRedo* owner, bool deferred);
  // Deletes every version.
  ~KorDMDataSet();
  KorDMDataSet(const KorDMDataSet&) = delete;
  KorDMDataSet& operator=(const KorDMDataSet&) = delete;

  void set_initialized() { initialized_ = true; }
  KorDMData* current() const { return current_; }
  std::size_t count() const { return versions_.size(); }
  KorDMData* version(std::size_t index) const { return index < versions_.size() ? versions_[index] : nullptr; }
  KorDMUndoRedo* owner() const { return owner_; }

  // Copy on write under `cache` (null: the engine's cache, KorDMUndoRedo);
  // returns the current version afterwards (null only for an empty list,
  // reported with kordmdataset 113).
  KorDMData* prepare_for_modification(bool keep_contents, const KorCMCache* cache = nullptr);
  // Closes the open version at `code`, drops versions above it and those
  // older than code - depth (the one current at that limit stays); returns
  // the current version (null when none is left or the arguments are bad:
  // a negative code or depth below 1, kordmdataset 247).
  KorDMData* enable_undo(int code, int depth);
  // The newest version whose code is at most `code` in absolute value (null
  // when there is none) becomes current and is returned.
  KorDMData* undo_redo(int code);
  // Deletes the versions other than the newest with low < code <= high; true
  // when one went.
  bool remove(int high, int low);

 private:
  KorArray<KorDMData*> versions_;
  KorDMData* current_ = nullptr;
  KorDMUndoRedo* owner_;
  bool initialized_;
};

class KOR_MODELLING_API KorDMUndoRedo {
 public:
  KorDMUndoRedo();
  KorDMUndoRedo(const KorDMUndoRedo&);
  KorDMUndoRedo& operator=(const KorDMUndoRedo&) { return *this; }
  virtual ~KorDMUndoRedo();

  virtual bool enable_undo(int code, int depth) = 0;
  virtual bool undo_redo(int code) = 0;
  virtual bool prepare_for_modification(bool keep_contents) = 0;
  virtual void delete_object() = 0;
  virtual bool is_physically_deletable() const = 0;
  virtual bool is_valid() const = 0;
  virtual bool reload_current_data() { return true; }

  static int get_current_undo_code() { return current_undo_code_; }
  static void set_current_undo_code(int code) { current_undo_code_ = code; }
  // The cache the engine objects version under: the newest live cache.
  static KorCMCache* get_cache() { return cache_; }
  // The live instances in order of construction.
  static KorArray<KorDMUndoRedo*> instances();
  static bool is_instance(const KorDMUndoRedo* object);

 private:
  friend class KorCMCache;
  static int current_undo_code_;
  static KorCMCache* cache_;
};

// Intrusive reference count of engine parts shared between versions. The
// holder deletes the object when remove_ref brings the count to 0 (KorRCPtr).
class KOR_MODELLING_API KorDMRCObj {
 public:
  KorDMRCObj() = default;
  KorDMRCObj(const KorDMRCObj&) {}
  KorDMRCObj& operator=(const KorDMRCObj&) { return *this; }
  virtual ~KorDMRCObj() = default;
  virtual int add_ref() { return ++refs_; }
  // Below 0 is refused (kordmrcobj 31) and the count stays 0.
  virtual int remove_ref();
  virtual int n_refs() const { return refs_; }

 private:
  int refs_ = 0;
};
