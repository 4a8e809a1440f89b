// KorBtShellTrimOperator: faces trimmed along closed wires on them and split
// along wires from boundary to boundary.
#include "KorBtShellTrimOperator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <memory>
#include <string>

#include "KelCgDist.h"
#include "Kor3dResObj.h"
#include "KorBr.h"
#include "KorBrFactory.h"
#include "KorBrUtils.h"
#include "KorBtCopyFactory.h"
#include "KorBtModelSupport.h"
#include "KorCgSplineCurve.h"
#include "KorObjectDependency.h"

namespace {
// Samples per edge of a trim wire.
constexpr int kTrimSamples = 128;
// Halvings of the uv fit tolerance before a trim curve is given up on.
constexpr int kTrimFitRounds = 12;

struct TrimSample {
  double t;
  Kor3dPoint point;
  KorUVPar uv;
};

// Samples of the wire in its direction, with the closest points on the face;
// false when a sample lies farther than `reach` from the face or outside it.
bool sample_on_face(const KorBrWire* wire, const KorBrFace* face, double reach, std::vector<TrimSample>& samples,
                    std::vector<Kor3dPoint>& middles) {
  samples.clear();
  middles.clear();
  const KorCgSurface* s = face->geometry();
  double along = 0.0;
  for (std::size_t k = 0; k < wire->n_edges(); ++k) {
    const KorBrEdge* e = wire->edge(k);
    const KorCgCurve* c = e->geometry();
    if (!c) return false;
    const bool forward = wire->is_forward(k) != e->geometry_reversed_from_edge();
    for (int i = 0; i <= kTrimSamples; ++i) {
      if (k > 0 && i == 0) continue;  // the junction was the last sample
      const double f = forward ? i / static_cast<double>(kTrimSamples) : 1.0 - i / static_cast<double>(kTrimSamples);
      const Kor3dPoint p = c->position(e->range().param(f));
      KorUVPar uv;
      double d = 0.0;
      if (KelCgSrfDistPt(s, p, 1e-12, uv, d).failed() || d > reach || !face->param_in_face(uv)) return false;
      samples.push_back(TrimSample{along + i, p, uv});
      if (i > 0) {
        const double fm = forward ? (i - 0.5) / kTrimSamples : 1.0 - (i - 0.5) / kTrimSamples;
        middles.push_back(c->position(e->range().param(fm)));
      }
    }
    along += kTrimSamples;
  }
  return samples.size() >= 4;
}
// The loop position of uv on the face's outer loop: the directed edge and its
// surface-curve parameter nearest to uv (distance in uv).
struct LoopHit {
  KorBrDirEdge* diredge = nullptr;
  double t = 0.0;
  double distance = 1e300;
};

LoopHit nearest_on_loop(const KorBrLoop* loop, const KorUVPar& uv) {
  LoopHit best;
  constexpr int kSamples = 200;
  for (std::size_t i = 0; i < loop->n_diredges(); ++i) {
    KorBrDirEdge* d = loop->diredge(i);
    const KorBrSurfaceCurve* c = d->surface_curve(0);
    if (!c) continue;
    double lo_t = d->interval().start(), hi_t = d->interval().end();
    double bt = lo_t, bd = 1e300;
    for (int k = 0; k <= kSamples; ++k) {
      const double t = d->interval().param(k / static_cast<double>(kSamples));
      const KorUVPar p = c->uv(t);
      const double dist = std::hypot(p.u() - uv.u(), p.v() - uv.v());
      if (dist < bd) bd = dist, bt = t;
    }
    // Golden-section refinement around the best sample.
    const double h = (hi_t - lo_t) / kSamples;
    double a = std::max(lo_t, bt - h), b = std::min(hi_t, bt + h);
    auto dist_at = [&](double t) {
      const KorUVPar p = c->uv(t);
      return std::hypot(p.u() - uv.u(), p.v() - uv.v());
    };
    for (int it = 0; it < 60; ++it) {
      const double m1 = a + (b - a) * 0.381966, m2 = b - (b - a) * 0.381966;
      (dist_at(m1) < dist_at(m2) ? b : a) = dist_at(m1) < dist_at(m2) ? m2 : m1;
    }
    const double t = 0.5 * (a + b);
    if (dist_at(t) < bd) bd = dist_at(t), bt = t;
    if (bd < best.distance) best = LoopHit{d, bt, bd};
  }
  return best;
}

// The index in the loop of the directed edge that ends (in loop order) at the
// point, splitting the directed edge under it when the point lies inside it.
long junction_at(KorBrLoop* loop, const KorUVPar& uv, double uv_tol, KorBrBuilder& builder) {
  const LoopHit hit = nearest_on_loop(loop, uv);
  if (!hit.diredge || hit.distance > uv_tol) return -1;
  KorBrDirEdge* d = hit.diredge;
  const double span = d->interval().length();
  const double near_start = std::fabs(hit.t - d->loop_start_param()), near_end = std::fabs(hit.t - d->loop_end_param());
  if (near_end <= 1e-9 * std::max(span, 1.0)) return loop->index_of(d);
  if (near_start <= 1e-9 * std::max(span, 1.0)) {
    const long i = loop->index_of(d);
    return (i + static_cast<long>(loop->n_diredges()) - 1) % static_cast<long>(loop->n_diredges());
  }
  KorBrDirEdge* second = nullptr;
  if (builder.split_diredge(d, hit.t, second).failed() || !second) return -1;
  // The piece that comes first in loop order ends at the point.
  const long i = loop->index_of(d), j = loop->index_of(second);
  const long n = static_cast<long>(loop->n_diredges());
  return (j == (i + 1) % n) ? i : j;
}

// Splits the face along the open uv curve whose ends lie on its outer loop;
// the part left of the curve (in uv, along its direction) stays when
// keep_left, else the part right of it. The face's other loops stay.
KorResult split_face(KorBrFace* face, KorBrSplSurfaceCurve* curve, double tol, bool keep_left) {
  std::unique_ptr<KorBrSplSurfaceCurve> owned(curve);
  KorBrLoop* loop = face->n_boundaries() > 0 ? face->boundary(0)->loop1() : nullptr;
  if (!loop || loop->n_diredges() == 0) return KorResult::failure("lies on a face without an outer loop");
  const KorCgSurface* surface = face->geometry();
  Kor3dPoint p;
  Kor3dVector su, sv;
  surface->evaluate(curve->uv(curve->start_param()), &p, &su, &sv);
  const double uv_tol = 10.0 * std::max(tol, 1e-9) / std::max({su.length(), sv.length(), 1e-12});
  KorBrBuilder builder;
  const long ia = junction_at(loop, curve->uv(curve->start_param()), uv_tol, builder);
  const long ib = ia < 0 ? -1 : junction_at(loop, curve->uv(curve->end_param()), uv_tol, builder);
  if (ia < 0 || ib < 0) return KorResult::failure("does not run from the face's boundary to its boundary");
  // Junction indices again: splitting for B may have moved A's.
  const long n = static_cast<long>(loop->n_diredges());
  long a_index = -1, b_index = -1;
  const Kor3dPoint pa = surface->position(curve->uv(curve->start_param()));
  const Kor3dPoint pb = surface->position(curve->uv(curve->end_param()));
  for (long i = 0; i < n; ++i) {
    const KorBrVertex* v = loop->diredge(static_cast<std::size_t>(i))->loop_end_vertex();
    if (!v) continue;
    if (a_index < 0 && v->geometry().distance(pa) <= 10.0 * tol) a_index = i;
    if (b_index < 0 && v->geometry().distance(pb) <= 10.0 * tol) b_index = i;
  }
  if (a_index < 0 || b_index < 0 || a_index == b_index) return KorResult::failure("ends at one point of the boundary");
  KorBrVertex* va = loop->diredge(static_cast<std::size_t>(a_index))->loop_end_vertex();
  KorBrVertex* vb = loop->diredge(static_cast<std::size_t>(b_index))->loop_end_vertex();
  // Kept chain: left of A -> B is the loop from B back to A; right is the
  // loop from A to B.
  KorArray<KorBrDirEdge*> all, kept;
  for (long i = 0; i < n; ++i) all.append(loop->diredge(static_cast<std::size_t>(i)));
  const long from = keep_left ? b_index : a_index, to = keep_left ? a_index : b_index;
  for (long i = (from + 1) % n;; i = (i + 1) % n) {
    kept.append(all[static_cast<std::size_t>(i)]);
    if (i == to) break;
  }
  KorCgCurve* space = nullptr;
  if (KorBrUtils::KorBrSurfaceCurve_Get3dCurve(curve, curve->range(), tol, space).failed() || !space)
    return KorResult::failure("gives no space curve on the face");
  const double gap =
      std::max(space->start_position().distance(va->geometry()), space->end_position().distance(vb->geometry()));
  KorBrEdge* edge = nullptr;
  KorResult r = builder.construct_edge(edge, space, space->range(), std::max(tol, 2.0 * gap), false, va, vb);
  if (r.failed()) {
    delete space;
    return r;
  }
  // The loop takes the kept chain and the trim edge, in loop order.
  for (KorBrDirEdge* d : all) {
    d->add_ref();
    loop->detach_diredge(d);
  }
  KorBrDirEdge* trim = nullptr;
  const KorInterval interval = curve->range();
  r = builder.construct_diredge(trim, owned.release(), interval, edge, nullptr, !keep_left, false);
  if (r.failed()) {
    for (KorBrDirEdge* d : all) {
      loop->attach_diredge(d);
      KorBr_release(d);
    }
    if (edge->n_refs() == 0) delete edge;
    return r;
  }
  if (keep_left) loop->attach_diredge(trim);
  for (KorBrDirEdge* d : kept) loop->attach_diredge(d);
  if (!keep_left) loop->attach_diredge(trim);
  for (KorBrDirEdge* d : all) KorBr_release(d);  // the dropped part goes
  face->set_natural_boundary(false);
  face->invalidate_cache();
  return face->check_validity();
}
}  // namespace

