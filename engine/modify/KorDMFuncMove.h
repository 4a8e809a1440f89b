// KorDMFuncMove: the move function (function id 1). It moves what the user
// picked on the modifier's objects. It holds the function's state and its run
// protocol: the move-parameter record, the set-up operations and their entry
// states, init/doit/exit as the modifier drives them, the move table (one
// shared move strategy per moved object) under undo, the topology adjustment
// around each step and the clean-up; the drag step (displacement by move mode,
// fixed steps, scalar, application) and the display of the pick. The static
// replacement of an object's geometry runs in full; the selection of what a
// pick moves is not built yet and answers "nothing selected" (with its
// report).
#pragma once

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorDM.h"
#include "KorDMFunc.h"
#include "KorDMParam.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDMUndoRedo.h"
#include "KorHashMap.h"
#include "KorMap.h"
#include "KorRCPtr.h"

class KorAttrib;
class KorCgEntity;
class KorDiItemKey;
class KorObject;
class KorDMCurvePar;
class KorDMFastOps;
class KorDMKP;
class KorDMPolygonPar;
class KorDMMove;
class KorDMMoveKP;
class KorDMObject;
class KorDMPickInfo;

class BLX_BASICS_API KorDMFuncMove : public KorDMFunc {
 public:
  using MoveTable = KorScHashMap<KorDMObject*, KorRCPtr<KorDMMove>*>;
  using EdgeInfos = KorMap<KorDMObject*, KorDM::SrfEdgeInfo>;

  // The undoable part of the function: the pick, the drag and the move table.
  class BLX_BASICS_API LocalData : public KorDMData {
   public:
    explicit LocalData(KorDMFuncMove* owner_function) : owner(owner_function) {}
    ~LocalData() override;
    LocalData(const LocalData&) = delete;
    LocalData& operator=(const LocalData&) = delete;
    // Deletes the pick and releases the move table.
    void clear() override;
    // With contents: the drag values, a clone of the pick (while its object
    // is valid) and a new table holding the same strategies.
    LocalData* clone(bool copy_contents) const override;

    KorDMPickInfo* pick_ref = nullptr;  // owned
    Kor3dLine pick_line;
    KorArray<Kor3dVector> pick_tangents;
    Kor3dPoint target_point;
    KorArray<double> ratio;
    Kor3dVector diff;
    double offset = 0.0;
    MoveTable* modified_infos = nullptr;  // owned with its holders
    KorDMFuncMove* owner;
  };

  KorDMFuncMove();
  ~KorDMFuncMove() override;
  // Copies would share the owned pick, move table and records.
  KorDMFuncMove(const KorDMFuncMove&) = delete;
  KorDMFuncMove& operator=(const KorDMFuncMove&) = delete;

  // ---- parameters
  void set_general_parameter(const KorDMParam::Move& parameter);
  void get_general_parameter(KorDMParam::Move& parameter) const;
  bool get_selection_info(KorDMObject*& object, Kor3dPoint& point, KorArray<Kor3dVector>* tangents,
                          KorArray<double>* values) const;

  // ---- set-up operations (the entry states 0 to 4)
  void set_move_static(KorDMObject* object, KorCgEntity* entity);
  // The target point and the edge map are copied: the caller may let them go
  // before doit.
  void set_move_static(const Kor3dLine& line, const KorArray<double>& values, Kor3dCoordSys* cs,
                       const Kor3dPoint& target, KorDM::PickMode mode, KorDM::ObjectType type, KorDMObject* object,
                       KorDM::PickType pick_type, double tolerance, const EdgeInfos& edges, int colour, int line_width);
  void set_move_dynamic_init(const Kor3dLine& line, const KorArray<double>& values, const Kor3dDirection& measure,
                             double scale, Kor3dCoordSys* cs, KorDM::PickMode mode, KorDM::ObjectType type,
                             KorDMObject* object, KorDM::PickType pick_type, double tolerance, const EdgeInfos& edges,
                             int colour, int line_width);
  void set_move_dynamic_doit(const Kor3dLine& line);
  void set_move_dynamic_doit(const Kor3dPoint& target);
  void set_move_dynamic_doit(const KorArray<double>& values);
  void set_move_dynamic_init();

  // ---- state
  int entry_state() const { return entry_state_; }
  bool has_modified() const { return has_modified_; }
  double scale() const { return scale_; }
  const Kor3dCoordSys* coord_sys() const { return coord_sys_; }
  // The kept copies of the caller's target and edge map (null before a
  // static move by line, respectively before any move by line).
  const Kor3dPoint* static_target() const { return has_static_target_ ? &static_target_ : nullptr; }
  const EdgeInfos* edge_infos() const { return has_edge_infos_ ? &edge_infos_ : nullptr; }
  KorDMObject* picked_object() const { return picked_object_; }
  double pick_tolerance() const { return pick_tolerance_; }

