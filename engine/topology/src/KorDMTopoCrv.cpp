// The curve half of KorDMTopo, the curve mesh: the curve adjuster
// KorDMCrvTopoAdjust, the sort element of curve chains, and entering,
// removing and copying curves, sorting them into chains and closing face
// loops. Matching and connection, the adjustment of curve joints, and fixing
// and rigid components live in KorDMTopoCrvConnect.cpp, KorDMTopoCrvAdjust.cpp
// and KorDMTopoCrvFix.cpp.
#include "KorDMTopoCrvInternal.h"

// ---- curve adjuster ---------------------------------------------------------------------------

KorDMCrvTopoAdjust::KorDMCrvTopoAdjust(KorDMObject* object, KorScEdge* edge)
    : KorDMTopoAdjust(object), edge_(edge), mesh_(edge ? edge->mesh() : nullptr) {
  // A wrong or null object is reported, yet the adjuster is still built around it.
  if (!object || !object->is_gen_curve()) qrt_soft_assertion("kordmtopoadjust", 120);
}

// Writes the jets that adjust_crv_vertex left in the two end records into the object's curve.
// Those records must therefore be worked out for this slot first; an end whose record is inactive
// is skipped and keeps its shape.
bool KorDMCrvTopoAdjust::update_object(bool second_slot) {
  KorDMObject* object = get_object();
  KorCgEntity* curve = topo_slot_entity(object, second_slot);
  // Surface curves alone are backed up, since the validity check further down applies to them and
  // may call for the old shape.
  KorCgEntity* backup = is_surface_curve(curve) ? curve->clone() : nullptr;
  const int slot = second_slot ? 1 : 0;
  bool result = true;
  if (edge_) {
    KorScVertex* ends[2] = {edge_->start_vertex(), edge_->end_vertex()};
    for (int i = 0; i < 2; ++i) {
      KorDMCrvCont* record = vertex_record(ends[i]);
      if (!record || !record->mod_info[static_cast<std::size_t>(slot)].active) continue;
      // Counts the jet entries that the opposite end of this curve received, read from the side of
      // the far record that names the object: 2 stands for position and first derivative. It stays
      // 0 if the far end is inactive, and goes along so that setting this end can take the other
      // into account.
      int keep = 0;
      if (KorDMCrvCont* far = vertex_record(ends[1 - i]); far && far->mod_info[static_cast<std::size_t>(slot)].active)
        keep = far->object1 == object ? far->work_data.n_jet1 : far->object2 == object ? far->work_data.n_jet2 : 0;
      // The two tests are independent because a record may name the same object on both sides, as
      // for a curve closed on itself; then both of its ends are written.
      const bool first = record->object1 == object;
      const bool second = record->object2 == object;
      if (first && !KorDMTopoSetCrvDerivative(curve, record->crv_par_info1, record->work_data.n_jet1, keep,
                                              record->work_data.jet1))
        result = false;
      if (second && !KorDMTopoSetCrvDerivative(curve, record->crv_par_info2, record->work_data.n_jet2, keep,
                                               record->work_data.jet2))
        result = false;
      if (!first && !second) qrt_soft_assertion("kordmtopoadjust", 151);
    }
  }
  // A surface curve that fails the check gets its former geometry back from the clone. The return
  // value does not change through this; it tells only whether the derivatives could be set.
  if (backup && !check_for_inside_validity(object, second_slot, nullptr)) {
    if (!update_qrt_curve_from_qrt_curve(static_cast<KorCgCurve*>(curve), static_cast<KorCgCurve*>(backup), false).ok())
      qrt_soft_assertion("kordmtopoadjust", 166);
  }
  delete backup;
  return result;
}

// ---- sort element -----------------------------------------------------------------------------

KorDMSortCurve::KorDMSortCurve(KorDMObject* object, const KorCgEntity* entity, double tolerance)
    : key_(object),
      start_list_(new KorList<KelCgSortInfo<KorDMObject*>>()),
      end_list_(new KorList<KelCgSortInfo<KorDMObject*>>()),
      tolerance_(std::fabs(tolerance)) {
  // The cast also fails on a null entity, so an object without geometry is reported below and its
  // end points are not read.
  const auto* curve = dynamic_cast<const KorCgCurve*>(entity);
  if (object && curve && (object->is_curve() || object->is_polygon())) {
    start_ = curve->start_position();
    end_ = curve->end_position();
  } else {
    crv_report(kAtSortOtherKind);
  }
}

KorDMSortCurve::~KorDMSortCurve() {
  delete start_list_;
  delete end_list_;
}

// The comparison is strict: with a tolerance of 0.01, points exactly 0.01 apart do not coincide,
// and with a tolerance of 0 not even equal points do.
bool KorDMSortCurve::coincide(const Kor3dPoint& a, const Kor3dPoint& b) const {
  return a.distance(b) < tolerance_;
}

