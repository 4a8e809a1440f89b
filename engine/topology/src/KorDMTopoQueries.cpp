// KorDMTopo queries: match levels, the opposite of a curve end, the
// connections of an object, parameter neighbours, rigid components and the
// connect parameter on a second object. They read the current version only.
#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>

#include "KelCgDist.h"
#include "Kor3dResObj.h"
#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgCurve.h"
#include "KorCgPolygon.h"
#include "KorCgSurface.h"
#include "KorDMObject.h"
#include "KorDMTopo.h"
#include "KorDMTopoInternal.h"
#include "KorDMTopoParams.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

using namespace kor_topo_detail;

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtLevelNoAdjuster = 1842;
constexpr int kAtOppositeBadObject = 1930;
constexpr int kAtNeighborsNotInRecord = 1968;
constexpr int kAtNeighborsOtherKind = 1975;
constexpr int kAtNeighborsObjectKind = 1990;
constexpr int kAtFindParGiven = 2046;
constexpr int kAtFindParOtherKinds = 2060;

constexpr const char* kTopoQuerySource = "kordmtopo";

void query_report(int at) {
  qrt_soft_assertion(kTopoQuerySource, at);
}

}  // namespace

// Reads the level from the record on the vertex at the requested end of the curve's mesh edge. A
// result of 0 covers every case without a level: parameters not set, continuity not kept, a null
// object or one that is no curve, and a vertex without a record. Only a curve without its own
// adjuster is also reported.
int KorDMTopo::get_crv_match_level(KorDMObject* obj, KorDM::CrvParInfo end) {
  if (!parameters_set_ || !keep_continuity_ || !obj || !obj->is_gen_curve()) return 0;
  KorDMCrvTopoAdjust* adjuster = own_adjuster(obj);
  if (!adjuster) {
    query_report(kAtLevelNoAdjuster);
    return 0;
  }
  const KorDMCrvCont* record = vertex_record(end_vertex_of(adjuster->get_edge(), obj, end));
  return record ? KorDMTopoGetMatchLevel(record->cont_info) : 0;
}

