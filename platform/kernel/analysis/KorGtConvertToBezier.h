// KorGt_convert_to_bezier: an ellipse arc as an exact rational quadratic
// curve.
//
// The ellipse P(t) = c + a1 cos t + a2 sin t is the affine image of the unit
// circle, so each piece of at most a quarter turn is one rational quadratic
// Bezier segment: end points P(t0) and P(t1), middle point
// c + (a1 cos m + a2 sin m) / cos(h) with m the middle angle and h half the
// span, weights (1, cos h, 1). Points of the result lie on the ellipse up to
// rounding.
//
// Result: an arc of at most a quarter turn gives a KorCgBezierCurve over
// [0, 1]; a longer arc gives a rational quadratic KorCgSplineCurve over the
// ellipse's own range [start, end], split into equal pieces of at most a
// quarter turn with double breakpoints at the ellipse parameters of the
// joints. KorGt_bezier_parameter_of_ellipse maps an ellipse parameter to the
// parameter of the same point on the result.
//
// Failures (result null): a null or degenerate ellipse (parallel or zero
// axes), a range that is empty, not finite or longer than a full turn (plus
// rounding).
#pragma once

#include "KorAnalysisExport.h"
#include "KorResult.h"

class KorCgCurve;
class KorCgEllipse;

KOR_ANALYSIS_API KorResult KorGt_convert_to_bezier(const KorCgEllipse* ellipse, KorCgCurve*& result);

// The parameter on the converted curve of the point P(t) of the ellipse; t is
// clamped into the ellipse's range. NaN when the ellipse cannot be converted.
KOR_ANALYSIS_API double KorGt_bezier_parameter_of_ellipse(const KorCgEllipse& ellipse, double t);
