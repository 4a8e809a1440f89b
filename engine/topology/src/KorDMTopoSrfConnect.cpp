// Connecting surfaces and faces: picking the face and edge at a uv point,
// the vertices that bound a picked stretch of an edge, connecting two
// objects along picked edges (or changing and dissolving a connection),
// connecting a boundary edge to a plane, and the surface step of adjust.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <typeinfo>
#include <vector>

#include "Kor3dResObj.h"
#include "KorAssert.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrFactory.h"
#include "KorBrLoop.h"
#include "KorBrShell.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgJets.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorDMObject.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjust.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDMTopoAttribs.h"
#include "KorDMTopoInternal.h"
#include "KorDMTopoParams.h"
#include "KorHashMap.h"
#include "KorSbQrtBSpline.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtSingleNoSamples = 1295;
constexpr int kAtSingleBoundaryWithOther = 1305;
constexpr int kAtSinglePlaneOnInner = 1315;
constexpr int kAtSingleOtherKind = 1324;
constexpr int kAtSingleFreeOnInner = 1327;
constexpr int kAtSingleNoEdge = 1332;
constexpr int kAtSingleSharedNoRecord = 1375;
constexpr int kAtSingleOtherNotOnEdge = 1492;
constexpr int kAtPlaneSlotTaken = 1551;
constexpr int kAtPlaneListNotEmpty = 1627;
constexpr int kAtAllDissolveFailed = 1065;
constexpr int kAtAllStitchFailed = 1100;
constexpr int kAtAllEdgeUsedMore = 1171;
constexpr int kAtAllConnectFailed = 1226;
constexpr int kAtAllMatchingFailed = 1228;
constexpr int kAtAllNotStitched = 1238;
constexpr int kAtPassSurfacesHeld = 3410;
constexpr int kAtPassReverted = 3411;
constexpr int kAtFixNoFace = 3401;
constexpr int kAtFixFaceCount = 3405;
constexpr int kAtFixEdgeNoRecord = 3402;
constexpr int kAtFixNoEdge = 3403;
constexpr int kAtFixOtherObject = 3404;
constexpr int kAtPickedNoFace = 5945;
constexpr int kAtPickedNoEdge = 5946;
constexpr int kAtPickedEdgeNumberZero = 5947;
constexpr int kAtPickedNoRecord = 6069;
constexpr int kAtPickedFromOutside = 6128;
constexpr int kAtPickedFromCorner = 6137;
constexpr int kAtPickedToOutside = 6171;
constexpr int kAtPickedToCorner = 6188;
constexpr int kAtPickedRangeCollapses = 6203;
constexpr int kAtPickedSameVertex = 6205;
constexpr int kAtPickedNoPieceEdge = 6213;

constexpr const char* kSrfConnectSource = "kordmtoposrf";

// An active outer edge (no second object) whose levels are all "not
// required" and whose side fixes no order: its edge step raises no level of
// the side, so the side's stripe takes rows from it only for another edge.
bool srf_edge_imposes_nothing(KorScEdge* edge, bool second_slot) {
  const KorDMSrfCont* r = kor_topo_detail::srf_edge_record(edge);
  if (!r || r->object2 || !r->object1 || r->data.samples.empty()) return false;
  const std::size_t slot = second_slot ? 1 : 0;
  if (slot >= r->mod_info.size() || !r->mod_info[slot].active) return false;
  const KorDMContInfo& c = r->cont_info;
  if (c.pos_info != 1 || c.tan_info != 1 || c.cur_info != 1 || c.tor_info != 1) return false;
  for (std::size_t k = 0; k < c.fixed1.size(); ++k)
    if (c.fixed1[k]) return false;
  return true;
}

// Whether another edge of the pass on the same side stripe as the outer
// edge's side raised rows there (the stripe then reads this edge's rows too).
bool srf_stripe_takes_rows(KorScEdge* edge, const KorDMTopoAdjustInfo& info) {
  const KorDMSrfCont* r = kor_topo_detail::srf_edge_record(edge);
  if (!r) return true;
  for (const auto& entry : info.srf_edges) {
    if (entry.first == edge) continue;
    const KorDMSrfCont* q = kor_topo_detail::srf_edge_record(entry.first);
    if (!q) continue;
    if (q->object1 == r->object1 && q->srf_edge_info1 == r->srf_edge_info1 && q->edge_object1 == r->edge_object1 &&
        q->work_data.level_done1 > 0)
      return true;
    if (q->object2 == r->object1 && q->srf_edge_info2 == r->srf_edge_info1 && q->edge_object2 == r->edge_object1 &&
        q->work_data.level_done2 > 0)
      return true;
  }
  return false;
}

Kor3dPoint connect_point(const KorDMObject* object, const KorUVPar& uv) {
  const KorCgEntity* entity = object ? object->get_working_entity() : nullptr;
  if (const auto* face = dynamic_cast<const KorBrFace*>(entity))
    if (const auto* surface = dynamic_cast<const KorCgSurface*>(face->geometry())) return surface->position(uv);
  if (const auto* surface = dynamic_cast<const KorCgSurface*>(entity)) return surface->position(uv);
  return Kor3dPoint();
}

