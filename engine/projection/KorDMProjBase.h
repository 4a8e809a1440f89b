// KorDMProjBase: the projection base of a modelling session. It holds the
// projection objects in versioned data, the projection parameters and the
// automatic choice of the projection type, keeps one projector per type
// (curves, surfaces, a box-triangulated mesh of every projection object)
// across undo and redo, projects points for the other engine functions and
// projects whole objects, re-approximating curves with the continuity their
// topology asks. Every scan mesh added gets a mesh region (KorDMMeshRegion),
// owned by the base for its whole life. Mesh feature lines are not part of it
// yet: the feature line is never in use.
#pragma once

#include <cstddef>

#include "BLXbasicsExport.h"
#include "KelCgProj.h"
#include "KorDM.h"
#include "KorDMApprox.h"
#include "KorDMFastOps.h"
#include "KorDMParam.h"
#include "KorDMUndoRedo.h"
#include "KorHashMap.h"
#include "KorJournal.h"

class KorCMCache;
class KorCgCurve;
class KorCgEntity;
class KorDMCurveProjDiag;
class KorDMGeometry;
class KorDMMeshRegion;
class KorDMModify;
class KorDMObject;
class KorDMObjectSet;
class KorDMOutput;
class KorDMPar;
class KorDMPickKP;
class KorDMProjDiagOptions;
class KorDMTopo;
class KorDiDraw;
class KorScRegionSelection;
class KorScVertex;

// Sampling of a curve onto the surfaces of a search structure: one point per
// sample that the search answers, reference values rising (see the source).
BLX_BASICS_API void sample_curve_onto_surfaces(KorCgCurve* curve, int count, KelCgProjString* string,
                                               KorDMFastOps* search, bool along, const Kor3dDirection* direction);
// Records gaps, overlaps and normal jumps between consecutive strings in the
// curve diagnosis; the list is emptied (every string deleted).
BLX_BASICS_API void mark_string_transitions(KelCgProjStringList& list, const KorArray<double>& values,
                                            KorDMCurveProjDiag* diagnosis);

class BLX_BASICS_API KorDMProjBase : public KorDMUndoRedo {
 public:
  explicit KorDMProjBase(KorCMCache* cache = nullptr);
  ~KorDMProjBase() override;
  // Projectors and objects are owned: a copy would share them.
  KorDMProjBase(const KorDMProjBase&) = delete;
  KorDMProjBase& operator=(const KorDMProjBase&) = delete;

  // ---- parameters
  void set_parameter(const KorDMParam::Proj& record);
  void get_parameter(KorDMParam::Proj& record) const;
  // The stored type when it is not 4, else the automatic choice 1, 2 or 3.
  int get_current_projection_type() const;
  bool parameters_set() const { return parameters_set_; }
  const Kor3dDirection& get_proj_direction() const { return projection_direction_; }

  // ---- projection objects: versioned; the flag is accepted and not consulted
  bool add_proj_object(KorDMObject* object, bool update);
  bool remove_proj_object(KorDMObject* object, bool update);
  bool is_proj_object(KorDMObject* object) const;
  // Projection object -> its mesh region (a KorDMMeshRegion*, null for an
  // object that is no mesh).
  const KorScHashMap<KorDMObject*, void*>* get_proj_objects() const;
  // The mesh region of a projection object (null for none).
  KorDMMeshRegion* get_mesh_region(KorDMObject* object) const;
  // Every mesh region the base owns (one per mesh ever added, until it is
  // deleted and no version needs it).
  const KorArray<KorDMMeshRegion*>& get_mesh_regions() const { return mesh_regions_; }
  int n_meshes_in_projector() const;
  void disable_pick_preparation();

  // ---- scan regions
  // The region of a projection object (null for none).
  const KorDMMeshRegion* get_scan_region(KorDMObject* object) const { return get_mesh_region(object); }
  // The selected vertices of every scan mesh, mesh after mesh in the map's
  // order (the meshes' own selections, which the regions keep in step).
  void get_scan_region(KorArray<KorScVertex*>& vertices) const;
  // Applies the selection to every scan mesh (cleared first on request);
  // true when a region changed. A change drops the projectors and asks the
  // attached modifier to recompute its diagnoses.
  bool scan_region_selection(const KorScRegionSelection& selection, bool add, bool clear_first);
  // Clears the regions of every scan mesh but `keep` (null: all); drops the
  // projectors when one was cleared, and then with null also asks the
  // attached modifier to recompute its diagnoses.
  void scan_region_free(KorDMObject* keep);
  // Copies every scan mesh with a selection into a new modelling object made
  // of the faces outside its region (a face is in the region when it is
  // selected or all its vertices are); with split a second object holds the
  // region's faces and the two replace the mesh object in `set`. Both pieces
  // are made on the base's cache and lose the vertices no face or edge uses.
  // With store (and a control with a database behind the set) each new object
  // is stored once and, on a split, the source taken out of the database.
  // `objects` receives the new objects (the caller's when not split); the
  // output is only reset. Regions and selections stay as they were.
  void scan_region_copy(bool split, KorArray<KorDMObject*>& objects, KorDMOutput& output, KorDMObjectSet* set,
                        bool store);

