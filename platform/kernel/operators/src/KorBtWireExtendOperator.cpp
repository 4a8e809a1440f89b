// KorBtWireExtendOperator: wires lengthened at their ends by a value or up
// to a bounding face or shell, with a tangent or curvature continuation.
#include "KorBtWireExtendOperator.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "KelCgDist.h"
#include "KelCgFit.h"
#include "Kor3dResObj.h"
#include "KorBr.h"
#include "KorBtCopyFactory.h"
#include "KorBtModelSupport.h"
#include "KorCgSplineCurve.h"
#include "KorObjectDependency.h"
#include "KorSbQrtBSpline.h"

namespace {
// Samples of a circular continuation before it is fitted by a cubic spline.
constexpr int kArcSamples = 65;
// Farthest a ray looks for a bounding element, in model units.
constexpr double kRayReach = 1e6;

// Position, unit outward tangent and curvature vector of the wire at one end.
struct WireEnd {
  KorBrVertex* vertex = nullptr;
  Kor3dPoint point;
  Kor3dVector tangent;
  Kor3dVector curvature;  // towards the centre of curvature, length 1 / radius
};

bool wire_end(const KorBrWire* wire, bool at_end, WireEnd& out) {
  const std::size_t n = wire->n_edges();
  const std::size_t k = at_end ? n - 1 : 0;
  const KorBrEdge* e = wire->edge(k);
  const KorCgCurve* c = e ? e->geometry() : nullptr;
  if (!c) return false;
  const bool forward = wire->is_forward(k);
  // Which end of the edge is the wire's end, and the edge's parameter there.
  const bool edge_end = at_end == forward;
  const double t = edge_end ? e->end_param() : e->start_param();
  const KorEvalLimit limit = t >= c->range().mid() ? KorEvalFromLeft : KorEvalFromRight;
  Kor3dPoint p;
  Kor3dVector d1, d2;
  c->evaluate(t, limit, &p, &d1, &d2);
  // The wire runs along increasing curve parameter when the edge runs with its
  // curve and the wire with the edge (or both against).
  const double sense = (forward ? 1.0 : -1.0) * (e->geometry_reversed_from_edge() ? -1.0 : 1.0);
  const double speed = d1.length();
  if (!(speed > 0.0)) return false;
  out.vertex = at_end ? wire->end_vertex() : wire->start_vertex();
  out.point = p;
  out.tangent = d1 * ((at_end ? sense : -sense) / speed);
  const Kor3dVector unit = d1 * (1.0 / speed);
  const Kor3dVector normal_part = d2 - unit * (d2 % unit);
  out.curvature = normal_part * (1.0 / (speed * speed));
  return true;
}

// The continuation of length L from the end: straight (G1, or no curvature)
// or along the osculating circle (G2), as a curve from the end outward.
KorResult continuation(const WireEnd& end, double length, bool curvature_continuous, double tolerance,
                       KorCgCurve*& curve) {
  curve = nullptr;
  const double kappa = end.curvature.length();
  if (!curvature_continuous || kappa * length < 1e-9) {
    KorArray<Kor3dPoint> pts{end.point, end.point + end.tangent * length};
    curve = new KorCgSplineCurve(KorSbQrtBSpline(1, {0.0, length}, {2, 2}), pts, nullptr);
    return KorResult();
  }
  const double radius = 1.0 / kappa;
  const Kor3dVector n = end.curvature * radius;
  KorArray<Kor3dPoint> points;
  KorArray<double> params;
  for (int i = 0; i < kArcSamples; ++i) {
    const double s = length * i / (kArcSamples - 1.0);
    const double a = s / radius;
    points.append(end.point + end.tangent * (radius * std::sin(a)) + n * (radius * (1.0 - std::cos(a))));
    params.append(s / length);
  }
  double deviation = 0.0, at = 0.0;
  KorResult r = KorGt_approximate_polygon(points, 3, curve, tolerance, deviation, at, nullptr, nullptr, &params);
  if (r.failed()) return r;
  return KorResult();
}

// The distance along the ray from the end to the nearest hit of the bounding
// element (a face, or the faces of a shell), inside the faces' trimming.
bool ray_to_bound(const WireEnd& end, const KorCgEntity* bound, double eps, double& reach) {
  KorArray<const KorBrFace*> faces;
  if (const auto* f = dynamic_cast<const KorBrFace*>(bound)) faces.append(f);
  if (const auto* s = dynamic_cast<const KorBrShell*>(bound))
    for (std::size_t i = 0; i < s->n_faces(); ++i) faces.append(s->face(i));
  bool found = false;
  const KorInterval ahead(eps, kRayReach);
  for (const KorBrFace* f : faces) {
    KorArray<KelCgLineSrfHit> hits;
    if (!f->geometry() ||
        KelCgSrfIntersectLine(f->geometry(), Kor3dLine(end.point, end.tangent), eps, hits, &ahead).failed())
      continue;
    for (const KelCgLineSrfHit& h : hits) {
      if (!f->param_in_face(h.uv)) continue;
      if (!found || h.s < reach) reach = h.s;
      found = true;
      break;  // hits are sorted by s
    }
  }
  return found;
}
// Samples of a continuation in a face's parameters before it is fitted.
constexpr int kBoundarySamples = 64;
// Search steps along the uv line for the face's loop, then bisections.
constexpr int kBoundarySearch = 256;
constexpr int kBoundaryBisections = 40;
// Most faces a continuation crosses on a shell.
constexpr int kMaxStretches = 64;

// One stretch of a continuation on a face: from the point along the uv line
// whose image starts along the tangent, up to the face's loops (to_loop) or
// its surface's uv box. Appends the samples (after the first) and the surface
// points halfway between them; `exit` and `exit_tangent` receive where and
// how the stretch ends.
KorResult face_stretch(const Kor3dPoint& from, const Kor3dVector& tangent, const KorBrFace* face, bool to_loop,
                       double reach, KorArray<Kor3dPoint>& points, KorArray<Kor3dPoint>& middles, Kor3dPoint& exit,
                       Kor3dVector& exit_tangent) {
  const KorCgSurface* s = face ? face->geometry() : nullptr;
  if (!s) return KorResult::failure("no face to continue on");
  KorUVPar uv0;
  double d = 0.0;
  if (KelCgSrfDistPt(s, from, 1e-12, uv0, d).failed() || d > reach)
    return KorResult::failure("the wire does not end on the face");
  Kor3dPoint p;
  Kor3dVector su, sv;
  s->evaluate(uv0, &p, &su, &sv);
  // The uv direction whose image is closest to the tangent.
  const double a = su % su, b = su % sv, c = sv % sv, det = a * c - b * b;
  if (!(std::fabs(det) > 0.0)) return KorResult::failure("the face is degenerate at the wire's end");
  const double ru = su % tangent, rv = sv % tangent;
  const double du = (c * ru - b * rv) / det, dv = (a * rv - b * ru) / det;
  const KorUVPar lo = s->uv_min(), hi = s->uv_max();
  double s_box = 1e300;
  if (du > 0.0) s_box = std::min(s_box, (hi.u() - uv0.u()) / du);
  if (du < 0.0) s_box = std::min(s_box, (lo.u() - uv0.u()) / du);
  if (dv > 0.0) s_box = std::min(s_box, (hi.v() - uv0.v()) / dv);
  if (dv < 0.0) s_box = std::min(s_box, (lo.v() - uv0.v()) / dv);
  if (!(s_box > 0.0) || s_box > 1e299) return KorResult::failure("the continuation leaves the face at once");
  auto at = [&](double t) { return KorUVPar(uv0.u() + t * du, uv0.v() + t * dv); };
  double s_end = s_box;
  if (to_loop) {
    double inside = 0.0;
    for (int i = 1; i <= kBoundarySearch; ++i) {
      const double t = s_box * i / kBoundarySearch;
      if (!face->param_in_face(at(t))) {
        double lo_t = inside, hi_t = t;
        for (int b2 = 0; b2 < kBoundaryBisections; ++b2) {
          const double mid = 0.5 * (lo_t + hi_t);
          (face->param_in_face(at(mid)) ? lo_t : hi_t) = mid;
        }
        s_end = lo_t;
        break;
      }
      inside = t;
    }
  }
  if (!(s_end > 0.0)) return KorResult::failure("the continuation leaves the face at once");
  for (int i = 1; i <= kBoundarySamples; ++i) {
    const double f = i / static_cast<double>(kBoundarySamples);
    points.append(s->position(at(f * s_end)));
    middles.append(s->position(at((f - 0.5 / kBoundarySamples) * s_end)));
  }
  s->evaluate(at(s_end), &exit, &su, &sv);
  exit_tangent = (su * du + sv * dv).normalized();
  return KorResult();
}

// The continuation of the end on the face (to its loops or its surface's
// box) or, with a shell, across the shell's faces up to its free boundary: a
// cubic through the stretches' samples, fitted within the tolerance, the
// deviation measured against the surface points halfway between the samples.
KorResult boundary_continuation(const WireEnd& end, const KorBrFace* face, const KorBrShell* shell, bool to_loop,
                                double reach, double tolerance, KorCgCurve*& curve, double& deviation) {
  curve = nullptr;
  KorArray<Kor3dPoint> points, middles;
  points.append(end.point);
  Kor3dPoint from = end.point, exit;
  Kor3dVector tangent = end.tangent, exit_tangent;
  KorArray<const KorBrFace*> visited;
  for (int stretch = 0; stretch < kMaxStretches && face; ++stretch) {
    const KorResult r = face_stretch(from, tangent, face, to_loop || shell, reach, points, middles, exit, exit_tangent);
    if (r.failed()) {
      if (stretch == 0) return r;
      break;  // the neighbour was only touched
    }
    visited.append(face);
    if (!shell) break;
    // The next face: another face of the shell through the exit point (none
    // on the shell's free boundary).
    const KorBrFace* next = nullptr;
    for (std::size_t i = 0; i < shell->n_faces() && !next; ++i) {
      const KorBrFace* f = shell->face(i);
      if (f == face || !f->geometry()) continue;
      KorUVPar uv;
      double d = 0.0;
      if (KelCgSrfDistPt(f->geometry(), exit, 1e-12, uv, d).ok() && d <= reach && f->param_in_face(uv)) next = f;
    }
    face = next;
    from = exit;
    tangent = exit_tangent;
  }
  KorArray<double> params;
  double length = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i > 0) length += points[i].distance(points[i - 1]);
    params.append(length);
  }
  if (!(length > 0.0)) return KorResult::failure("the continuation has no length");
  for (double& t : params) t /= length;
  double poly_dev = 0.0, where = 0.0;
  KorResult r = KorGt_approximate_polygon(points, 3, curve, tolerance, poly_dev, where, nullptr, nullptr, &params);
  if (r.failed() || !curve) return r.failed() ? r : KorResult::failure("the continuation cannot be fitted");
  deviation = 0.0;
  for (std::size_t i = 0; i < middles.size(); ++i)
    deviation = std::max(deviation, curve->position(0.5 * (params[i] + params[i + 1])).distance(middles[i]));
  return KorResult();
}