KorBtShellTrimOperator::KorBtShellTrimOperator(KorBrShell* shell, const KorArray<const KorBrWire*>* boundary,
                                               KorObjectDependency* recorder, bool keep_trivial_faces,
                                               double model_resolution, double bend_angle, double max_gap,
                                               KorGt::OperatorMode mode, KorCg::TransitionQuality continuity,
                                               double tolerance, double precision)
    : KorBtOperator(model_resolution, bend_angle, max_gap, mode, tolerance, -1, 0.0, continuity, precision),
      shell_(shell),
      keep_trivial_(keep_trivial_faces) {
  set_trim_boundary(boundary);
  set_dependency_recorder(recorder);
}

KorBtShellTrimOperator::~KorBtShellTrimOperator() {
  release_result();
}

void KorBtShellTrimOperator::set_trim_boundary(const KorArray<const KorBrWire*>* wires) {
  wires_.set_size(0);
  if (wires) wires_ = *wires;
}

void KorBtShellTrimOperator::release_result() {
  korbt_detail::release(result_);
  result_ = nullptr;
  deviation_ = 0.0;
}

void KorBtShellTrimOperator::clear() {
  release_result();
  shell_ = nullptr;
  wires_.set_size(0);
}

KorResult KorBtShellTrimOperator::get_input_model(KorBrContainer* container) const {
  KorArray<const KorCgEntity*> inputs;
  KorArray<const char*> names;
  inputs.append(shell_);
  names.append("Shell");
  for (const KorBrWire* w : wires_) {
    inputs.append(w);
    names.append("TrimBoundary");
  }
  return korbt_detail::copy_inputs(inputs, names, container);
}