// Works in two steps: find the mesh edge of obj's given side that holds uv, then read the level
// from that edge's record, or the highest one among the edges meeting at a vertex when uv lies
// exactly on it. Unlike the curve query, a missing adjuster gives 0 without a report.
int KorDMTopo::get_srf_match_level(KorDMObject* obj, KorDM::SrfEdgeInfo edge, const KorUVPar& uv) {
  if (!parameters_set_ || !keep_continuity_ || !obj || !obj->is_gen_surface()) return 0;
  auto* adjuster = dynamic_cast<KorDMSrfTopoAdjust*>(obj->get_topo_adjuster());
  KorScMesh* mesh = surface_topo();
  if (!adjuster || !mesh) return 0;
  // A record of obj's side of the given edge kind.
  const auto own_side = [&](const KorDMSrfCont* r) {
    // obj can be either half of a record, so the edge number must match on the same half. With obj
    // as object2 and srf_edge_info2 equal to 3, a query for edge 3 matches whatever srf_edge_info1
    // holds. A null record never matches.
    return r && ((r->object1 == obj && r->srf_edge_info1 == edge) || (r->object2 == obj && r->srf_edge_info2 == edge));
  };
  KorScEdge* found = nullptr;
  if (edge == 5) {
    KorScFace* face = nullptr;
    KorDMObject* edge_object = nullptr;
    KorDMTopoGetSrfEdgeInfo(obj, uv, face, found, edge_object, nullptr);
    // An edge that the surface mesh does not contain is discarded, which makes the result 0.
    if (found && !mesh->contains(found)) found = nullptr;
  } else if (edge >= 1 && edge <= 4) {
    // Sides 1 and 3 are compared by u, sides 2 and 4 by v. The other coordinate of uv is not
    // tested, so the caller's choice of side decides.
    const bool along_u = edge == 1 || edge == 3;
    for (KorScFace* face : adjuster->get_faces())
      for (std::size_t i = 0; face && !found && i < face->n_edges(); ++i) {
        KorScEdge* e = face->edge(i);
        if (!own_side(srf_edge_record(e))) continue;
        const KorUVPar a = KorDMTopoGetUVPar(obj, e->start_vertex()), b = KorDMTopoGetUVPar(obj, e->end_vertex());
        const double x = along_u ? uv.u() : uv.v(), lo = along_u ? a.u() : a.v(), hi = along_u ? b.u() : b.v();
        // The edge may run against the surface parameter, hence the min and max: with ends at 0.8
        // and 0.3, x = 0.5 lies inside. Both ends count as inside, so at a vertex shared by two
        // edges the first one met is taken, and the vertex test below brings in the other.
        if (x >= std::min(lo, hi) && x <= std::max(lo, hi)) found = e;
      }
  }
  if (!found) return 0;
  KorArray<KorScEdge*> candidates;
  const KorUVPar a = KorDMTopoGetUVPar(obj, found->start_vertex()), b = KorDMTopoGetUVPar(obj, found->end_vertex());
  // The comparison is exact. A uv that misses the vertex by a rounding error counts as inside the
  // edge, and then only that edge's level is read.
  if (uv.u() == a.u() && uv.v() == a.v())
    candidates = found->start_vertex()->adj_edges();
  else if (uv.u() == b.u() && uv.v() == b.v())
    candidates = found->end_vertex()->adj_edges();
  else
    candidates.append(found);
  int level = 0;
  for (KorScEdge* e : candidates) {
    const KorDMSrfCont* r = srf_edge_record(e);
    // For sides 1 to 4 only edges of the same side count, so an edge round the corner does not
    // raise the level. For kind 5, a record naming obj on either half is enough. Both tests reject
    // a null record, which the next line relies on.
    if (!own_side(r) && !(edge == 5 && r && (r->object1 == obj || r->object2 == obj))) continue;
    level = std::max(level, KorDMTopoGetMatchLevel(r->cont_info));
    if (level >= 4) break;
  }
  return level;
}

// What happens to the outputs depends on the failure. A bad object or a failed lookup leaves them
// untouched, while unset parameters or continuity that is not kept set both to null. Callers
// should therefore go by the return value.
bool KorDMTopo::get_crv_match_opposite(KorDMObject* obj, KorDM::CrvParInfo end, KorDMObject*& opposite,
                                       KorDMPar*& opposite_par, bool respect_keep) {
  if (!obj || !obj->is_gen_curve()) return false;
  if (!own_adjuster(obj)) {
    query_report(kAtOppositeBadObject);
    return false;
  }
  if (!parameters_set_ || (respect_keep && !keep_continuity_)) {
    opposite = nullptr;
    opposite_par = nullptr;
    return false;
  }
  KorDMObject* found = nullptr;
  const KorDMPar* par = nullptr;
  if (!crv_opposite(obj, end, found, par)) return false;
  opposite = found;
  // The caller gets its own clone instead of a pointer into the record. It may be null even on
  // success, and a previous opposite_par is overwritten without being deleted.
  opposite_par = par ? par->clone() : nullptr;
  return true;
}