bool connect_all_free(KorDM::PosInfo pos, KorDM::TanInfo tan, KorDM::CurInfo cur, KorDM::TorInfo tor) {
  return pos == 1 && tan == 1 && cur == 1 && tor == 1;
}

// The objects of every face at an edge of the vertices, each once.
void connect_objects_around(const std::vector<KorScVertex*>& vertices, KorArray<KorDMObject*>& objects) {
  for (const KorScVertex* v : vertices) {
    if (!v) continue;
    for (const KorScEdge* e : v->adj_edges())
      for (std::size_t k = 0; k < e->n_adj_faces(); ++k) {
        const auto* a = dynamic_cast<const KorDMSrfObjectAttrib*>(e->adj_face(k)->attribute());
        if (a && a->object() && std::find(objects.begin(), objects.end(), a->object()) == objects.end())
          objects.append(a->object());
      }
  }
}

KorArray<KorScFace*> connect_faces_of(const KorDMObject* object) {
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
  const auto at = [&](double f) {
    const KorUVPar uv(side.from.u() + f * (side.to.u() - side.from.u()),
                      side.from.v() + f * (side.to.v() - side.from.v()));
    return connect_point(side.object, uv).distance(p);
  };
  const int n = 64;
  int best = 0;
  double best_d = HUGE_VAL;
  for (int k = 0; k <= n; ++k) {
    const double d = at(static_cast<double>(k) / n);
    if (d < best_d) {
      best_d = d;
      best = k;
    }
  }
  double lo = static_cast<double>(std::max(best - 1, 0)) / n, hi = static_cast<double>(std::min(best + 1, n)) / n;
  const double phi = 0.5 * (std::sqrt(5.0) - 1.0);
  double x1 = hi - phi * (hi - lo), x2 = lo + phi * (hi - lo), d1 = at(x1), d2 = at(x2);
  for (int it = 0; it < 60; ++it) {
    if (d1 < d2) {
      hi = x2;
      x2 = x1;
      d2 = d1;
      x1 = hi - phi * (hi - lo);
      d1 = at(x1);
    } else {
      lo = x1;
      x1 = x2;
      d1 = d2;
      x2 = lo + phi * (hi - lo);
      d2 = at(x2);
    }
  }
  const double f = 0.5 * (lo + hi);
  distance = at(f);
  return f;
}

}  // namespace

// An iterator over the slots of a list of entities (the slots themselves, so
// that a reader can take entities out of the list).
class EntityPtrArrayForwardIter : public KorIterator<KorCgEntity**> {
 public:
  explicit EntityPtrArrayForwardIter(KorArray<KorCgEntity*>& list) : list_(list) {}
  void reset() override { index_ = 0; }
  bool done() const override { return index_ >= list_.size(); }
  void next() override { ++index_; }
  KorCgEntity** current_item() const override { return done() ? nullptr : &list_[index_]; }

 private:
  KorArray<KorCgEntity*>& list_;
  std::size_t index_ = 0;
};

