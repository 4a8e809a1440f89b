// Connecting surfaces and faces: picking the face and edge at a uv point,
// the vertices that bound a picked stretch of an edge, connecting two
// objects along picked edges (or changing and dissolving a connection),
// connecting a boundary edge to a plane, and fixing objects. The surface
// step of adjust, with its safety net, lives in KorDMTopoSrfAdjustPass.cpp.
#include "KorDMTopoSrfConnectInternal.h"

#include "KorGoldenSection.h"

namespace {

// Tries a trimmed face first and evaluates the surface under it, then a bare surface. A null
// object or any other kind of geometry gives a default-constructed point and no error, so callers
// can't tell that case from a real position.
Kor3dPoint connect_point(const KorDMObject* object, const KorUVPar& uv) {
  const KorCgEntity* entity = object ? object->get_working_entity() : nullptr;
  if (const auto* face = dynamic_cast<const KorBrFace*>(entity))
    if (const auto* surface = dynamic_cast<const KorCgSurface*>(face->geometry())) return surface->position(uv);
  if (const auto* surface = dynamic_cast<const KorCgSurface*>(entity)) return surface->position(uv);
  return Kor3dPoint();
}

// Level 1 means "free" in each of the four orders. All four free is how callers ask for a
// connection to be dissolved instead of made.
bool connect_all_free(KorDM::PosInfo pos, KorDM::TanInfo tan, KorDM::CurInfo cur, KorDM::TorInfo tor) {
  return pos == 1 && tan == 1 && cur == 1 && tor == 1;
}

// The objects of every face at an edge of the vertices, each once.
void connect_objects_around(const std::vector<KorScVertex*>& vertices, KorArray<KorDMObject*>& objects) {
  for (const KorScVertex* v : vertices) {
    // Null vertices are skipped, so the results of find_picked_vertices can be passed in
    // unchecked.
    if (!v) continue;
    for (const KorScEdge* e : v->adj_edges())
      for (std::size_t k = 0; k < e->n_adj_faces(); ++k) {
        const auto* a = dynamic_cast<const KorDMSrfObjectAttrib*>(e->adj_face(k)->attribute());
        // Appends to what the caller already has in the list; the search keeps an object with
        // several faces around the vertices from being entered twice.
        if (a && a->object() && std::find(objects.begin(), objects.end(), a->object()) == objects.end())
          objects.append(a->object());
      }
  }
}

KorArray<KorScFace*> connect_faces_of(const KorDMObject* object) {
  // A null object, or one whose adjuster is not a surface adjuster, gives an empty array, so the
  // loops over the result simply do nothing.
  auto* adjuster = object ? dynamic_cast<KorDMSrfTopoAdjust*>(object->get_topo_adjuster()) : nullptr;
  return adjuster ? adjuster->get_faces() : KorArray<KorScFace*>();
}

// The connect parameter of a directed edge of a stitched face: the uv point
// at the middle of its range and the range itself, in the edge's direction.
KorDMTopoConnectPar connect_diredge_par(const KorBrDirEdge* d) {
  const KorBrSurfaceCurve* curve = d ? d->geometry() : nullptr;
  if (!curve) return KorDMTopoConnectPar();
  const KorInterval r = d->range();
  KorUVPar mid, from, to;
  curve->evaluate_uv(0.5 * (r.start() + r.end()), mid);
  curve->evaluate_uv(r.start(), from);
  curve->evaluate_uv(r.end(), to);
  // The three points are evaluated in the directed edge's own sense, so a reversed one has its
  // ends exchanged; the middle is the same either way. With a range of 0 to 2 on a reversed
  // directed edge, `from` becomes the uv at 2 and `to` the uv at 0.
  if (d->reversed_from_edge()) std::swap(from, to);
  return KorDMTopoConnectPar(mid, from, to);
}

// A free side of an untrimmed surface in the mesh: its object and the uv and
// points at the edge's two vertices.
struct ConnectFreeSide {
  KorDMObject* object;
  KorUVPar from, to;
  Kor3dPoint start, end;
};

// The fraction along a free side (0 at `from`, 1 at `to`) of the point
// nearest to p: a scan of 64 points, then a golden-section search between the
// neighbours of the best; `distance` gets its distance.
double connect_side_fraction(const ConnectFreeSide& side, const Kor3dPoint& p, double& distance) {
  // Interpolating linearly in uv stays on the side because a side of an untrimmed surface is a
  // line of constant u or constant v.
  const auto at = [&](double f) {
    const KorUVPar uv(side.from.u() + f * (side.to.u() - side.from.u()),
                      side.from.v() + f * (side.to.v() - side.from.v()));
    return connect_point(side.object, uv).distance(p);
  };
  // Golden-section search needs a stretch with one minimum. The coarse scan finds the right
  // stretch first, so that a wavy side does not trap the search in a distant local minimum.
  const int n = 64;
  int best = 0;
  double best_d = HUGE_VAL;
  for (int k = 0; k <= n; ++k) {
    const double d = at(static_cast<double>(k) / n);
    // The strict comparison keeps the first of several equally near scan points.
    if (d < best_d) {
      best_d = d;
      best = k;
    }
  }
  // The distance is negated because the narrowing looks for a maximum. The bracket is clamped to
  // the side: best = 10 searches 9/64 to 11/64, best = 0 searches 0 to 1/64, and best = 64
  // searches 63/64 to 1.
  const KorInterval near =
      KorGolden_narrow([&](double f) { return -at(f); }, static_cast<double>(std::max(best - 1, 0)) / n,
                       static_cast<double>(std::min(best + 1, n)) / n, 60);
  // The middle of the last bracket is taken, so a point that projects onto an end of the side can
  // come out a hair inside 0 or 1. Callers have to compare with a tolerance.
  const double f = 0.5 * (near.start() + near.end());
  distance = at(f);
  return f;
}

}  // namespace

// An iterator over the slots of a list of entities (the slots themselves, so
// that a reader can take entities out of the list).
class EntityPtrArrayForwardIter : public KorIterator<KorCgEntity**> {
 public:
  // Keeps a reference to the list, which must outlive the iterator and should not be resized while
  // a slot pointer is in use.
  explicit EntityPtrArrayForwardIter(KorArray<KorCgEntity*>& list) : list_(list) {}
  void reset() override { index_ = 0; }
  bool done() const override { return index_ >= list_.size(); }
  void next() override { ++index_; }
  // Hands out the address of the slot, not the entity, so the reader can clear it; past the end it
  // gives null.
  KorCgEntity** current_item() const override { return done() ? nullptr : &list_[index_]; }

 private:
  KorArray<KorCgEntity*>& list_;
  std::size_t index_ = 0;
};