  // Accessors into the current data block.
  KorDMPickInfo*& pick_ref() const { return data_->pick_ref; }
  Kor3dLine& pick_line() const { return data_->pick_line; }
  KorArray<double>& ratio() const { return data_->ratio; }
  KorArray<Kor3dVector>& pick_tangents() const { return data_->pick_tangents; }
  Kor3dPoint& target_point() const { return data_->target_point; }
  Kor3dVector& diff() const { return data_->diff; }
  double& offset() const { return data_->offset; }
  MoveTable*& modified_infos() const { return data_->modified_infos; }

  // ---- key-point weights
  // Weight and ratio exponent of one key point in one parameter direction.
  struct KPWeight {
    double weight = 0.0;
    int exponent = 0;
  };
  // Key point i of n with the picked range [a, b] under law `law`: 8 is the
  // ratio law (the two end key points outside the range stay, the others
  // take the full move scaled by the decay ratio to the power of their
  // distance from the range); any other law is the power law with the
  // integer power law - 1, the key points outside the range following only
  // with `follow`. A power that is not finite (a negative power of 0) counts
  // as 0, reported.
  static KPWeight falloff_weight(int i, int n, int a, int b, int law, bool follow);
  // Weight of a key point at `distance` from a picked point within `radius`.
  static double radial_weight(double distance, double radius, int law);
  // The rows a border with match levels near and far (the pick's border and
  // the other one) of a curve of n key points adds to the range.
  static int curve_band(int near_level, int far_level, int n);
  // Widens [a, b] (n key points) by band rows at the border it touches.
  static void widen_range(int& a, int& b, int n, int band);
  // What the selection decides for the current pick: the key-point class
  // (1 single, 2 pair, 3 cell) and the falloff per parameter direction.
  void set_pick_class(int kp_class, const KorArray<bool>& enabled, const KorArray<int>& types);
  // Modifications of a curve's control points for picked key points (their
  // candidates, read only), appended to move; without candidates every
  // control point gets weight x. Move modes 4 and 5 add nothing here.
  void add_modified_curve_kps_kp(KorDMObject* object, bool references, const KorArray<KorDMKP*>& kps, KorDMMoveKP* move,
                                 double x);

  // Modifications of a surface's control points for a picked single control
  // point or cell (kp_class 1 or 3; candidates read only), appended to move;
  // without candidates every control point gets weight x. The range widens
  // at a border by the match levels of the modifier's topology. Pairs
  // (kp_class 2) and move modes 4 and 5 add nothing here.
  void add_modified_surface_kps_kp(KorDMObject* object, bool references, const KorArray<KorDMKP*>& kps,
                                   KorDMMoveKP* move, double x);
  // Modifications of a polygon's points for a picked point at par: each point
  // takes the radial weight of its distance from the picked position (an
  // angle in move mode 6). Move modes 4 and 5 add nothing here. With
  // delete_parameter the parameter is deleted at the end.
  void add_modified_polygon_kps_pt(KorDMObject* object, KorDMPolygonPar* par, KorDMMoveKP* move, bool delete_parameter);
  // Modifications of a curve's control points for a picked point at par
  // (moves modes 0 to 3, control-point curves): control point i takes the
  // coefficient i of the law of the curve's basis at the picked parameter.
  // With delete_parameter the parameter is deleted at the end.
  void add_modified_curve_kps_pt(KorDMObject* object, KorDMCurvePar* par, KorDMMoveKP* move, bool delete_parameter);

  // ---- steps
  bool init(bool& reinit_references, bool& references) override;
  bool doit(bool references) override;
  bool exit() override;

  // ---- displacement
  // One drag step towards target: the displacement (target minus the pick's
  // original point, times scale) constrained by the move mode and quantised
  // by the fixed step, the scalar of the mode (signed length, length ratio or
  // unwrapped angle), both kept in the data block and applied. A drag that is
  // not finite moves nothing (reported).
  void doit_imp(const Kor3dPoint& target);
  // Hands the stored displacement and scalar to every strategy of the move
  // table; a surface curve that leaves its surface gets its curve back.
  void apply_modification();
  // The frame of a rotation in move mode 6 about rotation_center and
  // rotation_axis through the picked point; the angle is measured from the
  // pick and starts at 0.
  void set_rotation_frame(const Kor3dPoint& picked);
  const Kor3dVector& rotation_e1() const { return rotation_e1_; }
  const Kor3dVector& rotation_e2() const { return rotation_e2_; }
  double last_angle() const { return last_angle_; }

