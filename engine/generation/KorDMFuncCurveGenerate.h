// KorDMFuncCurveGenerate: the curve-generation function (function id 2). It
// makes new curve objects in one object set: from point sets edited point by
// point (curve modes 1 and 2), from express points taken from pick lines
// (mode 3), from chains of polygons (mode 4) and from given entities
// (boundary curves, iso-parameter curves, single curves). The undoable state
// (parameters of the curves, point sets, new curves and what each point
// drives) lives in a LocalData record versioned in a KorDMDataSet.
#pragma once

#include <cstddef>

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorDM.h"
#include "KorDMFunc.h"
#include "KorDMTopoDiffGeom.h"
#include "KorDMUndoRedo.h"

class KorAttrib;
class KorBrSurfaceCurve;
class KorCgBezierCurve;
class KorCgCurve;
class KorCgEntity;
class KorDbItemKey;
class KorDiItemKey;
class KorDMCurvePar;
class KorDMKP;
class KorDMObject;
class KorDMObjectSet;
class KorDMTopo;

class BLX_BASICS_API KorDMFuncCurveGenerate : public KorDMFunc {
 public:
  // One point set: its defining points, the points on the generated curve
  // (or on the sampled express path), the chord-length parameters and
  // tangent estimates of the points, and the jets of the express path.
  struct PointInfo {
    KorArray<Kor3dPoint> points;
    KorArray<Kor3dPoint> curve_points;
    KorArray<double> parameters;
    KorArray<Kor3dVector> tangents;
    KorArray<KorDMJet> jets;
  };

  // The undoable state of the function.
  class BLX_BASICS_API LocalData : public KorDMData {
   public:
    explicit LocalData(KorDMFuncCurveGenerate* owner_function) : function(owner_function) {}
    // clear, then the arrays.
    ~LocalData() override;
    LocalData(const LocalData&) = delete;
    LocalData& operator=(const LocalData&) = delete;
    // Deletes the point sets, the key points and the curve parameters;
    // new_curves and update_objects stay.
    void clear() override;
    // With contents: the curve parameters, the same curve objects, deep
    // copies of the point sets and clones of the key points and parameters.
    LocalData* clone(bool copy_contents) const override;

    int order = 0;
    int segments = 0;
    int continuity = 0;
    bool open = false;
    double smoothing_factor = 0.0;
    int rep_type = 0;
    KorArray<PointInfo*> point_infos;   // owned
    KorArray<KorDMObject*> new_curves;  // not owned (the object set holds them)
    KorArray<KorDMObject*> update_objects;
    KorArray<KorDMKP*> update_kps;         // owned
    KorArray<KorDMCurvePar*> update_pars;  // owned
    KorDMFuncCurveGenerate* function;
  };

  KorDMFuncCurveGenerate();
  ~KorDMFuncCurveGenerate() override;
  KorDMFuncCurveGenerate(const KorDMFuncCurveGenerate&) = delete;
  KorDMFuncCurveGenerate& operator=(const KorDMFuncCurveGenerate&) = delete;

  // ---- parameters
  // Clamps and stores the parameters; true when a stored value changed (never
  // on the first call). A null set, or a later call with another set or
  // mode, is refused and stores nothing.
  bool set_parameter(KorDMObjectSet* object_set, int order, int segments, int continuity, int crv_mode,
                     int express_type, int rep_type, bool open, bool option_flag, int option_int, double option_real,
                     double smoothing_factor, double chain_tolerance, bool show_points);
  void get_parameter(int& order, int& segments, int& continuity, int& crv_mode, int& express_type, int& rep_type,
                     bool& open, double& smoothing_factor) const;
  int get_crv_mode() const { return crv_mode_; }

  // ---- point editing (modes 1 and 2)
  bool set_point(std::size_t index, const Kor3dPoint& point);
  void insert_point(std::size_t index);
  void remove_point(std::size_t index);
  void remove_all_points();
  // The curve points of the first set (empty without a set).
  const KorArray<Kor3dPoint>& get_points() const;
  // Moves the curve points (and in rep type 1 the defining points) onto the
  // curves as they are now, e.g. after a topology adjustment.
  void update_points();

  // ---- express points (mode 3)
  void set_snap_objects(const KorArray<const KorDbItemKey*>& keys);
  bool set_point_express(const Kor3dLine& pick_line, const Kor3dPlane& plane, bool remove, double tolerance,
                         bool preview);
  bool preview(const Kor3dLine& pick_line, const Kor3dPlane& plane);

  // ---- automatic curves (mode 4); the entities are taken over
  bool set_auto_curve(const KorArray<KorCgEntity*>& entities);

  // ---- curves from entities (the entities are taken over)
  bool create_boundary_curves(KorArray<KorCgEntity*> entities);
  bool create_iso_curve(KorBrSurfaceCurve* boundary, double t);
  bool create_curve(KorCgCurve* curve);

  // The new curves of the current data; with `finish` the curves are brought
  // up to date, the point sets dropped and the curves stored.
  const KorArray<KorDMObject*>& get_new_curves(bool finish);
  // The largest distance of the express or automatic curves from the cubic
  // Hermite interpolation of their point sets (the points with their chord
  // parameters and tangents) that they are fitted to, sampled at the chord
  // parameters and inside every span; 0 in the other modes, with rep type 3
  // and where a set kept its polygon.
  double get_conversion_deviation() const;
  // The object type under which the object set is attached to the modifier
  // (0, reported, when it is not).
  KorDM::ObjectType get_object_type() const;