// Appends one entry per continuity record, not per neighbour: a surface that meets the same
// neighbour along two recorded edges gets two entries. The result is true only if at least one
// entry was made; infos is cleared even when the call fails at once.
bool KorDMTopo::get_neighbors(KorDMObject* obj, KorArray<KorDMTopoConnectInfo>& infos, bool respect_keep) {
  infos.clear();
  if (!parameters_set_ || (respect_keep && !keep_continuity_) || !obj || !obj->get_topo_adjuster()) return false;
  if (obj->is_gen_curve()) {
    KorDMCrvTopoAdjust* adjuster = own_adjuster(obj);
    KorScEdge* edge = adjuster ? adjuster->get_edge() : nullptr;
    if (!edge) return false;
    for (KorScVertex* v : {edge->start_vertex(), edge->end_vertex()}) {
      const KorDMCrvCont* r = vertex_record(v);
      if (!r) continue;
      KorDMTopoConnectInfo info;
      info.object = obj;
      // Records are symmetric, so this flag decides which half describes obj. Every pair of fields
      // below must be read through it, or the two sides get mixed.
      const bool first = r->object1 == obj;
      if (!first && r->object2 != obj) query_report(kAtNeighborsNotInRecord);
      info.neighbor = first ? r->object2 : r->object1;
      info.crv_par_info = first ? r->crv_par_info1 : r->crv_par_info2;
      info.neighbor_crv_par_info = first ? r->crv_par_info2 : r->crv_par_info1;
      info.par = KorDMTopoConnectPar(par_value(first ? r->data.par1 : r->data.par2));
      // Only a curve neighbour has a curve parameter to give. A coordinate system keeps the
      // default neighbour_par without a report, another kind is reported, and the entry is
      // appended in each case.
      if (info.neighbor && info.neighbor->is_gen_curve())
        info.neighbor_par = KorDMTopoConnectPar(par_value(first ? r->data.par2 : r->data.par1));
      else if (info.neighbor && !info.neighbor->is_coord_sys())
        query_report(kAtNeighborsOtherKind);
      info.cont_info = r->cont_info;
      info.offset = r->data.offset;
      // Rounding can push the stored cosine just past 1, for which acos gives NaN; the clamp
      // prevents that. The angle lies between 0 and pi, so a cosine of -1 gives pi.
      info.angle = std::fabs(std::acos(std::clamp(r->data.cos_angle, -1.0, 1.0)));
      infos.append(info);
    }
  } else if (obj->is_gen_surface()) {
    auto* adjuster = dynamic_cast<KorDMSrfTopoAdjust*>(obj->get_topo_adjuster());
    if (!adjuster || !surface_topo()) {
      query_report(kAtNeighborsObjectKind);
      return false;
    }
    // The range form of a side's connect parameter: from the side's uv point
    // at the edge's start vertex to the one at its end vertex.
    const auto side_par = [](KorDMObject* o, KorScEdge* e, KorDM::SrfEdgeInfo number, KorDMObject* edge_object) {
      const KorUVPar a = KorDMTopoGetUVPar(o, e->start_vertex()), b = KorDMTopoGetUVPar(o, e->end_vertex());
      double t0 = 0.0, t1 = 0.0;
      KorDMTopoFindParRange(a, b, number, edge_object, t0, t1);
      // The single parameter of the result is the middle of the range: for t0 = 0.2 and t1 = 0.8
      // the side is evaluated at 0.5. The uv points a and b keep the direction of the mesh edge,
      // also where t0 is greater than t1.
      return KorDMTopoConnectPar(KorDMTopoEvalUVPar((t0 + t1) / 2.0, o, number, edge_object), a, b);
    };
    for (KorScFace* face : adjuster->get_faces())
      for (std::size_t i = 0; face && i < face->n_edges(); ++i) {
        KorScEdge* e = face->edge(i);
        const KorDMSrfCont* r = srf_edge_record(e);
        if (!r) continue;
        const bool first = r->object1 == obj;
        if (!first && r->object2 != obj) {
          query_report(kAtNeighborsNotInRecord);
          continue;
        }
        KorDMTopoConnectInfo info;
        info.object = obj;
        info.neighbor = first ? r->object2 : r->object1;
        info.srf_edge_info = first ? r->srf_edge_info1 : r->srf_edge_info2;
        info.neighbor_srf_edge_info = first ? r->srf_edge_info2 : r->srf_edge_info1;
        info.par = side_par(obj, e, info.srf_edge_info, first ? r->edge_object1 : r->edge_object2);
        // With side number 0 or no neighbour there is no side to evaluate, so neighbor_par keeps
        // its default.
        if (info.neighbor && info.neighbor_srf_edge_info != 0)
          info.neighbor_par =
              side_par(info.neighbor, e, info.neighbor_srf_edge_info, first ? r->edge_object2 : r->edge_object1);
        info.cont_info = r->cont_info;
        // Offset and angle come from the first sample alone and do not show any variation along
        // the edge. Without samples they keep their defaults. The sign of the sine is lost: sine
        // -0.5 with cosine 0.866 gives about pi/6.
        if (!r->data.samples.is_empty() && r->data.samples[0]) {
          info.offset = r->data.samples[0]->offset;
          info.angle = std::fabs(std::atan2(r->data.samples[0]->sin_angle, r->data.samples[0]->cos_angle));
        }
        infos.append(info);
      }
  } else {
    query_report(kAtNeighborsObjectKind);
  }
  return !infos.empty();
}

