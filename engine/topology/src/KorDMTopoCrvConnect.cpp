// The curve half of KorDMTopo, matching and connection: matching curve ends,
// connecting two ends (or an end to a plane), disconnecting them, and
// connecting all ends that meet.
#include "KorDMTopoCrvInternal.h"

// ---- matching and connection ---------------------------------------------------------------------

bool KorDMTopo::compute_matching_crv(KorDMObject* obj1, KorDMObject* obj2, KorDM::CrvParInfo end1,
                                     KorDM::CrvParInfo end2, KorDM::PosInfo pos, KorDM::TanInfo tan, KorDM::CurInfo cur,
                                     KorDM::TorInfo tor, KorDM::PosInfo& pos_out, KorDM::TanInfo& tan_out,
                                     KorDM::CurInfo& cur_out, KorDM::TorInfo& tor_out) {
  // Each level outside its accepted set falls back to 1, the level that asks for nothing. A
  // request of pos 3 with tan 2 therefore goes on as pos 1 with tan 2.
  pos_out = (pos == 1 || pos == 2) ? pos : 1;
  tan_out = (tan == 1 || tan == 2 || tan == 5) ? tan : 1;
  cur_out = (cur == 1 || cur == 2 || cur == 3) ? cur : 1;
  tor_out = (tor == 1 || tor == 2 || tor == 3) ? tor : 1;
  auto all_free = [&] { return pos_out == 1 && tan_out == 1 && cur_out == 1 && tor_out == 1; };
  if (all_free()) return false;
  // Holds what one curve end gives to the comparison: the point, the first derivative d, the
  // curvature vector k, and the direction c, which counts only when has_c is set.
  struct End {
    Kor3dPoint p;
    Kor3dVector d, k, c;
    bool has_c = false;
  } e[2];
  KorDMObject* objects[2] = {obj1, obj2};
  const KorDM::CrvParInfo ends[2] = {end1, end2};
  for (int s = 0; s < 2; ++s) {
    const KorCgEntity* entity = objects[s] ? objects[s]->get_working_entity() : nullptr;
    const auto* curve = dynamic_cast<const KorCgCurve*>(entity);
    if (!curve) {
      crv_report(kAtMatchNotCurve);
      continue;
    }
    // Only 2 (start) and 3 (end) name a curve end. Anything else resets all four outputs, so a
    // caller that reads them without the return value still sees no match.
    if (ends[s] != 2 && ends[s] != 3) {
      crv_report(kAtMatchBadEnd);
      pos_out = tan_out = cur_out = tor_out = 1;
      return false;
    }
    Kor3dVector d2, d3;
    const double t = ends[s] == 2 ? curve->start_param() : curve->end_param();
    // The derivatives are taken from inside the curve: from the right at the start, from the left
    // at the end.
    curve->evaluate(t, ends[s] == 2 ? KorEvalFromRight : KorEvalFromLeft, &e[s].p, &e[s].d, &d2, &d3);
    // Without a usable first derivative there is no curvature to compare, so the two higher levels
    // are dropped while position and tangent can still match.
    if (!is_curve(entity) || e[s].d.geom_zero()) {
      cur_out = tor_out = 1;
    } else {
      const KorCgCurveJet jet(e[s].p, e[s].d, d2, d3);
      e[s].k = jet.curvature_vector();
      e[s].has_c = KorGt_curvature_curve_tangent(jet, e[s].c);
    }
  }
  if (all_free()) return false;
  // A failed position test lowers only pos_out. The tangent and higher levels are still tested, so
  // two separate but parallel ends can return true with pos_out 1.
  if (pos_out == 2 && e[0].p.distance(e[1].p) > match_tolerance(0)) pos_out = 1;
  // Compares directions without regard to sign, because two starts or two ends that meet smoothly
  // have opposite derivatives. (1,0,0) and (-2,0,0) pass with an angle of 0 to the negated vector;
  // a zero vector never passes.
  auto parallel_lines = [](const Kor3dVector& a, const Kor3dVector& b, double tolerance) {
    if (a.geom_zero() || b.geom_zero()) return false;
    return a.angle(b) <= tolerance || a.angle(-b) <= tolerance;
  };
  const bool parallel = parallel_lines(e[0].d, e[1].d, match_tolerance(1));
  if ((tan_out == 2 || tan_out == 5) && !parallel) tan_out = 1;
  // The tolerance is relative to the summed lengths. Vectors of length 2.0 and 2.1 in the same
  // direction differ by 0.1, which passes from a tolerance of about 0.0244 (0.1 / 4.1). Two
  // straight ends pass as 0 <= 0. No sign test is needed, since reversing a curve leaves its
  // curvature vector unchanged.
  const bool curvature =
      parallel && (e[0].k - e[1].k).length() <= (e[0].k.length() + e[1].k.length()) * match_tolerance(2);
  if ((cur_out == 2 || cur_out == 3) && !curvature) cur_out = 1;
  // The levels build on each other: torsion needs matching curvature, which needs parallel
  // tangents, even when the caller did not ask for the lower levels.
  const bool torsion = curvature && e[0].has_c && e[1].has_c && parallel_lines(e[0].c, e[1].c, match_tolerance(3));
  if ((tor_out == 2 || tor_out == 3) && !torsion) tor_out = 1;
  return !all_free();
}

