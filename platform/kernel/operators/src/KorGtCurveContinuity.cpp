// Curve-end alignment, the curvature-curve tangent and curve-jet deviations.
#include "KorGtCurveContinuity.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "KorBrCurveUpdate.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgControlPointCurve.h"
#include "KorCgJets.h"
#include "KorCgPolygon.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Relative agreement demanded of an aligned end (and of the kept end) when
// the result is checked by evaluation; scaled by the size of the values.
constexpr double kCheckTolerance = 1e-7;
// Highest degree a Bezier curve is raised to for room at both ends.
constexpr int kMaxBezierDegree = 25;

bool continuity_finite(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}
bool continuity_finite(const Kor3dPoint& p) {
  return continuity_finite(p.vector());
}

bool jet_finite(const KorCgCurveJet& jet, int degree) {
  if (!continuity_finite(jet.position())) return false;
  for (int k = 1; k <= degree; ++k)
    if (!continuity_finite(jet.derivative(k))) return false;
  return true;
}

Kor3dVector jet_value(const KorCgCurveJet& jet, int k) {
  return k == 0 ? jet.position().vector() : jet.derivative(k);
}

KorEvalLimit limit_of(int end) {
  return end == 1 ? KorEvalFromRight : KorEvalFromLeft;
}

double param_of(const KorCgCurve& curve, int end) {
  return end == 1 ? curve.start_param() : curve.end_param();
}

// Whether the curve's jet at `end` equals `target` up to degree `degree`.
bool jet_matches(const KorCgCurve& curve, int end, const KorCgCurveJet& target, int degree) {
  KorCgCurveJet jet;
  curve.evaluate_jet(param_of(curve, end), limit_of(end), jet, 3);
  for (int k = 0; k <= degree; ++k) {
    const Kor3dVector a = jet_value(jet, k);
    const Kor3dVector b = jet_value(target, k);
    const double scale = 1.0 + std::max(a.length(), b.length());
    if (!((a - b).length() <= kCheckTolerance * scale)) return false;
  }
  return true;
}

// Adds control points (knots or degree) until `needed` of them exist. A
// spline's knot goes into the middle of its longest span, among equally long
// ones the one nearest the aligned end, so that the kept end's control points
// (and weights) stay as they were.
KorResult make_room(KorCgControlPointCurve& curve, std::size_t needed, int end) {
  if (auto* spline = dynamic_cast<KorCgSplineCurve*>(&curve)) {
    while (spline->n_control_points() < needed) {
      const auto& bps = spline->basis().bp_values();
      std::size_t longest = 0;
      for (std::size_t i = 1; i + 1 < bps.size(); ++i) {
        const double length = bps[i + 1] - bps[i], best = bps[longest + 1] - bps[longest];
        if (length > best || (end == 2 && length == best)) longest = i;
      }
      KorResult result = spline->insert_bp(0.5 * (bps[longest] + bps[longest + 1]), 1);
      if (!result.ok()) return result;
    }
    return KorResult::success();
  }
  while (curve.n_control_points() < needed) {
    if (curve.degree() >= kMaxBezierDegree) return KorResult::failure("no room to align the curve end");
    KorResult result = curve.change_degree(curve.degree() + 1);
    if (!result.ok()) return result;
  }
  return KorResult::success();
}

// Aligns a control-point curve in place (the caller works on a copy).
KorResult align_control_points(KorCgControlPointCurve& curve, const KorCgCurveJet& jet, int end, int count) {
  if (curve.periodic()) return KorResult::failure("periodic curves are not aligned at an end");
  const int degree = jet.jet_degree();
  if (curve.degree() < degree) {
    KorResult result = curve.change_degree(degree);
    if (!result.ok()) return result;
  }
  const std::size_t moved = static_cast<std::size_t>(degree) + 1;
  KorResult room = make_room(curve, moved + static_cast<std::size_t>(count), end);
  if (!room.ok()) return room;
  const std::size_t n = curve.n_control_points();
  KorArray<Kor3dPoint> points;
  curve.get_control_points(points);
  auto index = [&](std::size_t j) { return end == 1 ? j : n - 1 - j; };
  const double t = param_of(curve, end);
  const KorEvalLimit limit = limit_of(end);

  // The curve is linear in its control points (weights fixed): the jet is
  // the part of the fixed points plus the basis derivatives of the moved ones
  // times their points. Both parts are taken from the curve's own evaluation.
  std::unique_ptr<KorCgControlPointCurve> probe(static_cast<KorCgControlPointCurve*>(curve.clone()));
  for (std::size_t j = 0; j < moved; ++j) probe->set_control_point(index(j), Kor3dPoint(0.0, 0.0, 0.0));
  KorCgCurveJet rest;
  probe->evaluate_jet(t, limit, rest, 3);
  Eigen::MatrixXd a(static_cast<Eigen::Index>(moved), static_cast<Eigen::Index>(moved));
  for (std::size_t j = 0; j < moved; ++j) {
    for (std::size_t i = 0; i < n; ++i) probe->set_control_point(i, Kor3dPoint(0.0, 0.0, 0.0));
    probe->set_control_point(index(j), Kor3dPoint(1.0, 0.0, 0.0));
    KorCgCurveJet unit;
    probe->evaluate_jet(t, limit, unit, 3);
    for (int k = 0; k <= degree; ++k) a(k, static_cast<Eigen::Index>(j)) = jet_value(unit, k).x();
  }
  Eigen::MatrixXd rhs(static_cast<Eigen::Index>(moved), 3);
  for (int k = 0; k <= degree; ++k) {
    const Kor3dVector r = jet_value(jet, k) - jet_value(rest, k);
    rhs(k, 0) = r.x();
    rhs(k, 1) = r.y();
    rhs(k, 2) = r.z();
  }
  Eigen::FullPivLU<Eigen::MatrixXd> lu(a);
  if (lu.rank() < static_cast<Eigen::Index>(moved)) return KorResult::failure("singular end system");
  const Eigen::MatrixXd x = lu.solve(rhs);
  for (std::size_t j = 0; j < moved; ++j) {
    const auto row = static_cast<Eigen::Index>(j);
    const Kor3dPoint p(x(row, 0), x(row, 1), x(row, 2));
    if (!continuity_finite(p) || p.out_of_range())
      return KorResult::failure("aligned control point outside model space");
    KorResult result = curve.set_control_point(index(j), p);
    if (!result.ok()) return result;
  }
  return KorResult::success();
}

