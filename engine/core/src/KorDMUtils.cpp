// Engine utilities: display protocol, uv box of a face, inside test of a
// surface curve, the blending law and the surface-curve conversion.
#include "KorDMUtils.h"

#include <cmath>

#include "KorAssert.h"
#include "KorBrCurveUpdate.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgLine.h"
#include "KorCgSplineCurve.h"
#include "KorDMObject.h"
#include "KorDiDraw.h"
#include "KorSbQrt1Spline.h"
#include "KorSbQrtBSpline.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtRangeEmptyU = 135;
constexpr int kAtRangeEmptyV = 136;
constexpr int kAtConvertNoSurface = 216;
constexpr int kAtConvertNothing = 383;
constexpr int kAtLawRefused = 714;
constexpr int kAtLawBreakpoint = 725;
constexpr int kAtView1NoDrawer = 734;
constexpr int kAtView2NoDrawer = 748;
constexpr int kAtView2Create = 753;
constexpr int kAtView2Update = 756;
constexpr int kAtView3Remove = 764;
constexpr int kAtView3KeyLeft = 766;

constexpr const char* kSource = "kordm_utils";

// Control points of the result: the input's scaled x and y (or u and v), or
// zeros without `copy`; weights (ones without `copy`, as the kernel refuses
// zero weights) when the input is rational.
void scaled_points(const KorCgControlPointCurve& input, bool copy, double scale, KorArray<Kor3dPoint>& points,
                   KorArray<double>& weights) {
  KorArray<Kor3dPoint> original;
  input.get_control_points(original);
  points.set_size(original.size());
  // The third coordinate becomes 0, since the points are used as uv values: (3, 4, 5) at scale 0.5
  // gives (1.5, 2, 0).
  for (std::size_t i = 0; i < original.size(); ++i)
    points[i] = copy ? Kor3dPoint(scale * original[i].x(), scale * original[i].y(), 0.0) : Kor3dPoint();
  // Empty weights stand for a non-rational curve, and convert_surface_curve() turns them into a
  // null pointer. Values left from before would make the result rational.
  weights.clear();
  if (input.is_rational()) {
    input.get_weights(weights);
    if (!copy)
      for (double& w : weights) w = 1.0;
  }
}

KorArray<KorUVPar> to_uv(const KorArray<Kor3dPoint>& points) {
  KorArray<KorUVPar> uv(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) uv[i] = KorUVPar(points[i].x(), points[i].y());
  return uv;
}

}  // namespace

// True only when this call made the attribute. An existing attribute is kept and gives false, so
// false alone is not a failure.
bool KorDMUtils_view1(KorDiDraw* drawer, KorAttrib*& attribute, KorObject* owner) {
  if (!drawer) qrt_soft_assertion(kSource, kAtView1NoDrawer);
  if (attribute) return false;
  if (drawer) attribute = drawer->create_attribute(owner);
  return attribute != nullptr;
}

void KorDMUtils_view2(KorDiDraw* drawer, KorAttrib* attribute, KorDiItemKey*& key, KorObject* owner) {
  if (!drawer) {
    qrt_soft_assertion(kSource, kAtView2NoDrawer);
    return;
  }
  if (!attribute) return;
  // The first call for a key adds the item, later calls only update it. A freshly added item goes
  // through the update as well.
  if (!key) {
    if (!drawer->add_item(key, owner, attribute)) qrt_soft_assertion(kSource, kAtView2Create);
    if (!key) return;
  }
  if (!drawer->update_item(key, owner)) qrt_soft_assertion(kSource, kAtView2Update);
}

// The key is passed by reference because the removal has to null it; a key that is still set
// afterwards gets a report of its own. A null key needs no drawer.
void KorDMUtils_view3(KorDiDraw* drawer, KorDiItemKey*& key) {
  if (key && (!drawer || !drawer->remove_item(key))) qrt_soft_assertion(kSource, kAtView3Remove);
  if (key) qrt_soft_assertion(kSource, kAtView3KeyLeft);
}

