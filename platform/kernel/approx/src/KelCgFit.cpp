// Curve and surface refits on their own bases, the plane fit, splines through
// and near polygons, and the polygon approximation of curves.
#include "KelCgFit.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "KelCgDist.h"
#include "KorApEval.h"
#include "KorCgPolygon.h"
#include "KorSb.h"

namespace {

// Checks the input, then hands the spline fitting to the korap routines and reports through
// KorResult. The refits take a spline function out of a curve or surface, fit it, and put it back
// only when the fit did not fail. The polygon approximation is a loop: fit on a coarse basis,
// measure the deviation in both directions, split the spans that are too far off and fit again,
// until the tolerance is met or refinement is exhausted. The plane fit stands apart and solves a
// weighted eigenvalue problem. No state is kept between calls.
KorResult fit_fail(const char* where, const char* what) {
  return KorResult::failure(KorString(where) + ": " + what);
}

bool fit_finite(const Kor3dPoint& p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

// Distance of q from the segment [a, b] and the fraction of its foot point.
double point_segment(const Kor3dPoint& q, const Kor3dPoint& a, const Kor3dPoint& b, double* fraction = nullptr) {
  const Kor3dVector d = b - a;
  const double l2 = d % d;
  double f = l2 > 0.0 ? std::clamp(((q - a) % d) / l2, 0.0, 1.0) : 0.0;
  if (fraction) *fraction = f;
  return (q - (a + d * f)).length();
}

// The end breakpoints get multiplicity degree + 1, so a curve on this basis starts and ends at its
// first and last coefficient; inner breakpoints are simple. The number of coefficients is
// therefore spans + degree: {0, 0.5, 1} with degree 3 gives 2 + 3 = 5. Breakpoints must ascend
// without repeats.
KorSbQrtBSpline clamped_basis(int degree, const std::vector<double>& bps) {
  KorArray<double> b;
  KorArray<int> m;
  for (std::size_t i = 0; i < bps.size(); ++i) {
    b.append(bps[i]);
    m.append(i == 0 || i + 1 == bps.size() ? degree + 1 : 1);
  }
  return KorSbQrtBSpline(degree, b, m);
}

// Breakpoints of the interpolating basis of degree p through parameters t
// (knot averaging): n coefficients for n parameters.
std::vector<double> averaged_breakpoints(const std::vector<double>& t, int p) {
  const std::size_t n = t.size();
  std::vector<double> bps{t.front()};
  // Each inner breakpoint is the mean of p consecutive parameters, the first and last parameter
  // left out. For t = {0, 0.25, 0.5, 0.75, 1} and p = 3 only j = 1 runs: (0.25 + 0.5 + 0.75) / 3 =
  // 0.5. The result {0, 0.5, 1} gives clamped_basis 5 coefficients, one per parameter.
  for (std::size_t j = 1; j + p < n; ++j) {
    double s = 0.0;
    for (std::size_t i = j; i < j + p; ++i) s += t[i];
    bps.push_back(s / p);
  }
  bps.push_back(t.back());
  return bps;
}

// Reads three values per coefficient, so s must have dimension 3. The caller owns the returned
// curve.
KorCgSplineCurve* curve_from_spline(const KorSbQrt1Spline& s) {
  KorArray<Kor3dPoint> pts;
  for (std::size_t i = 0; i < s.n_coeff(); ++i) pts.append(Kor3dPoint(s.coeff(i, 0), s.coeff(i, 1), s.coeff(i, 2)));
  return new KorCgSplineCurve(s.qrt_bspline(), pts, nullptr);
}

}  // namespace

// ---------------------------------------------------------------- refits

KorResult KelCgCrvFit(KorCgControlPointCurve* curve, const KorApCurveData& data, const KorApFitOptions& options,
                      KorApFitReport* report) {
  if (!curve || !curve->is_valid()) return fit_fail("KelCgCrvFit", "invalid curve");
  if (curve->is_rational()) return fit_fail("KelCgCrvFit", "rational curves are not refitted");
  std::unique_ptr<KorSbQrt1Spline> s(curve->get_spl1_map());
  if (!s) return fit_fail("KelCgCrvFit", "curve without spline function");
  const KorResult r = korap_fit_curve(*s, data, options, report);
  if (r.failed()) return r;
  // release() gives up ownership whether or not the set succeeds. A failed set takes precedence;
  // otherwise r is returned rather than a plain success, so a warning from the fit reaches the
  // caller.
  const KorResult set = curve->set_spl1_map(s.release());
  return set.failed() ? set : r;
}

KorResult KelCgCrvFit(KorCgControlPointCurve* curve, const KorArray<double>& params, const KorArray<Kor3dPoint>& points,
                      const double* smoothing, int start_level, int end_level, KorApFitReport* report) {
  // Checked here as well as in the overload called at the end, because curve->spl1_map() is used
  // before that overload runs.
  if (!curve || !curve->is_valid()) return fit_fail("KelCgCrvFit", "invalid curve");
  if (params.size() != points.size()) return fit_fail("KelCgCrvFit", "parameter and point counts differ");
  KorApCurveData data(3);
  data.add_points(params, points);
  korap_keep_ends(curve->spl1_map(), start_level, end_level, data);
  KorApFitOptions options;
  if (smoothing) options.smoothing = *smoothing;
  return KelCgCrvFit(curve, data, options, report);
}

KorResult KelCgSrfFit(KorCgControlPointSurface* surface, const KorApSurfaceData& data,
                      const KorApSurfaceFitOptions& options, KorApFitReport* report) {
  if (!surface || !surface->is_valid()) return fit_fail("KelCgSrfFit", "invalid surface");
  if (surface->is_rational()) return fit_fail("KelCgSrfFit", "rational surfaces are not refitted");
  std::unique_ptr<KorSbQrt2Spline> s(surface->get_spl2_map());
  if (!s) return fit_fail("KelCgSrfFit", "surface without spline function");
  const KorResult r = korap_fit_surface(*s, data, options, report);
  if (r.failed()) return r;
  const KorResult set = surface->set_spl2_map(s.release());
  return set.failed() ? set : r;
}

KorResult KelCgSrfFitGrid(KorCgControlPointSurface* surface, const KorArray<double>& us, const KorArray<double>& vs,
                          const KorArray<Kor3dPoint>& points, const KorApSurfaceFitOptions& options,
                          KorApFitReport* report) {
  if (!surface || !surface->is_valid()) return fit_fail("KelCgSrfFitGrid", "invalid surface");
  if (surface->is_rational()) return fit_fail("KelCgSrfFitGrid", "rational surfaces are not refitted");
  // The grid fit receives bare pointers and the two parameter counts, so it cannot check the
  // number of points itself. 4 by 3 parameters need 12 points, which become 36 doubles in xyz.
  if (points.size() != us.size() * vs.size())
    return fit_fail("KelCgSrfFitGrid", "point count differs from the grid size");
  std::unique_ptr<KorSbQrt2Spline> s(surface->get_spl2_map());
  if (!s) return fit_fail("KelCgSrfFitGrid", "surface without spline function");
  std::vector<double> xyz(3 * points.size());
  for (std::size_t k = 0; k < points.size(); ++k)
    for (int c = 0; c < 3; ++c) xyz[3 * k + c] = points[k][static_cast<std::size_t>(c)];
  const KorResult r =
      korap_fit_surface_grid(*s, us.size(), us.data(), vs.size(), vs.data(), xyz.data(), options, report);
  if (r.failed()) return r;
  const KorResult set = surface->set_spl2_map(s.release());
  return set.failed() ? set : r;
}

// ---------------------------------------------------------------- plane

KorResult KelCgPlaneFit(const KorArray<Kor3dPoint>& points, Kor3dPlane& plane, double* max_deviation,
                        const KorArray<double>* weights) {
  const char* where = "KelCgPlaneFit";
  const std::size_t n = points.size();
  if (n < 3) return fit_fail(where, "fewer than three points");
  if (weights && weights->size() != n) return fit_fail(where, "weight count differs from the point count");
  double wsum = 0.0;
  Eigen::Vector3d c = Eigen::Vector3d::Zero();
  for (std::size_t i = 0; i < n; ++i) {
    if (!fit_finite(points[i])) return fit_fail(where, "non-finite point");
    const double w = weights ? (*weights)[i] : 1.0;
    // A zero weight takes a point out of the centroid and the covariance, but the point still
    // counts towards the minimum of three, the Newell normal and the reported deviation.
    if (!std::isfinite(w) || w < 0.0) return fit_fail(where, "weights must be finite and not negative");
    wsum += w;
    c += w * Eigen::Vector3d(points[i].x(), points[i].y(), points[i].z());
  }
  if (!(wsum > 0.0)) return fit_fail(where, "no point with a positive weight");
  c /= wsum;
  Eigen::Matrix3d cov = Eigen::Matrix3d::Zero();
  for (std::size_t i = 0; i < n; ++i) {
    const double w = weights ? (*weights)[i] : 1.0;
    const Eigen::Vector3d d = Eigen::Vector3d(points[i].x(), points[i].y(), points[i].z()) - c;
    cov += w * d * d.transpose();
  }
  // The eigenvector of the smallest eigenvalue is the direction of least spread; as normal through
  // the centroid it minimises the weighted sum of squared distances. The one of the largest
  // eigenvalue supplies the x axis of the plane.
  Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> es(cov);
  if (es.info() != Eigen::Success) return fit_fail(where, "no convergence");
  const Eigen::Vector3d ev = es.eigenvalues();  // ascending
  // The middle spread must exceed the point tolerance: otherwise the points lie
  // on a line (or a point) and no plane is determined.
  const double spread = std::sqrt(std::max(ev(1), 0.0) / wsum);
  // Dividing by wsum makes the spread a root mean square, independent of the scale of the weights.
  // The four points (±1, ±1, 0) with unit weights have eigenvalues 0, 4, 4 and a spread of sqrt(4
  // / 4) = 1. The negated comparison also rejects NaN.
  if (!(spread > Kor3dResObj::same_point_tol())) return fit_fail(where, "the points do not span a plane");
  Eigen::Vector3d normal = es.eigenvectors().col(0);
  const Eigen::Vector3d xaxis = es.eigenvectors().col(2);
  // Orientation: the Newell normal of the sequence, else the largest component positive.
  Eigen::Vector3d newell = Eigen::Vector3d::Zero();
  // The modulo closes the sequence with an edge from the last point to the first. The sum is twice
  // the directed area: (0,0), (1,0), (1,1), (0,1) in the xy plane gives z = 2, so a
  // counterclockwise order seen from +z points to +z.
  for (std::size_t i = 0; i < n; ++i) {
    const Kor3dPoint& a = points[i];
    const Kor3dPoint& b = points[(i + 1) % n];
    newell.x() += (a.y() - b.y()) * (a.z() + b.z());
    newell.y() += (a.z() - b.z()) * (a.x() + b.x());
    newell.z() += (a.x() - b.x()) * (a.y() + b.y());
  }
  const double nd = normal.dot(newell);
  // The sign of an eigenvector is arbitrary, so it is settled here. A sequence without net area,
  // such as a path there and back, has a Newell normal too small to decide and takes the component
  // rule instead.
  if (std::fabs(nd) > 1e-9 * newell.norm() && newell.norm() > 0.0) {
    if (nd < 0.0) normal = -normal;
  } else {
    Eigen::Index k;
    normal.cwiseAbs().maxCoeff(&k);
    if (normal(k) < 0.0) normal = -normal;
  }
  const Kor3dPoint origin(c.x(), c.y(), c.z());
  // The output is first written here, after the last failure return, so a failed call leaves the
  // caller's plane untouched.
  plane = Kor3dPlane(origin, Kor3dDirection(normal.x(), normal.y(), normal.z()),
                     Kor3dVector(xaxis.x(), xaxis.y(), xaxis.z()));
  if (max_deviation) {
    double m = 0.0;
    for (std::size_t i = 0; i < n; ++i) m = std::max(m, plane.distance(points[i]));
    *max_deviation = m;
  }
  return KorResult::success();
}

Kor3dFittedPlane Kor3d_fit_plane_to_points(const KorArray<Kor3dPoint>& points, bool by_turning_sense) {
  Kor3dFittedPlane fitted;
  Kor3dPlane plane;
  double deviation = 0.0;
  if (KelCgPlaneFit(points, plane, &deviation).failed()) return fitted;
  Kor3dVector normal = plane.normal().vector();
  // Without the turning sense the normal must not depend on the order of the points, so its
  // largest component is made positive. (-0.8, 0.6, 0) becomes (0.8, -0.6, 0); on a tie x goes
  // before y and y before z.
  if (!by_turning_sense) {
    const double ax = std::fabs(normal.x());
    const double ay = std::fabs(normal.y());
    const double az = std::fabs(normal.z());
    const double largest = ax >= ay && ax >= az ? normal.x() : (ay >= az ? normal.y() : normal.z());
    if (largest < 0.0) normal = normal * -1.0;
  }
  fitted.normal = Kor3dDirection(normal.x(), normal.y(), normal.z());
  fitted.origin = plane.origin();
  fitted.max_deviation = deviation;
  fitted.valid = true;
  return fitted;
}

// ---------------------------------------------------------------- polygons

KorResult KelCgCrvConvertPolygonToSpline(const KorArray<Kor3dPoint>& points, KorCgSplineCurve*& curve, int degree) {
  const char* where = "KelCgCrvConvertPolygonToSpline";
  curve = nullptr;
  const std::size_t n = points.size();
  if (n < 2) return fit_fail(where, "fewer than two points");
  for (std::size_t i = 0; i < n; ++i)
    if (!fit_finite(points[i])) return fit_fail(where, "non-finite point");
  if (degree < 1) return fit_fail(where, "degree below 1");
  // Degree p needs at least p + 1 coefficients, and there is one per point: three points with
  // degree 5 give p = 2, and two points end up in the straight-line case.
  const int p = std::min({degree, static_cast<int>(n) - 1, KorSb::max_degree()});
  std::vector<double> t(n);
  for (std::size_t i = 0; i < n; ++i) t[i] = static_cast<double>(i) / static_cast<double>(n - 1);
  t.back() = 1.0;
  // On a clamped basis of degree 1 with breakpoints at the parameters, the coefficients are the
  // curve points at the breakpoints. The polygon's vertices serve directly and no system has to be
  // solved.
  if (p == 1) {
    curve = new KorCgSplineCurve(clamped_basis(1, t), points, nullptr);
    if (!curve->is_valid()) {
      delete curve;
      curve = nullptr;
      return fit_fail(where, "spline could not be built");
    }
    return KorResult::success();
  }
  // Averaged breakpoints give as many coefficients as points, so the system is square and the fit
  // can pass through the points instead of only approximating them.
  KorSbQrt1Spline s(clamped_basis(p, averaged_breakpoints(t, p)), 3);
  KorApCurveData data(3);
  for (std::size_t i = 0; i < n; ++i) data.add_point(t[i], points[i]);
  const KorResult r = korap_fit_curve(s, data);
  if (r.failed()) return r;
  curve = curve_from_spline(s);
  return KorResult::success();
}

// Measures both ways, since a curve through all vertices can still bulge between them. The result
// is the larger of the two maxima, and param receives the curve parameter where it occurs. Lists
// of different length are cut to the shorter one; empty lists give 0.
double korap_polygon_deviation(const KorCgCurve& curve, const KorArray<Kor3dPoint>& points,
                               const KorArray<double>& params, double* param) {
  const std::size_t n = std::min(points.size(), params.size());
  double worst = 0.0, at = n ? params[0] : curve.start_param();
  if (n == 0) {
    if (param) *param = at;
    return 0.0;
  }
  // Polygon vertices to the curve.
  for (std::size_t i = 0; i < n; ++i) {
    double t = params[i], d = 0.0;
    KelCgCrvDistPt(&curve, points[i], 0.0, t, d, params[i]);
    if (d > worst) {
      worst = d;
      at = t;
    }
  }
  // Curve samples to the polygon (a window of neighbouring segments).
  const int k = 8;
  for (std::size_t i = 0; i + 1 < n; ++i)
    for (int s = 1; s < k; ++s) {
      // s runs from 1 to 7, so only inner samples are taken; the vertices were handled above.
      // Between parameters 0 and 1 these are 0.125 to 0.875.
      const double t = params[i] + (params[i + 1] - params[i]) * s / k;
      const Kor3dPoint c = curve.position(t);
      double d = point_segment(c, points[i], points[i + 1]);
      // The curve may run ahead of or behind the polygon's parameters, so its nearest segment need
      // not be segment i. Up to two segments on either side are tried: for i = 5 segments 3 to 7,
      // for i = 0 segments 0 to 2, as far as they exist.
      for (std::size_t j = (i >= 2 ? i - 2 : 0); j + 1 < n && j <= i + 2; ++j)
        d = std::min(d, point_segment(c, points[j], points[j + 1]));
      if (d > worst) {
        worst = d;
        at = t;
      }
    }
  if (param) *param = at;
  return worst;
}

// Starts from a single span and refines where the deviation is too large, keeping the best curve
// seen. On success or warning the caller owns the curve; on failure it is null and the deviation
// outputs are not written.
KorResult KorGt_approximate_polygon(const KorArray<Kor3dPoint>& points, int degree, KorCgCurve*& curve,
                                    double tolerance, double& max_deviation, double& param_of_max,
                                    Kor3dPoint* max_point, const KorArray<int>* interpolate,
                                    const KorArray<double>* params) {
  const char* where = "KorGt_approximate_polygon";
  curve = nullptr;
  const std::size_t n0 = points.size();
  if (n0 < 2) return fit_fail(where, "fewer than two points");
  if (degree < 1) return fit_fail(where, "degree below 1");
  if (!(tolerance > 0.0) || !std::isfinite(tolerance)) return fit_fail(where, "tolerance must be positive");
  for (std::size_t i = 0; i < n0; ++i)
    if (!fit_finite(points[i])) return fit_fail(where, "non-finite point");
  if (params) {
    if (params->size() != n0) return fit_fail(where, "parameter count differs from the point count");
    for (std::size_t i = 0; i < n0; ++i) {
      if (!std::isfinite((*params)[i])) return fit_fail(where, "non-finite parameter");
      if (i > 0 && !((*params)[i] > (*params)[i - 1])) return fit_fail(where, "parameters must ascend strictly");
    }
  }
  std::vector<bool> must(n0, false);
  must.front() = must.back() = true;
  if (interpolate)
    for (std::size_t k = 0; k < interpolate->size(); ++k) {
      // These indices refer to the polygon as passed in, so they are resolved before duplicates
      // are dropped below.
      const int i = (*interpolate)[k];
      if (i < 0 || static_cast<std::size_t>(i) >= n0)
        return fit_fail(where, "index of a point to pass outside the polygon");
      must[static_cast<std::size_t>(i)] = true;
    }

  // Working polygon: consecutive duplicates dropped (with chord parameters
  // they would share a parameter).
  KorArray<Kor3dPoint> pts;
  std::vector<bool> keep;
  std::vector<double> given;
  for (std::size_t i = 0; i < n0; ++i) {
    if (!params && !pts.empty() && pts.last().distance(points[i]) <= Kor3dResObj::same_point_tol()) {
      // The dropped point hands its obligation to the kept one it coincides with. If points 4 and
      // 5 coincide and 5 must be passed, point 4 is marked.
      if (must[i]) keep.back() = true;
      continue;
    }
    pts.append(points[i]);
    keep.push_back(must[i]);
    if (params) given.push_back((*params)[i]);
  }
  const std::size_t m = pts.size();
  if (m < 2) return fit_fail(where, "all points coincide");
  KorArray<double> t;
  if (params) {
    for (double g : given) t.append(g);
  } else if (korap_chord_length_params(pts, t).failed()) {
    return fit_fail(where, "no chord-length parameters");
  }
  std::vector<double> tv(t.data(), t.data() + m);
  const int p = std::min({degree, static_cast<int>(m) - 1, KorSb::max_degree()});

  KorApCurveData data(3);
  for (std::size_t i = 0; i < m; ++i) {
    data.add_point(tv[i], pts[i]);
    // A point to be passed enters twice, as data and as a constraint. The two end points are in
    // this group in any case.
    if (keep[i]) data.add_constraint(tv[i], pts[i]);
  }

  std::vector<double> bps{tv.front(), tv.back()};
  std::unique_ptr<KorCgSplineCurve> best;
  double best_dev = 0.0, best_at = tv.front();
  bool interpolating = false;
  for (int round = 0; round < 64; ++round) {
    // The left side is the coefficient count, spans + p. Once it reaches the number of points,
    // further splitting gains nothing, so the basis is replaced by the interpolating one and this
    // round is the last. With m = 10 and p = 3 this happens at 8 breakpoints: 7 + 3 = 10.
    if (bps.size() - 1 + static_cast<std::size_t>(p) >= m) {
      bps = averaged_breakpoints(tv, p);
      interpolating = true;
    }
    KorSbQrt1Spline s(clamped_basis(p, bps), 3);
    if (!s.is_valid()) return fit_fail(where, "basis could not be built");
    const KorResult r = korap_fit_curve(s, data);
    if (r.failed()) return fit_fail(where, r.message().c_str());
    std::unique_ptr<KorCgSplineCurve> c(curve_from_spline(s));
    double at = 0.0;
    const double dev = korap_polygon_deviation(*c, pts, t, &at);
    // A finer basis does not guarantee a smaller deviation, so the best curve is kept rather than
    // the latest.
    if (!best || dev < best_dev) {
      best = std::move(c);
      best_dev = dev;
      best_at = at;
    }
    if (dev <= tolerance || interpolating) break;
    // Split every span that holds a deviation above the tolerance.
    std::vector<double> split;
    const KorCgSplineCurve& cur = *best;
    for (std::size_t k = 0; k + 1 < bps.size(); ++k) {
      const double a = bps[k], b = bps[k + 1];
      KorArray<Kor3dPoint> sub;
      KorArray<double> subt;
      for (std::size_t i = 0; i < m; ++i) {
        // the polygon points of this span and one neighbour on each side
        const bool inside = tv[i] >= a && tv[i] <= b;
        // The neighbours let even a span without points be judged. For the span [0.4, 0.5] between
        // parameters 0.3 and 0.6, 0.3 comes in as left and 0.6 as right, so the segment crossing
        // the span is measured.
        const bool left = i + 1 < m && tv[i + 1] > a && tv[i] < a;
        const bool right = i > 0 && tv[i - 1] < b && tv[i] > b;
        if (inside || left || right) {
          sub.append(pts[i]);
          subt.append(tv[i]);
        }
      }
      if (sub.size() >= 2 && korap_polygon_deviation(cur, sub, subt) > tolerance) split.push_back(0.5 * (a + b));
    }
    // The overall deviation is above the tolerance even if no single span reports it. Splitting
    // the first span ensures that the next round has a new basis.
    if (split.empty()) split.push_back(0.5 * (bps[0] + bps[1]));
    bps.insert(bps.end(), split.begin(), split.end());
    // clamped_basis needs ascending breakpoints, and the midpoints were appended at the end.
    std::sort(bps.begin(), bps.end());
  }
  max_deviation = best_dev;
  param_of_max = best_at;
  if (max_point) *max_point = best->position(best_at);
  curve = best.release();
  // A missed tolerance is a warning, not a failure: the curve and its deviation are already handed
  // over.
  if (max_deviation > tolerance) return KorResult::warning("KorGt_approximate_polygon: the tolerance could not be met");
  return KorResult::success();
}