// Works in stages: old connections among the listed objects are dissolved, clones of their
// geometry are stitched to discover which edges coincide, each coinciding pair is connected in the
// mesh at the levels the matching yields, and connect_partial_sides then handles sides of unequal
// length. Failures along the way raise a soft assertion and the remaining pairs are still tried. A
// null `objects` takes every general surface of this topology.
void KorDMTopo::connect_all_srf(KorDM::PosInfo pos, KorDM::TanInfo tan, KorDM::CurInfo cur, KorDM::TorInfo tor,
                                const KorArray<KorDMObject*>* objects, bool mesh_existed) {
  KorScMesh* mesh = surface_topo();
  if (!mesh) return;
  KorArray<KorDMObject*> list;
  if (objects) {
    // A caller's list is filtered: nulls, objects of another topology, other kinds of object and
    // repeats are dropped, so the later stages need not check for them.
    for (KorDMObject* o : *objects)
      if (o && o->is_gen_surface() && contains(o) && std::find(list.begin(), list.end(), o) == list.end())
        list.append(o);
  } else {
    for (const auto& entry : this->objects())
      if (entry.first && entry.first->is_gen_surface()) list.append(entry.first);
  }
  const auto listed = [&](const KorDMObject* o) { return std::find(list.begin(), list.end(), o) != list.end(); };
  if (mesh_existed) {
    // Every connection between two listed objects is taken apart.
    for (KorDMObject* o : list) {
      // Guards against an endless loop should disconnect_edge leave an edge connected. With 10
      // edges in the mesh, up to 11 are dissolved per object; finding yet another raises the
      // assertion and moves on to the next object.
      const std::size_t limit = mesh->n_edges() + 1;
      for (std::size_t guard = 0;; ++guard) {
        // The search starts afresh after each dissolved edge, because disconnect_edge changes the
        // mesh that the face and edge loops walk over.
        KorScEdge* shared = nullptr;
        for (KorScFace* f : connect_faces_of(o))
          for (std::size_t i = 0; f && !shared && i < f->n_edges(); ++i) {
            const KorDMSrfCont* r = kor_topo_detail::srf_edge_record(f->edge(i));
            if (r && f->edge(i)->is_inner() && listed(r->object1) && listed(r->object2)) shared = f->edge(i);
          }
        if (!shared) break;
        if (guard == limit) {
          qrt_soft_assertion(kSrfConnectSource, kAtAllDissolveFailed);
          break;
        }
        // The levels are cleared first, so that disconnect_edge meets a record that no longer asks
        // for continuity.
        kor_topo_detail::srf_edge_record(shared)->cont_info.reset();
        disconnect_edge(shared);
      }
    }
  }
  // An all-free request ends here: the dissolving above was all it asked for.
  if (connect_all_free(pos, tan, cur, tor) || list.is_empty()) return;

  // Stitch clones of the objects' geometry; each clone leads back to its object.
  KorArray<KorCgEntity*> clones;
  // Keyed by the clone's address, the one thing that can be recognised again once the stitcher has
  // built its shells.
  KorScHashMap<const KorCgEntity*, KorDMObject*> owner;
  for (KorDMObject* o : list) {
    // The stored entity is preferred and the working one is the fallback. An object that yields no
    // clone is left out of the stitching but stays in `list` for connect_partial_sides.
    const KorCgEntity* entity = o->get_stored_entity() ? o->get_stored_entity() : o->get_working_entity();
    KorCgEntity* clone = entity ? entity->clone() : nullptr;
    if (!clone) continue;
    clones.append(clone);
    owner.enter(clone, o);
  }
  KorArray<KorCgEntity*> shells;
  {
    // The inner scope ends the factory and the iterator, which refers to `clones`, before the
    // leftover clones are deleted below.
    EntityPtrArrayForwardIter slots(clones);
    KorBrShellFactory factory(slots);
    factory.stitch_controller().set_stitch_tolerance(match_tolerance(0));
    factory.stitch_controller().set_n_check_points(5);
    factory.stitch_controller().set_accept_invalid_faces(false);
    // A failed stitch is reported but not fatal: whatever shells the factory did produce are still
    // used.
    if (!factory.stitch().ok()) qrt_soft_assertion(kSrfConnectSource, kAtAllStitchFailed);
    shells = factory.shells();
  }
  // Clones the stitcher did not take are ours to delete.
  for (KorCgEntity*& clone : clones) {
    if (!clone) continue;
    // Removed from the map before deletion, so that no dangling address stays behind as a key and
    // the emptiness check at the end does not count this clone.
    owner.remove(clone);
    delete clone;
    clone = nullptr;
  }
  // A clone that was a face is found by the face's own address. A clone that was a bare surface
  // has been wrapped in a new face by the stitcher, so it is found by the face's geometry.
  const auto object_of = [&](const KorBrFace* f) -> KorDMObject* {
    KorDMObject* const* found = f ? owner.find(f) : nullptr;
    if (!found && f) found = owner.find(f->geometry());
    return found ? *found : nullptr;
  };
  const auto forget = [&](const KorBrFace* f) {
    if (owner.find(f)) owner.remove(f);
    if (f && owner.find(f->geometry())) owner.remove(f->geometry());
  };
  for (KorCgEntity* entity : shells) {
    const auto* shell = dynamic_cast<const KorBrShell*>(entity);
    for (std::size_t i = 0; shell && i < shell->n_faces(); ++i) {
      const KorBrFace* face = shell->face(i);
      KorDMObject* object = object_of(face);
      if (!object) continue;
      // Forgetting the face before its edges are walked makes each pair come up once. If A and B
      // share an edge, A's turn connects A to B; on B's turn A is no longer in the map and is
      // skipped. For the same reason an edge where A meets itself is not connected.
      forget(face);
      for (std::size_t b = 0; b < face->n_boundaries(); ++b) {
        const KorBrBoundary* boundary = face->boundary(b);
        for (std::size_t l = 0; boundary && l < 2; ++l) {
          const KorBrLoop* loop = boundary->loop(l);
          for (std::size_t k = 0; loop && k < loop->n_diredges(); ++k) {
            const KorBrDirEdge* d = loop->diredge(k);
            const KorBrEdge* kernel_edge = d ? d->edge() : nullptr;
            if (!kernel_edge) continue;
            // An edge used by more than two directed edges is reported, yet its pairs are still
            // tried; connect_single_srf refuses an edge that is already inner.
            if (kernel_edge->n_diredges() > 2) qrt_soft_assertion(kSrfConnectSource, kAtAllEdgeUsedMore);
            for (std::size_t m = 0; m < kernel_edge->n_diredges(); ++m) {
              const KorBrDirEdge* o = kernel_edge->diredge(m);
              KorDMObject* other = o && o != d ? object_of(o->face()) : nullptr;
              if (!other || other == object) continue;
              KorDMTopoConnectPar par = connect_diredge_par(d), other_par = connect_diredge_par(o);
              // These start out free and receive the result of the matching. They, not the
              // requested levels, are what gets connected, so a pair that comes out free in all
              // four stays unconnected.
              KorDM::PosInfo p = 1;
              KorDM::TanInfo t = 1;
              KorDM::CurInfo c = 1;
              KorDM::TorInfo r = 1;
              if (!compute_surface_matching(object, other, par, other_par, pos, tan, cur, tor, match_tolerance(0),
                                            match_tolerance(1), match_tolerance(2), match_tolerance(3), 3, p, t, c,
                                            r)) {
                qrt_soft_assertion(kSrfConnectSource, kAtAllMatchingFailed);
                continue;
              }
              // Without an info or an object list the call just connects; no adjustment is
              // prepared for the pair.
              if (!connect_single_srf(object, other, par, other_par, p, Kor3dVector(), t, 0.0, c, r, true, nullptr,
                                      nullptr))
                qrt_soft_assertion(kSrfConnectSource, kAtAllConnectFailed);
            }
          }
        }
      }
    }
    // The shell can go only now, since the face lookups and the uv parameters above read from it.
    delete entity;
  }
  // Entries left over belong to clones that the stitcher took but that turned up as a face in none
  // of the shells.
  if (!owner.is_empty()) qrt_soft_assertion(kSrfConnectSource, kAtAllNotStitched);
  connect_partial_sides(list, pos, tan, cur, tor);
}