// The face of the bounding element nearest to the point: the face itself, or
// the nearest face of a shell.
const KorBrFace* face_near(const KorCgEntity* bound, const Kor3dPoint& point) {
  if (const auto* f = dynamic_cast<const KorBrFace*>(bound)) return f;
  const auto* shell = dynamic_cast<const KorBrShell*>(bound);
  if (!shell) return nullptr;
  const KorBrFace* best = nullptr;
  double best_d = 0.0;
  for (std::size_t i = 0; i < shell->n_faces(); ++i) {
    const KorBrFace* f = shell->face(i);
    KorUVPar uv;
    double d = 0.0;
    if (!f->geometry() || KelCgSrfDistPt(f->geometry(), point, 1e-12, uv, d).failed()) continue;
    if (!best || d < best_d) best = f, best_d = d;
  }
  return best;
}
// Steps per radius when an osculating circle is followed towards a bounding
// element, and secant steps that put the hit on the circle.
constexpr int kArcStepsPerRadian = 32;
constexpr int kArcSecantSteps = 60;

Kor3dPoint arc_point(const WireEnd& end, double s) {
  const double kappa = end.curvature.length();
  const double radius = 1.0 / kappa;
  const Kor3dVector n = end.curvature * radius;
  return end.point + end.tangent * (radius * std::sin(s / radius)) + n * (radius * (1.0 - std::cos(s / radius)));
}

