// KorDMFunc: the base of every modelling function that a modifier runs
// (init, doit, exit, draw), with an undo identity of its own (versions of a
// LocalData record in a KorDMDataSet) and accessors to what the attached
// modifier owns. KorDMFuncParameter: the abstract base of the persistent
// parameter records that functions exchange as flat arrays.
#pragma once

#include "BLXbasicsExport.h"
#include "KorArray.h"
#include "KorDM.h"
#include "KorDMUndoRedo.h"
#include "KorJournal.h"

class KorCMCache;
class KorDMModify;
class KorDMRef;
class KorDiDraw;

class BLX_BASICS_API KorDMFunc : public KorDMUndoRedo {
 public:
  // The function's undo record: undo code and validity only.
  class BLX_BASICS_API LocalData : public KorDMData {
   public:
    explicit LocalData(KorDMFunc* owner) : owner_(owner) {}
    void clear() override {}
    LocalData* clone(bool copy_contents) const override;
    KorDMFunc* owner() const { return owner_; }

   private:
    KorDMFunc* owner_;
  };

  ~KorDMFunc() override;

  // init, then doit, then exit; false at the first step that fails.
  bool apply();

  bool enable_undo(int code, int depth) override;
  bool undo_redo(int code) override;
  void delete_object() override;
  bool is_physically_deletable() const override;
  bool is_valid() const override;

  const KorDMModify* get_modifier() const { return modifier_; }
  // The modifier links itself when it takes the function.
  void attach_modifier(const KorDMModify* modifier) { modifier_ = modifier; }
  const KorDMData* current_data() const { return current_; }
  std::size_t n_versions() const { return data_set_.count(); }

  // Steps the modifier drives (public so that the modifier runs them).
  virtual bool init(bool& run_global_modeller, bool& references) = 0;
  virtual bool doit(bool references) = 0;
  virtual bool exit() = 0;
  // Writes the trace "in: KorDMFunc::draw"; derived functions draw.
  virtual void draw();

  // Accessors to the modifier's parts; neutral answers without a modifier.
  const KorDMRef* get_glob_modeller() const;
  bool& gm_is_active() const;
  KorJournal* get_dbf() const;
  KorDebug get_dbf_level() const;
  KorDiDraw* get_view() const;
  KorDM::ViewLevel get_view_level() const;
  KorCMCache* get_cache() const;

 protected:
  KorDMFunc();
  // The copy gets a record and a data set of its own (never the source's).
  KorDMFunc(const KorDMFunc& other);
  KorDMFunc& operator=(const KorDMFunc& other);

  bool prepare_for_modification(bool keep_contents) override;
  bool reload_current_data() override;

 private:
  const KorDMModify* modifier_ = nullptr;
  KorDMData* current_;
  KorDMDataSet data_set_;
};

class BLX_BASICS_API KorDMFuncParameter {
 public:
  virtual ~KorDMFuncParameter() = default;
  virtual KorDMFuncParameter* clone() const = 0;
  virtual bool set_data(const KorArray<int>& ints1, const KorArray<double>& doubles1, const KorArray<int>& ints2,
                        const KorArray<double>& doubles2) = 0;
  virtual bool get_data(KorArray<int>& ints1, KorArray<double>& doubles1, KorArray<int>& ints2,
                        KorArray<double>& doubles2) const = 0;
  virtual int get_current_version() const = 0;
  virtual int get_current_subversion() const = 0;

 protected:
  KorDMFuncParameter() = default;
  KorDMFuncParameter(const KorDMFuncParameter&) = default;
  KorDMFuncParameter& operator=(const KorDMFuncParameter&) { return *this; }
};