void KorDMTopo::connect_partial_sides(const KorArray<KorDMObject*>& list, KorDM::PosInfo pos, KorDM::TanInfo tan,
                                      KorDM::CurInfo cur, KorDM::TorInfo tor) {
  // The stitcher joins only edges that run between the same two points. A
  // side that meets part of a longer side (its ends on that side, one of
  // them inside it: a T-junction) is joined here over its own length.
  KorScMesh* mesh = surface_topo();
  if (!mesh) return;
  const auto listed = [&](const KorDMObject* o) { return std::find(list.begin(), list.end(), o) != list.end(); };
  // Sides are stored as uv values and points, not as edges: connecting a pair splits and merges
  // mesh edges, which would leave stored edge pointers stale. connect_single_srf looks the edge up
  // again from the uv.
  std::vector<ConnectFreeSide> sides;
  for (KorScMeshEdgeIterator it(mesh); !it.done(); it.next()) {
    KorScEdge* e = it.current_item();
    const KorDMSrfCont* r = kor_topo_detail::srf_edge_record(e);
    // A free side has its object in slot 1 and nothing in slot 2. Edges held by a plane or by
    // another surface have slot 2 filled and drop out, as do trimmed faces.
    if (!r || r->object2 || !r->object1 || !r->object1->is_surface() || !listed(r->object1)) continue;
    if (r->srf_edge_info1 < 1 || r->srf_edge_info1 > 4) continue;
    ConnectFreeSide side{r->object1, KorDMTopoGetUVPar(r->object1, e->start_vertex()),
                         KorDMTopoGetUVPar(r->object1, e->end_vertex()), Kor3dPoint(), Kor3dPoint()};
    side.start = connect_point(side.object, side.from);
    side.end = connect_point(side.object, side.to);
    sides.push_back(side);
  }
  const double tol = match_tolerance(0);
  for (const ConnectFreeSide& longer : sides)
    for (const ConnectFreeSide& shorter : sides) {
      if (longer.object == shorter.object) continue;
      const double length = longer.start.distance(longer.end);
      // Lengths are straight distances between the ends. The difference must exceed the tolerance,
      // so sides of equal length are left to the stitcher and a pair passes in one order at most.
      // With tolerance 0.01 and lengths 10 and 4, 4 < 9.99 passes while 10 < 3.99 does not.
      if (!(shorter.start.distance(shorter.end) < length - tol)) continue;
      double d0 = 0.0, d1 = 0.0, dm = 0.0;
      const double f0 = connect_side_fraction(longer, shorter.start, d0);
      const double f1 = connect_side_fraction(longer, shorter.end, d1);
      // The ends alone would also accept a side that bows away between them, so its middle has to
      // lie on the longer side too.
      const KorUVPar middle(0.5 * (shorter.from.u() + shorter.to.u()), 0.5 * (shorter.from.v() + shorter.to.v()));
      (void)connect_side_fraction(longer, connect_point(shorter.object, middle), dm);
      // The last test rejects a shorter side whose two ends project to practically the same place
      // on the longer one, which would give an empty range.
      if (d0 > tol || d1 > tol || dm > tol || std::fabs(f1 - f0) < 1e-6) continue;
      const auto uv_at = [&](double f) {
        return KorUVPar(longer.from.u() + f * (longer.to.u() - longer.from.u()),
                        longer.from.v() + f * (longer.to.v() - longer.from.v()));
      };
      // f0 belongs to the shorter side's start, so the range runs backwards when the sides run in
      // opposite directions; snap_picked_range copes with either order. Fractions 0.75 and 0.25
      // give a range from 0.75 to 0.25 with its middle at 0.5.
      KorDMTopoConnectPar par(uv_at(0.5 * (f0 + f1)), uv_at(f0), uv_at(f1));
      KorDMTopoConnectPar other_par(middle);
      KorDM::PosInfo p = 1;
      KorDM::TanInfo t = 1;
      KorDM::CurInfo c = 1;
      KorDM::TorInfo q = 1;
      if (!compute_surface_matching(longer.object, shorter.object, par, other_par, pos, tan, cur, tor,
                                    match_tolerance(0), match_tolerance(1), match_tolerance(2), match_tolerance(3), 3,
                                    p, t, c, q)) {
        qrt_soft_assertion(kSrfConnectSource, kAtAllMatchingFailed);
        continue;
      }
      if (!connect_single_srf(longer.object, shorter.object, par, other_par, p, Kor3dVector(), t, 0.0, c, q, true,
                              nullptr, nullptr))
        qrt_soft_assertion(kSrfConnectSource, kAtAllConnectFailed);
    }
}

// A higher order makes sense only on top of the lower ones, so lower levels are raised to carry
// it. Torsion 3 forces curvature 3 and tangent 5; curvature 3 forces tangent 5; any other torsion
// from 2 up lifts a free curvature to 2. Position is not touched here.
void KorDMTopoRaiseLevels(KorDM::TanInfo& tan, KorDM::CurInfo& cur, KorDM::TorInfo tor) {
  if (tor == 3) {
    cur = 3;
    tan = 5;
  } else if (cur == 3) {
    tan = 5;
  } else if (tor >= 2 && cur == 1) {
    cur = 2;
  }
  // Runs after the curvature may have been raised, so one step feeds the next: torsion 2 with
  // curvature 1 and tangent 1 first gives curvature 2, then tangent 2. A tangent of 5 set above is
  // left alone.
  if (cur >= 2 && (tan == 1 || tan == 3 || tan == 4)) tan = 2;
}

