// Quick surfacing: splitting a polyline at a fraction of its chord length,
// refining it against its target geometry (a curve, or the modifier's
// projection objects) by projected midpoints, and fitting a Bezier or
// B-spline curve to a parameterised polyline.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

#include "KorAssert.h"
#include "KorCgControlPointCurve.h"
#include "KorCgCurve.h"
#include "KorCgSplineCurve.h"
#include "KorDMFastOps.h"
#include "KorDMFuncQuickSurfacing.h"
#include "KorDMFuncQuickSurfacingInternal.h"
#include "KorDMGeometry.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMProjBase.h"
#include "KorSb.h"
#include "KorSbQrtBSpline.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtQsRefineProjection = 4236;
constexpr int kAtQsFitTooFewPoints = 4397;
constexpr int kAtQsFitWeightBelow = 4421;
constexpr int kAtQsFitWeightAbove = 4427;
constexpr int kAtQsFitFailed = 4441;

// A gap is halved at most twice.
constexpr int kQsRefineLevels = 3;
// The smoothing weight of a network curve is halved at most this often
// before the curve is taken without smoothing.
constexpr int kQsShiftHalvings = 12;
// A fit without smoothing keeps this fraction of it: too little to move the
// curve, enough to settle control points that the samples alone leave open
// (a curve of more control points than the samples determine).
constexpr double kQsSmoothingTrace = 1e-6;
// Projection steps that find the foot of a point on a curve.
constexpr int kQsFootSteps = 3;
// Gauss-Newton rounds that refine a fit at the points' own parameters.
constexpr int kQsFitNewtonRounds = 12;
// A refinement step is damped by this share of the system's diagonal at
// first; a step that does not bring the curve nearer raises the damping.
constexpr double kQsFitNewtonDamping = 1e-9;
// The root-mean-square distance of the points (relative to the curve's
// size) below which the fit is taken as it is: far below any position
// tolerance, and the rounds that would polish it further are saved.
constexpr double kQsFitNewtonSlack = 1e-7;
// A round that takes off less than this share of the points' summed
// squared distances ends the refinement (the fit has settled).
constexpr double kQsFitNewtonSettled = 0.05;
// Projection steps that take a point's linearised parameter to its foot on
// the moved curve.
constexpr int kQsFitNewtonFootSteps = 1;
// A step is damped more at most this many times before the refinement ends.
constexpr int kQsFitNewtonRetries = 2;

// The parameter of a fitted curve at a fraction of its range (the
// fits run over their polyline's chord-length parameters).
double qsf_par(const KorCgCurve& curve, double fraction) {
  return curve.start_param() + (curve.end_param() - curve.start_param()) * fraction;
}

// The parameter of the point of the curve nearest to p, searched from t by
// a few projection steps inside the curve's range.
double qsf_foot(const KorCgCurve& curve, const Kor3dPoint& p, double t, int steps = kQsFootSteps) {
  const double lo = curve.start_param(), hi = curve.end_param();
  for (int step = 0; step < steps; ++step) {
    const Kor3dVector d = curve.derivative(t, 1);
    const double length2 = d.sq_length();
    if (!(length2 > 0.0)) break;
    const double next = std::clamp(t + ((p - curve.position(t)) % d) / length2, lo, hi);
    if (!std::isfinite(next)) break;
    t = next;
  }
  return t;
}

// The values of the curve's basis functions at t, one per control point.
void qsf_basis_values(const KorCgControlPointCurve& curve, double t, std::vector<double>& values) {
  const KorSbQrtBSpline& basis = curve.basis();
  const int p = basis.degree();
  values.assign(curve.n_control_points(), 0.0);
  double local[KORSB_MAX_DEGREE + 1];
  const double at = basis.map_param(t, KorEvalFromRight);
  const std::size_t span = basis.span(at, KorEvalFromRight);
  basis.basis(span, at, local);
  for (int j = 0; j <= p; ++j) {
    const std::size_t index = basis.coeff_index(span - p + static_cast<std::size_t>(j));
    if (index < values.size()) values[index] += local[j];
  }
}

