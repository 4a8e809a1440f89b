// The curve half of KorDMTopo, fixing and rigid components: the fixed data of
// curve ends, modified curves, free edges, and the rigid components of the
// curve mesh that may move as one.
#include "KorDMTopoCrvInternal.h"

// ---- fixing and rigid components ----------------------------------------------------------------

void KorDMTopoSetCrvFixData(const KorCgEntity* entity, const KorDMPar* par, KorDM::CrvParInfo end, KorDMJet& fixed_jet,
                            KorArray<bool>& fixed) {
  // A side without a parameter, such as a plane, leaves both the jet and the flags as they were.
  if (!par) return;
  compute_jet(entity, par_value(par), end == 2 ? KorEvalFromRight : KorEvalFromLeft, fixed_jet);
  // A polygon can't hold curvature or torsion, and with at most one point it has no direction
  // either. The flags are cleared in the caller's array, so set them before calling.
  if (is_polygon(entity) && fixed.size() >= 4) {
    if (static_cast<const KorCgPolygon*>(entity)->n_points() <= 1) fixed[1] = false;
    fixed[2] = false;
    fixed[3] = false;
  }
}

// The parameter t only selects which end is meant; the jet is computed at the parameter stored in
// the record.
void KorDMTopo::fix_modify_crv(KorDMObject* obj, double t, const KorArray<bool>& fixed) {
  if (!obj) return;
  const KorDM::CrvParInfo end = KorDMTopoGetCrvParInfo(obj, t);
  KorDMCrvTopoAdjust* adjuster = own_adjuster(obj);
  if (!adjuster) {
    crv_report(kAtFixNoAdjuster);
    return;
  }
  if (!adjuster->get_edge()) {
    crv_report(kAtCrvFixNoEdge);
    return;
  }
  KorScVertex* vertex = end_vertex_of(adjuster->get_edge(), obj, end);
  if (!vertex) {
    crv_report(kAtFixNoVertex);
    return;
  }
  // A vertex has one set of flags and one fixed jet for both sides, so fixing this curve's end
  // replaces what was stored for its partner.
  KorDMCrvCont& r = *vertex_record(vertex);
  r.cont_info.fixed1 = fixed;
  const bool first = r.object1 == obj && r.crv_par_info1 == end;
  KorDMTopoSetCrvFixData(obj->get_working_entity(), first ? r.data.par1 : r.data.par2,
                         first ? r.crv_par_info1 : r.crv_par_info2, r.data.fixed_jet, r.cont_info.fixed1);
}

// Computes the stored jets again after curves have changed shape, so that fixed ends refer to the
// new geometry.
void KorDMTopo::objects_are_modified_crv(const KorArray<KorDMObject*>& objects) {
  for (KorDMObject* object : objects) {
    if (!object || !object->is_gen_curve()) continue;
    KorDMCrvTopoAdjust* adjuster = own_adjuster(object);
    if (!adjuster || !adjuster->get_edge()) {
      crv_report(kAtModifiedNoAdjuster);
      continue;
    }
    KorScEdge* edge = adjuster->get_edge();
    for (KorScVertex* v : {edge->start_vertex(), edge->end_vertex()}) {
      KorDMCrvCont* r = vertex_record(v);
      if (!r) continue;
      // A closed curve is on both sides of its record; the first side then supplies the jet.
      if (r->object1 == object)
        KorDMTopoSetCrvFixData(object->get_working_entity(), r->data.par1, r->crv_par_info1, r->data.fixed_jet,
                               r->cont_info.fixed1);
      else if (r->object2 == object)
        KorDMTopoSetCrvFixData(object->get_working_entity(), r->data.par2, r->crv_par_info2, r->data.fixed_jet,
                               r->cont_info.fixed1);
      else
        crv_report(kAtModifiedNotInRecord);
    }
  }
}

