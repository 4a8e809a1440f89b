// The move function's drag step: the displacement of a drag constrained by
// the move mode and the fixed step, its scalar (signed length, length ratio
// or unwrapped rotation angle), the application to every strategy of the move
// table with the restore of surface curves that leave their surface, and the
// tangents shown at the pick after a drag.
#include <cmath>
#include <memory>
#include <numbers>

#include "KorAssert.h"
#include "KorBrCurveUpdate.h"
#include "KorCgCurve.h"
#include "KorCgEntity.h"
#include "KorDMFuncMove.h"
#include "KorDMGeometry.h"
#include "KorDMMove.h"
#include "KorDMObject.h"
#include "KorDMPickInfo.h"
#include "KorDMUtils.h"

namespace {

constexpr const char* kMoveDisplaceSource = "kordmfuncmove";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtMoveDragUnusable = 1487;
constexpr int kAtMoveRestoreCurve = 1492;

constexpr double kMoveFullTurn = 2.0 * std::numbers::pi;

bool move_finite(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

bool move_finite(const Kor3dPoint& p) {
  return move_finite(p.vector());
}

// The part of v along the unit direction d.
Kor3dVector move_along(const Kor3dVector& v, const Kor3dVector& d) {
  return (d % v) * d;
}

}  // namespace

// ---- the displacement --------------------------------------------------------------------------

void KorDMFuncMove::set_rotation_frame(const Kor3dPoint& picked) {
  const Kor3dVector axis = rotation_axis_.vector();
  const Kor3dVector v = picked - rotation_center_;
  rotation_e1_ = v - (v % axis) * axis;
  rotation_e2_ = axis * v;
  last_angle_ = 0.0;
}

Kor3dVector KorDMFuncMove::constrained_displacement(const Kor3dPoint& target) const {
  const KorDMPickInfo& pick = *data_->pick_ref;
  Kor3dVector diff = (target - pick.get_original_point()) * scale_;
  const Kor3dVector& vector = pick.get_vector();
  const Kor3dVector d = vector.normalized();
  switch (move_mode_) {
    case 0:
      // Each locked axis takes its component out; the axes count as unit
      // directions, so a frame with scaled axes locks the same.
      if (coord_sys_)
        for (int k = 0; k < 3; ++k)
          if (axis_locks_[k]) diff -= move_along(diff, coord_sys_->axis(k).normalized());
      break;
    case 1: {
      const Kor3dVector along = move_direction_.vector();
      const Kor3dVector& view = data_->pick_line.vector();
      if (!view.parallel(along)) {
        diff = move_along(diff, along);
      } else {
        // The user looks along the move direction: the drag is measured
        // along the measure direction, reversed when looking against it.
        const double sign = along % view > 0.0 ? 1.0 : -1.0;
        diff = sign * (measure_direction_ % diff) * along;
      }
      break;
    }
    case 2:
      if (kp_class_ == 3)
        diff -= move_along(diff, d);
      else
        diff = move_along(diff, d);
      break;
    case 3:
    case 5:
      diff = move_along(diff, d);
      break;
    case 4:
      if (fixed_step_ && !vector.geom_zero()) diff = move_along(diff, d);
      break;
    default:
      break;
  }
  if (fixed_step_ && move_mode_ != 6) {
    const double length = diff.length();
    if (!(step_length_ > 0.0) || !std::isfinite(step_length_))
      diff = Kor3dVector(NAN, NAN, NAN);  // no usable step: the drag is refused
    else if (step_length_ <= length)
      diff *= step_length_ / length;
    else
      diff = Kor3dVector();
  }
  return diff;
}

double KorDMFuncMove::rotation_angle(const Kor3dPoint& target) const {
  const Kor3dVector v = target - rotation_center_;
  double a = std::atan2(v % rotation_e2_, v % rotation_e1_);
  const double last = last_angle_;
  const double k = std::trunc(last / kMoveFullTurn);
  const double base = k * kMoveFullTurn;
  if (a - std::numbers::pi > last - base)
    a += (k - 1.0) * kMoveFullTurn;
  else if (a - std::numbers::pi > last)
    a += base;
  else if (last - base > a + std::numbers::pi)
    a += (k + 1.0) * kMoveFullTurn;
  else if (last > a + std::numbers::pi)
    a += base;
  a *= scale_;
  if (fixed_step_) {
    if (!(step_angle_ > 0.0) || !std::isfinite(step_angle_)) return NAN;
    a = std::fabs(a) >= step_angle_ ? std::copysign(step_angle_, a) : 0.0;
  }
  return a;
}

void KorDMFuncMove::doit_imp(const Kor3dPoint& target) {
  prepare_for_modification(true);
  // Without a pick, or for a drag that is not finite (target, scale, step),
  // nothing moves: the objects keep the previous step.
  if (!data_ || !data_->pick_ref || !move_finite(target)) {
    qrt_soft_assertion(kMoveDisplaceSource, kAtMoveDragUnusable);
    return;
  }
  const Kor3dVector diff = constrained_displacement(target);
  const Kor3dVector& vector = data_->pick_ref->get_vector();
  double offset = 0.0;
  if (move_mode_ == 5) {
    offset = vector % diff < 0.0 ? -diff.length() : diff.length();
  } else if (move_mode_ == 2 && kp_class_ == 2) {
    // A pair without a direction has no ratio to move by.
    if (!vector.geom_zero()) offset = (vector % diff < 0.0 ? -diff.length() : diff.length()) / vector.length();
  } else if (move_mode_ == 6) {
    offset = rotation_angle(target);
  }
  if (!move_finite(diff) || !std::isfinite(offset)) {
    qrt_soft_assertion(kMoveDisplaceSource, kAtMoveDragUnusable);
    return;
  }
  if (move_mode_ == 6) last_angle_ = offset;
  data_->diff = diff;
  data_->offset = offset;
  apply_modification();
}

// ---- the application ---------------------------------------------------------------------------

KorDMFastOps* KorDMFuncMove::face_fast_ops_for(const KorDMObject* object) const {
  return object->is_surface_curve() ? face_fast_ops(object->get_mother_face()) : nullptr;
}

void KorDMFuncMove::apply_modification() {
  MoveTable* table = data_ ? data_->modified_infos : nullptr;
  if (!table) return;
  // Ratios that are not finite would place key points nowhere, whatever the
  // strategy: nothing moves.
  for (double ratio : data_->ratio)
    if (!std::isfinite(ratio)) {
      qrt_soft_assertion(kMoveDisplaceSource, kAtMoveDragUnusable);
      return;
    }
  restore_continued_nets();
  restore_moved_nets();
  for (auto& [object, holder] : *table) {
    // Entries without a strategy, and objects that have ended, are skipped.
    if (!object || !holder || !holder->get() || !object->is_valid()) continue;
    const KorCgEntity* entity = object->get_working_entity();
    std::unique_ptr<KorCgCurve> before(is_surface_curve(entity) ? dynamic_cast<KorCgCurve*>(entity->clone()) : nullptr);
    (*holder)->modify(data_->diff, data_->offset, data_->ratio, face_fast_ops_for(object), &data_->pick_line);
    if (before && !check_for_inside_validity(object, false, nullptr)) {
      auto* curve = dynamic_cast<KorCgCurve*>(object->get_working_entity());
      if (!curve || update_qrt_curve_from_qrt_curve(curve, before.get(), false).failed())
        qrt_soft_assertion(kMoveDisplaceSource, kAtMoveRestoreCurve);
    }
  }
}

// ---- tangents at the pick ----------------------------------------------------------------------

void KorDMFuncMove::update_pick_tangents() {
  if (!data_) return;
  if (!data_->pick_tangents.empty()) {
    prepare_for_modification(true);
    data_->pick_tangents.clear();
  }
  const KorDMPickInfo* pick = data_->pick_ref;
  KorDMObject* object = pick ? pick->get_object() : nullptr;
  if (!object || !object->is_valid() || !picked_object_ || move_mode_ == 5) return;
  if (!object->is_gen_curve() && !object->is_gen_surface()) return;
  const KorCgEntity* stored = object->get_stored_entity();
  if (!stored) return;
  const double x = stored->bbox().diagonal().length();
  bool shown[2];
  for (int i = 0; i < 2; ++i)
    shown[i] = active_falloff_types_[i] == 8 || (move_mode_ == 4 && (extrapolation_option_ & 3) == 0);
  if (object->is_gen_curve()) {
    Kor3dVector tangent;
    if (!pick->get_tangent(tangent)) tangent = Kor3dVector();
    if (shown[0]) {
      prepare_for_modification(true);
      data_->pick_tangents.append(x * tangent.normalized());
    }
    return;
  }
  const std::unique_ptr<KorDMPar> par(pick->parameter());
  const auto* uv = dynamic_cast<const KorDMSurfacePar*>(par.get());
  Kor3dVector xu, xv;
  if (!uv) return;
  uv->srf_evaluate(*stored, nullptr, nullptr, &xu, &xv);
  if (shown[0] || shown[1]) prepare_for_modification(true);
  if (shown[0]) data_->pick_tangents.append(x * xu.normalized());
  if (shown[1]) data_->pick_tangents.append(x * xv.normalized());
}