// Refines a curve fitted to points (in the curve's direction, with its end
// control points on the first and last of them) so that it passes as near
// to every point as its degree allows, wherever along it the point falls:
// the inner control points move by damped Gauss-Newton steps on the points'
// distances across the curve (their parts along it are left to the
// parameters), and every point's parameter then follows to its foot on the
// moved curve. `fractions` gives the starting parameters as fractions of
// the curve's range. A step that does not bring the points nearer is taken
// back and damped more; the curve never ends farther from them than it was.
void qsf_refine_at_feet(KorCgControlPointCurve& curve, const KorArray<Kor3dPoint>& points,
                        const KorArray<double>& fractions) {
  const std::size_t n_cp = curve.n_control_points();
  const std::size_t n = points.size();
  if (n_cp < 3 || n < 3 || fractions.size() != n || curve.is_rational()) return;
  const std::size_t n_free = n_cp - 2, size = 3 * n_free;
  const double lo = curve.start_param(), hi = curve.end_param();
  KorArray<double> t;
  for (std::size_t j = 0; j < n; ++j) t.append(qsf_foot(curve, points[j], qsf_par(curve, fractions[j])));
  t.first() = lo;
  t.last() = hi;
  auto squared = [&](const KorArray<double>& at) {
    double sum = 0.0;
    for (std::size_t j = 0; j < n; ++j) sum += curve.position(at[j]).sq_distance(points[j]);
    return sum;
  };
  double extent = 0.0;
  for (const Kor3dPoint& p : points) extent = std::fmax(extent, p.distance(points[0]));
  double error = squared(t);
  if (!std::isfinite(error)) return;
  double damping = kQsFitNewtonDamping;
  std::vector<double> values;
  std::vector<double> a(size * size), b(size);
  for (int round = 0; round < kQsFitNewtonRounds; ++round) {
    if (!(error > kQsFitNewtonSlack * kQsFitNewtonSlack * extent * extent * static_cast<double>(n))) break;
    std::fill(a.begin(), a.end(), 0.0);
    std::fill(b.begin(), b.end(), 0.0);
    KorArray<Kor3dVector> residuals, tangents;
    KorArray<std::vector<double>> rows;
    for (std::size_t j = 0; j < n; ++j) {
      Kor3dPoint at;
      Kor3dVector d;
      curve.evaluate(t[j], KorEvalFromRight, &at, &d);
      const Kor3dVector r = at - points[j];
      residuals.append(r);
      tangents.append(d);
      qsf_basis_values(curve, t[j], values);
      rows.append(values);
      const double length2 = d.sq_length();
      // The part of the residual across the curve, and the projection
      // that takes a vector there.
      double q[3][3];
      for (int c = 0; c < 3; ++c)
        for (int e = 0; e < 3; ++e)
          q[c][e] = (c == e ? 1.0 : 0.0) -
                    (length2 > 0.0 ? d[static_cast<std::size_t>(c)] * d[static_cast<std::size_t>(e)] / length2 : 0.0);
      double qr[3];
      for (int c = 0; c < 3; ++c) qr[c] = q[c][0] * r.x() + q[c][1] * r.y() + q[c][2] * r.z();
      for (std::size_t x = 0; x < n_free; ++x) {
        const double bx = values[x + 1];
        if (bx == 0.0) continue;
        for (int c = 0; c < 3; ++c) b[3 * x + c] -= bx * qr[c];
        for (std::size_t y = 0; y < n_free; ++y) {
          const double by = values[y + 1];
          if (by == 0.0) continue;
          for (int c = 0; c < 3; ++c)
            for (int e = 0; e < 3; ++e) a[(3 * x + c) * size + 3 * y + e] += bx * by * q[c][e];
        }
      }
    }
    double diagonal = 0.0;
    for (std::size_t k = 0; k < size; ++k) diagonal = std::fmax(diagonal, a[k * size + k]);
    KorArray<Kor3dPoint> kept;
    curve.get_control_points(kept);
    bool taken = false;
    bool settled = false;
    for (int attempt = 0; !taken && attempt <= kQsFitNewtonRetries; ++attempt) {
      std::vector<double> system = a, step = b;
      for (std::size_t k = 0; k < size; ++k) system[k * size + k] += damping * diagonal;
      if (!qs_solve_dense(system, step, size)) {
        damping *= 100.0;
        continue;
      }
      for (std::size_t x = 0; x < n_free; ++x)
        curve.set_control_point(x + 1, kept[x + 1] + Kor3dVector(step[3 * x], step[3 * x + 1], step[3 * x + 2]));
      // Each point's parameter moves by the linearised slide along the
      // curve, then to its foot.
      KorArray<double> moved = t;
      for (std::size_t j = 1; j + 1 < n; ++j) {
        Kor3dVector shift = residuals[j];
        for (std::size_t x = 0; x < n_free; ++x)
          shift = shift + Kor3dVector(step[3 * x], step[3 * x + 1], step[3 * x + 2]) * rows[j][x + 1];
        const double length2 = tangents[j].sq_length();
        const double guess = length2 > 0.0 ? std::clamp(t[j] - (shift % tangents[j]) / length2, lo, hi) : t[j];
        moved[j] = qsf_foot(curve, points[j], std::isfinite(guess) ? guess : t[j], kQsFitNewtonFootSteps);
      }
      const double next = squared(moved);
      if (next < error) {
        settled = next > (1.0 - kQsFitNewtonSettled) * error;
        t = moved;
        error = next;
        damping = std::fmax(damping * 0.1, kQsFitNewtonDamping);
        taken = true;
      } else {
        for (std::size_t x = 0; x < n_free; ++x) curve.set_control_point(x + 1, kept[x + 1]);
        damping *= 100.0;
      }
    }
    if (!taken || settled) break;
  }
}

