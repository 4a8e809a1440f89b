// KorGtSurfaceOffsetOperator: inputs, the choice of the covered and the
// corner box for surfaces and faces, and the results of the offset.
#include "KorGtSurfaceOffsetOperator.h"

#include <cmath>

#include "KorBrFace.h"
#include "KorCgSurface.h"
#include "KorGt.h"
#include "KorGtOffsetCore.h"

namespace {

// Puts the operator's name before the message, so that a failure passed upwards still tells where
// it arose.
KorResult offset_operator_fail(const char* what) {
  return KorResult::failure(KorString("KorGtSurfaceOffsetOperator: ") + KorString(what));
}

// The parameter box of a face: the uv box of its boundary, within the range
// of its surface. False when the face has no surface or the box is empty.
bool face_box(const KorBrFace& face, KorUVPar& lo, KorUVPar& hi) {
  const KorCgSurface* surface = face.geometry();
  if (!surface) return false;
  KorInterval ur, vr;
  if (face.get_uv_ranges(ur, vr).failed()) return false;
  // The boundary's box may reach past the surface: a face range of [-0.1, 0.5] on a surface range
  // of [0, 1] becomes [0, 0.5].
  ur = ur.intersection(surface->range_u());
  vr = vr.intersection(surface->range_v());
  // The negated comparisons reject a box of zero width as well as NaN limits.
  if (!(ur.start() < ur.end()) || !(vr.start() < vr.end())) return false;
  lo = KorUVPar(ur.start(), vr.start());
  hi = KorUVPar(ur.end(), vr.end());
  return true;
}

}  // namespace

// Sorts the entity by its dynamic type into face_ or surface_. The pointer is kept without a copy,
// so the entity must live until perform_operation has run. An entity of another type is only noted
// here, and perform_operation reports it.
KorGtSurfaceOffsetOperator::KorGtSurfaceOffsetOperator(const KorCgEntity* entity, double distance, bool direction,
                                                       KorJournal* journal)
    : direction_(direction) {
  set_journal(journal);
  distance_[0] = distance;
  if (entity) {
    if (const auto* face = dynamic_cast<const KorBrFace*>(entity))
      face_ = face;
    else if (const auto* surface = dynamic_cast<const KorCgSurface*>(entity))
      surface_ = surface;
    else
      entity_not_surface_ = true;
  }
}

// The result is the only object deleted here; the surface or face stays with the caller.
KorGtSurfaceOffsetOperator::~KorGtSurfaceOffsetOperator() {
  delete result_;
}

void KorGtSurfaceOffsetOperator::release_workspaces() {
  korgt_release_offset_scratch();
}

// Clears face_ as well, because perform_operation looks at face_ first and would otherwise ignore
// the new surface. An earlier result stays readable until the next run.
void KorGtSurfaceOffsetOperator::set_surface(const KorCgSurface* surface) {
  surface_ = surface;
  face_ = nullptr;
  entity_not_surface_ = false;
}

void KorGtSurfaceOffsetOperator::set_surface(const KorBrFace* face) {
  face_ = face;
  surface_ = nullptr;
  entity_not_surface_ = false;
}

// Fills all four slots, so that no corner keeps a value from an earlier variable offset.
void KorGtSurfaceOffsetOperator::set_offset_distance(double distance) {
  variable_ = false;
  distance_[0] = distance_[1] = distance_[2] = distance_[3] = distance;
}

// Marks the offset as variable even when the four distances are equal.
void KorGtSurfaceOffsetOperator::set_offset_distance(const double distances[4]) {
  variable_ = true;
  for (int k = 0; k < 4; ++k) distance_[k] = distances[k];
}

// Also returns the parameters of the corners to which the four distances belong, from the same box
// that perform_operation uses as corner box. When ok comes back false, the distances are stored
// all the same and corner_uv is left untouched.
void KorGtSurfaceOffsetOperator::set_offset_distance(const double distances[4], bool& ok, KorUVPar corner_uv[4]) {
  set_offset_distance(distances);
  KorUVPar lo, hi;
  ok = false;
  if (face_) {
    ok = face_box(*face_, lo, hi);
  } else if (surface_) {
    lo = surface_->uv_min();
    hi = surface_->uv_max();
    ok = lo.u() < hi.u() && lo.v() < hi.v();
  }
  if (!ok) return;
  for (int k = 0; k < 4; ++k) corner_uv[k] = KorGt::corner_parameter(k, lo, hi);
}

// A slot outside 0 to 3 yields the distance of slot 0.
double KorGtSurfaceOffsetOperator::get_offset_distance(int slot) const {
  return slot >= 0 && slot < 4 ? distance_[slot] : distance_[0];
}