// First collects the vertices to change, each with one curve, then writes flags and jets. Clearing
// all flags reaches both ends of each curve, while setting any flag reaches only the open ends of
// chains.
void KorDMTopo::fix_all_crv(const KorMap<KorDMObject*, KorDM::SrfEdgeInfo>& objects, const KorArray<bool>& fixed) {
  KorScHashMap<KorScVertex*, KorDMObject*> targets;
  // The first curve to enter a vertex keeps it, so a shared vertex is written once, from that
  // curve's side.
  auto enter = [&targets](KorScVertex* v, KorDMObject* object) {
    if (v && !targets.contains(v)) targets.enter(v, object);
  };
  const bool unfix = !fixed[0] && !fixed[1] && !fixed[2] && !fixed[3];
  KorArray<KorDMObject*> curves;
  for (const auto& entry : objects)
    if (entry.first && entry.first->is_gen_curve()) curves.append(entry.first);
  if (unfix) {
    for (KorDMObject* object : curves) {
      KorDMCrvTopoAdjust* adjuster = own_adjuster(object);
      KorScEdge* edge = adjuster ? adjuster->get_edge() : nullptr;
      if (!edge) continue;
      enter(edge->start_vertex(), object);
      enter(edge->end_vertex(), object);
    }
  } else {
    KorList<KorList<KelCgSortInfo<KorDMObject*>>*> chains;
    sort_curves(curves, chains);
    for (KorList<KelCgSortInfo<KorDMObject*>>* chain : chains) {
      if (!chain->empty()) {
        const KelCgSortInfo<KorDMObject*> a = chain->first();
        const KelCgSortInfo<KorDMObject*> b = chain->last();
        // The open ends are where the chain is entered and left. With index 0 for the first curve
        // and 1 for the last, they are end 2 of both.
        const KorDM::CrvParInfo open_start = a.index == 0 ? 2 : 3;
        const KorDM::CrvParInfo open_end = b.index == 0 ? 3 : 2;
        KorDM::PosInfo po;
        KorDM::TanInfo ta;
        KorDM::CurInfo cu;
        KorDM::TorInfo to;
        // Only position is tested. A closed chain has no open end, so none of its vertices is
        // entered.
        const bool closed =
            compute_matching_crv(a.entity, b.entity, open_start, open_end, 2, 1, 1, 1, po, ta, cu, to) && po == 2;
        if (!closed) {
          for (const auto& [object, end] : {std::pair{a.entity, open_start}, std::pair{b.entity, open_end}}) {
            KorDMCrvTopoAdjust* adjuster = own_adjuster(object);
            KorScEdge* edge = adjuster ? adjuster->get_edge() : nullptr;
            if (!edge) continue;
            KorScVertex* v = end_vertex_of(edge, object, end);
            // If the lookup gives no vertex for this end, the edge's end vertex stands in.
            enter(v ? v : edge->end_vertex(), object);
          }
        }
      }
      delete chain;
    }
  }
  for (const auto& entry : targets) {
    KorDMCrvCont* r = vertex_record(entry.first);
    if (!r) continue;
    if (r->object1 == entry.second) {
      r->cont_info.fixed1 = fixed;
      KorDMTopoSetCrvFixData(entry.second->get_working_entity(), r->data.par1, r->crv_par_info1, r->data.fixed_jet,
                             r->cont_info.fixed1);
    } else if (r->object2 == entry.second) {
      r->cont_info.fixed1 = fixed;
      KorDMTopoSetCrvFixData(entry.second->get_working_entity(), r->data.par2, r->crv_par_info2, r->data.fixed_jet,
                             r->cont_info.fixed1);
    } else {
      crv_report(kAtFixAllNotInRecord);
    }
  }
}

// An edge is free when neither vertex record has a relevant fixed flag. A record with only f[1]
// set leaves it free if position_only is true, but not otherwise. A null edge counts as free.
bool KorDMTopoIsFreeCrvEdge(KorScEdge* edge, bool position_only) {
  if (!edge) return true;
  for (KorScVertex* v : {edge->start_vertex(), edge->end_vertex()}) {
    const KorDMCrvCont* r = vertex_record(v);
    if (!r) continue;
    const KorArray<bool>& f = r->cont_info.fixed1;
    if (f[0]) return false;
    if (!position_only && (f[1] || f[2] || f[3])) return false;
  }
  return true;
}

// Collects connected groups of edges breadth first and appends one map of objects for each group
// without a fixed end. The maps are allocated here and pass to the caller.
void KorDMTopo::get_movable_rigid_components_crv(KorArray<KorScHashMap<KorDMObject*, void*>*>& components,
                                                 bool position_only) {
  KorScMesh* mesh = curve_topo();
  if (!mesh) return;
  auto rigid = [](const KorDMObject* o) { return o && property_kind(o) == 2; };
  KorScHashMap<KorScEdge*, int> candidates;
  for (KorScMeshEdgeIterator it(mesh); !it.done(); it.next()) {
    const KorDMCrvObjectAttrib* a = edge_attrib(it.current_item());
    // One object of kind 2 is enough to admit an edge, and both of its objects then enter the
    // component.
    if (a && (rigid(a->object1()) || rigid(a->object2()))) candidates.enter(it.current_item(), 0);
  }
  KorScHashMap<KorScEdge*, int> visited;
  while (!candidates.empty()) {
    auto* component = new KorScHashMap<KorDMObject*, void*>();
    KorArray<KorScEdge*> queue;
    queue.append((*candidates.begin()).first);
    // An index is used because the queue grows during the walk.
    for (std::size_t at = 0; at < queue.size(); ++at) {
      KorScEdge* e = queue[at];
      // An edge can be queued from both of its vertices before its turn comes, so repeats are
      // dropped here.
      if (visited.contains(e)) continue;
      candidates.remove(e);
      visited.enter(e, 0);
      // One fixed edge rules out the whole group, but the walk goes on to take the remaining edges
      // out of the candidates. Stopping here would let them form a group of their own that looks
      // movable.
      if (!KorDMTopoIsFreeCrvEdge(e, position_only)) {
        delete component;
        component = nullptr;
      } else if (component) {
        const KorDMCrvObjectAttrib* a = edge_attrib(e);
        component->enter(a->object1(), nullptr);
        if (a->object2()) component->enter(a->object2(), nullptr);
      }
      for (KorScVertex* v : {e->start_vertex(), e->end_vertex()})
        for (KorScEdge* next : v->adj_edges())
          if (!visited.contains(next) && candidates.contains(next)) queue.append(next);
    }
    if (component) components.append(component);
  }
}
