// Reference-point infos: construction and evaluation of the five kinds.
#include "KorDMRefBaseInfo.h"

#include <cmath>

#include "KorAssert.h"
#include "KorDMCrowningLinks.h"
#include "KorDMFastPar.h"
#include "KorDMObject.h"

namespace {

// The approximation code reports under the same source name, so the position number is what tells
// the reports apart: 1210 to 1305 there, 2010 to 2080 here. A new position must not reuse a number
// from either range.
constexpr const char* kRefBaseSource = "kordmrefbase";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtInfoParameterWithoutObject = 2010;
constexpr int kAtInfoRefPositionOtherKind = 2025;
// Shared by the translated and the crowning constructor, as both evaluate their start position
// through get_ref_position.
constexpr int kAtInfoTranslateNoRefPosition = 2040;
constexpr int kAtInfoRefPositionFailed = 2045;
constexpr int kAtInfoBadOffset = 2050;
constexpr int kAtInfoRotateDegenerateFrame = 2060;
constexpr int kAtInfoCrowningNoFunction = 2070;
constexpr int kAtInfoCrowningNoRefPosition = 2071;
constexpr int kAtInfoCoordSysNotCoordSys = 2080;

bool info_finite(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// The local frame (du, dv, n) of a surface point, du and dv normalised unless
// lengths are kept; false when it does not span space.
bool info_frame(Kor3dVector& du, Kor3dVector& dv, const Kor3dVector& n, bool keep_lengths) {
  // Written as !(lu > 0.0) so that a NaN length is rejected together with a zero one.
  const double lu = du.length(), lv = dv.length();
  if (!(lu > 0.0) || !(lv > 0.0) || !std::isfinite(lu) || !std::isfinite(lv) || !info_finite(n)) return false;
  // Both vectors are changed in place, so the caller goes on with the normalised frame.
  if (!keep_lengths) {
    du = du * (1.0 / lu);
    dv = dv * (1.0 / lv);
  }
  // The triple product is the volume the three vectors span. It is compared with the product of
  // their lengths, so the test measures flatness and not size: perpendicular vectors of lengths 2,
  // 4 and 1 give 8 against 8 and pass, while parallel du and dv give 0 and fail.
  const double det = (du * dv) % n;
  const double scale = du.length() * dv.length() * n.length();
  return std::isfinite(det) && std::fabs(det) > 1e-12 * scale;
}

// An empty parameter slot for the kinds that take none.
KorDMPar*& info_no_parameter() {
  // The base constructor takes its parameter by reference and clears it, so a real variable is
  // needed here. It is reset on each call.
  static KorDMPar* none = nullptr;
  none = nullptr;
  return none;
}

}  // namespace

// The statics (aux_p_, the rotated infos' scratch frame) are built with the
// library's other statics (BLXbasicsStatics.cpp).

KorDMRefBaseInfo::KorDMRefBaseInfo(KorDMObject* object, KorDMPar*& parameter, bool position_only,
                                   const Kor3dPoint& point)
    : object_(object), parameter_(parameter), point_(point) {
  // parameter_ already holds the pointer, so clearing the caller's variable completes the
  // handover: this object now deletes the parameter.
  parameter = nullptr;
  if (!parameter_) return;
  if (!object_) {
    qrt_soft_assertion(kRefBaseSource, kAtInfoParameterWithoutObject);
    // The parameter is kept for the destructor to delete, but without an object get_ref_position
    // returns false.
    return;
  }
  const KorCgEntity* first = object_->get_working_entity();
  // A curve or surface parameter of the matching kind is exchanged for a fast one, built on the
  // working entity; other combinations keep the parameter they came with.
  KorDMPar* fast = nullptr;
  if (object_->is_curve() && parameter_->kind() == KorDMPar::Curve)
    fast = new KorDMFastCurvePar(static_cast<const KorDMCurvePar*>(parameter_)->get_param(), first);
  else if (object_->is_gen_surface() && parameter_->kind() == KorDMPar::Surface)
    fast = new KorDMFastSurfacePar(static_cast<const KorDMSurfacePar*>(parameter_)->get_uv(), first, position_only);
  if (fast) {
    // The old parameter may go only now, since its value was read to build the fast one.
    delete parameter_;
    parameter_ = fast;
  }
}

KorDMRefBaseInfo::~KorDMRefBaseInfo() {
  delete parameter_;
}

void KorDMRefBaseInfo::drop_reference() {
  // Object and parameter go together, so later evaluations take their early exits. The null
  // pointer keeps the destructor from deleting the parameter twice.
  object_ = nullptr;
  delete parameter_;
  parameter_ = nullptr;
}

bool KorDMRefBaseInfo::get_ref_position(Kor3dPoint& out, bool fast) const {
  if (!parameter_ || !object_) return false;
  // Evaluation runs on the stored entity, whereas the fast parameter was prepared on the working
  // entity.
  const KorCgEntity* second = object_->get_stored_entity();
  if (!second) return false;
  // Objects that are neither curve nor surface never received a fast parameter, so the held one
  // serves in both modes. Otherwise a slow request builds a plain parameter from the same value
  // and bypasses the fast one.
  if (fast || !(object_->is_curve() || object_->is_gen_surface())) return parameter_->evaluate(*second, out);
  if (object_->is_curve() && parameter_->kind() == KorDMPar::Curve)
    return KorDMCurvePar(static_cast<const KorDMCurvePar*>(parameter_)->get_param()).evaluate(*second, out);
  if (object_->is_gen_surface() && parameter_->kind() == KorDMPar::Surface)
    return KorDMSurfacePar(static_cast<const KorDMSurfacePar*>(parameter_)->get_uv()).evaluate(*second, out);
  qrt_soft_assertion(kRefBaseSource, kAtInfoRefPositionOtherKind);
  return parameter_->evaluate(*second, out);
}

// ---- fixed -------------------------------------------------------------------------------

KorDMRefBaseFix::KorDMRefBaseFix(const Kor3dPoint& point)
    : KorDMRefBaseInfo(nullptr, info_no_parameter(), true, point) {}

void KorDMRefBaseFix::get_position(Kor3dPoint& p, bool) const {
  p = point_;
}
void KorDMRefBaseFix::get_difference(Kor3dVector& v, bool) const {
  v = Kor3dVector();
}

// ---- translated ----------------------------------------------------------------------------

KorDMRefBaseTranslate::KorDMRefBaseTranslate(KorDMObject* object, KorDMPar*& parameter, const Kor3dVector& offset)
    : KorDMRefBaseInfo(object, parameter, true, Kor3dPoint()), offset_(offset) {
  if (!info_finite(offset_)) {
    qrt_soft_assertion(kRefBaseSource, kAtInfoBadOffset);
    offset_ = Kor3dVector();
  }
  // point_ takes the reference position without the offset. With the reference moving from (1,0,0)
  // to (1,0,2) and an offset of (0,3,0), get_position gives (1,3,2) and get_difference gives
  // (0,0,2).
  if (!get_ref_position(point_, true)) qrt_soft_assertion(kRefBaseSource, kAtInfoTranslateNoRefPosition);
}

// A reference that cannot be evaluated leaves the point where it was built.
void KorDMRefBaseTranslate::get_position(Kor3dPoint& p, bool fast) const {
  if (!get_ref_position(aux_p_, fast)) {
    qrt_soft_assertion(kRefBaseSource, kAtInfoRefPositionFailed);
    aux_p_ = point_;
  }
  p = aux_p_ + offset_;
}

void KorDMRefBaseTranslate::get_difference(Kor3dVector& v, bool fast) const {
  if (!get_ref_position(aux_p_, fast)) {
    qrt_soft_assertion(kRefBaseSource, kAtInfoRefPositionFailed);
    aux_p_ = point_;
  }
  // The offset is constant and cancels out. After a failed evaluation aux_p_ equals point_, so the
  // difference is zero.
  v = aux_p_ - point_;
}

// ---- rotated -------------------------------------------------------------------------------

KorDMRefBaseRotate::KorDMRefBaseRotate(KorDMObject* object, KorDMPar*& parameter, const Kor3dPoint& point,
                                       const Kor3dVector& offset, bool keep_lengths)
    : KorDMRefBaseInfo(object, parameter, false, point),
      local_offset_(offset),
      offset_(offset),
      keep_lengths_(keep_lengths) {
  if (!info_finite(offset_)) {
    qrt_soft_assertion(kRefBaseSource, kAtInfoBadOffset);
    offset_ = local_offset_ = Kor3dVector();
  }
  if (!object_ || !object_->is_gen_surface()) {
    // Without a surface there is no frame to follow: get_position then returns the built point
    // unchanged.
    drop_reference();
    local_ = false;
    return;
  }
  if (!parameter_) {
    local_ = false;
    return;
  }
  const KorCgEntity* first = object_->get_working_entity();
  const auto* par = dynamic_cast<const KorDMSurfacePar*>(parameter_);
  Kor3dPoint foot;
  if (!first || !par || !par->srf_evaluate(*first, &foot, &normal_, &du_, &dv_) ||
      !info_frame(du_, dv_, normal_, keep_lengths_)) {
    qrt_soft_assertion(kRefBaseSource, kAtInfoRotateDegenerateFrame);
    local_ = false;
    return;
  }
  // The offset is stored in coordinates of the frame at build time, which lets get_position turn
  // it with the surface. offset_ keeps the global form for the fallback.
  const Kor3dTransform into(Kor3dCoordSys(Kor3dPoint(), du_, dv_, normal_), 0);
  local_offset_ = into.apply(offset_);
}

void KorDMRefBaseRotate::get_position(Kor3dPoint& p, bool fast) const {
  if (!parameter_ || !object_) {
    p = point_;
    return;
  }
  const KorCgEntity* second = object_->get_stored_entity();
  const auto* par = static_cast<const KorDMSurfacePar*>(parameter_);
  Kor3dPoint foot;
  bool ok = false;
  if (second) {
    const auto* fast_par = dynamic_cast<const KorDMFastSurfacePar*>(parameter_);
    ok = fast && fast_par ? fast_par->evaluate_frame(*second, foot, normal_, du_, dv_)
                          : KorDMSurfacePar(par->get_uv()).srf_evaluate(*second, &foot, &normal_, &du_, &dv_);
  }
  // info_frame must run before the frame is used, as it scales du_ and dv_ by the same rule as at
  // construction.
  if (ok && local_ && info_frame(du_, dv_, normal_, keep_lengths_)) {
    // If the normal turns from z to x, a local offset of (0,0,5) moves from foot + (0,0,5) to foot
    // + (5,0,0). With kept lengths, a du_ stretched from 1 to 2 also doubles the offset's share
    // along it.
    p = foot + du_ * local_offset_.x() + dv_ * local_offset_.y() + normal_ * local_offset_.z();
    return;
  }
  // The frame is lost now (reported), or was never there: follow the foot
  // point with the global offset, or stay where the point was built.
  if (local_) qrt_soft_assertion(kRefBaseSource, kAtInfoRotateDegenerateFrame);
  if (second && par->evaluate(*second, foot))
    p = foot + offset_;
  else
    p = point_;
}

void KorDMRefBaseRotate::get_difference(Kor3dVector& v, bool fast) const {
  get_position(aux_p_, fast);
  // Here point_ is the followed point itself and not its foot, so the difference includes the
  // turning of the offset.
  v = aux_p_ - point_;
}

// ---- crowning ------------------------------------------------------------------------------

KorDMRefBaseCrowning::KorDMRefBaseCrowning(KorDMFuncCrowning* crowning, KorDMObject* object, KorDMPar*& parameter,
                                           const Kor3dVector& offset)
    : KorDMRefBaseInfo(object, parameter, true, Kor3dPoint()), crowning_(crowning), offset_(offset) {
  if (!info_finite(offset_)) {
    qrt_soft_assertion(kRefBaseSource, kAtInfoBadOffset);
    offset_ = Kor3dVector();
  }
  // The start position comes from the object alone; later positions come from the crowning
  // function, so get_difference measures the crowned position against this uncrowned start.
  if (!get_ref_position(point_, true)) qrt_soft_assertion(kRefBaseSource, kAtInfoTranslateNoRefPosition);
  if (!crowning_) qrt_soft_assertion(kRefBaseSource, kAtInfoCrowningNoFunction);
}

void KorDMRefBaseCrowning::get_position(Kor3dPoint& p, bool) const {
  // A missing crowning function is handled like a failed evaluation: it is reported on each call
  // and the start position is used.
  if (!crowning_ || !kordm_crowning::get_ref_position(crowning_, parameter_, aux_p_)) {
    qrt_soft_assertion(kRefBaseSource, kAtInfoCrowningNoRefPosition);
    aux_p_ = point_;
  }
  p = aux_p_ + offset_;
}

void KorDMRefBaseCrowning::get_difference(Kor3dVector& v, bool) const {
  if (!crowning_ || !kordm_crowning::get_ref_position(crowning_, parameter_, aux_p_)) {
    qrt_soft_assertion(kRefBaseSource, kAtInfoCrowningNoRefPosition);
    aux_p_ = point_;
  }
  v = aux_p_ - point_;
}

// ---- coordinate system -----------------------------------------------------------------------

KorDMRefBaseCoordSys::KorDMRefBaseCoordSys(KorDMObject* object, const Kor3dPoint& point,
                                           const Kor3dTransform& transform)
    : KorDMRefBaseInfo(object, info_no_parameter(), true, point), local_(transform.apply(point)) {
  // The transform has to lead into the system's own axes, because get_position uses local_ as
  // coefficients along them.
  if (!object_ || !object_->is_coord_sys()) qrt_soft_assertion(kRefBaseSource, kAtInfoCoordSysNotCoordSys);
}

void KorDMRefBaseCoordSys::get_position(Kor3dPoint& p, bool) const {
  if (!object_ || !object_->is_coord_sys()) {
    p = point_;
    return;
  }
  const Kor3dCoordSys frame = object_->get_coord_sys(true);
  // For local_ (1,2,0), origin (10,0,0), x axis (0,1,0) and y axis (-1,0,0), the point becomes
  // (8,1,0).
  p = frame.origin() + frame.x_axis() * local_.x() + frame.y_axis() * local_.y() + frame.z_axis() * local_.z();
}

void KorDMRefBaseCoordSys::get_difference(Kor3dVector& v, bool fast) const {
  get_position(aux_p_, fast);
  v = aux_p_ - point_;
}
