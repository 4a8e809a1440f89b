// In-place curve and surface updates, surface-curve classification and
// definition data, and the Bezier law.
#include "KorBrCurveUpdate.h"

#include <cmath>
#include <typeinfo>

#include "KorBrSurfaceCurve.h"
#include "KorCgBezierSurface.h"
#include "KorCgLine.h"
#include "KorCgPlane.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"

namespace {

// Overwrites an existing curve or surface with the definition of another, so that pointers to the
// target stay good, and offers queries on surface curves and a scaled Bernstein basis. The update
// functions try the supported classes one after another through assign_same_class, which changes
// nothing unless both objects are of exactly that class. Surface curves take a separate path
// because they also refer to a surface.
template <class T>
bool assign_same_class(KorCgEntity* target, const KorCgEntity* source) {
  auto* t = dynamic_cast<T*>(target);
  const auto* s = dynamic_cast<const T*>(source);
  // Both objects must be exactly T. A derived object would pass the casts, but assigning through
  // T& would copy just its T part. The null tests come first because typeid needs an object to
  // look at.
  if (!t || !s || typeid(*target) != typeid(T) || typeid(*source) != typeid(T)) return false;
  static_cast<T&>(*t) = *s;
  return true;
}

}  // namespace

KorResult update_qrt_curve_from_qrt_curve(KorCgCurve* target, const KorCgCurve* source, bool keep_surface_ref) {
  if (!target || !source || !source->is_valid()) return KorResult::failure("no usable curve");
  if (target == source) return KorResult::success();
  auto* target_sc = KorBrSurfaceCurve::cast(target);
  const auto* source_sc = KorBrSurfaceCurve::cast(source);
  if (target_sc || source_sc) {
    if (!target_sc || !source_sc) return KorResult::failure("a surface curve takes only a surface curve");
    // Read before take_definition, since the restoring step below needs the reference as it was
    // before the update.
    const KorCgSurface* own = target_sc->surface_ref();
    KorResult result = target_sc->take_definition(*source_sc);
    if (result.ok() && keep_surface_ref) target_sc->set_surface_ref(own);
    return result;
  }
  // The chain stops at the first class that fits both; a pair of different classes falls through
  // to the failure with the target unchanged.
  if (assign_same_class<KorCgSplineCurve>(target, source) || assign_same_class<KorCgBezierCurve>(target, source) ||
      assign_same_class<KorCgPolygon>(target, source) || assign_same_class<KorCgLine>(target, source))
    return KorResult::success();
  return KorResult::failure("curves of different classes");
}

KorResult update_qrt_surface_from_qrt_surface(KorCgSurface* target, const KorCgSurface* source, bool keep_attributes) {
  (void)keep_attributes;  // assignment keeps the target's attributes in every case
  if (!target || !source || !source->is_valid()) return KorResult::failure("no usable surface");
  if (target == source) return KorResult::success();
  if (assign_same_class<KorCgSplineSurface>(target, source) || assign_same_class<KorCgBezierSurface>(target, source) ||
      assign_same_class<KorCgPlane>(target, source))
    return KorResult::success();
  return KorResult::failure("surfaces of different classes");
}

bool is_bezier_surface_curve(const KorCgEntity* entity) {
  return entity && KorBrBezSurfaceCurve::cast(entity) != nullptr;
}

bool is_spline_surface_curve(const KorCgEntity* entity) {
  return entity && KorBrSplSurfaceCurve::cast(entity) != nullptr;
}

// The arrays are emptied first, so a missing definition leaves them empty and `basis` untouched.
// With an invalid basis the points are already filled in although the result is a failure. Weights
// stay empty for a non-rational curve.
KorResult KorGt_get_curve_data(const KorBrSurfaceCurve* curve, KorArray<KorUVPar>& points, KorArray<double>& weights,
                               bool& has_weights, KorSbQrtBSpline& basis) {
  points.clear();
  weights.clear();
  has_weights = false;
  if (!curve || curve->n_control_points() == 0) return KorResult::failure("no curve definition");
  const KorCgControlPointCurve& uv = curve->uv_curve();
  curve->get_control_points(points);
  if (uv.is_rational()) {
    uv.get_weights(weights);
    has_weights = true;
  }
  basis = uv.basis();
  return basis.is_valid() ? KorResult::success() : KorResult::failure("invalid basis");
}

// Gives the `count` Bernstein values of degree count - 1 at s, divided by the largest so that the
// peak is 1. For count 3 and s = 0.5 the values 0.25, 0.5, 0.25 become 0.5, 1, 0.5. A count
// outside 1..64 or an s outside 0..1 answers false with an empty array.
bool KorGt_bezier_law(KorArray<double>& coefficients, double s, int count) {
  coefficients.clear();
  if (count < 1 || count > 64 || !std::isfinite(s) || s < 0.0 || s > 1.0) return false;
  const int n = count - 1;
  coefficients.set_size(static_cast<std::size_t>(count), 0.0);
  double largest = 0.0;
  for (int i = 0; i <= n; ++i) {
    // Bernstein value by the multiplicative binomial, stable for n <= 63.
    double binomial = 1.0;
    // Builds n over i step by step: for n = 3 and i = 2 it goes 1, 1 * 2 / 1 = 2, 2 * 3 / 2 = 3.
    // Multiplying before dividing keeps the steps whole.
    for (int k = 1; k <= i; ++k) binomial = binomial * (n - i + k) / k;
    // At the ends pow(0, 0) counts as 1, so s = 0 gives 1 for the first value and 0 for the others
    // without a special case.
    const double value = binomial * std::pow(s, i) * std::pow(1.0 - s, n - i);
    coefficients[static_cast<std::size_t>(i)] = value;
    if (value > largest) largest = value;
  }
  // Guards the division below against a largest value of zero.
  if (!(largest > 0.0)) {
    coefficients.clear();
    return false;
  }
  for (double& c : coefficients) c /= largest;
  return true;
}
