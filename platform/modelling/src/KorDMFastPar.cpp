// KorDMFastCurvePar and KorDMFastSurfacePar: evaluation on the entity given.
#include "KorDMFastPar.h"

#include <cmath>

#include "KorAssert.h"
#include "KorCgCurve.h"

namespace {

constexpr const char* kFastParSource = "kordmfastpar";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtFastParPositionOnly = 41;

}  // namespace

bool KorDMFastCurvePar::evaluate_tangent(const KorCgEntity& entity, Kor3dPoint& point, Kor3dVector& tangent) const {
  const auto* curve = dynamic_cast<const KorCgCurve*>(&entity);
  if (!curve || !std::isfinite(get_param()) || !is_curve(&entity)) return false;
  point = curve->position(get_param());
  tangent = curve->derivative(get_param(), 1);
  return true;
}

bool KorDMFastSurfacePar::evaluate_frame(const KorCgEntity& entity, Kor3dPoint& point, Kor3dVector& normal,
                                         Kor3dVector& du, Kor3dVector& dv) const {
  if (position_only_) {
    qrt_soft_assertion(kFastParSource, kAtFastParPositionOnly);
    return false;
  }
  return srf_evaluate(entity, &point, &normal, &du, &dv);
}
