// The surface half of the topology manager, entering and removing objects:
// surfaces and trimmed faces entered into the surface mesh with their
// records and corners, removed again, and the nearest continuity edge of an
// object at a uv point.
#include "KorDMTopoSrfInternal.h"

// ---- entering and removing objects ------------------------------------------------------------

namespace {

// Gives a new edge of a new face its record: the object on side 1, levels reset.
KorDMSrfCont* new_edge_record(KorScEdge* edge, KorDMObject* object, KorDM::SrfEdgeInfo number,
                              KorDMObject* edge_object) {
  if (!edge) {
    qrt_soft_assertion(kTopoSrfSource, kAtEdgeMissingOrRefused);
    return nullptr;
  }
  auto* attribute = new KorDMSrfContAttrib();
  // The edge takes over the attribute only when it accepts it; after a refusal it is still owned
  // here and has to be deleted.
  if (!edge->set_attribute(attribute)) {
    delete attribute;
    qrt_soft_assertion(kTopoSrfSource, kAtEdgeMissingOrRefused);
  }
  // The record is read back from the edge rather than from the new attribute, so a refusal ends in
  // null unless the edge already carries a record.
  KorDMSrfCont* r = topo_srf_record(edge);
  if (!r) return nullptr;
  r->object1 = object;
  r->srf_edge_info1 = number;
  r->edge_object1 = edge_object;
  r->cont_info.reset();
  return r;
}

// A vertex of a boundary's outline together with the curve that leaves it: the mesh edge from this
// vertex to the next one lies on that half-edge. Several vertices share an index where a curve is
// cut at its kinks.
struct BoundaryVertex {
  KorScVertex* vertex;
  std::size_t half_edge;  // index into the boundary's kept half-edge objects
};

}  // namespace

