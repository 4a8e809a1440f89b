// KorDMModify: the modifier of one operation (first cut): the set and object
// bookkeeping that object sets and modelled objects rely on. It registers
// the object sets attached to it (types 1 objects to modify, 2 references),
// keeps the objects of each role in versioned data, puts them into its two
// topology managers (KorDMTopo(14, cache)) and gives a face its topology
// record. It runs its modelling functions (init, doit per step, exit) and
// with them its two projection steps on the session's projection base (one
// for the objects to modify, one for the references), which keep the
// objects on the projection objects and refresh their projection
// diagnoses with the modifier's diagnosis options. Its two pick contexts
// (geometry: the objects to modify; references) take the objects of their
// role as they are added while picking is on. Its global modeller is told of
// the objects and references added, removed and modified, takes the
// global-modelling settings and runs with the functions that ask for it.
#pragma once

#include "BLXbasicsExport.h"
#include "KorDM.h"
#include "KorDMOutput.h"
#include "KorDMParam.h"
#include "KorDMPick.h"
#include "KorDMProj.h"
#include "KorDMProjDiagOptions.h"
#include "KorDMRef.h"
#include "KorDMUndoRedo.h"
#include "KorHashMap.h"
#include "KorJournal.h"

class Kor3dDirection;
class KorCMCache;
class KorDMFunc;
class KorDMObject;
class KorDMObjectSet;
class KorDMProjBase;
class KorDMTopo;
class KorDiDraw;

class BLX_BASICS_API KorDMModify : public KorDMUndoRedo {
 public:
  KorDMModify(KorDMProjBase* proj_base, KorJournal* journal, KorDiDraw* view, KorCMCache* cache);
  // Deletes its two topology managers.
  ~KorDMModify() override;

  KorCMCache* get_cache() const { return cache_; }
  KorJournal* get_journal() const { return journal_; }
  KorDiDraw* get_view() const { return view_; }
  KorDM::ViewLevel get_view_level() const { return view_level_; }
  KorDebug get_debug_level() const { return debug_; }
  KorDMProjBase* get_proj_base() const { return proj_base_; }

  // ---- display, journal and levels (each traces "in: KorDMModify::<name>")
  void attach_journal(KorJournal* journal);
  void attach_view(KorDiDraw* view);
  void set_view_level(KorDM::ViewLevel level);
  void set_debug_level(KorDebug level);
  // Picking of geometry off: objects added from now on enter no pick
  // context (those in them stay).
  void disable_pick() { pick_enabled_ = false; }
  bool is_pick_enabled() const { return pick_enabled_; }

  // ---- global modelling
  const KorDMRef& get_glob_modeller() const { return glob_modeller_; }
  KorDMRef& get_glob_modeller() { return glob_modeller_; }
  // The global-modelling flag, handed out for reading and writing.
  bool& gm_is_active() const { return gm_active_; }
  // The flag takes the record's first field (pick_references) and the
  // global modeller the other settings. A record the modeller refuses (not
  // finite) changes nothing and answers false.
  bool set_parameter_glob_mod(const KorDMParam::GlobMod& parameter);
  // The modeller's settings with the global-modelling flag as first field.
  void get_parameter_glob_mod(KorDMParam::GlobMod& parameter) const;
  void update_glob_mod_relations(bool recompute) { glob_modeller_.update_relations(recompute); }
  // Whether the run in progress runs the global modeller (the function's
  // init asked for it while the global-modelling flag was on).
  bool runs_glob_modeller() const { return run_glob_modeller_; }

  // ---- modelling functions
  // Makes the function the static function and links it to this modifier (a
  // null function only clears the slot).
  void attach_static_function(KorDMFunc* function);
  // Clears the slot; the function keeps its link to the modifier.
  void detach_static_function() { static_function_ = nullptr; }
  KorDMFunc* get_static_function() const { return static_function_; }
  // Makes the function the dynamic function and links it to this modifier.
  void attach_dynamic_function(KorDMFunc* function);
  void detach_dynamic_function() { dynamic_function_ = nullptr; }
  KorDMFunc* get_dynamic_function() const { return dynamic_function_; }
  // The function of the run in progress (null between runs).
  KorDMFunc* get_current_function() const { return current_function_; }
  // Runs the static function as one step through the three runs below (the
  // dynamic function is restored afterwards); true when all three succeed.
  // Without a static function kordmmodify 1435 and false.
  bool apply_static_function(const Kor3dDirection& direction, KorDMOutput& output);
  // Starts a run of the dynamic function: the output and the lists of
  // modified objects are reset, the function's init runs (false: kordmmodify
  // 1480), then the global modeller starts when the function asks for it and
  // the global-modelling flag is on (references the function changes without
  // the modeller drop the relations built on them), then the projection
  // steps that apply start and refresh their diagnoses, then the function
  // draws. Without a dynamic function kordmmodify 1470 and false.
  bool apply_dynamic_function_init(const Kor3dDirection& direction, KorDMOutput& output);
  // One step: the function's doit, the global modeller's step when it runs,
  // then each running projection step's doit and its diagnosis refresh; the output lists the objects modified
  // since init (objects to modify, then references, in the order they
  // changed). False without a run (kordmmodify 1490).
  bool apply_dynamic_function_doit(KorDMOutput& output);
  // Ends the run: the function's exit (false: kordmmodify 1510), then both
  // projection steps end, then the global modeller's run when it ran. False
  // without a run (kordmmodify 1500).
  bool apply_dynamic_function_exit();

