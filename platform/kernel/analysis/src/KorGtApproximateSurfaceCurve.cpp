// KorGt_approximate_surface_curve: the space image of a surface curve as a
// fitted spline, with its deviation measured against the image.
#include "KorGtApproximateSurfaceCurve.h"

#include <algorithm>
#include <cmath>

#include "KelCg.h"
#include "KelCgDist.h"
#include "KelCgFit.h"
#include "KorBrSurfaceCurve.h"

// Samples the curve's space image into a polygon, fits a spline through it, then measures that
// spline back against the curve. The parameters gathered while sampling feed both the fit and the
// measurement, so the two cover the same range. Failures leave the result null and the deviation
// outputs unwritten; those are set only once a fit exists. A fit that misses the tolerance is
// still handed over, with a warning, and is the caller's to delete.
KorResult KorGt_approximate_surface_curve(const KorBrSurfaceCurve* curve, int min_degree, int max_degree,
                                          double tolerance, int transition_quality, KorCgCurve*& result,
                                          double& max_deviation, double& max_angle, double& param_of_max,
                                          const KorInterval* interval, int curve_type, bool flag, double precision) {
  (void)transition_quality;
  (void)flag;
  (void)precision;
  result = nullptr;
  if (!curve || !curve->surface_ref() || !curve->is_valid())
    return KorResult::failure("KorGt_approximate_surface_curve: no curve on a surface");
  if (max_degree < 1) return KorResult::failure("KorGt_approximate_surface_curve: degree below 1");
  if (!(tolerance > 0.0) || !std::isfinite(tolerance))
    return KorResult::failure("KorGt_approximate_surface_curve: the tolerance must be above 0");
  if (curve_type != 0) return KorResult::failure("KorGt_approximate_surface_curve: unknown curve type");
  KorInterval range = curve->range();
  if (interval) {
    // The interval may overshoot the curve by its parameter tolerance and is then used as given,
    // not clamped. The negated comparison also refuses an empty interval or a NaN bound.
    const double ps = curve->same_par_tol();
    if (!(interval->start() < interval->end()) || interval->start() < range.start() - ps ||
        interval->end() > range.end() + ps)
      return KorResult::failure("KorGt_approximate_surface_curve: interval beyond the curve");
    range = *interval;
  }
  // The larger degree wins, even when the two are swapped: a minimum of 5 with a maximum of 3 fits
  // degree 5.
  const int degree = std::max(max_degree, std::max(min_degree, 1));

  // Samples of the image, dense enough that their chords stay within a
  // tenth of the tolerance.
  KorArray<Kor3dPoint> points;
  KorArray<double> params;
  // Doubles the resolution until the chord error is small enough: a tolerance of 0.01 stops at
  // 0.001. If 256 is still too coarse, the last samples are used and the measurement at the end
  // gives the verdict.
  for (int resolution = 2; resolution <= 256; resolution *= 2) {
    double chord = 0.0;
    KorResult r = KelCgCrvApproxPlgn(curve, resolution, points, params, &range, &chord);
    if (r.failed()) return r;
    if (chord <= 0.1 * tolerance) break;
  }
  if (points.size() < 2) return KorResult::failure("KorGt_approximate_surface_curve: no samples");

  KorCgCurve* fitted = nullptr;
  double fit_dev = 0.0, fit_param = 0.0;
  // The degree must stay below the number of points, so three samples allow at most degree 2.
  KorResult fit = KorGt_approximate_polygon(points, std::min<int>(degree, static_cast<int>(points.size()) - 1), fitted,
                                            tolerance, fit_dev, fit_param, nullptr, nullptr, &params);
  if (fit.failed() || !fitted) {
    delete fitted;
    return fit.failed() ? fit : KorResult::failure("KorGt_approximate_surface_curve: no fit");
  }

  // Measured against the exact image.
  max_deviation = 0.0;
  max_angle = 0.0;
  param_of_max = range.start();
  auto measure = [&](double t) {
    const Kor3dPoint exact = curve->position(t);
    double s = t, d = 0.0;
    // When the search on the fitted curve fails, the distance at the same parameter stands in; it
    // can't be smaller than the true closest distance.
    if (KelCgCrvDistPt(fitted, exact, 0.0, s, d, t).failed()) d = exact.distance(fitted->position(t));
    if (d > max_deviation) {
      max_deviation = d;
      param_of_max = t;
    }
    // Directions are compared at the same parameter; a zero tangent has no direction and is
    // skipped.
    const Kor3dVector a = curve->direction(t), b = fitted->direction(t);
    if (a.sq_length() > 0.0 && b.sq_length() > 0.0) max_angle = std::max(max_angle, a.angle(b));
  };
  for (std::size_t i = 0; i < params.size(); ++i) {
    measure(params[i]);
    // The fit was given the samples themselves, so the midpoints are measured too, to catch
    // deviation between them.
    if (i + 1 < params.size()) measure(0.5 * (params[i] + params[i + 1]));
  }
  result = fitted;
  if (max_deviation > tolerance)
    return KorResult::warning("KorGt_approximate_surface_curve: the tolerance could not be met");
  return KorResult();
}
