// Preparing the surface step of an adjust pass: which mesh vertices, edges
// and objects the pass touches, which side leads on every edge and which
// corner entries are the reference, and the work data of the edges; and
// renewing the records of objects whose geometry changed.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "KorAssert.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMSrfCorner.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjust.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDMTopoAttribs.h"
#include "KorDMTopoDiffGeom.h"
#include "KorDMTopoInternal.h"
#include "KorDMTopoParams.h"
#include "KorHashMap.h"
#include "KorSbQrtBSpline.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtPrepareSrfTwice = 7921;
constexpr int kAtPrepareSrfNoAdjuster = 7922;
constexpr int kAtPrepareSrfNoRule = 7923;
constexpr int kAtPrepareSrfNeighbourModified = 7924;
constexpr int kAtPrepareSrfNeighbourNoAdjuster = 7925;
constexpr int kAtInitEdgeNotActive = 7926;
constexpr int kAtInitEdgeNoEntity = 7927;
constexpr int kAtInitEdgeNoRange = 7928;
constexpr int kAtModifiedSrfNoAdjuster = 7929;
constexpr int kAtModifiedSrfEmptyCorner = 7930;

constexpr const char* kSrfPrepareSource = "kordmtoposrf";

void prepare_report(int position) {
  qrt_soft_assertion(kSrfPrepareSource, position);
}

KorDMSrfTopoAdjust* prepare_srf_adjuster(const KorDMObject* object) {
  return object ? dynamic_cast<KorDMSrfTopoAdjust*>(object->get_topo_adjuster()) : nullptr;
}

KorDMObject* prepare_face_object(const KorScFace* face) {
  const auto* a = face ? dynamic_cast<const KorDMSrfObjectAttrib*>(face->attribute()) : nullptr;
  return a ? a->object() : nullptr;
}

// Two-entry slot lists (mod_info, adjusting, reference) are grown when short.
template <typename T>
T& prepare_slot(KorArray<T>& list, std::size_t s) {
  while (list.size() <= s) list.append(T());
  return list[s];
}

// A set of borrowed keys that also keeps the order of entry.
template <typename T>
struct PrepareOrderedSet {
  std::vector<T*> order;
  KorScHashMap<T*, int> keys;
  bool enter(T* key) {
    if (!key || keys.contains(key)) return false;
    keys.enter(key, 0);
    order.push_back(key);
    return true;
  }
  bool contains(T* key) const { return key && keys.contains(key); }
};

void prepare_enter(KorScHashMap<KorDMObject*, int>& map, KorDMObject* object) {
  if (object && !map.contains(object)) map.enter(object, 0);
}

// Whether the side `side` of `object` (on the face beside `edge` that holds
// it) is joined to a further neighbour on another mesh edge than `edge`: the
// object's one surface edge meets several neighbours.
bool prepare_side_spans_several(KorScEdge* edge, const KorDMObject* object, KorDM::SrfEdgeInfo side) {
  if (!edge || !object) return false;
  for (std::size_t k = 0; k < edge->n_adj_faces(); ++k) {
    KorScFace* f = edge->adj_face(k);
    if (prepare_face_object(f) != object) continue;
    for (std::size_t i = 0; i < f->n_edges(); ++i) {
      KorScEdge* other = f->edge(i);
      if (other == edge) continue;
      const KorDMSrfCont* r = kor_topo_detail::srf_edge_record(other);
      if (r && r->object1 && r->object2 && r->object1 != r->object2 &&
          ((r->object1 == object && r->srf_edge_info1 == side) || (r->object2 == object && r->srf_edge_info2 == side)))
        return true;
    }
  }
  return false;
}

