// The move function: state, set-up operations, the run protocol and the
// undo slots.
#include "KorDMFuncMove.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>

#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorCgEntity.h"
#include "KorCgPolygon.h"
#include "KorCgSplineSurface.h"
#include "KorDMGeometry.h"
#include "KorDMKPMod.h"
#include "KorDMModify.h"
#include "KorDMMove.h"
#include "KorDMMoveKP.h"
#include "KorDMObject.h"
#include "KorDMPickInfo.h"
#include "KorDMProjBase.h"
#include "KorDMTopo.h"
#include "KorDMTopoUtils.h"
#include "KorDMUtils.h"
#include "KorJournal.h"
#include "KorSbQrt1Spline.h"
#include "KorSbQrtBSpline.h"

namespace {

// The source name and the code of the failed check go to qrt_soft_assertion together. The codes
// are all different, so a report points to one check. Most checks carry on after reporting, so the
// code behind them must cope with the bad state.
constexpr const char* kFuncMoveSource = "kordmfuncmove";
constexpr int kAtMoveDeleteInvalid = 371;
constexpr int kAtMovePrepareNoData = 404;
constexpr int kAtMoveReloadNoData = 413;
constexpr int kAtMoveRecordLocks = 481;
constexpr int kAtMoveTargetOutsideDrag = 971;
constexpr int kAtMoveStaticSeveral = 1117;
constexpr int kAtMoveStaticRefused = 1122;
constexpr int kAtMoveEntryState = 1147;

// Returns exactly n entries whatever the input size: missing ones become T{}, surplus ones are cut
// off. With n = 3, {true} becomes {true, false, false}, and a four-entry array loses its last
// entry.
template <class T>
KorArray<T> move_sized_copy(const KorArray<T>& values, std::size_t n) {
  KorArray<T> out;
  for (std::size_t i = 0; i < n; ++i) out.append(i < values.size() ? values[i] : T{});
  return out;
}

}  // namespace

// ---- the data block ----------------------------------------------------------------------------

KorDMFuncMove::LocalData::~LocalData() {
  clear();
}

// Frees just what the block owns, the pick and the table with its heap-allocated holders; plain
// values such as the ratio stay. The pointers are reset because the destructor calls this again
// after delete_object has already done so.
void KorDMFuncMove::LocalData::clear() {
  delete pick_ref;
  pick_ref = nullptr;
  if (modified_infos) {
    for (auto& entry : *modified_infos) delete entry.second;
    delete modified_infos;
    modified_infos = nullptr;
  }
}

// Makes the block for another undo slot. Without copy_contents it carries nothing but the owner.
KorDMFuncMove::LocalData* KorDMFuncMove::LocalData::clone(bool copy_contents) const {
  auto* copy = new LocalData(owner);
  if (!copy_contents) return copy;
  copy->pick_line = pick_line;
  copy->ratio = ratio;
  copy->pick_tangents = pick_tangents;
  copy->target_point = target_point;
  copy->diff = diff;
  copy->offset = offset;
  // A pick whose object has become invalid is not carried over. The copy then has a null pick_ref,
  // which get_selection_info answers with false.
  if (pick_ref && pick_ref->get_object() && pick_ref->get_object()->is_valid()) copy->pick_ref = pick_ref->clone();
  if (modified_infos) {
    // The copy gets its own table and its own holders, since clear deletes both for each block. A
    // null holder in the source becomes a holder with an empty pointer, so entries of the copy
    // always have a holder.
    copy->modified_infos = new MoveTable;
    for (const auto& [object, holder] : *modified_infos)
      copy->modified_infos->enter(object, new KorRCPtr<KorDMMove>(holder ? *holder : KorRCPtr<KorDMMove>()));
  }
  return copy;
}

// ---- construction ------------------------------------------------------------------------------

KorDMFuncMove::KorDMFuncMove() : data_(new LocalData(this)), data_set_(data_, this, false) {}

// The object and entity pointers are only reset, not deleted: the function refers to them without
// owning them.
KorDMFuncMove::~KorDMFuncMove() {
  clear();
  static_object_ = nullptr;
  static_entity_ = nullptr;
  picked_object_ = nullptr;
  extrapolated_object_ = nullptr;
}

