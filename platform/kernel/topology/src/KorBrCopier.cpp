// One deep-copy run over B-rep entities and geometry.
#include "KorBrCopier.h"

#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrLoop.h"
#include "KorBrShell.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"

// Copies a B-rep graph by recursion, with map_ deciding whether an original already has its copy
// and pairs_ keeping the order of creation. Each copy method first answers an existing copy. Those
// that descend into parts create an empty object and note it before going down, so a parent's pair
// precedes the pairs of its parts. The public copy() arms pending_top_, and the first note()
// afterwards consumes it, which is how just the requested entity is marked as top. Removing an
// early note() would therefore mark a part instead.
void KorBrCopier::note(const KorCgEntity* original, KorCgEntity* copy) {
  map_[original] = copy;
  pairs_.push_back(Pair{original, copy, pending_top_});
  pending_top_ = false;
}

KorCgEntity* KorBrCopier::lookup(const KorCgEntity* original) const {
  auto it = map_.find(original);
  return it == map_.end() ? nullptr : it->second;
}

KorCgEntity* KorBrCopier::copy(const KorCgEntity* entity) {
  if (!entity) return nullptr;
  // An entity already copied adds no pair, so one first made as part of another copy keeps top
  // false even when it is asked for here later.
  if (KorCgEntity* done = lookup(entity)) return done;
  // The first copy made below is the one asked for; it is noted first.
  pending_top_ = true;
  KorCgEntity* result = nullptr;
  if (auto* s = KorBrShell::cast(entity)) {
    result = copy_shell(s);
  } else if (auto* f = KorBrFace::cast(entity)) {
    result = copy_face(f);
  } else if (auto* w = KorBrWire::cast(entity)) {
    result = copy_wire(w);
  } else if (auto* b = KorBrBoundary::cast(entity)) {
    result = copy_boundary(b);
  } else if (auto* l = KorBrLoop::cast(entity)) {
    result = copy_loop(l);
  } else if (auto* d = KorBrDirEdge::cast(entity)) {
    result = copy_diredge(d);
  } else if (auto* e = KorBrEdge::cast(entity)) {
    result = copy_edge(e);
  } else if (auto* v = KorBrVertex::cast(entity)) {
    result = copy_vertex(v);
  } else {
    result = copy_geometry(entity);
  }
  // A failed clone notes nothing and would leave the flag armed; the next direct call such as
  // copy_face would then be marked as top.
  pending_top_ = false;
  return result;
}

KorCgEntity* KorBrCopier::copy_geometry(const KorCgEntity* geometry) {
  if (!geometry) return nullptr;
  if (KorCgEntity* done = lookup(geometry)) return done;
  KorCgEntity* copy = geometry->clone();
  if (!copy) return nullptr;
  if (auto* sc = KorBrSurfaceCurve::cast(copy)) {
    // The surface's copy is found only if the surface was copied earlier in this run. Otherwise
    // the lookup gives null, the cast stays null and the curve keeps the surface reference that
    // clone() gave it.
    if (const auto* s = dynamic_cast<const KorCgSurface*>(lookup(sc->surface_ref()))) sc->set_surface_ref(s);
  }
  note(geometry, copy);
  return copy;
}

KorBrVertex* KorBrCopier::copy_vertex(const KorBrVertex* vertex) {
  if (!vertex) return nullptr;
  if (KorCgEntity* done = lookup(vertex)) return static_cast<KorBrVertex*>(done);
  // The constructor with a point also takes the tolerance; a vertex without geometry is built
  // empty, and its tolerance has to be set separately below.
  KorBrVertex* copy =
      vertex->geometry_attached() ? new KorBrVertex(vertex->geometry(), vertex->tolerance()) : new KorBrVertex();
  if (!vertex->geometry_attached()) copy->set_tolerance(vertex->tolerance());
  copy->copy_attribs_from(*vertex);
  note(vertex, copy);
  return copy;
}

KorBrEdge* KorBrCopier::copy_edge(const KorBrEdge* edge) {
  if (!edge) return nullptr;
  if (KorCgEntity* done = lookup(edge)) return static_cast<KorBrEdge*>(done);
  KorBrEdge* copy = new KorBrEdge();
  // Noted before its curve and vertices, so the edge takes the top mark when copy() was asked for
  // it.
  note(edge, copy);
  copy->copy_attribs_from(*edge);
  bool reversed = false;
  const KorCgCurve* curve = edge->geometry(&reversed);
  KorCgCurve* curve_copy = curve ? static_cast<KorCgCurve*>(copy_geometry(curve)) : nullptr;
  copy->attach_geometry(curve_copy, edge->range());
  copy->set_geometry_reversed_from_edge(reversed);
  copy->set_degenerated(edge->is_degenerated());
  copy->set_tolerance(edge->tolerance());
  copy->attach_vertex(copy_vertex(edge->start_vertex()), false);
  // For a closed edge both ends are one vertex; this second call then answers the copy made for
  // the start, and the copied edge stays closed.
  copy->attach_vertex(copy_vertex(edge->end_vertex()), true);
  return copy;
}