// The work data of one side: parameters along the work basis and the per-
// sample targets (frozen data where the side's flags say so).
struct InitSide {
  const KorCgEntity* entity;
  KorSbQrtBSpline* basis;
  KorArray<KorCgCurve*>& curves;
  KorArray<double>& params;
  KorArray<Kor3dPoint>& points;
  KorArray<Kor3dVector>& row1;
  KorArray<Kor3dVector>& row2;
  KorArray<Kor3dVector>& row3;
  KorArray<Kor3dDirection>& normals;
  KorArray<Kor3dVector>& tangents;
  KorArray<Kor3dVector>& row1_tangent_diffs;
  KorArray<Kor3dVector>& second_derivs;
  KorArray<Kor3dVector>& row1_second_diffs;
  KorArray<Kor3dVector>& row2_tangent_diffs;
  KorArray<Kor3dVector>& torsion_a;
  KorArray<Kor3dVector>& torsion_b;
  const KorArray<bool>& fixed;
  bool first;
};

void init_side_curves(const InitSide& side, const KorArray<KorDMSrfContSingleData*>& samples) {
  if (!side.basis) return;
  KorDMTopo::cpt.set_size(side.basis->n_coeff(), Kor3dPoint());
  for (std::size_t k = 0; k < 4; ++k) {
    KorCgCurve*& c = prepare_slot(side.curves, k);
    delete c;
    c = new KorCgSplineCurve(*side.basis, KorDMTopo::cpt, nullptr);
  }
  const std::size_t n = samples.size();
  const double start = side.basis->start_param();
  const double end = side.basis->end_param();
  side.params.set_size(n);
  for (double& t : side.params) t = start;
  const auto t_of = [&side](const KorDMSrfContSingleData* s) { return s ? (side.first ? s->t1 : s->t2) : 0.0; };
  const double t_first = n > 0 ? t_of(samples[0]) : 0.0;
  const double t_last = n > 0 ? t_of(samples[n - 1]) : 0.0;
  if (n < 2 || t_last == t_first) {
    // No span to map: every parameter stays at the range start.
    prepare_report(kAtInitEdgeNoRange);
    return;
  }
  for (std::size_t j = 0; j < n; ++j)
    side.params[j] = start + (t_of(samples[j]) - t_first) * (end - start) / (t_last - t_first);
}

void init_side_targets(const InitSide& side, const KorArray<KorDMSrfContSingleData*>& samples) {
  const std::size_t n = samples.size();
  side.points.set_size(n, Kor3dPoint());
  side.row1.set_size(n, Kor3dVector());
  side.row2.set_size(n, Kor3dVector());
  side.row3.set_size(n, Kor3dVector());
  side.normals.set_size(n, Kor3dDirection::z_dir());
  side.tangents.set_size(n, Kor3dVector());
  side.row1_tangent_diffs.set_size(n, Kor3dVector());
  side.second_derivs.set_size(n, Kor3dVector());
  side.row1_second_diffs.set_size(n, Kor3dVector());
  side.row2_tangent_diffs.set_size(n, Kor3dVector());
  side.torsion_a.set_size(n, Kor3dVector());
  side.torsion_b.set_size(n, Kor3dVector());
  if (is_coord_sys(side.entity)) return;
  const auto flag = [&side](std::size_t k) { return k < side.fixed.size() && side.fixed[k]; };
  const bool pos = flag(0), first_order = flag(1) || flag(2) || flag(3), second_order = flag(2) || flag(3);
  const bool third_order = flag(3);
  for (std::size_t j = 0; j < n; ++j) {
    const KorDMSrfContSingleData* s = samples[j];
    if (!s) continue;
    const KorDMSurfacePar* par = side.first ? s->par1 : s->par2;
    KorDMSet set;
    if (par) compute_set(side.entity, par->get_uv(), side.first ? s->cross_dir1 : s->cross_dir2, set);
    const KorDMSet* frozen = side.first ? &s->fix_set1 : s->fix_set2;
    const KorDMSet& f = frozen ? *frozen : set;
    side.points[j] = pos ? f.point : set.point;
    side.row1[j] = first_order ? f.offset1 : set.offset1;
    side.normals[j] = first_order ? f.normal : set.normal;
    side.row2[j] = second_order ? f.offset2 : set.offset2;
    side.row3[j] = third_order ? f.offset3 : set.offset3;
  }
}

