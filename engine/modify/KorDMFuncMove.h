// KorDMFuncMove: the move function (function id 1). It moves what the user
// picked on the modifier's objects. It holds the function's state and its run
// protocol: the move-parameter record, the set-up operations and their entry
// states, init/doit/exit as the modifier drives them, the move table (one
// shared move strategy per moved object) under undo, the topology adjustment
// around each step and the clean-up; the selection of what a pick moves with
// the key-point weights, the drag step (displacement by move mode, fixed
// steps, scalar, application) and the display of the pick.
#pragma once

#include <memory>
#include <utility>
#include <vector>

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
class KorCgSurface;
class KorDiItemKey;
class KorObject;
class KorDMCurvePar;
class KorDMFastOps;
class KorDMKP;
class KorDMMeshPar;
class KorDMPolygonPar;
class KorDMMove;
class KorDMMoveKP;
class KorDMObject;
class KorDMPickInfo;
class KorDMSurfacePar;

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
  // The power law of a direction whose falloff goes on across shared sides,
  // over the picked surface's parameter normalised to [0, 1] and beyond it
  // over the neighbours (each one more unit): 1 within [a, b], decaying to
  // 0 at lo below and at hi above, at the normalised parameter s.
  static double continued_law(double s, double lo, double hi, double a, double b, int law, bool follow);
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

  // Modifications of a surface's (a face's surface's) control points for a
  // picked point at par: control point (i, j) takes the product of the
  // coefficients of the two laws of the surface's bases at the picked (u, v)
  // (move modes 0 to 3). With delete_parameter the parameter is deleted.
  void add_modified_surface_kps_pt(KorDMObject* object, KorDMSurfacePar* par, KorDMMoveKP* move, bool delete_parameter);
  // Modifications of a scan mesh's vertices for a picked point at par: the
  // vertices within influence_radius take the radial weight (an angle in
  // move mode 6); in move mode 5 every vertex moves along its normal.
  void add_modified_scan_kps_pt(KorDMObject* object, KorDMMeshPar* par, KorDMMoveKP* move, bool delete_parameter);
  // Polygon points for picked key points, as the curve builder does for
  // control points (the modifier's topology for the border levels).
  void add_modified_polygon_kps_kp(KorDMObject* object, bool references, const KorArray<KorDMKP*>& kps,
                                   KorDMMoveKP* move, double x);
  // Scan-mesh vertices for picked key points: without candidates every
  // vertex takes x; law 1 with falloff moves the whole mesh; otherwise the
  // first kp_class candidates move fully and the other vertices stay.
  void add_modified_scan_kps_kp(KorDMObject* object, bool references, const KorArray<KorDMKP*>& kps, KorDMMoveKP* move,
                                double x);
  // A key point's normal on a curve, polygon, surface or mesh entity: the
  // normal of its parameter where the entity has one (surfaces, meshes), a
  // curve's principal normal, a polygon's bend; `start` where none exists.
  static Kor3dVector kp_normal(const KorCgEntity& entity, const KorDMKP& kp, const Kor3dVector& start);
  // Orients the normals of a row of key points: the two starts against the
  // pick vector, then outwards from the starts each against its inner
  // neighbour.
  static void orient_normals(KorArray<Kor3dVector>& normals, int first_start, int second_start,
                             const Kor3dVector& pick_vector);

  // ---- selection
  // Picks along line (result null: the function's own pick; else a pick on
  // `object` for a neighbour, handed out through result) and draws.
  void do_selection(const Kor3dLine& line, KorDM::PickMode mode, KorDM::ObjectType type, KorDMObject* object,
                    KorDM::PickType pick_type, double tolerance, int colour, int line_width, KorDMPickInfo** result);
  // The selection and the move table of an init in entry state 1 or 2.
  void init_imp(bool references);
  // One move-table entry for the pick's object (the strategy by move mode
  // and pick kind).
  void add_modified_entity_info(bool references, KorDMPickInfo* pick);
  // The pick carried on to the topological neighbours touching it.
  void add_modified_neighbour_info(bool references);
  // Full moves for the other members of the picked object's rigid component.
  void add_rigid_neighbour_info();
  // The pick context's preselected key points with weight 1.
  void add_preselected_kp_info(bool references);

  // The selection's results.
  int kp_class() const { return kp_class_; }
  const KorArray<bool>& active_falloff_enabled() const { return active_falloff_enabled_; }
  const KorArray<int>& active_falloff_types() const { return active_falloff_types_; }
  const KorDMPickInfo* init_pick() const { return init_pick_; }
  const KorArray<KorDMKP*>& pick_kps() const { return pick_kps_; }
  const KorArray<KorDMKP*>& tangent_kps() const { return tangent_kps_; }
  const KorArray<KorDMObject*>& rigid_neighbours() const { return rigid_neighbours_; }
  const Kor3dVector& rotation_e1() const { return rotation_e1_; }
  const Kor3dVector& rotation_e2() const { return rotation_e2_; }
  double last_angle() const { return last_angle_; }
  KorDM::ObjectType object_type() const { return object_type_; }
  // The fast-operations object kept for the mother face of moved surface
  // curves (null when none).
  KorDMFastOps* face_fast_ops(KorDMObject* face) const;
  // The adjust record of the current init for a mother face of moved surface
  // curves (null when none).
  const KorDMTopoAdjustInfo* face_adjust_info(KorDMObject* face) const {
    KorDMTopoAdjustInfo* const* found = object_adjust_infos_.find(face);
    return found ? *found : nullptr;
  }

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
  // Ratios that are not finite move nothing (reported).
  void apply_modification();
  // The frame of a rotation in move mode 6 about rotation_center and
  // rotation_axis through the picked point; the angle is measured from the
  // pick and starts at 0.
  void set_rotation_frame(const Kor3dPoint& picked);

  // ---- the step guard
  // The share of the last drag step that was applied: 1 when the whole step
  // held, less when it was cut back because it would have folded a surface.
  double last_step_fraction() const;
  // How many drag steps since init were cut back.
  int cut_back_steps() const;
  // How many readjustment passes the drag steps since init ran (`failed`:
  // how many of them answered false). A step whose moves keep every shared
  // side next to them within the topology's tolerances runs none; a step
  // taken in parts or cut back runs one a part tried.
  int readjustment_passes(bool failed = false) const;
  // The neighbours the falloff of the current drag continues into (empty
  // when it ends at the picked surface's sides), and how many drags fell
  // back to the picked surface's own laws because the readjustment did not
  // carry the continued falloff, and in how many steps the own laws took the
  // rest of a step the continued falloff held in part only, or the whole of a
  // step the falloff took with a surface turned over against the drag's start.
  const KorArray<KorDMObject*>& continued_neighbours() const { return continued_neighbours_; }
  int falloff_fallbacks() const { return falloff_fallbacks_; }
  int falloff_rests() const { return falloff_rests_; }

  // ---- display
  // Shows the picked point, the addressed key points, the direction key
  // points of move mode 2 and the distance or angle label in the modifier's
  // view; everything is taken out at view level 0.
  void draw() override;
  // Removes every item from the view and deletes the display attributes.
  void clear_display();
  // The item keys of the four display slots (empty before the first draw).
  const KorArray<KorDiItemKey*>& display_keys() const { return display_keys_; }
  // The display attributes of the four slots (empty when nothing is shown).
  const KorArray<KorAttrib*>& display_attributes() const { return display_attribs_; }
  // The pick as it was at init and the key points shown for the pick (the
  // addressed row, column or cell, and the direction key points of move
  // mode 2), as the selection leaves them. Each setter takes the new value
  // over and deletes the old one.
  void set_init_pick(KorDMPickInfo* pick);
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
  // The step guard: the surfaces a drag moves with their normals at the last
  // accepted step, and the sides they share.
  struct StepGuard;
  struct StepGuardDeleter {
    void operator()(StepGuard* guard) const;
  };
  // Starts the guard at init over the moved objects and those the
  // readjustment touches; the geometry at init is the accepted step.
  void start_step_guard(const KorArray<KorDMObject*>& moved);
  // True when a moved surface now has a normal turned against its accepted
  // step or a collapsed point, or two shared sides no longer face as at init.
  // Surfaces whose nets the step left as they were are not checked again.
  bool step_folds();
  // The current displacement and normals become the accepted step; checked
  // when step_folds has just passed the geometry as it stands (its samples
  // are taken over).
  void accept_step(bool checked);
  // Readjusts the topology after a step; a step that would fold is cut back
  // to the largest part that does not, and reported.
  void guarded_adjust(bool references);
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
  // The selection's own state: shown key points, the pick at init.
  void clear_selection_kps();
  // Deletes the face fast-operations (their objects and the map).
  void drop_face_fast_ops();
  // init's steps after the move table: fast operations for the mother faces
  // of moved surface curves.
  void build_face_fast_ops();
  // The topology for the border levels of a curve or polygon: a surface
  // curve's mother face's, else the modifier's of the object type.
  KorDMTopo* border_topo(KorDMObject* object, bool references) const;
  // The rows a border widens a curve or polygon range [a, b] of n key points by.
  void widen_curve_range(KorDMObject* object, bool references, int& a, int& b, int n) const;
  // Curve and polygon key points by picked key points (make_kp builds key point i).
  template <class MakeKP>
  void add_row_kps_kp(KorDMObject* object, bool references, const KorArray<KorDMKP*>& kps, KorDMMoveKP* move, double x,
                      int n, int at_class, MakeKP make_kp);
  // Key-point modifications along the normals of a row of key points.
  template <class MakeKP>
  void add_row_normals(const KorCgEntity& entity, int n, int first_start, int second_start, KorDMMoveKP* move,
                       MakeKP make_kp) const;
  // The falloff of a key-point pick on a surface continued across the sides
  // it shares with neighbours that the readjustment draws in (and no
  // strategy moves yet). The power laws then run over the surfaces'
  // parameters instead of the key points' indices: a key point takes the law
  // at its Greville abscissa, normalised to [0, 1] on the picked surface and
  // going on over each neighbour for one more unit, so the weights of the
  // picked surface and of the neighbours sample one smooth field; the three
  // rows of a neighbour next to a shared side continue the picked surface's
  // field there with its value, slope and curvature, so the readjustment has
  // only a small residual to close. Every such neighbour (and the one
  // diagonally across a corner between two of them) gets a key-point move
  // with the law at its control points. A pick within the three rows along
  // a shared side moves the rows between it and the side fully, and their
  // mirror images in the neighbour: the field is flat across the side, so
  // the side keeps its continuity up to curvature as the pick moves. A pick
  // on a shared side's own row (or at a corner where four surfaces meet)
  // takes the rows a match sets along the side with it, and the surface
  // across (which the selection gave its own pick) continues it instead:
  // both move with the pick, flat across the seam. Next to a corner where
  // more or fewer than four surfaces meet such a pick keeps the neighbours'
  // own picks. Called by init once the readjustment is prepared.
  void continue_falloff(bool references);
  // Where a neighbour's basis along the shared side differs from the picked
  // surface's, the neighbour is first refined along it (exactly, as the
  // readjustment would) so that it holds the picked surface's field there;
  // its three rows next to the side follow the picked surface's field
  // through the map of the two surfaces' parameters across the side (read
  // from their own derivatives along it), so pieces of other sizes and
  // skewed pieces meet up to curvature too; the diagonal neighbour takes the
  // two neighbours' fields along the sides it shares with them. At a corner
  // where more or fewer than four surfaces meet the law across the side
  // farther from the range ends at the corner instead, and a shared side the
  // falloff does not cross keeps its rows where they are.
  //
  // The same for a point picked on a surface: the picked surface keeps its
  // laws, and every neighbour across a side (and diagonally across a corner
  // between two of them) continues them, its three rows next to the side
  // matched to the picked surface's rows there and the rows beyond falling
  // to its far side,
  // with the picked law along the side (refitted onto the neighbour's basis
  // there, refined to hold it); at a corner between two such sides that no
  // one surface closes, nothing continues. A point on a shared side keeps
  // the picked surface's law flat across it (its three rows next to the side
  // move as the side does) and the surface across continues it instead of
  // its own pick, its rows next to the side through the map of the
  // parameters across it; next to a corner that no one surface closes only
  // that side continues.
  void continue_point_falloff(bool references);
  // A pick exactly at an inner corner (`corner`, where the picked surface and
  // the surfaces of `ring` round it meet): every one of them moves by one
  // smooth field of the distance from the corner, interpolated on its own
  // basis, so that the moved pieces meet across every seam there as they
  // did. False (nothing entered) where that cannot be done.
  bool continue_corner_field(KorDMObject* picked, const Kor3dPoint& corner, const std::vector<KorDMObject*>& ring,
                             KorDMTopo* topo);
  // Prepares the readjustment again for the surfaces the moves change,
  // the continued neighbours drawn in (not moved) as the readjustment draws
  // in the neighbours of a moved surface: it fits them to the moved ones.
  // Answers the surfaces prepared as moved.
  KorArray<KorDMObject*> prepare_adjust_for_moves(bool references);
  // The readjustment starts each pass on a drawn-in neighbour from its
  // working copy: the copies of the continued neighbours take their moved
  // geometry before every pass, so the pass closes what is left between them.
  void refresh_continued_copies();
  // A pass may refine a continued neighbour's net (to share the picked
  // surface's basis along their side), which its key points' moves do not
  // fit: such a neighbour gets the net it started with back before the moves
  // place its key points again (they place every control point of it), and
  // the next pass refines it from there.
  void restore_continued_nets();
  // The same for the surfaces the drag moves by their own key-point moves
  // (the picked surface, and the neighbours at a picked side or corner that
  // the selection gave picks of their own): their nets as the moves were
  // built on are kept at init, and a net a pass has refined gets that net
  // back before the moves place its key points again. (A pick exactly at a
  // corner moves every surface there; the passes refine them onto each
  // other's bases along the sides they share.)
  void keep_moved_nets();
  void restore_moved_nets();
  void clear_moved_nets();
  // Falls back to the picked surface's own laws for the rest of the drag:
  // the neighbours' moves are dropped and the readjustment starts them from
  // their state at init again.
  void drop_continued_falloff(bool references);
  void clear_continued_falloff();
  // Enters `move` for a neighbour the falloff continues into; a neighbour
  // that moved by its own pick (a pick on the side or corner it shares)
  // keeps that move aside until the drag ends or falls back to it.
  void continue_into(KorDMObject* object, KorDMMoveKP* move);
  // The key-point builder of the object's kind (curve, surface or face,
  // polygon, scan mesh) for picked key points.
  void add_modified_kps_kp(KorDMObject* object, bool references, const KorArray<KorDMKP*>& kps, KorDMMoveKP* move,
                           double x);
  // A modification along vector v of key point kp (deleted without a move).
  void add_vector_mod(const KorCgEntity& entity, KorDMKP* kp, const Kor3dVector& v, KorDMMoveKP* move) const;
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
  // The selection.
  KorDMPickInfo* init_pick_ = nullptr;  // owned
  KorArray<KorDMKP*> pick_kps_;         // owned
  KorArray<KorDMKP*> tangent_kps_;      // owned
  KorArray<KorDMObject*> rigid_neighbours_;
  Kor3dVector rotation_e1_;
  Kor3dVector rotation_e2_;
  double last_angle_ = 0.0;
  KorScHashMap<KorDMObject*, KorDMFastOps*>* face_fast_ops_ = nullptr;  // owned with its entries
  // The display: one attribute (owned) and one item key per slot.
  KorArray<KorAttrib*> display_attribs_;
  KorArray<KorDiItemKey*> display_keys_;
  KorArray<Kor3dPoint> display_points_;
  std::unique_ptr<StepGuard, StepGuardDeleter> guard_;
  // While continue_falloff builds: whether the laws run over parameters, and
  // how far (in units of the picked surface's normalised parameter) they go
  // on before 0 and after 1 per direction.
  // The range per direction (normalised parameters of the picked surface)
  // that moves fully: the picked key points', widened across a shared side
  // next to them so that it reaches as far into the neighbour as the pick
  // lies from the side.
  bool falloff_continues_ = false;
  double falloff_beyond_[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
  double falloff_range_[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
  // Rows of the picked surface at each end of each direction that a
  // continued falloff leaves where they are (next to a shared side it does
  // not continue across).
  int falloff_held_[2][2] = {{0, 0}, {0, 0}};
  // The drawn-in neighbours the falloff continues into with their surfaces
  // at init (owned), and how many drags fell back to the own laws.
  KorArray<KorDMObject*> continued_neighbours_;
  KorArray<KorCgSurface*> continued_starts_;
  KorArray<KorRCPtr<KorDMMove>*> continued_own_moves_;  // owned; null where the neighbour had no move
  int falloff_fallbacks_ = 0;
  int falloff_rests_ = 0;
  // Whether the readjustment was prepared again for a corner field that
  // continues into neighbours with picks of their own (see init).
  bool corner_adjust_ = false;
  // The surfaces with key-point moves and their nets at init (owned).
  KorArray<KorDMObject*> moved_net_objects_;
  KorArray<KorCgSurface*> moved_net_starts_;
  LocalData* data_;
  KorDMDataSet data_set_;
};