// Releases the function's working state outside the undo slots, plus the current slot's table of
// moves while that slot is active. After delete_object the slot is inactive and already emptied,
// so the is_valid test skips that part.
void KorDMFuncMove::clear() {
  delete coord_sys_;
  coord_sys_ = nullptr;
  for (auto& entry : object_adjust_infos_) delete entry.second;
  object_adjust_infos_.clear();
  if (is_valid()) clean_up(false);
  clear_display();
  drop_face_fast_ops();
  set_init_pick(nullptr);
  clear_selection_kps();
  clear_continued_falloff();
  clear_moved_nets();
}

// Drops the face fast operations in either case; keep_moves decides only whether the table of
// moves survives. Resetting modified_infos to null matters, because init and doit read null as "no
// moves".
void KorDMFuncMove::clean_up(bool keep_moves) {
  drop_face_fast_ops();
  if (keep_moves || !data_ || !data_->modified_infos) return;
  for (auto& entry : *data_->modified_infos) delete entry.second;
  delete data_->modified_infos;
  data_->modified_infos = nullptr;
}

// ---- parameters --------------------------------------------------------------------------------

void KorDMFuncMove::set_general_parameter(const KorDMParam::Move& parameter) {
  // Copies the parameter block into members of the function itself, not into data_, so switching
  // data_ to another slot does not change them.
  print_string(get_dbf(), get_dbf_level(), "in: KorDMFuncMove::set_general_parameter", 1);
  if (parameter.mode_flags.size() != 3) qrt_soft_assertion(kFuncMoveSource, kAtMoveRecordLocks);
  pick_kind_ = parameter.selection_kind;
  kp_mode_ = parameter.kp_parameter;
  // Must be worked out before the assignments below, while the members still hold the old mode and
  // display switches; afterwards the comparison would always find them equal.
  const bool redraw =
      move_mode_ != parameter.move_mode || show_pick_ != parameter.switch_3 || show_label_ != parameter.switch_4;
  move_mode_ = parameter.move_mode;
  // Short arrays are padded (false or 0) so that nothing reads past them.
  axis_locks_ = move_sized_copy(parameter.mode_flags, 3);
  falloff_enabled_ = move_sized_copy(parameter.option_flags, 2);
  falloff_types_ = move_sized_copy(parameter.option_values, 2);
  fixed_step_ = parameter.fixed_step;
  step_length_ = parameter.step_length;
  step_angle_ = parameter.value_2;
  move_direction_ = parameter.direction;
  rotation_center_ = parameter.point;
  rotation_axis_ = parameter.second_direction;
  influence_radius_ = parameter.influence_radius;
  move_objects_ = parameter.use_objects;
  move_references_ = parameter.use_references;
  show_pick_ = parameter.switch_3;
  show_label_ = parameter.switch_4;
  extrapolation_option_ = parameter.extrapolation_kind;
  if (redraw) draw();
}

void KorDMFuncMove::get_general_parameter(KorDMParam::Move& parameter) const {
  // A block with empty mode_flags is returned untouched, so a caller has to size that array before
  // asking, even though its contents are then replaced.
  if (parameter.mode_flags.empty()) return;
  parameter.selection_kind = pick_kind_;
  parameter.kp_parameter = kp_mode_;
  parameter.move_mode = move_mode_;
  parameter.mode_flags = axis_locks_;
  parameter.option_flags = falloff_enabled_;
  parameter.option_values = falloff_types_;
  parameter.fixed_step = fixed_step_;
  parameter.step_length = step_length_;
  parameter.value_2 = step_angle_;
  parameter.direction = move_direction_;
  parameter.point = rotation_center_;
  parameter.second_direction = rotation_axis_;
  parameter.influence_radius = influence_radius_;
  parameter.use_objects = move_objects_;
  parameter.use_references = move_references_;
  parameter.switch_3 = show_pick_;
  parameter.switch_4 = show_label_;
  parameter.extrapolation_kind = extrapolation_option_;
}