// A side that follows across an edge between two untrimmed spline surfaces,
// each meeting it with a whole side, takes the union of both bases on its own
// range where its own basis cannot hold the other side's rows: the rows it
// gets are then rows of its basis, and its adjuster refines the surface to
// take them (the geometry stays as it is). A leading side keeps its own
// basis, and so does every side of an edge whose two sides both moved.
// Where neither side leads and one basis holds the other, both follow the
// coarser one as before. False where the union is not taken.
bool init_union_bases(KorScEdge* edge, KorDMSrfCont& r, int lead) {
  KorDMSrfContWorkData& w = r.work_data;
  if (lead != 1 && lead != 2 && lead != 3) return false;
  if (!w.work_basis1 || !w.work_basis2 || !r.object1 || !r.object2) return false;
  if (!r.object1->is_surface() || !r.object2->is_surface()) return false;
  if (!dynamic_cast<const KorCgSplineSurface*>(r.object1->get_working_entity()) ||
      !dynamic_cast<const KorCgSplineSurface*>(r.object2->get_working_entity()))
    return false;
  if (r.srf_edge_info1 < 1 || r.srf_edge_info1 > 4 || r.srf_edge_info2 < 1 || r.srf_edge_info2 > 4) return false;
  if (prepare_side_spans_several(edge, r.object1, r.srf_edge_info1) ||
      prepare_side_spans_several(edge, r.object2, r.srf_edge_info2))
    return false;
  const KorSbQrtBSpline& b1 = *w.work_basis1;
  const KorSbQrtBSpline& b2 = *w.work_basis2;
  KorSbQrtBSpline mapped = b2;
  if (!mapped.reparametrize(b1.start_param(), b1.end_param()).ok()) return false;
  KorSbQrtBSpline both;
  if (!kor_topo_detail::union_basis(b1, mapped, both)) return false;
  // Curvature rows need room between the ends their corners settle.
  const int cur = r.cont_info.cur_info;
  const std::size_t least = cur == 2 || cur == 3 ? kor_topo_detail::kCurvatureRowCoefficients : 0;
  kor_topo_detail::halve_spans(both, least);
  const double tol = 1e-7 * (b1.end_param() - b1.start_param());
  const bool holds1 = both.equals(b1, tol), holds2 = both.equals(mapped, tol);
  const bool follow1 = lead != 2 && !holds1, follow2 = lead != 3 && !holds2;
  if (!follow1 && !follow2) return false;
  if (lead == 1 && (holds1 || holds2) && std::min(b1.n_coeff(), b2.n_coeff()) >= least) return false;
  if (follow1) {
    w.follow_basis1 = both;
    w.work_basis1 = &w.follow_basis1;
  }
  if (follow2) {
    KorSbQrtBSpline back = both;
    if (!back.reparametrize(b2.start_param(), b2.end_param()).ok()) return false;
    w.follow_basis2 = back;
    w.work_basis2 = &w.follow_basis2;
  }
  return true;
}

// The basis a side follows: the coarser one, on the follower's own range.
// Each side's corner data are derivatives in its own surface parameter, so a
// row on the other side's range (of another length where the mesh edge
// covers different shares of the two surface edges) would take them at the
// wrong rate. Where the ranges agree the coarser basis serves as it is.
KorSbQrtBSpline* init_follow_basis(KorSbQrtBSpline& coarser, const KorSbQrtBSpline& own, KorSbQrtBSpline& copy) {
  if (coarser.start_param() == own.start_param() && coarser.end_param() == own.end_param()) return &coarser;
  copy = coarser;
  if (!copy.reparametrize(own.start_param(), own.end_param()).ok()) return &coarser;
  return &copy;
}

}  // namespace

