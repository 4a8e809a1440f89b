// Closest points with a projection info: the distance to a point, or across
// a vector (to the line through the point along it), with the parameter and
// the distance as the answer.
#include <algorithm>
#include <cmath>

#include "KelCgDist.h"

namespace {

constexpr int kProjectionMaxSteps = 60;
// Intervals, not points: a piece is sampled at 17 parameters, both ends included.
constexpr int kProjectionSamplesPerPiece = 16;
// Points per direction, so 16 steps each way and 289 samples in all.
constexpr int kProjectionSurfaceGrid = 17;

bool projection_finite(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

KorResult projection_fail(const char* where, const char* what) {
  return KorResult::failure(KorString(where) + ": " + what);
}

// The part of v across the unit vector k.
Kor3dVector projection_across(const Kor3dVector& v, const Kor3dVector& k) {
  // Holds for a k of length 1 only: v = (3, 4, 0) and k = (1, 0, 0) give (0, 4, 0).
  return v - (v % k) * k;
}

// A checked projection info: the unit vector of direction type 1, or null
// for the plain distance. False for a type that is not answered.
bool projection_direction(const KelCgProjectionInfo& info, Kor3dVector& unit, bool& across) {
  // Both callers turn a false return into a failure. For direction type 0 unit stays unset, which
  // is harmless because they hand that case on before using it.
  if (info.result_type != 2) return false;
  if (info.direction_type == 0) {
    across = false;
    return true;
  }
  if (info.direction_type != 1 || !projection_finite(info.vector) || !(info.vector.length() > 0.0)) return false;
  unit = info.vector / info.vector.length();
  // Should the length overflow to infinity, the division gives a zero vector, which the test
  // against 0.5 refuses.
  across = std::isfinite(unit.x()) && unit.length() > 0.5;
  return across;
}

struct ProjectionCurveHit {
  double t = 0.0;
  double d2 = 0.0;
};

// Squared distance across k from the curve point at t to the target.
double projection_curve_d2(const KorCgCurve& c, const Kor3dPoint& target, const Kor3dVector& k, double t) {
  return projection_across(c.position(t) - target, k).sq_length();
}

// Safeguarded Newton on the squared distance across k, within [lo, hi].
ProjectionCurveHit projection_curve_newton(const KorCgCurve& c, const Kor3dPoint& target, const Kor3dVector& k,
                                           double t, double lo, double hi, double step_tol) {
  double f = projection_curve_d2(c, target, k, t);
  for (int i = 0; i < kProjectionMaxSteps; ++i) {
    Kor3dPoint p;
    Kor3dVector d1, d2;
    // At a break the derivatives are those of the piece to the right.
    c.evaluate(t, KorEvalFromRight, &p, &d1, &d2);
    const Kor3dVector q = projection_across(p - target, k);
    const Kor3dVector q1 = projection_across(d1, k);
    const Kor3dVector q2 = projection_across(d2, k);
    // g and h are half the first and second derivative of the squared distance; the factor cancels
    // in -g / h. Projecting the derivatives is enough because k is constant.
    const double g = q % q1;
    double h = q1 % q1 + q % q2;
    // Where the distance is not convex, a Newton step could climb. Without the curvature term h is
    // a square, so the step points downhill; it is 0 only where the curve runs along k, and the
    // search stops there.
    if (!(h > 0.0)) h = q1 % q1;
    if (!(h > 0.0) || !std::isfinite(g)) break;
    double step = -g / h;
    double next = std::clamp(t + step, lo, hi);
    double fn = projection_curve_d2(c, target, k, next);
    int halvings = 0;
    // The unclamped step is halved, so the first tries may repeat the border: from t = 0.9 with hi
    // = 1, a step of 0.8 gives 1 for 0.8, 0.4, 0.2 and 0.1, then 0.95 for 0.05. The negated test
    // also halves on a value that is not a number.
    while (!(fn <= f) && halvings < 30) {
      step *= 0.5;
      next = std::clamp(t + step, lo, hi);
      fn = projection_curve_d2(c, target, k, next);
      ++halvings;
    }
    // Leaves before t changes, so the returned t and f still belong together.
    if (!(fn <= f)) break;
    const double moved = std::fabs(next - t);
    t = next;
    f = fn;
    if (moved <= step_tol) break;
  }
  return {t, f};
}

struct ProjectionSurfaceHit {
  KorUVPar uv;
  double d2 = 0.0;
};

double projection_surface_d2(const KorCgSurface& s, const Kor3dPoint& target, const Kor3dVector& k,
                             const KorUVPar& uv) {
  return projection_across(s.position(uv) - target, k).sq_length();
}

KorUVPar projection_clamp(const KorUVPar& uv, const KorUVPar& lo, const KorUVPar& hi) {
  return KorUVPar(std::clamp(uv.u(), lo.u(), hi.u()), std::clamp(uv.v(), lo.v(), hi.v()));
}

// Newton (Gauss-Newton where the Hessian is not positive) on the squared
// distance across k, within the box.
ProjectionSurfaceHit projection_surface_newton(const KorCgSurface& s, const Kor3dPoint& target, const Kor3dVector& k,
                                               KorUVPar uv, const KorUVPar& lo, const KorUVPar& hi, double step_tol) {
  double f = projection_surface_d2(s, target, k, uv);
  for (int i = 0; i < kProjectionMaxSteps; ++i) {
    KorCgSurfaceJet jet;
    s.evaluate_jet(uv, jet, 2);
    const Kor3dVector q = projection_across(jet.position() - target, k);
    const Kor3dVector qu = projection_across(jet.partial(1, 0), k);
    const Kor3dVector qv = projection_across(jet.partial(0, 1), k);
    const double gu = q % qu, gv = q % qv;
    double a = qu % qu + q % projection_across(jet.partial(2, 0), k);
    double b = qu % qv + q % projection_across(jet.partial(1, 1), k);
    double c = qv % qv + q % projection_across(jet.partial(0, 2), k);
    // Both conditions together mean a positive definite Hessian, hence a step towards a minimum.
    // Otherwise the second partials are dropped.
    if (!(a > 0.0 && a * c - b * b > 0.0)) {
      a = qu % qu;
      b = qu % qv;
      c = qv % qv;
    }
    double det = a * c - b * b;
    // Also reached when k lies in the tangent plane: the projected partials are then parallel and
    // give no unique step.
    if (!(det > 1e-300) || !std::isfinite(gu) || !std::isfinite(gv)) break;
    // Solves the 2 by 2 system by its inverse: a = 2, b = 0, c = 4 with gu = 2, gv = 4 gives du =
    // -1 and dv = -1.
    double du = -(c * gu - b * gv) / det;
    double dv = -(a * gv - b * gu) / det;
    KorUVPar next = projection_clamp(KorUVPar(uv.u() + du, uv.v() + dv), lo, hi);
    double fn = projection_surface_d2(s, target, k, next);
    int halvings = 0;
    while (!(fn <= f) && halvings < 30) {
      du *= 0.5;
      dv *= 0.5;
      next = projection_clamp(KorUVPar(uv.u() + du, uv.v() + dv), lo, hi);
      fn = projection_surface_d2(s, target, k, next);
      ++halvings;
    }
    if (!(fn <= f)) break;
    const double moved = next.distance(uv);
    uv = next;
    f = fn;
    if (moved <= step_tol) break;
  }
  return {uv, f};
}

}  // namespace

KorResult KelCgCrvDistPt(const KorCgCurve* curve, const Kor3dPoint& point, double eps, double& t, double& distance,
                         double t0, const KorInterval* interval, const KelCgProjectionInfo& projection) {
  static const char* const where = "KelCgCrvDistPt (projection info)";
  Kor3dVector k;
  bool across = false;
  if (!projection_direction(projection, k, across)) return projection_fail(where, "projection info not answered");
  // The plain distance goes to the overload without projection info, ahead of the argument checks
  // below.
  if (!across) return KelCgCrvDistPt(curve, point, eps, t, distance, t0, interval);
  if (!curve || !curve->is_valid()) return projection_fail(where, "null or invalid curve");
  if (!projection_finite(point.vector()) || !std::isfinite(t0)) return projection_fail(where, "non-finite input");
  if (point.out_of_range()) return projection_fail(where, "point outside the model space");
  double lo = curve->start_param(), hi = curve->end_param();
  if (interval) {
    if (interval->is_empty() || !std::isfinite(interval->start()) || !std::isfinite(interval->end()))
      return projection_fail(where, "empty or invalid interval");
    // A given interval replaces the curve's own range; the two are not intersected.
    lo = interval->start();
    hi = interval->end();
  }
  // The floor grows with the parameter, since smaller steps would drown in rounding: for hi = 1000
  // it is 1e-12.
  const double step_tol = std::max(curve->same_par_tol() * 1e-3, 1e-15 * std::max(1.0, std::fabs(hi)));
  // Starts: the seed, and samples of every polynomial piece of the range.
  const double seed = std::clamp(t0, lo, hi);
  ProjectionCurveHit best = projection_curve_newton(*curve, point, k, seed, lo, hi, step_tol);
  const std::size_t n_breaks = curve->n_discont(2);
  KorArray<double> breaks;
  for (std::size_t i = 0; i < n_breaks; ++i) {
    const double b = curve->discont(i, 2);
    // Breaks on the ends are left out, as lo and hi are added below and would otherwise bound a
    // piece of no length.
    if (b > lo && b < hi) breaks.append(b);
  }
  KorArray<double> ends;
  ends.append(lo);
  for (double b : breaks) ends.append(b);
  ends.append(hi);
  for (std::size_t piece = 0; piece + 1 < ends.size(); ++piece) {
    // Squared distances are not negative, so -1 marks that no sample has been taken yet.
    double sample_best = -1.0, sample_t = ends[piece];
    for (int j = 0; j <= kProjectionSamplesPerPiece; ++j) {
      const double s = ends[piece] + (ends[piece + 1] - ends[piece]) * j / kProjectionSamplesPerPiece;
      const double d2 = projection_curve_d2(*curve, point, k, s);
      if (sample_best < 0.0 || d2 < sample_best) {
        sample_best = d2;
        sample_t = s;
      }
    }
    // The refinement may leave the piece it started in; only the whole range bounds it.
    const ProjectionCurveHit hit = projection_curve_newton(*curve, point, k, sample_t, lo, hi, step_tol);
    // Answers that differ by no more than rounding count as equal, and the one nearer the seed
    // wins. At best.d2 = 4 the margin is about 4e-12.
    const double tie = 1e-24 + 1e-12 * best.d2;
    if (hit.d2 < best.d2 - tie ||
        (std::fabs(hit.d2 - best.d2) <= tie && std::fabs(hit.t - seed) < std::fabs(best.t - seed)))
      best = hit;
  }
  if (!std::isfinite(best.t) || !std::isfinite(best.d2))
    return projection_fail(where, "no answer at a finite distance");
  t = best.t;
  // Only the part across k counts: an offset of (3, 4, 12) with k along z gives 5, not 13. The
  // outputs are written after the last check, so a failure found here leaves them untouched.
  distance = std::sqrt(best.d2);
  return KorResult();
}

KorResult KelCgSrfDistPt(const KorCgSurface* surface, const Kor3dPoint& point, double eps, KorUVPar& uv,
                         double& distance, const KorUVPar& start, Kor3dPoint* foot,
                         const KelCgProjectionInfo& projection) {
  static const char* const where = "KelCgSrfDistPt (projection info)";
  Kor3dVector k;
  bool across = false;
  if (!projection_direction(projection, k, across)) return projection_fail(where, "projection info not answered");
  // This overload refines from start alone, so its answer can be a local minimum; the search below
  // also samples the whole box.
  if (!across) return KelCgSrfDistPt(surface, point, eps, uv, distance, start, foot);
  if (!surface || !surface->is_valid()) return projection_fail(where, "null or invalid surface");
  if (!projection_finite(point.vector()) || !std::isfinite(start.u()) || !std::isfinite(start.v()))
    return projection_fail(where, "non-finite input");
  if (point.out_of_range()) return projection_fail(where, "point outside the model space");
  const KorUVPar lo = surface->uv_min(), hi = surface->uv_max();
  const KorUVVec tol = surface->same_par_tol();
  // One bound serves both directions, because the movement is measured as a single distance in (u,
  // v); the tighter tolerance is taken.
  const double step_tol = std::max(1e-3 * std::min(tol.u(), tol.v()), 1e-15);
  const KorUVPar seed = projection_clamp(start, lo, hi);
  ProjectionSurfaceHit best = projection_surface_newton(*surface, point, k, seed, lo, hi, step_tol);
  double sample_best = -1.0;
  KorUVPar sample_uv = lo;
  for (int j = 0; j < kProjectionSurfaceGrid; ++j)
    for (int i = 0; i < kProjectionSurfaceGrid; ++i) {
      const KorUVPar s(lo.u() + (hi.u() - lo.u()) * i / (kProjectionSurfaceGrid - 1),
                       lo.v() + (hi.v() - lo.v()) * j / (kProjectionSurfaceGrid - 1));
      const double d2 = projection_surface_d2(*surface, point, k, s);
      if (sample_best < 0.0 || d2 < sample_best) {
        sample_best = d2;
        sample_uv = s;
      }
    }
  // Only the single best sample is refined, besides the seed, unlike the curve search with one
  // refinement per piece.
  const ProjectionSurfaceHit hit = projection_surface_newton(*surface, point, k, sample_uv, lo, hi, step_tol);
  const double tie = 1e-24 + 1e-12 * best.d2;
  if (hit.d2 < best.d2 - tie || (std::fabs(hit.d2 - best.d2) <= tie && hit.uv.distance(seed) < best.uv.distance(seed)))
    best = hit;
  if (!std::isfinite(best.uv.u()) || !std::isfinite(best.uv.v()) || !std::isfinite(best.d2))
    return projection_fail(where, "no answer at a finite distance");
  uv = best.uv;
  distance = std::sqrt(best.d2);
  // The foot is the surface point itself, so its distance to the given point can exceed the
  // returned one by the part along k.
  if (foot) *foot = surface->position(uv);
  return KorResult();
}