// ---- curve mesh -----------------------------------------------------------------------------------

KorDMCrvCont* KorDMTopo::crv_record(const KorScVertex* vertex) {
  return vertex_record(vertex);
}

// An object may carry an adjuster that belongs to another mesh, for example a copied one. Its edge
// would be foreign here, so the adjuster counts only if its mesh is the current curve mesh.
KorDMCrvTopoAdjust* KorDMTopo::own_adjuster(const KorDMObject* obj) const {
  KorDMCrvTopoAdjust* adjuster = crv_adjuster(obj);
  const KorScMesh* mesh = current_data() ? curve_topo() : nullptr;
  return adjuster && mesh && adjuster->get_mesh() == mesh ? adjuster : nullptr;
}

// Gives a vertex a fresh record with one side filled, the state of a free curve end. End 2 is the
// start of the curve and 3 its end.
void KorDMTopoInitCrvVertex(KorScVertex* vertex, KorDMObject* obj, KorDM::CrvParInfo end) {
  if (!obj) {
    crv_report(kAtInitNullObject);
    return;
  }
  if (!vertex) {
    crv_report(kAtInitNullVertex);
    return;
  }
  auto* attribute = new KorDMCrvContAttrib();
  // The record is filled only once the attribute hangs on the vertex; if that fails, nothing more
  // is done.
  if (!crv_set_attrib(vertex, attribute)) return;
  KorDMCrvCont& record = attribute->crv_cont();
  record.object1 = obj;
  record.crv_par_info1 = end;
  record.cont_info.reset();
  const KorCgEntity* entity = obj->get_working_entity();
  // Object and end are already stored at this point, so a bad end or kind leaves a record without
  // a parameter, not a vertex without a record.
  if (end != 2 && end != 3) {
    crv_report(kAtInitBadEnd);
  } else if (is_curve(entity)) {
    const auto* curve = static_cast<const KorCgCurve*>(entity);
    record.data.par1 = new KorDMCurvePar(end == 2 ? curve->start_param() : curve->end_param());
  } else if (is_polygon(entity)) {
    const int n = static_cast<int>(static_cast<const KorCgPolygon*>(entity)->n_points());
    // A polygon with 5 points gets index 0 for its start and 4 for its end.
    record.data.par1 = new KorDMPolygonPar(end == 2 ? 0 : n - 1);
  } else {
    crv_report(kAtInitBadEnd);
  }
}

void KorDMTopo::add_crv_object(KorDMObject* obj) {
  KorScMesh* mesh = curve_topo();
  // Both mesh points are placed at the origin whatever the curve looks like; the real end is found
  // through the object and the parameter in the vertex record.
  KorScVertex* first = mesh->create_vertex(Kor3dPoint(0, 0, 0));
  KorScVertex* second = mesh->create_vertex(Kor3dPoint(0, 0, 0));
  KorScEdge* edge = first && second ? mesh->create_edge(first, second) : nullptr;
  if (!edge)
    crv_report(kAtCrvAddNoEdge);
  else
    crv_set_attrib(edge, new KorDMCrvObjectAttrib(obj, nullptr));
  KorDMTopoInitCrvVertex(first, obj, 2);
  KorDMTopoInitCrvVertex(second, obj, 3);
  // No adjuster is made for a null object (nobody would hold it).
  if (obj) obj->set_topo_adjuster(new KorDMCrvTopoAdjust(obj, edge));
}

