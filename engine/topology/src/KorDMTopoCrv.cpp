// The curve half of KorDMTopo: the curve mesh (entering, removing and copying
// curves, sorting them into chains, closing face loops), matching and
// connecting curve ends, the adjustment of curve joints, fixing and rigid
// components; with the curve adjuster KorDMCrvTopoAdjust.
#include <cmath>

#include "KorAssert.h"
#include "KorBrCurveUpdate.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgCurve.h"
#include "KorCgJets.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorDMObject.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjust.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDMTopoInternal.h"
#include "KorDMTopoParams.h"
#include "KorDMUtils.h"
#include "KorGtCurveContinuity.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

using namespace kor_topo_detail;

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtCrvAddNoEdge = 120;
constexpr int kAtCrvAttribRefused = 126;
constexpr int kAtInitNullObject = 160;
constexpr int kAtInitNullVertex = 163;
constexpr int kAtInitBadEnd = 181;
constexpr int kAtCrvRemoveNoAdjuster = 210;
constexpr int kAtRemoveNoAttrib = 214;
constexpr int kAtRemoveNotOnEdge = 219;
constexpr int kAtRemoveNotInRecord = 236;
constexpr int kAtRemoveNoOther = 241;
constexpr int kAtFindNoAdjuster = 262;
constexpr int kAtCopyTargetSet = 280;
constexpr int kAtCloseBadEnd = 331;
constexpr int kAtSortOtherKind = 372;
constexpr int kAtMatchNotCurve = 461;
constexpr int kAtMatchBadEnd = 470;
constexpr int kAtConnectOtherPartner = 512;
constexpr int kAtConnectNoAdjuster = 521;
constexpr int kAtConnectSameEnd = 530;
constexpr int kAtConnectAllOne = 536;
constexpr int kAtConnectPartnerJoined = 544;
constexpr int kAtConnectEvaluate = 571;
constexpr int kAtConnectNoAxis = 583;
constexpr int kAtConnectObjectsGiven = 598;
constexpr int kAtPlaneNoAdjuster = 620;
constexpr int kAtPlaneNoOtherEdge = 633;
constexpr int kAtPlaneNotFirst = 641;
constexpr int kAtPlaneNoEnd = 660;
constexpr int kAtDisconnectVertices = 671;
constexpr int kAtDisconnectAdjuster = 690;
constexpr int kAtConnectAllNeighbors = 712;
constexpr int kAtConnectAllFailed = 719;
constexpr int kAtPrepareTwice = 742;
constexpr int kAtPrepareNoAdjuster = 745;
constexpr int kAtPrepareNoRule = 771;
constexpr int kAtPrepareNeighbourInE = 790;
constexpr int kAtVertexNotActive = 812;
constexpr int kAtVertexTwoPlanes = 827;
constexpr int kAtVertexPosition = 850;
constexpr int kAtVertexZeroTangent = 866;
constexpr int kAtVertexTangent = 889;
constexpr int kAtVertexScrew = 894;
constexpr int kAtVertexCurvature = 915;
constexpr int kAtVertexTorsion = 936;
constexpr int kAtLegsNullCurve = 960;
constexpr int kAtLegsOtherKind = 972;
constexpr int kAtFixNoAdjuster = 1010;
constexpr int kAtCrvFixNoEdge = 1012;
constexpr int kAtFixNoVertex = 1021;
constexpr int kAtModifiedNoAdjuster = 1040;
constexpr int kAtModifiedNotInRecord = 1049;
constexpr int kAtFixAllNotInRecord = 1077;

constexpr const char* kTopoCrvSource = "kordmtopocrv";

void crv_report(int at) {
  qrt_soft_assertion(kTopoCrvSource, at);
}

// Hands a new attribute to an element; a refused one is reported and freed.
bool crv_set_attrib(KorScElement* element, KorScAttrib* attribute) {
  if (element && element->set_attribute(attribute)) return true;
  crv_report(kAtCrvAttribRefused);
  delete attribute;
  return false;
}

