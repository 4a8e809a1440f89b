// Exact conversion of an ellipse arc into rational quadratic Bezier pieces.
#include "KorGtConvertToBezier.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "KorArray.h"
#include "KorCgEllipse.h"
#include "KorCgSplineCurve.h"
#include "KorSbQrtBSpline.h"

namespace {

// Number of pieces of at most a quarter turn for a span; 0 when the span
// cannot be converted.
int bezier_pieces(const KorCgEllipse& ellipse) {
  const double span = ellipse.end_param() - ellipse.start_param();
  if (!std::isfinite(ellipse.start_param()) || !std::isfinite(span) || !(span > 0.0)) return 0;
  // The slack lets a full turn through when rounding has made it slightly too long.
  if (span > 2.0 * std::numbers::pi * (1.0 + 1e-12)) return 0;
  if (!ellipse.is_valid() || !(ellipse.plane_normal().length() > 0.0)) return 0;
  // Taking off 1e-12 keeps a quarter turn with rounding noise at one piece; 1.6 radians gives
  // 1.019 and so two. The maximum keeps a tiny span from rounding to none.
  return std::max(1, static_cast<int>(std::ceil(span / (0.5 * std::numbers::pi) - 1e-12)));
}

}  // namespace

// The result stays null on failure; on success the new curve belongs to the caller.
KorResult KorGt_convert_to_bezier(const KorCgEllipse* ellipse, KorCgCurve*& result) {
  result = nullptr;
  if (!ellipse) return KorResult::failure("KorGt_convert_to_bezier: no ellipse");
  const int pieces = bezier_pieces(*ellipse);
  if (pieces == 0) return KorResult::failure("KorGt_convert_to_bezier: degenerate ellipse or range");
  const double start = ellipse->start_param(), end = ellipse->end_param();
  const double step = (end - start) / pieces, half = 0.5 * step;
  const Kor3dPoint& c = ellipse->center();
  const Kor3dVector& a1 = ellipse->axis_1();
  const Kor3dVector& a2 = ellipse->axis_2();
  KorArray<Kor3dPoint> points;
  KorArray<double> weights;
  for (int k = 0; k < pieces; ++k) {
    const double t0 = start + k * step, middle = t0 + half;
    // Neighbouring pieces share a point, so only the first adds its start: two pieces give five
    // points.
    if (k == 0) {
      points.append(ellipse->position(t0));
      weights.append(1.0);
    }
    // The middle control point is where the end tangents of the piece meet. For a quarter of a
    // unit circle from angle 0, half is 45 degrees, the factor 1.414 and the point (1, 1), with
    // weight 0.707. Pieces of at most a quarter turn keep the cosine well away from zero.
    points.append(c + (a1 * std::cos(middle) + a2 * std::sin(middle)) * (1.0 / std::cos(half)));
    weights.append(std::cos(half));
    points.append(k + 1 == pieces ? ellipse->position(end) : ellipse->position(t0 + step));
    weights.append(1.0);
  }
  KorCgControlPointCurve* made = nullptr;
  if (pieces == 1) {
    made = new KorCgBezierCurve(points, &weights);
  } else {
    KorArray<double> breakpoints;
    KorArray<int> multiplicities;
    for (int k = 0; k <= pieces; ++k) {
      breakpoints.append(k == pieces ? end : start + k * step);
      // Triple end knots clamp the quadratic to its end points, and double inner knots make each
      // joint an interpolated point. Two pieces have 3 + 2 + 3 = 8 knots, matching five points
      // plus degree plus one.
      multiplicities.append(k == 0 || k == pieces ? 3 : 2);
    }
    made = new KorCgSplineCurve(KorSbQrtBSpline(2, breakpoints, multiplicities), points, &weights);
  }
  if (!made->is_valid()) {
    delete made;
    return KorResult::failure("KorGt_convert_to_bezier: the pieces do not make a curve");
  }
  result = made;
  return KorResult();
}

// Relies on the same piece count and breakpoints as KorGt_convert_to_bezier, so the two must
// change together. Parameters outside the arc are clamped to its ends; an ellipse that can't be
// converted gives NaN.
double KorGt_bezier_parameter_of_ellipse(const KorCgEllipse& ellipse, double t) {
  const int pieces = bezier_pieces(ellipse);
  if (pieces == 0) return std::numeric_limits<double>::quiet_NaN();
  const double start = ellipse.start_param(), end = ellipse.end_param();
  t = std::clamp(t, start, end);
  const double step = (end - start) / pieces, half = 0.5 * step;
  // At the end parameter the floor gives the piece count itself; the minimum brings it back to the
  // last piece.
  const int k = std::min(pieces - 1, static_cast<int>(std::floor((t - start) / step)));
  const double t0 = start + k * step;
  // On a piece with weights (1, cos h, 1) the angle from the middle is
  // 2 atan(tan(h / 2) (2 s - 1)).
  const double s = 0.5 * (std::tan(0.5 * (t - t0 - half)) / std::tan(0.5 * half) + 1.0);
  // A single piece is parametrised from 0 to 1, while several pieces keep the ellipse's
  // breakpoints, so there the local value is scaled back into its piece.
  return pieces == 1 ? s : t0 + s * step;
}