// An untrimmed surface becomes one mesh face with four corners, a trimmed face one mesh face per
// usable boundary. In both cases the vertices come first, then the face that creates the edges
// between them, then the records, and last the adjuster, through which remove_srf_object finds the
// mesh faces again.
void KorDMTopo::add_srf_object(KorDMObject* obj) {
  if (!obj) return;
  KorScMesh* mesh = surface_topo();
  if (!mesh) return;
  if (obj->is_surface()) {
    const auto* surface = dynamic_cast<const KorCgSurface*>(obj->get_working_entity());
    // Without a surface nothing is made, not even bare vertices.
    if (!surface) return;
    const KorUVPar lo = surface->uv_min(), hi = surface->uv_max();
    // The corners go round the uv rectangle, and edge j runs from corner j to the next one and
    // gets number j + 1. So 1 is the side at the lowest v, 2 at the highest u, 3 at the highest v
    // and 4 at the lowest u; KorDMTopoGetSrfEdgeCurve relies on this numbering.
    const KorUVPar corners[4] = {lo, KorUVPar(hi.u(), lo.v()), hi, KorUVPar(lo.u(), hi.v())};
    KorArray<KorScVertex*> vertices;
    for (int i = 0; i < 4; ++i) {
      vertices.append(mesh->create_vertex(Kor3dPoint()));
      initialize_outer_vertex(vertices.last(), obj, corners[i]);
    }
    KorScFace* face = mesh->create_face(vertices);
    for (int j = 0; j < 4; ++j) {
      KorScEdge* edge =
          vertices[static_cast<std::size_t>(j)]->find_adj_edge(vertices[static_cast<std::size_t>((j + 1) % 4)]);
      if (new_edge_record(edge, obj, j + 1, nullptr)) update_edge(edge, nullptr, nullptr);
    }
    // Corners wait until the four sides have their records, because two sides meet at each vertex.
    for (KorScVertex* v : vertices) refresh_corner(v);
    if (face) {
      auto* attribute = new KorDMSrfObjectAttrib(obj);
      if (!face->set_attribute(attribute)) {
        delete attribute;
        qrt_soft_assertion(kTopoSrfSource, kAtSrfFaceAttribRefused);
      }
    }
    install_adjuster(obj, new KorDMSrfTopoAdjustSurface(obj, face, view_, view_level_));
    return;
  }
  if (!obj->is_face()) {
    qrt_soft_assertion(kTopoSrfSource, kAtAddSrfOtherKind);
    return;
  }
  const KorBrFace* brep = KorBrFace::cast(obj->get_working_entity());
  if (!brep) return;
  KorArray<KorScFace*> faces;
  const KorArray<KorDMObject*>& half_edges = obj->get_half_edges();
  for (std::size_t b = 0; b < brep->n_boundaries(); ++b) {
    const KorBrBoundary* boundary = brep->boundary(b);
    KorArray<KorDMObject*> kept;
    for (KorDMObject* h : half_edges) {
      const KorBrDirEdge* dir = h ? h->get_related_dir_edge() : nullptr;
      // Later steps use the directed edge and the surface curve of a kept half-edge without
      // testing them again, so this filter must keep demanding both.
      if (dir && dir->loop() && dir->loop()->boundary() == boundary && KorBrSurfaceCurve::cast(h->get_working_entity()))
        kept.append(h);
    }
    if (kept.empty()) {
      // A boundary without half-edge object has nothing to carry its edges.
      qrt_soft_assertion(kTopoSrfSource, kAtBoundaryNoHalfEdge);
      continue;
    }
    std::vector<BoundaryVertex> made;
    std::vector<KorScVertex*> all_made;
    for (std::size_t k = 0; k < kept.size(); ++k) {
      KorDMObject* h = kept[k];
      const auto* c = KorBrSurfaceCurve::cast(h->get_working_entity());
      // The walk follows the loop, not the curve: on a reversed half-edge the first vertex sits at
      // the curve's end parameter.
      const bool rev = h->get_related_dir_edge()->reversed_from_loop();
      KorUVPar uv;
      c->evaluate_uv(rev ? c->end_param() : c->start_param(), uv);
      KorScVertex* v = mesh->create_vertex(Kor3dPoint());
      all_made.push_back(v);
      made.push_back({v, k});
      initialize_outer_vertex(v, obj, uv);
      const std::size_t nd = c->n_discont(2);
      // The first and last entries are skipped, and writing the test as q + 1 < nd keeps the
      // unsigned count from wrapping when there are fewer than two.
      for (std::size_t q = 1; q + 1 < nd; ++q) {
        // Reversed curves are read from the back so that the vertices stay in loop order: with nd
        // = 4, q = 1, 2 gives entries 2, 1 instead of 1, 2.
        const double t = c->discont(rev ? nd - 1 - q : q, 2);
        KorUVPar before_uv, after_uv;
        KorUVVec d1, d2;
        c->evaluate_uv(t, KorEvalFromLeft, before_uv, &d1);
        c->evaluate_uv(t, KorEvalFromRight, after_uv, &d2);
        const Kor3dDirection a(d1.u(), d1.v(), 0.0), bb(d2.u(), d2.v(), 0.0);
        // A break becomes a vertex only where the uv direction turns clearly. For unit directions
        // a turn of 45 degrees gives 0.71 and makes a corner, while 30 degrees gives 0.87 and does
        // not; a vanishing derivative has no direction to compare.
        if (a.is_null() || bb.is_null() || std::fabs(a % bb) >= 0.8) continue;
        KorScVertex* corner = mesh->create_vertex(Kor3dPoint());
        all_made.push_back(corner);
        made.push_back({corner, k});
        initialize_outer_vertex(corner, obj, after_uv);
      }
    }
    // A mesh face is built here from three vertices or more, so a boundary of one or two smooth
    // curves gets extra points on its last curve.
    if (made.size() < 3) {
      const std::size_t k = kept.size() - 1;
      const auto* c = KorBrSurfaceCurve::cast(kept[k]->get_working_entity());
      const bool rev = kept[k]->get_related_dir_edge()->reversed_from_loop();
      const double s = c->start_param(), e = c->end_param();
      std::vector<double> extra;
      if (made.size() == 1) {
        extra = {(2.0 * s + e) / 3.0, (s + 2.0 * e) / 3.0};
      } else if (made.size() == 2 && made[0].half_edge == made[1].half_edge) {
        const std::size_t nd = c->n_discont(2);
        extra = {rev ? (c->discont(nd - 2, 2) + e) / 2.0 : (s + c->discont(1, 2)) / 2.0};
      } else if (made.size() == 2) {
        // Two curves with one vertex each: the middle of the second curve comes after both starts,
        // so appending it keeps the loop order.
        extra = {(s + e) / 2.0};
      }
      for (double t : extra) {
        KorUVPar uv;
        c->evaluate_uv(t, uv);
        KorScVertex* v = mesh->create_vertex(Kor3dPoint());
        all_made.push_back(v);
        made.push_back({v, k});
        initialize_outer_vertex(v, obj, uv);
      }
    }
    if (made.size() < 3) {
      // Not enough vertices for a face: the boundary's vertices go again.
      qrt_soft_assertion(kTopoSrfSource, kAtBoundaryCountsAfterShort);
      for (KorScVertex* v : all_made) (void)mesh->remove_vertex(v);
      continue;
    }
    KorArray<KorScVertex*> vertices;
    for (const BoundaryVertex& bv : made) vertices.append(bv.vertex);
    KorScFace* face = mesh->create_face(vertices);
    if (!face) {
      qrt_soft_assertion(kTopoSrfSource, kAtBoundaryCountsAfterWalk);
      // No face refers to these vertices, so remove_srf_object would not reach them later; they
      // have to go here.
      for (KorScVertex* v : all_made) (void)mesh->remove_vertex(v);
      continue;
    }
    const std::size_t m = made.size();
    for (std::size_t i = 0; i < m; ++i) {
      KorScEdge* edge = made[i].vertex->find_adj_edge(made[(i + 1) % m].vertex);
      // Number 5 marks an edge on a trimming curve, which the uv sides 1 to 4 cannot describe, so
      // the half-edge is stored with it. The curve is that of the edge's starting vertex, also for
      // the closing edge from the last vertex back to the first.
      if (new_edge_record(edge, obj, 5, kept[made[i].half_edge])) update_edge(edge, nullptr, nullptr);
    }
    for (const BoundaryVertex& bv : made) refresh_corner(bv.vertex);
    auto* attribute = new KorDMSrfObjectAttrib(obj, kept);
    if (!face->set_attribute(attribute)) {
      delete attribute;
      qrt_soft_assertion(kTopoSrfSource, kAtBoundaryFaceAttribRefused);
    }
    faces.append(face);
  }
  // Installed even when no boundary gave a face; the list is then empty, and remove_srf_object
  // still finds an adjuster.
  install_adjuster(obj, new KorDMSrfTopoAdjustFace(obj, faces, view_, view_level_));
}