// Builds a scalar spline over the range of the basis: the Bezier law's coefficients form a single
// segment, which is then raised in degree and given the basis's breakpoints. The caller owns the
// result, which is null when the law refuses.
KorSbQrt1Spline* law(const KorSbQrtBSpline& basis, double t, int order) {
  const int degree = basis.degree();
  // An order below both 7 and degree + 1 is used as given, anything else becomes degree + 1. With
  // degree 3, order 2 stays 2 and order 9 gives 4; with degree 8, order 7 gives 9.
  const int m = (order < 7 && order < degree + 1) ? order : degree + 1;
  const double start = basis.start_param();
  const double end = basis.end_param();
  // Maps the range to 0..1: for 2 to 6, t = 3 gives 0.25. An empty range gives 0 instead of a
  // division by zero, and a t outside the range is not clamped.
  const double s = end > start ? (t - start) / (end - start) : 0.0;
  KorArray<double> coefficients;
  if (!KorGt_bezier_law(coefficients, s, m)) {
    qrt_soft_assertion(kSource, kAtLawRefused);
    return nullptr;
  }
  const int k = static_cast<int>(coefficients.size());
  // One segment between two breakpoints; k coefficients need degree k - 1, so 4 coefficients give
  // a cubic.
  const KorSbQrtBSpline segment(k - 1, KorInterval(start, end), 2, 0);
  auto* result = new KorSbQrt1Spline(segment, 1, coefficients);
  // The degree is raised before the breakpoints go in, so that the basis's multiplicities are
  // applied at the basis's degree.
  if (result->degree() < degree) result->elevate_degree(degree);
  // Only inner breakpoints are inserted, as the segment already has both ends: with four
  // breakpoints, i takes 1 and 2. A failed insertion is reported and the loop goes on.
  for (std::size_t i = 1; i + 1 < basis.n_bp(); ++i)
    if (!result->insert_bp(basis.bp_val(i), basis.bp_mult(i)).ok()) qrt_soft_assertion(kSource, kAtLawBreakpoint);
  return result;
}

// The curve's type decides the direction: a Bezier or spline surface curve becomes a plain curve
// in the uv plane, while a line, Bezier or spline curve together with a surface becomes a curve on
// that surface. Without copy the points are all zero and only the structure is kept. The caller
// owns the result, and null means nothing was converted.
KorCgCurve* convert_surface_curve(KorCgCurve* curve, bool copy, KorCgSurface* surface, double scale) {
  const KorBrSurfaceCurve* surface_curve = KorBrSurfaceCurve::cast(curve);
  if (!surface_curve && !surface) qrt_soft_assertion(kSource, kAtConvertNoSurface);
  KorCgCurve* result = nullptr;
  // A scale that is not finite converts nothing (the points it would give
  // leave the model space).
  if (copy && !std::isfinite(scale)) {
    qrt_soft_assertion(kSource, kAtConvertNothing);
    return nullptr;
  }
  KorArray<Kor3dPoint> points;
  KorArray<double> weights;
  // Surface curves are tested first, so they are turned into plane curves even when a surface is
  // passed.
  if (const auto* bez = KorBrBezSurfaceCurve::cast(curve)) {
    scaled_points(bez->uv_curve(), copy, scale, points, weights);
    result = new KorCgBezierCurve(points, weights.empty() ? nullptr : &weights);
  } else if (const auto* spl = KorBrSplSurfaceCurve::cast(curve)) {
    scaled_points(spl->uv_curve(), copy, scale, points, weights);
    result = new KorCgSplineCurve(spl->basis(), points, weights.empty() ? nullptr : &weights);
  } else if (surface && dynamic_cast<const KorCgLine*>(curve)) {
    const Kor3dPoint a = curve->start_position();
    const Kor3dPoint b = curve->end_position();
    // A line becomes a Bezier curve with its two end points as control points, without weights.
    KorArray<KorUVPar> uv{copy ? KorUVPar(scale * a.x(), scale * a.y()) : KorUVPar(),
                          copy ? KorUVPar(scale * b.x(), scale * b.y()) : KorUVPar()};
    result = new KorBrBezSurfaceCurve(surface, uv, nullptr, KorBrSrfCrvNoIso, false);
  } else if (const auto* bezier = dynamic_cast<const KorCgBezierCurve*>(curve); surface && bezier) {
    scaled_points(*bezier, copy, scale, points, weights);
    result =
        new KorBrBezSurfaceCurve(surface, to_uv(points), weights.empty() ? nullptr : &weights, KorBrSrfCrvNoIso, false);
  } else if (const auto* spline = dynamic_cast<const KorCgSplineCurve*>(curve); surface && spline) {
    scaled_points(*spline, copy, scale, points, weights);
    result = new KorBrSplSurfaceCurve(surface, spline->basis(), to_uv(points), weights.empty() ? nullptr : &weights,
                                      KorBrSrfCrvNoIso, false);
  }
  // Points scaled past the largest number leave no valid curve.
  if (result && !result->is_valid()) {
    delete result;
    result = nullptr;
  }
  if (!result) qrt_soft_assertion(kSource, kAtConvertNothing);
  return result;
}

