// Fitting and approximation operators on kernel curves and surfaces (KelCg and
// KorGt): least-squares refits of control-point curves and surfaces on their
// own bases, the plane through a point cloud, splines through and near
// polygons, and the polygon approximation of a curve.
//
// Every approximating operator reports the deviation it measured against its
// exact target (the data points, the polygon, the curve) by sampling.
#pragma once

#include "KelCg.h"
#include "Kor3d.h"
#include "KorApFit.h"
#include "KorApproxExport.h"
#include "KorArray.h"
#include "KorCgCurve.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorInterval.h"
#include "KorResult.h"

// ---- refits on a fixed basis -------------------------------------------------
// Replaces the control points of a polynomial (non-rational) Bezier or spline
// curve by the least-squares fit to the data (KorApFit.h); the basis stays.
// Rational curves fail (their weights would make the fit non-linear). The
// curve is unchanged on failure.
KOR_APPROX_API KorResult KelCgCrvFit(KorCgControlPointCurve* curve, const KorApCurveData& data,
                                     const KorApFitOptions& options = {}, KorApFitReport* report = nullptr);
// Points at parameters, optional smoothing (null: none), and the derivatives
// 0..start_level / 0..end_level of the current curve kept at its ends (-1:
// free end).
KOR_APPROX_API KorResult KelCgCrvFit(KorCgControlPointCurve* curve, const KorArray<double>& params,
                                     const KorArray<Kor3dPoint>& points, const double* smoothing, int start_level = -1,
                                     int end_level = -1, KorApFitReport* report = nullptr);

// The same for a polynomial Bezier or spline surface (scattered observations).
KOR_APPROX_API KorResult KelCgSrfFit(KorCgControlPointSurface* surface, const KorApSurfaceData& data,
                                     const KorApSurfaceFitOptions& options = {}, KorApFitReport* report = nullptr);
// Gridded points: points[i + j * n_u] at (us[i], vs[j]) (u fastest).
KOR_APPROX_API KorResult KelCgSrfFitGrid(KorCgControlPointSurface* surface, const KorArray<double>& us,
                                         const KorArray<double>& vs, const KorArray<Kor3dPoint>& points,
                                         const KorApSurfaceFitOptions& options = {}, KorApFitReport* report = nullptr);

// ---- plane --------------------------------------------------------------------
// Least-squares plane of the points (weighted when weights are given): through
// their centroid, normal along the direction of least spread. The x axis runs
// along the direction of largest spread. The normal is oriented by the turning
// sense of the point sequence (right-hand rule, as the Newell normal of the
// sequence) and, when that is undecided, so that its largest component is
// positive. max_deviation receives the largest distance of a point from the
// plane. Fails for fewer than three points, NaN, negative weights, and points
// that do not span a plane (all on one line within the point tolerance).
KOR_APPROX_API KorResult KelCgPlaneFit(const KorArray<Kor3dPoint>& points, Kor3dPlane& plane,
                                       double* max_deviation = nullptr, const KorArray<double>* weights = nullptr);

// The same plane as a value whose first member is its unit normal. With
// `by_turning_sense` the normal is oriented as KelCgPlaneFit orients it;
// without, so that its largest component is positive, whatever the order of
// the points. A failed fit (as KelCgPlaneFit fails) answers valid false with
// the normal (0, 0, 1) and the origin at the origin.
struct Kor3dFittedPlane {
  Kor3dDirection normal = Kor3dDirection::z_dir();
  Kor3dPoint origin = Kor3dPoint(0.0, 0.0, 0.0);
  double max_deviation = 0.0;
  bool valid = false;
};
KOR_APPROX_API Kor3dFittedPlane Kor3d_fit_plane_to_points(const KorArray<Kor3dPoint>& points, bool by_turning_sense);

// ---- polygons -------------------------------------------------------------------
// A spline curve through the points over [0, 1], point i at parameter
// i / (n - 1) (evenly per segment). Degree 1 (the default) reproduces the
// polygon exactly; a higher degree (capped at n - 1) interpolates the points
// with a C^(degree-1) spline whose knots average the parameters. A new curve
// owned by the caller. Fails for fewer than two points or NaN.
KOR_APPROX_API KorResult KelCgCrvConvertPolygonToSpline(const KorArray<Kor3dPoint>& points, KorCgSplineCurve*& curve,
                                                        int degree = 1);

// A spline curve of the given degree near the polygon: chord-length
// parameters over [0, 1] (or `params`, ascending), the end points (and the
// points listed in `interpolate`) passed exactly, spans split where the
// measured deviation exceeds the tolerance until it is met or every point has
// its own coefficient. max_deviation is the measured largest distance between
// curve and polygon (both ways: polygon vertices to the curve, curve samples to
// the polygon), param_of_max its curve parameter and max_point (optional) the
// curve point there. A warning when the tolerance could not be met. A new curve
// owned by the caller.
KOR_APPROX_API KorResult KorGt_approximate_polygon(const KorArray<Kor3dPoint>& points, int degree, KorCgCurve*& curve,
                                                   double tolerance, double& max_deviation, double& param_of_max,
                                                   Kor3dPoint* max_point = nullptr,
                                                   const KorArray<int>* interpolate = nullptr,
                                                   const KorArray<double>* params = nullptr);

// Largest distance between a curve and a polygon whose points sit at the given
// curve parameters, measured both ways as above; param receives the curve
// parameter of the maximum.
KOR_APPROX_API double korap_polygon_deviation(const KorCgCurve& curve, const KorArray<Kor3dPoint>& points,
                                              const KorArray<double>& params, double* param = nullptr);

// Polygon approximation of a curve: KelCgCrvApproxPlgn (KelCg.h), the one
// implementation of the kernel.