  // ---- state
  bool parameters_set() const { return parameters_set_; }
  KorDMObjectSet* object_set() const { return object_set_; }
  bool option_flag() const { return option_flag_; }
  int option_int() const { return option_int_; }
  double option_real() const { return option_real_; }
  double chain_tolerance() const { return chain_tolerance_; }
  int express_type() const { return express_type_; }
  double follow_factor() const { return follow_factor_; }
  int express_degree() const { return express_degree_; }
  double express_length() const { return express_length_; }
  const KorCgBezierCurve* preview_line() const { return preview_line_; }
  const KorCgBezierCurve* preview_segment() const { return preview_segment_; }
  bool last_preview() const { return last_preview_; }
  bool express_started() const { return express_started_; }
  double pick_tolerance() const { return pick_tolerance_; }
  const Kor3dDirection& pick_direction() const { return pick_direction_; }
  bool show_points() const { return show_points_; }
  const KorArray<KorCgEntity*>& auto_entities() const { return auto_entities_; }
  const KorArray<const KorDbItemKey*>& snap_keys() const { return snap_keys_; }
  KorDMObject* changed_curve() const { return changed_curve_; }
  const LocalData* local_data() const { return local_data_; }
  const KorArray<KorDiItemKey*>& point_item_keys() const { return point_item_keys_; }
  const KorArray<KorDiItemKey*>& preview_item_keys() const { return preview_item_keys_; }

  // ---- steps
  bool init(bool& global_modelling, bool& on_references) override;
  bool doit(bool references) override;
  bool exit() override;
  void draw() override;

  // ---- undo slots
  bool enable_undo(int code, int range) override;
  bool undo_redo(int code) override;
  void delete_object() override;
  bool is_physically_deletable() const override;
  bool is_valid() const override;

 protected:
  bool prepare_for_modification(bool keep) override;
  bool reload_current_data() override;

 private:
  // The tests reach the private construction steps through this class.
  friend class KorDMFuncCurveGenerateTestAccess;

  // Source name of the function's reports.
  static constexpr const char* kAssertSource = "kordmfunccurvegenerate";

  // Accessors into the current LocalData.
  int& order() const { return local_data_->order; }
  int& segments() const { return local_data_->segments; }
  int& continuity() const { return local_data_->continuity; }
  bool& open() const { return local_data_->open; }
  double& smoothing_factor() const { return local_data_->smoothing_factor; }
  int& rep_type() const { return local_data_->rep_type; }
  KorArray<PointInfo*>& point_infos() const { return local_data_->point_infos; }
  KorArray<KorDMObject*>& new_curves() const { return local_data_->new_curves; }
  KorArray<KorDMObject*>& update_objects() const { return local_data_->update_objects; }
  KorArray<KorDMKP*>& update_kps() const { return local_data_->update_kps; }
  KorArray<KorDMCurvePar*>& update_pars() const { return local_data_->update_pars; }

  // Removes the new curves from the set (and the database with
  // remove_from_db), drops both previews and redraws.
  void clear(bool remove_from_db);
  // Rebuilds the curves from the point sets.
  void generate_curve(bool preview);
  // The steps of generate_curve: the curves of one point set by mode, one
  // curve object per curve, the objects joined, closed sets reopened.
  void build_bezier_pieces(const KorArray<Kor3dPoint>& P, KorArray<KorCgEntity*>& curves, KorArray<int>& point_map);
  void build_control_spline(const KorArray<Kor3dPoint>& P, KorArray<KorCgEntity*>& curves, KorArray<int>& point_map);
  void build_interpolating_curves(int set_index, KorArray<KorCgEntity*>& curves, KorArray<int>& point_map);
  void keep_curve_objects(KorArray<KorCgEntity*>& curves);
  void connect_curve_objects();
  void reopen_closed_sets(const KorArray<bool>& closed_sets);
  bool snap_point(Kor3dPoint& point);
  bool compute_auto_curve();
  void convert_to_polygon();
  void convert_to_curve(KorArray<KorCgEntity*>& entities);
  // Chord-length parameters and tangent estimates of point set k.
  void update_data(int set_index);

  // Deletes every entry and empties the array.
  template <class T>
  static void delete_all(KorArray<T*>& items) {
    for (T* item : items) delete item;
    items.resize(0);
  }

  // Helpers of this class's own sources.
  bool check_edit_mode(int line);
  PointInfo* first_point_info();
  void delete_previews();
  void wrap_new_curve(KorCgEntity* entity, int line);
  void remove_curve_object(KorDMObject* curve, bool remove_from_db, int line);
  KorDMTopo* set_topo() const;

  bool parameters_set_ = false;
  KorDMObjectSet* object_set_ = nullptr;  // not owned
  int crv_mode_ = 1;
  bool option_flag_ = false;
  int option_int_ = 0;
  double option_real_ = 0.0;
  double chain_tolerance_ = 0.0;
  int express_type_ = 1;
  double follow_factor_ = 0.1;
  int express_degree_ = 3;
  double express_length_ = 100.0;
  KorCgBezierCurve* preview_line_ = nullptr;     // owned
  KorCgBezierCurve* preview_segment_ = nullptr;  // owned
  bool last_preview_ = false;
  KorArray<KorCgEntity*> auto_entities_;  // entities owned
  KorDMObject* changed_curve_ = nullptr;  // not owned
  bool express_started_ = false;
  double pick_tolerance_ = 0.0;
  Kor3dDirection pick_direction_ = Kor3dDirection::z_dir();
  KorArray<const KorDbItemKey*> snap_keys_;
  KorArray<Kor3dPoint> empty_points_;
  KorArray<KorAttrib*> display_attribs_;  // owned, four slots
  KorArray<KorDiItemKey*> point_item_keys_;
  KorArray<KorDiItemKey*> preview_item_keys_;
  bool show_points_ = false;
  LocalData* local_data_;
  KorDMDataSet data_set_;
};
