// KorDMTopo queries: match levels, the opposite of a curve end, the
// connections of an object, parameter neighbours, rigid components and the
// connect parameter on a second object. They read the current version only.
#include <cmath>

#include "KorAssert.h"
#include "KorCgCurve.h"
#include "KorCgPolygon.h"
#include "KorDMObject.h"
#include "KorDMTopo.h"
#include "KorDMTopoInternal.h"
#include "KorDMTopoParams.h"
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

int KorDMTopo::get_srf_match_level(KorDMObject* obj, KorDM::SrfEdgeInfo edge, const KorUVPar& uv) {
  (void)obj;
  (void)edge;
  (void)uv;
  // Surfaces have no mesh entry until the surface half enters them.
  return 0;
}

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
  opposite_par = par ? par->clone() : nullptr;
  return true;
}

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
      const bool first = r->object1 == obj;
      if (!first && r->object2 != obj) query_report(kAtNeighborsNotInRecord);
      info.neighbor = first ? r->object2 : r->object1;
      info.crv_par_info = first ? r->crv_par_info1 : r->crv_par_info2;
      info.neighbor_crv_par_info = first ? r->crv_par_info2 : r->crv_par_info1;
      info.par = KorDMTopoConnectPar(par_value(first ? r->data.par1 : r->data.par2));
      if (info.neighbor && info.neighbor->is_gen_curve())
        info.neighbor_par = KorDMTopoConnectPar(par_value(first ? r->data.par2 : r->data.par1));
      else if (info.neighbor && !info.neighbor->is_coord_sys())
        query_report(kAtNeighborsOtherKind);
      info.cont_info = r->cont_info;
      info.offset = r->data.offset;
      info.angle = std::fabs(std::acos(std::clamp(r->data.cos_angle, -1.0, 1.0)));
      infos.append(info);
    }
  } else if (!obj->is_gen_surface()) {
    query_report(kAtNeighborsObjectKind);
  }
  return !infos.empty();
}

void KorDMTopo::get_parameter_neighbors(KorDMObject* obj, KorDMPar* par, double distance,
                                        KorScHashMap<KorDMObject*, int>& neighbours) {
  if (!parameters_set_ || !keep_continuity_ || !obj || !obj->get_topo_adjuster() || !par) return;
  const KorCgEntity* entity = obj->get_working_entity();
  if (!entity || !obj->is_gen_curve()) return;
  Kor3dPoint p;
  if (!par->evaluate(*entity, p)) return;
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
    if (!have || d < best) {
      have = true;
      best = d;
      candidate = first ? r->object2 : r->object1;
    }
  }
  if (have && best < distance && candidate && !neighbours.contains(candidate)) neighbours.enter(candidate, 0);
}

void KorDMTopo::get_movable_rigid_components(KorArray<KorScHashMap<KorDMObject*, void*>*>& components,
                                             bool position_only) {
  for (KorScHashMap<KorDMObject*, void*>* component : components) delete component;
  components.clear();
  const bool curve_mesh = current_data() && curve_topo();
  const bool surface_mesh = current_data() && surface_topo();
  for (const auto& entry : objects()) {
    KorDMObject* object = entry.first;
    if (property_kind(object) != 2) continue;
    if (object->is_gen_curve() && curve_mesh) continue;
    if (object->is_surface() && surface_mesh) continue;
    auto* single = new KorScHashMap<KorDMObject*, void*>();
    single->enter(object, nullptr);
    components.append(single);
  }
  get_movable_rigid_components_crv(components, position_only);
}

void KorDMTopo::find_connect_par(bool partial, KorDMObject* obj, KorDMTopoConnectPar*& par1, KorDMObject* other,
                                 KorDMTopoConnectPar*& par2) {
  (void)partial;  // read by the surface pairs
  if (!meshes_built() && parameters_set_) build_meshes();
  if (obj && other && obj->is_gen_curve() && other->is_gen_curve() && par1) {
    const auto* own = dynamic_cast<const KorCgCurve*>(obj->get_working_entity());
    const auto* curve = dynamic_cast<const KorCgCurve*>(other->get_working_entity());
    if (!own || !curve) return;
    Kor3dPoint p;
    if (const auto* polygon = dynamic_cast<const KorCgPolygon*>(own)) {
      const double t = par1->end_param();
      const long index = std::isfinite(t) ? static_cast<long>(t) : 0;
      if (index >= 0 && static_cast<std::size_t>(index) < polygon->n_points())
        p = polygon->get_point(static_cast<std::size_t>(index));
    } else {
      own->evaluate(par1->end_param(), KorEvalFromRight, &p);
    }
    if (par2) {
      query_report(kAtFindParGiven);
      delete par2;
      par2 = nullptr;
    }
    const bool nearer_start = p.distance(curve->start_position()) < p.distance(curve->end_position());
    if (const auto* polygon = dynamic_cast<const KorCgPolygon*>(curve))
      par2 = new KorDMTopoConnectPar(nearer_start ? 0.0 : static_cast<double>(polygon->n_points()) - 1.0);
    else
      par2 = new KorDMTopoConnectPar(nearer_start ? curve->start_param() : curve->end_param());
    return;
  }
  if (obj && other && obj->is_gen_surface() && other->is_gen_surface()) return;  // the surface half
  query_report(kAtFindParOtherKinds);
}
