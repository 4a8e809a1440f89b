// Curve-end alignment, the curvature-curve tangent and curve-jet deviations.
#include "KorGtCurveContinuity.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <typeinfo>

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

// What one alignment asks of one end of the curve: `imposed` orders of
// `jet` (0 none, 1 the point, 2 also the first derivative, ...) set by
// moving the control points nearest that end, and `kept` orders of the
// curve's own jet that stay because the control points carrying them do not
// move.
struct AlignEnd {
  const KorCgCurveJet* jet = nullptr;
  int imposed = 0;
  int kept = 0;
};

// Whether the curve's jet at `end` equals `target` up to degree `degree`;
// with a positive tolerance the values must agree within it, otherwise within
// the relative check tolerance.
bool jet_matches(const KorCgCurve& curve, int end, const KorCgCurveJet& target, int degree, double tolerance) {
  KorCgCurveJet jet;
  curve.evaluate_jet(param_of(curve, end), limit_of(end), jet, 3);
  for (int k = 0; k <= degree; ++k) {
    const Kor3dVector a = jet_value(jet, k);
    const Kor3dVector b = jet_value(target, k);
    const double allowed = tolerance > 0.0 ? tolerance : kCheckTolerance * (1.0 + std::max(a.length(), b.length()));
    if (!((a - b).length() <= allowed)) return false;
  }
  return true;
}

// Adds control points (knots or degree) until `needed` of them exist. A
// spline's knot goes into the middle of its longest span, among equally long
// ones the one nearest `end` (1 or 2), so that the control points (and
// weights) at the other end stay as they were.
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