bool kor_topo_detail::union_basis(const KorSbQrtBSpline& a, const KorSbQrtBSpline& b, KorSbQrtBSpline& out) {
  if (!a.is_valid() || !b.is_valid() || !a.is_clamped() || !b.is_clamped()) return false;
  const double lo = a.start_param(), hi = a.end_param();
  const double tol = 1e-7 * (hi - lo);
  if (!(hi > lo) || std::fabs(b.start_param() - lo) > tol || std::fabs(b.end_param() - hi) > tol) return false;
  // Breakpoints of the two bases this close are one (the first basis's):
  // a sliver span between them would leave its rows without samples.
  const double merge = 0.02 * (hi - lo);
  const int degree = std::max(a.degree(), b.degree());
  std::vector<std::pair<double, int>> inner;
  for (const KorSbQrtBSpline* s : {&a, &b})
    for (std::size_t i = 1; i + 1 < s->n_bp(); ++i) {
      const double value = s->bp_val(i);
      const int mult = std::min(s->bp_mult(i) + degree - s->degree(), degree);
      auto same = std::find_if(inner.begin(), inner.end(),
                               [&](const std::pair<double, int>& e) { return std::fabs(e.first - value) <= merge; });
      if (same == inner.end())
        inner.emplace_back(value, mult);
      else
        same->second = std::max(same->second, mult);
    }
  std::sort(inner.begin(), inner.end());
  KorArray<double> values;
  KorArray<int> mults;
  values.append(lo);
  mults.append(degree + 1);
  for (const auto& e : inner) {
    if (e.first - lo <= merge || hi - e.first <= merge) continue;
    values.append(e.first);
    mults.append(e.second);
  }
  values.append(hi);
  mults.append(degree + 1);
  KorSbQrtBSpline result(degree, values, mults);
  if (!result.is_valid()) return false;
  out = result;
  return true;
}

void kor_topo_detail::halve_spans(KorSbQrtBSpline& basis, std::size_t least) {
  while (basis.is_valid() && basis.n_coeff() < least && basis.n_bp() >= 2) {
    std::size_t longest = 0;
    for (std::size_t i = 1; i + 1 < basis.n_bp(); ++i)
      if (basis.bp_val(i + 1) - basis.bp_val(i) > basis.bp_val(longest + 1) - basis.bp_val(longest)) longest = i;
    KorArray<double> values;
    KorArray<int> mults;
    basis.get_bp(values, mults);
    values.insert(longest + 1, 0.5 * (values[longest] + values[longest + 1]));
    mults.insert(longest + 1, 1);
    KorSbQrtBSpline halved(basis.degree(), values, mults);
    if (!halved.is_valid()) return;
    basis = halved;
  }
}

void KorDMTopo::init_edge(KorScEdge* edge, bool second_slot) {
  KorDMSrfCont* record = kor_topo_detail::srf_edge_record(edge);
  if (!record) return;
  KorDMSrfCont& r = *record;
  const std::size_t s = second_slot ? 1 : 0;
  const KorDMContModInfo& mod = prepare_slot(r.mod_info, s);
  if (!mod.active) prepare_report(kAtInitEdgeNotActive);
  const KorCgEntity* ea = kor_topo_detail::topo_slot_entity(r.object1, second_slot);
  const KorCgEntity* eb = r.object2 ? kor_topo_detail::topo_slot_entity(r.object2, second_slot) : nullptr;
  if (!ea) prepare_report(kAtInitEdgeNoEntity);
  KorDMSrfContWorkData& w = r.work_data;
  w.work_basis1 = r.data.edge_basis1;
  w.work_basis2 = r.data.edge_basis2;
  const int pos = r.cont_info.pos_info;
  if ((pos == 2 || pos == 3) && init_union_bases(edge, r, mod.lead)) {
    // Both sides on the union of their bases.
  } else if ((pos == 2 || pos == 3) && (mod.lead == 1 || mod.lead == 4) && w.work_basis1 && w.work_basis2) {
    // Neither side leads: both follow the coarser basis.
    if (w.work_basis1->n_coeff() < w.work_basis2->n_coeff())
      w.work_basis2 = init_follow_basis(*w.work_basis1, *w.work_basis2, w.follow_basis2);
    else if (w.work_basis2->n_coeff() < w.work_basis1->n_coeff())
      w.work_basis1 = init_follow_basis(*w.work_basis2, *w.work_basis1, w.follow_basis1);
  }
  const InitSide side1{ea,
                       w.work_basis1,
                       w.side_curves1,
                       w.params1,
                       w.points1,
                       w.row1_offsets1,
                       w.row2_offsets1,
                       w.row3_offsets1,
                       w.normals1,
                       w.tangents1,
                       w.row1_tangent_diffs1,
                       w.second_derivs1,
                       w.row1_second_diffs1,
                       w.row2_tangent_diffs1,
                       w.torsion_a1,
                       w.torsion_b1,
                       r.cont_info.fixed1,
                       true};
  const InitSide side2{eb,
                       w.work_basis2,
                       w.side_curves2,
                       w.params2,
                       w.points2,
                       w.row1_offsets2,
                       w.row2_offsets2,
                       w.row3_offsets2,
                       w.normals2,
                       w.tangents2,
                       w.row1_tangent_diffs2,
                       w.second_derivs2,
                       w.row1_second_diffs2,
                       w.row2_tangent_diffs2,
                       w.torsion_a2,
                       w.torsion_b2,
                       r.cont_info.fixed2,
                       false};
  for (const InitSide* side : {&side1, &side2}) {
    if (!side->entity) continue;
    if (!is_coord_sys(side->entity)) init_side_curves(*side, r.data.samples);
    init_side_targets(*side, r.data.samples);
  }
  if (ea && eb) {
    const std::size_t n = r.data.samples.size();
    w.lambda12.set_size(n, 0.0);
    w.mu12.set_size(n, 0.0);
    w.lambda21.set_size(n, 0.0);
    w.mu21.set_size(n, 0.0);
  }
}