// The box encloses the sampled points of the half-edges, not the exact curves. Samples (0.2, 0.5)
// and (0.6, 0.1) give min (0.2, 0.1) and max (0.6, 0.5).
void get_parameter_range(KorDMObject* face, KorUVPar& min, KorUVPar& max) {
  if (!face) return;
  bool first = true;
  for (KorDMObject* half_edge : face->get_half_edges()) {
    if (!half_edge) continue;
    const auto* curve = KorBrSurfaceCurve::cast(half_edge->get_working_entity());
    const KorDMDiscretization* points = half_edge->get_discretization(1);
    if (!curve || !points) continue;
    for (std::size_t i = 0; i < points->n_points(); ++i) {
      const KorUVPar uv = curve->uv(points->param(i));
      // The first sample overwrites min and max, so the caller's values do not widen the box. With
      // no usable sample they stay and are what the checks at the end test.
      if (first) {
        min = max = uv;
        first = false;
        continue;
      }
      if (uv.u() < min.u()) min = KorUVPar(uv.u(), min.v());
      if (uv.v() < min.v()) min = KorUVPar(min.u(), uv.v());
      if (uv.u() > max.u()) max = KorUVPar(uv.u(), max.v());
      if (uv.v() > max.v()) max = KorUVPar(max.u(), uv.v());
    }
  }
  // The negated comparison reports equal bounds and also NaN, for which a plain <= would be false.
  if (!(max.u() > min.u())) qrt_soft_assertion(kSource, kAtRangeEmptyU);
  if (!(max.v() > min.v())) qrt_soft_assertion(kSource, kAtRangeEmptyV);
}

// True also covers the cases with nothing to check: no object, no surface curve, no surface or no
// sampled points.
bool check_for_inside_validity(KorDMObject* object, bool stored, KorCgEntity* entity) {
  if (!object || !object->is_surface_curve()) return true;
  const KorDMDiscretization* points = object->get_discretization(1);
  const std::size_t n = points ? points->n_points() : 0;
  // A passed entity is tested in place of the object's own, but still at the parameters of the
  // object's discretization.
  if (!entity) entity = stored ? object->get_stored_entity() : object->get_working_entity();
  const auto* curve = KorBrSurfaceCurve::cast(entity);
  if (!curve || !curve->surface_ref()) return true;
  const KorUVPar lo = curve->surface_ref()->uv_min();
  const KorUVPar hi = curve->surface_ref()->uv_max();
  for (std::size_t i = 0; i < n; ++i) {
    const KorUVPar uv = curve->uv(points->param(i));
    // Points exactly on the border count as inside; there is no tolerance beyond it.
    if (uv.u() < lo.u() || uv.v() < lo.v() || uv.u() > hi.u() || uv.v() > hi.v()) return false;
  }
  return true;
}
