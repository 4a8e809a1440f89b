// Shared steps of the topology operators: input and result models, uv fits.
#include "KorBtModelSupport.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "KelCgFit.h"
#include "KorBr.h"
#include "KorBrContainer.h"
#include "KorBrEntity.h"
#include "KorBrFactory.h"
#include "KorBrUtils.h"
#include "KorBtCopyFactory.h"
#include "KorCgEntity.h"
#include "KorCgSplineCurve.h"

namespace {

// The loop position of uv on the face's outer loop: the directed edge and its
// surface-curve parameter nearest to uv (distance in uv).
struct SupportLoopHit {
  // Stays null when no directed edge of the loop has a surface curve.
  KorBrDirEdge* diredge = nullptr;
  double t = 0.0;
  // Larger than a real uv distance, so the first measured edge replaces it.
  double distance = 1e300;
};

// Samples every directed edge at 201 parameters, refines around the best sample and keeps the
// nearest edge. On equal distances the earlier edge in the loop stays, because the comparison is
// strict.
SupportLoopHit support_nearest_on_loop(const KorBrLoop* loop, const KorUVPar& uv) {
  SupportLoopHit best;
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
    // The bracket reaches one sample step to each side and is cut at the interval's ends. For the
    // interval 0 to 10 and a best sample at 3 it runs from 2.95 to 3.05.
    double a = std::max(lo_t, bt - h), b = std::min(hi_t, bt + h);
    auto dist_at = [&](double t) {
      const KorUVPar p = c->uv(t);
      return std::hypot(p.u() - uv.u(), p.v() - uv.v());
    };
    // Each round keeps about 0.618 of the bracket, so 60 rounds shrink it by a factor near 3e-13.
    for (int it = 0; it < 60; ++it) {
      const double m1 = a + (b - a) * 0.381966, m2 = b - (b - a) * 0.381966;
      (dist_at(m1) < dist_at(m2) ? b : a) = dist_at(m1) < dist_at(m2) ? m2 : m1;
    }
    const double t = 0.5 * (a + b);
    // The refined value must beat the sample. A point on a corner thus keeps the exact end
    // parameter, which the caller compares to within 1e-9.
    if (dist_at(t) < bd) bd = dist_at(t), bt = t;
    if (bd < best.distance) best = SupportLoopHit{d, bt, bd};
  }
  return best;
}

// The index in the loop of the directed edge that ends (in loop order) at the
// point, splitting the directed edge under it when the point lies inside it.
long support_junction_at(KorBrLoop* loop, const KorUVPar& uv, double uv_tol, KorBrBuilder& builder) {
  const SupportLoopHit hit = support_nearest_on_loop(loop, uv);
  if (!hit.diredge || hit.distance > uv_tol) return -1;
  KorBrDirEdge* d = hit.diredge;
  const double span = d->interval().length();
  // Start and end are meant in loop order, so the distances are taken to the loop parameters and
  // not to the ends of the interval.
  const double near_start = std::fabs(hit.t - d->loop_start_param()), near_end = std::fabs(hit.t - d->loop_end_param());
  if (near_end <= 1e-9 * std::max(span, 1.0)) return loop->index_of(d);
  if (near_start <= 1e-9 * std::max(span, 1.0)) {
    const long i = loop->index_of(d);
    // At the start of an edge the predecessor is the one that ends at the point. Adding the count
    // first keeps the index from going negative: i = 0 with 4 edges gives 3.
    return (i + static_cast<long>(loop->n_diredges()) - 1) % static_cast<long>(loop->n_diredges());
  }
  KorBrDirEdge* second = nullptr;
  if (builder.split_diredge(d, hit.t, second).failed() || !second) return -1;
  // The piece that comes first in loop order ends at the point.
  const long i = loop->index_of(d), j = loop->index_of(second);
  // Counted after the split, since the loop has gained an edge.
  const long n = static_cast<long>(loop->n_diredges());
  return (j == (i + 1) % n) ? i : j;
}

}  // namespace