const KorCgCurve* qsf_curve(const KorDMObject* object) {
  const auto* curve = object ? dynamic_cast<const KorCgCurve*>(object->get_working_entity()) : nullptr;
  return curve && curve->is_valid() ? curve : nullptr;
}

}  // namespace

void KorDMFuncQuickSurfacing::split_point_set(KorArray<Kor3dPoint>& points, KorArray<Kor3dPoint>& tail,
                                              double fraction) {
  const std::size_t n = points.size();
  if (n == 0) return;
  KorArray<double> s(n, 0.0);
  for (std::size_t i = 1; i < n; ++i) s[i] = s[i - 1] + points[i - 1].distance(points[i]);
  if (s[n - 1] != 0.0)
    for (double& value : s) value /= s[n - 1];
  std::size_t i = 1;
  while (i < n && !(fraction < s[i])) ++i;
  if (i >= n) return;
  const double span = s[i] - s[i - 1];
  const double t = span != 0.0 ? (fraction - s[i - 1]) / span : 0.0;
  const Kor3dPoint q = points[i] * t + points[i - 1] * (1.0 - t);
  tail.resize(0);
  tail.append(q);
  for (std::size_t k = i; k < n; ++k) tail.append(points[k]);
  points[i] = q;
  points.resize(i + 1);
}