// The arc length along the end's osculating circle (at most one turn) up to
// the first hit of the bounding element inside its faces' trimming.
bool arc_to_bound(const WireEnd& end, const KorCgEntity* bound, double eps, double& reach) {
  KorArray<const KorBrFace*> faces;
  if (const auto* f = dynamic_cast<const KorBrFace*>(bound)) faces.append(f);
  if (const auto* sh = dynamic_cast<const KorBrShell*>(bound))
    for (std::size_t i = 0; i < sh->n_faces(); ++i) faces.append(sh->face(i));
  const double radius = 1.0 / end.curvature.length();
  const int steps = static_cast<int>(2.0 * M_PI * kArcStepsPerRadian);
  const double ds = 2.0 * M_PI * radius / steps;
  for (int i = 0; i < steps; ++i) {
    const double s0 = i * ds, s1 = s0 + ds;
    const Kor3dPoint a = arc_point(end, s0), b = arc_point(end, s1);
    const KorInterval chord(0.0, 1.0);
    for (const KorBrFace* f : faces) {
      KorArray<KelCgLineSrfHit> hits;
      if (!f->geometry() || KelCgSrfIntersectLine(f->geometry(), Kor3dLine(a, b - a), eps, hits, &chord).failed())
        continue;
      for (const KelCgLineSrfHit& h : hits) {
        if (!f->param_in_face(h.uv) || (i == 0 && h.s * ds <= eps)) continue;
        // Secant on the distance along the surface normal, between the
        // chord's ends.
        auto side = [&](double s, KorUVPar& uv) {
          double d = 0.0;
          Kor3dPoint foot;
          KelCgSrfDistPt(f->geometry(), arc_point(end, s), eps * 1e-3, uv, d, h.uv, &foot);
          Kor3dVector nrm;
          f->geometry()->normal(uv, nrm);
          return (arc_point(end, s) - foot) % nrm;
        };
        KorUVPar uv;
        double lo = s0, hi = s1, flo = side(lo, uv), fhi = side(hi, uv);
        double sh = s0 + h.s * ds;
        if (flo * fhi < 0.0) {
          for (int it = 0; it < kArcSecantSteps; ++it) {
            sh = std::clamp(hi - fhi * (hi - lo) / (fhi - flo), std::min(lo, hi), std::max(lo, hi));
            const double fm = side(sh, uv);
            if (std::fabs(fm) <= eps * 1e-3) break;
            if (fm * flo < 0.0) {
              hi = sh;
              fhi = fm;
            } else {
              lo = sh;
              flo = fm;
            }
          }
        }
        reach = sh;
        return true;
      }
    }
  }
  return false;
}
}  // namespace