// Finds the partner at one end by searching the records on both vertices of the object's edge. The
// outputs are written only on success, and the partner can still be null, so callers must test it
// as well.
bool KorDMTopo::crv_opposite(KorDMObject* obj, KorDM::CrvParInfo end, KorDMObject*& opposite,
                             const KorDMPar*& opposite_par) {
  KorDMCrvTopoAdjust* adjuster = own_adjuster(obj);
  KorScEdge* edge = adjuster ? adjuster->get_edge() : nullptr;
  if (!edge) return false;
  for (KorScVertex* v : {edge->start_vertex(), edge->end_vertex()}) {
    const KorDMCrvCont* record = vertex_record(v);
    if (!record) continue;
    if (!names_end(*record, obj, end)) continue;
    // The first record that names the end settles the search: a fixed position or a position level
    // of at most 1 counts as having no partner.
    if (record->cont_info.fixed1[0] || record->cont_info.pos_info <= 1) return false;
    // The object alone can't identify the side, because a curve closed on itself stands on both
    // sides of the record. The end number tells them apart.
    const bool first = record->object1 == obj && record->crv_par_info1 == end;
    opposite = first ? record->object2 : record->object1;
    opposite_par = first ? record->data.par2 : record->data.par1;
    return true;
  }
  return false;
}