void KorDMFuncQuickSurfacing::refine_point_set(KorArray<Kor3dPoint>& points, const KorCgCurve* curve) {
  KorDMObject* target = nullptr;
  KorDMFastOps* search = nullptr;
  const KorDMModify* modifier = get_modifier();
  if (curve) {
    KorCgEntity* entity = curve->clone();
    target = new KorDMObject(entity, nullptr);
    search = new KorDMFastOps(false, true);
    search->add_object(target, 3);
  } else {
    const KorScHashMap<KorDMObject*, void*>* targets = modifier ? modifier->get_objects(3) : nullptr;
    if (!proj_base_ || !modifier || !targets || targets->empty()) return;
    for (Kor3dPoint& point : points) {
      Kor3dPoint projected;
      if (proj_base_->project_point(point, projected))
        point = projected;
      else
        qrt_soft_assertion(kAssertSource, kAtQsRefineProjection);
    }
  }
  auto project = [&](const Kor3dPoint& m, Kor3dPoint& r) {
    if (search) {
      KorResult result;
      KorDMGeometry* object = nullptr;
      KorDMPar* par = nullptr;
      Kor3dVector offset;
      search->find_closest_point(m, result, object, par, offset, 0, nullptr, nullptr);
      delete par;
      if (result.failed() || !object) return false;
      r = m + offset;
      return true;
    }
    return proj_base_->project_point(m, r);
  };

  std::deque<std::pair<Kor3dPoint, int>> queue;
  for (const Kor3dPoint& point : points) queue.emplace_back(point, 0);
  points.resize(0);
  while (!queue.empty()) {
    const std::pair<Kor3dPoint, int> a = queue.front();
    queue.pop_front();
    points.append(a.first);
    while (!queue.empty()) {
      const std::pair<Kor3dPoint, int>& b = queue.front();
      const int level = std::max(a.second, b.second) + 1;
      if (level >= kQsRefineLevels) break;
      const Kor3dPoint m = b.first * 0.5 + a.first * 0.5;
      Kor3dPoint r;
      if (!project(m, r) || r.distance(m) <= refine_tolerance_) break;
      queue.emplace_front(r, level);
    }
  }

  if (target) {
    delete search;
    // The object holds a copy of the caller's curve, which ends with it.
    target->delete_object(false);
  }
}

void KorDMFuncQuickSurfacing::compute_approximating_curve(const KorArray<Kor3dPoint>& points,
                                                          const KorArray<double>& params, bool reverse,
                                                          KorDMObject*& object, KorSbBSpline*& basis, bool smooth,
                                                          bool own_parameters) {
  fit_approximating_curve(points, params, reverse, object, basis,
                          smoothing_factor() * (smooth ? 1.0 : kQsSmoothingTrace), own_parameters);
}