void KorDMTopo::connect_all_srf(KorDM::PosInfo pos, KorDM::TanInfo tan, KorDM::CurInfo cur, KorDM::TorInfo tor,
                                const KorArray<KorDMObject*>* objects, bool mesh_existed) {
  KorScMesh* mesh = surface_topo();
  if (!mesh) return;
  KorArray<KorDMObject*> list;
  if (objects) {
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
      const std::size_t limit = mesh->n_edges() + 1;
      for (std::size_t guard = 0;; ++guard) {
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
        kor_topo_detail::srf_edge_record(shared)->cont_info.reset();
        disconnect_edge(shared);
      }
    }
  }
  if (connect_all_free(pos, tan, cur, tor) || list.is_empty()) return;

  // Stitch clones of the objects' geometry; each clone leads back to its object.
  KorArray<KorCgEntity*> clones;
  KorScHashMap<const KorCgEntity*, KorDMObject*> owner;
  for (KorDMObject* o : list) {
    const KorCgEntity* entity = o->get_stored_entity() ? o->get_stored_entity() : o->get_working_entity();
    KorCgEntity* clone = entity ? entity->clone() : nullptr;
    if (!clone) continue;
    clones.append(clone);
    owner.enter(clone, o);
  }
  KorArray<KorCgEntity*> shells;
  {
    EntityPtrArrayForwardIter slots(clones);
    KorBrShellFactory factory(slots);
    factory.stitch_controller().set_stitch_tolerance(match_tolerance(0));
    factory.stitch_controller().set_n_check_points(5);
    factory.stitch_controller().set_accept_invalid_faces(false);
    if (!factory.stitch().ok()) qrt_soft_assertion(kSrfConnectSource, kAtAllStitchFailed);
    shells = factory.shells();
  }
  // Clones the stitcher did not take are ours to delete.
  for (KorCgEntity*& clone : clones) {
    if (!clone) continue;
    owner.remove(clone);
    delete clone;
    clone = nullptr;
  }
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
      forget(face);
      for (std::size_t b = 0; b < face->n_boundaries(); ++b) {
        const KorBrBoundary* boundary = face->boundary(b);
        for (std::size_t l = 0; boundary && l < 2; ++l) {
          const KorBrLoop* loop = boundary->loop(l);
          for (std::size_t k = 0; loop && k < loop->n_diredges(); ++k) {
            const KorBrDirEdge* d = loop->diredge(k);
            const KorBrEdge* kernel_edge = d ? d->edge() : nullptr;
            if (!kernel_edge) continue;
            if (kernel_edge->n_diredges() > 2) qrt_soft_assertion(kSrfConnectSource, kAtAllEdgeUsedMore);
            for (std::size_t m = 0; m < kernel_edge->n_diredges(); ++m) {
              const KorBrDirEdge* o = kernel_edge->diredge(m);
              KorDMObject* other = o && o != d ? object_of(o->face()) : nullptr;
              if (!other || other == object) continue;
              KorDMTopoConnectPar par = connect_diredge_par(d), other_par = connect_diredge_par(o);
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
              if (!connect_single_srf(object, other, par, other_par, p, Kor3dVector(), t, 0.0, c, r, true, nullptr,
                                      nullptr))
                qrt_soft_assertion(kSrfConnectSource, kAtAllConnectFailed);
            }
          }
        }
      }
    }
    delete entity;
  }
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
  std::vector<ConnectFreeSide> sides;
  for (KorScMeshEdgeIterator it(mesh); !it.done(); it.next()) {
    KorScEdge* e = it.current_item();
    const KorDMSrfCont* r = kor_topo_detail::srf_edge_record(e);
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
      if (!(shorter.start.distance(shorter.end) < length - tol)) continue;
      double d0 = 0.0, d1 = 0.0, dm = 0.0;
      const double f0 = connect_side_fraction(longer, shorter.start, d0);
      const double f1 = connect_side_fraction(longer, shorter.end, d1);
      const KorUVPar middle(0.5 * (shorter.from.u() + shorter.to.u()), 0.5 * (shorter.from.v() + shorter.to.v()));
      (void)connect_side_fraction(longer, connect_point(shorter.object, middle), dm);
      if (d0 > tol || d1 > tol || dm > tol || std::fabs(f1 - f0) < 1e-6) continue;
      const auto uv_at = [&](double f) {
        return KorUVPar(longer.from.u() + f * (longer.to.u() - longer.from.u()),
                        longer.from.v() + f * (longer.to.v() - longer.from.v()));
      };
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

void KorDMTopoRaiseLevels(KorDM::TanInfo& tan, KorDM::CurInfo& cur, KorDM::TorInfo tor) {
  if (tor == 3) {
    cur = 3;
    tan = 5;
  } else if (cur == 3) {
    tan = 5;
  } else if (tor >= 2 && cur == 1) {
    cur = 2;
  }
  if (cur >= 2 && (tan == 1 || tan == 3 || tan == 4)) tan = 2;
}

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
  par.set_edge_param(on_edge);
  if (!obj || !par.partial()) return true;
  return snap_picked_range(obj, par, edge, number, edge_object);
}

bool KorDMTopo::snap_picked_range(KorDMObject* obj, KorDMTopoConnectPar& par, KorScEdge* edge,
                                  KorDM::SrfEdgeInfo number, KorDMObject* edge_object) {
  KorUVPar uv_s = KorDMTopoGetUVPar(obj, edge->start_vertex());
  KorUVPar uv_e = KorDMTopoGetUVPar(obj, edge->end_vertex());
  double ts = 0.0, te = 0.0, ra = 0.0, rb = 0.0;
  KorDMTopoFindParRange(uv_s, uv_e, number, edge_object, ts, te);
  KorDMTopoFindParRange(par.edge_restriction_param1(), par.edge_restriction_param2(), number, edge_object, ra, rb);
  const double lo = std::min(ts, te), hi = std::max(ts, te);
  ra = std::clamp(ra, lo, hi);
  rb = std::clamp(rb, lo, hi);
  if ((rb - ra) * (te - ts) < 0.0) std::swap(uv_s, uv_e);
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
  const double uv_tol =
      (as_face ? std::max(par_tol.u(), par_tol.v()) : (along_u ? par_tol.u() : par_tol.v())) * tol3d / point_tol;
  const auto near = [&](const KorUVPar& a, const KorUVPar& b) {
    return surface->position(a).distance(surface->position(b)) <= tol3d || KorDMTopoUVDistance(a, b) <= uv_tol;
  };
  // C0 breakpoints of an untrimmed spline surface along the edge catch range ends near them.
  if (spline && !as_face) {
    const KorSbQrtBSpline& basis = along_u ? spline->basis_u() : spline->basis_v();
    const KorUVPar a0 = uv_a, b0 = uv_b;
    for (std::size_t g = 1; g + 1 < basis.n_bp(); ++g) {
      const double value = basis.bp_val(g);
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
  const bool near_s = near(uv_s, uv_a), near_e = near(uv_e, uv_b);
  const KorUVPar start = near_s ? uv_s : uv_a;
  const KorUVPar end = near_e ? uv_e : uv_b;
  par.set_edge_restriction_params(start, end);
  par.set_partial(!(near_s && near_e));
  if (near(start, end)) {
    qrt_soft_assertion(kSrfConnectSource, kAtPickedRangeCollapses);
    return false;
  }
  return true;
}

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
        made.append(v);
      }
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
      if (made.size() == 2 && d_first > d_second) std::swap(made[0], made[1]);
      if (!insert_vertices(obj, face, edge, made)) return give_up(kAtPickedNoPieceEdge);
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
  const double w = obj && obj->is_face() ? 0.0 : 0.05;
  const auto mix = [](const KorUVPar& a, const KorUVPar& b, double s) {
    return KorUVPar((1 - s) * a.u() + s * b.u(), (1 - s) * a.v() + s * b.v());
  };
  edge->start_vertex()->set_geometry(connect_point(obj, mix(uv_a, uv_b, w)));
  edge->end_vertex()->set_geometry(connect_point(obj, mix(uv_a, uv_b, 1 - w)));
}

