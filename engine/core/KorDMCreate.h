// KorDMCreate: the creator of one operation id of a modelling session: the
// versioned list of the object sets attached to it (type 1 only), traces of
// the notifications it receives, and the undo slots of an engine object.
#pragma once

#include "BLXbasicsExport.h"
#include "KorArray.h"
#include "KorDM.h"
#include "KorDMUndoRedo.h"
#include "KorJournal.h"

// Keeps the object sets attached to one creator in LocalData records, so that the list can be
// versioned for undo. The records belong to a KorDMDataSet, and current_ points at the one in use.
// Object sets report to the creator through private methods opened to them by friendship.
class KorCgEntity;
class KorDMObject;
class KorDMObjectSet;
class KorDiDraw;

class BLX_BASICS_API KorDMCreate : public KorDMUndoRedo {
 public:
  class BLX_BASICS_API LocalData : public KorDMData {
   public:
    explicit LocalData(KorDMCreate* owner) : owner_(owner) {}
    // The covariant return type gives callers holding a LocalData the copy without a cast.
    LocalData* clone(bool copy_contents) const override;
    KorArray<KorDMObjectSet*> object_sets;  // not owned
    KorDMCreate* owner() const { return owner_; }

   private:
    KorDMCreate* owner_;
  };

  explicit KorDMCreate(KorJournal* journal = nullptr, KorDiDraw* view = nullptr);
  ~KorDMCreate() override;
  // Not copyable: each record points back to its creator, so memberwise copies would share records
  // that name the source as owner.
  KorDMCreate(const KorDMCreate&) = delete;
  KorDMCreate& operator=(const KorDMCreate&) = delete;

  void set_debug_level(KorDebug level);
  void set_view_level(KorDM::ViewLevel level);
  KorDebug get_debug_level() const { return debug_; }
  KorDM::ViewLevel get_view_level() const { return view_level_; }
  KorDiDraw* get_view() const { return view_; }
  // Trace only.
  void enable_undo();
  // The argument list picks the overload: undo_redo() is not the override that takes an undo code.
  void undo_redo();

  bool enable_undo(int code, int depth) override;
  bool undo_redo(int code) override;
  void delete_object() override;
  bool is_physically_deletable() const override;
  bool is_valid() const override;

  const KorArray<KorDMObjectSet*>& object_sets() const;
  std::size_t n_versions() const { return versions_.count(); }
  bool is_valid_entity(const KorCgEntity* entity) const;

 protected:
  bool prepare_for_modification(bool keep_contents) override;
  bool reload_current_data() override;

 private:
  friend class KorDMObjectSet;
  bool add_object_set(KorDMObjectSet* set, KorDM::ObjectType type);
  bool remove_object_set(KorDMObjectSet* set, KorDM::ObjectType type);
  bool object_is_added(KorDMObjectSet* set, KorDMObject* object);
  bool object_is_removed(KorDMObjectSet* set, KorDMObject* object);
  bool object_is_modified(KorDMObjectSet* set, KorDMObject* object, KorDM::ModificationType type);
  void trace(const char* operation) const;

  KorJournal* journal_;
  // Debug level, view and view level sit outside LocalData, so a version of the record does not
  // carry them.
  KorDebug debug_ = 0;
  KorDiDraw* view_;
  KorDM::ViewLevel view_level_ = 1;
  // Declared before versions_, hence initialised first: its initialiser must not read versions_.
  LocalData* current_;
  KorDMDataSet versions_;
};