void KorDMTopo::init_vertex(KorScVertex* vertex, bool second_slot, KorScHashMap<KorDMObject*, int>& leading,
                            KorDMObject* driver) {
  KorDMSrfCorner* corner = kor_topo_detail::srf_vertex_corner(vertex);
  if (!corner || vertex->n_adj_edges() == 0) return;
  const std::size_t s = second_slot ? 1 : 0;
  const auto movable_kind = [](const KorDMObject* o) { return o && !o->is_coord_sys(); };
  const auto mark_where = [&](auto&& take) {
    bool marked = false;
    for (KorDMCornerObjData* d : corner->objects)
      if (d && take(d->object)) {
        prepare_slot(d->reference, s) = true;
        marked = true;
      }
    return marked;
  };
  if (driver) {
    for (KorDMCornerObjData* d : corner->objects)
      if (d && d->object == driver) {
        prepare_slot(d->reference, s) = true;
        return;
      }
  }
  if (mark_where([&](const KorDMObject* o) { return movable_kind(o) && kor_topo_detail::is_immovable(o); })) return;
  // Where a surface's one edge leads the pieces of several neighbours (the
  // edges of this vertex that it leads so), the corners of those neighbours
  // follow it: its edge tangents and forms are those of its one edge, which
  // cannot take theirs. Other leading surfaces keep their say.
  KorScHashMap<KorDMObject*, int> whole;
  KorScHashMap<KorDMObject*, int> pieces;
  for (KorScEdge* e : vertex->adj_edges()) {
    const KorDMSrfCont* r = kor_topo_detail::srf_edge_record(e);
    if (!r || r->mod_info.size() <= s || !r->object1 || !r->object2) continue;
    const int lead = r->mod_info[s].lead;
    if (lead != 2 && lead != 3) continue;
    KorDMObject* leader = lead == 2 ? r->object1 : r->object2;
    if (!prepare_side_spans_several(e, leader, lead == 2 ? r->srf_edge_info1 : r->srf_edge_info2)) continue;
    prepare_enter(whole, leader);
    prepare_enter(pieces, lead == 2 ? r->object2 : r->object1);
  }
  if (!pieces.is_empty()) {
    for (KorDMCornerObjData* d : corner->objects)
      if (d && movable_kind(d->object))
        prepare_slot(d->reference, s) =
            whole.contains(d->object) || (leading.contains(d->object) && !pieces.contains(d->object));
    return;
  }
  if (mark_where([&](const KorDMObject* o) {
        return movable_kind(o) && kor_topo_detail::property_kind(o) == 3 &&
               leading.contains(const_cast<KorDMObject*>(o));
      }))
    return;
  if (mark_where([&](const KorDMObject* o) { return movable_kind(o) && kor_topo_detail::property_kind(o) == 3; }))
    return;
  for (KorDMCornerObjData* d : corner->objects)
    if (d && d->object) prepare_slot(d->reference, s) = leading.contains(d->object);
}

