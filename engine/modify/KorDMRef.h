// KorDMRef: the global modeller a modifier embeds. It keeps the objects to
// modify and the reference objects, one reference relation (KorDMRefBase) per
// object to modify, the global-modelling parameters and the attached crowning
// function, all in versioned data: relations are shared between data versions
// by reference count. Notifications drop exactly the relations they make
// stale; update_relations builds the missing ones again.
//
// The modeller is not copyable: its rigid-component maps, per-face adjust
// infos and data versions have one owner.
#pragma once

#include <cstddef>

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorDM.h"
#include "KorDMFastOps.h"
#include "KorDMParam.h"
#include "KorDMRigidMotion.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDMUndoRedo.h"
#include "KorHashMap.h"
#include "KorJournal.h"
#include "KorRCPtr.h"

class KorDMFuncCrowning;
class KorDMObject;
class KorDMRefBase;
class KorDMTopo;
class KorDiDraw;

class BLX_BASICS_API KorDMRef : public KorDMUndoRedo {
 public:
  class LocalData;
  using Holder = KorRCPtr<KorDMRefBase>;

  KorDMRef();
  ~KorDMRef() override;
  KorDMRef(const KorDMRef&) = delete;
  KorDMRef& operator=(const KorDMRef&) = delete;

  // ---- attachments
  // True when no topology was attached before.
  bool attach_topo(KorDMTopo* topo);
  KorDMTopo* get_topo() const { return topology_; }
  void attach_journal(KorJournal* journal);
  KorJournal* get_journal() const { return journal_; }
  void set_debug_level(KorDebug level);
  KorDebug get_debug_level() const { return debug_level_; }
  void attach_view(KorDiDraw* view);
  void set_view_level(KorDM::ViewLevel level);
  KorDiDraw* get_view() const { return view_; }
  KorDM::ViewLevel get_view_level() const { return view_level_; }
  // Draws every relation.
  void draw();

  // ---- parameters
  // Writes the eight global-modelling values of the current version; the
  // record's other fields stay.
  void get_parameter(KorDMParam::GlobMod& parameter) const;
  // Clamps the outside mode into 1..3; values that are not finite (direction,
  // maximum deviation, smoothing factor) are reported and the call changes
  // nothing. Changed values drop every relation.
  bool set_parameter(const KorDMParam::GlobMod& parameter);
  bool parameters_set() const { return parameters_set_; }

  // ---- objects and references (the second argument is not consulted)
  bool add_object(KorDMObject* object, bool update);
  bool remove_object(KorDMObject* object, bool update);
  // `evaluation`: the reference is evaluated through the infos' fast
  // parameters (true) or afresh on its current geometry (false).
  bool add_ref_object(KorDMObject* object, bool update, bool evaluation);
  bool set_evaluation(KorDMObject* object, bool evaluation);
  bool remove_ref_object(KorDMObject* object, bool update);

  // ---- notifications
  bool object_is_modified(KorDMObject* object, KorDM::ModificationType type);
  bool ref_object_is_modified(KorDMObject* object, KorDM::ModificationType type);
  void reset_modification();

  // ---- crowning
  bool attach_crowning(KorDMFuncCrowning* crowning);
  bool detach_crowning();
  KorDMFuncCrowning* get_crowning() const;

  // ---- relations
  // Builds the relations of the objects that have none; with `recompute`
  // rebuilds the existing ones too.
  void update_relations(bool recompute);

  // ---- the run
  // Starts a run: activates the relations whose references were modified
  // and the members of the rigid components that contain one of them, and
  // prepares the moving objects (and their topology) for modification. True
  // when the run started; a second init during a run without a crowning
  // function ends it and answers false.
  bool init();
  // One step from the relations' stored infos: free-form objects are
  // refitted, each rigid component moves by one common best-fit rigid
  // motion, then the topology is adjusted. True when a relation refitted its
  // object.
  bool doit();
  // Ends the run and forgets the rigid components; true when one was in
  // progress. Relations dropped during the run (changed settings) live until
  // here; an object removed during the run leaves it at once.
  bool exit();
  // The rigid components of the run in progress (member -> its relation).
  const KorArray<KorScHashMap<KorDMObject*, void*>*>& get_rigid_components() const { return rigid_components_; }
  // The relations refitted by each step of the run in progress.
  std::size_t n_working_relations() const { return working_relations_.size(); }

  // ---- accessors
  bool is_object(const KorDMObject* object) const;
  bool is_ref_object(const KorDMObject* object) const;
  std::size_t n_objects() const;
  std::size_t n_ref_objects() const;
  // The relation of an object to modify (null while dropped or for another object).
  KorDMRefBase* get_relation(const KorDMObject* object) const;
  // The evaluation flag of a reference (-1 for an object that is none).
  int get_evaluation(const KorDMObject* object) const;
  bool is_single_coordsys() const { return single_coordsys_; }
  bool is_active() const { return active_; }
  // Strongest recorded modification type (-1 when none is recorded).
  int get_object_modification(const KorDMObject* object) const;
  int get_ref_modification(const KorDMObject* object) const;
  std::size_t n_data_versions() const { return versions_.count(); }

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
  friend class KorDMRefBase;
  friend class KorDMRefTestAccess;

  // Working copy of the parameters (not versioned).
  struct Params {
    int outside_mode = 3;
    bool rotation = false;
    bool projection = false;
    Kor3dDirection direction = Kor3dDirection::z_dir();
    bool only_kp = false;
    bool use_max_deviation = false;
    double max_deviation = 50.0;
    double smoothing_factor = 0.0;
  };
  static bool params_differ(const Params& a, const Params& b);
  Params version_params() const;
  void write_version_params(const Params& p);

  LocalData* data() const;
  KorScHashMap<KorDMObject*, Holder*>& objects() const;
  KorScHashMap<KorDMObject*, int>& ref_objects() const;
  KorDMFuncCrowning*& func_crowning() const;

  void trace(const char* text) const;
  // Drops the relation of one entry (the object stays an object to modify).
  void drop_relation(KorDMObject* object);
  void drop_all_relations();
  void delete_rigid_components();
  void drop_relations_on(const KorDMObject* reference);
  bool compute_single_coordsys() const;
  static void record_modification(KorScHashMap<KorDMObject*, int>& record, KorDMObject* object, int type);

  KorDMFastOps reference_search_{true, true};
  bool discretisation_dirty_ = false;
  KorScHashMap<KorDMObject*, KorDMRefBase*> working_relations_;
  // The run keeps the relations it steps alive: settings and notifications
  // may drop them from the data version while it is in progress.
  KorArray<Holder> run_holds_;
  KorArray<KorScHashMap<KorDMObject*, void*>*> rigid_components_;  // owned maps
  KorScHashMap<KorDMObject*, int> object_modifications_;
  KorScHashMap<KorDMObject*, int> reference_modifications_;
  bool active_ = false;
  bool parameters_set_ = false;
  Params working_;
  KorDMTopo* topology_ = nullptr;  // not owned
  KorDMRigidMotion::Info motion_info_;
  KorArray<Kor3dPoint> fit_points_, fit_targets_;
  KorArray<double> fit_weights_;
  bool single_coordsys_ = false;
  Kor3dTransform coordsys_transform_;
  KorDMTopoAdjustInfo adjust_info_{false};
  KorScHashMap<KorDMObject*, KorDMTopoAdjustInfo*> face_adjust_infos_;  // values owned
  KorJournal* journal_ = nullptr;
  KorDebug debug_level_ = 0;
  KorDiDraw* view_ = nullptr;
  KorDM::ViewLevel view_level_ = 0;
  KorDMDataSet versions_;
};