  // ---- display
  // Shows the picked point, the addressed key points, the direction key
  // points of move mode 2 and the distance or angle label in the modifier's
  // view; everything is taken out at view level 0.
  void draw() override;
  // Removes every item from the view and deletes the display attributes.
  void clear_display();
  // The item keys of the four display slots (empty before the first draw).
  const KorArray<KorDiItemKey*>& display_keys() const { return display_keys_; }
  // The pick as it was at init (owned), and the key points shown for the
  // pick (owned): the addressed row, column or cell, and the direction key
  // points of move mode 2. Each setter takes the new value over and deletes
  // the old one.
  const KorDMPickInfo* init_pick() const { return init_pick_; }
  void set_init_pick(KorDMPickInfo* pick);
  const KorArray<KorDMKP*>& pick_kps() const { return pick_kps_; }
  const KorArray<KorDMKP*>& tangent_kps() const { return tangent_kps_; }
  void set_shown_kps(KorArray<KorDMKP*> pick_kps, KorArray<KorDMKP*> tangent_kps);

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
  void clear();
  void clean_up(bool keep_moves);
  // What a pick moves; not built yet: reports and selects nothing.
  bool select_nothing_yet(bool references);
  void set_line_move(const Kor3dLine& line, const KorArray<double>& values, Kor3dCoordSys* cs, KorDM::PickMode mode,
                     KorDM::ObjectType type, KorDMObject* object, KorDM::PickType pick_type, double tolerance,
                     const EdgeInfos& edges, int colour, int line_width);
  KorDMTopo* topo_for(bool references) const;
  // The displacement of a drag constrained by the move mode and the fixed step.
  Kor3dVector constrained_displacement(const Kor3dPoint& target) const;
  // The rotation angle of a drag towards target, unwrapped against last_angle.
  double rotation_angle(const Kor3dPoint& target) const;
  // The search structure of a moved surface curve's mother face (null when
  // none is kept).
  KorDMFastOps* face_fast_ops_for(const KorDMObject* object) const;
  // Recomputes the tangents shown at the pick (exit of a drag).
  void update_pick_tangents();
  // Display slots: the item of slot `slot` shows `item` with its attribute
  // (created on first use), or is removed when item is null.
  void show_slot(std::size_t slot, const KorObject* item, int colour, int point_size, int line_width);
  void delete_shown_kps();
  // A weight (angle in move mode 6) modification of key point kp, appended
  // to move (deleted without a move).
  void add_kp_mod(const KorCgEntity& entity, KorDMKP* kp, double weight, int e1, int e2, KorDMMoveKP* move) const;

  // The move-parameter record.
  int pick_kind_ = 0;
  int kp_mode_ = 1;
  int move_mode_ = 0;
  KorArray<bool> axis_locks_;
  KorArray<bool> falloff_enabled_;
  KorArray<int> falloff_types_;
  bool fixed_step_ = false;
  double step_length_ = 0.0;
  double step_angle_ = 0.0;
  Kor3dDirection move_direction_ = Kor3dDirection::z_dir();
  Kor3dPoint rotation_center_;
  Kor3dDirection rotation_axis_ = Kor3dDirection::z_dir();
  double influence_radius_ = 0.0;
  bool move_objects_ = false;
  bool move_references_ = false;
  int extrapolation_option_ = 0;
  // The current pick.
  int kp_class_ = 2;
  KorArray<bool> active_falloff_enabled_ = KorArray<bool>(2, false);
  KorArray<int> active_falloff_types_ = KorArray<int>(2, 0);
  // The run.
  int entry_state_ = -1;
  double scale_ = 1.0;
  Kor3dCoordSys* coord_sys_ = nullptr;  // owned copy
  Kor3dPoint static_target_;
  bool has_static_target_ = false;
  Kor3dDirection measure_direction_ = Kor3dDirection::z_dir();
  KorDM::PickMode pick_mode_{};
  KorDM::ObjectType object_type_{};
  KorDMObject* picked_object_ = nullptr;
  KorDM::PickType pick_type_{};
  double pick_tolerance_ = 0.0;
  EdgeInfos edge_infos_;
  bool has_edge_infos_ = false;
  int kp_colour_ = 0;
  int kp_line_width_ = 0;
  bool has_modified_ = false;
  KorDMObject* extrapolated_object_ = nullptr;
  KorDMObject* static_object_ = nullptr;
  KorCgEntity* static_entity_ = nullptr;
  KorDMTopoAdjustInfo adjust_info_{false};
  KorScHashMap<KorDMObject*, KorDMTopoAdjustInfo*> object_adjust_infos_;  // owned records
  bool show_pick_ = false;
  bool show_label_ = false;
  // The rotation of move mode 6 and the shown pick.
  Kor3dVector rotation_e1_;
  Kor3dVector rotation_e2_;
  double last_angle_ = 0.0;
  KorDMPickInfo* init_pick_ = nullptr;  // owned
  KorArray<KorDMKP*> pick_kps_;         // owned
  KorArray<KorDMKP*> tangent_kps_;      // owned
  // The display: one attribute (owned) and one item key per slot.
  KorArray<KorAttrib*> display_attribs_;
  KorArray<KorDiItemKey*> display_keys_;
  KorArray<Kor3dPoint> display_points_;
  LocalData* data_;
  KorDMDataSet data_set_;
};