// Works in two stages: shared edges are released one at a time until none is left, then the
// object's own faces go, with those of their vertices that no other edge uses. The adjuster
// supplies the faces for both stages and is therefore removed last.
void KorDMTopo::remove_srf_object(KorDMObject* obj) {
  if (!obj) return;
  KorScMesh* mesh = surface_topo();
  // Let go of every neighbour first: a shared edge is freed and taken apart,
  // a plane on a boundary edge is dropped.
  for (std::size_t guard = 0; mesh && guard < mesh->n_edges() + 1; ++guard) {
    // The adjuster and its faces are fetched anew on each turn, since taking an edge apart changes
    // the mesh. One shared edge is handled per turn, and the guard ends the loop even if an edge
    // stays shared.
    auto* own = dynamic_cast<KorDMSrfTopoAdjust*>(obj->get_topo_adjuster());
    KorScEdge* shared = nullptr;
    for (KorScFace* face : own ? own->get_faces() : KorArray<KorScFace*>())
      for (std::size_t i = 0; face && mesh->contains(face) && !shared && i < face->n_edges(); ++i) {
        const KorDMSrfCont* r = topo_srf_record(face->edge(i));
        if (r && r->object1 && r->object2) shared = face->edge(i);
      }
    if (!shared) break;
    KorDMSrfCont* r = topo_srf_record(shared);
    r->cont_info.reset();
    if (shared->is_inner()) {
      disconnect_edge(shared);
    } else if (r->object2 == obj) {
      r->object2 = nullptr;
    } else {
      // With side 2 empty the edge no longer counts as shared, so the next turn's search passes
      // over it.
      r->object2 = nullptr;
      r->srf_edge_info2 = 0;
      r->edge_object2 = nullptr;
    }
  }
  auto* adjuster = dynamic_cast<KorDMSrfTopoAdjust*>(obj->get_topo_adjuster());
  if (!adjuster || !mesh) {
    qrt_soft_assertion(kTopoSrfSource, kAtSrfRemoveNoAdjuster);
  } else {
    // The face list and, below, each face's vertices are copied before anything is removed,
    // because a removed face can no longer be asked for them.
    const KorArray<KorScFace*> faces = adjuster->get_faces();
    for (KorScFace* face : faces) {
      if (!face || !mesh->contains(face)) continue;
      const KorArray<KorScVertex*> vertices = face->vertices();
      if (!mesh->remove_face(face)) qrt_soft_assertion(kTopoSrfSource, kAtRemoveFaceRefused);
      for (KorScVertex* v : vertices) {
        if (v->n_adj_edges() > 0) continue;  // still used by another face
        if (!mesh->remove_vertex(v)) qrt_soft_assertion(kTopoSrfSource, kAtRemoveVertexRefused);
      }
    }
  }
  obj->remove_topo_adjuster();
}