KorBrDirEdge* KorBrCopier::copy_diredge(const KorBrDirEdge* diredge) {
  if (!diredge) return nullptr;
  if (KorCgEntity* done = lookup(diredge)) return static_cast<KorBrDirEdge*>(done);
  KorBrDirEdge* copy = new KorBrDirEdge();
  note(diredge, copy);
  copy->copy_attribs_from(*diredge);
  for (std::size_t i = 0; i < diredge->n_surface_curves(); ++i) {
    const KorBrSurfaceCurve* c = diredge->surface_curve(i);
    KorBrSurfaceCurve* cc = c ? KorBrSurfaceCurve::cast(copy_geometry(c)) : nullptr;
    // The index is the copy's own curve count, not i, so each curve is appended even after a gap:
    // curves c0, null, c2 end up as copies at 0 and 1.
    if (cc) copy->attach_geometry(cc, copy->n_surface_curves());
  }
  copy->set_interval(diredge->interval());
  copy->set_reversed_from_loop(diredge->reversed_from_loop());
  copy->set_reversed_from_edge(diredge->reversed_from_edge());
  // The two directed edges that use one edge from neighbouring faces both get the same edge copy
  // through the map, which keeps the faces connected.
  copy->attach_edge(copy_edge(diredge->edge()));
  // Each directed edge deletes its own digitisation, so the copy needs a separate object and
  // cannot share the pointer.
  if (const KorBrTolDig* dig = diredge->tol_dig()) copy->set_tol_dig(new KorBrTolDig(*dig));
  return copy;
}

KorBrLoop* KorBrCopier::copy_loop(const KorBrLoop* loop) {
  if (!loop) return nullptr;
  if (KorCgEntity* done = lookup(loop)) return static_cast<KorBrLoop*>(done);
  KorBrLoop* copy = new KorBrLoop();
  note(loop, copy);
  copy->copy_attribs_from(*loop);
  for (std::size_t i = 0; i < loop->n_diredges(); ++i) {
    KorBrDirEdge* d = copy_diredge(loop->diredge(i));
    // The map may answer a directed edge that already sits in a loop, for instance one listed
    // twice; it is attached only while it has no loop. copy_boundary's results and faces are
    // guarded the same way below.
    if (d && d->loop() == nullptr) copy->attach_diredge(d);
  }
  return copy;
}

KorBrBoundary* KorBrCopier::copy_boundary(const KorBrBoundary* boundary) {
  if (!boundary) return nullptr;
  if (KorCgEntity* done = lookup(boundary)) return static_cast<KorBrBoundary*>(done);
  KorBrBoundary* copy = new KorBrBoundary();
  note(boundary, copy);
  copy->copy_attribs_from(*boundary);
  if (KorBrLoop* l = copy_loop(boundary->loop1())) copy->attach_loop1(l);
  if (KorBrLoop* l = copy_loop(boundary->loop2())) copy->attach_loop2(l);
  return copy;
}

KorBrFace* KorBrCopier::copy_face(const KorBrFace* face) {
  if (!face) return nullptr;
  if (KorCgEntity* done = lookup(face)) return static_cast<KorBrFace*>(done);
  KorBrFace* copy = new KorBrFace();
  note(face, copy);
  copy->copy_attribs_from(*face);
  // The surface first, so that the surface curves find its copy.
  if (face->geometry()) copy->attach_geometry(static_cast<KorCgSurface*>(copy_geometry(face->geometry())));
  for (std::size_t i = 0; i < face->n_boundaries(); ++i) {
    KorBrBoundary* b = copy_boundary(face->boundary(i));
    if (b && b->face() == nullptr) copy->attach_boundary(b);
  }
  copy->set_natural_boundary(face->natural_boundary());
  copy->set_orientation(face->orientation());
  return copy;
}

// Sharing between faces survives because they are all copied in one run: a box of 6 faces with 24
// directed edges yields 12 edge copies and 8 vertex copies. Copying the faces with separate
// copiers would give each face its own edges.
KorBrShell* KorBrCopier::copy_shell(const KorBrShell* shell) {
  if (!shell) return nullptr;
  if (KorCgEntity* done = lookup(shell)) return static_cast<KorBrShell*>(done);
  KorBrShell* copy = new KorBrShell();
  note(shell, copy);
  copy->copy_attribs_from(*shell);
  for (std::size_t i = 0; i < shell->n_faces(); ++i) {
    KorBrFace* f = copy_face(shell->face(i));
    if (f && f->shell() == nullptr) copy->add_face(f);
  }
  copy->set_edge_tolerance(shell->edge_tolerance());
  copy->set_vertex_tolerance(shell->vertex_tolerance());
  copy->set_shape(shell->shape());
  return copy;
}

KorBrWire* KorBrCopier::copy_wire(const KorBrWire* wire) {
  if (!wire) return nullptr;
  if (KorCgEntity* done = lookup(wire)) return static_cast<KorBrWire*>(done);
  KorBrWire* copy = new KorBrWire(wire->vertex_tolerance());
  note(wire, copy);
  copy->copy_attribs_from(*wire);
  for (std::size_t i = 0; i < wire->n_edges(); ++i) {
    // No ownership test is needed as for faces, since an edge may be shared; an edge copied
    // earlier in the run, say with a shell, is used again here.
    if (KorBrEdge* e = copy_edge(wire->edge(i))) copy->add_edge(e);
  }
  copy->set_shape(wire->shape());
  return copy;
}
