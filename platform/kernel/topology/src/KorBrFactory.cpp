// KorBrFactory: checked construction and editing of B-rep entities, and the
// public KorBrBuilder.
#include "KorBrFactory.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrGeom.h"
#include "KorBrLoop.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrVertex.h"

namespace {

// A NaN tolerance fails the comparison with zero, and infinity is left to isfinite. Zero passes.
bool factory_good_tolerance(double t) {
  return t >= 0.0 && std::isfinite(t);
}

// One NaN or infinite coordinate is enough to refuse the point.
bool finite_point(const Kor3dPoint& p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

std::string num(double d) {
  return std::to_string(d);
}

// The interval lies in the curve's range (periodic curves take any interval).
bool inside_range(const KorCgCurveEval& c, const KorInterval& i, bool periodic) {
  // A periodic curve skips the test, so an interval such as [5, 8] is accepted on a curve whose
  // period is [0, 6].
  if (periodic) return true;
  const double pt = kor_br::par_tol(c.range());
  return i.start() >= c.start_param() - pt && i.end() <= c.end_param() + pt;
}

}  // namespace

// The output is nulled before the checks, so a failed call leaves no stale pointer behind. The
// other construct functions here follow the same pattern, and callers may test the pointer instead
// of the result.
KorResult KorBrFactory::construct_vertex(KorBrVertex*& vertex, const Kor3dPoint& point, double tolerance) {
  vertex = nullptr;
  if (!finite_point(point)) return kor_br::fail("construct_vertex: the point is not finite");
  if (point.out_of_range()) return kor_br::fail("construct_vertex: the point lies beyond the model extent");
  if (!factory_good_tolerance(tolerance)) return kor_br::fail("construct_vertex: negative or non-finite tolerance");
  vertex = new KorBrVertex(point, tolerance);
  return KorResult();
}

// Checks that the curve's ends meet the vertices and works out from this whether the curve runs
// with the edge or against it. Without a curve only the tolerance is checked, and the interval is
// stored as given.
KorResult KorBrFactory::construct_edge(KorBrEdge*& edge, KorCgCurve* curve, const KorInterval& interval,
                                       double tolerance, bool degenerated, KorBrVertex* start, KorBrVertex* end) {
  edge = nullptr;
  if (!factory_good_tolerance(tolerance)) return kor_br::fail("construct_edge: negative or non-finite tolerance");
  bool reversed = false;
  if (curve) {
    if (!curve->is_valid()) return kor_br::fail("construct_edge: the curve is not valid");
    // The negated comparison also rejects NaN limits. A degenerated edge is let off the length
    // condition, since its curve may shrink to a point.
    if (interval.is_empty() || (!(interval.end() > interval.start()) && !degenerated))
      return kor_br::fail("construct_edge: the interval is empty");
    if (!inside_range(*curve, interval, curve->periodic()))
      return kor_br::fail("construct_edge: the interval leaves the curve's range");
    // The allowed gap is the largest of the edge tolerance, the system's point tolerance and the
    // tolerances of the vertices present. A loose vertex therefore accepts a curve that ends
    // further away.
    double tol = std::max(tolerance, Kor3dResObj::same_point_tol());
    if (start) tol = std::max(tol, start->tolerance());
    if (end) tol = std::max(tol, end->tolerance());
    const Kor3dPoint p0 = curve->position(interval.start()), p1 = curve->position(interval.end());
    auto miss = [&](const KorBrVertex* v, const Kor3dPoint& p) {
      // A missing vertex, or one without geometry, counts as distance zero, so it can never cause
      // a refusal or a reversal by itself.
      return (v && v->geometry_attached()) ? v->geometry().distance(p) : 0.0;
    };
    const double forward = std::max(miss(start, p0), miss(end, p1));
    if (forward > tol) {
      // The opposite pairing is tried only when the direct one fails. With start at x = 0, end at
      // x = 1 and a curve running from 1 to 0, forward is 1 and backward is 0, so the edge is
      // built with its geometry marked as reversed. When both pairings fit, as on a closed curve,
      // the forward one wins.
      const double backward = std::max(miss(start, p1), miss(end, p0));
      if (backward > tol)
        return kor_br::fail("construct_edge: the curve does not reach its vertices (distance " + num(forward) +
                            ", tolerance " + num(tol) + ")");
      reversed = true;
    }
    // The curve of a degenerated edge must end where it starts, within the same tolerance used for
    // the vertices.
    if (degenerated && p0.distance(p1) > tol)
      return kor_br::fail("construct_edge: a degenerated edge whose curve ends apart");
  }
  edge = new KorBrEdge(curve, interval, degenerated, start, end, tolerance);
  // The flag is not a constructor argument, so it has to be set right after the edge is made.
  edge->set_geometry_reversed_from_edge(reversed);
  return KorResult();
}

// Builds one use of an edge by a loop. Edge and loop are both optional, and each check runs only
// when the objects it needs are there. All checks come before the new object is made and attached,
// so a refused call does not change the loop.
KorResult KorBrFactory::construct_diredge(KorBrDirEdge*& diredge, KorBrSurfaceCurve* curve, const KorInterval& interval,
                                          KorBrEdge* edge, KorBrLoop* loop, bool reversed_from_loop,
                                          bool reversed_from_edge) {
  diredge = nullptr;
  if (!curve) return kor_br::fail("construct_diredge: no surface curve");
  if (!curve->uv_curve().is_valid()) return kor_br::fail("construct_diredge: the surface curve is not valid");
  // A zero-length interval is tolerated only for a use of a degenerated edge. With no edge given,
  // the interval must have a positive length.
  if (interval.is_empty() || (!(interval.end() > interval.start()) && !(edge && edge->is_degenerated())))
    return kor_br::fail("construct_diredge: the interval is empty");
  if (!inside_range(*curve, interval, curve->periodic()))
    return kor_br::fail("construct_diredge: the interval leaves the surface curve's range");
  const KorBrFace* face = loop ? loop->face() : nullptr;
  // The surfaces are compared by pointer, so the curve must refer to the face's own surface
  // object. An equal copy of that surface is refused.
  if (face && face->geometry() && curve->surface_ref() != face->geometry())
    return kor_br::fail("construct_diredge: the surface curve does not lie on the face's surface");
  // The end checks need points in space, which a curve in parameter space gives only together with
  // a surface.
  if (edge && curve->surface_ref()) {
    const double tol = edge->check_tolerance();
    // The vertices are swapped for a reversed use. If the edge runs from A to B, a use with
    // reversed_from_edge set must start near B and end near A.
    const KorBrVertex* vs = reversed_from_edge ? edge->end_vertex() : edge->start_vertex();
    const KorBrVertex* ve = reversed_from_edge ? edge->start_vertex() : edge->end_vertex();
    const Kor3dPoint p0 = curve->position(interval.start()), p1 = curve->position(interval.end());
    if (vs && vs->geometry_attached() && vs->geometry().distance(p0) > tol)
      return kor_br::fail(
          "construct_diredge: the surface curve does not reach the edge's vertex at its start (distance " +
          num(vs->geometry().distance(p0)) + ")");
    if (ve && ve->geometry_attached() && ve->geometry().distance(p1) > tol)
      return kor_br::fail(
          "construct_diredge: the surface curve does not reach the edge's vertex at its end (distance " +
          num(ve->geometry().distance(p1)) + ")");
  }
  if (loop && face && face->geometry() && !curve->surface_ref()) curve->set_surface_ref(face->geometry());
  diredge = new KorBrDirEdge(curve, interval, edge, reversed_from_loop, reversed_from_edge);
  // Attached last, when the directed edge already has its curve, interval and flags.
  if (loop) loop->attach_diredge(diredge);
  return KorResult();
}

// The boundary is optional; without one the loop stays free and can be handed to
// construct_boundary later.
KorResult KorBrFactory::construct_loop(KorBrLoop*& loop, KorBrBoundary* boundary) {
  loop = nullptr;
  if (boundary && boundary->loop1() && boundary->loop2())
    return kor_br::fail("construct_loop: the boundary has two loops already");
  loop = new KorBrLoop();
  if (boundary) {
    // The first free place is filled, loop1 before loop2. The check above guarantees that one of
    // them is free.
    if (!boundary->loop1()) {
      boundary->attach_loop1(loop);
    } else {
      boundary->attach_loop2(loop);
    }
  }
  return KorResult();
}

KorResult KorBrFactory::construct_boundary(KorBrBoundary*& boundary, KorBrFace* face, KorBrLoop* loop1,
                                           KorBrLoop* loop2) {
  boundary = nullptr;
  // A loop may belong to one boundary only, so loops that are already placed are refused before
  // anything is linked.
  if ((loop1 && loop1->boundary()) || (loop2 && loop2->boundary()))
    return kor_br::fail("construct_boundary: a loop lies in a boundary already");
  // Two null loops are equal as well but are allowed, hence the test that loop1 exists. The result
  // is then an empty boundary.
  if (loop1 && loop1 == loop2) return kor_br::fail("construct_boundary: the same loop twice");
  boundary = new KorBrBoundary();
  if (loop1) boundary->attach_loop1(loop1);
  if (loop2) boundary->attach_loop2(loop2);
  if (face) face->attach_boundary(boundary);
  return KorResult();
}

// The surface is required and must be valid; the shell is optional.
KorResult KorBrFactory::construct_face(KorBrFace*& face, KorCgSurface* surface, KorBrShell* shell, int orientation,
                                       int condition) {
  face = nullptr;
  if (!surface) return kor_br::fail("construct_face: no surface");
  if (!surface->is_valid()) return kor_br::fail("construct_face: the surface is not valid");
  if (orientation != 0 && orientation != 1) return kor_br::fail("construct_face: the orientation must be 0 or 1");
  // Any condition other than NaturalBoundary gives a face without the natural boundary flag.
  face = new KorBrFace(surface, condition == KorBrFace::NaturalBoundary);
  face->set_orientation(static_cast<unsigned char>(orientation));
  if (shell) shell->add_face(face);
  return KorResult();
}

// Tests all faces first and only then builds the shell, orients it and evaluates its shape. The
// output is set at the very end, so it stays null on every failure.
KorResult KorBrFactory::construct_shell(KorBrShell*& shell, const KorArray<KorBrFace*>& faces, double edge_tolerance,
                                        double vertex_tolerance) {
  shell = nullptr;
  if (!factory_good_tolerance(edge_tolerance) || !factory_good_tolerance(vertex_tolerance))
    return kor_br::fail("construct_shell: negative or non-finite tolerance");
  for (std::size_t i = 0; i < faces.size(); ++i) {
    if (!faces[i]) return kor_br::fail("construct_shell: a null face");
    if (faces[i]->shell()) return kor_br::fail("construct_shell: face " + std::to_string(i) + " belongs to a shell");
    // Each face is compared with those before it, so the cost grows with the square of the list
    // length. A duplicate is not caught by the shell test above, because no face has been added to
    // the new shell yet.
    for (std::size_t j = 0; j < i; ++j)
      if (faces[j] == faces[i]) return kor_br::fail("construct_shell: a face is listed twice");
    // Validity is tested before the shell exists, so an invalid face leaves the others untouched.
    // The message carries the index of the face in the list.
    KorResult r = faces[i]->check_validity();
    if (r.failed()) return kor_br::fail("construct_shell: face " + std::to_string(i) + ": " + r.message().c_str());
  }
  KorBrShell* s = new KorBrShell(faces, edge_tolerance, vertex_tolerance);
  KorResult r = s->orientate_normal(0);
  if (r.failed()) {
    // The faces are taken out before the shell is deleted, so that they do not go on belonging to
    // a dead shell. The caller keeps them and may use them again.
    for (KorBrFace* f : faces) s->remove_face(f);
    delete s;
    return r;
  }
  s->evaluate_shape();
  shell = s;
  return KorResult();
}

KorResult KorBrFactory::set_diredge_reversed_from_edge(KorBrDirEdge* diredge, bool reversed) {
  if (!diredge) return kor_br::fail("set_diredge_reversed_from_edge: no directed edge");
  diredge->set_reversed_from_edge(reversed);
  return KorResult();
}

KorResult KorBrFactory::set_diredge_reversed_from_loop(KorBrDirEdge* diredge, bool reversed) {
  if (!diredge) return kor_br::fail("set_diredge_reversed_from_loop: no directed edge");
  diredge->set_reversed_from_loop(reversed);
  // The face's cached data was computed with the old direction, so it is dropped. A directed edge
  // that lies in no face has nothing to drop.
  if (KorBrFace* f = diredge->face()) f->invalidate_cache();
  return KorResult();
}

KorResult KorBrFactory::set_reversed_to_shell_normal(KorBrFace* face, bool reversed) {
  if (!face) return kor_br::fail("set_reversed_to_shell_normal: no face");
  face->set_reversed_to_shell_normal(reversed);
  return KorResult();
}

// Only null is caught here. The value goes to the edge as it is, and the edge's own result is
// returned.
KorResult KorBrFactory::set_tolerance(KorBrEdge* edge, double tolerance) {
  if (!edge) return kor_br::fail("set_tolerance: no edge");
  return edge->set_tolerance(tolerance);
}

KorResult KorBrFactory::set_tolerance(KorBrVertex* vertex, double tolerance) {
  if (!vertex) return kor_br::fail("set_tolerance: no vertex");
  return vertex->set_tolerance(tolerance);
}

KorResult KorBrFactory::attach_geometry_to_face(KorBrFace* face, KorCgSurface* surface) {
  if (!face) return kor_br::fail("attach_geometry_to_face: no face");
  if (!surface) return kor_br::fail("attach_geometry_to_face: no surface");
  face->attach_geometry(surface);
  return KorResult();
}

// Replaces the curve at index 0 together with the interval. The range is tested against the new
// curve, not the old one.
KorResult KorBrFactory::attach_geometry_to_diredge(KorBrDirEdge* diredge, KorBrSurfaceCurve* curve,
                                                   const KorInterval& interval) {
  if (!diredge) return kor_br::fail("attach_geometry_to_diredge: no directed edge");
  if (!curve) return kor_br::fail("attach_geometry_to_diredge: no surface curve");
  if (interval.is_empty() || !inside_range(*curve, interval, curve->periodic()))
    return kor_br::fail("attach_geometry_to_diredge: the interval leaves the surface curve's range");
  // A curve without a surface takes that of the directed edge. This must come before the attach,
  // so that the curve is complete when it is handed over.
  if (!curve->surface_ref()) curve->set_surface_ref(diredge->surface());
  KorResult r = diredge->attach_geometry(curve, 0);
  if (r.failed()) return r;
  // The interval follows only after the attach has succeeded, so a refusal leaves the old interval
  // with the old curve.
  diredge->set_interval(interval);
  if (KorBrFace* f = diredge->face()) {
    // Once one of its curves has been set explicitly, the face no longer counts as naturally
    // bounded, and its cached data is out of date.
    f->set_natural_boundary(false);
    f->invalidate_cache();
  }
  return KorResult();
}

namespace {

// Clones of all surface curves of a directed edge.
KorArray<KorBrSurfaceCurve*> clone_curves(const KorBrDirEdge* d) {
  KorArray<KorBrSurfaceCurve*> out;
  // Null entries are left out and the rest move up, so an index in the result can be lower than in
  // the directed edge.
  for (std::size_t i = 0; i < d->n_surface_curves(); ++i)
    if (d->surface_curve(i)) out.append(d->surface_curve(i)->clone());
  return out;
}

// A new directed edge over [t, end] of d, next to d in its loop.
KorBrDirEdge* split_off(KorBrDirEdge* d, double t, KorBrEdge* edge_of_second) {
  // Both pieces keep the full curves and differ only in their intervals. The new piece gets
  // clones, so the two share no curve object.
  KorArray<KorBrSurfaceCurve*> curves = clone_curves(d);
  // The second piece reads the old interval end and so must be made before d is shortened. For d
  // over [0, 10] and t = 4, second gets [4, 10] and d keeps [0, 4].
  auto* second = new KorBrDirEdge(curves.is_empty() ? nullptr : curves[0], KorInterval(t, d->interval().end()),
                                  edge_of_second, d->reversed_from_loop(), d->reversed_from_edge());
  // The constructor takes one curve; the others are added behind it, which keeps their order.
  for (std::size_t i = 1; i < curves.size(); ++i) second->attach_geometry(curves[i], second->n_surface_curves());
  d->set_interval(KorInterval(d->interval().start(), t));
  d->set_tol_dig(nullptr);
  if (KorBrLoop* loop = d->loop()) {
    // In loop order the piece [t, end] follows d, or comes first when the
    // loop runs against d.
    loop->attach_diredge(second, d, d->reversed_from_loop());
    if (KorBrFace* f = loop->face()) f->invalidate_cache();
  }
  return second;
}

}  // namespace

// Works in two phases. First every use of the edge and the edge's curve are tested at the split
// point; then the vertex, the second edge and the new pieces are made. No check follows the first
// change, so a failure leaves the topology as it was.
KorResult KorBrFactory::split_diredge(KorBrDirEdge* diredge, double t, KorBrDirEdge*& second) {
  second = nullptr;
  if (!diredge) return kor_br::fail("split_diredge: no directed edge");
  const KorBrSurfaceCurve* curve = diredge->surface_curve(0);
  if (!curve) return kor_br::fail("split_diredge: the directed edge has no surface curve");
  const KorInterval iv = diredge->interval();
  const double eps = kor_br::par_tol(iv);
  // The margin keeps either half from becoming shorter than the parameter tolerance. The negated
  // form also refuses a NaN parameter.
  if (!(t > iv.start() + eps && t < iv.end() - eps))
    return kor_br::fail("split_diredge: the parameter " + num(t) + " lies outside the open interval [" +
                        num(iv.start()) + ", " + num(iv.end()) + "]");
  KorBrEdge* edge = diredge->edge();
  // Without an edge there are no other uses and no vertex to insert, so cutting the directed edge
  // is enough.
  if (!edge) {
    second = split_off(diredge, t, nullptr);
    return KorResult();
  }
  // Check every use of the edge before anything changes.
  const Kor3dPoint point = curve->position(t);
  // The uses of an edge lie on different surfaces and meet only approximately, so at least a
  // thousand times the system's point tolerance is allowed.
  const double tol = std::max(edge->check_tolerance(), 1e3 * Kor3dResObj::same_point_tol());
  KorArray<KorBrDirEdge*> uses;
  KorArray<double> params;
  for (std::size_t i = 0; i < edge->n_diredges(); ++i) {
    KorBrDirEdge* u = edge->diredge(i);
    double tu = t;
    if (u != diredge) {
      const KorBrSurfaceCurve* uc = u->surface_curve(0);
      if (!uc || !uc->surface_ref()) return kor_br::fail("split_diredge: another use of the edge has no surface curve");
      double d = 0.0;
      // Each use has its own parametrization, so t means nothing on the others. The matching
      // parameter is found as the point closest in space to the split point.
      tu = kor_br::closest_param(*uc, u->interval(), point, &d);
      const double ue = kor_br::par_tol(u->interval());
      // The closest point must be near enough and truly inside the interval. A closest point at an
      // end would leave an empty piece.
      if (d > tol || !(tu > u->interval().start() + ue && tu < u->interval().end() - ue))
        return kor_br::fail("split_diredge: another use of the edge does not pass the split point (distance " + num(d) +
                            ")");
    }
    // The uses are collected in a list of their own, with params in step, because the edge's uses
    // change while they are split later.
    uses.append(u);
    params.append(tu);
  }
  double s = 0.0;
  KorCgCurve* ecurve = edge->geometry();
  if (ecurve) {
    double d = 0.0;
    // The edge's curve has a third parametrization, so its split parameter s is searched in the
    // same way and must also lie strictly inside.
    s = kor_br::closest_param(*ecurve, edge->range(), point, &d);
    const double se = kor_br::par_tol(edge->range());
    if (d > tol || !(s > edge->range().start() + se && s < edge->range().end() - se))
      return kor_br::fail("split_diredge: the edge's curve does not pass the split point (distance " + num(d) + ")");
  }
  // The new vertex and the second edge, from the new vertex to the old end.
  double vtol = Kor3dResObj::same_point_tol();
  for (const KorBrVertex* v : {edge->start_vertex(), edge->end_vertex()})
    if (v) vtol = std::max(vtol, v->tolerance());
  // The vertex is put on the edge's curve when there is one, otherwise on the surface curve of the
  // directed edge being split.
  KorBrVertex* vertex = new KorBrVertex(ecurve ? ecurve->position(s) : point, vtol);
  const KorInterval r = edge->range();
  const bool grev = edge->geometry_reversed_from_edge();
  KorInterval first_range = r, second_range = r;
  if (ecurve) {
    // With reversed geometry the edge's start vertex sits at the end of the curve range. For range
    // [0, 10] and s = 4, the first edge then keeps [4, 10] and the second gets [0, 4]; without
    // reversal it is the other way round.
    first_range = grev ? KorInterval(s, r.end()) : KorInterval(r.start(), s);
    second_range = grev ? KorInterval(r.start(), s) : KorInterval(s, r.end());
  }
  // This reads the old end vertex, so it has to come before the new vertex is attached to the
  // first edge.
  auto* edge2 = new KorBrEdge(ecurve ? ecurve->clone() : nullptr, second_range, false, vertex, edge->end_vertex(),
                              edge->tolerance());
  edge2->set_geometry_reversed_from_edge(grev);
  edge2->copy_attribs_from(*edge);
  edge->attach_vertex(vertex, true);
  edge->set_range(first_range);
  // Every use: the part that starts at the edge's start vertex keeps the edge.
  for (std::size_t i = 0; i < uses.size(); ++i) {
    KorBrDirEdge* u = uses[i];
    if (u->reversed_from_edge()) {
      // u runs from the old end: [start, t] lies on edge2, [t, end] on edge.
      KorBrDirEdge* piece = split_off(u, params[i], edge);
      u->attach_edge(edge2);
      // The caller gets the piece over [t, end] of its own directed edge, whichever of the two
      // edges that piece lies on.
      if (u == diredge) second = piece;
    } else {
      KorBrDirEdge* piece = split_off(u, params[i], edge2);
      if (u == diredge) second = piece;
    }
  }
  return KorResult();
}

// ---- KorBrShellFactory

KorBrShellFactory::KorBrShellFactory(KorArray<KorCgEntity*>& entities)
    : iterator_(new KorDynListIterator<KorCgEntity>(shells_)) {
  // The addresses of the caller's slots are kept, not the entities. The array must stay alive and
  // must not be reallocated until stitch has run.
  for (KorCgEntity*& slot : entities) slots_.append(&slot);
}

KorBrShellFactory::KorBrShellFactory(KorIterator<KorCgEntity**>& slots)
    : iterator_(new KorDynListIterator<KorCgEntity>(shells_)) {
  for (slots.reset(); !slots.done(); slots.next())
    if (KorCgEntity** slot = slots.current_item()) slots_.append(slot);
}

// Only the iterator is deleted here; the destructor body does not delete the shells.
KorBrShellFactory::~KorBrShellFactory() {
  delete iterator_;
}

// Turns the usable entities into faces, sews them along common edges and builds one shell for each
// connected piece. It can do its work only once per factory.
KorResult KorBrShellFactory::stitch() {
  if (stitched_) return kor_br::fail("KorBrShellFactory::stitch: the factory has stitched already");
  const double tol = controller_.stitch_tolerance();
  if (!(tol >= 0.0) || !std::isfinite(tol)) return kor_br::fail("KorBrShellFactory::stitch: negative tolerance");
  if (controller_.n_check_points() < 1) return kor_br::fail("KorBrShellFactory::stitch: no check points");
  // Set only after the controller's settings have passed, so a call refused for bad settings can
  // be repeated once they are corrected.
  stitched_ = true;
  KorArray<KorBrFace*> faces;
  for (KorCgEntity** slot : slots_) {
    KorCgEntity* e = *slot;
    if (!e) continue;
    if (KorBrFace* f = KorBrFace::cast(e)) {
      // Faces that are in use elsewhere stay in their slots, and so do invalid faces unless the
      // controller accepts them. A slot is set to null only when its entity is taken, so the
      // caller can see what was left over.
      if (f->shell() || f->n_refs() > 0) continue;
      if (!controller_.accept_invalid_faces() && f->check_validity().failed()) continue;
      faces.append(f);
      *slot = nullptr;
    } else if (KorCgSurface* s = dynamic_cast<KorCgSurface*>(e)) {
      if (!s->is_valid()) continue;
      // A bare surface is wrapped in a new face with the natural boundary flag set.
      faces.append(new KorBrFace(s, true));
      *slot = nullptr;
    }
  }
  if (faces.is_empty()) return KorResult();
  // A stitch tolerance of zero is allowed, but sewing then still works with the system's point
  // tolerance.
  KorBr_sew_faces(faces, std::max(tol, Kor3dResObj::same_point_tol()), controller_.n_check_points());
  // Connected pieces through shared edges, in list order.
  std::vector<int> parent(faces.size());
  // Each face starts as a piece of its own; faces that share an edge are merged below.
  for (std::size_t i = 0; i < faces.size(); ++i) parent[i] = static_cast<int>(i);
  auto find = [&](int x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  for (std::size_t i = 0; i < faces.size(); ++i) {
    KorArray<KorBrEdge*> edges;
    faces[i]->get_edges(edges);
    for (const KorBrEdge* e : edges)
      for (std::size_t k = 0; k < e->n_diredges(); ++k) {
        // An edge can also be used by a face outside this list, or by none; find then gives a
        // negative index and the use is skipped.
        const long j = faces.find(e->diredge(k)->face());
        if (j < 0) continue;
        const int a = find(static_cast<int>(i)), b = find(static_cast<int>(j));
        // The smaller index becomes the root, so a piece is named by its first face. If among four
        // faces only 0 and 2 share an edge, the roots are 0, 1, 0, 3 and the shells hold {0, 2},
        // {1} and {3}.
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
      }
  }
  KorResult result;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    // Only a root starts a shell, which gives one shell per piece, ordered by first face.
    if (find(static_cast<int>(i)) != static_cast<int>(i)) continue;
    KorArray<KorBrFace*> piece;
    for (std::size_t j = 0; j < faces.size(); ++j)
      if (find(static_cast<int>(j)) == static_cast<int>(i)) piece.append(faces[j]);
    auto* shell = new KorBrShell(piece, tol, tol);
    // Unlike in construct_shell, a piece that cannot be oriented is kept as a shell, and the
    // result carries a warning.
    if (shell->orientate_normal(0).failed())
      result.merge(KorResult::warning(KorString("KorBrShellFactory::stitch: a piece cannot be oriented")));
    shell->evaluate_shape();
    shells_.append(shell);
  }
  // The list has grown, so the iterator is made anew. A pointer to the old one is dead after this.
  delete iterator_;
  iterator_ = new KorDynListIterator<KorCgEntity>(shells_);
  return result;
}

// ---- KorBrBuilder

KorBrBuilder::KorBrBuilder() : iterator_(new KorDynListIterator<KorCgEntity>(built_)) {}

KorBrBuilder::~KorBrBuilder() {
  delete iterator_;
}

// Records a built entity for the builder's iterator. Null is ignored, so the construct methods can
// pass their output without looking at the result: after a failure it is null.
void KorBrBuilder::note(KorCgEntity* entity) {
  if (!entity) return;
  built_.append(entity);
  // The iterator reads the array's storage: renew it after every change.
  delete iterator_;
  iterator_ = new KorDynListIterator<KorCgEntity>(built_);
}

KorResult KorBrBuilder::construct_diredge(KorBrDirEdge*& diredge, KorBrSurfaceCurve* curve, const KorInterval& interval,
                                          KorBrEdge* edge, KorBrLoop* loop, bool reversed_from_loop,
                                          bool reversed_from_edge) {
  KorResult r =
      KorBrFactory::construct_diredge(diredge, curve, interval, edge, loop, reversed_from_loop, reversed_from_edge);
  note(diredge);
  return r;
}

KorResult KorBrBuilder::construct_edge(KorBrEdge*& edge, KorCgCurve* curve, const KorInterval& interval,
                                       double tolerance, bool degenerated, KorBrVertex* start, KorBrVertex* end) {
  KorResult r = KorBrFactory::construct_edge(edge, curve, interval, tolerance, degenerated, start, end);
  note(edge);
  return r;
}

KorResult KorBrBuilder::construct_loop(KorBrLoop*& loop, KorBrBoundary* boundary) {
  KorResult r = KorBrFactory::construct_loop(loop, boundary);
  note(loop);
  return r;
}

KorResult KorBrBuilder::construct_boundary(KorBrBoundary*& boundary, KorBrFace* face, KorBrLoop* loop1,
                                           KorBrLoop* loop2) {
  KorResult r = KorBrFactory::construct_boundary(boundary, face, loop1, loop2);
  note(boundary);
  return r;
}

KorResult KorBrBuilder::construct_face(KorBrFace*& face, KorCgSurface* surface, KorBrShell* shell, int orientation,
                                       int condition) {
  KorResult r = KorBrFactory::construct_face(face, surface, shell, orientation, condition);
  note(face);
  return r;
}

KorResult KorBrBuilder::construct_shell(KorBrShell*& shell, const KorArray<KorBrFace*>& faces, double edge_tolerance,
                                        double vertex_tolerance) {
  KorResult r = KorBrFactory::construct_shell(shell, faces, edge_tolerance, vertex_tolerance);
  note(shell);
  return r;
}

KorResult KorBrBuilder::construct_vertex(KorBrVertex*& vertex, const Kor3dPoint& point, double tolerance) {
  KorResult r = KorBrFactory::construct_vertex(vertex, point, tolerance);
  note(vertex);
  return r;
}

// A split can also create a vertex and an edge, but only the new directed edge is recorded.
KorResult KorBrBuilder::split_diredge(KorBrDirEdge* diredge, double t, KorBrDirEdge*& second) {
  KorResult r = KorBrFactory::split_diredge(diredge, t, second);
  note(second);
  return r;
}