KorBtWireExtendOperator::KorBtWireExtendOperator(
    KorBrWire* wire, KorBt::WireExtendType start_type, KorBt::WireExtendType end_type,
    KorBt::WireContinuationType start_continuity, KorBt::WireContinuationType end_continuity,
    const KorCgEntity* start_bound, const KorCgEntity* end_bound, double start_value, double end_value,
    KorObjectDependency* recorder, double model_resolution, double bend_angle, double max_gap, KorGt::OperatorMode mode,
    KorCg::TransitionQuality continuity, double tolerance, double smoothing)
    : KorBtOperator(model_resolution, bend_angle, max_gap, mode, tolerance, -1, smoothing, continuity, tolerance),
      wire_(wire),
      bound_{start_bound, end_bound},
      type_{start_type, end_type},
      continuity_{start_continuity, end_continuity},
      value_{start_value, end_value} {
  set_dependency_recorder(recorder);
}

KorBtWireExtendOperator::~KorBtWireExtendOperator() {
  release_result();
}

void KorBtWireExtendOperator::release_result() {
  korbt_detail::release(result_);
  result_ = nullptr;
}

void KorBtWireExtendOperator::clear() {
  release_result();
  wire_ = nullptr;
  bound_[0] = bound_[1] = nullptr;
}

KorResult KorBtWireExtendOperator::get_input_model(KorBrContainer* container) const {
  KorArray<const KorCgEntity*> inputs;
  KorArray<const char*> names;
  inputs.append(wire_);
  names.append("Wire");
  if (bound_[0] && bound_[0] == bound_[1]) {
    inputs.append(bound_[0]);
    names.append("Bnd");
  } else {
    inputs.append(bound_[0]);
    names.append("StartBnd");
    inputs.append(bound_[1]);
    names.append("EndBnd");
  }
  return korbt_detail::copy_inputs(inputs, names, container);
}

KorResult KorBtWireExtendOperator::get_result_model(KorBrContainer* container) const {
  return korbt_detail::add_result(result_, container);
}

