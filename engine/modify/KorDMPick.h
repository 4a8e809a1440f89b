// KorDMPick: the undoable pick context of one object role of a modifier.
//
// It keeps two search accelerators (KorDMFastOps): one over the pickable
// objects and one over key-point objects, small meshes whose vertices stand
// for the control points of a curve (a line mesh), the control grid of a
// surface or of a face modelled on its surface (a quadrilateral mesh, vertex
// (i, j) created row by row, cells with the vertex order (i, j), (i+1, j),
// (i+1, j+1), (i, j+1)) or the points of a polygon. A scan mesh is its own
// key-point object. On these it answers point picks (pick_point) and
// control-point picks (pick_control_point), and it keeps the user's key-point
// selection per object.
//
// Versions: the registrations, the key-point objects (shared between versions
// through a reference-counted Info), the selection and the pending
// modifications are versioned per undo step; the accelerators are rebuilt
// from the current version after an undo or redo. A key-point object is ended
// (undo-aware delete_object) when the last version holding its Info lets it
// go. Key-point vertices are addressed by their number in the mesh's vertex
// order, so a key-point mesh copied by an undo step keeps its key points.
//
// Modifications (object_is_modified) are only recorded and carried out at
// the next pick: 0 the key-point vertices follow the control points (a changed
// control structure is handled as 2), 1 the key-point object is rebuilt,
// 2 the object is also registered again. A non-zero kind drops the object's
// key-point selection at once.
//
// Bad input gives null or false with a failed result and changes nothing:
// lines with a zero or non-finite direction or a non-finite origin,
// non-finite points, filters naming objects that are not registered.
#pragma once

#include <cstddef>
#include <memory>

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorDM.h"
#include "KorDMFastOps.h"
#include "KorDMPickInfo.h"
#include "KorDMUndoRedo.h"
#include "KorHashMap.h"
#include "KorJournal.h"
#include "KorResult.h"

class KorCMCache;
class KorDMKP;
class KorDMObject;

class BLX_BASICS_API KorDMPick : public KorDMUndoRedo {
 public:
  // What the context knows of one object's control structure; shared by the
  // versions that hold the object. Ends the key-point object when it ends.
  class BLX_BASICS_API Info : public KorDMRCObj {
   public:
    Info() = default;
    ~Info() override;
    Info(const Info&) = delete;
    Info& operator=(const Info&) = delete;
    KorDMObject* kp_object = nullptr;
    // {n} for a curve or polygon, {nu, nv} for a surface.
    KorArray<int> kp_counts;
    // The key point of each key-point vertex, by vertex number (owned).
    KorArray<KorDMKP*> vertex_kps;
  };

  using KPList = KorArray<KorDMKP*>;
  using KPSelection = KorScHashMap<KorDMObject*, KPList*>;

  explicit KorDMPick(KorCMCache* cache = nullptr);
  ~KorDMPick() override;
  KorDMPick(const KorDMPick&) = delete;
  KorDMPick& operator=(const KorDMPick&) = delete;

  KorCMCache* get_cache() const { return cache_; }

  // ---- undo slots
  bool enable_undo(int code, int depth) override;
  bool undo_redo(int code) override;
  void delete_object() override;
  bool is_physically_deletable() const override;
  bool is_valid() const override;

  // ---- settings
  void attach_journal(KorJournal* journal);
  void set_debug_level(KorDebug level);

  // ---- objects
  // False for null, an object without entity and one already registered.
  // The flag is not used.
  bool add_object(KorDMObject* object, bool update = true);
  // False for an object that is not registered; drops its selection.
  bool remove_object(KorDMObject* object, bool update = true);
  bool contains(const KorDMObject* object) const;
  std::size_t n_objects() const;
  // The registered objects in the order they were added.
  const KorArray<KorDMObject*>& get_objects() const;
  // Records a modification (kinds 0, 1, 2 merged: 2 wins, then a non-zero
  // kind over 0); false for an object that is not registered or a kind
  // outside 0..2.
  bool object_is_modified(KorDMObject* object, KorDM::ModificationType kind);
  // The pending kind of an object, -1 when none.
  int pending_modification(const KorDMObject* object) const;
  // The key-point object of a registered object (null for scan meshes and
  // objects without control structure).
  KorDMObject* get_kp_object(const KorDMObject* object) const;
  const Info* get_info(const KorDMObject* object) const;

  // ---- key-point selection
  // The selection per object (lists and key points owned by the context).
  const KPSelection* get_pre_defined_kps() const;
  // Drops the selection of `object` (all with null); true when a key point
  // was selected.
  bool free_add_kp_selection(KorDMObject* object);
  // Adds `kp` to the selection of `object` (or with `remove` takes the equal
  // key point out). `kp` is always taken over and set to null. Refused (kp
  // deleted, false) for an object that is not registered or a key point that
  // does not exist on the object's control structure. True when the
  // selection changed.
  bool add_single_kp_selection(KorDMObject* object, KorDMKP*& kp, bool remove);

  // ---- picks (the caller owns the result)
  KorDMPickPT* pick_point(const Kor3dPoint& point, KorDM::PickMode mode, KorArray<KorDM::PickType>* types,
                          KorScHashMap<KorDMObject*, int>* filter, KorResult* result);
  KorDMPickPT* pick_point(const Kor3dLine& line, KorDM::PickMode mode, KorArray<KorDM::PickType>* types,
                          KorScHashMap<KorDMObject*, int>* filter, KorResult* result);
  // The key points of the key-point element under the line with their
  // weights. Mode 3 picks the nearest corner of a surface's control grid or
  // the nearer end of a curve's control polygon; `flag` runs the search in
  // mode 2.
  KorDMPickKP* pick_control_point(const Kor3dLine& line, KorDM::PickMode mode, KorArray<KorDM::PickType>* types,
                                  KorScHashMap<KorDMObject*, int>* filter, bool flag, KorResult* result);

 protected:
  bool prepare_for_modification(bool keep_contents) override;
  bool reload_current_data() override;

 private:
  class LocalData;
  LocalData* data() const;
  Info* info_of(const KorDMObject* object) const;
  Info* add_kp_object(KorDMObject* object);
  bool check_kp_object(KorDMObject* object, const Info* info);
  void update_objects();
  void rebuild_accelerators();
  void trace(const char* text) const;
  bool filter_is_known(const KorScHashMap<KorDMObject*, int>* filter) const;
  KorDMPickPT* search(const Kor3dPoint& origin, const Kor3dVector* direction, KorDM::PickMode mode,
                      KorArray<KorDM::PickType>* types, KorScHashMap<KorDMObject*, int>* filter, KorResult* result);

  KorCMCache* cache_;
  std::unique_ptr<KorDMFastOps> fast_ops_;
  std::unique_ptr<KorDMFastOps> kp_fast_ops_;
  KorJournal* journal_ = nullptr;
  KorDebug debug_level_ = 0;
  std::unique_ptr<KorDMDataSet> data_set_;
};