// Looks up what lies at the parameter's uv point, moves that point onto the edge, and for a
// partial parameter also snaps the range. On false, `face` and `edge` may still be set, so callers
// have to test the return value and not the pointers.
bool KorDMTopo::find_picked_face_and_edge(KorDMObject* obj, KorDMTopoConnectPar& par, KorScFace*& face,
                                          KorScEdge*& edge) {
  face = nullptr;
  edge = nullptr;
  KorDMObject* edge_object = nullptr;
  KorUVPar on_edge = par.edge_param();
  const KorDM::SrfEdgeInfo number = KorDMTopoGetSrfEdgeInfo(obj, par.edge_param(), face, edge, edge_object, &on_edge);
  KorScMesh* mesh = surface_topo();
  // A face of another topology's mesh counts as none.
  if (!face || !mesh || !mesh->contains(face)) {
    qrt_soft_assertion(kSrfConnectSource, kAtPickedNoFace);
    face = nullptr;
    edge = nullptr;
    return false;
  }
  if (!edge) {
    qrt_soft_assertion(kSrfConnectSource, kAtPickedNoEdge);
    return false;
  }
  if (number == 0) {
    qrt_soft_assertion(kSrfConnectSource, kAtPickedEdgeNumberZero);
    return false;
  }
  // Written back before the range is treated, so the parameter keeps the moved point even if
  // snap_picked_range then fails.
  par.set_edge_param(on_edge);
  if (!obj || !par.partial()) return true;
  return snap_picked_range(obj, par, edge, number, edge_object);
}

// Brings a picked range onto the edge in terms of one scalar parameter: it is clamped to the edge,
// its ends are drawn to nearby spline breakpoints and then to the edge's own ends. If both reach
// the edge's ends the parameter stops being partial. Returns false when there is no surface or the
// range collapses.
bool KorDMTopo::snap_picked_range(KorDMObject* obj, KorDMTopoConnectPar& par, KorScEdge* edge,
                                  KorDM::SrfEdgeInfo number, KorDMObject* edge_object) {
  KorUVPar uv_s = KorDMTopoGetUVPar(obj, edge->start_vertex());
  KorUVPar uv_e = KorDMTopoGetUVPar(obj, edge->end_vertex());
  double ts = 0.0, te = 0.0, ra = 0.0, rb = 0.0;
  KorDMTopoFindParRange(uv_s, uv_e, number, edge_object, ts, te);
  KorDMTopoFindParRange(par.edge_restriction_param1(), par.edge_restriction_param2(), number, edge_object, ra, rb);
  // The edge may run against its parameter, so the limits are sorted before clamping. With ts = 1,
  // te = 0 and a range of 0.2 to 1.4, the limits are 0 and 1 and the range becomes 0.2 to 1.
  const double lo = std::min(ts, te), hi = std::max(ts, te);
  ra = std::clamp(ra, lo, hi);
  rb = std::clamp(rb, lo, hi);
  // Pairs the edge's ends with the range's ends. In the example above (1 - 0.2) * (0 - 1) is
  // negative, so uv_s becomes the end at 0, which faces the range's start at 0.2. Without the swap
  // each range end would be compared with the far end of the edge.
  if ((rb - ra) * (te - ts) < 0.0) std::swap(uv_s, uv_e);
  // The uv points are rebuilt from the clamped parameters, which puts them on the edge even if the
  // caller's points were beside it.
  KorUVPar uv_a = KorDMTopoEvalUVPar(ra, obj, number, edge_object);
  KorUVPar uv_b = KorDMTopoEvalUVPar(rb, obj, number, edge_object);
  const KorCgEntity* entity = obj->get_working_entity();
  const auto* as_face = dynamic_cast<const KorBrFace*>(entity);
  const auto* spline = dynamic_cast<const KorCgSplineSurface*>(entity);
  const KorCgSurfaceEval* surface =
      as_face ? static_cast<const KorCgSurfaceEval*>(as_face->geometry()) : dynamic_cast<const KorCgSurface*>(entity);
  if (!surface) return false;
  const double point_tol = Kor3dResObj::same_point_tol();
  const double tol3d = std::max(match_tolerance(0), 10.0 * point_tol);
  const KorUVVec par_tol = surface->same_par_tol();
  const bool along_u = number == 1 || number == 3;
  // The surface's parameter tolerance goes with the same-point tolerance, so it is scaled up by
  // the same factor as the distance: tol3d at ten times point_tol gives ten times the parameter
  // tolerance. Sides 1 and 3 run along u and use its tolerance; a trimmed edge can run in any
  // direction and takes the larger one.
  const double uv_tol =
      (as_face ? std::max(par_tol.u(), par_tol.v()) : (along_u ? par_tol.u() : par_tol.v())) * tol3d / point_tol;
  // Either closeness in space or closeness in uv is enough.
  const auto near = [&](const KorUVPar& a, const KorUVPar& b) {
    return surface->position(a).distance(surface->position(b)) <= tol3d || KorDMTopoUVDistance(a, b) <= uv_tol;
  };
  // C0 breakpoints of an untrimmed spline surface along the edge catch range ends near them.
  if (spline && !as_face) {
    const KorSbQrtBSpline& basis = along_u ? spline->basis_u() : spline->basis_v();
    // Each breakpoint is compared with the untouched ends. Comparing with an end that has already
    // been moved would let it creep from one breakpoint to the next.
    const KorUVPar a0 = uv_a, b0 = uv_b;
    for (std::size_t g = 1; g + 1 < basis.n_bp(); ++g) {
      const double value = basis.bp_val(g);
      // A multiplicity equal to the degree leaves the spline merely continuous in position there:
      // a cubic with a triple breakpoint qualifies, one with a double does not. Breakpoints at or
      // beyond the edge's ends are skipped, as the ends are handled below.
      if (basis.bp_mult(g) != basis.degree() || value <= lo || value >= hi) continue;
      for (auto [end, original] : {std::pair<KorUVPar*, KorUVPar>{&uv_a, a0}, {&uv_b, b0}}) {
        const KorUVPar snapped = along_u ? KorUVPar(value, original.v()) : KorUVPar(original.u(), value);
        const double along = along_u ? original.u() : original.v();
        if (surface->position(snapped).distance(surface->position(original)) <= tol3d ||
            std::fabs(along - value) <= uv_tol)
          *end = snapped;
      }
    }
  }
  // Tested after the breakpoints, so an end of the edge wins over a breakpoint close to it.
  const bool near_s = near(uv_s, uv_a), near_e = near(uv_e, uv_b);
  const KorUVPar start = near_s ? uv_s : uv_a;
  const KorUVPar end = near_e ? uv_e : uv_b;
  par.set_edge_restriction_params(start, end);
  // With both range ends on the edge's ends the pick counts as the whole edge, and
  // find_picked_vertices then uses the existing vertices without splitting anything.
  par.set_partial(!(near_s && near_e));
  // Two distinct ends can be drawn to the same place, so the check has to follow the snapping. The
  // parameter has been changed by then, even though false is returned.
  if (near(start, end)) {
    qrt_soft_assertion(kSrfConnectSource, kAtPickedRangeCollapses);
    return false;
  }
  return true;
}