KorResult KorBtWireExtendOperator::perform_operation() {
  release_result();
  deviation_ = 0.0;
  if (!wire_ || wire_->n_edges() == 0) return KorBtErr::make_result(2, KorBtErr::NoInput, "no wire to extend");
  const double eps = std::max(get_model_resolution(), Kor3dResObj::same_point_tol());
  double lengths[2] = {0.0, 0.0};
  WireEnd ends[2];
  KorCgCurve* made[2] = {nullptr, nullptr};
  for (int k = 0; k < 2; ++k) {
    const char* which = k == 0 ? "start" : "end";
    if (type_[k] == KorBt::None) continue;
    if (!wire_end(wire_, k == 1, ends[k]))
      return KorBtErr::make_result(2, KorBtErr::InvalidInput, std::string("the wire has no tangent at its ") + which);
    if (type_[k] == KorBt::ByValue) {
      if (!std::isfinite(value_[k]) || value_[k] < 0.0) {
        for (KorCgCurve* c : made) delete c;
        return KorBtErr::make_result(2, KorBtErr::BadSetting,
                                     std::string("the extension value at the ") + which + " is negative or not finite");
      }
      lengths[k] = value_[k];
    } else if (type_[k] == KorBt::ToObject) {
      KorResult refusal;
      if (!bound_[k])
        refusal = KorBtErr::make_result(2, KorBtErr::NoInput, std::string("no bounding element at the ") + which);
      else if (continuity_[k] == KorBt::G2_Continuation && ends[k].curvature.length() > 1e-9) {
        if (!arc_to_bound(ends[k], bound_[k], eps, lengths[k]))
          refusal = KorBtErr::make_result(
              2, KorBtErr::GeometryFailed,
              std::string("the curved continuation at the ") + which + " misses the bounding element");
      } else if (!ray_to_bound(ends[k], bound_[k], eps, lengths[k]))
        refusal =
            KorBtErr::make_result(2, KorBtErr::GeometryFailed,
                                  std::string("the continuation at the ") + which + " misses the bounding element");
      if (refusal.failed()) {
        for (KorCgCurve* c : made) delete c;
        return refusal;
      }
    } else if (type_[k] == KorBt::ToFaceBoundary || type_[k] == KorBt::ToSurfaceBoundary ||
               type_[k] == KorBt::ToShellBoundary) {
      const KorBrFace* face = face_near(bound_[k], ends[k].point);
      const auto* shell = type_[k] == KorBt::ToShellBoundary ? dynamic_cast<const KorBrShell*>(bound_[k]) : nullptr;
      if (!face || (type_[k] == KorBt::ToShellBoundary && !shell)) {
        for (KorCgCurve* c : made) delete c;
        return KorBtErr::make_result(2, KorBtErr::NoInput,
                                     std::string("no face or shell to continue on at the ") + which);
      }
      double deviation = 0.0;
      const KorResult r = boundary_continuation(ends[k], face, shell, type_[k] == KorBt::ToFaceBoundary,
                                                std::max(get_max_gap(), eps), get_tolerance(), made[k], deviation);
      if (r.failed()) {
        for (KorCgCurve* c : made) delete c;
        return KorBtErr::make_result(2, KorBtErr::GeometryFailed,
                                     std::string("at the ") + which + ": " + r.message().c_str());
      }
      deviation_ = std::max(deviation_, deviation);
    } else {
      for (KorCgCurve* c : made) delete c;
      return KorBtErr::make_result(2, KorBtErr::NotSupported,
                                   std::string("extension type ") + std::to_string(type_[k]) + " at the " + which);
    }
  }
  begin_recording();
  KorBtCopyFactory copier;
  KorBrWire* copy = copier.make_copy(wire_);
  if (!copy) {
    for (KorCgCurve* c : made) delete c;
    return KorBtErr::make_result(2, KorBtErr::InvalidInput, "the wire cannot be copied");
  }
  korbt_detail::hold(copy);
  for (int k = 0; k < 2; ++k) {
    KorCgCurve* curve = made[k];
    made[k] = nullptr;
    if (!curve) {
      if (!(lengths[k] > eps)) continue;
      KorResult r = continuation(ends[k], lengths[k], continuity_[k] == KorBt::G2_Continuation, get_tolerance(), curve);
      if (r.failed() || !curve) {
        delete made[1];
        korbt_detail::release(copy);
        return KorBtErr::make_result(2, KorBtErr::GeometryFailed, r.message());
      }
    }
    // The copy's end vertex is where the continuation starts; the new edge
    // runs in the wire's direction.
    KorBrVertex* near = k == 1 ? copy->end_vertex() : copy->start_vertex();
    KorBrVertex* far = new KorBrVertex(curve->end_position(), near ? near->tolerance() : eps);
    if (k == 0) {
      curve->reverse();
      KorBrEdge* edge = new KorBrEdge(curve, curve->range(), false, far, near);
      copy->insert_edge(0, edge);
    } else {
      KorBrEdge* edge = new KorBrEdge(curve, curve->range(), false, near, far);
      copy->add_edge(edge);
    }
  }
  record(wire_, copy, KorObjectDependency::Modification);
  result_ = copy;
  return KorResult();
}
