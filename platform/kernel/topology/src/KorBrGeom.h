// Geometric helpers of the B-rep implementation (not installed): closest
// parameters on curves, uv polygons of surface curves, restricted boxes,
// Hermite approximation of curves, and small tolerance rules.
#pragma once

#include <functional>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorCgCurve.h"
#include "KorCgSurface.h"
#include "KorInterval.h"
#include "KorResult.h"
#include "KorUVPar.h"

class KorBrFace;
class KorBrSurfaceCurve;

namespace kor_br {

// Failure with a message.
inline KorResult fail(const char* message) {
  return KorResult::failure(KorString(message));
}
KorResult fail(const std::string& message);

// Parameter tolerance for an interval: the kernel's parameter tolerance
// scaled by the interval's size (at least 1).
double par_tol(const KorInterval& range);

// The parameter of `curve` in `range` closest to `point` (sampling, then a
// safeguarded Newton iteration); `distance` receives the distance.
double closest_param(const KorCgCurveEval& curve, const KorInterval& range, const Kor3dPoint& point,
                     double* distance = nullptr);

// Adaptive uv polygon of a surface curve from t0 to t1 (either order): the
// parameters (t0 first, t1 last) such that the uv chord deviation stays
// within `tol` (checked at the chord middles; every breakpoint is a point).
void uv_polygon_params(const KorBrSurfaceCurve& curve, double t0, double t1, double tol, KorArray<double>& params);

// Adaptive digitisation in space: parameters from t0 to t1 (t0 < t1) such that
// the chords stay within `tol` of f(t) (checked at 1/4, 1/2, 3/4).
void space_polygon_params(const std::function<Kor3dPoint(double)>& f, const KorArray<double>& breaks, double tol,
                          KorArray<double>& params);

// Box of the surface restricted to the uv box [lo, hi] (clamped to the
// surface's range; the whole surface's box when it cannot be restricted).
Kor3dBBox restricted_surface_bbox(const KorCgSurface& surface, KorUVPar lo, KorUVPar hi);
// Box of the curve restricted to the range.
Kor3dBBox restricted_curve_bbox(const KorCgCurve& curve, const KorInterval& range);

// Piecewise cubic Hermite approximation of f over [a, b] (see
// KorBrUtils::KorBrSurfaceCurve_Get3dCurve). `eval` gives the point and the
// first derivative at t from the given side. `breaks` are inner parameters
// that must be breakpoints.
KorResult hermite_fit(const std::function<void(double, KorEvalLimit, Kor3dPoint&, Kor3dVector&)>& eval, double a,
                      double b, const KorArray<double>& breaks, double tol, KorCgCurve*& result, double* deviation);

double signed_area(const KorArray<KorUVPar>& polygon);

}  // namespace kor_br