// Works in three stages: it finds the two end vertices, merges them into vertex1 if they differ,
// then writes the requested levels into the one record left there. With all levels at 1 the call
// separates ends that are already joined. A null obj2 means the partner now recorded at end1.
bool KorDMTopo::connect_single_crv(KorDMObject* obj1, KorDMObject* obj2, KorDM::CrvParInfo end1, KorDM::CrvParInfo end2,
                                   KorDM::PosInfo pos, const Kor3dVector& offset, KorDM::TanInfo tan, double angle,
                                   KorDM::CurInfo cur, KorDM::TorInfo tor, bool both_move, KorDMTopoAdjustInfo* info,
                                   KorArray<KorDMObject*>* objects) {
  const bool all_one = pos == 1 && tan == 1 && cur == 1 && tor == 1;
  if (!obj1) return false;
  if (!obj2) {
    const KorDMPar* par = nullptr;
    if (!crv_opposite(obj1, end1, obj2, par) || !obj2) return false;
    // The caller's end2 is replaced here, since the end must follow from the parameter stored for
    // the partner that was looked up.
    if (obj2->is_gen_curve()) {
      end2 = KorDMTopoGetCrvParInfo(obj2, par_value(par));
    } else if (obj2->is_coord_sys()) {
      if (!(pos == 1 || pos == 5 || tan == 1 || tan == 6 || cur == 1 || cur == 4 || tor == 1 || tor == 4)) return false;
    } else {
      crv_report(kAtConnectOtherPartner);
    }
  }
  // A coordinate system has no edge or vertex of its own, so this must branch off before the
  // adjuster checks. The offset, angle, end2 and both_move arguments have no effect on this path.
  if (obj2->is_coord_sys()) return connect_plane_crv(obj1, obj2, end1, pos, tan, cur, tor, info, objects);
  KorDMCrvTopoAdjust* adjuster1 = own_adjuster(obj1);
  KorDMCrvTopoAdjust* adjuster2 = own_adjuster(obj2);
  if (!adjuster1 || !adjuster2) {
    crv_report(kAtConnectNoAdjuster);
    return false;
  }
  KorScEdge* edge1 = adjuster1->get_edge();
  KorScEdge* edge2 = adjuster2->get_edge();
  KorScVertex* vertex1 = end_vertex_of(edge1, obj1, end1);
  KorScVertex* vertex2 = end_vertex_of(edge2, obj2, end2);
  if (!vertex1 || !vertex2) return false;
  // An end can't be joined to itself, but the two different ends of one curve can, which closes
  // it.
  if (obj1 == obj2 && end1 == end2) {
    crv_report(kAtConnectSameEnd);
    return false;
  }
  KorScMesh* mesh = curve_topo();
  // Must be taken before the merge below, as it decides later whether an all-1 request separates
  // the curves. It also ensures that edge2 is still valid there, because the merge may remove that
  // edge.
  const bool shared_on_entry = vertex1 == vertex2;
  if (!shared_on_entry) {
    if (all_one) {
      // Joining and separating at once would only renew both records.
      crv_report(kAtConnectAllOne);
      return true;
    }
    // Each vertex may carry only its own curve's edge before merging, so a joint never gathers a
    // third curve.
    if (vertex1->n_adj_edges() != 1 || vertex2->n_adj_edges() != 1) return false;
    KorScVertex* other1 = edge1->other_vertex(vertex1);
    KorScVertex* other2 = edge2->other_vertex(vertex2);
    KorDMCrvCont* r1 = vertex_record(vertex1);
    KorDMCrvCont* r2 = vertex_record(vertex2);
    if ((r1->object2 && r1->object2->is_gen_curve()) || (r2->object2 && r2->object2->is_gen_curve()))
      crv_report(kAtConnectPartnerJoined);
    // Tells which parameter slot of r2 belongs to obj2, because obj2 can be on either side of its
    // record.
    const bool side2_first = r2->object1 == obj2 && r2->crv_par_info1 == end2;
    // The record at vertex1 survives. Its old second parameter is freed, then obj2's parameter is
    // moved over and the source slot cleared, so that the two records never hold the same pointer.
    delete r1->data.par2;
    r1->object2 = obj2;
    r1->crv_par_info2 = end2;
    KorDMPar*& moved = side2_first ? r2->data.par1 : r2->data.par2;
    r1->data.par2 = moved;
    moved = nullptr;
    // Closing a single curve keeps its edge and both vertices. Only the record at vertex2 goes, so
    // the joint is described once, at vertex1.
    if (obj1 == obj2) {
      vertex2->remove_attribute();
    } else if (other1 == other2) {
      // The curves already share their other vertex, as two half circles do when the second gap is
      // closed. One edge then stands for both curves, carries both objects in its attribute, and
      // is the edge of both adjusters.
      mesh->remove_edge(edge2);
      mesh->remove_vertex(vertex2);
      crv_set_attrib(edge1, new KorDMCrvObjectAttrib(obj1, obj2));
      adjuster2->get_edge() = edge1;
    } else {
      // The edge ended at the vertex being given up, so it is removed first and built again from
      // vertex1 to its far vertex. The adjuster must be pointed at the new edge, or at null if
      // none could be made.
      mesh->remove_edge(edge2);
      mesh->remove_vertex(vertex2);
      KorScEdge* joined = mesh->create_edge(vertex1, other2);
      if (!joined)
        crv_report(kAtCrvAddNoEdge);
      else
        crv_set_attrib(joined, new KorDMCrvObjectAttrib(obj2, nullptr));
      adjuster2->get_edge() = joined;
    }
  }
  if (all_one && shared_on_entry) {
    disconnect_crv(obj1, obj2, end1, end2, vertex1, vertex2, edge1, edge2);
    return true;
  }
  KorDMCrvCont& record = *vertex_record(vertex1);
  // Points and tangent directions of both sides (a surface curve in uv).
  Kor3dPoint p[2];
  // A side that can't be evaluated is reported and keeps this z direction as its tangent, so the
  // angle values below are still defined.
  Kor3dVector t[2] = {Kor3dVector(0, 0, 1), Kor3dVector(0, 0, 1)};
  // Sides are read in the record's order, which need not be the order of obj1 and obj2. The
  // measured offset runs from the record's first side to its second.
  KorDMObject* sides[2] = {record.object1, record.object2};
  const KorDMPar* pars[2] = {record.data.par1, record.data.par2};
  const KorDM::CrvParInfo side_ends[2] = {record.crv_par_info1, record.crv_par_info2};
  for (int s = 0; s < 2; ++s) {
    const KorCgEntity* entity = sides[s] ? sides[s]->get_working_entity() : nullptr;
    if (!entity || !pars[s] || !std::isfinite(par_value(pars[s]))) {
      crv_report(kAtConnectEvaluate);
      continue;
    }
    KorDMJet jet;
    crv_side_jet(entity, pars[s], side_ends[s], jet);
    p[s] = jet.position;
    t[s] = crv_unit_or(jet.d1, Kor3dVector(0, 0, 1));
  }
  const bool surface_side = obj1->is_surface_curve() || obj2->is_surface_curve();
  record.cont_info.pos_info = pos;
  // Only level 3 takes the caller's offset; the other levels store the gap as it is now.
  record.data.offset = pos == 3 ? offset : p[1] - p[0];
  record.cont_info.tan_info = tan;
  const double a = std::fabs(angle);
  Kor3dVector axis(0, 0, 1);
  // Between two vectors, * is the cross product and % the dot product.
  const Kor3dVector cross = t[0] * t[1];
  // In space the axis follows the cross product, so the measured sine is never negative. In uv the
  // axis stays z and the sine keeps its sign: tangents (1,0,0) and (0,-1,0) give 1 in space but -1
  // on a surface. Parallel tangents give no axis, which matters only if the angle has a sine.
  if (!surface_side) {
    Kor3dVector unit = cross;
    if (unit.normalize())
      axis = unit;
    else if (std::sin(a) != 0.0)
      crv_report(kAtConnectNoAxis);
  }
  // The angle's size comes from the caller, its quadrant from the present tangents. With pi/6
  // requested and tangents now 150 degrees apart in space, the cosine becomes -0.866 and the sine
  // 0.5, so the target is 150 degrees, not 30.
  if (tan == 3) {
    record.data.cos_angle = (t[0] % t[1]) < 0.0 ? -std::cos(a) : std::cos(a);
    record.data.sin_angle = (cross % axis) < 0.0 ? -std::sin(a) : std::sin(a);
  } else {
    // Rounding can push the product of two unit vectors slightly past 1, hence the clamp.
    record.data.cos_angle = std::clamp(t[0] % t[1], -1.0, 1.0);
    record.data.sin_angle = std::clamp(cross % axis, -1.0, 1.0);
  }
  record.cont_info.cur_info = cur;
  record.cont_info.tor_info = tor;
  for (std::size_t i = 0; i < 4; ++i) record.cont_info.fixed1[i] = false;
  if (info && objects) {
    if (!objects->empty()) crv_report(kAtConnectObjectsGiven);
    objects->clear();
    objects->append(obj1);
    if (obj2 != obj1) objects->append(obj2);
    info->set_second_slot(false);
    prepare_adjust_crv(*objects, false, *info, nullptr);
    // The preparation above needs the full list, so the cut to obj1 alone has to come after it.
    // Lead 3 is the mode in which side 1 takes its values from side 2.
    if (!both_move) {
      record.mod_info[0].lead = 3;
      objects->set_size(1);
    }
  }
  return true;
}

