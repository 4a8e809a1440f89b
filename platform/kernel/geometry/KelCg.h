// Kernel geometry operations on curves and surfaces (KelCg): degree change,
// parameter transformation (restriction and analytic extension), conversions
// to spline and Bezier form, knot insertion and removal, arc length.
//
// Operations that change an entity work in place on the given object and leave
// it unchanged when they fail. Approximating operations report the deviation
// they measured by sampling the result against the original shape.
#pragma once

#include "KorCgCurve.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorGeometryExport.h"

// ---- degree -----------------------------------------------------------------
// Raises (exactly) or lowers (least squares with the end points kept, the
// continuity at every breakpoint kept where the lower degree allows) the degree
// of a Bezier or spline curve in place. Other curves fail.
KOR_GEOMETRY_API KorResult KelCgCrvChangeDegree(KorCgCurve* curve, int degree, double* deviation = nullptr);
// The same per direction for a Bezier or spline surface: degrees[0] in u,
// degrees[1] in v.
KOR_GEOMETRY_API KorResult KelCgSrfChangeDegrees(KorCgSurface* surface, const int (&degrees)[2],
                                                 double* deviation = nullptr);
// Degree of a control-point curve, 1 for lines and polygons, 2 for ellipses
// (as rational quadratics), -1 for a null curve.
KOR_GEOMETRY_API int KelCgCrvGetDegree(const KorCgCurve* curve);

// ---- parameter transformation ---------------------------------------------
// A new curve (owned by the caller) that is the curve restricted to [start,
// end] or extended beyond its ends along its own analytic continuation (end
// polynomials of Bezier and spline curves, lines, ellipse angles, end segments
// of polygons). Spline, line and ellipse results keep the parametrisation
// (the result at t is the curve at t); a Bezier result is reparametrised onto
// [0, 1] (its t is start + t * (end - start) on the curve). start < end.
KOR_GEOMETRY_API KorResult KelCgCurveParamTrafo(const KorCgCurve* curve, double start, double end, KorCgCurve*& result);
// The same for surfaces over the box [lo, hi]: spline and plane results keep
// the parametrisation, a Bezier result is reparametrised onto [0, 1]^2.
KOR_GEOMETRY_API KorResult KelCgSurfaceParamTrafo(const KorCgSurface* surface, const KorUVPar& lo, const KorUVPar& hi,
                                                  KorCgSurface*& result);

// ---- conversion -------------------------------------------------------------
// Converts any curve to spline form: spline curves are copied, Bezier curves
// get a one-segment basis over [0, 1], lines become degree-1 splines over the
// line's range, polygons degree-1 splines with a breakpoint at every point
// (parameter i at point i), ellipses rational quadratic splines with at most a
// quarter turn per segment and breakpoints at the ellipse's own angles (exact
// in shape; between breakpoints the parametrisation differs from the angle).
class KOR_GEOMETRY_API KelCgCrvCreateFromCrv {
 public:
  explicit KelCgCrvCreateFromCrv(const KorCgCurve* curve) : curve_(curve) {}
  // A new KorCgSplineCurve (returned as a curve, owned by the caller),
  // optionally restricted or extended to `range`. The conversions are exact:
  // `tolerance` is accepted and not needed; `deviation` receives 0.
  KorResult spline_curve_as_curve(KorCgCurve*& result, const KorInterval* range = nullptr,
                                  const double* tolerance = nullptr, double* deviation = nullptr) const;
  KorResult spline_curve(KorCgSplineCurve*& result) const;
  // A Bezier curve when the curve is one polynomial or rational piece (a
  // one-segment spline, a line, a Bezier curve, an ellipse arc of at most a
  // quarter turn); fails otherwise.
  KorResult bezier_curve(KorCgBezierCurve*& result) const;

 private:
  const KorCgCurve* curve_;
};

// Spline form of a surface: spline surfaces are copied, Bezier surfaces get
// one-segment bases over [0, 1], planes become bilinear splines over their
// range. A new surface owned by the caller.
KOR_GEOMETRY_API KorResult KelCgSrfCreateSplineSurface(const KorCgSurface* surface, KorCgSplineSurface*& result);

// A spline curve or surface of one segment (in both directions) becomes the
// equivalent Bezier curve or surface over [0, 1] (the old entity is deleted and
// the pointer replaced). Anything else is left alone. True when replaced.
KOR_GEOMETRY_API bool convert_if_possible_to_bezier(KorCgCurve*& curve);
KOR_GEOMETRY_API bool convert_if_possible_to_bezier(KorCgSurface*& surface);
// Normal form of the weights of a rational curve or surface: scaled so that the
// first weight is 1, and a rational entity whose weights are all equal becomes
// polynomial. The shape and the parametrisation stay. True when changed.
KOR_GEOMETRY_API bool normalize_if_possible(KorCgCurve* curve);
KOR_GEOMETRY_API bool normalize_if_possible(KorCgSurface* surface);

