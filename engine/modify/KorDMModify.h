// KorDMModify: the modifier of one operation. It registers the object sets
// attached to it (types 1 objects to modify, 2 references), keeps the
// objects of each role in versioned data, puts them into its two pick
// contexts and its two topology managers (KorDMTopo(14, cache)) and tells its
// global modeller of them; a face modelled through its half-edges (mode 2)
// is picked and globally modelled as its half-edges. It runs one modelling
// function at a time (init, doit per step, exit) together with the general
// steps: the projection steps on the session's projection base (one per
// role), the global modeller when the function asks for it, the output of
// the objects modified since init (objects to modify first) and their
// redrawing. It carries the operation's settings (global modelling,
// projection control with the diagnosis options, face topology records),
// keeps the objects' projection diagnoses up to date and hands view level,
// debug level, journal and view on to everything it holds. Operations that
// trace write "in: KorDMModify::<name>" at the modifier's debug level.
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
  KorDMModify(KorDMProjBase* proj_base = nullptr, KorJournal* journal = nullptr, KorDiDraw* view = nullptr,
              KorCMCache* cache = nullptr);
  // Ends its two topology managers unless delete_object already did: at once
  // without a cache, else through the cache (which destroys them at the
  // latest when it ends).
  ~KorDMModify() override;
  // One modifier per operation: its objects, picks, topologies and function
  // runs are not shared.
  KorDMModify(const KorDMModify&) = delete;
  KorDMModify& operator=(const KorDMModify&) = delete;

  KorCMCache* get_cache() const { return cache_; }
  KorJournal* get_journal() const { return journal_; }
  KorDiDraw* get_view() const { return view_; }
  KorDM::ViewLevel get_view_level() const { return view_level_; }
  KorDebug get_debug_level() const { return debug_; }
  KorDMProjBase* get_proj_base() const { return proj_base_; }

  // ---- display, journal and levels (each traces "in: KorDMModify::<name>")
  void attach_journal(KorJournal* journal);
  void attach_view(KorDiDraw* view);
  // A new level reaches the objects of both roles (their diagnoses are
  // drawn again), the projection objects, the topologies, the global
  // modeller and the projection steps; the pick of the role the designer
  // points at gets it, the other pick 0 (see pick_view_level).
  void set_view_level(KorDM::ViewLevel level);
  // Traced at the higher of the old and new level; passed on in the order
  // picks, topologies, global modeller, projection steps.
  void set_debug_level(KorDebug level);
  // Picking off for good: objects added from now on enter no pick context
  // and modifications are not reported to them (removals still are); the
  // projection base stops preparing its picking structures.
  void disable_pick();
  bool is_pick_enabled() const { return pick_enabled_; }
  // The view and debug levels this modifier hands its pick contexts (1:
  // objects to modify, 2: references): with global modelling on the
  // designer points at references, so the geometry pick shows nothing.
  KorDM::ViewLevel pick_view_level(KorDM::ObjectType type) const;
  KorDebug pick_debug_level() const { return debug_; }
  // The pick contexts, topologies, global modeller and projection steps
  // draw, then the objects modified since the last init (objects to modify
  // first), a face's topology with the first mention of that face.
  void draw();

  // ---- global modelling
  const KorDMRef& get_glob_modeller() const { return glob_modeller_; }
  KorDMRef& get_glob_modeller() { return glob_modeller_; }
  // The global-modelling flag, handed out for reading and writing. While it
  // is on the geometry pick is at view level 0 and the reference pick at the
  // modifier's view level, otherwise the reverse; the levels follow the flag
  // (also when written through this reference) from the next get_pick.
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
  // Starts a run of the dynamic function (a run in progress is reported,
  // kordmmodify 1483, and ended first): the output and the lists of modified
  // objects are reset, the function's init runs (false: kordmmodify 1480).
  // Then, when the function changes references, the reference step (when
  // references are projected) and the global modeller when the function
  // asks for it and the global-modelling flag is on (else the changed
  // references are reported to it as restructured); then the geometry step
  // when the objects to modify are projected; the output lists the objects
  // modified so far, and the function draws. Without a dynamic function
  // kordmmodify 1470 and false.
  bool apply_dynamic_function_init(const Kor3dDirection& direction, KorDMOutput& output);
  // One step: the function's doit (false: kordmmodify 1545, the general
  // steps still run), the reference step and the global modeller as init
  // asked, the geometry step; the output lists the objects modified since
  // init (objects to modify, then references, in the order they changed);
  // the function draws. False without a run (kordmmodify 1490) or without a
  // dynamic function (1532).
  bool apply_dynamic_function_doit(KorDMOutput& output);
  // Ends the run: the function's exit (false: kordmmodify 1510), then both
  // projection steps end, then the global modeller's run when it ran.
  // Without a run kordmmodify 1500: the function's exit is still called and
  // the answer is false. Without a dynamic function kordmmodify 1568.
  bool apply_dynamic_function_exit();
  // Starts every object's modification afresh (KorDMGeometry::reset_object):
  // the objects to modify, then the references. Each run's init does this.
  void reset_modify_info();
  bool is_running() const { return running_; }
  // The modification types recorded since the last init for the objects to
  // modify (1) or the references (any other type); a face modelled through
  // its half-edges is recorded as its half-edges.
  const KorScHashMap<KorDMObject*, KorDM::ModificationType>& get_modified(KorDM::ObjectType type) const {
    return type == 1 ? modified_objects_ : modified_references_;
  }

  // ---- projection settings, steps and diagnoses
  // Stores the settings and takes the diagnosis options over with
  // KorDMProjDiagOptions::copy: every diagnosis is recomputed when copy asks
  // for it, else redrawn when copy asks for that, else left alone.
  // Also: a changed first flag recomputes every diagnosis; a role that
  // starts (stops) being projected recomputes (redraws) and switches its
  // diagnoses on (off); a new projection type of the base recomputes, and
  // with type 1 hides the diagnoses of surfaces and faces.
  void set_parameter_proj(const KorDMParam::ProjControl& parameter);
  const KorDMParam::ProjControl& get_parameter_proj() const { return proj_control_; }
  // The five flags and the diagnosis options in effect.
  void get_parameter_proj(KorDMParam::ProjControl& parameter) const;
  // The record goes to the faces of the type (1 objects to modify, 2
  // references, 3 projection objects) with its first flag set; it stays for
  // faces added later (type 1 the first record, other types the second).
  void set_parameter_face_topo(KorDM::ObjectType type, const KorDMParam::Topo& parameter);
  // Recomputes every diagnosis, then the colour tolerance is the largest
  // deviation of the objects of both roles rounded half up to two decimals,
  // written to the options' fourth value, and the diagnoses drawn again.
  // False, tolerance 0 and options unchanged when no object has a
  // diagnosis; false with kordmmodify 1620 (tolerance measured, nothing
  // written) when the options hold fewer than four values.
  bool update_color_tolerance(double& tolerance);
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
  // The pick context of the objects to modify (1) or of the references (2),
  // its view level brought in line with the global-modelling flag; null for
  // other types.
  KorDMPick* get_pick(KorDM::ObjectType type) const;
  // The topology record given to the faces among the objects to modify.
  const KorDMParam::Topo& get_topo_parameter() const { return topo_parameter_; }
  void set_topo_parameter(const KorDMParam::Topo& parameter) { topo_parameter_ = parameter; }
  const KorDMParam::Topo& get_ref_topo_parameter() const { return ref_topo_parameter_; }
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
  // Draws the object's diagnosis, or with null those of every object of
  // both roles (traced).
  void draw_proj_diag(KorDMObject* object);
  // Objects of both roles, objects to modify first (a snapshot).
  KorArray<KorDMObject*> objects_of_both_roles() const;
  // Enters the object in the role's modified list by the merge rule.
  void record_modified(KorDMObject* object, KorDM::ModificationType type, bool reference);
  void fill_output(KorDMOutput& output);
  // apply_dynamic_function_exit; without a run reported only when asked.
  bool exit_run(bool report_idle);
  // Ends the topology manager (see the destructor); null afterwards.
  void end_topo(KorDMTopo*& topo);
  // Sets the two picks' view levels from the global-modelling flag.
  void sync_pick_levels() const;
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
  KorDMParam::Topo ref_topo_parameter_;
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
  bool running_ = false;
  int last_projection_type_ = -1;
  int n_diag_recomputes_ = 0;
  int n_diag_redraws_ = 0;
  // Objects changed during the running step, by role (reset at its start).
  KorScHashMap<KorDMObject*, KorDM::ModificationType> modified_objects_;
  KorScHashMap<KorDMObject*, KorDM::ModificationType> modified_references_;
  KorArray<KorDMObject*> modified_order_;
};