// Takes an object out of the mesh and leaves its partners behind as if they had never been joined
// to it. An edge shared by two objects survives with the other one; an edge of its own goes,
// together with vertices that no edge uses any more.
void KorDMTopo::remove_crv_object(KorDMObject* obj) {
  KorScMesh* mesh = curve_topo();
  KorDMCrvTopoAdjust* adjuster = own_adjuster(obj);
  if (!adjuster) crv_report(kAtCrvRemoveNoAdjuster);
  KorScEdge* edge = adjuster ? adjuster->get_edge() : nullptr;
  if (edge && mesh->contains(edge)) {
    KorDMCrvObjectAttrib* attribute = edge_attrib(edge);
    if (!attribute) crv_report(kAtRemoveNoAttrib);
    if (attribute && attribute->object1() != obj && attribute->object2() != obj) crv_report(kAtRemoveNotOnEdge);
    // The vertices are fetched now because the edge may be gone by the time they are cleaned up.
    KorScVertex* ends[2] = {edge->start_vertex(), edge->end_vertex()};
    if (attribute && attribute->object2()) {
      KorDMObject* other = attribute->object2() == obj ? attribute->object1() : attribute->object2();
      crv_set_attrib(edge, new KorDMCrvObjectAttrib(other, nullptr));
    } else {
      mesh->remove_edge(edge);
    }
    for (int i = 0; i < 2; ++i) {
      KorScVertex* v = ends[i];
      // A closed edge has one vertex at both ends, which must be handled once. The contains test
      // covers a vertex that disappeared together with its edge.
      if (!v || (i == 1 && v == ends[0]) || !mesh->contains(v)) continue;
      if (v->n_adj_edges() == 0) {
        mesh->remove_vertex(v);
        continue;
      }
      KorDMCrvCont* record = vertex_record(v);
      if (!record) continue;
      KorDMObject* other = nullptr;
      KorDM::CrvParInfo other_end = 0;
      // The other side's object and end are copied out before the attribute is removed, because
      // the record lives inside it. The vertex then starts again with that side as side 1 and with
      // its levels reset.
      if (record->object1 == obj) {
        other = record->object2;
        other_end = record->crv_par_info2;
      } else if (record->object2 == obj) {
        other = record->object1;
        other_end = record->crv_par_info1;
      } else {
        crv_report(kAtRemoveNotInRecord);
      }
      v->remove_attribute();
      if (!other)
        crv_report(kAtRemoveNoOther);
      else
        KorDMTopoInitCrvVertex(v, other, other_end);
    }
  }
  // The adjuster is dropped even when no edge was found or it belongs to another mesh.
  if (obj) obj->remove_topo_adjuster();
}

// On failure the edge may already have been set, so callers should go by the return value and not
// by the references.
bool KorDMTopo::find_vertex(KorDMObject* obj, KorDM::CrvParInfo end, KorScEdge*& edge, KorScVertex*& vertex) {
  if (!obj) return false;
  KorDMCrvTopoAdjust* adjuster = own_adjuster(obj);
  if (!adjuster) {
    crv_report(kAtFindNoAdjuster);
    return false;
  }
  edge = adjuster->get_edge();
  if (!edge) return false;
  vertex = end_vertex_of(edge, obj, end);
  return vertex != nullptr;
}

// The target pointer is overwritten even if it was set, which is reported; a null source gives an
// empty mesh. Vertices are copied first because each new edge looks up the images of its two ends.
void KorDMTopo::copy_crv_structure(KorScMesh* source, KorScMesh*& target) {
  if (target) crv_report(kAtCopyTargetSet);
  target = new KorScMesh1(0);
  if (!source) return;
  KorScHashMap<KorScVertex*, KorScVertex*> images;
  for (KorScMeshVertexIterator it(source); !it.done(); it.next()) {
    KorScVertex* v = it.current_item();
    KorScVertex* image = target->create_vertex(v->point());
    images.enter(v, image);
    if (const KorDMCrvCont* record = vertex_record(v)) {
      auto* attribute = new KorDMCrvContAttrib();
      if (crv_set_attrib(image, attribute)) attribute->crv_cont().copy(*record);
    }
  }
  for (KorScMeshEdgeIterator it(source); !it.done(); it.next()) {
    KorScEdge* e = it.current_item();
    KorScEdge* image = target->create_edge(images.retrieve(e->start_vertex()), images.retrieve(e->end_vertex()));
    const KorDMCrvObjectAttrib* attribute = edge_attrib(e);
    if (!image || !attribute) continue;
    crv_set_attrib(image, new KorDMCrvObjectAttrib(attribute->object1(), attribute->object2()));
    // The copy refers to the same objects as the source, not to clones. Each gets an adjuster for
    // its new edge, which own_adjuster accepts when the copy is the curve mesh in use.
    for (KorDMObject* object : {attribute->object1(), attribute->object2()})
      if (object) object->set_topo_adjuster(new KorDMCrvTopoAdjust(object, image));
  }
}

// Makes two surface curves meet exactly in the parameter plane of the face, by moving both end
// points to the middle of their (u, v) positions. Ends at (0.2, 0.5) and (0.4, 0.5) both move to
// (0.3, 0.5). Vertices without two surface curves are left alone.
void KorDMTopo::close_face_loops(KorScVertex* vertex, bool second_slot) {
  KorDMCrvCont* record = vertex_record(vertex);
  if (!record || !record->object1 || !record->object1->is_surface_curve() || !record->object2 ||
      !record->object2->is_surface_curve())
    return;
  KorCgEntity* curves[2] = {topo_slot_entity(record->object1, second_slot),
                            topo_slot_entity(record->object2, second_slot)};
  const KorDMPar* pars[2] = {record->data.par1, record->data.par2};
  const KorDM::CrvParInfo ends[2] = {record->crv_par_info1, record->crv_par_info2};
  KorUVPar uv[2];
  for (int i = 0; i < 2; ++i)
    if (const auto* sc = KorBrSurfaceCurve::cast(curves[i]))
      sc->evaluate_uv(crv_side_param(sc, pars[i], ends[i]), uv[i]);
  const Kor3dPoint p(0.5 * uv[0].u() + 0.5 * uv[1].u(), 0.5 * uv[0].v() + 0.5 * uv[1].v(), 0.0);
  // The working jet is kept in step with the point the curves are about to receive.
  record->work_data.jet1.position = p;
  for (int i = 0; i < 2; ++i) {
    if (!curves[i]) continue;
    if (ends[i] != 2 && ends[i] != 3) {
      crv_report(kAtCloseBadEnd);
      continue;
    }
    const int index = ends[i] == 2 ? 0 : crv_point_count(curves[i]) - 1;
    KorDMCurveKP(index).set_geometry(*curves[i], p);
  }
}