KorResult align_polygon(KorCgPolygon& polygon, const KorCgCurveJet& jet, int end, int count) {
  const std::size_t n = polygon.n_points();
  const std::size_t moved = jet.jet_degree() >= 1 ? 2 : 1;
  const std::size_t kept = static_cast<std::size_t>(std::min(count, 2));
  if (moved + kept > n) return KorResult::failure("polygon too short to align its end");
  const std::size_t first = end == 1 ? 0 : n - 1;
  const Kor3dPoint p = jet.position();
  if (p.out_of_range()) return KorResult::failure("aligned point outside model space");
  KorArray<Kor3dPoint> points = polygon.points();
  points[first] = p;
  if (moved == 2) {
    // Parameters are point indices: one segment spans a parameter step of 1.
    const Kor3dPoint q = end == 1 ? p + jet.d1() : p - jet.d1();
    if (jet.d1().geom_zero()) return KorResult::failure("a zero derivative collapses the end segment");
    if (q.out_of_range()) return KorResult::failure("aligned point outside model space");
    points[end == 1 ? 1 : n - 2] = q;
  }
  return polygon.set_points(points);
}

KorResult align_on_copy(KorCgCurve& curve, const KorCgCurveJet& jet, int end, int count) {
  if (auto* polygon = dynamic_cast<KorCgPolygon*>(&curve)) return align_polygon(*polygon, jet, end, count);
  if (auto* surface_curve = KorBrSurfaceCurve::cast(&curve)) {
    std::unique_ptr<KorCgCurve> uv(surface_curve->uv_curve().clone());
    KorCgCurveJet planar(jet);
    planar.set_position(Kor3dPoint(jet.position().x(), jet.position().y(), 0.0));
    for (int k = 1; k <= 3; ++k) {
      const Kor3dVector d = jet.derivative(k);
      planar.set_derivative(k, Kor3dVector(d.x(), d.y(), 0.0));
    }
    KorResult result = align_on_copy(*uv, planar, end, count);
    if (!result.ok()) return result;
    std::unique_ptr<KorBrSurfaceCurve> replacement;
    if (auto* bezier = dynamic_cast<KorCgBezierCurve*>(uv.get()))
      replacement = std::make_unique<KorBrBezSurfaceCurve>(
          surface_curve->surface_ref(), *bezier, KorBrSrfCrvIsoUndefined, surface_curve->natural_boundary_flag());
    else if (auto* spline = dynamic_cast<KorCgSplineCurve*>(uv.get()))
      replacement = std::make_unique<KorBrSplSurfaceCurve>(
          surface_curve->surface_ref(), *spline, KorBrSrfCrvIsoUndefined, surface_curve->natural_boundary_flag());
    if (!replacement || replacement->n_control_points() == 0) return KorResult::failure("uv curve not rebuilt");
    return surface_curve->take_definition(*replacement);
  }
  if (auto* control = dynamic_cast<KorCgControlPointCurve*>(&curve))
    return align_control_points(*control, jet, end, count);
  return KorResult::failure("curve kind without control points");
}

}  // namespace