// ---- the nearest continuity edge of an object ---------------------------------------------------

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtEdgeInfoOtherKind = 1411;
constexpr int kAtEdgeInfoNoAdjuster = 1415;
constexpr int kAtEdgeCurveNoBoundary = 1486;
constexpr int kAtEdgeCurveNotSurface = 1497;

constexpr const char* kEdgeInfoSource = "kordmtopo_utils";

}  // namespace

// For each edge of the object, uv is projected to a parameter on the edge's curve or side, limited
// to the part the mesh edge covers, and evaluated back to uv; the closest such foot wins. The
// result is 0, with face, edge and edge_object null, when there is no adjuster or no edge lies
// nearer than the starting distance.
KorDM::SrfEdgeInfo KorDMTopoGetSrfEdgeInfo(KorDMObject* obj, const KorUVPar& uv, KorScFace*& face, KorScEdge*& edge,
                                           KorDMObject*& edge_object, KorUVPar* nearest) {
  face = nullptr;
  edge = nullptr;
  edge_object = nullptr;
  if (!obj || !obj->is_gen_surface()) qrt_soft_assertion(kEdgeInfoSource, kAtEdgeInfoOtherKind);
  auto* adjuster = obj ? dynamic_cast<KorDMSrfTopoAdjust*>(obj->get_topo_adjuster()) : nullptr;
  if (!adjuster) {
    qrt_soft_assertion(kEdgeInfoSource, kAtEdgeInfoNoAdjuster);
    if (nearest) *nearest = KorUVPar();
    return 0;
  }
  double best = Kor3dResObj::model_extent();
  KorDM::SrfEdgeInfo result = 0;
  KorUVPar foot;
  for (KorScFace* f : adjuster->get_faces()) {
    if (!f) continue;
    for (std::size_t i = 0; i < f->n_vertices(); ++i) {
      KorScEdge* e = f->edge(i);
      const KorDMSrfCont* r = topo_srf_record(e);
      if (!r) continue;
      // An object that is on both sides of an edge is read as side 1.
      const bool first = r->object1 == obj;
      const KorDM::SrfEdgeInfo number = first ? r->srf_edge_info1 : r->srf_edge_info2;
      KorDMObject* c = first ? r->edge_object1 : r->edge_object2;
      const KorUVPar a = KorDMTopoGetUVPar(obj, e->start_vertex());
      const KorUVPar b = KorDMTopoGetUVPar(obj, e->end_vertex());
      double ta = 0.0, tb = 0.0;
      KorDMTopoFindParRange(a, b, number, c, ta, tb);
      // The range may run backwards along the edge, and std::clamp needs its bounds in order: with
      // ta = 0.8 and tb = 0.2, a projected parameter of 0.9 becomes 0.8.
      const double t = std::clamp(KorDMTopoFindPar(uv, number, c), std::min(ta, tb), std::max(ta, tb));
      const KorUVPar p = KorDMTopoEvalUVPar(t, obj, number, c);
      const double d = KorDMTopoUVDistance(uv, p);
      // The strict comparison keeps the first edge found on a tie, for example at a corner where
      // two edges have the same foot.
      if (d < best) {
        best = d;
        face = f;
        edge = e;
        edge_object = c;
        result = number;
        foot = p;
      }
    }
  }
  if (nearest) *nearest = foot;
  return result;
}