bool KorDMFuncMove::get_selection_info(KorDMObject*& object, Kor3dPoint& point, KorArray<Kor3dVector>* tangents,
                                       KorArray<double>* values) const {
  // The object is handed out even when the method returns false. The point, tangents and values
  // are written only when the stored pick still refers to a valid object.
  object = picked_object_;
  const KorDMPickInfo* pick = data_ ? data_->pick_ref : nullptr;
  if (!pick || !pick->get_object() || !pick->get_object()->is_valid()) return false;
  point = pick->geometry(true);
  if (tangents) *tangents = data_->pick_tangents;
  if (values) *values = data_->ratio;
  return true;
}

// ---- set-up operations -------------------------------------------------------------------------

void KorDMFuncMove::set_move_static(KorDMObject* object, KorCgEntity* entity) {
  // Sets up state 0, in which an object's geometry is replaced by a given entity: init enters the
  // object in the table with an empty move, and doit passes the entity to update_geometry.
  prepare_for_modification(true);
  entry_state_ = 0;
  static_object_ = object;
  static_entity_ = entity;
}

void KorDMFuncMove::set_line_move(const Kor3dLine& line, const KorArray<double>& values, Kor3dCoordSys* cs,
                                  KorDM::PickMode mode, KorDM::ObjectType type, KorDMObject* object,
                                  KorDM::PickType pick_type, double tolerance, const EdgeInfos& edges, int colour,
                                  int line_width) {
  // Common part of the pick-based set-ups. The slot is prepared before anything is written to
  // data_, since the call may switch data_ to another block. The entry state is left alone, so
  // callers set it themselves afterwards.
  prepare_for_modification(true);
  data_->pick_line = line;
  data_->ratio = values;
  pick_mode_ = mode;
  object_type_ = type;
  picked_object_ = object;
  pick_type_ = pick_type;
  pick_tolerance_ = tolerance;
  edge_infos_ = edges;
  has_edge_infos_ = true;
  kp_colour_ = colour;
  kp_line_width_ = line_width;
  delete coord_sys_;
  // The coordinate system is copied and the copy is owned here, so the caller keeps its own; null
  // means none.
  coord_sys_ = cs ? new Kor3dCoordSys(*cs) : nullptr;
}

void KorDMFuncMove::set_move_static(const Kor3dLine& line, const KorArray<double>& values, Kor3dCoordSys* cs,
                                    const Kor3dPoint& target, KorDM::PickMode mode, KorDM::ObjectType type,
                                    KorDMObject* object, KorDM::PickType pick_type, double tolerance,
                                    const EdgeInfos& edges, int colour, int line_width) {
  set_line_move(line, values, cs, mode, type, object, pick_type, tolerance, edges, colour, line_width);
  // State 1 is a single move straight to a fixed target, which doit passes to doit_imp unchanged.
  entry_state_ = 1;
  scale_ = 1.0;
  static_target_ = target;
  has_static_target_ = true;
}

void KorDMFuncMove::set_move_dynamic_init(const Kor3dLine& line, const KorArray<double>& values,
                                          const Kor3dDirection& measure, double scale, Kor3dCoordSys* cs,
                                          KorDM::PickMode mode, KorDM::ObjectType type, KorDMObject* object,
                                          KorDM::PickType pick_type, double tolerance, const EdgeInfos& edges,
                                          int colour, int line_width) {
  set_line_move(line, values, cs, mode, type, object, pick_type, tolerance, edges, colour, line_width);
  // State 2 is a drag: the pick made here stays, and later calls supply a new line or target for
  // the next step.
  entry_state_ = 2;
  measure_direction_ = measure;
  scale_ = scale;
}

void KorDMFuncMove::set_move_dynamic_doit(const Kor3dLine& line) {
  prepare_for_modification(true);
  entry_state_ = 2;
  data_->pick_line = line;
}

void KorDMFuncMove::set_move_dynamic_doit(const Kor3dPoint& target) {
  // A target is accepted only in state 2. It switches to state 4 and doit switches back, so
  // target, doit, target works, whereas a second target without a doit in between is reported and
  // ignored.
  if (entry_state_ != 2) {
    qrt_soft_assertion(kFuncMoveSource, kAtMoveTargetOutsideDrag);
    return;
  }
  prepare_for_modification(true);
  entry_state_ = 4;
  data_->target_point = target;
}

