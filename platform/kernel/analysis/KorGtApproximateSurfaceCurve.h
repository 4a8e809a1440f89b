// KorGt_approximate_surface_curve: a space spline near the space image
// S(c(t)) of a curve on a surface.
//
// The image is sampled (polygon approximation of the surface curve, refined
// until its chords lie within a tenth of the tolerance), the samples are
// fitted by KorGt_approximate_polygon with the degree `max_degree` (raised to
// `min_degree` when below it) on the surface curve's own parameters, so that
// the result runs with the surface curve. The deviation is then measured
// against the exact image: for every sample and every midpoint between two
// samples, the distance of S(c(t)) from the result curve (closest point,
// seeded at t); `max_deviation` is the largest, `param_of_max` the surface
// curve parameter where it occurs, and `max_angle` the largest angle between
// the image's tangent and the result's tangent at the same parameter. A
// result beyond the tolerance comes with a warning.
//
// interval: the part of the surface curve to approximate (null: all of it).
// transition_quality, curve_type, flag and precision are the kernel
// interface's slots for the result's continuity, kind and refinement; the
// fit is a C^(degree-1) spline whatever they say (curve_type must be 0).
//
// Failures (no result): a null curve or one without surface, a degree below
// 1, a tolerance that is not above 0 (or NaN), an empty interval or one
// beyond the curve's range, a curve_type other than 0.
#pragma once

#include "KorAnalysisExport.h"
#include "KorInterval.h"
#include "KorResult.h"

class KorBrSurfaceCurve;
class KorCgCurve;

KOR_ANALYSIS_API KorResult KorGt_approximate_surface_curve(const KorBrSurfaceCurve* curve, int min_degree,
                                                           int max_degree, double tolerance, int transition_quality,
                                                           KorCgCurve*& result, double& max_deviation,
                                                           double& max_angle, double& param_of_max,
                                                           const KorInterval* interval, int curve_type, bool flag,
                                                           double precision);