void KorDMTopo::prepare_adjust_srf(const KorArray<KorDMObject*>& objects, bool modify_neighbours,
                                   KorDMTopoAdjustInfo& info, KorDMObject* driver) {
  using kor_topo_detail::property_kind;
  KorScMesh* mesh = surface_topo();
  if (!mesh) return;
  const bool second_slot = info.second_slot();
  const std::size_t s = second_slot ? 1 : 0;
  for (KorScMeshVertexIterator it(mesh); !it.done(); it.next())
    if (KorDMSrfCorner* c = kor_topo_detail::srf_vertex_corner(it.current_item())) {
      prepare_slot(c->adjusting, s) = false;
      for (KorDMCornerObjData* d : c->objects)
        if (d) prepare_slot(d->reference, s) = false;
    }
  for (KorScMeshEdgeIterator it(mesh); !it.done(); it.next())
    if (KorDMSrfCont* r = kor_topo_detail::srf_edge_record(it.current_item())) {
      prepare_slot(r->mod_info, s) = KorDMContModInfo();
      r->work_data.level_done1 = 0;
      r->work_data.level_done2 = 0;
    }

  PrepareOrderedSet<KorScFace> modified;
  for (KorDMObject* object : objects) {
    if (!object || !object->is_gen_surface()) continue;
    if (info.srf_objects.contains(object)) prepare_report(kAtPrepareSrfTwice);
    prepare_enter(info.srf_objects, object);
    KorDMSrfTopoAdjust* adjuster = prepare_srf_adjuster(object);
    if (!adjuster) {
      prepare_report(kAtPrepareSrfNoAdjuster);
      continue;
    }
    for (KorScFace* f : adjuster->get_faces()) modified.enter(f);
    adjuster->reset(false);
  }

  PrepareOrderedSet<KorScEdge> edges;
  for (KorScFace* f : modified.order)
    for (std::size_t i = 0; i < f->n_edges(); ++i) edges.enter(f->edge(i));
  PrepareOrderedSet<KorScVertex> vertices;
  const auto take_vertex = [&](KorScVertex* v) {
    if (!vertices.enter(v)) return;
    if (KorDMSrfCorner* c = kor_topo_detail::srf_vertex_corner(v)) prepare_slot(c->adjusting, s) = true;
  };
  for (KorScFace* f : modified.order)
    for (std::size_t i = 0; i < f->n_vertices(); ++i) {
      KorScVertex* v = f->vertex(i);
      if (vertices.contains(v)) continue;
      const KorArray<KorScEdge*>& around = v->adj_edges();
      if (modify_neighbours ||
          std::all_of(around.begin(), around.end(), [&edges](KorScEdge* e) { return edges.contains(e); }))
        take_vertex(v);
    }
  if (modify_neighbours)
    for (KorScVertex* v : vertices.order)
      for (KorScEdge* e : v->adj_edges()) edges.enter(e);

  for (KorScEdge* e : edges.order)
    if (!info.srf_edges.contains(e)) info.srf_edges.enter(e, 0);
  for (KorScVertex* v : vertices.order)
    if (!info.srf_vertices.contains(v)) info.srf_vertices.enter(v, 0);

  PrepareOrderedSet<KorScFace> neighbours;
  // `draw_in`: faces beside the edge that were not modified become neighbours.
  // Without `init` the caller settles the lead and initialises the edge itself.
  const auto prepare_edge = [&](KorScEdge* e, bool draw_in, bool init = true) {
    KorDMSrfCont* r = kor_topo_detail::srf_edge_record(e);
    if (!r) return;
    KorDMObject* a = r->object1;
    KorDMObject* b = r->object2;
    KorDMContModInfo& mod = prepare_slot(r->mod_info, s);
    mod.active = true;
    std::vector<KorDMObject*> kept;
    bool fixed = false;
    for (std::size_t k = 0; k < e->n_adj_faces(); ++k) {
      KorScFace* f = e->adj_face(k);
      if (modified.contains(f)) continue;
      KorDMObject* o = prepare_face_object(f);
      kept.push_back(o);
      fixed = kor_topo_detail::is_immovable(o);
      if (draw_in && modify_neighbours && !fixed) neighbours.enter(f);
    }
    const int ka = property_kind(a), kb = property_kind(b);
    if (kept.size() >= 2) {
      mod.lead = 1;
    } else if (kept.size() == 1) {
      KorDMObject* m = kept.front();
      if (m && m == a)
        mod.lead = !b ? 1 : (!modify_neighbours || fixed) ? 2 : (kb == 0 && ka == 3) ? 2 : 3;
      else if (m && m == b)
        mod.lead = !a ? 1 : (!modify_neighbours || fixed) ? 3 : (ka == 0 && kb == 3) ? 3 : 2;
      else
        prepare_report(kAtPrepareSrfNoRule);
    } else {
      // Where one side's surface edge runs on past this mesh edge and the
      // other's ends with it, the whole edge leads: the pieces can follow it
      // exactly, the whole edge cannot follow the pieces.
      const bool split_a = prepare_side_spans_several(e, a, r->srf_edge_info1);
      const bool split_b = prepare_side_spans_several(e, b, r->srf_edge_info2);
      const int whole_leads = a && b && split_a != split_b ? (split_a ? 2 : 3) : 0;
      mod.lead = whole_leads != 0        ? whole_leads
                 : !b                    ? 2
                 : !a                    ? 3
                 : (ka != 0 && kb == 0)  ? 2
                 : (ka == 0 && kb != 0)  ? 3
                 : driver && driver == a ? 2
                 : driver && driver == b ? 3
                                         : 4;
    }
    if (init) init_edge(e, second_slot);
  };
  for (KorScEdge* e : edges.order) prepare_edge(e, true);
  // A neighbour's edges that hold fixed data of the neighbour join the pass
  // too (as edges of objects that were not modified), so that its adjuster
  // imposes the fixed rows there instead of letting the rows of its other
  // sides pull them along.
  for (KorScFace* f : neighbours.order) {
    const KorDMObject* o = prepare_face_object(f);
    for (std::size_t i = 0; o && i < f->n_edges(); ++i) {
      KorScEdge* e = f->edge(i);
      const KorDMSrfCont* r = kor_topo_detail::srf_edge_record(e);
      if (!r || edges.contains(e)) continue;
      const KorArray<bool>& held = r->object1 == o ? r->cont_info.fixed1 : r->cont_info.fixed2;
      if (r->object1 != o && r->object2 != o) continue;
      if (std::none_of(held.begin(), held.end(), [](bool b) { return b; })) continue;
      edges.enter(e);
      if (!info.srf_edges.contains(e)) info.srf_edges.enter(e, 0);
      prepare_edge(e, false);
    }
  }
  // A neighbour's adjuster moves control points next to every side of it, so
  // its shared edges that the pass would not enter join it too, led by the
  // surface beyond them: the neighbour takes that surface's rows there and
  // the edge stays as it was, instead of opening where the neighbour's other
  // sides pull its net along.
  for (KorScFace* f : neighbours.order) {
    const KorDMObject* o = prepare_face_object(f);
    for (std::size_t i = 0; o && i < f->n_edges(); ++i) {
      KorScEdge* e = f->edge(i);
      KorDMSrfCont* r = kor_topo_detail::srf_edge_record(e);
      if (!r || edges.contains(e) || !r->object1 || !r->object2) continue;
      if (r->object1 != o && r->object2 != o) continue;
      const KorDMObject* beyond = r->object1 == o ? r->object2 : r->object1;
      bool drawn_in = false;
      for (std::size_t k = 0; k < e->n_adj_faces(); ++k)
        if (prepare_face_object(e->adj_face(k)) == beyond && neighbours.contains(e->adj_face(k))) drawn_in = true;
      if (drawn_in) continue;
      edges.enter(e);
      if (!info.srf_edges.contains(e)) info.srf_edges.enter(e, 0);
      // The edge is initialised once, with the lead it keeps.
      prepare_edge(e, false, false);
      prepare_slot(r->mod_info, s).lead = beyond == r->object1 ? 2 : 3;
      init_edge(e, second_slot);
    }
  }

  for (KorScVertex* v : vertices.order) {
    if (!kor_topo_detail::srf_vertex_corner(v)) continue;
    KorScHashMap<KorDMObject*, int> leading;
    for (KorScEdge* e : v->adj_edges()) {
      const KorDMSrfCont* r = kor_topo_detail::srf_edge_record(e);
      if (!r || r->mod_info.size() <= s) continue;
      const int lead = r->mod_info[s].lead;
      if (lead == 2 || lead == 4) prepare_enter(leading, r->object1);
      if (lead == 3 || lead == 4) prepare_enter(leading, r->object2);
    }
    init_vertex(v, second_slot, leading, driver);
  }

  for (KorScFace* f : neighbours.order) {
    if (modified.contains(f)) prepare_report(kAtPrepareSrfNeighbourModified);
    KorDMObject* o = prepare_face_object(f);
    if (!o) continue;
    prepare_enter(info.srf_objects, o);
    prepare_enter(info.drawn_in_objects, o);
    KorDMSrfTopoAdjust* adjuster = prepare_srf_adjuster(o);
    if (!adjuster) {
      prepare_report(kAtPrepareSrfNeighbourNoAdjuster);
      continue;
    }
    adjuster->reset(true);
  }
}