void KorDMFuncQuickSurfacing::fit_approximating_curve(const KorArray<Kor3dPoint>& points,
                                                      const KorArray<double>& params, bool reverse,
                                                      KorDMObject*& object, KorSbBSpline*& basis, double weight,
                                                      bool own_parameters) {
  // set_parameter keeps the order within 2 .. the kernel's largest order and
  // the segments at 1 or more; the clamps here only guard the fit itself.
  const int n_control = std::clamp(order(), 2, KorSb::max_degree() + 1);
  const int n_segments = std::max(segments(), 1);
  KorCgEntity* curve = nullptr;
  if (rep_type() == 1) {
    curve = new KorCgBezierCurve(KorArray<Kor3dPoint>(static_cast<std::size_t>(n_control), Kor3dPoint(0, 0, 0)));
  } else {
    if (!basis) {
      KorArray<double> breakpoints;
      KorArray<int> multiplicities;
      for (int k = 0; k <= n_segments; ++k) {
        breakpoints.append(k == n_segments ? 1.0 : static_cast<double>(k) / n_segments);
        multiplicities.append(k == 0 || k == n_segments ? n_control : 1);
      }
      basis = new KorSbQrtBSpline(n_control - 1, breakpoints, multiplicities);
    }
    curve = new KorCgSplineCurve(
        *basis, KorArray<Kor3dPoint>(static_cast<std::size_t>(n_segments - 1 + n_control), Kor3dPoint(0, 0, 0)));
  }
  object = new KorDMObject(curve, nullptr);
  const std::size_t n = points.size();
  if (n < 2) qrt_soft_assertion(kAssertSource, kAtQsFitTooFewPoints);
  if (n > 0 && params.size() < n) qrt_soft_assertion(kAssertSource, kAtQsFitTooFewPoints);

  KorDMDiscretization* discretization = object->get_discretization_for_mod(1);
  if (!discretization || discretization->points().empty()) {
    qrt_soft_assertion(kAssertSource, kAtQsFitFailed);
    object->delete_object(false);
    object = nullptr;
    return;
  }
  KorArray<Kor3dPoint>& targets = discretization->points();
  const std::size_t m = targets.size();
  KorArray<double> us;
  for (std::size_t k = 0; k < m; ++k) us.append(discretization->param(k));
  const Kor3dPoint first = n == 0 ? Kor3dPoint(0, 0, 0) : (reverse ? points[n - 1] : points[0]);
  const Kor3dPoint last = n == 0 ? Kor3dPoint(0, 0, 0) : (reverse ? points[0] : points[n - 1]);
  targets[0] = first;
  targets[m - 1] = last;
  // The parameters are read only where points exist to go with them.
  const std::size_t n_pars = std::min(n, params.size());
  // The polyline at the curve's samples, each read at its parameter.
  auto fill_targets = [&](const KorArray<double>& pars_in) {
    for (std::size_t k = 1; k + 1 < m; ++k) {
      if (n_pars < 2) {
        targets[k] = n == 0 ? Kor3dPoint(0, 0, 0) : points[0];
        continue;
      }
      const double u = reverse ? 1.0 - us[k] : us[k];
      std::size_t j = 1;
      while (j < n_pars - 1 && !(u <= pars_in[j])) ++j;
      const double span = pars_in[j] - pars_in[j - 1];
      double w = span != 0.0 ? (u - pars_in[j - 1]) / span : 0.0;
      if (w < 0.0) {
        qrt_soft_assertion(kAssertSource, kAtQsFitWeightBelow);
        w = 0.0;
      } else if (w > 1.0) {
        qrt_soft_assertion(kAssertSource, kAtQsFitWeightAbove);
        w = 1.0;
      }
      targets[k] = points[j] * w + points[j - 1] * (1.0 - w);
    }
  };
  fill_targets(params);
  const KorArray<Kor3dPoint> samples = targets;
  auto* fitted = dynamic_cast<KorCgControlPointCurve*>(object->get_working_entity());
  // The curve ends where its polyline ends. A plain least-squares fit (the
  // more so with smoothing) pulls the ends off the points, and the curves
  // fitted to the pieces that meet at a corner would then each end somewhere
  // else: the Coons net of a surface would no longer have its boundary curves
  // as border rows, and two surfaces sharing an inner line would leave the
  // corner with different edges. With both end control points in place the
  // fit holds them (a curve of two control points is the chord itself).
  const std::size_t n_cp = fitted ? fitted->n_control_points() : 0;
  bool fit_done =
      fitted && n_cp >= 2 && fitted->set_control_point(0, first).ok() && fitted->set_control_point(n_cp - 1, last).ok();
  if (fit_done && n_cp > 2) fit_done = approx_.curve(fitted, us, samples, &weight, nullptr, 1, 1);
  if (fit_done && own_parameters && n_cp > 2 && n_pars >= 3) {
    // The polyline's parameters (chord lengths) are not the curve's own: a
    // curve that bends or changes speed along the polyline is fitted with
    // its samples pulled along it, and the fit misses the polyline across by
    // more than its degree needs. Reading the parameters off the fitted
    // curve and fitting again converges only by a few hundredths a round
    // (the points slide along the curve as fast as it moves): the fit is
    // refined instead by Gauss-Newton steps that move the control points
    // against the points' distances across the curve, each point's
    // parameter following its foot.
    KorArray<Kor3dPoint> ordered;
    KorArray<double> feet;
    for (std::size_t j = 0; j < n_pars; ++j) {
      const std::size_t k = reverse ? n_pars - 1 - j : j;
      ordered.append(points[k]);
      feet.append(reverse ? 1.0 - params[k] : params[k]);
    }
    qsf_refine_at_feet(*fitted, ordered, feet);
  }
  if (!fit_done) {
    // A failed fit would leave every control point at the origin: no curve
    // is handed out (the caller keeps what it had).
    qrt_soft_assertion(kAssertSource, kAtQsFitFailed);
    object->delete_object(false);
    object = nullptr;
    return;
  }
  // The fit changed the entity in place: samples taken before it are stale.
  object->delete_discretization();
}

