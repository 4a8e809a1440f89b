// KorDMFuncGlobMod: the global-modification function. It deforms nothing
// itself; it prepares the modifier's global modeller, which makes the
// modifier's objects follow their references, in one of three modes:
//   1 dynamic list: the listed references are changed by the caller between
//     steps, every step lets the modeller follow them (back to 0 at exit);
//   2 feature design: each listed reference carries a target entity during
//     doit while the modeller deforms the objects; exit puts the reference's
//     own geometry back;
//   3 coordinate-system move: a coordinate-system object made by the
//     function is the modifier's only reference and is moved by the caller.
// The mode and the lists are undoable (LocalData versions).
#pragma once

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorDMFunc.h"
#include "KorDMObjectSet.h"

class KorCgEntity;
class KorDMControl;
class KorDMObject;

class BLX_BASICS_API KorDMFuncGlobMod : public KorDMFunc {
 public:
  class BLX_BASICS_API LocalData : public KorDMData {
   public:
    explicit LocalData(KorDMFuncGlobMod* owner) : owner_(owner) {}
    // Deletes the entities.
    ~LocalData() override;
    LocalData(const LocalData&) = delete;
    LocalData& operator=(const LocalData&) = delete;
    // Mode 0, no coordinate-system object, entities deleted, lists emptied.
    void clear() override;
    // With contents: mode, coordinate-system object, objects and points
    // copied and every entity cloned.
    LocalData* clone(bool copy_contents) const override;

    int application_mode = 0;
    KorDMObject* coord_sys_obj = nullptr;
    KorArray<KorDMObject*> objects;
    KorArray<KorCgEntity*> entities;  // owned, parallel to objects (mode 2)
    KorArray<Kor3dPoint> points;      // two per object (mode 2)

   private:
    KorDMFuncGlobMod* owner_;
  };

  KorDMFuncGlobMod();
  // Versions and the coordinate-system set have one owner.
  KorDMFuncGlobMod(const KorDMFuncGlobMod&) = delete;
  KorDMFuncGlobMod& operator=(const KorDMFuncGlobMod&) = delete;
  ~KorDMFuncGlobMod() override;

  // ---- modes
  // Mode 1 with a copy of the list (another mode set: kordmfuncglobmod 256).
  void set_glob_mod_dynamic(const KorArray<KorDMObject*>& objects);
  // Mode 2: adds (index out of range) or replaces (index in range, the old
  // target deleted) one reference with its target, taking the target over.
  // A null object or target, or an object listed under another index, is
  // refused: the target is deleted, false. The caller's pointer is nulled
  // in every case.
  bool set_feature_design(int index, KorDMObject* object, KorCgEntity*& target, const Kor3dPoint& p1,
                          const Kor3dPoint& p2);
  // start: makes the coordinate-system object of `frame` the modifier's only
  // reference (refused without modifier or control, or while the modifier
  // has references: mode 0). Otherwise moves the object to `frame`.
  void set_move_coord_sys(const Kor3dCoordSys* frame, bool start, KorDMControl* control, bool flag);
  // Mode 0; the coordinate-system object leaves the set and is deleted.
  void finish_move_coord_sys();
  // The moved coordinate system in mode 3, else the identity (moved false).
  const Kor3dCoordSys& get_coord_sys(bool& moved) const;
  bool is_move_coord_sys() const { return mode() == 3; }
  bool is_feature_design() const { return mode() == 2; }
  bool is_initialized() const { return mode() != 0; }

  // ---- read-out (tests and traces)
  int mode() const;
  const LocalData* data() const { return current_; }
  bool is_active() const { return active_; }
  const KorDMObjectSet& get_set() const { return set_; }

  // ---- steps
  bool init(bool& run_global_modeller, bool& references) override;
  bool doit(bool references) override;
  bool exit() override;

  // ---- undo slots
  bool enable_undo(int code, int depth) override;
  bool undo_redo(int code) override;
  void delete_object() override;
  bool is_physically_deletable() const override;
  bool is_valid() const override;

 protected:
  bool prepare_for_modification(bool keep_contents) override;
  bool reload_current_data() override;

 private:
  KorDMRef* modeller() const;
  // Swaps the geometry of listed object i with its stored entity (the stored
  // entity takes the object's parameter range first).
  void swap_in(std::size_t i, int report_at);

  KorDMObjectSet set_;
  const Kor3dCoordSys coord_sys_;
  mutable Kor3dCoordSys moved_coord_sys_;
  bool active_ = false;
  bool init_flag_ = false;
  LocalData* current_;
  KorDMDataSet versions_;
};