bool crv_finite(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

Kor3dVector crv_unit_or(const Kor3dVector& v, const Kor3dVector& fallback) {
  Kor3dVector u = v;
  return u.normalize() && crv_finite(u) ? u : fallback;
}

// A record side's parameter. A curve's end is read where the curve ends now: the record's parameter may predate
// a change of the curve's range (a split edge keeps the part up to the cut).
double crv_side_param(const KorCgEntity* entity, const KorDMPar* par, KorDM::CrvParInfo end) {
  if (const auto* curve = dynamic_cast<const KorCgCurve*>(entity); curve && (end == 2 || end == 3))
    return end == 2 ? curve->start_param() : curve->end_param();
  return par_value(par);
}

// The jet of a curve-like entity at a record side's parameter.
void crv_side_jet(const KorCgEntity* entity, const KorDMPar* par, KorDM::CrvParInfo end, KorDMJet& jet) {
  const KorEvalLimit limit = end == 2 ? KorEvalFromRight : KorEvalFromLeft;
  compute_jet(entity, crv_side_param(entity, par, end), limit, jet);
}

// Point P - ((P - O) . z) z of the plane through O across the unit z.
Kor3dPoint crv_plane_projection(const Kor3dPoint& p, const Kor3dCoordSys& frame) {
  const Kor3dVector z = crv_unit_or(frame.z_axis(), Kor3dVector(0, 0, 1));
  return p + (-((p - frame.origin()) % z)) * z;
}

Kor3dVector crv_frame_normal(const KorCgEntity* entity) {
  const auto* cs = dynamic_cast<const KorDMCoordSys*>(entity);
  return cs ? crv_unit_or(cs->get_coord_sys().z_axis(), Kor3dVector(0, 0, 1)) : Kor3dVector(0, 0, 1);
}

// Number of control points (curves, surface curves) or points (polygons); -1 for other kinds.
int crv_point_count(const KorCgEntity* entity) {
  if (const auto* sc = KorBrSurfaceCurve::cast(entity)) return static_cast<int>(sc->n_control_points());
  if (const auto* c = dynamic_cast<const KorCgControlPointCurve*>(entity))
    return static_cast<int>(c->n_control_points());
  if (const auto* p = dynamic_cast<const KorCgPolygon*>(entity)) return static_cast<int>(p->n_points());
  return -1;
}

Kor3dPoint crv_key_point(const KorCgEntity* entity, int index) {
  if (dynamic_cast<const KorCgPolygon*>(entity)) return KorDMPolygonKP(index).geometry(*entity);
  return KorDMCurveKP(index).geometry(*entity);
}

bool crv_set_key_point(KorCgEntity* entity, int index, const Kor3dPoint& point) {
  if (dynamic_cast<KorCgPolygon*>(entity)) return KorDMPolygonKP(index).set_geometry(*entity, point);
  return KorDMCurveKP(index).set_geometry(*entity, point);
}

void crv_enter(KorScHashMap<KorDMObject*, int>& set, KorDMObject* object) {
  if (object && !set.contains(object)) set.enter(object, 0);
}

// One derivative order of a joint by its lead. Mode 1: both sides move toward
// each other (side 1 by half the rest over `scale`, side 2 by half the rest,
// the rest being side 2 minus `goal`), nothing when the speed ratio k is below
// 0.001; mode 2: side 2 takes `sign` times side 1; mode 3: side 1 takes `sign`
// times side 2. `level` is the target count the sides get. False for another mode.
bool crv_meet_order(int mode, double k, double scale, const Kor3dVector& goal, double sign, Kor3dVector& d1,
                    Kor3dVector& d2, int level, KorDMCrvContWorkData& w) {
  switch (mode) {
    case 1:
      if (std::fabs(k) >= 0.001) {
        const Kor3dVector rest = d2 - goal;
        d1 = d1 + (0.5 / scale) * rest;
        d2 = d2 - 0.5 * rest;
        w.n_jet1 = w.n_jet2 = level;
      }
      return true;
    case 2:
      d2 = sign * d1;
      w.n_jet2 = level;
      return true;
    case 3:
      d1 = sign * d2;
      w.n_jet1 = level;
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---- curve adjuster ---------------------------------------------------------------------------

KorDMCrvTopoAdjust::KorDMCrvTopoAdjust(KorDMObject* object, KorScEdge* edge)
    : KorDMTopoAdjust(object), edge_(edge), mesh_(edge ? edge->mesh() : nullptr) {
  if (!object || !object->is_gen_curve()) qrt_soft_assertion("kordmtopoadjust", 120);
}

bool KorDMCrvTopoAdjust::update_object(bool second_slot) {
  KorDMObject* object = get_object();
  KorCgEntity* curve = topo_slot_entity(object, second_slot);
  KorCgEntity* backup = is_surface_curve(curve) ? curve->clone() : nullptr;
  const int slot = second_slot ? 1 : 0;
  bool result = true;
  if (edge_) {
    KorScVertex* ends[2] = {edge_->start_vertex(), edge_->end_vertex()};
    for (int i = 0; i < 2; ++i) {
      KorDMCrvCont* record = vertex_record(ends[i]);
      if (!record || !record->mod_info[static_cast<std::size_t>(slot)].active) continue;
      int keep = 0;
      if (KorDMCrvCont* far = vertex_record(ends[1 - i]); far && far->mod_info[static_cast<std::size_t>(slot)].active)
        keep = far->object1 == object ? far->work_data.n_jet1 : far->object2 == object ? far->work_data.n_jet2 : 0;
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

bool KorDMSortCurve::coincide(const Kor3dPoint& a, const Kor3dPoint& b) const {
  return a.distance(b) < tolerance_;
}

// ---- curve mesh -----------------------------------------------------------------------------------

KorDMCrvCont* KorDMTopo::crv_record(const KorScVertex* vertex) {
  return vertex_record(vertex);
}

KorDMCrvTopoAdjust* KorDMTopo::own_adjuster(const KorDMObject* obj) const {
  KorDMCrvTopoAdjust* adjuster = crv_adjuster(obj);
  const KorScMesh* mesh = current_data() ? curve_topo() : nullptr;
  return adjuster && mesh && adjuster->get_mesh() == mesh ? adjuster : nullptr;
}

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
  if (!crv_set_attrib(vertex, attribute)) return;
  KorDMCrvCont& record = attribute->crv_cont();
  record.object1 = obj;
  record.crv_par_info1 = end;
  record.cont_info.reset();
  const KorCgEntity* entity = obj->get_working_entity();
  if (end != 2 && end != 3) {
    crv_report(kAtInitBadEnd);
  } else if (is_curve(entity)) {
    const auto* curve = static_cast<const KorCgCurve*>(entity);
    record.data.par1 = new KorDMCurvePar(end == 2 ? curve->start_param() : curve->end_param());
  } else if (is_polygon(entity)) {
    const int n = static_cast<int>(static_cast<const KorCgPolygon*>(entity)->n_points());
    record.data.par1 = new KorDMPolygonPar(end == 2 ? 0 : n - 1);
  } else {
    crv_report(kAtInitBadEnd);
  }
}

void KorDMTopo::add_crv_object(KorDMObject* obj) {
  KorScMesh* mesh = curve_topo();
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

void KorDMTopo::remove_crv_object(KorDMObject* obj) {
  KorScMesh* mesh = curve_topo();
  KorDMCrvTopoAdjust* adjuster = own_adjuster(obj);
  if (!adjuster) crv_report(kAtCrvRemoveNoAdjuster);
  KorScEdge* edge = adjuster ? adjuster->get_edge() : nullptr;
  if (edge && mesh->contains(edge)) {
    KorDMCrvObjectAttrib* attribute = edge_attrib(edge);
    if (!attribute) crv_report(kAtRemoveNoAttrib);
    if (attribute && attribute->object1() != obj && attribute->object2() != obj) crv_report(kAtRemoveNotOnEdge);
    KorScVertex* ends[2] = {edge->start_vertex(), edge->end_vertex()};
    if (attribute && attribute->object2()) {
      KorDMObject* other = attribute->object2() == obj ? attribute->object1() : attribute->object2();
      crv_set_attrib(edge, new KorDMCrvObjectAttrib(other, nullptr));
    } else {
      mesh->remove_edge(edge);
    }
    for (int i = 0; i < 2; ++i) {
      KorScVertex* v = ends[i];
      if (!v || (i == 1 && v == ends[0]) || !mesh->contains(v)) continue;
      if (v->n_adj_edges() == 0) {
        mesh->remove_vertex(v);
        continue;
      }
      KorDMCrvCont* record = vertex_record(v);
      if (!record) continue;
      KorDMObject* other = nullptr;
      KorDM::CrvParInfo other_end = 0;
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
  if (obj) obj->remove_topo_adjuster();
}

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
    for (KorDMObject* object : {attribute->object1(), attribute->object2()})
      if (object) object->set_topo_adjuster(new KorDMCrvTopoAdjust(object, image));
  }
}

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

void KorDMTopo::sort_curves(const KorArray<KorDMObject*>& objects,
                            KorList<KorList<KelCgSortInfo<KorDMObject*>>*>& chains) {
  KorArray<KorDMSortCurve*> elements;
  KorScHashMap<KorDMObject*, KorDMSortCurve*> by_object;
  for (KorDMObject* object : objects) {
    if (!object || by_object.contains(object)) continue;
    auto* element = new KorDMSortCurve(object, object->get_working_entity(), match_tolerance(0));
    elements.append(element);
    by_object.enter(object, element);
  }
  // Neighbour lists.
  for (KorDMSortCurve* a : elements) {
    if (a->coincide(a->start_point(), a->end_point())) {
      a->touching(0).append({a->key(), 1});
      a->touching(1).append({a->key(), 0});
    }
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
        if (list.size() != 1) break;
        const KelCgSortInfo<KorDMObject*> n = list[0];
        if (!remaining.contains(n.entity)) break;
        KorDMSortCurve* next = by_object.retrieve(n.entity);
        if (next->touching(n.index).size() != 1) break;
        if (direction == 0)
          chain->prepend({n.entity, 1 - n.index});
        else
          chain->append({n.entity, n.index});
        remaining.remove(n.entity);
        current = next;
        side = 1 - n.index;
      }
    }
    chains.append(chain);
  }
  for (KorDMSortCurve* e : elements) delete e;
}

// ---- matching and connection ---------------------------------------------------------------------

bool KorDMTopo::compute_matching_crv(KorDMObject* obj1, KorDMObject* obj2, KorDM::CrvParInfo end1,
                                     KorDM::CrvParInfo end2, KorDM::PosInfo pos, KorDM::TanInfo tan, KorDM::CurInfo cur,
                                     KorDM::TorInfo tor, KorDM::PosInfo& pos_out, KorDM::TanInfo& tan_out,
                                     KorDM::CurInfo& cur_out, KorDM::TorInfo& tor_out) {
  pos_out = (pos == 1 || pos == 2) ? pos : 1;
  tan_out = (tan == 1 || tan == 2 || tan == 5) ? tan : 1;
  cur_out = (cur == 1 || cur == 2 || cur == 3) ? cur : 1;
  tor_out = (tor == 1 || tor == 2 || tor == 3) ? tor : 1;
  auto all_free = [&] { return pos_out == 1 && tan_out == 1 && cur_out == 1 && tor_out == 1; };
  if (all_free()) return false;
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
    if (ends[s] != 2 && ends[s] != 3) {
      crv_report(kAtMatchBadEnd);
      pos_out = tan_out = cur_out = tor_out = 1;
      return false;
    }
    Kor3dVector d2, d3;
    const double t = ends[s] == 2 ? curve->start_param() : curve->end_param();
    curve->evaluate(t, ends[s] == 2 ? KorEvalFromRight : KorEvalFromLeft, &e[s].p, &e[s].d, &d2, &d3);
    if (!is_curve(entity) || e[s].d.geom_zero()) {
      cur_out = tor_out = 1;
    } else {
      const KorCgCurveJet jet(e[s].p, e[s].d, d2, d3);
      e[s].k = jet.curvature_vector();
      e[s].has_c = KorGt_curvature_curve_tangent(jet, e[s].c);
    }
  }
  if (all_free()) return false;
  if (pos_out == 2 && e[0].p.distance(e[1].p) > match_tolerance(0)) pos_out = 1;
  auto parallel_lines = [](const Kor3dVector& a, const Kor3dVector& b, double tolerance) {
    if (a.geom_zero() || b.geom_zero()) return false;
    return a.angle(b) <= tolerance || a.angle(-b) <= tolerance;
  };
  const bool parallel = parallel_lines(e[0].d, e[1].d, match_tolerance(1));
  if ((tan_out == 2 || tan_out == 5) && !parallel) tan_out = 1;
  const bool curvature =
      parallel && (e[0].k - e[1].k).length() <= (e[0].k.length() + e[1].k.length()) * match_tolerance(2);
  if ((cur_out == 2 || cur_out == 3) && !curvature) cur_out = 1;
  const bool torsion = curvature && e[0].has_c && e[1].has_c && parallel_lines(e[0].c, e[1].c, match_tolerance(3));
  if ((tor_out == 2 || tor_out == 3) && !torsion) tor_out = 1;
  return !all_free();
}

bool KorDMTopo::crv_opposite(KorDMObject* obj, KorDM::CrvParInfo end, KorDMObject*& opposite,
                             const KorDMPar*& opposite_par) {
  KorDMCrvTopoAdjust* adjuster = own_adjuster(obj);
  KorScEdge* edge = adjuster ? adjuster->get_edge() : nullptr;
  if (!edge) return false;
  for (KorScVertex* v : {edge->start_vertex(), edge->end_vertex()}) {
    const KorDMCrvCont* record = vertex_record(v);
    if (!record) continue;
    if (!names_end(*record, obj, end)) continue;
    if (record->cont_info.fixed1[0] || record->cont_info.pos_info <= 1) return false;
    const bool first = record->object1 == obj && record->crv_par_info1 == end;
    opposite = first ? record->object2 : record->object1;
    opposite_par = first ? record->data.par2 : record->data.par1;
    return true;
  }
  return false;
}

bool KorDMTopo::connect_single_crv(KorDMObject* obj1, KorDMObject* obj2, KorDM::CrvParInfo end1, KorDM::CrvParInfo end2,
                                   KorDM::PosInfo pos, const Kor3dVector& offset, KorDM::TanInfo tan, double angle,
                                   KorDM::CurInfo cur, KorDM::TorInfo tor, bool both_move, KorDMTopoAdjustInfo* info,
                                   KorArray<KorDMObject*>* objects) {
  const bool all_one = pos == 1 && tan == 1 && cur == 1 && tor == 1;
  if (!obj1) return false;
  if (!obj2) {
    const KorDMPar* par = nullptr;
    if (!crv_opposite(obj1, end1, obj2, par) || !obj2) return false;
    if (obj2->is_gen_curve()) {
      end2 = KorDMTopoGetCrvParInfo(obj2, par_value(par));
    } else if (obj2->is_coord_sys()) {
      if (!(pos == 1 || pos == 5 || tan == 1 || tan == 6 || cur == 1 || cur == 4 || tor == 1 || tor == 4)) return false;
    } else {
      crv_report(kAtConnectOtherPartner);
    }
  }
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
  if (obj1 == obj2 && end1 == end2) {
    crv_report(kAtConnectSameEnd);
    return false;
  }
  KorScMesh* mesh = curve_topo();
  const bool shared_on_entry = vertex1 == vertex2;
  if (!shared_on_entry) {
    if (all_one) {
      // Joining and separating at once would only renew both records.
      crv_report(kAtConnectAllOne);
      return true;
    }
    if (vertex1->n_adj_edges() != 1 || vertex2->n_adj_edges() != 1) return false;
    KorScVertex* other1 = edge1->other_vertex(vertex1);
    KorScVertex* other2 = edge2->other_vertex(vertex2);
    KorDMCrvCont* r1 = vertex_record(vertex1);
    KorDMCrvCont* r2 = vertex_record(vertex2);
    if ((r1->object2 && r1->object2->is_gen_curve()) || (r2->object2 && r2->object2->is_gen_curve()))
      crv_report(kAtConnectPartnerJoined);
    const bool side2_first = r2->object1 == obj2 && r2->crv_par_info1 == end2;
    delete r1->data.par2;
    r1->object2 = obj2;
    r1->crv_par_info2 = end2;
    KorDMPar*& moved = side2_first ? r2->data.par1 : r2->data.par2;
    r1->data.par2 = moved;
    moved = nullptr;
    if (obj1 == obj2) {
      vertex2->remove_attribute();
    } else if (other1 == other2) {
      mesh->remove_edge(edge2);
      mesh->remove_vertex(vertex2);
      crv_set_attrib(edge1, new KorDMCrvObjectAttrib(obj1, obj2));
      adjuster2->get_edge() = edge1;
    } else {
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
  Kor3dVector t[2] = {Kor3dVector(0, 0, 1), Kor3dVector(0, 0, 1)};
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
  record.data.offset = pos == 3 ? offset : p[1] - p[0];
  record.cont_info.tan_info = tan;
  const double a = std::fabs(angle);
  Kor3dVector axis(0, 0, 1);
  const Kor3dVector cross = t[0] * t[1];
  if (!surface_side) {
    Kor3dVector unit = cross;
    if (unit.normalize())
      axis = unit;
    else if (std::sin(a) != 0.0)
      crv_report(kAtConnectNoAxis);
  }
  if (tan == 3) {
    record.data.cos_angle = (t[0] % t[1]) < 0.0 ? -std::cos(a) : std::cos(a);
    record.data.sin_angle = (cross % axis) < 0.0 ? -std::sin(a) : std::sin(a);
  } else {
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
    if (!both_move) {
      record.mod_info[0].lead = 3;
      objects->set_size(1);
    }
  }
  return true;
}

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
    const KorArray<bool> kept = record->cont_info.fixed1;
    const bool first = record->object1 == obj && record->crv_par_info1 == end;
    KorDMObject* partner = first ? record->object2 : record->object1;
    const KorDM::CrvParInfo partner_end = first ? record->crv_par_info2 : record->crv_par_info1;
    if (partner && !partner->is_coord_sys()) {
      KorScEdge* partner_edge = nullptr;
      for (KorScEdge* e : vertex->adj_edges())
        if (e != edge) partner_edge = e;
      if (!partner_edge && partner != obj) crv_report(kAtPlaneNoOtherEdge);
      if (partner == obj) partner_edge = edge;
      KorScVertex* new_vertex = vertex;
      disconnect_crv(obj, partner, end, partner_end, vertex, new_vertex, edge, partner_edge);
      if (KorDMCrvCont* moved = vertex_record(new_vertex)) {
        moved->cont_info.fixed1 = kept;
        KorDMTopoSetCrvFixData(partner->get_working_entity(), moved->data.par1, moved->crv_par_info1,
                               moved->data.fixed_jet, moved->cont_info.fixed1);
      }
      record = vertex_record(vertex);
    } else if (!first) {
      crv_report(kAtPlaneNotFirst);
    }
    if (!record) return false;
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

void KorDMTopo::disconnect_crv(KorDMObject* obj1, KorDMObject* obj2, KorDM::CrvParInfo end1, KorDM::CrvParInfo end2,
                               KorScVertex* vertex1, KorScVertex*& vertex2, KorScEdge* edge1, KorScEdge*& edge2) {
  if (vertex1 != vertex2) crv_report(kAtDisconnectVertices);
  KorScMesh* mesh = curve_topo();
  vertex1->remove_attribute();
  KorDMTopoInitCrvVertex(vertex1, obj1, end1);
  KorScVertex* far2 = edge2 ? edge2->other_vertex(vertex2) : nullptr;
  if (obj1 == obj2) {
    vertex2 = far2;
    if (far2) {
      far2->remove_attribute();
      KorDMTopoInitCrvVertex(far2, obj2, end2);
    }
    return;
  }
  KorScVertex* fresh = vertex2 ? mesh->create_vertex(vertex2->point()) : nullptr;
  if (fresh) KorDMTopoInitCrvVertex(fresh, obj2, end2);
  vertex2 = fresh;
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
        const KorDM::CrvParInfo leaving = prev.index == 0 ? 3 : 2;
        const KorDM::CrvParInfo entering = next.index == 0 ? 2 : 3;
        if (compute_matching_crv(prev.entity, next.entity, leaving, entering, pos, tan, cur, tor, po, ta, cu, to) &&
            !connect_single_crv(prev.entity, next.entity, leaving, entering, po, Kor3dVector(), ta, 0.0, cu, to, true,
                                nullptr, nullptr))
          crv_report(kAtConnectAllFailed);
        prev = next;
      }
      const KorDM::CrvParInfo leaving = prev.index == 0 ? 3 : 2;
      const KorDM::CrvParInfo entering = first.index == 0 ? 2 : 3;
      if (compute_matching_crv(prev.entity, first.entity, leaving, entering, 2, tan, cur, tor, po, ta, cu, to) &&
          po == 2 &&
          !connect_single_crv(prev.entity, first.entity, leaving, entering, pos, Kor3dVector(), ta, 0.0, cu, to, true,
                              nullptr, nullptr))
        crv_report(kAtConnectAllFailed);
    }
    delete chain;
  }
}

// ---- adjustment ------------------------------------------------------------------------------------

void KorDMTopo::prepare_adjust_crv(const KorArray<KorDMObject*>& objects, bool modify_neighbours,
                                   KorDMTopoAdjustInfo& info, KorDMObject* leading_object) {
  const std::size_t s = info.second_slot() ? 1 : 0;
  KorScMesh* mesh = curve_topo();
  for (KorScMeshVertexIterator it(mesh); !it.done(); it.next())
    if (KorDMCrvCont* record = vertex_record(it.current_item())) record->mod_info[s] = KorDMContModInfo();
  KorScHashMap<KorScEdge*, int> changed;
  for (KorDMObject* object : objects) {
    if (!object || !object->is_gen_curve()) continue;
    if (info.crv_objects.contains(object)) crv_report(kAtPrepareTwice);
    crv_enter(info.crv_objects, object);
    KorDMCrvTopoAdjust* adjuster = own_adjuster(object);
    if (!adjuster) {
      crv_report(kAtPrepareNoAdjuster);
      continue;
    }
    if (adjuster->get_edge()) changed.enter(adjuster->get_edge(), 0);
  }
  KorScHashMap<KorScEdge*, int> neighbours;
  for (const auto& entry : changed) {
    for (KorScVertex* v : {entry.first->start_vertex(), entry.first->end_vertex()}) {
      KorDMCrvCont* record = vertex_record(v);
      if (!record || info.crv_vertices.contains(v) || v->n_adj_edges() > 2) continue;
      info.crv_vertices.enter(v, 0);
      KorDMContModInfo& mod = record->mod_info[s];
      mod.active = true;
      const bool m1 = record->object1 && info.crv_objects.contains(record->object1);
      const bool m2 = record->object2 && info.crv_objects.contains(record->object2);
      // A coordinate system stands for a plane and is never adjusted.
      const bool f1 = is_immovable(record->object1) || (record->object1 && record->object1->is_coord_sys());
      const bool f2 = is_immovable(record->object2) || (record->object2 && record->object2->is_coord_sys());
      if (f1 && f2)
        mod.lead = 1;
      else if (m1 && m2)
        mod.lead = leading_object && leading_object == record->object1   ? 2
                   : leading_object && leading_object == record->object2 ? 3
                                                                         : 1;
      else if (f1)
        mod.lead = 2;
      else if (m1 && f2)
        mod.lead = 3;
      else if (m1)
        mod.lead = modify_neighbours || !record->object2 ? 2 : 3;
      else if (f2)
        mod.lead = 3;
      else if (m2)
        mod.lead = modify_neighbours || !record->object1 ? 3 : 2;
      else
        crv_report(kAtPrepareNoRule);
      if (!modify_neighbours) continue;
      for (KorScEdge* e : v->adj_edges()) {
        if (changed.contains(e)) continue;
        const KorDMCrvObjectAttrib* attribute = edge_attrib(e);
        KorDMObject* object = attribute ? attribute->object1() : nullptr;
        const int kind = property_kind(object);
        if (object && (kind == 0 || kind == 3)) neighbours.enter(e, 0);
      }
    }
  }
  for (const auto& entry : changed) {
    const KorDMCrvObjectAttrib* attribute = edge_attrib(entry.first);
    if (!attribute || !attribute->object2()) continue;
    KorDMObject* pick = !info.crv_objects.contains(attribute->object1())   ? attribute->object1()
                        : !info.crv_objects.contains(attribute->object2()) ? attribute->object2()
                                                                           : nullptr;
    crv_enter(info.crv_objects, pick);
    crv_enter(info.drawn_in_objects, pick);
  }
  for (const auto& entry : neighbours) {
    if (changed.contains(entry.first)) crv_report(kAtPrepareNeighbourInE);
    KorDMObject* object = edge_attrib(entry.first)->object1();
    crv_enter(info.crv_objects, object);
    crv_enter(info.drawn_in_objects, object);
    for (KorScVertex* v : {entry.first->start_vertex(), entry.first->end_vertex()}) {
      KorDMCrvCont* record = vertex_record(v);
      if (!record || info.crv_vertices.contains(v) || v->n_adj_edges() != 2) continue;
      info.crv_vertices.enter(v, 0);
      record->mod_info[s].active = true;
      record->mod_info[s].lead = 1;
    }
  }
}

bool KorDMTopo::adjust_crv(const KorDMTopoAdjustInfo& info) {
  const bool s = info.second_slot();
  for (const auto& entry : info.crv_vertices) adjust_crv_vertex(entry.first, s);
  bool result = true;
  for (const auto& entry : info.crv_objects)
    if (!adjust_object(entry.first, s)) result = false;
  for (const auto& entry : info.crv_vertices) close_face_loops(entry.first, s);
  return result;
}

void KorDMTopo::adjust_crv_vertex(KorScVertex* vertex, bool second_slot) {
  KorDMCrvCont* record = vertex_record(vertex);
  if (!record) return;
  KorDMCrvCont& r = *record;
  const KorDMContModInfo& mod = r.mod_info[second_slot ? 1 : 0];
  if (!mod.active) {
    crv_report(kAtVertexNotActive);
    return;
  }
  const int mode = mod.lead;
  KorCgEntity* e1 = topo_slot_entity(r.object1, second_slot);
  KorCgEntity* e2 = r.object2 ? topo_slot_entity(r.object2, second_slot) : nullptr;
  KorDMCrvContWorkData& w = r.work_data;
  w.n_jet1 = w.n_jet2 = 0;
  if (align_control_points_) KorDMTopoAlignCrvEndLegs(r, e1, e2);
  w.n_jet1 = w.n_jet2 = 0;
  KorDMJet& j1 = w.jet1;
  KorDMJet& j2 = w.jet2;
  if (is_gen_curve(e1)) crv_side_jet(e1, r.data.par1, r.crv_par_info1, j1);
  if (is_coord_sys(e1) && (!e2 || is_coord_sys(e2))) crv_report(kAtVertexTwoPlanes);
  if (is_gen_curve(e2)) crv_side_jet(e2, r.data.par2, r.crv_par_info2, j2);
  if (is_coord_sys(e2)) {
    const auto* cs = static_cast<const KorDMCoordSys*>(e2);
    j2 = KorDMJet();
    j2.position = crv_plane_projection(j1.position, cs->get_coord_sys());
    j2.d1 = crv_frame_normal(e2);
  }
  if (is_coord_sys(e1) && e2) {
    const auto* cs = static_cast<const KorDMCoordSys*>(e1);
    j1 = KorDMJet();
    j1.position = crv_plane_projection(j2.position, cs->get_coord_sys());
    j1.d1 = crv_frame_normal(e1);
  }
  const KorArray<bool>& fixed = r.cont_info.fixed1;
  const KorDMJet& f = r.data.fixed_jet;
  const bool single_side = !e2 || is_coord_sys(e2);
  // Position.
  switch (r.cont_info.pos_info) {
    case 1:
      if (fixed[0]) {
        if (!single_side) crv_report(kAtVertexPosition);
        j1.position = f.position;
        w.n_jet1 = 1;
      }
      break;
    case 2:
    case 5:
    case 3:
    case 4: {
      if (!e2) {
        crv_report(kAtVertexPosition);
        return;
      }
      const bool gap = r.cont_info.pos_info == 3 || r.cont_info.pos_info == 4;
      const Kor3dVector g = gap ? r.data.offset : Kor3dVector(0, 0, 0);
      if (fixed[0]) {
        j1.position = f.position;
        j2.position = f.position + g;
        w.n_jet1 = w.n_jet2 = 1;
      } else if (mode == 1) {
        const Kor3dPoint m = j1.position + 0.5 * (j2.position - j1.position);
        j1.position = m + (-0.5) * g;
        j2.position = m + 0.5 * g;
        w.n_jet1 = w.n_jet2 = 1;
      } else if (mode == 2) {
        j2.position = j1.position + g;
        w.n_jet2 = 1;
      } else if (mode == 3) {
        j1.position = j2.position + (-1.0) * g;
        w.n_jet1 = 1;
      } else {
        crv_report(kAtVertexPosition);
      }
      break;
    }
    default:
      crv_report(kAtVertexPosition);
      return;
  }
  double h = r.crv_par_info1 == r.crv_par_info2 ? -1.0 : 1.0;
  if ((e1 && j1.d1.geom_zero()) || (e2 && j2.d1.geom_zero())) {
    // Without a tangent nothing beyond the positions can be aimed at.
    crv_report(kAtVertexZeroTangent);
    return;
  }
  // Tangent.
  const double c = r.data.cos_angle;
  const double sn = r.data.sin_angle;
  int tan_level = r.cont_info.tan_info;
  if (tan_level == 6) {
    h = j2.d1 % j1.d1;
    tan_level = 2;
  }
  switch (tan_level) {
    case 1:
      if (fixed[1]) {
        if (!single_side) crv_report(kAtVertexTangent);
        j1.d1 = f.d1;
        w.n_jet1 = 2;
      }
      break;
    case 3:
    case 4: {
      if (!e2) {
        crv_report(kAtVertexTangent);
        return;
      }
      const bool uv_side = is_surface_curve(e1) || is_surface_curve(e2);
      const Kor3dVector u1 = crv_unit_or(j1.d1, Kor3dVector(0, 0, 1));
      const Kor3dVector u2 = crv_unit_or(j2.d1, Kor3dVector(0, 0, 1));
      Kor3dVector axis(0, 0, 1);
      if (!uv_side) axis = crv_unit_or(u1 * u2, crv_unit_or(Kor3d_orthogonal_vector(u1), Kor3dVector(0, 0, 1)));
      const double l1 = j1.d1.length();
      const double l2 = j2.d1.length();
      Kor3dDirection result;
      if (fixed[1]) {
        j1.d1 = f.d1;
        if (KorDMTopoScrewNormal(c, sn, Kor3dDirection(crv_unit_or(f.d1, u1)), result, axis))
          j2.d1 = l2 * result.vector();
        else
          crv_report(kAtVertexScrew);
        w.n_jet1 = w.n_jet2 = 2;
      } else if (mode == 1) {
        Kor3dDirection n1(u1), n2(u2);
        if (KorDMTopoScrewNormals(c, sn, n1, axis, n2, axis)) {
          j1.d1 = l1 * n1.vector();
          j2.d1 = l2 * n2.vector();
        } else {
          crv_report(kAtVertexScrew);
        }
        w.n_jet1 = w.n_jet2 = 2;
      } else if (mode == 2) {
        if (KorDMTopoScrewNormal(c, sn, Kor3dDirection(u1), result, axis))
          j2.d1 = l2 * result.vector();
        else
          crv_report(kAtVertexScrew);
        w.n_jet2 = 2;
      } else if (mode == 3) {
        if (KorDMTopoScrewNormal(c, -sn, Kor3dDirection(u2), result, axis))
          j1.d1 = l1 * result.vector();
        else
          crv_report(kAtVertexScrew);
        w.n_jet1 = 2;
      } else {
        crv_report(kAtVertexTangent);
      }
      break;
    }
    case 2:
    case 5:
      if (!e2) {
        crv_report(kAtVertexTangent);
        return;
      }
      if (fixed[1]) {
        j1.d1 = f.d1;
        j2.d1 = h * f.d1;
        w.n_jet1 = w.n_jet2 = 2;
      } else {
        const double kt = h * j2.d1.length() / j1.d1.length();
        if (!crv_meet_order(mode, kt, kt, kt * j1.d1, h, j1.d1, j2.d1, 2, w)) crv_report(kAtVertexTangent);
      }
      break;
    default:
      crv_report(kAtVertexTangent);
      return;
  }
  const double k = j1.d1.length() > 0.0 ? h * j2.d1.length() / j1.d1.length() : 0.0;
  // Curvature.
  switch (r.cont_info.cur_info) {
    case 1:
      if (fixed[2]) {
        j1.d2 = f.d2;
        w.n_jet1 = 3;
      }
      break;
    case 2:
    case 3:
      if (!crv_meet_order(mode, k, k * k, (k * k) * j1.d2, 1.0, j1.d2, j2.d2, 3, w)) crv_report(kAtVertexCurvature);
      break;
    case 4:
      break;
    default:
      crv_report(kAtVertexCurvature);
      return;
  }
  // Torsion.
  switch (r.cont_info.tor_info) {
    case 1:
      if (fixed[3]) {
        j1.d3 = f.d3;
        w.n_jet1 = 4;
      }
      break;
    case 2:
    case 3: {
      // The goal of side 2's third derivative: k (k^2 d3 + q d2), q from the
      // rest of the second derivatives along the tangent.
      const Kor3dVector rest = j2.d2 - (k * k) * j1.d2;
      const double q = (j1.d1 % j1.d1) > 0.0 ? 3.0 * (rest % j1.d1) / (j1.d1 % j1.d1) : 0.0;
      const Kor3dVector goal = k * ((k * k) * j1.d3 + q * j1.d2);
      if (!crv_meet_order(mode, k, k * k * k, goal, h, j1.d3, j2.d3, 4, w)) crv_report(kAtVertexTorsion);
      break;
    }
    case 4: {
      KorDMJet& side = mode == 2 ? j2 : j1;
      const Kor3dVector t = side.d1;
      const Kor3dVector a = side.d2;
      Kor3dVector x = side.d3;
      Kor3dVector b = t * a;
      if (b.geom_zero()) {
        x = ((t % x) / (t % t)) * t;
      } else {
        Kor3dVector n = b * t;
        b.normalize();
        n.normalize();
        x = x - (b % x) * b;
        const Kor3dVector y = x - (3.0 * (t % a) / (t % t)) * a;
        x = x - (n % y) * n;
      }
      side.d3 = x;
      if (mode == 2)
        w.n_jet2 = 4;
      else if (mode == 3)
        w.n_jet1 = 4;
      else
        crv_report(kAtVertexTorsion);
      break;
    }
    default:
      crv_report(kAtVertexTorsion);
      break;
  }
}

void KorDMTopoAlignCrvEndLegs(KorDMCrvCont& record, KorCgEntity* curve1, KorCgEntity* curve2) {
  if (!curve1) crv_report(kAtLegsNullCurve);
  if (!curve1 || !curve2 || record.cont_info.pos_info != 2 || record.cont_info.tan_info != 2 ||
      record.cont_info.fixed1[0] || record.cont_info.fixed1[1])
    return;
  KorCgEntity* curves[2] = {curve1, curve2};
  for (KorCgEntity* c : curves)
    if (!is_control_point_curve(c) && !is_polygon(c) && !is_surface_curve(c)) return;
  if (is_surface_curve(curve1) != is_surface_curve(curve2)) return;
  const KorDM::CrvParInfo ends[2] = {record.crv_par_info1, record.crv_par_info2};
  Kor3dPoint q[2];
  int end_index[2] = {0, 0};
  double len[2] = {0.0, 0.0};
  for (int s = 0; s < 2; ++s) {
    const int n = crv_point_count(curves[s]);
    if (n < 0) {
      crv_report(kAtLegsOtherKind);
      return;
    }
    if (n < 2 || (ends[s] != 2 && ends[s] != 3)) return;
    end_index[s] = ends[s] == 2 ? 0 : n - 1;
    const int inner = ends[s] == 2 ? 1 : n - 2;
    const Kor3dPoint e = crv_key_point(curves[s], end_index[s]);
    q[s] = crv_key_point(curves[s], inner);
    len[s] = e.distance(q[s]);
  }
  const double total = len[0] + len[1];
  if (!(total > 0.0)) return;
  const Kor3dPoint p = q[0] + (len[0] / total) * (q[1] - q[0]);
  for (int s = 0; s < 2; ++s) crv_set_key_point(curves[s], end_index[s], p);
}

// ---- fixing and rigid components ----------------------------------------------------------------

void KorDMTopoSetCrvFixData(const KorCgEntity* entity, const KorDMPar* par, KorDM::CrvParInfo end, KorDMJet& fixed_jet,
                            KorArray<bool>& fixed) {
  if (!par) return;
  compute_jet(entity, par_value(par), end == 2 ? KorEvalFromRight : KorEvalFromLeft, fixed_jet);
  if (is_polygon(entity) && fixed.size() >= 4) {
    if (static_cast<const KorCgPolygon*>(entity)->n_points() <= 1) fixed[1] = false;
    fixed[2] = false;
    fixed[3] = false;
  }
}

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
  KorDMCrvCont& r = *vertex_record(vertex);
  r.cont_info.fixed1 = fixed;
  const bool first = r.object1 == obj && r.crv_par_info1 == end;
  KorDMTopoSetCrvFixData(obj->get_working_entity(), first ? r.data.par1 : r.data.par2,
                         first ? r.crv_par_info1 : r.crv_par_info2, r.data.fixed_jet, r.cont_info.fixed1);
}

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

void KorDMTopo::fix_all_crv(const KorMap<KorDMObject*, KorDM::SrfEdgeInfo>& objects, const KorArray<bool>& fixed) {
  KorScHashMap<KorScVertex*, KorDMObject*> targets;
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
        const KorDM::CrvParInfo open_start = a.index == 0 ? 2 : 3;
        const KorDM::CrvParInfo open_end = b.index == 0 ? 3 : 2;
        KorDM::PosInfo po;
        KorDM::TanInfo ta;
        KorDM::CurInfo cu;
        KorDM::TorInfo to;
        const bool closed =
            compute_matching_crv(a.entity, b.entity, open_start, open_end, 2, 1, 1, 1, po, ta, cu, to) && po == 2;
        if (!closed) {
          for (const auto& [object, end] : {std::pair{a.entity, open_start}, std::pair{b.entity, open_end}}) {
            KorDMCrvTopoAdjust* adjuster = own_adjuster(object);
            KorScEdge* edge = adjuster ? adjuster->get_edge() : nullptr;
            if (!edge) continue;
            KorScVertex* v = end_vertex_of(edge, object, end);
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

void KorDMTopo::get_movable_rigid_components_crv(KorArray<KorScHashMap<KorDMObject*, void*>*>& components,
                                                 bool position_only) {
  KorScMesh* mesh = curve_topo();
  if (!mesh) return;
  auto rigid = [](const KorDMObject* o) { return o && property_kind(o) == 2; };
  KorScHashMap<KorScEdge*, int> candidates;
  for (KorScMeshEdgeIterator it(mesh); !it.done(); it.next()) {
    const KorDMCrvObjectAttrib* a = edge_attrib(it.current_item());
    if (a && (rigid(a->object1()) || rigid(a->object2()))) candidates.enter(it.current_item(), 0);
  }
  KorScHashMap<KorScEdge*, int> visited;
  while (!candidates.empty()) {
    auto* component = new KorScHashMap<KorDMObject*, void*>();
    KorArray<KorScEdge*> queue;
    queue.append((*candidates.begin()).first);
    for (std::size_t at = 0; at < queue.size(); ++at) {
      KorScEdge* e = queue[at];
      if (visited.contains(e)) continue;
      candidates.remove(e);
      visited.enter(e, 0);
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
