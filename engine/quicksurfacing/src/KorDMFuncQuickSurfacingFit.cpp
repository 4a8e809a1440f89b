// Quick surfacing: splitting a polyline at a fraction of its chord length,
// refining it against its target geometry (a curve, or the modifier's
// projection objects) by projected midpoints, and fitting a Bezier or
// B-spline curve to a parameterised polyline.
#include <algorithm>
#include <deque>
#include <utility>

#include "KorAssert.h"
#include "KorCgControlPointCurve.h"
#include "KorCgCurve.h"
#include "KorCgSplineCurve.h"
#include "KorDMFastOps.h"
#include "KorDMFuncQuickSurfacing.h"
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
                                                          KorDMObject*& object, KorSbBSpline*& basis, bool smooth) {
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
  for (std::size_t k = 1; k + 1 < m; ++k) {
    if (n_pars < 2) {
      targets[k] = n == 0 ? Kor3dPoint(0, 0, 0) : points[0];
      continue;
    }
    const double u = reverse ? 1.0 - us[k] : us[k];
    std::size_t j = 1;
    while (j < n_pars - 1 && !(u <= params[j])) ++j;
    const double span = params[j] - params[j - 1];
    double w = span != 0.0 ? (u - params[j - 1]) / span : 0.0;
    if (w < 0.0) {
      qrt_soft_assertion(kAssertSource, kAtQsFitWeightBelow);
      w = 0.0;
    } else if (w > 1.0) {
      qrt_soft_assertion(kAssertSource, kAtQsFitWeightAbove);
      w = 1.0;
    }
    targets[k] = points[j] * w + points[j - 1] * (1.0 - w);
  }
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
  const double no_smoothing = 0.0;
  if (fit_done && n_cp > 2)
    fit_done = approx_.curve(fitted, us, samples, smooth ? &smoothing_factor() : &no_smoothing, nullptr, 1, 1);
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
