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

// One sample of a trim wire. `t` counts samples over the whole wire, `point` lies on the wire's
// own curve and `uv` is the closest point on the face, so `point` and the surface at `uv` may be
// up to `reach` apart.
struct TrimSample {
  double t;
  Kor3dPoint point;
  KorUVPar uv;
};

// Samples of the wire in its direction, with the closest points on the face;
// false when a sample lies farther than `reach` from the face or outside it.
bool sample_on_face(const KorBrWire* wire, const KorBrFace* face, double reach, std::vector<TrimSample>& samples,
                    std::vector<Kor3dPoint>& middles) {
  // The caller tries face after face with the same two vectors, and a rejected face leaves a
  // partial set in them.
  samples.clear();
  middles.clear();
  const KorCgSurface* s = face->geometry();
  double along = 0.0;
  for (std::size_t k = 0; k < wire->n_edges(); ++k) {
    const KorBrEdge* e = wire->edge(k);
    const KorCgCurve* c = e->geometry();
    if (!c) return false;
    // Two reversals cancel: an edge used backwards in the wire, whose curve also runs against the
    // edge, is read with rising parameter.
    const bool forward = wire->is_forward(k) != e->geometry_reversed_from_edge();
    for (int i = 0; i <= kTrimSamples; ++i) {
      if (k > 0 && i == 0) continue;  // the junction was the last sample
      const double f = forward ? i / static_cast<double>(kTrimSamples) : 1.0 - i / static_cast<double>(kTrimSamples);
      const Kor3dPoint p = c->position(e->range().param(f));
      KorUVPar uv;
      double d = 0.0;
      if (KelCgSrfDistPt(s, p, 1e-12, uv, d).failed() || d > reach || !face->param_in_face(uv)) return false;
      // `t` runs on over the edges: with 128 steps per edge, sample 5 of the second edge gets t =
      // 133.
      samples.push_back(TrimSample{along + i, p, uv});
      // One middle is stored per step, so `middles` ends one shorter than `samples`, and
      // middles[i] lies between samples i and i + 1. The fit check in perform_operation relies on
      // this pairing.
      if (i > 0) {
        const double fm = forward ? (i - 0.5) / kTrimSamples : 1.0 - (i - 0.5) / kTrimSamples;
        middles.push_back(c->position(e->range().param(fm)));
      }
    }
    along += kTrimSamples;
  }
  return samples.size() >= 4;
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

// Copies the pointers, not the wires, so the wires must stay alive as long as the operator uses
// them. A null array leaves the list empty, which perform_operation refuses.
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
  // The two arrays run in parallel: an input appended to one needs its label appended to the
  // other.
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

// Works on a copy of the shell, wire after wire: find the face, fit a uv curve, then split the
// face (open wire) or give it a new loop (closed wire). Each wire meets the copy as the earlier
// wires left it, so their order can matter. result_ is set only after the last wire, and stays
// null on failure.
KorResult KorBtShellTrimOperator::perform_operation() {
  // Comes before the input checks so that a refused call does not leave the previous run's result
  // standing.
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
  // Gives back the copy together with the trims it already carries: one unusable wire voids the
  // whole operation.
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
    // A wire with two distinct end vertices still counts as closed when they lie within tol of
    // each other.
    const bool closed = a == b || a->geometry().distance(b->geometry()) <= tol;
    // The face the whole wire lies on.
    KorBrFace* face = nullptr;
    std::vector<TrimSample> samples;
    std::vector<Kor3dPoint> middles;
    // The lowest face index wins where several faces would take the wire. The search stops there,
    // so `samples` and `middles` hold that face's values for the steps below.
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
      // Two closest-point searches for the same place can end in slightly different uv values.
      // Reusing the first one makes the loop close exactly in uv.
      if (closed && i + 1 == samples.size()) uv = samples[0].uv;
      uv_points.append(Kor3dPoint(uv.u(), uv.v(), 0.0));
      params.append(samples[i].t / last);
      Kor3dPoint p;
      Kor3dVector su, sv;
      surface->evaluate(uv, &p, &su, &sv);
      speed = std::max({speed, su.length(), sv.length()});
      // Shoelace sum: a unit square run counter-clockwise in uv adds up to 2, clockwise to -2. The
      // sign is used for closed wires only.
      if (i > 0) twice_area += uv_points[i - 1].x() * uv.v() - uv.u() * uv_points[i - 1].y();
    }
    // `speed` is the largest partial derivative met at the samples, so it turns a length on the
    // surface into one in uv: tol 0.001 and speed 50 give 0.00002. The floor avoids dividing by
    // zero where the derivatives vanish.
    const double uv_tolerance = tol / std::max(speed, 1e-12);
    // Checks the spline between the samples. The wire's middle point is first dropped onto the
    // surface, so that a gap between wire and face is not counted as an error of the fit.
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
      // A reversed face swaps the sides: LEFT_SIDE on a face reversed to the shell normal gives
      // keep_left = false.
      const bool keep_left = (side_ == KorGt::LEFT_SIDE) != face->reversed_to_shell_normal();
      const KorResult r = korbt_detail::split_face_along_uv_curve(face, open_curve, tol, keep_left);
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
    // Example: LEFT_SIDE with a counter-clockwise loop keeps the inside on a face that is not
    // reversed, but cuts the loop out as a hole on a reversed one.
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
        // The extra reference keeps the boundary alive through the detach; the release after it
        // gives that reference up.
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
    // Each step needs the object made by the one before and runs only if that succeeded, so `r`
    // carries the first error down to the common failure branch.
    KorResult r = builder.construct_boundary(boundary, face, nullptr, nullptr);
    if (r.ok()) r = builder.construct_loop(loop, boundary);
    if (r.ok()) r = builder.construct_vertex(vertex, space->start_position(), tol);
    // The same vertex is start and end, as the edge closes on itself.
    if (r.ok()) r = builder.construct_edge(edge, space, space->range(), tol, false, vertex, vertex);
    if (r.ok()) {
      // The edge has taken over the space curve, so the failure branch must no longer delete it.
      // `uv_curve` is still deleted there, since it passes on only when construct_diredge
      // succeeds.
      space = nullptr;
      // Material on the left in uv: an outer loop runs counter-clockwise, a
      // hole clockwise.
      const bool reversed = keep_inside ? !ccw : ccw;
      // A clockwise wire whose inside is kept is used reversed, and so is a counter-clockwise wire
      // that becomes a hole.
      r = builder.construct_diredge(diredge, uv_curve, range, edge, loop, reversed, false);
    }
    if (r.failed()) {
      delete space;
      delete uv_curve;
      korbt_detail::release(copy);
      return KorBtErr::make_result(2, KorBtErr::TopologyFailed,
                                   "trim wire " + std::to_string(w) + ": " + r.message().c_str());
    }
    // The face no longer fills the whole domain of its surface, and data cached from the old
    // boundaries must go before the next wire is tested against this face.
    face->set_natural_boundary(false);
    face->invalidate_cache();
    record(wire, face, KorObjectDependency::Modification);
  }
  record(shell_, copy, KorObjectDependency::Modification);
  // The reference taken by hold passes to result_, and release_result gives it back.
  result_ = copy;
  return KorResult();
}
