// KorDMObjectSet: an undoable set of modelled objects of one operation and
// role (KorDM::ObjectType 1 objects to modify, 2 references, 3 projection
// objects). It tells its modifiers, creators and projection base when an
// object enters, leaves or changes, and keeps the object side of every
// relation in step (the object records the sets that hold it and the
// modifiers and creators reachable through them). A set owns its objects: an
// object removed from its last set is deleted (deferred under a cache).
#pragma once

#include "BLXbasicsExport.h"
#include "KorDM.h"
#include "KorDMUndoRedo.h"
#include "KorHashMap.h"

class KorDMControl;
class KorDMCreate;
class KorDMModify;
class KorDMObject;
class KorDMProjBase;
class KorDMTopo;
class KorDbItemKey;

class BLX_BASICS_API KorDMObjectSet : public KorDMUndoRedo {
 public:
  // One version of the set's data.
  class BLX_BASICS_API LocalData : public KorDMData {
   public:
    explicit LocalData(KorDMObjectSet* owner) : owner_(owner) {}
    ~LocalData() override { clear(); }
    void clear() override;
    LocalData* clone(bool copy_contents) const override;
    KorScHashMap<KorDMObject*, int>& objects() { return objects_; }
    const KorScHashMap<KorDMObject*, int>& objects() const { return objects_; }
    KorScHashMap<KorDMModify*, KorDM::ObjectType*>& modifiers() { return modifiers_; }
    const KorScHashMap<KorDMModify*, KorDM::ObjectType*>& modifiers() const { return modifiers_; }
    KorScHashMap<KorDMCreate*, KorDM::ObjectType*>& creaters() { return creaters_; }
    const KorScHashMap<KorDMCreate*, KorDM::ObjectType*>& creaters() const { return creaters_; }
    KorDMObjectSet* owner() const { return owner_; }

   private:
    KorScHashMap<KorDMObject*, int> objects_;
    KorScHashMap<KorDMModify*, KorDM::ObjectType*> modifiers_;  // type copies owned
    KorScHashMap<KorDMCreate*, KorDM::ObjectType*> creaters_;   // type copies owned
    KorDMObjectSet* owner_;
  };

  explicit KorDMObjectSet(KorDMControl* control = nullptr, int operation_id = -1, KorDM::ObjectType type = 0);
  // A set still valid is emptied first (its objects let go, its modifiers and
  // creators detached), as delete_object does.
  ~KorDMObjectSet() override;
  KorDMObjectSet(const KorDMObjectSet&) = delete;
  KorDMObjectSet& operator=(const KorDMObjectSet&) = delete;

  KorDMControl* get_control() const { return control_; }
  int get_operation_id() const { return operation_id_; }
  KorDM::ObjectType get_object_type() const { return type_; }

  virtual bool add_object(KorDMObject* object, bool update, bool recompute_diagnosis);
  virtual bool remove_object(KorDMObject* object, bool update, bool recompute_diagnosis);
  bool is_member(KorDMObject* object) const;
  int n_objects() const;

  // New iterators (the caller deletes them).
  KorScHashMapIterator<KorDMObject*, int>* get_object_iterator() const;
  KorScHashMapIterator<KorDMModify*, KorDM::ObjectType*>* get_attached_modifier_iterator() const;
  KorScHashMapIterator<KorDMCreate*, KorDM::ObjectType*>* get_attached_creater_iterator() const;

  KorDMModify* get_modifier(KorDM::ObjectType type) const;
  KorDMCreate* get_creater(KorDM::ObjectType type) const;
  KorDM::ObjectType get_object_type(KorDMModify* modifier) const;
  KorDM::ObjectType get_object_type(KorDMCreate* creater) const;

  bool attach_to_modifier(KorDMModify* modifier, KorDM::ObjectType type);
  bool detach_from_modifier(KorDMModify* modifier);
  bool attach_to_creater(KorDMCreate* creater, KorDM::ObjectType type);
  bool detach_from_creater(KorDMCreate* creater);
  bool attach_to_proj_base(KorDMProjBase* proj_base);

  KorDMTopo* get_topo() const;
  KorDMObject* find_object(const KorDbItemKey* key, bool flag) const;

  bool enable_undo(int code, int depth) override;
  bool undo_redo(int code) override;
  bool prepare_for_modification(bool keep_contents) override;
  void delete_object() override;
  bool is_physically_deletable() const override;
  bool is_valid() const override;
  bool reload_current_data() override;

  const LocalData* current_data() const { return current_; }
  std::size_t n_versions() const { return versions_.count(); }

 protected:
  friend class KorDMObject;
  bool object_is_modified(KorDMObject* object, KorDM::ModificationType type, bool recompute_diagnosis);

 private:
  void clear();

  KorDMControl* control_;
  int operation_id_;
  KorDM::ObjectType type_;
  KorDMProjBase* proj_base_ = nullptr;
  LocalData* current_;
  KorDMDataSet versions_;
};