  // ---- attachments; each writes its trace "in: KorDMProjBase::<name>"
  void attach_journal(KorJournal* journal);
  void attach_modifier(KorDMModify* modifier);
  void attach_view(KorDiDraw* view);
  void set_debug_level(KorDebug level);
  void set_view_level(KorDM::ViewLevel level);
  KorDMModify* get_modifier() const { return modifier_; }
  KorDiDraw* get_view() const { return view_; }
  KorDM::ViewLevel get_view_level() const { return view_level_; }
  KorDebug get_debug_level() const { return debug_; }

  // ---- projectors and point projection
  // Stores the direction and builds the projectors; false (nothing changed)
  // before the first set_parameter, and for a zero or non-finite direction.
  bool set_proj_direction(const Kor3dDirection& direction);
  // True when a projection was found and accepted; `result` receives the
  // position found (in types 2 and 3 also when the distance limit rejects it).
  bool project_point(const Kor3dPoint& point, Kor3dPoint& result);
  // Builds of each projector (0 curves, 1 surfaces, 2 mesh box) so far, and
  // whether it exists now.
  int n_projector_builds(int which) const { return which >= 0 && which < 3 ? builds_[which] : 0; }
  bool has_projector(int which) const;
  // The mesh built from every projection object (type 3), or null.
  KorDMGeometry* get_mesh_box_object() const { return mesh_box_object_; }

  // ---- object projection
  bool project_object(KorDMObject* object, const KorDMProjDiagOptions& options, KorDMTopo* topology);
  // Whether project_object would project anything; changes nothing.
  bool is_projected(KorDMObject* object);
  bool project_rigid_object(KorDMObject* object, KorArray<Kor3dPoint>& sources, KorArray<Kor3dPoint>& projected,
                            KorArray<double>& weights, bool& along_direction);

  // ---- undo slots
  bool enable_undo(int code, int depth) override;
  bool undo_redo(int code) override;
  bool prepare_for_modification(bool keep_contents) override;
  void delete_object() override;
  bool is_physically_deletable() const override;
  bool is_valid() const override;
  bool reload_current_data() override;

 private:
  class LocalData;
  LocalData* data() const;

  // Enters a scan mesh object into the surface search again (its entity or
  // selection changed).
  void reenter_scan(KorDMObject* object);
  // The mesh regions of the current projection objects, in the map's order.
  KorArray<KorDMMeshRegion*> current_regions() const;
  void collect_entities(int type, KorArray<KorCgEntity*>& entities) const;
  void sync_surface_search();
  void construct_projectors();
  void check_projectors();
  void delete_projectors();
  void drop_mesh_box(int position);
  void build_mesh_box();
  // One search (closest point or along the direction) of a search structure.
  bool search_point(KorDMFastOps& search, const Kor3dPoint& point, Kor3dPoint& hit, KorDMGeometry** object = nullptr,
                    KorUVPar* uv = nullptr);
  // The curve search of type 1: a new projected point (caller owns) or null.
  KelCgProjPoint* curve_search(const Kor3dPoint& point) const;
  bool accepted(double distance) const;

  bool project_object(KorDMObject* object, bool test_only, const KorDMProjDiagOptions* options, KorDMTopo* topology,
                      KorArray<Kor3dPoint>* sources, KorArray<Kor3dPoint>* projected, KorArray<double>* weights);
  void curve_fix_boundary(KorDMGeometry* object, KorCgCurve* source, KorCgCurve* modified,
                          const KelCgProjStringList& list, KorArray<int>& levels, KorDMTopo* topology);
  void compute_boundary_derivative(const KorCgCurve* source, double t, const KorCgEntity* reference, const KorUVPar& uv,
                                   int& level, Kor3dPoint& position, Kor3dVector& d1, Kor3dVector& d2) const;
  bool curve_approx(KorCgCurve* curve, const KelCgProjStringList& list, const KorArray<int>& levels,
                    const Kor3dDirection* direction);
  friend class KorDMProjBaseTestAccess;

