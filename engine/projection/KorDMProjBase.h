// KorDMProjBase: the projection base of a modelling session. It holds the
// projection objects in versioned data, the projection parameters and the
// automatic choice of the projection type, keeps one projector per type
// (curves, surfaces, a box-triangulated mesh of every projection object)
// across undo and redo, projects points for the other engine functions and
// projects whole objects, re-approximating curves with the continuity their
// topology asks. Every scan mesh added gets a mesh region (KorDMMeshRegion),
// owned by the base for its whole life. Feature lines extracted from the scan
// meshes are kept in the data version and, once in use, searched by the
// projection onto curves.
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
#include "KorRCPtr.h"
#include "KorScMeshOp.h"

class KorCMCache;
class KorCgCurve;
class KorCgEntity;
class KorDMCurveProjDiag;
class KorDMGeometry;
class KorDMMeshRegion;
class KorDMModify;
class KorDMObject;
class KorDMObjectSet;
class KorDMPickKP;
class KorDMOutput;
class KorDMPar;
class KorDMProjDiagOptions;
class KorDMTopo;
class KorAttrib;
class KorDiDraw;
class KorDiItemKey;
class KorScEdge;
class KorScMesh;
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

  // ---- mesh feature lines
  // Chains of scan-mesh edges extracted from every scan mesh at once (mesh
  // after mesh in the order of the projection objects) and kept in the data
  // version. With `init` the feature values are computed on every scan mesh
  // first; without it the values of an earlier initialisation are used. Every
  // extraction frees the previous lines first and draws the new ones. Once in
  // use, the automatic type resolves to 1 for curves under modification and
  // the projection onto curves also searches the lines.
  void scan_feature_line_boundary(bool init);
  // Inner edges whose bend (angle between the normals of their faces) is at
  // least `angle`, clamped to [0, pi] and written back. With `pick` the angle
  // is the bend of the edge under the pick line (false when nothing usable is
  // picked; the lines then stay as they were).
  bool scan_feature_line_sharp_bend(bool init, bool pick, const Kor3dLine& line, double pick_distance, double& angle);
  // Border of the region whose vertex curvature k1^2 + k2^2 is at least
  // 2 / radius^2 (radius not positive: 10000000). `radius_min` and
  // `radius_max` are the colouring range (given without pick; with pick they
  // receive the radii of the largest and smallest curvature of all scans and
  // `radius` the radius picked, limited to that range).
  bool scan_feature_line_curvature(bool init, bool pick, const Kor3dLine& line, double pick_distance, double& radius,
                                   double& radius_min, double& radius_max);
  // Border of the region whose vertex normals lie at least `angle` (clamped to
  // [0, pi], written back; picked as the weighted angle under the line) from
  // the direction.
  bool scan_feature_line_highlight(bool init, bool pick, const Kor3dLine& line, double pick_distance,
                                   const Kor3dDirection& direction, double& angle);
  // Border of the region whose vertex normals have a cosine of at least
  // `value` with the direction.
  void scan_feature_line_split_line(bool init, const Kor3dDirection& direction, double value);
  // The given edges become the feature lines (an empty list changes nothing).
  void scan_feature_line_explicit(const KorArray<KorScEdge*>& edges);
  // Ends the use of the feature lines; with redraw the line and curvature
  // items leave the view.
  void scan_feature_line_free(bool redraw);
  // The object whose scan holds the feature lines (built at the first call
  // after an extraction), or null while no lines are in use.
  KorDMObject* get_feature_line_object() const;
  // Read-out: lines in use, their edges, the curvature colouring and ranges.
  bool feature_lines_in_use() const;
  const KorArray<KorScEdge*>* get_feature_edges() const;
  bool is_curvature_displayed() const { return curvature_display_; }
  void get_feature_curvature_range(double& min, double& max) const {
    min = curvature_min_;
    max = curvature_max_;
  }
  void get_feature_radius_range(double& low, double& high) const {
    low = radius_low_;
    high = radius_high_;
  }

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
  // A point that is not finite or lies outside the model space is refused
  // as bad input (kordmprojbase 2020), `result` left as it is.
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

  // ---- deviation
  // Samples the object's diagnosis (resampling when needed), stores every
  // sample's projection and signed distance, and draws the diagnosis in the
  // base's view. Curves are measured against the curve projector in type 1;
  // any object against the surface search (type 2) or the mesh box (type 3);
  // other combinations keep the samples unprojected. An inactive diagnosis,
  // or options showing neither the largest nor every deviation, is only
  // drawn. True when the samples were measured.
  bool compute_deviation(KorDMObject* obj, const KorDMProjDiagOptions& options);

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
  // Frees the feature lines (with redraw), then drops the projectors.
  void delete_projectors();
  // Drops the projectors only.
  void drop_projectors();
  void drop_mesh_box(int position);
  void build_mesh_box();
  // One search (closest point or along the direction) of a search structure.
  bool search_point(KorDMFastOps& search, const Kor3dPoint& point, Kor3dPoint& hit, KorDMGeometry** object = nullptr,
                    KorUVPar* uv = nullptr);
  // The curve search of type 1: a new projected point (caller owns) or null;
  // with the feature lines (when in use) the nearer of both hits.
  KelCgProjPoint* curve_search(const Kor3dPoint& point, bool with_feature_lines);
  bool accepted(double distance) const;

  bool project_object(KorDMObject* object, bool test_only, const KorDMProjDiagOptions* options, KorDMTopo* topology,
                      KorArray<Kor3dPoint>* sources, KorArray<Kor3dPoint>* projected, KorArray<double>* weights);
  // The steps of project_object, over the state of one run.
  struct ObjectRun;
  void object_choose_target(ObjectRun& r);
  bool object_install(KorDMGeometry* into, KorCgEntity* written);
  bool object_any_accepted(const KelCgProjStringList& list) const;
  bool object_finish_curve(ObjectRun& r, KelCgProjStringList& list, const Kor3dDirection* direction);
  void object_onto_curves(ObjectRun& r);
  void object_frame_onto_curves(ObjectRun& r);
  void object_onto_surfaces(ObjectRun& r);
  void object_frame_onto_surfaces(ObjectRun& r, KorDMFastOps& search);
  void object_curve_onto_surfaces(ObjectRun& r);
  void object_pointwise(ObjectRun& r, KorDMFastOps& search);
  void object_move_frame(ObjectRun& r);
  void object_write_back_control_points(ObjectRun& r);
  void object_adjust_rigid_pairs(const KorArray<Kor3dPoint>& sources, KorArray<Kor3dPoint>& projected);
  void curve_fix_boundary(KorDMGeometry* object, KorCgCurve* source, KorCgCurve* modified,
                          const KelCgProjStringList& list, KorArray<int>& levels, KorDMTopo* topology);
  void compute_boundary_derivative(const KorCgCurve* source, double t, const KorCgEntity* reference, const KorUVPar& uv,
                                   int& level, Kor3dPoint& position, Kor3dVector& d1, Kor3dVector& d2) const;
  bool curve_approx(KorCgCurve* curve, const KelCgProjStringList& list, const KorArray<int>& levels,
                    const Kor3dDirection* direction);
  // ---- mesh feature lines
  // The feature-line members of the current data version (references into it).
  bool& feature_line_used() const;
  KorArray<KorScEdge*>& feature_edges() const;
  KorRCPtr<KorScMesh>& feature_mesh() const;
  bool& feature_object_prepared() const;
  // The scan meshes among the projection objects, in their order.
  KorArray<KorDMObject*> feature_scan_objects() const;
  void feature_line_init(KorScMeshConstOp::FeatureType kind, const Kor3dDirection* direction);
  void scan_feature_line_imp(KorScMeshConstOp::FeatureType kind, double threshold);
  void prepare_feature_line_object();
  // The lazy step before a search: preparation when not prepared, then the
  // object enters the feature-line search.
  void ready_feature_line_search();
  // Searches the feature lines from the point (along the projection direction
  // when set and `along` allows it, else their closest point); true with the
  // hit position when something was found.
  bool feature_line_hit(const Kor3dPoint& point, Kor3dPoint& hit, bool along = true);
  // The key-point pick on the scan meshes under the line: the vertices of the
  // face hit, weighted by the hit's place in it; null when the line misses,
  // hits no mesh or passes farther than `pick_distance` (caller owns).
  void scan_feature_line_pick(const Kor3dLine& line, double pick_distance, KorDMPickKP*& pick);
  void draw_feature_line();
  // Takes every feature-line item out of the view (the attributes stay).
  void clear_feature_display();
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
  KorDebug debug_ = 0;
  KorDiDraw* view_ = nullptr;
  KorDM::ViewLevel view_level_ = 1;
  KorDMDataSet versions_;
  // ---- mesh feature lines
  // Made at the first preparation; owned (deferred under the cache).
  KorDMObject* feature_line_object_ = nullptr;
  KorDMFastOps feature_line_search_{false, true};
  bool curvature_display_ = false;
  double curvature_min_ = 0.0;
  double curvature_max_ = 0.0;
  double radius_low_ = 0.0;
  double radius_high_ = 0.0;
  double radius_low_drawn_ = -1.0;
  double radius_high_drawn_ = -1.0;
  // Display attributes (0 lines, 1 curvature colours), owned, and item keys
  // (0 lines, 1 onwards one per coloured scan mesh).
  KorArray<KorAttrib*> feature_attributes_{nullptr, nullptr};
  KorArray<KorDiItemKey*> feature_keys_{nullptr};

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
  // The mesh parameter (new, caller owns) of a search hit at `point` on the
  // scan `object`, whose search parameter names the nearest vertex: the face
  // around that vertex nearest to the point with a weight per face vertex;
  // null when the hit names no vertex of the object's mesh.
  KorDMPar* scan_hit_place(const KorDMObject* object, const KorDMPar* hit, const Kor3dPoint& point) const;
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