void KorDMTopo::objects_are_modified_srf(const KorArray<KorDMObject*>& objects, bool second_slot) {
  KorScMesh* mesh = surface_topo();
  if (!mesh) return;
  const std::size_t s = second_slot ? 1 : 0;
  PrepareOrderedSet<KorScEdge> edges;
  std::vector<KorDMSrfTopoAdjust*> adjusters;
  for (KorDMObject* object : objects) {
    if (!object || !object->is_gen_surface()) continue;
    KorDMSrfTopoAdjust* adjuster = prepare_srf_adjuster(object);
    if (!adjuster) {
      prepare_report(kAtModifiedSrfNoAdjuster);
      continue;
    }
    for (KorScFace* f : adjuster->get_faces())
      for (std::size_t i = 0; i < f->n_edges(); ++i)
        if (kor_topo_detail::srf_edge_record(f->edge(i))) edges.enter(f->edge(i));
    adjusters.push_back(adjuster);
  }
  PrepareOrderedSet<KorScVertex> vertices;
  for (KorScEdge* e : edges.order) {
    KorDMSrfCont& r = *kor_topo_detail::srf_edge_record(e);
    for (int end = 0; end < 2; ++end) {
      KorScVertex* v = e->vertex(end);
      KorDMSrfCorner* c = kor_topo_detail::srf_vertex_corner(v);
      if (!c) continue;
      vertices.enter(v);
      if (c->objects.is_empty()) prepare_report(kAtModifiedSrfEmptyCorner);
      if (r.data.samples.is_empty()) continue;
      const KorDMSrfContSingleData* sample = end == 0 ? r.data.samples[0] : r.data.samples.last();
      if (!sample) continue;
      // Corner parameters of trimmed faces follow their boundary curves.
      for (int side = 0; side < 2; ++side) {
        const KorDMObject* o = side == 0 ? r.object1 : r.object2;
        if (!o || !o->is_face()) continue;
        const KorUVPar uv =
            KorDMTopoEvalUVPar(side == 0 ? sample->t1 : sample->t2, o, side == 0 ? r.srf_edge_info1 : r.srf_edge_info2,
                               side == 0 ? r.edge_object1 : r.edge_object2);
        for (KorDMCornerObjData* d : c->objects)
          if (d && d->object == o) {
            delete d->par;
            d->par = new KorDMSurfacePar(uv);
          }
      }
    }
    update_edge(e, nullptr, nullptr);
    r.data.fill_fix_data(kor_topo_detail::topo_slot_entity(r.object1, false),
                         kor_topo_detail::topo_slot_entity(r.object2, false));
    prepare_slot(r.mod_info, s).active = true;
    init_edge(e, second_slot);
  }
  for (KorScVertex* v : vertices.order) refresh_corner(v);
  for (KorDMSrfTopoAdjust* adjuster : adjusters) KorDMTopoRenewSrfAdjuster(adjuster, view_, view_level_);
}