  KorCMCache* cache_;
  KorDMModify* modifier_ = nullptr;
  bool parameters_set_ = false;
  int projection_type_ = 3;
  bool along_direction_ = false;
  Kor3dDirection projection_direction_ = Kor3dDirection::z_dir();
  int extra_value_ = 5;
  bool limit_distance_ = false;
  double max_distance_ = 50.0;
  double approximation_value_ = 0.0;
  bool project_control_points_ = true;
  bool adjust_pick_line_ = false;
  bool mesh_view_flag_ = false;
  int mesh_view_values_[3] = {2, 7, 1};
  KelCgProjOntoSurfaceParall parallel_projection_;
  KelCgProjOntoCrvSet* curve_projector_ = nullptr;    // owned
  KelBrProjOntoSrfSet* surface_projector_ = nullptr;  // owned
  KorDMGeometry* mesh_box_object_ = nullptr;          // owned
  // The entities the curve and surface projectors were built over.
  KorArray<KorCgEntity*> curve_entities_;
  KorArray<KorCgEntity*> surface_entities_;
  // The entity of every projection object when the projectors were last checked.
  KorArray<const KorCgEntity*> seen_entities_;
  int projector_codes_[3] = {1, 1, 1};
  int builds_[3] = {0, 0, 0};
  KorDMFastOps surface_search_{false, true};
  // What surface_search_ holds (it follows the data version on undo and redo).
  KorArray<KorDMObject*> searched_objects_;
  KorDMFastOps mesh_box_search_{false, true};
  // Receives the control points of the object being projected; a plain
  // versioned geometry without cache (no engine object, so it is in no
  // registry or object set).
  KorDMGeometry* control_polygon_object_ = nullptr;  // owned
  KorDMApprox approx_;
  KorArray<KorDMMeshRegion*> mesh_regions_;  // owned
  bool pick_prepared_ = false;
  // Work arrays of the re-approximations.
  KorArray<Kor3dPoint> work_points_;
  KorArray<double> work_parameters_;
  KorArray<bool> work_flags_;
  KorJournal* journal_ = nullptr;
  KorDebug debug_ = 1;
  KorDiDraw* view_ = nullptr;
  KorDM::ViewLevel view_level_ = 1;
  KorDMDataSet versions_;

  // ---- scan picks, flat and express selection, pick-line adjustment
 public:
  // The flat region around the mesh vertex nearest to where the line first
  // hits the scan mesh `object` (forward along the line): with replace the
  // region is cleared first and every other scan's region freed. True when a
  // region changed (a clearing counts); then the projectors are dropped and
  // the attached modifier is asked to recompute its diagnoses. False without
  // change for a line that misses, an object without region, a negative or
  // non-finite angle (reported), a null object or one that is no mesh
  // (reported).
  bool scan_region_flat(KorDMObject* object, const Kor3dLine& line, double max_angle, bool add, bool replace);
  // An express (circular) selection while the user drags: init once, doit
  // per drag step with the same object, exit once. Each step takes the
  // vertices within the radius of the pick's point on the mesh (with
  // clear_all every scan's region is cleared first, which counts as a change
  // as soon as one region exists). Nothing is rebuilt during the drag; the
  // exit re-enters the mesh, drops the projectors and asks the modifier for
  // its diagnoses only when some step changed a region. Init answers whether
  // its step changed a region. A negative or non-finite radius is reported
  // and the step changes nothing.
  bool scan_region_express_init(KorDMObject* object, const Kor3dLine& line, double radius, bool add, bool clear_all);
  void scan_region_express_doit(KorDMObject* object, const Kor3dLine& line, double radius, bool add, bool clear_all);
  void scan_region_express_exit(KorDMObject* object);
  // With the adjustment on and a projection type other than 1: a line that
  // misses the surfaces, faces and meshes is moved (same direction) through
  // the point of them nearest to it; otherwise the line stays.
  void adjust_pick_line(Kor3dLine& line);
  // How often the base asked the attached modifier to recompute its
  // diagnoses after a region change.
  int n_diagnosis_requests() const { return n_diagnosis_requests_; }

 private:
  // The key-point pick of the mesh element the line hits first on `object`
  // (a new pick for the caller, or pick left untouched).
  void scan_region_pick(KorDMObject* object, const Kor3dLine& line, KorDMPickKP*& pick);
  // Turns a mesh parameter (taken over and deleted) into a key-point pick.
  void scan_pick_core(KorDMObject* object, KorDMPar* par, KorDMPickKP*& pick);
  bool scan_region_express(KorDMObject* object, const Kor3dLine& line, double radius, bool first, bool add,
                           bool clear_all);
  // After a region change: the projectors go and the modifier is asked to
  // recompute its diagnoses (when asked to and one is attached).
  void scan_regions_changed(bool ask_modifier);
  // The scan-pick search holds exactly the meshes of the current version.
  void sync_scan_pick_search();
  KorDMFastOps scan_pick_search_{false, true};
  KorArray<KorDMObject*> scan_picked_objects_;  // what scan_pick_search_ holds
  bool express_region_changed_ = false;
  int n_diagnosis_requests_ = 0;
};