// Each chain lists its curves in running order, with index 0 for a curve run forwards and 1 for
// one run backwards. The chains are allocated here and pass to the caller through the list.
void KorDMTopo::sort_curves(const KorArray<KorDMObject*>& objects,
                            KorList<KorList<KelCgSortInfo<KorDMObject*>>*>& chains) {
  KorArray<KorDMSortCurve*> elements;
  KorScHashMap<KorDMObject*, KorDMSortCurve*> by_object;
  for (KorDMObject* object : objects) {
    // Null objects and repeats are skipped, so an object appears in just one chain.
    if (!object || by_object.contains(object)) continue;
    auto* element = new KorDMSortCurve(object, object->get_working_entity(), match_tolerance(0));
    elements.append(element);
    by_object.enter(object, element);
  }
  // Neighbour lists.
  for (KorDMSortCurve* a : elements) {
    // A closed curve is its own neighbour. Alone it has one entry per end, but that entry is
    // itself and already used, so it forms a chain of one; another curve at the same point raises
    // the count to two, which stops the chain there.
    if (a->coincide(a->start_point(), a->end_point())) {
      a->touching(0).append({a->key(), 1});
      a->touching(1).append({a->key(), 0});
    }
    // Each pair is visited in both orders, so a contact is entered in the lists of both curves.
    for (KorDMSortCurve* b : elements) {
      if (a == b) continue;
      if (a->coincide(a->start_point(), b->start_point())) a->touching(0).append({b->key(), 0});
      if (a->coincide(a->end_point(), b->start_point())) a->touching(1).append({b->key(), 0});
      if (a->coincide(a->start_point(), b->end_point())) a->touching(0).append({b->key(), 1});
      if (a->coincide(a->end_point(), b->end_point())) a->touching(1).append({b->key(), 1});
    }
  }
  // Chains, seeded in array order.
  KorScHashMap<KorDMObject*, int> remaining;
  for (KorDMSortCurve* e : elements) remaining.enter(e->key(), 0);
  for (KorDMSortCurve* seed : elements) {
    if (!remaining.contains(seed->key())) continue;
    remaining.remove(seed->key());
    auto* chain = new KorList<KelCgSortInfo<KorDMObject*>>();
    chain->append({seed->key(), 0});
    for (int direction = 0; direction < 2; ++direction) {
      KorDMSortCurve* current = seed;
      int side = direction;  // backwards from the start, then forwards from the end
      for (;;) {
        KorList<KelCgSortInfo<KorDMObject*>>& list = current->touching(side);
        // No neighbour means a free end, and two or more a branch; a chain ends at either.
        if (list.size() != 1) break;
        const KelCgSortInfo<KorDMObject*> n = list[0];
        // In a ring of curves this stops the walk when it comes round to a curve that is already
        // in the chain.
        if (!remaining.contains(n.entity)) break;
        KorDMSortCurve* next = by_object.retrieve(n.entity);
        // The contact must be unique from the neighbour's side too, because closeness does not
        // carry over: with tolerance 1 and ends at 0, 0.8 and 1.6, the first end sees one
        // neighbour but the middle one sees two.
        if (next->touching(n.index).size() != 1) break;
        // Going backwards, the neighbour's touching end must come last: touched at its end (1) it
        // runs forwards, 1 - 1 = 0, and touched at its start (0) it is reversed. Going forwards
        // the touching end comes first, so its index serves as it is.
        if (direction == 0)
          chain->prepend({n.entity, 1 - n.index});
        else
          chain->append({n.entity, n.index});
        remaining.remove(n.entity);
        current = next;
        // The walk goes on from the end opposite to the one just joined.
        side = 1 - n.index;
      }
    }
    chains.append(chain);
  }
  // The sort elements are temporary; the chains hold the objects themselves, so they outlast this.
  for (KorDMSortCurve* e : elements) delete e;
}