bool KorDMTopo::connect_single_srf(KorDMObject* obj, KorDMObject* other, KorDMTopoConnectPar& par,
                                   KorDMTopoConnectPar& other_par, KorDM::PosInfo pos, const Kor3dVector& vector,
                                   KorDM::TanInfo tan, double angle, KorDM::CurInfo cur, KorDM::TorInfo tor,
                                   bool adjust_other, KorDMTopoAdjustInfo* info, KorArray<KorDMObject*>* objects) {
  KorScMesh* mesh = surface_topo();
  if (!obj || !mesh) return false;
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
    if (!other) {
      if (!edge->is_boundary()) qrt_soft_assertion(kSrfConnectSource, kAtSingleFreeOnInner);
      return false;
    }
    if (other->is_gen_surface()) {
      if (!edge->is_inner()) {
        qrt_soft_assertion(kSrfConnectSource, kAtSingleBoundaryWithOther);
        return false;
      }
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
  if (other->is_coord_sys()) return connect_plane_srf(obj, other, edge, pos, tan, cur, tor, info, objects);
  if (!other->is_gen_surface()) {
    qrt_soft_assertion(kSrfConnectSource, kAtSingleOtherKind);
    return false;
  }
  KorScFace* other_face = nullptr;
  KorScEdge* other_edge = nullptr;
  if (!find_picked_face_and_edge(other, other_par, other_face, other_edge) || !edge || !other_edge) return false;
  const bool same = edge == other_edge;
  // An edge already in use cannot be glued to a third one.
  if (!same && (edge->is_inner() || other_edge->is_inner())) return false;
  if (same) {
    par.set_partial(false);
    other_par.set_partial(false);
  }
  KorScVertex *first = nullptr, *second = nullptr, *other_first = nullptr, *other_second = nullptr;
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
    connect_objects_around({first, second}, around);
    disconnect_edge(edge);
  } else {
    if (connect_all_free(pos, tan, cur, tor)) return true;
    // A stretch that could not be picked (a collapsing range) connects nothing.
    if (!first || !second || !other_first || !other_second) return false;
    const Kor3dPoint &p1 = first->geometry(), &p2 = second->geometry();
    const Kor3dPoint &q1 = other_first->geometry(), &q2 = other_second->geometry();
    const bool straight = p1.distance(q1) + p2.distance(q2) < p1.distance(q2) + p2.distance(q1);
    KorScVertex* partner_first = straight ? other_first : other_second;
    KorScVertex* partner_second = straight ? other_second : other_first;
    if (first->find_adj_edge(partner_first) || second->find_adj_edge(partner_second)) return false;
    if (!glue_edges(face, edge, first, second, other_face, other_edge, partner_first, partner_second, pos, vector, tan,
                    angle, cur, tor))
      return false;
    connect_objects_around({first, second}, around);
  }
  if (objects) *objects = around;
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
        if (r->mod_info.is_empty()) r->mod_info.append(KorDMContModInfo());
        r->mod_info[0].lead = r->object1 == other ? 2 : 3;
      }
      for (std::size_t i = 0; i < f->n_vertices(); ++i)
        if (KorDMSrfCorner* c = kor_topo_detail::srf_vertex_corner(f->vertex(i)))
          for (KorDMCornerObjData* d : c->objects)
            if (d) d->pos_fixed = d->object == other;
    }
    if (objects) {
      KorArray<KorDMObject*> kept;
      for (KorDMObject* o : *objects)
        if (o != other) kept.append(o);
      *objects = kept;
    }
  }
  return true;
}