  // ---- projection settings, steps and diagnoses
  // Stores the settings and takes the diagnosis options over with
  // KorDMProjDiagOptions::copy: every diagnosis is recomputed when copy asks
  // for it, else redrawn when copy asks for that, else left alone.
  void set_parameter_proj(const KorDMParam::ProjControl& parameter);
  const KorDMParam::ProjControl& get_parameter_proj() const { return proj_control_; }
  const KorDMProjDiagOptions& get_diag_options() const { return diag_options_; }
  // The projection step of the objects to modify (1) or of the references
  // (any other type).
  const KorDMProj& get_proj(KorDM::ObjectType type) const { return type == 1 ? proj_geometry_ : proj_reference_; }
  // With a projection base: the object's valid diagnosis is switched on as
  // its role is projected and recomputed; null: every object of both roles.
  void recompute_proj_diag(KorDMObject* object);
  // Diagnoses recomputed and redrawn by this modifier so far.
  int n_diag_recomputes() const { return n_diag_recomputes_; }
  int n_diag_redraws() const { return n_diag_redraws_; }
  // Whether a step projects the objects to modify, respectively the
  // references: never while projection is off; both when the only
  // projection object is a coordinate system; otherwise the two
  // flags, or with automatic choice the objects to modify while there are
  // any and the references only when there are none to modify.
  bool project_geometry() const;
  bool project_reference() const;

  // Registers a set of type 1 or 2 and adds its members (kordmmodify 439: null
  // set or other type; 478: already registered).
  bool add_object_set(KorDMObjectSet* set, KorDM::ObjectType type);
  // Unregisters the set and withdraws its members (kordmmodify 494).
  bool remove_object_set(KorDMObjectSet* set, KorDM::ObjectType type);
  bool has_object_set(const KorDMObjectSet* set) const;

  bool object_is_added(KorDMObjectSet* set, KorDMObject* object, KorDM::ObjectType type, bool update,
                       bool recompute_diagnosis);
  bool object_is_modified(KorDMObjectSet* set, KorDMObject* object, KorDM::ModificationType type,
                          bool recompute_diagnosis);
  bool object_is_removed(KorDMObjectSet* set, KorDMObject* object, KorDM::ObjectType type, bool update,
                         bool recompute_diagnosis);
  // The object already has its new mode; `previous` is the one it had.
  bool set_modeling_mode(KorDMObject* object, KorDM::ModelMode previous);
  bool set_property(KorDMObject* object);

  // Objects to modify (1), references (2); 3: the projection base's objects;
  // any other type is reported (kordmmodify 969) and null.
  const KorScHashMap<KorDMObject*, void*>* get_objects(KorDM::ObjectType type) const;
  KorDMTopo* get_topo(KorDM::ObjectType type) const;
  // The pick context of the objects to modify (1) or of the references (2);
  // null for other types.
  KorDMPick* get_pick(KorDM::ObjectType type) const;
  // The topology record given to the faces among the objects to modify.
  const KorDMParam::Topo& get_topo_parameter() const { return topo_parameter_; }
  void set_topo_parameter(const KorDMParam::Topo& parameter) { topo_parameter_ = parameter; }
  // Number of notifications received (tests and traces).
  int n_modified_notifications() const { return n_modified_; }
  int n_mode_notifications() const { return n_modes_; }
  int n_property_notifications() const { return n_properties_; }

  bool enable_undo(int code, int depth) override;
  bool undo_redo(int code) override;
  bool prepare_for_modification(bool keep_contents) override;
  void delete_object() override;
  bool is_physically_deletable() const override;
  bool is_valid() const override;

 private:
  class LocalData;
  LocalData* data() const;
  // The step of the object's role (a half-edge counts as its face), or null.
  KorDMProj* step_of(KorDMObject* object);
  void redraw_proj_diag(KorDMObject* object);
  // The object the global modeller holds for `object` (itself, or the face
  // of a half-edge), or null.
  KorDMObject* modeller_object(KorDMObject* object) const;
  // Removes the face's registration in the global modeller: its half-edges
  // while it is modelled through them (mode 2), else itself.
  void remove_face_from_modeller(KorDMObject* face, KorDM::ObjectType type);
  KorDMProjBase* proj_base_;
  KorJournal* journal_;
  KorDiDraw* view_;
  KorCMCache* cache_;
  KorDMDataSet versions_;
  KorDMTopo* topo_objects_;
  KorDMTopo* topo_references_;
  KorDMParam::Topo topo_parameter_;
  KorDM::ViewLevel view_level_ = 1;
  KorDebug debug_ = 0;
  int n_modified_ = 0;
  int n_modes_ = 0;
  int n_properties_ = 0;
  KorDMRef glob_modeller_;
  mutable bool gm_active_ = false;
  bool pick_enabled_ = true;
  mutable KorDMPick pick_objects_;
  mutable KorDMPick pick_references_;
  KorDMFunc* static_function_ = nullptr;   // not owned
  KorDMFunc* dynamic_function_ = nullptr;  // not owned
  KorDMFunc* current_function_ = nullptr;  // not owned
  KorDMParam::ProjControl proj_control_;
  KorDMProjDiagOptions diag_options_;
  KorDMProj proj_geometry_;
  KorDMProj proj_reference_;
  // What the run's init asked: references moved, which steps run.
  bool run_references_ = false;
  bool run_geometry_step_ = false;
  bool run_reference_step_ = false;
  bool run_glob_modeller_ = false;
  int n_diag_recomputes_ = 0;
  int n_diag_redraws_ = 0;
  // Objects changed during the running step, by role (reset at its start).
  KorScHashMap<KorDMObject*, void*> modified_objects_;
  KorScHashMap<KorDMObject*, void*> modified_references_;
  KorArray<KorDMObject*> modified_order_;
};