void KorDMFuncMove::set_move_dynamic_doit(const KorArray<double>& values) {
  // State 3 applies given values instead of a drag position; they replace the ratio in the current
  // slot.
  prepare_for_modification(true);
  entry_state_ = 3;
  data_->ratio = values;
}

void KorDMFuncMove::set_move_dynamic_init() {
  // Enters state 3 without preparing a slot or changing the ratio, so the values already stored
  // remain in force.
  entry_state_ = 3;
}

// ---- the run -----------------------------------------------------------------------------------

KorDMTopo* KorDMFuncMove::topo_for(bool references) const {
  const KorDMModify* modifier = get_modifier();
  return modifier ? modifier->get_topo(references ? 2 : 1) : nullptr;
}

bool KorDMFuncMove::init(bool& reinit_references, bool& references) {
  // Chooses between references and objects, then builds the table of moves and the readjustment.
  // With reference objects present and move_references_ set, references is true and
  // reinit_references equals move_objects_. With only objects to move, both are false. An early
  // return for lack of either leaves reinit_references true and references false.
  reinit_references = true;
  references = false;
  const KorDMModify* modifier = get_modifier();
  if (!modifier) return false;
  const auto* reference_objects = modifier->get_objects(2);
  const auto* objects = modifier->get_objects(1);
  if (reference_objects && !reference_objects->empty() && move_references_) {
    references = true;
    reinit_references = move_objects_;
  } else if (!objects || objects->empty() || !move_objects_) {
    return false;
  } else {
    references = false;
    reinit_references = false;
  }
  if (entry_state_ <= 2) prepare_for_modification(true);
  // State 3 keeps the table from the earlier init and reuses it. In the other states the table is
  // deleted here, which is why the branch below can allocate a new one without losing an old one.
  clean_up(entry_state_ == 3);
  if (entry_state_ == 3 || entry_state_ == 4) {
    has_modified_ = data_->modified_infos != nullptr;
  } else if (has_modified_) {
    has_modified_ = false;
  } else {
    data_->modified_infos = new MoveTable;
    extrapolated_object_ = nullptr;
    if (entry_state_ == 0) {
      if (static_object_) {
        data_->modified_infos->enter(static_object_, new KorRCPtr<KorDMMove>());
        has_modified_ = true;
      }
    } else if (entry_state_ == 1 || entry_state_ == 2) {
      init_imp(references);
    }
  }
  if (has_modified_) {
    // clean_up above dropped these, so they are built again once it is known that something moves.
    build_face_fast_ops();
    // A new selection starts without continued neighbours; those of an
    // earlier one stay drawn in (the readjustment keeps following them).
    if (entry_state_ == 1 || entry_state_ == 2) continued_neighbours_.clear();
    KorArray<KorDMObject*> moved = prepare_adjust_for_moves(references);
    // An extrapolation of a Bezier face modelled as a whole also changes its edges.
    if (move_mode_ == 4)
      for (const auto& entry : *data_->modified_infos) {
        // Only whole-modelled faces on a Bezier surface qualify. Their half edges join the list
        // after the readjustment was prepared, so they are notified below without having counted
        // as moved objects in that preparation.
        KorDMObject* face = entry.first;
        if (!face || !face->is_face() || face->get_modeling_mode() != 1) continue;
        const auto* brep = dynamic_cast<const KorBrFace*>(face->get_working_entity());
        if (!brep || !dynamic_cast<const KorCgBezierSurface*>(brep->geometry())) continue;
        for (KorDMObject* half_edge : face->get_half_edges()) moved.append(half_edge);
      }
    for (KorDMObject* object : moved) {
      object->prepare_for_geometry_modification();
      object->is_modified(0, false);
    }
    if (entry_state_ == 1 || entry_state_ == 2) keep_moved_nets();
    // Cleared before continue_falloff so that the test below sees the outcome for this selection
    // and not one left by an earlier pick.
    corner_adjust_ = false;
    if (entry_state_ == 1 || entry_state_ == 2) continue_falloff(references);
    // A pick exactly at a corner that every surface there shares gave each of
    // them a pick of its own, and the readjustment was prepared with every
    // one moved: where the falloff continues into them instead, they are
    // drawn in (the readjustment fits them to the picked surface, as it does
    // the neighbours of a point picked there). (Prepared with all of them
    // moved, a pass left the seams at the corner near the limits of the
    // step check, and most of every step of a control point dragged there
    // was cut back.)
    if ((entry_state_ == 1 || entry_state_ == 2) && corner_adjust_) {
      // Run again for its effect on the adjust records, now that continued_neighbours_ is filled
      // and those objects are left out. The returned list is dropped on purpose: moved also holds
      // the half edges added above.
      prepare_adjust_for_moves(references);
      for (const auto& entry : *data_->modified_infos)
        if (continued_neighbours_.find(entry.first) < 0 && moved.find(entry.first) < 0) moved.append(entry.first);
    }
    if (entry_state_ == 1 || entry_state_ == 2) start_step_guard(moved);
  }
  return has_modified_;
}