KorResult KorGt_align_curve_end(KorCgCurve* curve, const KorCgCurveJet& jet, int end, int count, int type) {
  if (!curve || !curve->is_valid()) return KorResult::failure("no usable curve");
  if (end != 1 && end != 2) return KorResult::failure("end must be 1 (start) or 2 (end)");
  if (count < 0 || count > 4) return KorResult::failure("count outside 0..4");
  if (type != 2) return KorResult::failure("continuity type not served");
  const int degree = jet.jet_degree();
  if (!jet_finite(jet, degree)) return KorResult::failure("jet not continuity_finite");
  std::unique_ptr<KorCgCurve> work(curve->clone());
  KorResult result = align_on_copy(*work, jet, end, count);
  if (!result.ok()) return result;
  // The result is checked by evaluation: a polygon only carries its first
  // derivative, a surface curve's jet lives in uv.
  if (!KorBrSurfaceCurve::cast(work.get())) {
    const bool polygon = dynamic_cast<KorCgPolygon*>(work.get()) != nullptr;
    if (!polygon && !jet_matches(*work, end, jet, degree)) return KorResult::failure("aligned end misses the jet");
    KorCgCurveJet kept;
    const int other = end == 1 ? 2 : 1;
    curve->evaluate_jet(param_of(*curve, other), limit_of(other), kept, 3);
    if (!polygon && count > 0 && !jet_matches(*work, other, kept, std::min(count, 4) - 1))
      return KorResult::failure("the other end was not kept");
  }
  return update_qrt_curve_from_qrt_curve(curve, work.get(), false);
}

bool KorGt_curvature_curve_tangent(const KorCgCurveJet& jet, Kor3dVector& tangent) {
  tangent = Kor3dVector();
  if (jet.jet_degree() < 3 || !jet_finite(jet, 3)) return false;
  const Kor3dVector& a = jet.d1();
  const Kor3dVector& b = jet.d2();
  const Kor3dVector& c = jet.d3();
  const double aa = a % a;
  if (!(aa > 0.0) || a.geom_zero()) return false;
  const double ab = a % b;
  // N = (a x b) x a = b |a|^2 - a (a.b), s = |a|^4; K = N / s; dK/ds = (dK/dt) / |a|.
  const Kor3dVector n = b * aa - a * ab;
  const Kor3dVector dn = c * aa + b * ab - a * ((b % b) + (a % c));
  const double s = aa * aa;
  const double ds = 4.0 * aa * ab;
  const Kor3dVector dk = (dn * s - n * ds) * (1.0 / (s * s * std::sqrt(aa)));
  if (!continuity_finite(dk)) return false;
  tangent = dk;
  return true;
}

double KorGt_G0_deviation(const KorCgCurveJet& jet1, const KorCgCurveJet& jet2, const Kor3dVector* offset) {
  if (!continuity_finite(jet1.position()) || !continuity_finite(jet2.position()) ||
      (offset && !continuity_finite(*offset)))
    return kInfinity;
  Kor3dPoint p1 = jet1.position();
  if (offset) p1 = p1 + *offset;
  return p1.distance(jet2.position());
}

double KorGt_G1_deviation(const Kor3dVector& direction1, const Kor3dVector& direction2) {
  if (!continuity_finite(direction1) || !continuity_finite(direction2)) return kInfinity;
  if (direction1.geom_zero() || direction2.geom_zero()) return M_PI / 2.0;
  return direction1.angle(direction2);
}

double KorGt_G1_deviation(const KorCgCurveJet& jet1, const KorCgCurveJet& jet2, double required_angle) {
  if (!std::isfinite(required_angle)) return kInfinity;
  const double angle = KorGt_G1_deviation(jet1.d1(), jet2.d1());
  if (!std::isfinite(angle)) return angle;
  return std::min(std::fabs(angle - required_angle), std::fabs(M_PI - angle - required_angle));
}

double KorGt_G2_deviation(const KorCgCurveJet& jet1, const KorCgCurveJet& jet2, int type) {
  if (type != 0 || !jet_finite(jet1, 2) || !jet_finite(jet2, 2)) return kInfinity;
  const Kor3dVector k1 = jet1.curvature_vector();
  const Kor3dVector k2 = jet2.curvature_vector();
  const double sum = k1.length() + k2.length();
  if (!(sum > 0.0)) return 0.0;
  const double deviation = (k1 - k2).length() / sum;
  return std::isfinite(deviation) ? deviation : kInfinity;
}

double KorGt_G3_deviation(const KorCgCurveJet& jet1, const KorCgCurveJet& jet2, int type) {
  if (type != 0 || !jet_finite(jet1, 3) || !jet_finite(jet2, 3)) return kInfinity;
  Kor3dVector c1, c2;
  KorCgCurveJet j1(jet1), j2(jet2);
  j1.set_jet_degree(3);
  j2.set_jet_degree(3);
  const bool has1 = KorGt_curvature_curve_tangent(j1, c1) && !c1.geom_zero(1e-12);
  const bool has2 = KorGt_curvature_curve_tangent(j2, c2) && !c2.geom_zero(1e-12);
  if (!has1 && !has2) return 0.0;
  if (!has1 || !has2) return M_PI / 2.0;
  const double angle = c1.angle(c2);
  return std::min(angle, M_PI - angle);
}