// Puts a plane on the second side of the record at the given end. A curve joined there is
// separated first and keeps its own copy of the fixed flags.
bool KorDMTopo::connect_plane_crv(KorDMObject* obj, KorDMObject* plane, KorDM::CrvParInfo end, KorDM::PosInfo pos,
                                  KorDM::TanInfo tan, KorDM::CurInfo cur, KorDM::TorInfo tor, KorDMTopoAdjustInfo* info,
                                  KorArray<KorDMObject*>* objects) {
  KorDMCrvTopoAdjust* adjuster = own_adjuster(obj);
  KorScEdge* edge = adjuster ? adjuster->get_edge() : nullptr;
  if (!edge) {
    crv_report(kAtPlaneNoAdjuster);
    return false;
  }
  for (KorScVertex* vertex : {edge->start_vertex(), edge->end_vertex()}) {
    KorDMCrvCont* record = vertex_record(vertex);
    if (!record || !names_end(*record, obj, end)) continue;
    // Must be a copy: disconnect_crv removes the attribute that holds this record, and the flags
    // are needed afterwards. The partner and its end are read early for the same reason.
    const KorArray<bool> kept = record->cont_info.fixed1;
    const bool first = record->object1 == obj && record->crv_par_info1 == end;
    KorDMObject* partner = first ? record->object2 : record->object1;
    const KorDM::CrvParInfo partner_end = first ? record->crv_par_info2 : record->crv_par_info1;
    if (partner && !partner->is_coord_sys()) {
      KorScEdge* partner_edge = nullptr;
      for (KorScEdge* e : vertex->adj_edges())
        if (e != edge) partner_edge = e;
      if (!partner_edge && partner != obj) crv_report(kAtPlaneNoOtherEdge);
      // A closed curve is its own partner, so the search for a different edge finds nothing and
      // its own edge is used.
      if (partner == obj) partner_edge = edge;
      KorScVertex* new_vertex = vertex;
      disconnect_crv(obj, partner, end, partner_end, vertex, new_vertex, edge, partner_edge);
      // disconnect_crv leaves the partner's vertex in new_vertex. The partner is the first object
      // of that new record, so its fixed jet is computed from par1.
      if (KorDMCrvCont* moved = vertex_record(new_vertex)) {
        moved->cont_info.fixed1 = kept;
        KorDMTopoSetCrvFixData(partner->get_working_entity(), moved->data.par1, moved->crv_par_info1,
                               moved->data.fixed_jet, moved->cont_info.fixed1);
      }
      // The vertex has a new record after the separation; the old pointer must not be used again.
      record = vertex_record(vertex);
    } else if (!first) {
      crv_report(kAtPlaneNotFirst);
    }
    if (!record) return false;
    // A plane has no parameter and no end, so the slot is emptied and the end set to 0.
    delete record->data.par2;
    record->data.par2 = nullptr;
    record->object2 = plane;
    record->crv_par_info2 = 0;
    record->cont_info.pos_info = pos;
    record->cont_info.tan_info = tan;
    record->cont_info.cur_info = cur;
    record->cont_info.tor_info = tor;
    record->data.offset = Kor3dVector(0, 0, 0);
    record->data.cos_angle = 1.0;
    record->data.sin_angle = 0.0;
    const int levels[4] = {pos, tan, cur, tor};
    // A fixed flag survives only where the plane asks nothing at that level. Flags {true, true,
    // false, false} with pos 5 and tan 1 become {false, true, false, false}.
    for (std::size_t i = 0; i < 4; ++i) record->cont_info.fixed1[i] = kept[i] && levels[i] == 1;
    KorDMTopoSetCrvFixData(obj->get_working_entity(), record->data.par1, record->crv_par_info1, record->data.fixed_jet,
                           record->cont_info.fixed1);
    if (info && objects) {
      if (!objects->empty()) crv_report(kAtConnectObjectsGiven);
      objects->clear();
      objects->append(obj);
      info->set_second_slot(false);
      prepare_adjust_crv(*objects, false, *info, nullptr);
    }
    return true;
  }
  crv_report(kAtPlaneNoEnd);
  return false;
}