// Returns a new curve that the caller owns, or null. The number is written before any of the null
// returns, so it is valid even when no curve comes back.
KorBrSurfaceCurve* KorDMTopoGetSrfEdgeCurve(KorDMObject* obj, const KorUVPar& uv, KorDM::SrfEdgeInfo* number) {
  KorScFace* face = nullptr;
  KorScEdge* edge = nullptr;
  KorDMObject* c = nullptr;
  const KorDM::SrfEdgeInfo e = KorDMTopoGetSrfEdgeInfo(obj, uv, face, edge, c, nullptr);
  if (number) *number = e;
  KorUVPar a, b;
  if (edge) {
    a = KorDMTopoGetUVPar(obj, edge->start_vertex());
    b = KorDMTopoGetUVPar(obj, edge->end_vertex());
  }
  if (e == 5) {
    const KorBrSurfaceCurve* curve = c ? KorBrSurfaceCurve::cast(c->get_working_entity()) : nullptr;
    if (!curve) {
      qrt_soft_assertion(kEdgeInfoSource, kAtEdgeCurveNoBoundary);
      return nullptr;
    }
    double ta = 0.0, tb = 0.0;
    KorDMTopoFindParRange(a, b, 5, c, ta, tb);
    // The trim is done on a clone, as the original belongs to the half-edge object and still
    // describes its whole length.
    auto* part = static_cast<KorBrSurfaceCurve*>(curve->clone());
    (void)part->trim_extend(KorInterval(std::min(ta, tb), std::max(ta, tb)));
    return part;
  }
  if (e < 1 || e > 4) return nullptr;
  const auto* surface = obj ? dynamic_cast<const KorCgSurface*>(obj->get_working_entity()) : nullptr;
  if (!surface) {
    qrt_soft_assertion(kEdgeInfoSource, kAtEdgeCurveNotSurface);
    return nullptr;
  }
  double t0 = 0.0, t1 = 0.0;
  KorDMTopoFindParRange(a, b, e, c, t0, t1);
  // The end points are swapped along with the parameters, so that a stays the point at t0: 5 to 2
  // becomes 2 to 5 with a and b exchanged.
  if (t0 > t1) {
    std::swap(t0, t1);
    std::swap(a, b);
  }
  if (!(t0 < t1)) return nullptr;
  // Degree 1 with double knots at both ends has two coefficients, one for each uv point, so the
  // curve runs straight from a at t0 to b at t1. An empty range was turned away above because it
  // cannot carry such a basis.
  const KorSbQrtBSpline linear(1, {t0, t1}, {2, 2});
  const KorArray<KorUVPar> points{a, b};
  // Sides 1 and 3 run at constant v, sides 2 and 4 at constant u.
  return new KorBrSplSurfaceCurve(surface, linear, points, nullptr,
                                  e == 1 || e == 3 ? KorBrSrfCrvIsoV : KorBrSrfCrvIsoU, true);
}