KorResult KorBtShellTrimOperator::get_result_model(KorBrContainer* container) const {
  return korbt_detail::add_result(result_, container);
}

KorResult KorBtShellTrimOperator::perform_operation() {
  release_result();
  if (!shell_ || shell_->n_faces() == 0) return KorBtErr::make_result(2, KorBtErr::NoInput, "no shell to trim");
  if (wires_.empty()) return KorBtErr::make_result(2, KorBtErr::NoInput, "no trim wire");
  if (side_ != KorGt::LEFT_SIDE && side_ != KorGt::RIGHT_SIDE)
    return KorBtErr::make_result(2, KorBtErr::BadSetting, "the side of the result is neither left nor right");
  const double tol = std::max(get_model_resolution(), Kor3dResObj::same_point_tol());
  begin_recording();
  KorBtCopyFactory copier;
  KorBrShell* copy = copier.make_copy(shell_);
  if (!copy) return KorBtErr::make_result(2, KorBtErr::InvalidInput, "the shell cannot be copied");
  korbt_detail::hold(copy);
  auto refuse = [&](std::size_t w, const char* why) {
    korbt_detail::release(copy);
    return KorBtErr::make_result(2, KorBtErr::NotSupported, "trim wire " + std::to_string(w) + " " + why);
  };
  for (std::size_t w = 0; w < wires_.size(); ++w) {
    const KorBrWire* wire = wires_[w];
    if (!wire || wire->n_edges() == 0) return refuse(w, "has no edges");
    const KorBrVertex* a = wire->start_vertex();
    const KorBrVertex* b = wire->end_vertex();
    if (!a || !b) return refuse(w, "has no end vertices");
    const bool closed = a == b || a->geometry().distance(b->geometry()) <= tol;
    // The face the whole wire lies on.
    KorBrFace* face = nullptr;
    std::vector<TrimSample> samples;
    std::vector<Kor3dPoint> middles;
    for (std::size_t f = 0; f < copy->n_faces() && !face; ++f)
      if (sample_on_face(wire, copy->face(f), std::max(get_max_gap(), tol), samples, middles)) face = copy->face(f);
    if (!face) return refuse(w, "does not lie on one face of the shell");
    const KorCgSurface* surface = face->geometry();

    // The uv curve: closed, fitted within the resolution on the surface,
    // measured at the samples and halfway between them.
    KorArray<Kor3dPoint> uv_points;
    KorArray<double> params;
    double speed = 0.0, twice_area = 0.0;
    const double last = samples.back().t;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      KorUVPar uv = samples[i].uv;
      if (closed && i + 1 == samples.size()) uv = samples[0].uv;
      uv_points.append(Kor3dPoint(uv.u(), uv.v(), 0.0));
      params.append(samples[i].t / last);
      Kor3dPoint p;
      Kor3dVector su, sv;
      surface->evaluate(uv, &p, &su, &sv);
      speed = std::max({speed, su.length(), sv.length()});
      if (i > 0) twice_area += uv_points[i - 1].x() * uv.v() - uv.u() * uv_points[i - 1].y();
    }
    const double uv_tolerance = tol / std::max(speed, 1e-12);
    auto measure = [&](const KorCgSplineCurve& spline) {
      double measured = 0.0;
      for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
        const Kor3dPoint on = spline.position(0.5 * (params[i] + params[i + 1]));
        KorUVPar uv;
        double d = 0.0;
        Kor3dPoint foot;
        KelCgSrfDistPt(surface, middles[i], 1e-12, uv, d, &foot);
        measured = std::max(measured, surface->position(KorUVPar(on.x(), on.y())).distance(foot));
      }
      return measured;
    };
    double best_deviation = 0.0;
    KorCgSplineCurve* best =
        korbt_detail::fit_uv_spline(uv_points, params, uv_tolerance, tol, kTrimFitRounds, measure, best_deviation);
    if (!best) return refuse(w, "cannot be mapped into the face's parameters");
    deviation_ = std::max(deviation_, best_deviation);

    if (!closed) {
      // From boundary to boundary: the face is split along the wire.
      auto* open_curve = new KorBrSplSurfaceCurve(surface, *best);
      delete best;
      const bool keep_left = (side_ == KorGt::LEFT_SIDE) != face->reversed_to_shell_normal();
      const KorResult r = split_face(face, open_curve, tol, keep_left);
      if (r.failed()) {
        korbt_detail::release(copy);
        return KorBtErr::make_result(2, KorBtErr::NotSupported,
                                     "trim wire " + std::to_string(w) + " " + r.message().c_str());
      }
      record(wire, face, KorObjectDependency::Modification);
      continue;
    }
    // Which side stays: left of the wire seen along the face's normal is the
    // inside of a loop running counter-clockwise in uv on a face that is not
    // reversed.
    const bool ccw = twice_area > 0.0;
    const bool left_is_inside = ccw != face->reversed_to_shell_normal();
    const bool keep_inside = (side_ == KorGt::LEFT_SIDE) == left_is_inside;

    auto* uv_curve = new KorBrSplSurfaceCurve(surface, *best);
    delete best;
    KorCgCurve* space = nullptr;
    if (KorBrUtils::KorBrSurfaceCurve_Get3dCurve(uv_curve, uv_curve->range(), tol, space).failed() || !space) {
      delete uv_curve;
      return refuse(w, "gives no space curve on the face");
    }
    KorBrBuilder builder;
    if (keep_inside) {
      // The loop becomes the face's only boundary.
      while (face->n_boundaries() > 0) {
        KorBrBoundary* old = face->boundary(face->n_boundaries() - 1);
        old->add_ref();
        face->detach_boundary(old);
        KorBr_release(old);
      }
    }
    KorBrBoundary* boundary = nullptr;
    KorBrLoop* loop = nullptr;
    KorBrVertex* vertex = nullptr;
    KorBrEdge* edge = nullptr;
    KorBrDirEdge* diredge = nullptr;
    const KorInterval range = uv_curve->range();
    KorResult r = builder.construct_boundary(boundary, face, nullptr, nullptr);
    if (r.ok()) r = builder.construct_loop(loop, boundary);
    if (r.ok()) r = builder.construct_vertex(vertex, space->start_position(), tol);
    if (r.ok()) r = builder.construct_edge(edge, space, space->range(), tol, false, vertex, vertex);
    if (r.ok()) {
      space = nullptr;
      // Material on the left in uv: an outer loop runs counter-clockwise, a
      // hole clockwise.
      const bool reversed = keep_inside ? !ccw : ccw;
      r = builder.construct_diredge(diredge, uv_curve, range, edge, loop, reversed, false);
    }
    if (r.failed()) {
      delete space;
      delete uv_curve;
      korbt_detail::release(copy);
      return KorBtErr::make_result(2, KorBtErr::TopologyFailed,
                                   "trim wire " + std::to_string(w) + ": " + r.message().c_str());
    }
    face->set_natural_boundary(false);
    face->invalidate_cache();
    record(wire, face, KorObjectDependency::Modification);
  }
  record(shell_, copy, KorObjectDependency::Modification);
  result_ = copy;
  return KorResult();
}