// Gives each curve its own end again. vertex1 stays with obj1, while vertex2 and edge2 are
// references through which the caller receives obj2's new vertex and edge, either of which can be
// null.
void KorDMTopo::disconnect_crv(KorDMObject* obj1, KorDMObject* obj2, KorDM::CrvParInfo end1, KorDM::CrvParInfo end2,
                               KorScVertex* vertex1, KorScVertex*& vertex2, KorScEdge* edge1, KorScEdge*& edge2) {
  if (vertex1 != vertex2) crv_report(kAtDisconnectVertices);
  KorScMesh* mesh = curve_topo();
  vertex1->remove_attribute();
  KorDMTopoInitCrvVertex(vertex1, obj1, end1);
  // Has to be read before edge2 is removed, since the new edge is built to this vertex.
  KorScVertex* far2 = edge2 ? edge2->other_vertex(vertex2) : nullptr;
  // A closed curve still has both vertices and only lacks a record at the far one, so a fresh
  // record there is enough and the mesh stays as it is.
  if (obj1 == obj2) {
    vertex2 = far2;
    if (far2) {
      far2->remove_attribute();
      KorDMTopoInitCrvVertex(far2, obj2, end2);
    }
    return;
  }
  // The new vertex takes the old one's point, so separating moves nothing.
  KorScVertex* fresh = vertex2 ? mesh->create_vertex(vertex2->point()) : nullptr;
  if (fresh) KorDMTopoInitCrvVertex(fresh, obj2, end2);
  vertex2 = fresh;
  // Where one edge stood for both curves it stays with obj1 alone, and obj2 gets a new edge to the
  // same far vertex, which keeps the curves joined at their other ends.
  if (edge1 == edge2)
    crv_set_attrib(edge1, new KorDMCrvObjectAttrib(obj1, nullptr));
  else if (edge2)
    mesh->remove_edge(edge2);
  edge2 = fresh && far2 ? mesh->create_edge(fresh, far2) : nullptr;
  KorDMCrvTopoAdjust* adjuster = own_adjuster(obj2);
  if (!adjuster)
    crv_report(kAtDisconnectAdjuster);
  else
    adjuster->get_edge() = edge2;
  if (!edge2)
    crv_report(kAtCrvAddNoEdge);
  else
    crv_set_attrib(edge2, new KorDMCrvObjectAttrib(obj2, nullptr));
}