// Adds to neighbours without clearing it, so results of several calls can be gathered in one map.
// Distances are measured between points in space, not between parameters. Surfaces are passed on
// to parameter_neighbors_srf.
void KorDMTopo::get_parameter_neighbors(KorDMObject* obj, KorDMPar* par, double distance,
                                        KorScHashMap<KorDMObject*, int>& neighbours) {
  if (!parameters_set_ || !keep_continuity_ || !obj || !obj->get_topo_adjuster() || !par) return;
  const KorCgEntity* entity = obj->get_working_entity();
  if (!entity || !(obj->is_gen_curve() || obj->is_gen_surface())) return;
  Kor3dPoint p;
  if (!par->evaluate(*entity, p)) return;
  if (obj->is_gen_surface()) {
    parameter_neighbors_srf(obj, *par, p, distance, neighbours);
    return;
  }
  KorDMCrvTopoAdjust* adjuster = own_adjuster(obj);
  KorScEdge* edge = adjuster ? adjuster->get_edge() : nullptr;
  if (!edge) return;
  bool have = false;
  double best = 0.0;
  KorDMObject* candidate = nullptr;
  for (KorScVertex* v : {edge->start_vertex(), edge->end_vertex()}) {
    const KorDMCrvCont* r = vertex_record(v);
    if (!r) continue;
    const bool first = r->object1 == obj;
    const KorDMPar* own = first ? r->data.par1 : r->data.par2;
    Kor3dPoint q;
    if (own) own->evaluate(*entity, q);
    const double d = p.distance(q);
    // Only the nearer end of the curve can supply a neighbour. With ends at 0.2 and 0.05 and a
    // limit of 0.1, the object at the second end is added; with ends at 0.08 and 0.05 it is still
    // the second alone. On a tie the start vertex wins.
    if (!have || d < best) {
      have = true;
      best = d;
      candidate = first ? r->object2 : r->object1;
    }
  }
  // The map serves as a set: the value 0 carries nothing, and an object already entered keeps its
  // value. The limit itself is excluded.
  if (have && best < distance && candidate && !neighbours.contains(candidate)) neighbours.enter(candidate, 0);
}

// The components belong to the caller, but those passed in are deleted first, so the array must
// hold only null pointers or maps made with new. The two mesh passes append to the array and
// therefore have to run after the clearing.
void KorDMTopo::get_movable_rigid_components(KorArray<KorScHashMap<KorDMObject*, void*>*>& components,
                                             bool position_only) {
  for (KorScHashMap<KorDMObject*, void*>* component : components) delete component;
  components.clear();
  const bool curve_mesh = current_data() && curve_topo();
  const bool surface_mesh = current_data() && surface_topo();
  for (const auto& entry : objects()) {
    KorDMObject* object = entry.first;
    if (property_kind(object) != 2) continue;
    // Curves and surfaces whose mesh exists are left to the mesh passes below, which can join
    // several objects into one component. Without that mesh each one becomes a component of its
    // own here.
    if (object->is_gen_curve() && curve_mesh) continue;
    if (object->is_surface() && surface_mesh) continue;
    auto* single = new KorScHashMap<KorDMObject*, void*>();
    single->enter(object, nullptr);
    components.append(single);
  }
  get_movable_rigid_components_crv(components, position_only);
  get_movable_rigid_components_srf(components, position_only);
}