void KorDMFuncQuickSurfacing::compute_network_shifts(NetworkShifts& shifts, double limit) {
  shifts.by_connection.clear();
  const double weight = smoothing_factor();
  if (!(weight > 0.0) || !std::isfinite(weight)) return;
  for (const Face* face : faces()) {
    if (!face) continue;
    for (const KorArray<Connection*>* side : face->sides) {
      if (!side) continue;
      for (const Connection* c : *side) {
        if (!c || shifts.by_connection.count(c)) continue;
        const KorArray<Kor3dPoint>& points = c->points;
        KorArray<Kor3dVector> shift(points.size(), Kor3dVector(0.0, 0.0, 0.0));
        // A chord keeps its points: smoothing has nothing to even out.
        if (points.size() >= 3) {
          KorArray<double> pars;
          compute_parameters(points, pars);
          KorSbBSpline* basis = nullptr;
          KorDMObject* plain = nullptr;
          fit_approximating_curve(points, pars, false, plain, basis, weight * kQsSmoothingTrace);
          const KorCgCurve* plain_curve = qsf_curve(plain);
          KorArray<Kor3dPoint> base;
          // The smoothed curve may lie as far from the points as `limit`, or
          // as the curve fitted without smoothing where that lies farther.
          double base_off = 0.0;
          if (plain_curve && pars.size() == points.size())
            for (std::size_t k = 0; k < points.size(); ++k) {
              base.append(plain_curve->position(qsf_foot(*plain_curve, points[k], qsf_par(*plain_curve, pars[k]))));
              base_off = std::fmax(base_off, base.last().distance(points[k]));
            }
          const double allowed = std::fmax(limit, base_off);
          double w = weight;
          for (int halving = 0; !base.empty() && halving < kQsShiftHalvings; ++halving) {
            KorDMObject* smoothed = nullptr;
            fit_approximating_curve(points, pars, false, smoothed, basis, w);
            const KorCgCurve* smoothed_curve = qsf_curve(smoothed);
            KorArray<Kor3dVector> trial;
            double largest = smoothed_curve ? 0.0 : INFINITY;
            for (std::size_t k = 0; smoothed_curve && k < base.size(); ++k) {
              const Kor3dPoint foot =
                  smoothed_curve->position(qsf_foot(*smoothed_curve, points[k], qsf_par(*smoothed_curve, pars[k])));
              trial.append(foot - base[k]);
              const double off = foot.distance(points[k]);
              largest = std::isfinite(off) ? std::fmax(largest, off) : INFINITY;
            }
            if (smoothed) smoothed->delete_object(false);
            if (largest <= allowed) {
              // The ends stay on their knots.
              trial.first() = Kor3dVector(0.0, 0.0, 0.0);
              trial.last() = Kor3dVector(0.0, 0.0, 0.0);
              shift = trial;
              break;
            }
            // The curve moves off its points about in proportion to the
            // weight once that is small: the next weight aims below the
            // bound, and at least halves.
            const double excess = largest - allowed;
            const double room = allowed - base_off;
            w *= excess > 0.0 && room > 0.0 ? std::clamp(0.8 * room / (room + excess), 0.05, 0.5) : 0.5;
          }
          if (plain) plain->delete_object(false);
          delete basis;
        }
        shifts.by_connection.emplace(c, shift);
      }
    }
  }
}