// Gives the two vertices that bound the pick. A whole edge supplies its own; a partial one may get
// new vertices, which splits the edge and makes `edge` refer to the piece between them. Both
// vertices are null on failure. On success the positions of the edge's vertices are overwritten as
// well.
void KorDMTopo::find_picked_vertices(KorDMObject* obj, const KorDMTopoConnectPar& par, KorScFace*& face,
                                     KorScEdge*& edge, KorScVertex*& first, KorScVertex*& second) {
  first = second = nullptr;
  if (!edge) return;
  KorScMesh* mesh = surface_topo();
  if (!par.partial()) {
    first = edge->start_vertex();
    second = edge->end_vertex();
  } else {
    const KorDMSrfCont* r = kor_topo_detail::srf_edge_record(edge);
    if (!obj || !r || !mesh || (r->object1 != obj && r->object2 != obj)) {
      qrt_soft_assertion(kSrfConnectSource, kAtPickedNoRecord);
      return;
    }
    // The record holds two objects; the edge number and edge object must come from the side that
    // belongs to obj, since the range is expressed in that object's uv.
    const bool side1 = r->object1 == obj;
    const KorDM::SrfEdgeInfo number = side1 ? r->srf_edge_info1 : r->srf_edge_info2;
    const KorDMObject* edge_object = side1 ? r->edge_object1 : r->edge_object2;
    const KorUVPar uv_a = KorDMTopoGetUVPar(obj, edge->start_vertex());
    const KorUVPar uv_b = KorDMTopoGetUVPar(obj, edge->end_vertex());
    const KorUVPar from = par.edge_restriction_param1(), to = par.edge_restriction_param2();
    double ta = 0.0, tb = 0.0, ra = 0.0, rb = 0.0;
    KorDMTopoFindParRange(uv_a, uv_b, number, edge_object, ta, tb);
    KorDMTopoFindParRange(from, to, number, edge_object, ra, rb);
    const Kor3dPoint pa = connect_point(obj, uv_a), pb = connect_point(obj, uv_b);
    const double length = tb - ta;
    const double tol = match_tolerance(0);
    KorArray<KorScVertex*> made;
    // One end of the range: an edge vertex, or a new vertex at the range point.
    const auto pick = [&](double rt, const KorUVPar& uv, int at_outside, int at_corner, double& distance) {
      const Kor3dPoint p = connect_point(obj, uv);
      // Multiplying by `length` makes the test hold for either direction of the parameter. With ta
      // = 1, tb = 0 and rt = -0.1 the product is 0.1 * -1, not positive, so the point is past the
      // end and the end vertex is used. A point within tolerance of a vertex also takes that
      // vertex, which avoids tiny leftover edges.
      if ((tb - rt) * length <= 0.0 || p.distance(pb) < tol) {
        distance = std::fabs(length);
        return edge->end_vertex();
      }
      if ((rt - ta) * length <= 0.0 || p.distance(pa) < tol) {
        distance = 0.0;
        return edge->start_vertex();
      }
      if ((rt - ta) * (tb - rt) < 0.0) qrt_soft_assertion(kSrfConnectSource, at_outside);
      KorScVertex* v = mesh->create_vertex(p);
      if (v) {
        initialize_outer_vertex(v, obj, uv);
        if (!kor_topo_detail::srf_vertex_corner(v)) qrt_soft_assertion(kSrfConnectSource, at_corner);
        // Remembered so that give_up can take it out of the mesh again.
        made.append(v);
      }
      // Measured along the parameter from the edge's start, which lets the two picks be ordered
      // and a collapse be noticed.
      distance = std::fabs(rt - ta);
      return v;
    };
    double d_first = 0.0, d_second = 0.0;
    first = pick(ra, from, kAtPickedFromOutside, kAtPickedFromCorner, d_first);
    second = pick(rb, to, kAtPickedToOutside, kAtPickedToCorner, d_second);
    const auto give_up = [&](int at) {
      qrt_soft_assertion(kSrfConnectSource, at);
      for (KorScVertex* v : made) mesh->remove_vertex(v);
      first = second = nullptr;
    };
    // A range that collapses picks nothing (and leaves the mesh as it was).
    if (!first || !second || d_first == d_second) return give_up(kAtPickedRangeCollapses);
    if (first == second) return give_up(kAtPickedSameVertex);
    if (!made.is_empty()) {
      // insert_vertices is given the new vertices in order from the edge's start. For a range from
      // 0.75 to 0.25 on an edge from 0 to 1 the two are exchanged here, while `first` still means
      // the vertex at 0.75.
      if (made.size() == 2 && d_first > d_second) std::swap(made[0], made[1]);
      if (!insert_vertices(obj, face, edge, made)) return give_up(kAtPickedNoPieceEdge);
      // The original edge has been split, so the piece between the two vertices has to be looked
      // up.
      edge = first->find_adj_edge(second);
      if (!edge) {
        qrt_soft_assertion(kSrfConnectSource, kAtPickedNoPieceEdge);
        first = second = nullptr;
        return;
      }
    }
  }
  // Positions for pairing the vertices of two picked edges: just inside the
  // edge's ends on a surface, the ends themselves on a trimmed face.
  const KorUVPar uv_a = KorDMTopoGetUVPar(obj, edge->start_vertex());
  const KorUVPar uv_b = KorDMTopoGetUVPar(obj, edge->end_vertex());
  // On a surface the positions move 5% inwards in uv: for an edge from u = 0 to u = 1 they are
  // taken at 0.05 and 0.95. The vertices therefore no longer carry their exact corner points when
  // this method returns.
  const double w = obj && obj->is_face() ? 0.0 : 0.05;
  const auto mix = [](const KorUVPar& a, const KorUVPar& b, double s) {
    return KorUVPar((1 - s) * a.u() + s * b.u(), (1 - s) * a.v() + s * b.v());
  };
  edge->start_vertex()->set_geometry(connect_point(obj, mix(uv_a, uv_b, w)));
  edge->end_vertex()->set_geometry(connect_point(obj, mix(uv_a, uv_b, 1 - w)));
}

