// adjust_parameter_range: a curve, surface or polygon given the parameter
// range of a reference entity without a change of shape.
#include <algorithm>

#include "KelCg.h"
#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMUtils.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtCurveNullAfterConversion = 480;
constexpr int kAtCurveNotSpline = 483;
constexpr int kAtCurveNullTarget = 487;
constexpr int kAtCurveBadReference = 490;
constexpr int kAtCurveNullReference = 493;
constexpr int kAtSurfaceNotSpline = 630;
constexpr int kAtSurfaceBadReference = 635;
constexpr int kAtSurfaceNullReference = 638;
constexpr int kAtPolygonReplaced = 654;
constexpr int kAtOtherKind = 659;

constexpr const char* kDMParameterRangeSource = "kordm_utils";

// The breakpoints of `basis` mapped from [c, d] onto [a, b]. A backwards
// range gives descending values: the basis is then mirrored (values and
// multiplicities reversed) and `reversed` is set.
KorSbQrtBSpline mapped_basis(const KorSbQrtBSpline& basis, double c, double d, double a, double b, bool& reversed) {
  KorArray<double> values;
  KorArray<int> mults;
  basis.get_bp(values, mults);
  // Linear map that takes c to a and d to b. From [0, 2] onto [10, 20], k = 0.5 gives (10 * 1.5 +
  // 0.5 * 20) / 2 = 12.5. It divides by d - c, so callers must rule out c == d first.
  for (double& k : values) k = (a * (d - k) + (k - c) * b) / (d - c);
  reversed = a > b;
  // Breakpoints have to ascend. From [0, 1] onto a = 5, b = 1, the values 0, 0.25, 1 become 5, 4,
  // 1 and are turned round to 1, 4, 5. The caller must reverse its control points to match.
  if (reversed) {
    std::reverse(values.begin(), values.end());
    std::reverse(mults.begin(), mults.end());
  }
  return KorSbQrtBSpline(basis.degree(), values, mults);
}

// Replaces the caller's pointer when the curve has to change: the old entity is deleted and the
// new one belongs to the caller. An early return after a successful conversion leaves the
// converted curve in target.
void adjust_curve(const KorCgCurve* reference, KorCgEntity*& target) {
  const double a = reference->start_param();
  const double b = reference->end_param();
  auto* curve = dynamic_cast<KorCgCurve*>(target);
  // An empty reference range would collapse the mapped breakpoints to one value. A null target
  // with a usable range passes this test and is reported on its own below.
  if (a == b || (target && !curve)) {
    qrt_soft_assertion(kDMParameterRangeSource, kAtCurveBadReference);
    return;
  }
  if (!target) {
    qrt_soft_assertion(kDMParameterRangeSource, kAtCurveNullTarget);
    return;
  }
  double c = curve->start_param();
  double d = curve->end_param();
  // Exact comparison: a curve that already has the range stays as it is, whether or not it is a
  // spline.
  if (a == c && b == d) return;
  if (!dynamic_cast<KorCgSplineCurve*>(curve)) {
    KorCgCurve* converted = nullptr;
    // The conversion may bring a range of its own, so c and d are read again from the new curve.
    // If it fails, the target is kept and the missing spline is reported further down.
    if (KelCgCrvCreateFromCrv(curve).spline_curve_as_curve(converted, nullptr, nullptr, nullptr).ok() && converted) {
      // curve points at the same object as target, so both must be moved to the converted curve
      // once this is deleted.
      delete target;
      target = converted;
      curve = converted;
      c = curve->start_param();
      d = curve->end_param();
    } else {
      delete converted;
    }
  }
  auto* spline = dynamic_cast<KorCgSplineCurve*>(curve);
  if (!target) {
    qrt_soft_assertion(kDMParameterRangeSource, kAtCurveNullAfterConversion);
    return;
  }
  // c == d would make mapped_basis divide by zero.
  if (c == d || !spline) {
    qrt_soft_assertion(kDMParameterRangeSource, kAtCurveNotSpline);
    return;
  }
  bool reversed = false;
  const KorSbQrtBSpline basis = mapped_basis(spline->basis(), c, d, a, b, reversed);
  KorArray<Kor3dPoint> points;
  KorArray<double> weights;
  spline->get_control_points(points);
  if (spline->is_rational()) spline->get_weights(weights);
  if (reversed) {
    // The points and weights follow the mirrored basis, so the point that lay at c now lies at a,
    // although the result runs upwards from b to a. A non-rational curve has an empty weight list
    // here, and reversing that does nothing.
    std::reverse(points.begin(), points.end());
    std::reverse(weights.begin(), weights.end());
  }
  auto* result = new KorCgSplineCurve(basis, points, spline->is_rational() ? &weights : nullptr);
  // spline points into target, so the old curve may go only after the result has been built from
  // it.
  delete target;
  target = result;
}

// A Bezier surface in spline form over [0, 1]^2 (end multiplicities degree + 1).
KorCgSplineSurface* spline_of_bezier(const KorCgBezierSurface* bezier) {
  const int p = bezier->degree_u();
  const int q = bezier->degree_v();
  // For degree 3 the multiplicities are 4 and 4. Eight knots less degree + 1 leave four control
  // points, as many as the Bezier has, so its points carry over unchanged.
  const KorSbQrtBSpline bu(p, {0.0, 1.0}, {p + 1, p + 1});
  const KorSbQrtBSpline bv(q, {0.0, 1.0}, {q + 1, q + 1});
  KorArray<Kor3dPoint> points;
  KorArray<double> weights;
  bezier->get_control_points(points, true);
  if (bezier->is_rational()) bezier->get_weights(weights, true);
  return new KorCgSplineSurface(bu, bv, points, bezier->is_rational() ? &weights : nullptr, true);
}

