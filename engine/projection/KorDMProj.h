// KorDMProj: the projection step of one modifier role (objects to modify or
// references) on the session's projection base. While idle it collects the
// objects reported modified with their modification type; init picks the
// objects to project and the groups of connected objects that may only move
// rigidly, doit projects the objects, moves every rigid group by one
// best-fit rigid motion and re-adjusts the topology around them, exit ends
// the run and forgets everything collected.
//
// Ownership: between init and exit the step owns the rigid-group maps, their
// rigid motions and the adjustment bookkeeping. A copy never shares them: it
// takes the settings and the collected modifications and starts idle.
#pragma once

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorDM.h"
#include "KorDMRigidMotion.h"
#include "KorHashMap.h"
#include "KorJournal.h"

class KorDMObject;
class KorDMProjBase;
class KorDMProjDiagOptions;
class KorDMTopo;
class KorDMTopoAdjustInfo;
class KorDiDraw;

class BLX_BASICS_API KorDMProj {
 public:
  explicit KorDMProj(const KorDMProjBase* proj_base);
  // Frees the rigid groups with their motions and the adjustment bookkeeping.
  ~KorDMProj();
  // Settings and collected modifications only; the copy is idle and owns
  // nothing (no objects to project, no groups, no bookkeeping).
  KorDMProj(const KorDMProj& other);
  KorDMProj& operator=(const KorDMProj& other);

  // Stores the topology (not owned); true when none was attached before.
  bool attach_topo(const KorDMTopo* topo);
  // Forgets the collected modifications.
  void reset() { modified_objects_.clear(); }
  void attach_journal(KorJournal* journal) { journal_ = journal; }
  void set_debug_level(KorDebug level) { debug_level_ = level; }
  void attach_view(KorDiDraw* view);
  void set_view_level(KorDM::ViewLevel level);
  // The step draws nothing of its own.
  void draw();

  // Records a modification while idle: a new object enters with the type; a
  // known one keeps type 2, lets type 0 yield to any other type and keeps a
  // first other type against later ones but 2. Ignored while active. True.
  bool object_is_modified(KorDMObject* object, KorDM::ModificationType type);

  // Starts a run over the collected objects; false (and idle) without a base,
  // without collected objects, or when the step was active already (that run
  // ends as exit ends it).
  bool init();
  // One projection of the run; false when a projection failed (the others
  // are still made), when idle or without a base.
  bool doit(const KorDMProjDiagOptions& options);
  // Ends the run and forgets the collected objects, the groups and the
  // bookkeeping; returns whether the step was active.
  bool exit();
  // Refreshes the diagnosis of every collected object (projected or not);
  // false without a base, when idle or with nothing collected.
  bool compute_deviation(const KorDMProjDiagOptions& options);

  // ---- read-out
  bool is_active() const { return active_; }
  const KorScHashMap<KorDMObject*, int>& get_modified_objects() const { return modified_objects_; }
  const KorArray<KorDMObject*>& get_objects() const { return objects_; }
  // Each group maps a member to its rigid motion (owned by the step).
  const KorArray<KorScHashMap<KorDMObject*, void*>*>& get_rigid_components() const { return rigid_components_; }
  const KorDMTopo* get_topo() const { return topo_; }
  const KorDMProjBase* get_proj_base() const { return proj_base_; }
  KorDiDraw* get_view() const { return view_; }
  KorDM::ViewLevel get_view_level() const { return view_level_; }

 private:
  friend class KorDMProjTestAccess;
  // Deletes every rigid motion and group map.
  void free_groups();
  // The same and the bookkeeping.
  void free_run();
  void take_settings(const KorDMProj& other);
  // The projection base for its projecting operations (they update its
  // projectors and search structures, never its projection objects).
  KorDMProjBase* base() const;
  bool in_modified(KorDMObject* object) const { return modified_objects_.contains(object); }
  bool projected_by_base(KorDMObject* object) const;

  KorScHashMap<KorDMObject*, int> modified_objects_;
  KorArray<KorDMObject*> objects_;
  KorArray<KorScHashMap<KorDMObject*, void*>*> rigid_components_;  // owned, values owned KorDMRigidMotion*
  KorDMTopo* topo_ = nullptr;                                      // not owned
  const KorDMProjBase* proj_base_;                                 // not owned
  KorDMTopoAdjustInfo* adjust_info_ = nullptr;                     // owned
  bool active_ = false;
  KorArray<Kor3dPoint> rigid_points_;
  KorArray<Kor3dPoint> rigid_targets_;
  KorArray<double> rigid_weights_;
  KorDMRigidMotion::Info rigid_info_;
  KorJournal* journal_ = nullptr;
  KorDebug debug_level_ = 0;
  KorDiDraw* view_ = nullptr;
  KorDM::ViewLevel view_level_ = 1;
};