KorArray<Kor3dPoint> KorDMFuncQuickSurfacing::shifted_points(const Face& face, const KorArray<Kor3dPoint>& points,
                                                             const NetworkShifts& shifts, bool whole) {
  KorArray<Kor3dPoint> moved = points;
  // The shift at a point of the face's connections (found within a small
  // fraction of the point's size); false when it lies on none.
  // The face's connections that carry shifts, each with the box around its
  // points (a point outside a box does not lie on that connection).
  struct Shifted {
    const Connection* c;
    const KorArray<Kor3dVector>* shift;
    Kor3dPoint lo, hi;
  };
  std::vector<Shifted> lines;
  for (const KorArray<Connection*>* side : face.sides) {
    if (!side) continue;
    for (const Connection* c : *side) {
      const auto found = shifts.by_connection.find(c);
      if (!c || found == shifts.by_connection.end() || found->second.size() != c->points.size() || c->points.empty())
        continue;
      Shifted entry{c, &found->second, c->points.first(), c->points.first()};
      for (const Kor3dPoint& q : c->points) {
        entry.lo =
            Kor3dPoint(std::fmin(entry.lo.x(), q.x()), std::fmin(entry.lo.y(), q.y()), std::fmin(entry.lo.z(), q.z()));
        entry.hi =
            Kor3dPoint(std::fmax(entry.hi.x(), q.x()), std::fmax(entry.hi.y(), q.y()), std::fmax(entry.hi.z(), q.z()));
      }
      lines.push_back(entry);
    }
  }
  auto shift_at = [&lines](const Kor3dPoint& p, Kor3dVector& shift) {
    const double near = 1e-9 * (1.0 + p.vector().length());
    double best = INFINITY;
    for (const Shifted& entry : lines) {
      if (p.x() < entry.lo.x() - near || p.y() < entry.lo.y() - near || p.z() < entry.lo.z() - near ||
          p.x() > entry.hi.x() + near || p.y() > entry.hi.y() + near || p.z() > entry.hi.z() + near)
        continue;
      const KorArray<Kor3dVector>& values = *entry.shift;
      const KorArray<Kor3dPoint>& line = entry.c->points;
      for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const Kor3dVector v = line[i + 1] - line[i];
        const double length2 = v.sq_length();
        double t = length2 > 0.0 ? ((p - line[i]) % v) / length2 : 0.0;
        t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
        const double d = p.distance(line[i] + v * t);
        if (d < best) {
          best = d;
          shift = values[i] * (1.0 - t) + values[i + 1] * t;
        }
      }
    }
    return best <= near;
  };
  const std::size_t n = moved.size();
  if (whole) {
    for (Kor3dPoint& p : moved) {
      Kor3dVector shift;
      if (shift_at(p, shift)) p = p + shift;
    }
    return moved;
  }
  Kor3dVector shift;
  if (n == 0 || !shift_at(moved[0], shift)) return moved;
  for (std::size_t k = 0; k < n; ++k) {
    const double fade = n > 1 ? 1.0 - static_cast<double>(k) / static_cast<double>(n - 1) : 1.0;
    moved[k] = moved[k] + shift * fade;
  }
  return moved;
}

bool qs_solve_dense(std::vector<double>& a, std::vector<double>& b, std::size_t n) {
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t pivot = c;
    for (std::size_t r = c + 1; r < n; ++r)
      if (std::fabs(a[r * n + c]) > std::fabs(a[pivot * n + c])) pivot = r;
    if (!(std::fabs(a[pivot * n + c]) > 0.0)) return false;
    if (pivot != c) {
      for (std::size_t k = 0; k < n; ++k) std::swap(a[c * n + k], a[pivot * n + k]);
      std::swap(b[c], b[pivot]);
    }
    for (std::size_t r = c + 1; r < n; ++r) {
      const double f = a[r * n + c] / a[c * n + c];
      if (f == 0.0) continue;
      for (std::size_t k = c; k < n; ++k) a[r * n + k] -= f * a[c * n + k];
      b[r] -= f * b[c];
    }
  }
  for (std::size_t c = n; c-- > 0;) {
    double sum = b[c];
    for (std::size_t k = c + 1; k < n; ++k) sum -= a[c * n + k] * b[k];
    b[c] = sum / a[c * n + c];
    if (!std::isfinite(b[c])) return false;
  }
  return true;
}
