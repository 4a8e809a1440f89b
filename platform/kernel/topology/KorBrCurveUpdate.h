// In-place updates of curves and surfaces from others of their kind, the
// classification of surface curves, their definition data and the Bezier law
// that spreads a point move over a curve's control points.
#pragma once

#include "KorArray.h"
#include "KorResult.h"
#include "KorSbQrtBSpline.h"
#include "KorTopologyExport.h"
#include "KorUVPar.h"

class KorBrSurfaceCurve;
class KorCgCurve;
class KorCgEntity;
class KorCgSurface;

// Overwrites `target` with the definition of `source`, keeping the target
// object (its identity and attributes). Surface curves take the source's uv
// definition (a Bezier target only a one-segment source); with
// keep_surface_ref the target keeps its own surface reference. Other curves
// and surfaces need the same class on both sides. Failure (target unchanged)
// for null or invalid input or a pair of other classes.
KOR_TOPOLOGY_API KorResult update_qrt_curve_from_qrt_curve(KorCgCurve* target, const KorCgCurve* source,
                                                           bool keep_surface_ref);
KOR_TOPOLOGY_API KorResult update_qrt_surface_from_qrt_surface(KorCgSurface* target, const KorCgSurface* source,
                                                               bool keep_attributes);

// Whether the entity is a Bezier (one segment) or a spline surface curve.
KOR_TOPOLOGY_API bool is_bezier_surface_curve(const KorCgEntity* entity);
KOR_TOPOLOGY_API bool is_spline_surface_curve(const KorCgEntity* entity);

// The definition of a surface curve as a spline: its uv control points, its
// weights (has_weights false for a polynomial curve, weights then empty) and
// the B-spline basis over the curve's range (a Bezier curve gives the
// one-segment clamped basis of its degree over [0, 1]). Failure for null or a
// curve without definition.
KOR_TOPOLOGY_API KorResult KorGt_get_curve_data(const KorBrSurfaceCurve* curve, KorArray<KorUVPar>& points,
                                                KorArray<double>& weights, bool& has_weights, KorSbQrtBSpline& basis);

// The Bezier law of `count` coefficients at the relative position s in
// [0, 1]: coefficient i is the Bernstein value B(i, count - 1)(s) divided by
// the largest of them, so that the control point nearest the pick follows the
// move fully and the others less, smoothly. False (coefficients emptied) for
// a count below 1 or above 64, or an s outside [0, 1] or not finite.
KOR_TOPOLOGY_API bool KorGt_bezier_law(KorArray<double>& coefficients, double s, int count);