// Serves several requests. Without `other`, the partner is read from the picked edge's record. A
// plane goes to connect_plane_srf. Two picks on the same shared edge change its levels, and picks
// on two separate free edges glue them. True can also mean that nothing needed doing, as for
// separate edges with all levels free.
bool KorDMTopo::connect_single_srf(KorDMObject* obj, KorDMObject* other, KorDMTopoConnectPar& par,
                                   KorDMTopoConnectPar& other_par, KorDM::PosInfo pos, const Kor3dVector& vector,
                                   KorDM::TanInfo tan, double angle, KorDM::CurInfo cur, KorDM::TorInfo tor,
                                   bool adjust_other, KorDMTopoAdjustInfo* info, KorArray<KorDMObject*>* objects) {
  KorScMesh* mesh = surface_topo();
  if (!obj || !mesh) return false;
  // Done before any branch, so planes, shared edges and glued edges all work with the same raised
  // levels.
  KorDMTopoRaiseLevels(tan, cur, tor);
  KorScFace* face = nullptr;
  KorScEdge* edge = nullptr;
  if (!other) {
    KorDMSrfCont* r = nullptr;
    if (find_picked_face_and_edge(obj, par, face, edge)) r = kor_topo_detail::srf_edge_record(edge);
    if (!r) {
      qrt_soft_assertion(kSrfConnectSource, kAtSingleNoEdge);
      return false;
    }
    if (r->data.samples.is_empty()) {
      qrt_soft_assertion(kSrfConnectSource, kAtSingleNoSamples);
      return false;
    }
    const bool side1 = r->object1 == obj;
    other = side1 ? r->object2 : r->object1;
    // The edge is free on its other side, so there is no connection to change.
    if (!other) {
      if (!edge->is_boundary()) qrt_soft_assertion(kSrfConnectSource, kAtSingleFreeOnInner);
      return false;
    }
    if (other->is_gen_surface()) {
      if (!edge->is_inner()) {
        qrt_soft_assertion(kSrfConnectSource, kAtSingleBoundaryWithOther);
        return false;
      }
      // Aims the other object's pick at the middle of the same edge, using the first and last
      // sample: parameters 0.2 and 0.6 give 0.4. The lookup further down should then find this
      // very edge and treat the call as a change of levels. t1 belongs to object 1, t2 to object
      // 2.
      const KorDMSrfContSingleData* s0 = r->data.samples[0];
      const KorDMSrfContSingleData* s1 = r->data.samples.last();
      const double mid = side1 ? (s0->t2 + s1->t2) / 2.0 : (s0->t1 + s1->t1) / 2.0;
      other_par.set_edge_param(KorDMTopoEvalUVPar(mid, other, side1 ? r->srf_edge_info2 : r->srf_edge_info1,
                                                  side1 ? r->edge_object2 : r->edge_object1));
    } else if (other->is_coord_sys()) {
      if (!edge->is_boundary()) {
        qrt_soft_assertion(kSrfConnectSource, kAtSinglePlaneOnInner);
        return false;
      }
      if (pos != 1 && pos != 5 && tan != 1 && tan != 6 && cur != 1 && cur != 4 && tor != 1 && tor != 4) return false;
    } else {
      qrt_soft_assertion(kSrfConnectSource, kAtSingleOtherKind);
      return false;
    }
    other_par.set_partial(false);
  } else if (!find_picked_face_and_edge(obj, par, face, edge)) {
    return false;
  }
  // The range in `par` is not handed on: a plane applies to the whole picked edge.
  if (other->is_coord_sys()) return connect_plane_srf(obj, other, edge, pos, tan, cur, tor, info, objects);
  if (!other->is_gen_surface()) {
    qrt_soft_assertion(kSrfConnectSource, kAtSingleOtherKind);
    return false;
  }
  KorScFace* other_face = nullptr;
  KorScEdge* other_edge = nullptr;
  if (!find_picked_face_and_edge(other, other_par, other_face, other_edge) || !edge || !other_edge) return false;
  // Both picks on one edge means the objects are already joined there.
  const bool same = edge == other_edge;
  // An edge already in use cannot be glued to a third one.
  if (!same && (edge->is_inner() || other_edge->is_inner())) return false;
  // New levels for a shared edge apply along its full length, so no range may cause it to be
  // split.
  if (same) {
    par.set_partial(false);
    other_par.set_partial(false);
  }
  KorScVertex *first = nullptr, *second = nullptr, *other_first = nullptr, *other_second = nullptr;
  // Either call can split its edge and change the edge and face variables, so the code below must
  // use them as they are afterwards.
  find_picked_vertices(obj, par, face, edge, first, second);
  if (!same) find_picked_vertices(other, other_par, other_face, other_edge, other_first, other_second);
  KorArray<KorDMObject*> around;
  if (same) {
    KorDMSrfCont* r = kor_topo_detail::srf_edge_record(edge);
    if (!r) {
      qrt_soft_assertion(kSrfConnectSource, kAtSingleSharedNoRecord);
      return false;
    }
    kor_topo_detail::set_free_levels(r->cont_info, pos, tan, cur, tor);
    update_edge(edge, &vector, &angle);
    refresh_corner(first);
    refresh_corner(second);
    // Collected before disconnect_edge, which may separate the faces; afterwards the neighbours on
    // one side might no longer be reachable from these vertices.
    connect_objects_around({first, second}, around);
    disconnect_edge(edge);
  } else {
    if (connect_all_free(pos, tan, cur, tor)) return true;
    // A stretch that could not be picked (a collapsing range) connects nothing.
    if (!first || !second || !other_first || !other_second) return false;
    const Kor3dPoint &p1 = first->geometry(), &p2 = second->geometry();
    const Kor3dPoint &q1 = other_first->geometry(), &q2 = other_second->geometry();
    // Chooses the pairing with the smaller total distance. For p1 = 0, p2 = 1, q1 = 1, q2 = 0 on a
    // line, straight costs 2 and crossed costs 0, so first is paired with other_second. A tie goes
    // to the crossed pairing. The positions compared are those set by find_picked_vertices.
    const bool straight = p1.distance(q1) + p2.distance(q2) < p1.distance(q2) + p2.distance(q1);
    KorScVertex* partner_first = straight ? other_first : other_second;
    KorScVertex* partner_second = straight ? other_second : other_first;
    // Gluing merges each vertex with its partner; if an edge already joins the two, merging them
    // would shrink it to a point.
    if (first->find_adj_edge(partner_first) || second->find_adj_edge(partner_second)) return false;
    if (!glue_edges(face, edge, first, second, other_face, other_edge, partner_first, partner_second, pos, vector, tan,
                    angle, cur, tor))
      return false;
    connect_objects_around({first, second}, around);
  }
  if (objects) *objects = around;
  // Preparation needs both the list and the info; with either missing, the connection is made and
  // nothing more.
  if (objects && info) {
    info->set_second_slot(false);
    prepare_adjust_srf(*objects, false, *info, nullptr);
  }
  if (!adjust_other) {
    // The other object keeps its shape: its side leads on its shared edges
    // and its corner entries are fixed.
    for (KorScFace* f : connect_faces_of(other)) {
      for (std::size_t i = 0; i < f->n_edges(); ++i) {
        KorScEdge* e = f->edge(i);
        KorDMSrfCont* r = kor_topo_detail::srf_edge_record(e);
        if (!e->is_inner() || !r) continue;
        if (r->object1 != other && r->object2 != other) {
          qrt_soft_assertion(kSrfConnectSource, kAtSingleOtherNotOnEdge);
          continue;
        }
        // The lead is kept in the first entry, so one has to exist before it is set.
        if (r->mod_info.is_empty()) r->mod_info.append(KorDMContModInfo());
        r->mod_info[0].lead = r->object1 == other ? 2 : 3;
      }
      // Sets the flag on every entry of the corner, which also clears it for the objects other
      // than `other`.
      for (std::size_t i = 0; i < f->n_vertices(); ++i)
        if (KorDMSrfCorner* c = kor_topo_detail::srf_vertex_corner(f->vertex(i)))
          for (KorDMCornerObjData* d : c->objects)
            if (d) d->pos_fixed = d->object == other;
    }
    // Taken off the caller's list too, so that a later adjustment driven by that list does not
    // include it.
    if (objects) {
      KorArray<KorDMObject*> kept;
      for (KorDMObject* o : *objects)
        if (o != other) kept.append(o);
      *objects = kept;
    }
  }
  return true;
}