// A face is free unless a record on one of its edges fixes something. Both flag arrays are tested,
// whichever half the face is on. Flag 0 always counts, flags 1 to 3 only when position_only is
// false: with only flag 1 set, the face is free for position_only and fixed otherwise. Arrays
// shorter than four are skipped, and a null face is free.
bool KorDMTopoIsFreeFace(KorScFace* face, bool position_only) {
  for (std::size_t i = 0; face && i < face->n_edges(); ++i) {
    const KorDMSrfCont* r = srf_edge_record(face->edge(i));
    if (!r) continue;
    for (const KorArray<bool>* f : {&r->cont_info.fixed1, &r->cont_info.fixed2}) {
      if (f->size() < 4) continue;
      if ((*f)[0] || (!position_only && ((*f)[1] || (*f)[2] || (*f)[3]))) return false;
    }
  }
  return true;
}

// Collects the candidate faces, then walks breadth first from face to face across shared edges;
// each connected group becomes one component. Faces that are not candidates are not crossed, so
// two groups that touch only through such a face stay separate.
void KorDMTopo::get_movable_rigid_components_srf(KorArray<KorScHashMap<KorDMObject*, void*>*>& components,
                                                 bool position_only) {
  KorScMesh* mesh = surface_topo();
  if (!mesh) return;
  const auto face_object = [](const KorScFace* f) {
    const auto* a = f ? dynamic_cast<const KorDMSrfObjectAttrib*>(f->attribute()) : nullptr;
    return a ? a->object() : nullptr;
  };
  KorArray<KorScFace*> candidates;
  for (KorScMeshFaceIterator it(mesh); !it.done(); it.next())
    if (property_kind(face_object(it.current_item())) == 2) candidates.append(it.current_item());
  KorScHashMap<KorScFace*, int> visited;
  const auto candidate = [&](KorScFace* f) {
    return std::find(candidates.begin(), candidates.end(), f) != candidates.end();
  };
  // Each pass visits and removes at least candidates[0], because visited faces leave the list at
  // once. This is what ends the loop.
  while (!candidates.is_empty()) {
    // A component with a fixed face is dropped, but its traversal finishes
    // so that none of its faces starts another component.
    std::unique_ptr<KorScHashMap<KorDMObject*, void*>> component(new KorScHashMap<KorDMObject*, void*>());
    bool dropped = false;
    std::deque<KorScFace*> queue{candidates[0]};
    while (!queue.empty()) {
      KorScFace* f = queue.front();
      queue.pop_front();
      // A face can be queued more than once, when two of its neighbours are handled before it is.
      // The later copies are skipped here.
      if (visited.find(f)) continue;
      visited.enter(f, 0);
      for (std::size_t k = 0; k < candidates.size(); ++k)
        if (candidates[k] == f) {
          candidates.remove(k);
          break;
        }
      if (!KorDMTopoIsFreeFace(f, position_only)) dropped = true;
      if (!dropped && face_object(f)) component->enter(face_object(f), nullptr);
      for (std::size_t i = 0; i < f->n_edges(); ++i) {
        KorScFace* across = f->edge(i)->other_face(f);
        if (across && !visited.find(across) && candidate(across)) queue.push_back(across);
      }
    }
    // The array takes over the map on release; a dropped component is deleted by the unique_ptr.
    if (!dropped) components.append(component.release());
  }
}