// Rebuilds the readjustment records and returns the objects that move by themselves. With A, B and
// C in the table and B a continued neighbour, the result is A and C. The table must exist.
KorArray<KorDMObject*> KorDMFuncMove::prepare_adjust_for_moves(bool references) {
  KorArray<KorDMObject*> moved;
  for (const auto& entry : *data_->modified_infos)
    if (continued_neighbours_.find(entry.first) < 0) moved.append(entry.first);
  // Records of an earlier preparation are dropped before new ones are made.
  for (auto& entry : object_adjust_infos_) delete entry.second;
  // The records are owned, so their deletion and the clearing of the map belong together. Without
  // a topology the map stays empty, but the list is still returned.
  object_adjust_infos_.clear();
  adjust_info_ = KorDMTopoAdjustInfo(false);
  if (KorDMTopo* topo = topo_for(references))
    prepare_adjust_aux(false, true, false, false, moved, *topo, adjust_info_, object_adjust_infos_,
                       extrapolated_object_, nullptr);
  // Every step of the drag readjusts the neighbours from the same start.
  adjust_info_.set_solve_first(true);
  for (auto& entry : object_adjust_infos_)
    if (entry.second) entry.second->set_solve_first(true);
  return moved;
}

// Performs one step for the current entry state. States 1, 2 and 4 move to a position and return
// through guarded_adjust; states 0 and 3 leave the switch and share the plain readjustment at the
// end.
bool KorDMFuncMove::doit(bool references) {
  if (!has_modified_ || !data_->modified_infos || data_->modified_infos->empty()) return false;
  switch (entry_state_) {
    case 0: {
      prepare_for_modification(true);
      // Only the first entry is replaced below, so the table should hold just the static object
      // that init entered.
      if (data_->modified_infos->size() != 1) qrt_soft_assertion(kFuncMoveSource, kAtMoveStaticSeveral);
      KorDMObject* object = data_->modified_infos->begin()->first;
      // A missing replacement is refused like one the object turns down.
      if (!static_entity_ || !object->is_valid() ||
          object->update_geometry(static_entity_, false) == KorDMGeometry::Refused)
        qrt_soft_assertion(kFuncMoveSource, kAtMoveStaticRefused);
      break;
    }
    case 1:
      doit_imp(static_target_);
      guarded_adjust(references);
      return true;
    case 2: {
      const KorDMModify* modifier = get_modifier();
      // Has to come before the line is examined, because the projection base may change it in
      // place; the test and the image below then use the adjusted line.
      if (modifier && modifier->get_proj_base()) modifier->get_proj_base()->adjust_pick_line(data_->pick_line);
      // A pick line without a usable direction gives no drag position.
      const Kor3dLine& line = data_->pick_line;
      // Testing squared lengths catches infinite or NaN coordinates, and also finite ones too
      // large to square: 1e200 squared overflows a double to infinity.
      const bool usable = !line.is_degenerate() && std::isfinite(line.vector().sq_length()) &&
                          std::isfinite(line.point().vector().sq_length());
      const Kor3dPoint from = data_->pick_ref ? data_->pick_ref->geometry(false) : Kor3dPoint();
      doit_imp(usable ? line.image(from) : Kor3dPoint(NAN, NAN, NAN));
      guarded_adjust(references);
      return true;
    }
    case 3:
      apply_modification();
      break;
    case 4:
      // Returns to the drag state first, so that the next target is accepted and exit treats the
      // step as part of a drag.
      entry_state_ = 2;
      doit_imp(data_->target_point);
      guarded_adjust(references);
      return true;
    default:
      qrt_soft_assertion(kFuncMoveSource, kAtMoveEntryState);
      break;
  }
  if (KorDMTopo* topo = topo_for(references)) {
    // The copies of the continued neighbours are refreshed before adjust_aux runs, so the
    // readjustment does not start from their state before this step.
    refresh_continued_copies();
    adjust_aux(*topo, adjust_info_, object_adjust_infos_);
  }
  return true;
}