// A plane has no face in the mesh, so it is stored in the empty slot of a boundary edge's record.
// The edge stays a boundary edge, and a plane already there is replaced. All levels free clears
// the slot again.
bool KorDMTopo::connect_plane_srf(KorDMObject* obj, KorDMObject* plane, KorScEdge* edge, KorDM::PosInfo pos,
                                  KorDM::TanInfo tan, KorDM::CurInfo cur, KorDM::TorInfo tor, KorDMTopoAdjustInfo* info,
                                  KorArray<KorDMObject*>* objects) {
  KorDMSrfCont* r = kor_topo_detail::srf_edge_record(edge);
  if (!edge || !edge->is_boundary() || !r || !plane || !plane->is_coord_sys()) return false;
  const bool side1 = r->object1 == obj;
  if (!side1 && r->object2 != obj) return false;
  // A reference into the record: assigning to it below changes the record itself.
  KorDMObject*& slot = side1 ? r->object2 : r->object1;
  if (slot && !slot->is_coord_sys()) {
    qrt_soft_assertion(kSrfConnectSource, kAtPlaneSlotTaken);
    return false;
  }
  // Edge number 0 and a null edge object go with it, because a plane has no side of its own to
  // refer to.
  slot = connect_all_free(pos, tan, cur, tor) ? nullptr : plane;
  (side1 ? r->srf_edge_info2 : r->srf_edge_info1) = 0;
  (side1 ? r->edge_object2 : r->edge_object1) = nullptr;
  r->cont_info.pos_info = pos;
  r->cont_info.tan_info = tan;
  r->cont_info.cur_info = cur;
  r->cont_info.tor_info = tor;
  KorArray<bool>& own = side1 ? r->cont_info.fixed1 : r->cont_info.fixed2;
  const int levels[4] = {pos, tan, cur, tor};
  // A fixed flag survives where its level is free; a level that must now follow the plane cannot
  // stay frozen. Flags {true, true, false, false} with position 5 and tangent 1 become {false,
  // true, false, false}.
  for (std::size_t k = 0; k < own.size() && k < 4; ++k) own[k] = own[k] && levels[k] == 1;
  const Kor3dVector zero;
  const double no_angle = 0.0;
  update_edge(edge, &zero, &no_angle);
  KorScVertex* a = edge->start_vertex();
  KorScVertex* b = edge->end_vertex();
  refresh_corner(a);
  refresh_corner(b);
  KorArray<KorDMObject*> around;
  // Gathered before disconnect_edge, as in connect_single_srf, while the vertices still have their
  // present neighbours.
  connect_objects_around({a, b}, around);
  disconnect_edge(edge);
  if (objects) {
    if (!objects->is_empty()) qrt_soft_assertion(kSrfConnectSource, kAtPlaneListNotEmpty);
    *objects = around;
    if (info) {
      info->set_second_slot(false);
      prepare_adjust_srf(*objects, false, *info, nullptr);
    }
  }
  return true;
}

// Sets the fixed flags, in the order position, tangent, curvature, torsion, for obj's side of the
// edge at uv. With `whole_side` it covers each edge of the face on the same side, since one side
// can be split into several edges where neighbours of different length meet it.
void KorDMTopo::fix_modify_srf(KorDMObject* obj, const KorUVPar& uv, const KorArray<bool>& fixed, bool whole_side) {
  KorScFace* face = nullptr;
  KorScEdge* edge = nullptr;
  KorDMObject* edge_object = nullptr;
  const KorDM::SrfEdgeInfo number = KorDMTopoGetSrfEdgeInfo(obj, uv, face, edge, edge_object, nullptr);
  KorScMesh* mesh = surface_topo();
  if (!face || !mesh || !mesh->contains(face)) {
    qrt_soft_assertion(kSrfConnectSource, kAtFixNoFace);
    return;
  }
  const auto refresh_ends = [&](KorScEdge* e) {
    for (KorScVertex* v : {e->start_vertex(), e->end_vertex()})
      if (kor_topo_detail::srf_vertex_corner(v)) refresh_corner(v);
  };
  // Side 1 or 2 of a record takes the flags and freezes its data.
  const auto fix_side = [&](KorDMSrfCont& r, bool side1) {
    (side1 ? r.cont_info.fixed1 : r.cont_info.fixed2) = fixed;
    // The entity is passed in the position of the side being fixed, with null for the opposite
    // side.
    if (side1)
      r.data.fill_fix_data(obj->get_working_entity(), nullptr);
    else
      r.data.fill_fix_data(nullptr, obj->get_working_entity());
  };
  if (whole_side) {
    for (std::size_t i = 0; i < face->n_edges(); ++i) {
      KorScEdge* e = face->edge(i);
      KorDMSrfCont* r = kor_topo_detail::srf_edge_record(e);
      if (!r) {
        qrt_soft_assertion(kSrfConnectSource, kAtFixEdgeNoRecord);
        continue;
      }
      // Edge number and edge object must both agree: the number tells the sides of an untrimmed
      // surface apart, the edge object tells trimmed edges apart.
      if (r->object1 == obj && r->srf_edge_info1 == number && r->edge_object1 == edge_object)
        fix_side(*r, true);
      else if (r->object2 == obj && r->srf_edge_info2 == number && r->edge_object2 == edge_object)
        fix_side(*r, false);
      else
        continue;
      refresh_ends(e);
    }
    return;
  }
  if (!edge) {
    qrt_soft_assertion(kSrfConnectSource, kAtFixNoEdge);
    return;
  }
  KorDMSrfCont* r = kor_topo_detail::srf_edge_record(edge);
  if (!r) {
    qrt_soft_assertion(kSrfConnectSource, kAtFixEdgeNoRecord);
    return;
  }
  if (r->object1 == obj || r->object2 == obj)
    fix_side(*r, r->object1 == obj);
  else
    qrt_soft_assertion(kSrfConnectSource, kAtFixOtherObject);
  refresh_ends(edge);
}