// Aligns a control-point curve in place (the caller works on a copy). Each
// end's `imposed` control points nearest it move; nothing else does. With
// `keep_structure` the curve may get neither degree nor knots.
KorResult align_control_points(KorCgControlPointCurve& curve, const AlignEnd (&ends)[2], bool keep_structure) {
  if (curve.periodic()) return KorResult::failure("periodic curves are not aligned at an end");
  const int highest = std::max(ends[0].imposed, ends[1].imposed) - 1;
  if (curve.degree() < highest) {
    if (keep_structure) return KorResult::failure("the curve's degree is too low for the jet");
    KorResult result = curve.change_degree(highest);
    if (!result.ok()) return result;
  }
  std::size_t needed = 0;
  for (const AlignEnd& e : ends) needed += static_cast<std::size_t>(e.imposed + e.kept);
  if (keep_structure && curve.n_control_points() < needed)
    return KorResult::failure("the control points of the two ends overlap");
  // Room goes near the end that imposes more, so that a kept end stays as it was.
  KorResult room = make_room(curve, needed, ends[1].imposed > ends[0].imposed ? 2 : 1);
  if (!room.ok()) return room;
  const std::size_t n = curve.n_control_points();
  // Unknowns: the moved control points of the start, then of the end.
  std::size_t count = 0;
  std::size_t index[8];
  for (int e = 0; e < 2; ++e)
    for (int j = 0; j < ends[e].imposed; ++j)
      index[count++] = e == 0 ? static_cast<std::size_t>(j) : n - 1 - static_cast<std::size_t>(j);
  if (count == 0) return KorResult::success();

  // The curve is linear in its control points (weights fixed): each end's
  // jet is the part of the fixed points plus the basis derivatives of the
  // moved ones times their points. Both parts are taken from the curve's own
  // evaluation.
  std::unique_ptr<KorCgControlPointCurve> probe(static_cast<KorCgControlPointCurve*>(curve.clone()));
  for (std::size_t j = 0; j < count; ++j) probe->set_control_point(index[j], Kor3dPoint(0.0, 0.0, 0.0));
  KorCgCurveJet rest[2];
  for (int e = 0; e < 2; ++e) probe->evaluate_jet(param_of(curve, e + 1), limit_of(e + 1), rest[e], 3);
  const auto size = static_cast<Eigen::Index>(count);
  Eigen::MatrixXd a(size, size);
  if (!curve.is_rational() &&
      (typeid(curve) == typeid(KorCgSplineCurve) || typeid(curve) == typeid(KorCgBezierCurve))) {
    // A plain polynomial curve's jet sums the basis derivatives times the control
    // points: the jet of a unit control point with every other one zero is
    // that point's basis derivatives, which are read off directly (the same
    // numbers as the evaluation of such a probe).
    const KorSbQrtBSpline& basis = curve.basis();
    const int p = basis.degree();
    const int nd = std::min(3, p);
    double ders[4 * (KORSB_MAX_DEGREE + 1)];
    Eigen::Index row = 0;
    for (int e = 0; e < 2; ++e) {
      const double t = basis.map_param(param_of(curve, e + 1), limit_of(e + 1));
      const std::size_t span = basis.span(t, limit_of(e + 1));
      basis.basis_derivs(span, t, nd, ders);
      for (int k = 0; k < ends[e].imposed; ++k, ++row)
        for (std::size_t j = 0; j < count; ++j) {
          double value = 0.0;
          if (k <= nd)
            for (int l = 0; l <= p; ++l)
              if (basis.coeff_index(span - static_cast<std::size_t>(p) + static_cast<std::size_t>(l)) == index[j])
                value = ders[k * (p + 1) + l];
          a(row, static_cast<Eigen::Index>(j)) = value;
        }
    }
  } else {
    // One unit control point at a time, every other one zero (after the
    // first the previous unit point alone is set back).
    for (std::size_t i = 0; i < n; ++i) probe->set_control_point(i, Kor3dPoint(0.0, 0.0, 0.0));
    for (std::size_t j = 0; j < count; ++j) {
      if (j > 0) probe->set_control_point(index[j - 1], Kor3dPoint(0.0, 0.0, 0.0));
      probe->set_control_point(index[j], Kor3dPoint(1.0, 0.0, 0.0));
      Eigen::Index row = 0;
      for (int e = 0; e < 2; ++e) {
        KorCgCurveJet unit;
        probe->evaluate_jet(param_of(curve, e + 1), limit_of(e + 1), unit, 3);
        for (int k = 0; k < ends[e].imposed; ++k) a(row++, static_cast<Eigen::Index>(j)) = jet_value(unit, k).x();
      }
    }
  }
  Eigen::MatrixXd rhs(size, 3);
  Eigen::Index row = 0;
  for (int e = 0; e < 2; ++e) {
    for (int k = 0; k < ends[e].imposed; ++k, ++row) {
      const Kor3dVector r = jet_value(*ends[e].jet, k) - jet_value(rest[e], k);
      rhs(row, 0) = r.x();
      rhs(row, 1) = r.y();
      rhs(row, 2) = r.z();
    }
  }
  Eigen::FullPivLU<Eigen::MatrixXd> lu(a);
  if (lu.rank() < size) return KorResult::failure("singular end system");
  const Eigen::MatrixXd x = lu.solve(rhs);
  for (std::size_t j = 0; j < count; ++j) {
    const auto r = static_cast<Eigen::Index>(j);
    const Kor3dPoint p(x(r, 0), x(r, 1), x(r, 2));
    if (!continuity_finite(p) || p.out_of_range())
      return KorResult::failure("aligned control point outside model space");
    KorResult result = curve.set_control_point(index[j], p);
    if (!result.ok()) return result;
  }
  return KorResult::success();
}

// Polygons (parameters are point indices, one segment spans a step of 1)
// carry a point and, from two imposed orders, the next point as the end
// point +- the first derivative.
KorResult align_polygon(KorCgPolygon& polygon, const AlignEnd (&ends)[2]) {
  const std::size_t n = polygon.n_points();
  std::size_t needed = 0;
  for (const AlignEnd& e : ends) needed += static_cast<std::size_t>(std::min(e.imposed, 2) + std::min(e.kept, 2));
  if (needed > n) return KorResult::failure("polygon too short to align its end");
  KorArray<Kor3dPoint> points = polygon.points();
  for (int e = 0; e < 2; ++e) {
    if (ends[e].imposed == 0) continue;
    const KorCgCurveJet& jet = *ends[e].jet;
    const Kor3dPoint p = jet.position();
    if (p.out_of_range()) return KorResult::failure("aligned point outside model space");
    points[e == 0 ? 0 : n - 1] = p;
    if (ends[e].imposed >= 2) {
      if (jet.d1().geom_zero()) return KorResult::failure("a zero derivative collapses the end segment");
      const Kor3dPoint q = e == 0 ? p + jet.d1() : p - jet.d1();
      if (q.out_of_range()) return KorResult::failure("aligned point outside model space");
      points[e == 0 ? 1 : n - 2] = q;
    }
  }
  return polygon.set_points(points);
}