bool KorDMFuncMove::exit() {
  const bool had = has_modified_;
  // init builds a fresh table in states 0 to 2 only while this flag is clear, so a run has to be
  // closed here before the next selection starts.
  has_modified_ = false;
  if (entry_state_ <= 2) update_pick_tangents();
  return had;
}

// ---- undo slots --------------------------------------------------------------------------------

bool KorDMFuncMove::prepare_for_modification(bool keep_contents) {
  const KorDMData* before = data_;
  data_ = static_cast<LocalData*>(data_set_.prepare_for_modification(keep_contents, get_cache()));
  if (!data_) qrt_soft_assertion(kFuncMoveSource, kAtMovePrepareNoData);
  return data_ != before;
}

bool KorDMFuncMove::reload_current_data() {
  data_ = static_cast<LocalData*>(data_set_.current());
  if (!data_) qrt_soft_assertion(kFuncMoveSource, kAtMoveReloadNoData);
  // The base class is called even when no slot was found, so its own data is reloaded in step with
  // this one; success needs both.
  const bool base = KorDMFunc::reload_current_data();
  return data_ != nullptr && base;
}

bool KorDMFuncMove::enable_undo(int code, int depth) {
  data_ = static_cast<LocalData*>(data_set_.enable_undo(code, depth));
  const bool base = KorDMFunc::enable_undo(code, depth);
  return base && data_ != nullptr;
}

bool KorDMFuncMove::undo_redo(int code) {
  const KorDMData* before = data_;
  data_ = static_cast<LocalData*>(data_set_.undo_redo(code));
  // Stored first rather than called inside the return expression, so that the base class takes
  // part in every undo or redo. A change in either the base data or the slot counts as success.
  const bool base = KorDMFunc::undo_redo(code);
  return base || data_ != before;
}

void KorDMFuncMove::delete_object() {
  if (!is_valid()) qrt_soft_assertion(kFuncMoveSource, kAtMoveDeleteInvalid);
  KorDMFunc::delete_object();
  // Deletion is itself recorded in a slot: a block without copied contents is requested, then
  // emptied and marked inactive. clear comes last, when is_valid is already false.
  prepare_for_modification(false);
  if (data_) {
    data_->clear();
    data_->set_active(false);
  }
  clear();
}

bool KorDMFuncMove::is_physically_deletable() const {
  // An inactive function must stay in memory while the set holds more than one slot, since an undo
  // may switch back to one in which it is still active.
  return !data_ || (!data_->is_active() && data_set_.count() == 1);
}

bool KorDMFuncMove::is_valid() const {
  return data_ && data_->is_active();
}

// ---- the current pick ----------------------------------------------------------------------

void KorDMFuncMove::set_pick_class(int kp_class, const KorArray<bool>& enabled, const KorArray<int>& types) {
  // Keeps the falloff settings for the current pick apart from the general ones of
  // set_general_parameter, which stay unchanged. Both arrays are brought to two entries, so {true}
  // becomes {true, false}.
  kp_class_ = kp_class;
  active_falloff_enabled_ = move_sized_copy(enabled, 2);
  active_falloff_types_ = move_sized_copy(types, 2);
}