namespace korbt_detail {

// Null entities are skipped together with their names, so the labels stay in step with the
// originals. A list without entities succeeds and leaves the container unchanged.
KorResult copy_inputs(const KorArray<const KorCgEntity*>& entities, const KorArray<const char*>& names,
                      KorBrContainer* container) {
  if (!container) return KorResult::failure("get_input_model: no container");
  KorArray<const KorCgEntity*> originals;
  KorArray<const char*> labels;
  for (std::size_t i = 0; i < entities.size(); ++i) {
    if (!entities[i]) continue;
    originals.append(entities[i]);
    labels.append(i < names.size() ? names[i] : "");
  }
  if (originals.empty()) return KorResult();
  // One run: the first entity is copied, the others ride along as related
  // entities, so that sub-entities shared between inputs stay shared.
  KorArray<const KorCgEntity*> related;
  for (std::size_t i = 1; i < originals.size(); ++i) related.append(originals[i]);
  KorBtCopyFactory copier;
  // The related array goes in with the originals and is read back below as their copies, in the
  // same order; the labels depend on that order.
  KorCgEntity* first = copier.make_copy(originals[0], &related);
  KorArray<KorCgEntity*> copies;
  copies.append(first);
  for (const KorCgEntity* c : related) copies.append(const_cast<KorCgEntity*>(c));
  KorResult result;
  for (std::size_t i = 0; i < copies.size(); ++i) {
    KorCgEntity* c = copies[i];
    if (!c) {
      // The failure is remembered while the loop goes on, so the remaining copies still reach the
      // container.
      result = KorResult::failure("get_input_model: an input cannot be copied");
      continue;
    }
    c->set_name(KorString(labels[i]));
    // The name is set before this test, so an input given twice ends up with its last name.
    if (container->is_member(c)) continue;  // an input given twice
    // The reference held across the insertion keeps the count above zero during the call and is
    // given back right after it.
    hold(c);
    container->add_member(c);
    release(c);
  }
  return result;
}

// Adds the entities themselves, not copies. Null entries and present members are passed over, so a
// missing container is the one failure.
KorResult add_results(const KorArray<KorCgEntity*>& entities, KorBrContainer* container) {
  if (!container) return KorResult::failure("get_result_model: no container");
  for (KorCgEntity* e : entities)
    if (e && !container->is_member(e)) container->add_member(e);
  return KorResult();
}

void hold(const KorCgEntity* entity) {
  if (entity) entity->add_ref();
}

void release(const KorCgEntity* entity) {
  KorBr_release(entity);
}

// A null entity succeeds without adding anything, as the list version skips it.
KorResult copy_input(const KorCgEntity* entity, const char* name, KorBrContainer* container) {
  KorArray<const KorCgEntity*> inputs;
  KorArray<const char*> names;
  inputs.append(entity);
  names.append(name);
  return copy_inputs(inputs, names, container);
}

KorResult add_result(KorCgEntity* entity, KorBrContainer* container) {
  KorArray<KorCgEntity*> results;
  results.append(entity);
  return add_results(results, container);
}

// Fits repeatedly with a halved uv tolerance, for example 0.01, 0.005, 0.0025, and keeps the curve
// that the caller's measure rates best. The caller owns the returned curve. It is null when the
// first fit fails or no round is allowed, and then the deviation is not written.
KorCgSplineCurve* fit_uv_spline(const KorArray<Kor3dPoint>& uv_points, const KorArray<double>& params,
                                double uv_tolerance, double tol, int rounds,
                                const std::function<double(const KorCgSplineCurve&)>& measure, double& deviation) {
  KorCgSplineCurve* best = nullptr;
  double best_deviation = 0.0;
  for (int round = 0; round < rounds; ++round) {
    KorCgCurve* made = nullptr;
    double poly_dev = 0.0, at = 0.0;
    const KorResult r =
        KorGt_approximate_polygon(uv_points, 3, made, uv_tolerance, poly_dev, at, nullptr, nullptr, &params);
    auto* spline = dynamic_cast<KorCgSplineCurve*>(made);
    // A failed round ends the search, but a curve from an earlier round is still returned.
    if (r.failed() || !spline) {
      delete made;
      break;
    }
    const double measured = measure(*spline);
    // The measured deviation decides, not the one reported by the fit, because a tighter uv
    // tolerance need not give a smaller measure.
    if (!best || measured < best_deviation) {
      delete best;
      best = spline;
      best_deviation = measured;
    } else {
      delete spline;
    }
    if (best_deviation <= tol) break;
    uv_tolerance *= 0.5;
  }
  if (best) deviation = best_deviation;
  return best;
}

// Trims the face to one side of a curve that runs across its outer loop from A to B. The curve
// belongs to this function from the call on, whatever the result, so the caller must not use or
// delete it afterwards.
KorResult split_face_along_uv_curve(KorBrFace* face, KorBrSplSurfaceCurve* curve, double tol, bool keep_left) {
  std::unique_ptr<KorBrSplSurfaceCurve> owned(curve);
  KorBrLoop* loop = face->n_boundaries() > 0 ? face->boundary(0)->loop1() : nullptr;
  if (!loop || loop->n_diredges() == 0) return KorResult::failure("lies on a face without an outer loop");
  const KorCgSurface* surface = face->geometry();
  Kor3dPoint p;
  Kor3dVector su, sv;
  surface->evaluate(curve->uv(curve->start_param()), &p, &su, &sv);
  // Turns a length into a uv distance by the faster of the two surface directions at the curve's
  // start: tol = 1e-3 with derivative lengths 100 and 50 gives 1e-4. The lower bounds prevent a
  // zero tolerance and a division by zero.
  const double uv_tol = 10.0 * std::max(tol, 1e-9) / std::max({su.length(), sv.length(), 1e-12});
  KorBrBuilder builder;
  const long ia = support_junction_at(loop, curve->uv(curve->start_param()), uv_tol, builder);
  const long ib = ia < 0 ? -1 : support_junction_at(loop, curve->uv(curve->end_param()), uv_tol, builder);
  if (ia < 0 || ib < 0) return KorResult::failure("does not run from the face's boundary to its boundary");
  // Junction indices again: splitting for B may have moved A's.
  const long n = static_cast<long>(loop->n_diredges());
  long a_index = -1, b_index = -1;
  const Kor3dPoint pa = surface->position(curve->uv(curve->start_param()));
  const Kor3dPoint pb = surface->position(curve->uv(curve->end_param()));
  for (long i = 0; i < n; ++i) {
    const KorBrVertex* v = loop->diredge(static_cast<std::size_t>(i))->loop_end_vertex();
    if (!v) continue;
    // The ends are found again by their position in space. The two tests are independent, so one
    // vertex can match both; a curve that starts and ends there is then refused below.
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
  // An index names the edge that ends at a junction, so the chain starts one further on. With 5
  // edges, A at 1 and B at 3, the left part is 4, 0, 1 and the right part 2, 3. The walk ends
  // because the target is a valid index.
  for (long i = (from + 1) % n;; i = (i + 1) % n) {
    kept.append(all[static_cast<std::size_t>(i)]);
    if (i == to) break;
  }
  KorCgCurve* space = nullptr;
  if (KorBrUtils::KorBrSurfaceCurve_Get3dCurve(curve, curve->range(), tol, space).failed() || !space)
    return KorResult::failure("gives no space curve on the face");
  // The space curve may miss the vertices slightly. The edge gets at least twice the gap as
  // tolerance: tol = 1e-3 and a gap of 8e-4 give 1.6e-3.
  const double gap =
      std::max(space->start_position().distance(va->geometry()), space->end_position().distance(vb->geometry()));
  KorBrEdge* edge = nullptr;
  KorResult r = builder.construct_edge(edge, space, space->range(), std::max(tol, 2.0 * gap), false, va, vb);
  if (r.failed()) {
    // Without an edge the space curve is still owned here; later failures clean up the edge
    // instead.
    delete space;
    return r;
  }
  // The loop takes the kept chain and the trim edge, in loop order.
  for (KorBrDirEdge* d : all) {
    // The extra reference keeps each directed edge alive while no loop holds it, so that it can be
    // attached again.
    d->add_ref();
    loop->detach_diredge(d);
  }
  KorBrDirEdge* trim = nullptr;
  const KorInterval interval = curve->range();
  // The edge runs from A to B. The left part uses it in that direction and the right part from B
  // to A, hence the negated flag.
  r = builder.construct_diredge(trim, owned.release(), interval, edge, nullptr, !keep_left, false);
  if (r.failed()) {
    // Attaching all edges in their old order restores the boundary before the failure is returned.
    for (KorBrDirEdge* d : all) {
      loop->attach_diredge(d);
      KorBr_release(d);
    }
    if (edge->n_refs() == 0) delete edge;
    return r;
  }
  // On the left side the trim from A to B comes before the chain from B back to A; on the right
  // side it closes the chain that ended at B.
  if (keep_left) loop->attach_diredge(trim);
  for (KorBrDirEdge* d : kept) loop->attach_diredge(d);
  if (!keep_left) loop->attach_diredge(trim);
  for (KorBrDirEdge* d : all) KorBr_release(d);  // the dropped part goes
  // The face now ends at the trim, so it no longer fills its natural range, and values cached for
  // the old loop must go before the check.
  face->set_natural_boundary(false);
  face->invalidate_cache();
  return face->check_validity();
}

}  // namespace korbt_detail