bool KorDMTopo::connect_plane_srf(KorDMObject* obj, KorDMObject* plane, KorScEdge* edge, KorDM::PosInfo pos,
                                  KorDM::TanInfo tan, KorDM::CurInfo cur, KorDM::TorInfo tor, KorDMTopoAdjustInfo* info,
                                  KorArray<KorDMObject*>* objects) {
  KorDMSrfCont* r = kor_topo_detail::srf_edge_record(edge);
  if (!edge || !edge->is_boundary() || !r || !plane || !plane->is_coord_sys()) return false;
  const bool side1 = r->object1 == obj;
  if (!side1 && r->object2 != obj) return false;
  KorDMObject*& slot = side1 ? r->object2 : r->object1;
  if (slot && !slot->is_coord_sys()) {
    qrt_soft_assertion(kSrfConnectSource, kAtPlaneSlotTaken);
    return false;
  }
  slot = connect_all_free(pos, tan, cur, tor) ? nullptr : plane;
  (side1 ? r->srf_edge_info2 : r->srf_edge_info1) = 0;
  (side1 ? r->edge_object2 : r->edge_object1) = nullptr;
  r->cont_info.pos_info = pos;
  r->cont_info.tan_info = tan;
  r->cont_info.cur_info = cur;
  r->cont_info.tor_info = tor;
  KorArray<bool>& own = side1 ? r->cont_info.fixed1 : r->cont_info.fixed2;
  const int levels[4] = {pos, tan, cur, tor};
  for (std::size_t k = 0; k < own.size() && k < 4; ++k) own[k] = own[k] && levels[k] == 1;
  const Kor3dVector zero;
  const double no_angle = 0.0;
  update_edge(edge, &zero, &no_angle);
  KorScVertex* a = edge->start_vertex();
  KorScVertex* b = edge->end_vertex();
  refresh_corner(a);
  refresh_corner(b);
  KorArray<KorDMObject*> around;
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
      KorDMObject* mother = o->get_mother_face();
      for (KorScFace* f : connect_faces_of(mother))
        for (std::size_t i = 0; f && i < f->n_edges(); ++i) {
          const KorDMSrfCont* r = kor_topo_detail::srf_edge_record(f->edge(i));
          if (r && ((r->object1 == mother && r->edge_object1 == o) || (r->object2 == mother && r->edge_object2 == o)))
            select(f->edge(i), mother);
        }
    } else if (o->is_gen_surface() && value == 0 && !unfix) {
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
        if (!a || !in_whole(a->object())) select(f->edge(i), o);
      }
  std::vector<KorScVertex*> ends;
  for (const auto& [edge, o] : selected) {
    KorDMSrfCont* r = kor_topo_detail::srf_edge_record(edge);
    if (!r) continue;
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

namespace {

// ---- the safety net of the surface pass: every shared edge next to a
// surface the pass may change is measured from the surfaces' own evaluation
// before and after the pass (at the record's samples), and every such
// surface's normals on a grid; a pass that leaves an
// edge worse than it found it, or folds a surface, is held back.

// The relative difference of the normal curvatures across an edge that still
// counts as continuous, and the slack of the comparison before/after in
// units of the targets.
constexpr double kGuardCurvature = 0.05;
constexpr double kGuardFactor = 1.05;
constexpr double kGuardSlack = 0.1;
constexpr int kGuardGrid = 6;
// Gauss-Newton rounds of the closing step over the drawn-in neighbours.
constexpr int kNetworkRounds = 5;

// The figures of one edge in units of the targets (gap over the position
// tolerance, angle over the angle tolerance, curvature difference relative to
// the edge's largest curvature over kGuardCurvature).
struct GuardFigures {
  double gap = 0.0, angle = 0.0, curvature = 0.0;
  bool turned = false;  // the sides' normals more than a right angle off the required angle somewhere
};

struct GuardEdge {
  KorScEdge* edge = nullptr;
  const KorDMSrfCont* record = nullptr;
  KorCgSurface* s1 = nullptr;
  KorCgSurface* s2 = nullptr;
  GuardFigures before;
};

struct GuardSurface {
  KorDMObject* object = nullptr;
  KorCgControlPointSurface* surface = nullptr;
  std::unique_ptr<KorCgControlPointSurface> copy;
  std::vector<Kor3dVector> normals;  // Su x Sv on the grid before the pass
  bool restored = false;
};

KorCgControlPointSurface* srf_pass_surface(KorDMObject* object) {
  KorCgEntity* entity = object ? object->get_working_entity() : nullptr;
  auto* s = dynamic_cast<KorCgControlPointSurface*>(entity);
  if (!s) return nullptr;
  if (typeid(*s) != typeid(KorCgSplineSurface) && typeid(*s) != typeid(KorCgBezierSurface)) return nullptr;
  return s;
}

// Point, unit normal, unit edge direction and normal curvature across the
// edge of side `side` (1 and 3 run along u) at uv.
struct GuardPoint {
  Kor3dPoint p;
  Kor3dVector n, t;
  double k = 0.0;
  bool ok = false;
};

GuardPoint guard_point(const KorCgSurface& s, KorDM::SrfEdgeInfo side, const KorUVPar& uv) {
  GuardPoint g;
  KorCgSurfaceJet j;
  s.evaluate_jet(uv, j, 2);
  const Kor3dVector su = j.du(), sv = j.dv();
  g.p = j.position();
  g.n = su * sv;
  g.t = (side == 1 || side == 3) ? su : sv;
  if (!g.n.normalize() || !g.t.normalize()) return g;
  const Kor3dVector c = g.n * g.t;
  const double e = su % su, f = su % sv, h = sv % sv, det = e * h - f * f;
  if (!(det > 0.0)) return g;
  const double cu = c % su, cv = c % sv;
  const double a = (h * cu - f * cv) / det, b = (e * cv - f * cu) / det;
  g.k = a * a * (j.duu() % g.n) + 2.0 * a * b * (j.duv() % g.n) + b * b * (j.dvv() % g.n);
  g.ok = std::isfinite(g.k);
  return g;
}

// Moves uv on the natural side `side` of s (between the side's points lo
// and hi) to the point closest to p: Newton steps on the side's parameter.
void guard_closest_on_side(const KorCgSurface& s, KorDM::SrfEdgeInfo side, const Kor3dPoint& p, const KorUVPar& lo,
                           const KorUVPar& hi, KorUVPar& uv) {
  const bool along_u = side == 1 || side == 3;
  const double a = along_u ? std::min(lo.u(), hi.u()) : std::min(lo.v(), hi.v());
  const double b = along_u ? std::max(lo.u(), hi.u()) : std::max(lo.v(), hi.v());
  double t = along_u ? uv.u() : uv.v();
  for (int step = 0; step < 4; ++step) {
    KorCgSurfaceJet j;
    s.evaluate_jet(uv, j, 2);
    const Kor3dVector d = j.position() - p;
    const Kor3dVector dt = along_u ? j.du() : j.dv();
    const Kor3dVector dtt = along_u ? j.duu() : j.dvv();
    const double g = d % dt, h = dt % dt + d % dtt;
    if (!(h > 0.0)) break;
    const double next = std::clamp(t - g / h, a, b);
    const bool done = std::fabs(next - t) <= 1e-12 * (b - a);
    t = next;
    uv = along_u ? KorUVPar(t, uv.v()) : KorUVPar(uv.u(), t);
    if (done) break;
  }
}

GuardFigures guard_measure(const GuardEdge& e, double gap_tol, double angle_tol) {
  GuardFigures f;
  const KorArray<KorDMSrfContSingleData*>& samples = e.record->data.samples;
  double largest = 0.0, difference = 0.0;
  const std::size_t n = samples.size();
  // Evenly along the edge, twice as densely as the record's samples, each
  // side's parameter running between its ends (the record's pairs in between
  // may have been taken from a gap the change opened).
  if (n < 2 || !samples[0]->par1 || !samples[0]->par2 || !samples[n - 1]->par1 || !samples[n - 1]->par2) return f;
  const KorUVPar s1 = samples[0]->par1->get_uv(), e1 = samples[n - 1]->par1->get_uv();
  const KorUVPar s2 = samples[0]->par2->get_uv(), e2 = samples[n - 1]->par2->get_uv();
  const std::size_t count = 2 * n + 1;
  for (std::size_t m = 0; m < count; ++m) {
    const double t = static_cast<double>(m) / static_cast<double>(count - 1);
    const KorDMSrfContSingleData* a = samples[std::min(n - 1, static_cast<std::size_t>(t * static_cast<double>(n)))];
    const KorUVPar uv1(s1.u() + t * (e1.u() - s1.u()), s1.v() + t * (e1.v() - s1.v()));
    KorUVPar uv2(s2.u() + t * (e2.u() - s2.u()), s2.v() + t * (e2.v() - s2.v()));
    {
      KorCgSurfaceJet j1;
      e.s1->evaluate_jet(uv1, j1, 0);
      guard_closest_on_side(*e.s2, e.record->srf_edge_info2, j1.position(), s2, e2, uv2);
    }
    const GuardPoint p1 = guard_point(*e.s1, e.record->srf_edge_info1, uv1);
    const GuardPoint p2 = guard_point(*e.s2, e.record->srf_edge_info2, uv2);
    if (!p1.ok || !p2.ok) {
      // A collapsed normal is as bad as it gets.
      f.angle = std::max(f.angle, M_PI / angle_tol);
      f.turned = true;
      continue;
    }
    // The gap across the edge: the along-edge part of the difference is the
    // sides' different speeds, not a gap.
    const Kor3dVector d = p2.p - p1.p;
    f.gap = std::max(f.gap, (d - p1.t * (d % p1.t)).length() / gap_tol);
    const double required = std::atan2(std::fabs(a->sin_angle), a->cos_angle);
    const double angle = std::acos(std::clamp(p1.n % p2.n, -1.0, 1.0));
    f.angle = std::max(f.angle, std::fabs(angle - required) / angle_tol);
    if (std::fabs(angle - required) > 0.5 * M_PI) f.turned = true;
    const double k2 = (p1.n % p2.n) < 0.0 ? -p2.k : p2.k;
    largest = std::max({largest, std::fabs(p1.k), std::fabs(k2)});
    difference = std::max(difference, std::fabs(p1.k - k2));
  }
  if (largest > 1e-9) f.curvature = difference / largest / kGuardCurvature;
  // Only the levels the record asks for are held to: an edge joined for
  // position alone may open its angle.
  const KorDMContInfo& c = e.record->cont_info;
  if (c.pos_info < 2) f.gap = 0.0;
  if (c.tan_info < 2) {
    f.angle = 0.0;
    f.turned = false;
  }
  if (c.cur_info < 2) f.curvature = 0.0;
  return f;
}

// The levels build on one another: an edge that was open before the pass is
// held to its gap alone, one that was kinked to its gap and angle.
bool guard_worse(const GuardFigures& before, const GuardFigures& after) {
  const auto worse = [](double b, double a) { return a > std::max(b, 1.0) * kGuardFactor + kGuardSlack; };
  if (worse(before.gap, after.gap)) return true;
  // An open edge whose sides' normals turn against each other is folded
  // across it.
  if (before.gap > 1.0) return after.turned && !before.turned;
  if (worse(before.angle, after.angle)) return true;
  if (before.angle > 1.0) return false;
  return worse(before.curvature, after.curvature);
}

std::vector<Kor3dVector> guard_normals(const KorCgSurface& s) {
  std::vector<Kor3dVector> normals;
  const KorUVPar lo = s.uv_min(), hi = s.uv_max();
  for (int i = 0; i <= kGuardGrid; ++i)
    for (int j = 0; j <= kGuardGrid; ++j) {
      const KorUVPar uv(lo.u() + (hi.u() - lo.u()) * i / kGuardGrid, lo.v() + (hi.v() - lo.v()) * j / kGuardGrid);
      KorCgSurfaceJet jet;
      s.evaluate_jet(uv, jet, 1);
      normals.push_back(jet.du() * jet.dv());
    }
  return normals;
}

// A normal turned over or its length collapsed to a thousandth.
bool guard_folded(const GuardSurface& g) {
  const std::vector<Kor3dVector> now = guard_normals(*g.surface);
  for (std::size_t k = 0; k < now.size() && k < g.normals.size(); ++k) {
    const double before = g.normals[k].length();
    if (!(before > 0.0)) continue;
    if (!((now[k] % g.normals[k]) > 0.0) || now[k].length() < 1e-3 * before) return true;
  }
  return false;
}

struct PassGuard {
  std::vector<GuardEdge> edges;
  std::vector<GuardSurface> surfaces;
  double gap_tol = 1e-6, angle_tol = 1e-3;
  bool active = false;

  GuardSurface* find(const KorCgSurface* s) {
    for (GuardSurface& g : surfaces)
      if (g.surface == s) return &g;
    return nullptr;
  }
  // Records the surfaces of the pass and the shared edges next to them; off
  // (nothing guarded) when a surface of the pass is of another kind.
  void start(KorScMesh* mesh, const KorDMTopoAdjustInfo& info, double gap, double angle) {
    if (!mesh || info.second_slot()) return;
    gap_tol = gap > 0.0 ? gap : 1e-6;
    angle_tol = angle > 0.0 ? angle : 1e-3;
    for (const auto& entry : info.srf_objects) {
      KorCgControlPointSurface* s = srf_pass_surface(entry.first);
      if (!s) return;
      if (find(s)) continue;
      GuardSurface g;
      g.object = entry.first;
      g.surface = s;
      g.copy.reset(dynamic_cast<KorCgControlPointSurface*>(s->clone()));
      g.normals = guard_normals(*s);
      surfaces.push_back(std::move(g));
    }
    for (KorScMeshEdgeIterator it(mesh); !it.done(); it.next()) {
      const KorDMSrfCont* r = kor_topo_detail::srf_edge_record(it.current_item());
      if (!r || !r->object1 || !r->object2 || r->data.samples.empty()) continue;
      if (!info.srf_objects.contains(r->object1) && !info.srf_objects.contains(r->object2)) continue;
      GuardEdge e;
      e.edge = it.current_item();
      e.record = r;
      e.s1 = dynamic_cast<KorCgSurface*>(r->object1->get_working_entity());
      e.s2 = dynamic_cast<KorCgSurface*>(r->object2->get_working_entity());
      if (!e.s1 || !e.s2 || r->srf_edge_info1 < 1 || r->srf_edge_info1 > 4 || r->srf_edge_info2 < 1 ||
          r->srf_edge_info2 > 4)
        continue;
      e.before = guard_measure(e, gap_tol, angle_tol);
      edges.push_back(e);
    }
    active = true;
  }
  // The surfaces of edges left worse and the surfaces folded.
  std::vector<GuardSurface*> offenders(GuardFigures& worst) {
    std::vector<GuardSurface*> out;
    const auto add = [&](GuardSurface* g) {
      if (g && !g->restored && std::find(out.begin(), out.end(), g) == out.end()) out.push_back(g);
    };
    for (const GuardEdge& e : edges) {
      const GuardFigures after = guard_measure(e, gap_tol, angle_tol);
      worst.gap = std::max(worst.gap, after.gap);
      worst.angle = std::max(worst.angle, after.angle);
      worst.curvature = std::max(worst.curvature, after.curvature);
      if (!guard_worse(e.before, after)) continue;
      add(find(e.s1));
      add(find(e.s2));
    }
    for (GuardSurface& g : surfaces)
      if (!g.restored && guard_folded(g)) add(&g);
    return out;
  }
  // How far the present surfaces are from the targets: the number of edges
  // off a level their records ask for (a folded surface counts as many as
  // all edges), then the largest figure.
  std::pair<int, double> score() const {
    int off = 0;
    double largest = 0.0;
    for (const GuardEdge& e : edges) {
      const GuardFigures f = guard_measure(e, gap_tol, angle_tol);
      const double m = std::max({f.gap, f.angle, f.curvature});
      if (m > 1.0 || f.turned) ++off;
      largest = std::max(largest, m);
    }
    for (const GuardSurface& g : surfaces)
      if (guard_folded(g)) off += static_cast<int>(edges.size()) + 1;
    return {off, largest};
  }
  static void restore(GuardSurface& g) {
    if (auto* spline = dynamic_cast<KorCgSplineSurface*>(g.surface))
      *spline = *dynamic_cast<const KorCgSplineSurface*>(g.copy.get());
    else if (auto* bezier = dynamic_cast<KorCgBezierSurface*>(g.surface))
      *bezier = *dynamic_cast<const KorCgBezierSurface*>(g.copy.get());
    g.restored = true;
  }
};

}  // namespace

bool KorDMTopo::adjust_srf(const KorDMTopoAdjustInfo& info) {
  // The pass may not leave a shared edge worse than it found it nor fold a
  // surface: the surfaces that do so get their input back (first those of
  // the offending edges, then, as long as an edge stays worse, the whole pass)
  // and the pass answers false with a report of the level it reached.
  PassGuard guard;
  guard.start(surface_topo(), info, match_tolerance(0), match_tolerance(1));
  std::vector<std::pair<const KorDMObject*, std::unique_ptr<KorCgSplineSurface>>> before;
  if (!info.second_slot())
    for (const auto& entry : info.drawn_in_objects)
      if (auto* s = entry.first ? dynamic_cast<KorCgSplineSurface*>(entry.first->get_working_entity()) : nullptr)
        before.emplace_back(entry.first, std::make_unique<KorCgSplineSurface>(*s));
  const bool result = adjust_srf_steps(info);
  // Where the edges' rows leave an edge off its levels, the drawn-in
  // neighbours are solved for together from where they started; the better
  // of the two results stays.
  const std::pair<int, double> rows_score =
      guard.active ? guard.score() : std::pair<int, double>(1, std::numeric_limits<double>::infinity());
  if (rows_score.first > 0) {
    std::vector<std::pair<KorCgSplineSurface*, std::unique_ptr<KorCgSplineSurface>>> rows_result;
    for (const auto& b : before)
      if (auto* s = dynamic_cast<KorCgSplineSurface*>(b.first->get_working_entity()))
        rows_result.emplace_back(s, std::make_unique<KorCgSplineSurface>(*s));
    const bool moved = kor_topo_detail::srf_network_close(surface_topo(), info, kNetworkRounds,
                                                          [&](const KorDMObject* o) -> const KorCgSplineSurface* {
                                                            for (const auto& b : before)
                                                              if (b.first == o) return b.second.get();
                                                            return nullptr;
                                                          });
    if (moved && guard.active && guard.score() > rows_score)
      for (auto& r : rows_result) *r.first = *r.second;
  }
  if (!guard.active) return result;
  GuardFigures reached;
  std::vector<GuardSurface*> offenders = guard.offenders(reached);
  if (offenders.empty()) return result;
  int held = 0;
  for (int round = 0; round < 2 && !offenders.empty(); ++round) {
    for (GuardSurface* g : offenders) PassGuard::restore(*g);
    held += static_cast<int>(offenders.size());
    GuardFigures unused;
    offenders = guard.offenders(unused);
  }
  char text[256];
  if (offenders.empty()) {
    qrt_soft_assertion(kSrfConnectSource, kAtPassSurfacesHeld);
    std::snprintf(text, sizeof text,
                  "surface pass: %d surface(s) kept as they were; the pass reached gap %.3g, angle %.3g rad, "
                  "curvature %.3g\n",
                  held, reached.gap * guard.gap_tol, reached.angle * guard.angle_tol,
                  reached.curvature * kGuardCurvature);
  } else {
    for (GuardSurface& g : guard.surfaces)
      if (!g.restored) PassGuard::restore(g);
    qrt_soft_assertion(kSrfConnectSource, kAtPassReverted);
    std::snprintf(text, sizeof text,
                  "surface pass undone: it reached gap %.3g, angle %.3g rad, curvature %.3g and left an edge "
                  "worse or a surface folded\n",
                  reached.gap * guard.gap_tol, reached.angle * guard.angle_tol, reached.curvature * kGuardCurvature);
  }
  trace(text);
  return false;
}

bool KorDMTopo::adjust_srf_steps(const KorDMTopoAdjustInfo& info) {
  // The corners first, then the edges (which read the corners), then the
  // objects' adjusters impose the edges' rows. An outer edge that requires
  // nothing of its side leaves that side no rows to impose; its rows matter
  // only when another edge of the same side stripe imposes rows through it,
  // so it is adjusted after the others and only then (the edges of a pass do
  // not read one another's records).
  const bool second_slot = info.second_slot();
  for (const auto& entry : info.srf_vertices) adjust_srf_vertex(entry.first, second_slot);
  std::vector<KorScEdge*> deferred;
  for (const auto& entry : info.srf_edges) {
    if (srf_edge_imposes_nothing(entry.first, second_slot))
      deferred.push_back(entry.first);
    else
      adjust_srf_edge(entry.first, second_slot);
  }
  for (KorScEdge* edge : deferred)
    if (srf_stripe_takes_rows(edge, info)) adjust_srf_edge(edge, second_slot);
  bool result = true;
  for (const auto& entry : info.srf_objects) {
    // Only the neighbours drawn in may get knots: the objects the caller
    // changes keep their nets.
    auto* adjuster = entry.first ? dynamic_cast<KorDMSrfTopoAdjust*>(entry.first->get_topo_adjuster()) : nullptr;
    if (adjuster) adjuster->set_may_refine(info.drawn_in_objects.contains(entry.first));
    if (!adjust_object(entry.first, info.second_slot())) result = false;
    if (adjuster) adjuster->set_may_refine(false);
  }
  return result;
}