// Collects all (edge, object) pairs first and applies the flags afterwards. The value with each
// object says what is meant: 1 to 4 a side of an untrimmed surface, 5 an edge object of a trimmed
// face, 0 the object as a whole. Nothing happens unless exactly four flags are given.
void KorDMTopo::fix_all_srf(const KorMap<KorDMObject*, KorDM::SrfEdgeInfo>& objects, const KorArray<bool>& fixed) {
  KorScMesh* mesh = surface_topo();
  if (!mesh || fixed.size() != 4) return;
  // Every selected (edge, object) pair is kept: an edge shared by two listed
  // objects is changed on both sides.
  std::vector<std::pair<KorScEdge*, KorDMObject*>> selected;
  const auto select = [&](KorScEdge* e, KorDMObject* o) {
    const std::pair<KorScEdge*, KorDMObject*> entry(e, o);
    if (std::find(selected.begin(), selected.end(), entry) == selected.end()) selected.push_back(entry);
  };
  // All four flags false is a request to release, which reaches further than fixing: for value 0,
  // and for a trimmed face with any value, it covers all the object's edges, inner ones included.
  const bool unfix = !fixed[0] && !fixed[1] && !fixed[2] && !fixed[3];
  KorArray<KorDMObject*> whole;  // value 0: fixed along the group's outer boundary
  for (const auto& entry : objects) {
    KorDMObject* o = entry.first;
    const KorDM::SrfEdgeInfo value = entry.second;
    if (!o) continue;
    if (o->is_gen_surface() && unfix && (o->is_face() || value == 0)) {
      for (KorScFace* f : connect_faces_of(o))
        for (std::size_t i = 0; f && i < f->n_edges(); ++i) select(f->edge(i), o);
    } else if (o->is_surface() && value >= 1 && value <= 4) {
      const KorArray<KorScFace*> faces = connect_faces_of(o);
      if (faces.size() != 1) qrt_soft_assertion(kSrfConnectSource, kAtFixFaceCount);
      for (KorScFace* f : faces)
        for (std::size_t i = 0; f && i < f->n_edges(); ++i) {
          const KorDMSrfCont* r = kor_topo_detail::srf_edge_record(f->edge(i));
          if (r && ((r->object1 == o && r->srf_edge_info1 == value) || (r->object2 == o && r->srf_edge_info2 == value)))
            select(f->edge(i), o);
        }
    } else if (value == 5 && o->get_mother_face()) {
      // The edge records name the mother face as their object and `o` as the edge object, so the
      // pair is stored with the mother; stored with `o` it would match neither side when the flags
      // are applied.
      KorDMObject* mother = o->get_mother_face();
      for (KorScFace* f : connect_faces_of(mother))
        for (std::size_t i = 0; f && i < f->n_edges(); ++i) {
          const KorDMSrfCont* r = kor_topo_detail::srf_edge_record(f->edge(i));
          if (r && ((r->object1 == mother && r->edge_object1 == o) || (r->object2 == mother && r->edge_object2 == o)))
            select(f->edge(i), mother);
        }
    } else if (o->is_gen_surface() && value == 0 && !unfix) {
      // Set aside until all entries are read, because an edge is on the group's outer boundary or
      // not depending on the complete group.
      whole.append(o);
    }
  }
  // The outer boundary of the value-0 objects taken together: edges of their
  // faces that no other of them shares (read off the surface mesh, where
  // touching objects are already connected).
  const auto in_whole = [&](const KorDMObject* o) { return std::find(whole.begin(), whole.end(), o) != whole.end(); };
  for (KorDMObject* o : whole)
    for (KorScFace* f : connect_faces_of(o))
      for (std::size_t i = 0; f && i < f->n_edges(); ++i) {
        KorScFace* across = f->edge(i)->other_face(f);
        const auto* a = across ? dynamic_cast<const KorDMSrfObjectAttrib*>(across->attribute()) : nullptr;
        // No face across means a free edge. For A, B and C in a row with A and B in the group, the
        // edge A-B is skipped and B-C is selected for B's side alone.
        if (!a || !in_whole(a->object())) select(f->edge(i), o);
      }
  // Vertices are gathered once each and refreshed after all flags are in place, since several
  // selected edges can meet at one corner.
  std::vector<KorScVertex*> ends;
  for (const auto& [edge, o] : selected) {
    KorDMSrfCont* r = kor_topo_detail::srf_edge_record(edge);
    if (!r) continue;
    // The flags go to the side that holds the paired object; an edge selected for both of its
    // objects comes through this loop twice, once per side.
    if (r->object1 == o) {
      r->cont_info.fixed1 = fixed;
      r->data.fill_fix_data(o->get_working_entity(), nullptr);
    } else if (r->object2 == o) {
      r->cont_info.fixed2 = fixed;
      r->data.fill_fix_data(nullptr, o->get_working_entity());
    } else {
      qrt_soft_assertion(kSrfConnectSource, kAtFixOtherObject);
    }
    for (KorScVertex* v : {edge->start_vertex(), edge->end_vertex()})
      if (std::find(ends.begin(), ends.end(), v) == ends.end()) ends.push_back(v);
  }
  for (KorScVertex* v : ends)
    if (v->is_boundary() && kor_topo_detail::srf_vertex_corner(v)) refresh_corner(v);
}