// ---- knots ------------------------------------------------------------------
// Inserts breakpoints into a spline curve (a Bezier curve is first turned into
// a spline curve in place: the pointer is replaced). Value i gets the
// multiplicity degree - continuities[i] (at least 1), so that the curve stays
// C^continuity there; an existing breakpoint is raised to that multiplicity
// when lower. A value closer to an existing breakpoint than snap times the
// length of its segment goes onto that breakpoint. Values outside the open
// range fail. Exact: the shape does not change.
KOR_GEOMETRY_API KorResult KelCgCrvInsertKnots(KorCgCurve*& curve, const KorArray<double>& values,
                                               const KorArray<int>& continuities, double snap);
// The same per direction for a spline (or Bezier) surface: values[0] in u,
// values[1] in v.
KOR_GEOMETRY_API KorResult KelCgSrfInsertKnots(KorCgSurface*& surface, const KorArray<double> (&values)[2],
                                               const KorArray<int> (&continuities)[2], const double (&snap)[2]);
// Removes the inner breakpoints at the values (matched within the curve's
// parameter tolerance) from a spline curve. With a tolerance every breakpoint
// must go completely while the measured deviation stays within it, or the call
// fails and the curve is unchanged; without one the breakpoints are removed and
// the shape refitted whatever the deviation. The measured deviation is returned.
KOR_GEOMETRY_API KorResult KelCgCrvRemoveKnots(KorCgCurve* curve, const KorArray<double>& values,
                                               const double* tolerance, double* deviation = nullptr);
KOR_GEOMETRY_API KorResult KelCgSrfRemoveKnots(KorCgSurface* surface, const KorArray<double> (&values)[2],
                                               const double* tolerance, double* deviation = nullptr);

// ---- arc length ---------------------------------------------------------------
// Arc length of the curve between t0 and t1 (negative when t1 < t0), by
// adaptive Gauss-Legendre quadrature per smooth piece to a relative accuracy
// of about 1e-13. On a periodic curve (a periodic spline, an ellipse) whole
// periods are measured once. Fails (length 0) with a message when the speed is
// not a finite number, when a rational curve's weight vanishes in the interval
// (a pole of its extension: the length is unbounded), or when the quadrature
// does not converge within its depth and work bounds (2^16 parts per piece).
KOR_GEOMETRY_API KorResult KelCgCrvArcLength(const KorCgCurve* curve, double t0, double t1, double& length);
// The parameter t at which the arc length from t0 reaches `length` (negative
// lengths go backwards); Newton on the arc length with bisection safeguard.
// Lengths beyond the range continue along the analytic extension (short of a
// pole: steps that would cross one are shortened). On a periodic curve whole
// periods are stepped over at once. Each stretch is measured from the last
// bracket end, and the whole search shares one work bound (2^15 quadrature
// parts), of which at most 2^11 beyond the curve's range (a non-periodic
// curve's extension, where a curve on a surface far along the surface's
// extension is known to few digits). Fails (t = t0) as the arc length does,
// when either bound is spent ("does not converge"), and when the parameter
// does not converge.
KOR_GEOMETRY_API KorResult KelCgCrvParamAtArcLength(const KorCgCurve* curve, double t0, double length, double& t);

// ---- polygon approximation ------------------------------------------------------
// A polyline through points of the curve over the interval (the whole range
// when null): the first and the last point lie at the interval's ends, every
// breakpoint of the curve inside is a point, and each piece is bisected until
// the curve stays within diagonal / (1000 * resolution) of the chords (the
// diagonal of the curve's box over the interval). params receives the curve
// parameter of every point, ascending. deviation, when given, receives the
// largest distance of the curve from its chord measured at the quarter
// points of every chord.
KOR_GEOMETRY_API KorResult KelCgCrvApproxPlgn(const KorCgCurve* curve, int resolution, KorArray<Kor3dPoint>& points,
                                              KorArray<double>& params, const KorInterval* interval = nullptr,
                                              double* deviation = nullptr);

// ---- comparison ---------------------------------------------------------------
// Two surfaces are numerically equal: same uv range and positions within tol
// on a sample grid.
KOR_GEOMETRY_API bool KelCgSrfNumEqual(const KorCgSurface* a, const KorCgSurface* b, double tol);