// Reverses one grid direction of u-fastest control points.
template <class T>
void reverse_grid(KorArray<T>& values, std::size_t nu, std::size_t nv, bool in_u) {
  // The weights of a non-rational surface arrive empty; without this return the loop would index
  // into nothing.
  if (values.empty()) return;
  // Reading from a copy is needed because the loop overwrites entries that later steps still have
  // to read.
  KorArray<T> copy = values;
  for (std::size_t j = 0; j < nv; ++j)
    for (std::size_t i = 0; i < nu; ++i) {
      // With nu = 3 and nv = 2, entry i = 0, j = 1 (index 3) takes index 5 when u is reversed and
      // index 0 when v is reversed.
      const std::size_t from = in_u ? (nu - 1 - i) + j * nu : i + (nv - 1 - j) * nu;
      values[i + j * nu] = copy[from];
    }
}

void adjust_surface(const KorCgSurface* reference, KorCgEntity*& target) {
  const KorUVPar rmin = reference->uv_min();
  const KorUVPar rmax = reference->uv_max();
  auto* surface = dynamic_cast<KorCgSurface*>(target);
  if (rmax.u() == rmin.u() || rmax.v() == rmin.v() || (target && !surface)) {
    qrt_soft_assertion(kDMParameterRangeSource, kAtSurfaceBadReference);
    return;
  }
  // A missing target surface is left null without a report, unlike a missing curve in
  // adjust_curve.
  if (!target) return;
  KorUVPar tmin = surface->uv_min();
  KorUVPar tmax = surface->uv_max();
  if (rmin.u() == tmin.u() && rmin.v() == tmin.v() && rmax.u() == tmax.u() && rmax.v() == tmax.v()) return;
  // Bezier surfaces are the one kind converted here; another non-spline surface ends at the report
  // below. The limits are read again because the spline form spans [0, 1] in both directions.
  if (const auto* bezier = dynamic_cast<const KorCgBezierSurface*>(surface)) {
    KorCgSplineSurface* converted = spline_of_bezier(bezier);
    delete target;
    target = converted;
    surface = converted;
    tmin = surface->uv_min();
    tmax = surface->uv_max();
  }
  auto* spline = dynamic_cast<KorCgSplineSurface*>(surface);
  if (tmax.u() == tmin.u() || tmax.v() == tmin.v() || !spline) {
    qrt_soft_assertion(kDMParameterRangeSource, kAtSurfaceNotSpline);
    return;
  }
  bool reversed_u = false;
  bool reversed_v = false;
  const KorSbQrtBSpline bu = mapped_basis(spline->basis_u(), tmin.u(), tmax.u(), rmin.u(), rmax.u(), reversed_u);
  const KorSbQrtBSpline bv = mapped_basis(spline->basis_v(), tmin.v(), tmax.v(), rmin.v(), rmax.v(), reversed_v);
  KorArray<Kor3dPoint> points;
  KorArray<double> weights;
  spline->get_control_points(points, true);
  if (spline->is_rational()) spline->get_weights(weights, true);
  const std::size_t nu = spline->n_control_points_u();
  const std::size_t nv = spline->n_control_points_v();
  // The directions are mirrored independently, and points and weights go through the same reversal
  // so that each weight stays with its point.
  if (reversed_u) {
    reverse_grid(points, nu, nv, true);
    reverse_grid(weights, nu, nv, true);
  }
  if (reversed_v) {
    reverse_grid(points, nu, nv, false);
    reverse_grid(weights, nu, nv, false);
  }
  auto* result = new KorCgSplineSurface(bu, bv, points, spline->is_rational() ? &weights : nullptr, true);
  delete target;
  target = result;
}

}  // namespace

void adjust_parameter_range(KorCgEntity* reference, KorCgEntity*& target) {
  // reference is passed by value, so the caller's pointer still names the face afterwards.
  if (auto* face = KorBrFace::cast(reference)) reference = face->geometry();
  if (auto* face = KorBrFace::cast(target)) {
    // A target face is swapped for a copy of its geometry, made before the face is deleted. A face
    // without geometry leaves the target null, and the branches below deal with that.
    KorCgEntity* copy = face->geometry() ? face->geometry()->clone() : nullptr;
    delete target;
    target = copy;
  }
  auto* reference_polygon = dynamic_cast<const KorCgPolygon*>(reference);
  auto* target_polygon = dynamic_cast<const KorCgPolygon*>(target);
  if (reference_polygon && target_polygon) {
    // Polygons are matched by point count alone. On a mismatch the target becomes a copy of the
    // reference, coordinates included, and this is reported.
    if (reference_polygon->n_points() == target_polygon->n_points()) return;
    delete target;
    target = reference_polygon->clone();
    qrt_soft_assertion(kDMParameterRangeSource, kAtPolygonReplaced);
    return;
  }
  if (const auto* curve = dynamic_cast<const KorCgCurve*>(reference)) {
    adjust_curve(curve, target);
    return;
  }
  if (const auto* surface = dynamic_cast<const KorCgSurface*>(reference)) {
    adjust_surface(surface, target);
    return;
  }
  if (!reference) {
    // Without a reference nothing says whether a curve or a surface was meant.
    qrt_soft_assertion(kDMParameterRangeSource,
                       target && dynamic_cast<KorCgSurface*>(target) ? kAtSurfaceNullReference : kAtCurveNullReference);
    return;
  }
  qrt_soft_assertion(kDMParameterRangeSource, kAtOtherKind);
}