// Separates existing joints within the working set, then sorts the curves into chains and connects
// neighbours at the levels their geometry meets. With all levels at 1 it only separates.
void KorDMTopo::connect_all_crv(KorDM::PosInfo pos, KorDM::TanInfo tan, KorDM::CurInfo cur, KorDM::TorInfo tor,
                                const KorArray<KorDMObject*>* objects) {
  bool fresh = false;
  if (!curve_topo()) {
    curve_topo() = new KorScMesh1(0);
    const KorScHashMap<KorDMObject*, int> all = this->objects();
    for (const auto& entry : all)
      if (entry.first->is_gen_curve()) add_crv_object(entry.first);
    fresh = true;
  }
  KorArray<KorDMObject*> working;
  if (objects) {
    for (KorDMObject* object : *objects)
      if (object && object->is_gen_curve()) working.append(object);
  } else {
    for (const auto& entry : this->objects())
      if (entry.first->is_gen_curve()) working.append(entry.first);
  }
  // A mesh built just now has no joints to undo. Otherwise the all-1 request makes
  // connect_single_crv separate each pair; joints to curves outside the set are left alone.
  if (!fresh) {
    KorScHashMap<KorDMObject*, int> in_set;
    for (KorDMObject* object : working) in_set.enter(object, 0);
    for (KorDMObject* object : working) {
      KorArray<KorDMTopoConnectInfo> list;
      if (!get_neighbors(object, list, false)) crv_report(kAtConnectAllNeighbors);
      for (const KorDMTopoConnectInfo& c : list) {
        if (!c.neighbor || !in_set.contains(c.neighbor)) continue;
        if (!connect_single_crv(c.object, c.neighbor, c.crv_par_info, c.neighbor_crv_par_info, 1, Kor3dVector(), 1, 0.0,
                                1, 1, true, nullptr, nullptr))
          crv_report(kAtConnectAllFailed);
      }
    }
  }
  if (pos == 1 && tan == 1 && cur == 1 && tor == 1) return;
  KorList<KorList<KelCgSortInfo<KorDMObject*>>*> chains;
  sort_curves(working, chains);
  for (KorList<KelCgSortInfo<KorDMObject*>>* chain : chains) {
    if (!chain->empty()) {
      const KelCgSortInfo<KorDMObject*> first = (*chain)[0];
      KelCgSortInfo<KorDMObject*> prev = first;
      KorDM::PosInfo po;
      KorDM::TanInfo ta;
      KorDM::CurInfo cu;
      KorDM::TorInfo to;
      for (std::size_t i = 1; i < chain->size(); ++i) {
        const KelCgSortInfo<KorDMObject*> next = (*chain)[i];
        // Index 0 means the curve is run from start to end, so it is left at 3 and entered at 2;
        // otherwise the ends swap. If prev has index 0 and next has index 1, their ends 3 and 3
        // meet.
        const KorDM::CrvParInfo leaving = prev.index == 0 ? 3 : 2;
        const KorDM::CrvParInfo entering = next.index == 0 ? 2 : 3;
        // Only the levels that the geometry meets are passed on. A pair that meets none is skipped
        // without a report.
        if (compute_matching_crv(prev.entity, next.entity, leaving, entering, pos, tan, cur, tor, po, ta, cu, to) &&
            !connect_single_crv(prev.entity, next.entity, leaving, entering, po, Kor3dVector(), ta, 0.0, cu, to, true,
                                nullptr, nullptr))
          crv_report(kAtConnectAllFailed);
        prev = next;
      }
      const KorDM::CrvParInfo leaving = prev.index == 0 ? 3 : 2;
      const KorDM::CrvParInfo entering = first.index == 0 ? 2 : 3;
      // Position is tested at level 2 whatever the caller asked, because the last curve is joined
      // to the first only where the chain really closes. A chain of one curve tests its own two
      // ends here.
      if (compute_matching_crv(prev.entity, first.entity, leaving, entering, 2, tan, cur, tor, po, ta, cu, to) &&
          po == 2 &&
          !connect_single_crv(prev.entity, first.entity, leaving, entering, pos, Kor3dVector(), ta, 0.0, cu, to, true,
                              nullptr, nullptr))
        crv_report(kAtConnectAllFailed);
    }
    // The lists filled in by sort_curves are freed here, empty ones included.
    delete chain;
  }
}