// Drops the results but keeps the inputs. Surfaces handed out earlier are clones and survive this.
void KorGtSurfaceOffsetOperator::reset_result() {
  delete result_;
  result_ = nullptr;
  has_result_ = false;
  deviation_ = 0.0;
  exact_point_ = Kor3dPoint();
  result_point_ = Kor3dPoint();
  deviation_uv_ = KorUVPar();
  passes_ = 0;
  defect_ = KorGt::RESULT_SOUND;
}

// Resets inputs and results, but not the journal or the approximation options.
void KorGtSurfaceOffsetOperator::clear() {
  reset_result();
  surface_ = nullptr;
  face_ = nullptr;
  entity_not_surface_ = false;
  variable_ = false;
  for (double& d : distance_) d = 0.0;
  direction_ = true;
  untrimmed_ = false;
  used_tolerance_ = 0.0;
}

// Builds a request from the inputs, has korgt_offset_surface compute the offset and takes over its
// outcome. The old result goes first, so after any failure the getters report that there is none.
KorResult KorGtSurfaceOffsetOperator::perform_operation() {
  reset_result();
  used_tolerance_ = effective_tolerance();
  if (entity_not_surface_) return offset_operator_fail("the entity to offset is neither a surface nor a face");
  KorGtOffsetRequest rq;
  if (face_) {
    rq.surface = face_->geometry();
    if (!rq.surface) return offset_operator_fail("the face has no surface");
    if (!rq.surface->is_valid()) return offset_operator_fail("invalid surface");
    if (!face_box(*face_, rq.corner_lo, rq.corner_hi)) return offset_operator_fail("the face has no parameter box");
    // The corner box is the face's box in both cases. The flag decides only what the offset
    // covers: the face's box when set, the whole range of the surface otherwise.
    if (untrimmed_) {
      rq.lo = rq.corner_lo;
      rq.hi = rq.corner_hi;
    } else {
      rq.lo = rq.surface->uv_min();
      rq.hi = rq.surface->uv_max();
    }
  } else {
    rq.surface = surface_;
    if (!rq.surface) return offset_operator_fail("no surface");
    if (!rq.surface->is_valid()) return offset_operator_fail("invalid surface");
    // Without a face, the covered box and the corner box coincide.
    rq.lo = rq.corner_lo = rq.surface->uv_min();
    rq.hi = rq.corner_hi = rq.surface->uv_max();
  }
  rq.variable = variable_;
  for (int k = 0; k < 4; ++k) rq.distance[k] = distance_[k];
  // The direction travels apart from the distances, which keep their own sign: distance 2 with
  // direction_ false is passed as 2 with sign -1.
  rq.sign = direction_ ? 1.0 : -1.0;
  rq.options = &approximation_options();
  rq.journal = journal();

  KorGtOffsetOutcome out;
  const KorResult r = korgt_offset_surface(rq, out);
  // Taken over before the failure test, so that tolerance, passes and defect can be read after a
  // failed run too.
  used_tolerance_ = out.tolerance;
  passes_ = out.passes;
  defect_ = out.defect;
  if (r.failed()) {
    // A failed run may still have left a surface, which nobody else would delete.
    delete out.surface;
    return r;
  }
  // Ownership passes to this object, which frees the surface in reset_result or the destructor.
  result_ = out.surface;
  has_result_ = result_ != nullptr;
  deviation_ = out.deviation;
  exact_point_ = out.exact;
  result_point_ = out.result;
  deviation_uv_ = out.uv;
  return r;
}

// Hands out a clone that the caller has to delete; on failure the pointer is null.
KorResult KorGtSurfaceOffsetOperator::get_offset_surface(KorCgEntity*& surface) const {
  surface = nullptr;
  if (!has_result_) return offset_operator_fail("no offset surface: the operation has not run successfully");
  surface = result_->clone();
  return KorResult();
}

// On failure the three outputs keep their former values.
KorResult KorGtSurfaceOffsetOperator::get_deviation(Kor3dPoint& point, Kor3dPoint& position, double& deviation) const {
  if (!has_result_) return offset_operator_fail("no deviation: the operation has not run successfully");
  point = exact_point_;
  position = result_point_;
  deviation = deviation_;
  return KorResult();
}

KorResult KorGtSurfaceOffsetOperator::get_deviation_parameter(KorUVPar& uv) const {
  if (!has_result_) return offset_operator_fail("no deviation: the operation has not run successfully");
  uv = deviation_uv_;
  return KorResult();
}

KorResult KorGtSurfaceOffsetOperator::get_result_qualities(KorGtOperatorResultQualities& qualities) const {
  // Cleared before the check, so a failure leaves no values of an earlier query behind.
  qualities.clear();
  if (!has_result_) return offset_operator_fail("no result qualities: the operation has not run successfully");
  return KorGtOperatorResultQualitiesServices::set_result_qualities_from_shell_not_possible(qualities, result_,
                                                                                            deviation_, -1.0);
}