// Finds the parameter on other that belongs to par1 on obj. For two curves the result is the end
// of other nearest to par1's point, not a point inside it, and partial has no effect. Two surfaces
// go to find_connect_par_srf. A pair of curves without par1 ends in the report at the bottom.
void KorDMTopo::find_connect_par(bool partial, KorDMObject* obj, KorDMTopoConnectPar*& par1, KorDMObject* other,
                                 KorDMTopoConnectPar*& par2) {
  if (!meshes_built() && parameters_set_) build_meshes();
  if (obj && other && obj->is_gen_curve() && other->is_gen_curve() && par1) {
    const auto* own = dynamic_cast<const KorCgCurve*>(obj->get_working_entity());
    const auto* curve = dynamic_cast<const KorCgCurve*>(other->get_working_entity());
    if (!own || !curve) return;
    Kor3dPoint p;
    if (const auto* polygon = dynamic_cast<const KorCgPolygon*>(own)) {
      const double t = par1->end_param();
      // A polygon's parameter is used as a point index and truncated, so 2.7 picks point 2. Values
      // that are not finite become 0 before the cast, since converting them to an integer is
      // undefined.
      const long index = std::isfinite(t) ? static_cast<long>(t) : 0;
      if (index >= 0 && static_cast<std::size_t>(index) < polygon->n_points())
        p = polygon->get_point(static_cast<std::size_t>(index));
    } else {
      own->evaluate(par1->end_param(), KorEvalFromRight, &p);
    }
    // A given par2 is reported and replaced here, whereas the surface branch keeps it and works
    // from it.
    if (par2) {
      query_report(kAtFindParGiven);
      delete par2;
      par2 = nullptr;
    }
    // On a tie the end position is taken. For a polygon of 5 points the result is 0 or 4, its
    // first or last index; for other curves it is the start or end parameter.
    const bool nearer_start = p.distance(curve->start_position()) < p.distance(curve->end_position());
    if (const auto* polygon = dynamic_cast<const KorCgPolygon*>(curve))
      par2 = new KorDMTopoConnectPar(nearer_start ? 0.0 : static_cast<double>(polygon->n_points()) - 1.0);
    else
      par2 = new KorDMTopoConnectPar(nearer_start ? curve->start_param() : curve->end_param());
    return;
  }
  if (obj && other && obj->is_gen_surface() && other->is_gen_surface()) {
    find_connect_par_srf(partial, obj, par1, other, par2);
    return;
  }
  query_report(kAtFindParOtherKinds);
}

namespace {

// Unwraps a face to the surface beneath it. The result is null for a null object and for geometry
// that is neither a face nor a surface.
const KorCgSurface* query_surface(const KorDMObject* object) {
  const KorCgEntity* entity = object ? object->get_working_entity() : nullptr;
  if (const auto* face = dynamic_cast<const KorBrFace*>(entity)) return face->geometry();
  return dynamic_cast<const KorCgSurface*>(entity);
}

// The part of `own` that `other`'s ends project to, as a range connect parameter.
KorDMTopoConnectPar query_overlap(const KorBrSurfaceCurve& own, const KorBrSurfaceCurve& other, double tol) {
  double t0 = own.start_param(), t1 = own.end_param(), d = 0.0;
  KelCgCrvDistPt(&own, other.start_position(), tol, t0, d);
  KelCgCrvDistPt(&own, other.end_position(), tol, t1, d);
  KorUVPar mid, from, to;
  // With projections at 3 and 7 the middle is taken at 5. If other runs the opposite way, t0 is 7
  // and t1 is 3: the middle is the same and the range runs backwards along own.
  own.evaluate_uv((t0 + t1) / 2.0, mid);
  own.evaluate_uv(t0, from);
  own.evaluate_uv(t1, to);
  return KorDMTopoConnectPar(mid, from, to);
}

}  // namespace