KorResult align_on_copy(KorCgCurve& curve, const AlignEnd (&ends)[2], bool keep_structure) {
  if (auto* polygon = dynamic_cast<KorCgPolygon*>(&curve)) return align_polygon(*polygon, ends);
  if (auto* surface_curve = KorBrSurfaceCurve::cast(&curve)) {
    std::unique_ptr<KorCgCurve> uv(surface_curve->uv_curve().clone());
    KorCgCurveJet planar[2];
    AlignEnd uv_ends[2] = {ends[0], ends[1]};
    for (int e = 0; e < 2; ++e) {
      if (!ends[e].jet) continue;
      const KorCgCurveJet& jet = *ends[e].jet;
      planar[e] = jet;
      planar[e].set_position(Kor3dPoint(jet.position().x(), jet.position().y(), 0.0));
      for (int k = 1; k <= 3; ++k) {
        const Kor3dVector d = jet.derivative(k);
        planar[e].set_derivative(k, Kor3dVector(d.x(), d.y(), 0.0));
      }
      uv_ends[e].jet = &planar[e];
    }
    KorResult result = align_on_copy(*uv, uv_ends, keep_structure);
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
    return align_control_points(*control, ends, keep_structure);
  return KorResult::failure("curve kind without control points");
}

// The one implementation of both forms: aligns a copy, checks it by
// evaluation and only then hands it to the curve.
KorResult align_ends(KorCgCurve* curve, const AlignEnd (&ends)[2], double tolerance, bool keep_structure) {
  std::unique_ptr<KorCgCurve> work(curve->clone());
  KorResult result = align_on_copy(*work, ends, keep_structure);
  if (!result.ok()) return result;
  // The result is checked by evaluation: a polygon only carries its first
  // derivative, a surface curve's jet lives in uv.
  if (!KorBrSurfaceCurve::cast(work.get()) && !dynamic_cast<KorCgPolygon*>(work.get())) {
    for (int e = 0; e < 2; ++e) {
      const int end = e + 1;
      if (ends[e].imposed > 0 && !jet_matches(*work, end, *ends[e].jet, ends[e].imposed - 1, tolerance))
        return KorResult::failure("aligned end misses the jet");
      if (ends[e].kept > 0) {
        KorCgCurveJet kept;
        curve->evaluate_jet(param_of(*curve, end), limit_of(end), kept, 3);
        if (!jet_matches(*work, end, kept, ends[e].kept - 1, tolerance))
          return KorResult::failure("the other end was not kept");
      }
    }
  }
  return update_qrt_curve_from_qrt_curve(curve, work.get(), false);
}

}  // namespace

KorResult KorGt_align_curve_end(KorCgCurve* curve, const KorCgCurveJet& jet, int end, int count, int type) {
  if (!curve || !curve->is_valid()) return KorResult::failure("no usable curve");
  if (end != 1 && end != 2) return KorResult::failure("end must be 1 (start) or 2 (end)");
  if (count < 0 || count > 4) return KorResult::failure("count outside 0..4");
  if (type != 2) return KorResult::failure("continuity type not served");
  const int degree = jet.jet_degree();
  if (degree < 0 || degree > 3) return KorResult::failure("jet degree outside 0..3");
  if (!jet_finite(jet, degree)) return KorResult::failure("jet not finite");
  AlignEnd ends[2];
  ends[end - 1].jet = &jet;
  ends[end - 1].imposed = degree + 1;
  ends[2 - end].kept = count;
  return align_ends(curve, ends, 0.0, false);
}

KorResult KorGt_align_curve_end(KorCgCurve* curve, const KorArray<KorCgCurveJet>& jets, double tolerance,
                                bool keep_structure) {
  if (!curve || !curve->is_valid()) return KorResult::failure("no usable curve");
  if (jets.size() != 2) return KorResult::failure("two jets expected: the start's and the end's");
  if (!std::isfinite(tolerance) || tolerance < 0.0) return KorResult::failure("tolerance must be finite and >= 0");
  AlignEnd ends[2];
  for (int e = 0; e < 2; ++e) {
    const int degree = jets[e].jet_degree();
    if (degree < 0 || degree > 3) return KorResult::failure("jet degree outside 0..3");
    if (degree == 0) continue;
    if (!jet_finite(jets[e], degree)) return KorResult::failure("jet not finite");
    ends[e].jet = &jets[e];
    ends[e].imposed = degree + 1;
  }
  if (ends[0].imposed == 0 && ends[1].imposed == 0) return KorResult::success();
  return align_ends(curve, ends, tolerance, keep_structure);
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