// A missing par2 is first made from the point of other nearest to par1's edge point. With partial
// set, both parameters are then narrowed to the stretch the two edges share, which changes par1 as
// well.
void KorDMTopo::find_connect_par_srf(bool partial, KorDMObject* obj, KorDMTopoConnectPar*& par1, KorDMObject* other,
                                     KorDMTopoConnectPar*& par2) {
  const double tol = Kor3dResObj::same_point_tol();
  if (!par2) {
    const KorCgSurface* s = query_surface(obj);
    const KorCgSurface* t = query_surface(other);
    KorUVPar uv;
    double d = 0.0;
    // Without both surfaces and par1 there is nothing to project, and par2 is created from the
    // default uv.
    if (s && t && par1) KelCgSrfDistPt(t, s->position(par1->edge_param()), tol, uv, d);
    par2 = new KorDMTopoConnectPar(uv);
  }
  if (!partial || !par1 || !par2) return;
  // Both edge curves are fetched before either parameter is overwritten, because each is looked up
  // by its parameter's original edge point.
  std::unique_ptr<KorBrSurfaceCurve> c1(KorDMTopoGetSrfEdgeCurve(obj, par1->edge_param(), nullptr));
  std::unique_ptr<KorBrSurfaceCurve> c2(KorDMTopoGetSrfEdgeCurve(other, par2->edge_param(), nullptr));
  // An edge point on no edge leaves both parameters as they are.
  if (!c1 || !c2) return;
  *par1 = query_overlap(*c1, *c2, tol);
  *par2 = query_overlap(*c2, *c1, tol);
}

// Tries the corners of obj first and its edges second. A corner within the distance gives all
// other objects that meet there, while an edge gives only the one across it.
void KorDMTopo::parameter_neighbors_srf(KorDMObject* obj, const KorDMPar& par, const Kor3dPoint& p, double distance,
                                        KorScHashMap<KorDMObject*, int>& neighbours) {
  auto* adjuster = dynamic_cast<KorDMSrfTopoAdjust*>(obj->get_topo_adjuster());
  const KorCgEntity* entity = obj->get_working_entity();
  if (!adjuster || adjuster->get_faces().is_empty() || !entity) return;
  const auto add = [&](KorDMObject* o) {
    if (o && o != obj && !neighbours.find(o)) neighbours.enter(o, 0);
  };
  // The nearest corner of obj first.
  KorScVertex* nearest = nullptr;
  double best = 0.0;
  for (KorScFace* face : adjuster->get_faces())
    for (std::size_t i = 0; face && i < face->n_vertices(); ++i) {
      KorDMSrfCorner* corner = srf_vertex_corner(face->vertex(i));
      if (!corner) continue;
      for (const KorDMCornerObjData* d : corner->objects) {
        Kor3dPoint q;
        // A corner holds parameters of several objects. Only those of obj can be evaluated on
        // obj's entity, so the others are passed over.
        if (!d || d->object != obj || !d->par || !d->par->evaluate(*entity, q)) continue;
        if (!nearest || p.distance(q) < best) {
          nearest = face->vertex(i);
          best = p.distance(q);
        }
      }
    }
  // A near corner settles the query: the edge is not looked at afterwards, even if the corner
  // added nothing new.
  if (nearest && best < distance) {
    for (const KorDMCornerObjData* d : srf_vertex_corner(nearest)->objects)
      if (d) add(d->object);
    return;
  }
  // Otherwise the object across the edge at the parameter.
  const auto* uv = dynamic_cast<const KorDMSurfacePar*>(&par);
  if (!uv) return;
  KorScFace* face = nullptr;
  KorScEdge* edge = nullptr;
  KorDMObject* edge_object = nullptr;
  KorUVPar on_edge;
  KorDMTopoGetSrfEdgeInfo(obj, uv->get_uv(), face, edge, edge_object, &on_edge);
  const KorDMSrfCont* r = srf_edge_record(edge);
  Kor3dPoint q;
  // The negated comparison also rejects a distance that is NaN, which a test with >= would let
  // through.
  if (!r || !KorDMSurfacePar(on_edge).evaluate(*entity, q) || !(p.distance(q) < distance)) return;
  add(r->object1 == obj ? r->object2 : r->object1);
}
