// The surface half of the topology manager: the surface mesh of surfaces and
// trimmed faces with its records (edges), corners (vertices), face attributes
// and adjusters; the edge update, the corner refresh, re-orienting and
// renewing after a mesh change, and the deep copy of the mesh.
#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "Kor3dResObj.h"
#include "KorAssert.h"
#include "KorBrDirEdge.h"
#include "KorBrFace.h"
#include "KorBrLoop.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgSurface.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjust.h"
#include "KorDMTopoAttribs.h"
#include "KorDMTopoInternal.h"
#include "KorDMTopoParams.h"
#include "KorHashMap.h"
#include "KorSb.h"
#include "KorSbQrtBSpline.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtSrfFaceAttribRefused = 411;
constexpr int kAtBoundaryCountsAfterWalk = 508;
constexpr int kAtBoundaryCountsAfterShort = 564;
constexpr int kAtBoundaryFaceAttribRefused = 582;
constexpr int kAtAddSrfOtherKind = 593;
constexpr int kAtRemoveFaceRefused = 644;
constexpr int kAtRemoveVertexRefused = 647;
constexpr int kAtSrfRemoveNoAdjuster = 652;
constexpr int kAtBoundaryNoHalfEdge = 661;
constexpr int kAtCornerAttribRefused = 4746;
constexpr int kAtCornerBadInput = 4758;
constexpr int kAtEdgeMissingOrRefused = 4766;
constexpr int kAtEdgeBaseOtherKind = 4811;
constexpr int kAtEdgeBaseNoBasis = 4823;
constexpr int kAtUpdateSideOtherKind = 4851;
constexpr int kAtUpdateMergeIncomplete = 4902;
constexpr int kAtUpdateSideUnfilled = 4933;
constexpr int kAtUpdateNoSide = 4951;
constexpr int kAtUpdateEvalFailed = 4967;
constexpr int kAtCornerNoRecord = 5211;
constexpr int kAtCornerRingOpen = 5236;
constexpr int kAtCornerEmpty = 5248;
constexpr int kAtCornerEmptyAfterClean = 5262;
constexpr int kAtCornerNoSamples = 5318;
constexpr int kAtCornerCountsDiffer = 5331;
constexpr int kAtCornerLengthRatio = 5367;
constexpr int kAtSrfCopyTargetSet = 5602;
constexpr int kAtCopyEdgeVertexMissing = 5641;
constexpr int kAtCopyEdgeMissing = 5644;
constexpr int kAtCopyFaceNoAttribute = 5671;
constexpr int kAtCopyOtherObject = 5688;
constexpr int kAtOrientNoAttribute = 7501;
constexpr int kAtOrientNoSamples = 7510;
constexpr int kAtOrientFirstStart = 7547;
constexpr int kAtOrientFirstEnd = 7550;
constexpr int kAtOrientSecondStart = 7583;
constexpr int kAtOrientSecondEnd = 7586;
constexpr int kAtOrientNeitherSide = 7589;
constexpr int kAtRenewFaceCount = 7804;
constexpr int kAtRenewOtherObject = 7819;

constexpr const char* kTopoSrfSource = "kordmtoposrf";
constexpr double kOrientTolerance = 5e-4;
// A span of an edge's basis shorter than this share of the surface's own span
// it lies in is merged into its neighbour.
constexpr double kRestrictedSliverShare = 0.1;

KorDMSrfCont* topo_srf_record(const KorScEdge* edge) {
  return kor_topo_detail::srf_edge_record(edge);
}

KorDMSrfCorner* topo_srf_corner(const KorScVertex* vertex) {
  return kor_topo_detail::srf_vertex_corner(vertex);
}

bool real_side(const KorDMObject* object) {
  return object && !object->is_coord_sys();
}

KorUVPar sample_uv(const KorDMSurfacePar* par) {
  return par ? par->get_uv() : KorUVPar();
}

// Reverses the order of the samples and one side's end data (or both).
void reverse_record(KorDMSrfCont& r, bool side1, bool side2) {
  KorArray<KorDMSrfContSingleData*>& s = r.data.samples;
  std::reverse(s.begin(), s.end());
  for (KorDMSrfContSingleData* d : s)
    if (d) d->sin_angle = -d->sin_angle;
  auto swap2 = [](KorArray<KorUVVec>& a) {
    if (a.size() == 2) std::swap(a[0], a[1]);
  };
  if (side1) {
    swap2(r.data.along_dirs1);
    swap2(r.data.cross_dirs1);
    if (r.data.edge_basis1) r.data.edge_basis1->reverse();
  }
  if (side2) {
    swap2(r.data.along_dirs2);
    swap2(r.data.cross_dirs2);
    if (r.data.edge_basis2) r.data.edge_basis2->reverse();
  }
}

// Installs a new adjuster in the object's data (copy-on-write first).
void install_adjuster(KorDMObject* object, KorDMTopoAdjust* adjuster) {
  if (!object) {
    delete adjuster;
    return;
  }
  object->set_topo_adjuster(adjuster);
}

// The basis restricted to [a, b] (a < b), ends clamped; a breakpoint closer
// to an end than a small share of its own span there is left out.
KorSbQrtBSpline* restricted_basis(const KorSbQrtBSpline& basis, double a, double b) {
  if (!(a < b)) return nullptr;
  const int d = basis.degree();
  if (std::fabs(a - basis.start_param()) <= 1e-14 && std::fabs(b - basis.end_param()) <= 1e-14)
    return new KorSbQrtBSpline(basis);
  KorArray<double> values;
  KorArray<int> mults;
  values.append(a);
  mults.append(d + 1);
  const double tol = 1e-12 * (b - a);
  const std::size_t n = basis.n_bp();
  for (std::size_t i = 0; i < n; ++i) {
    const double v = basis.bp_val(i);
    if (!(v > a + tol && v < b - tol)) continue;
    // A range end that lies just short of a breakpoint (a vertex found on a
    // surface edge near, not at, one of its knots) would leave a sliver
    // span: its few samples pin down a whole polynomial piece, and the row
    // curves and end conditions on it grow without bound. Such a breakpoint
    // is merged into the span beside it.
    const double left = i > 0 ? v - basis.bp_val(i - 1) : 0.0;
    const double right = i + 1 < n ? basis.bp_val(i + 1) - v : 0.0;
    if (v - a < kRestrictedSliverShare * left || b - v < kRestrictedSliverShare * right) continue;
    values.append(v);
    mults.append(std::min(basis.bp_mult(i), d));
  }
  values.append(b);
  mults.append(d + 1);
  auto* result = new KorSbQrtBSpline(d, values, mults);
  if (!result->is_valid()) {
    delete result;
    return nullptr;
  }
  return result;
}

// uv, along and cross direction of edge parameter t on a side.
// Whether `face` lies to the right of its boundary curve (in uv, seen along
// the curve's direction): probed a small step either side of the curve's
// middle. False when the probes do not tell.
bool srf_face_on_right(const KorBrFace* face, const KorBrSurfaceCurve* curve) {
  if (!face || !face->geometry()) return false;
  const KorUVPar lo = face->geometry()->uv_min(), hi = face->geometry()->uv_max();
  const double h = 1e-6 * std::hypot(hi.u() - lo.u(), hi.v() - lo.v());
  KorUVPar m;
  KorUVVec d;
  curve->evaluate_uv(0.5 * (curve->start_param() + curve->end_param()), m, &d);
  const double l = d.length();
  if (!(l > 0.0) || !(h > 0.0) || !std::isfinite(l)) return false;
  const KorUVVec left = KorUVVec(-d.v(), d.u()) * (h / l);
  const bool in_left = face->param_in_face(KorUVPar(m.u() + left.u(), m.v() + left.v()));
  const bool in_right = face->param_in_face(KorUVPar(m.u() - left.u(), m.v() - left.v()));
  return in_right && !in_left;
}

bool side_frame(const KorDMObject* object, KorDM::SrfEdgeInfo e, const KorDMObject* c, double t, KorUVPar& uv,
                KorUVVec& along, KorUVVec& cross) {
  if (e == 5) {
    const KorBrSurfaceCurve* curve = c ? KorBrSurfaceCurve::cast(c->get_working_entity()) : nullptr;
    if (!object || !object->is_face() || !curve) return false;
    KorUVVec d;
    curve->evaluate_uv(t, uv, &d);
    along = d;
    cross = KorUVVec(-d.v(), d.u());
    // (-dv, du) points into the face when the face lies to the left of its
    // boundary curve. A curve that its loop runs against (the u-min and
    // v-max sides of a natural boundary, holes drawn counter-clockwise) has
    // the face on its right: the cross direction is turned round, decided
    // once per curve in the middle of its range.
    if (srf_face_on_right(KorBrFace::cast(object->get_working_entity()), curve)) cross = -cross;
    return true;
  }
  const auto* surface = object ? dynamic_cast<const KorCgSurface*>(object->get_working_entity()) : nullptr;
  if (!surface || e < 1 || e > 4) return false;
  const KorUVPar lo = surface->uv_min(), hi = surface->uv_max();
  switch (e) {
    case 1:
      uv = KorUVPar(t, lo.v());
      along = KorUVVec(1, 0);
      cross = KorUVVec(0, 1);
      break;
    case 2:
      uv = KorUVPar(hi.u(), t);
      along = KorUVVec(0, 1);
      cross = KorUVVec(-1, 0);
      break;
    case 3:
      uv = KorUVPar(t, hi.v());
      along = KorUVVec(1, 0);
      cross = KorUVVec(0, -1);
      break;
    default:
      uv = KorUVPar(lo.u(), t);
      along = KorUVVec(0, 1);
      cross = KorUVVec(1, 0);
      break;
  }
  return true;
}

// Normalised chord lengths along a side's parameters; a side without length
// is normalised by its parameters (or evenly when those coincide too).
KorArray<double> chord_lengths(const KorDMObject* o, KorDM::SrfEdgeInfo e, const KorDMObject* c,
                               const KorArray<double>& p) {
  KorArray<double> s;
  const KorCgEntity* entity = o ? o->get_working_entity() : nullptr;
  Kor3dPoint last;
  for (std::size_t j = 0; j < p.size(); ++j) {
    const KorUVPar uv = KorDMTopoEvalUVPar(p[j], o, e, c);
    Kor3dPoint point;
    if (!entity || !KorDMSurfacePar(uv).evaluate(*entity, point))
      qrt_soft_assertion(kTopoSrfSource, kAtUpdateEvalFailed);
    s.append(j == 0 ? 0.0 : s.last() + point.distance(last));
    last = point;
  }
  const std::size_t n = s.size();
  if (n < 2) return s;
  const double total = s.last();
  const double range = p.last() - p[0];
  for (std::size_t j = 1; j < n; ++j) {
    if (total > 0.0)
      s[j] /= total;
    else if (range != 0.0)
      s[j] = (p[j] - p[0]) / range;
    else
      s[j] = static_cast<double>(j) / static_cast<double>(n - 1);
  }
  return s;
}

double interpolate_at(double s, const KorArray<double>& sv, const KorArray<double>& pv, std::size_t j) {
  // Between entries j - 1 and j; at j = 0 the first entry.
  if (j == 0) return pv[0];
  const double den = sv[j] - sv[j - 1];
  if (den == 0.0) return pv[j];
  return ((s - sv[j - 1]) * pv[j] + (sv[j] - s) * pv[j - 1]) / den;
}

}  // namespace

// ---- vertices and edges ---------------------------------------------------------------------

void KorDMTopo::initialize_outer_vertex(KorScVertex* vertex, KorDMObject* obj, const KorUVPar& uv) {
  if (!vertex || !obj || !obj->is_gen_surface()) {
    qrt_soft_assertion(kTopoSrfSource, kAtCornerBadInput);
    return;
  }
  auto* attribute = new KorDMSrfCornerAttrib();
  if (!vertex->set_attribute(attribute)) {
    // A refused attribute is not the vertex's: it is deleted here.
    delete attribute;
    qrt_soft_assertion(kTopoSrfSource, kAtCornerAttribRefused);
  }
  KorDMSrfCorner* corner = topo_srf_corner(vertex);
  if (!corner) return;
  KorDMPar* par = new KorDMSurfacePar(uv);
  auto* data = new KorDMCornerObjData(obj, par);
  delete par;  // null once taken over
  corner->append(data);
  delete data;
}

bool KorDMTopo::is_connected_edge(KorScEdge* edge) {
  const KorDMSrfCont* r = topo_srf_record(edge);
  if (!r) return false;
  const KorDMContInfo& i = r->cont_info;
  if (i.pos_info != 1 || i.tan_info != 1 || i.cur_info != 1 || i.tor_info != 1) return true;
  for (std::size_t k = 0; k < i.fixed1.size(); ++k)
    if (i.fixed1[k]) return true;
  for (std::size_t k = 0; k < i.fixed2.size(); ++k)
    if (i.fixed2[k]) return true;
  return false;
}

namespace {

// A face boundary along a side of its surface's uv box whose parameter is
// the surface parameter running along that side: the surface's own basis
// along the side (the rows behind such a boundary are curves of the
// surface, which the boundary's straight uv segment cannot carry). Null for
// any other boundary curve.
KorSbQrtBSpline* srf_face_side_basis(const KorCgEntity* entity) {
  const KorBrSurfaceCurve* curve = KorBrSurfaceCurve::cast(const_cast<KorCgEntity*>(entity));
  int side = 0;
  bool reversed = false;
  if (!curve || !curve->surface_ref() || !curve->is_natural_boundary(side, reversed) || reversed || side < 1 ||
      side > 4)
    return nullptr;
  const bool along_u = side == 1 || side == 3;
  const double t0 = curve->start_param(), t1 = curve->end_param();
  KorUVPar a, b;
  curve->evaluate_uv(t0, a);
  curve->evaluate_uv(t1, b);
  const double tol = along_u ? curve->surface_ref()->same_par_tol().u() : curve->surface_ref()->same_par_tol().v();
  if (std::fabs((along_u ? a.u() : a.v()) - t0) > tol || std::fabs((along_u ? b.u() : b.v()) - t1) > tol)
    return nullptr;
  return along_u ? base_u(curve->surface_ref()) : base_v(curve->surface_ref());
}

// The point of a side at its parameter t.
bool side_point(const KorDMObject* o, KorDM::SrfEdgeInfo e, const KorDMObject* c, double t, Kor3dPoint& point) {
  KorUVPar uv;
  KorUVVec along, cross;
  const auto* surface = o ? dynamic_cast<const KorCgSurface*>(o->get_working_entity()) : nullptr;
  if (!surface || !side_frame(o, e, c, t, uv, along, cross)) return false;
  point = surface->position(uv);
  return true;
}

// Whether the parameters run over a whole side of an untrimmed surface.
bool whole_side(const KorDMObject* o, KorDM::SrfEdgeInfo e, const KorArray<double>& p) {
  const auto* surface = o ? dynamic_cast<const KorCgSurface*>(o->get_working_entity()) : nullptr;
  if (!surface || !o->is_surface() || e < 1 || e > 4 || p.size() < 2) return false;
  const bool along_u = e == 1 || e == 3;
  const double lo = along_u ? surface->uv_min().u() : surface->uv_min().v();
  const double hi = along_u ? surface->uv_max().u() : surface->uv_max().v();
  const double tol = 1e-9 * (hi - lo);
  return std::fabs(std::min(p[0], p.last()) - lo) <= tol && std::fabs(std::max(p[0], p.last()) - hi) <= tol;
}

// The parameter of the point of a side nearest to `target`, from t by
// Newton steps with a difference quotient; t where they leave the open
// interval between `a` and `b` or do not converge.
double closest_side_param(const KorDMObject* o, KorDM::SrfEdgeInfo e, const KorDMObject* c, const Kor3dPoint& target,
                          double t, double a, double b) {
  const double lo = std::min(a, b), hi = std::max(a, b);
  const double h = 1e-6 * (hi - lo);
  if (!(h > 0.0)) return t;
  double x = t;
  for (int it = 0; it < 8; ++it) {
    Kor3dPoint p, pm, pp;
    if (!side_point(o, e, c, x, p) || !side_point(o, e, c, x - h, pm) || !side_point(o, e, c, x + h, pp)) return t;
    const Kor3dVector d = (pp - pm) / (2.0 * h);
    const double dd = d % d;
    if (!(dd > 0.0)) return t;
    const double step = ((p - target) % d) / dd;
    x -= step;
    if (!std::isfinite(x) || x <= lo || x >= hi) return t;
    if (std::fabs(step) <= 1e-14 * (hi - lo)) break;
  }
  Kor3dPoint at, was;
  if (!side_point(o, e, c, x, at) || !side_point(o, e, c, t, was)) return t;
  return at.distance(target) <= was.distance(target) ? x : t;
}

// Where two untrimmed spline surfaces meet along whole sides whose bases
// differ and neither holds the other, or where curvature rows need more
// room than both have, the samples follow the union of both bases (with its
// longest spans halved for that room), so that every span of a row on the union has its samples: each
// side's parameters run over the union's sample parameters, side 2's then
// moved to the closest points of side 1's samples on its side. False where
// this does not apply (the samples are then merged by chord length).
bool union_samples(const KorDMSrfCont& r, const KorDMObject* const o[2], const KorDM::SrfEdgeInfo e[2],
                   const KorDMObject* const c[2], KorArray<double> P[2]) {
  const KorSbQrtBSpline* b1 = r.data.edge_basis1;
  const KorSbQrtBSpline* b2 = r.data.edge_basis2;
  if (!b1 || !b2 || e[0] < 1 || e[0] > 4 || e[1] < 1 || e[1] > 4) return false;
  if (P[0].size() < 2 || P[1].size() < 2) return false;
  if (!o[0]->is_surface() || !o[1]->is_surface()) return false;
  KorSbQrtBSpline n1 = *b1, n2 = *b2;
  if (!n1.reparametrize(0.0, 1.0).ok() || !n2.reparametrize(0.0, 1.0).ok()) return false;
  KorSbQrtBSpline both;
  if (!kor_topo_detail::union_basis(n1, n2, both)) return false;
  // Nested bases pair by chord length as before, unless curvature rows need
  // more room than either basis has.
  const int cur = r.cont_info.cur_info;
  const std::size_t least = cur == 2 || cur == 3 ? kor_topo_detail::kCurvatureRowCoefficients : 0;
  if ((both.equals(n1, 1e-7) || both.equals(n2, 1e-7)) && both.n_coeff() >= least) return false;
  kor_topo_detail::halve_spans(both, least);
  KorArray<double> s;
  korsb_approx_param(both, s, 1);
  if (s.size() < 2) return false;
  const double a0 = P[0][0], a1 = P[0].last(), c0 = P[1][0], c1 = P[1].last();
  KorArray<double> q[2];
  for (double t : s) {
    q[0].append(a0 + t * (a1 - a0));
    q[1].append(c0 + t * (c1 - c0));
  }
  // Side 2's parameters at the closest points of side 1's samples, kept in order.
  for (std::size_t j = 1; j + 1 < s.size(); ++j) {
    Kor3dPoint target;
    if (!side_point(o[0], e[0], c[0], q[0][j], target)) return false;
    q[1][j] = closest_side_param(o[1], e[1], c[1], target, q[1][j], q[1][j - 1], c1);
  }
  P[0] = q[0];
  P[1] = q[1];
  return true;
}

}  // namespace

void KorDMTopoSetEdgeBase(KorScEdge* edge, KorDMObject* obj, KorArray<double>* params) {
  KorDMSrfCont* r = topo_srf_record(edge);
  if (!r) return;
  const bool side2 = obj != r->object1;
  const KorDM::SrfEdgeInfo e = side2 ? r->srf_edge_info2 : r->srf_edge_info1;
  const KorDMObject* c = side2 ? r->edge_object2 : r->edge_object1;
  const KorUVPar a = KorDMTopoGetUVPar(obj, edge->start_vertex());
  const KorUVPar b = KorDMTopoGetUVPar(obj, edge->end_vertex());
  double t0 = 0.0, t1 = 0.0;
  KorDMTopoFindParRange(a, b, e, c, t0, t1);
  KorSbQrtBSpline*& basis = side2 ? r->data.edge_basis2 : r->data.edge_basis1;
  delete basis;
  basis = nullptr;
  const double lo = std::min(t0, t1), hi = std::max(t0, t1);
  if (obj && obj->is_surface()) {
    std::unique_ptr<KorSbQrtBSpline> full(e == 1 || e == 3 ? base_u(obj->get_working_entity())
                                                           : base_v(obj->get_working_entity()));
    if (full) basis = restricted_basis(*full, lo, hi);
  } else if (obj && obj->is_face()) {
    if (e != 5 || !c) qrt_soft_assertion(kTopoSrfSource, kAtEdgeBaseOtherKind);
    std::unique_ptr<KorSbQrtBSpline> full(c ? srf_face_side_basis(c->get_working_entity()) : nullptr);
    if (!full && c) full.reset(kor_topo_detail::face_boundary_row_basis(c->get_working_entity()));
    if (!full && c) full.reset(base_3d(c->get_working_entity(), 0.0, 0.0));
    if (full) basis = restricted_basis(*full, lo, hi);
  } else {
    qrt_soft_assertion(kTopoSrfSource, kAtEdgeBaseOtherKind);
  }
  if (!basis) {
    qrt_soft_assertion(kTopoSrfSource, kAtEdgeBaseNoBasis);
    if (params) params->clear();
    return;
  }
  if (params) {
    korsb_approx_param(*basis, *params, 1);
    if (params->size() < 2) {
      // Too few parameters to pair: the range ends.
      params->clear();
      params->append(lo);
      params->append(hi);
    }
    if (t0 > t1) std::reverse(params->begin(), params->end());
  }
  if (t0 > t1) basis->reverse();
}

void KorDMTopo::update_edge(KorScEdge* edge, const Kor3dVector* offset, const double* angle) {
  KorDMSrfCont* r = topo_srf_record(edge);
  if (!r) return;
  KorDMObject* o[2] = {r->object1, r->object2};
  const KorDM::SrfEdgeInfo e[2] = {r->srf_edge_info1, r->srf_edge_info2};
  const KorDMObject* c[2] = {r->edge_object1, r->edge_object2};
  KorArray<double> P[2];
  bool present[2] = {false, false};
  for (int i = 0; i < 2; ++i) {
    if (!real_side(o[i])) continue;
    if (!o[i]->is_gen_surface()) {
      qrt_soft_assertion(kTopoSrfSource, kAtUpdateSideOtherKind);
      continue;
    }
    KorDMTopoSetEdgeBase(edge, o[i], &P[i]);
    // A side without basis counts as absent.
    present[i] = P[i].size() >= 2 && (i == 0 ? r->data.edge_basis1 : r->data.edge_basis2) != nullptr;
  }
  std::size_t n = std::max(present[0] ? P[0].size() : 0, present[1] ? P[1].size() : 0);
  if (present[0] && present[1] && union_samples(*r, o, e, c, P)) {
    n = P[0].size();
  } else if (present[0] && present[1]) {
    const bool single_span = r->data.edge_basis1->n_bp() == 2 && r->data.edge_basis2->n_bp() == 2;
    if (single_span && e[0] != 5 && e[1] != 5) {
      if (P[0].size() != P[1].size()) {
        const int l = P[0].size() > P[1].size() ? 0 : 1;
        const int s = 1 - l;
        const double rl = P[l].last() - P[l][0];
        const double rs = P[s].last() - P[s][0];
        const double s0 = P[s][0];
        P[s].set_size(n, 0.0);
        for (std::size_t j = 1; j < n; ++j) P[s][j] = s0 + (rl != 0.0 ? (P[l][j] - P[l][0]) * rs / rl : 0.0);
      }
    } else {
      const KorArray<double> s1 = chord_lengths(o[0], e[0], c[0], P[0]);
      const KorArray<double> s2 = chord_lengths(o[1], e[1], c[1], P[1]);
      const double tol = 0.05 / static_cast<double>(n);
      const std::size_t len1 = P[0].size(), len2 = P[1].size();
      KorArray<double> m1, m2;
      KorArray<int> refine;  // 1: m2 interpolated, 0: m1 interpolated, -1: both given
      std::size_t k = 0, j = 0;
      while (k < len1 && j < len2) {
        if (s1[k] < s2[j] - tol || (k + 1 < len1 && j + 1 == len2)) {
          m1.append(P[0][k]);
          m2.append(interpolate_at(s1[k], s2, P[1], j));
          refine.append(1);
          ++k;
        } else if (s2[j] < s1[k] - tol || (j + 1 < len2 && k + 1 == len1)) {
          m1.append(interpolate_at(s2[j], s1, P[0], k));
          m2.append(P[1][j]);
          refine.append(0);
          ++j;
        } else {
          m1.append(P[0][k]);
          m2.append(P[1][j]);
          refine.append(-1);
          ++k;
          ++j;
        }
      }
      // An entry taken from one side gets the other side's parameter at its
      // closest point there (chord lengths pair the sides only nearly where
      // their speeds differ along the edge), where both sides are whole sides
      // of untrimmed surfaces.
      if (whole_side(o[0], e[0], P[0]) && whole_side(o[1], e[1], P[1]))
        for (std::size_t m = 1; m + 1 < m1.size(); ++m) {
          if (refine[m] < 0) continue;
          KorArray<double>& mine = refine[m] == 1 ? m2 : m1;
          const KorArray<double>& theirs = refine[m] == 1 ? m1 : m2;
          const int side = refine[m] == 1 ? 0 : 1;
          Kor3dPoint target;
          if (!side_point(o[side], e[side], c[side], theirs[m], target)) continue;
          mine[m] =
              closest_side_param(o[1 - side], e[1 - side], c[1 - side], target, mine[m], mine[m - 1], mine.last());
        }
      if (k != len1 || j != len2) qrt_soft_assertion(kTopoSrfSource, kAtUpdateMergeIncomplete);
      P[0] = m1;
      P[1] = m2;
      n = m1.size();
    }
  }
  bool reversed[2] = {false, false};
  KorArray<KorUVPar> uv[2];
  KorArray<KorUVVec> along[2], cross[2];
  for (int i = 0; i < 2; ++i) {
    if (!present[i]) continue;
    reversed[i] = P[i][0] > P[i].last();
    bool ok = true;
    for (std::size_t j = 0; j < n && ok; ++j) {
      KorUVPar q;
      KorUVVec a, x;
      ok = side_frame(o[i], e[i], c[i], P[i][j], q, a, x);
      uv[i].append(q);
      along[i].append(a);
      cross[i].append(x);
    }
    if (!ok) {
      qrt_soft_assertion(kTopoSrfSource, kAtUpdateSideUnfilled);
      present[i] = false;
    }
  }
  // Offset and angle to keep.
  const KorArray<KorDMSrfContSingleData*>& old = r->data.samples;
  const KorDMSrfContSingleData* first_old = old.empty() ? nullptr : old[0];
  Kor3dVector keep_offset;
  if (offset)
    keep_offset = *offset;
  else if (r->cont_info.pos_info == 3 && first_old)
    keep_offset = first_old->offset;
  double cos_a = 1.0, sin_a = 0.0;
  if (angle) {
    cos_a = std::cos(std::fabs(*angle));
    sin_a = std::sin(std::fabs(*angle));
  } else if (r->cont_info.tan_info == 3 && first_old) {
    cos_a = std::fabs(first_old->cos_angle);
    sin_a = std::fabs(first_old->sin_angle);
  }
  r->data.clear_samples();
  for (int i = 0; i < 2; ++i) {
    if (!present[i]) continue;
    KorArray<KorUVVec>& ad = i == 0 ? r->data.along_dirs1 : r->data.along_dirs2;
    KorArray<KorUVVec>& cd = i == 0 ? r->data.cross_dirs1 : r->data.cross_dirs2;
    ad.set_size(2, KorUVVec());
    cd.set_size(2, KorUVVec());
    ad[0] = reversed[i] ? -along[i][0] : along[i][0];
    ad[1] = reversed[i] ? along[i].last() : -along[i].last();
    cd[0] = cross[i][0];
    cd[1] = cross[i].last();
  }
  if (!present[0] && !present[1]) {
    qrt_soft_assertion(kTopoSrfSource, kAtUpdateNoSide);
    return;
  }
  for (std::size_t j = 0; j < n; ++j) {
    auto* s = new KorDMSrfContSingleData();
    if (present[0]) {
      s->par1 = new KorDMSurfacePar(uv[0][j]);
      s->t1 = P[0][j];
      s->cross_dir1 = cross[0][j];
    }
    if (present[1]) {
      s->par2 = new KorDMSurfacePar(uv[1][j]);
      s->t2 = P[1][j];
      s->cross_dir2 = cross[1][j];
    }
    r->data.samples.append(s);
  }
  if (!present[0] || !present[1]) return;
  const KorCgEntity* entity[2] = {o[0]->get_working_entity(), o[1]->get_working_entity()};
  std::vector<Kor3dPoint> p[2];
  std::vector<Kor3dVector> normal[2], d[2];
  for (int i = 0; i < 2; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      const KorDMSrfContSingleData* s = r->data.samples[j];
      const KorDMSurfacePar* par = i == 0 ? s->par1 : s->par2;
      Kor3dPoint point;
      Kor3dVector nn(0, 0, 1), su, sv;
      if (!entity[i] || !par->srf_evaluate(*entity[i], &point, &nn, &su, &sv))
        qrt_soft_assertion(kTopoSrfSource, kAtUpdateEvalFailed);
      const KorUVVec& x = i == 0 ? s->cross_dir1 : s->cross_dir2;
      p[i].push_back(point);
      normal[i].push_back(nn);
      d[i].push_back(su * x.u() + sv * x.v());
    }
  const KorDMContInfo& ci = r->cont_info;
  if (ci.tan_info == 3 && n > 0) {
    if (normal[0][0] % normal[1][0] < 0.0) cos_a = -cos_a;
    // A single sample has no direction along the edge to tell the sign by.
    if (n > 1 && ((normal[0][0] * normal[1][0]) % (p[0][1] - p[0][0])) < 0.0) sin_a = -sin_a;
  }
  for (std::size_t j = 0; j < n; ++j) {
    KorDMSrfContSingleData* s = r->data.samples[j];
    if (ci.pos_info == 3)
      s->offset = keep_offset;
    else if (ci.pos_info == 4)
      s->offset = p[1][j] - p[0][j];
    else
      s->offset = Kor3dVector();
    const Kor3dVector& n1 = normal[0][j];
    const Kor3dVector& n2 = normal[1][j];
    if (ci.tan_info == 3) {
      s->cos_angle = cos_a;
      s->sin_angle = sin_a;
    } else if (ci.tan_info == 4) {
      Kor3dVector d1 = d[0][j], d2 = d[1][j];
      if (d1.length() > 0.0) d1 = d1 / d1.length();
      if (d2.length() > 0.0) d2 = d2 / d2.length();
      if (reversed[0]) d1 = -d1;
      if (reversed[1]) d2 = -d2;
      Kor3dVector m = d1 + d2;
      if (m.length() > 0.0) m = m / m.length();
      s->cos_angle = std::clamp(n1 % n2, -1.0, 1.0);
      s->sin_angle = std::clamp((n1 * n2) % m, -1.0, 1.0);
    } else {
      s->cos_angle = (n1 % n2) > 0.0 ? 1.0 : -1.0;
      s->sin_angle = 0.0;
    }
  }
}

// ---- corners --------------------------------------------------------------------------------

void KorDMTopo::refresh_corner(KorScVertex* vertex) {
  if (!vertex || vertex->n_adj_edges() == 0) return;
  KorDMSrfCorner* corner = topo_srf_corner(vertex);
  if (!corner) return;
  // 1. Chain the objects around the vertex.
  std::deque<KorDMObject*> O;
  std::deque<KorScEdge*> E;
  const std::size_t n_edges = vertex->n_adj_edges();
  std::vector<bool> taken(n_edges, false);
  std::size_t n_taken = 0;
  KorScEdge* last_taken = nullptr;
  bool progress = true;
  while (n_taken < n_edges && progress) {
    // A pass that takes no edge ends the chaining: the rest never meets the chain.
    progress = false;
    for (std::size_t i = 0; i < n_edges && n_taken < n_edges; ++i) {
      if (taken[i]) continue;
      KorScEdge* edge = vertex->adj_edge(i);
      const KorDMSrfCont* r = topo_srf_record(edge);
      if (!r) {
        qrt_soft_assertion(kTopoSrfSource, kAtCornerNoRecord);
        taken[i] = true;
        ++n_taken;
        progress = true;
        continue;
      }
      if (edge == last_taken) continue;
      KorDMObject* a = r->object1;
      KorDMObject* b = r->object2;
      bool take = true;
      if (O.empty()) {
        O.push_back(a);
        E.push_back(edge);
        O.push_back(b);
      } else if (O.back() == a) {
        E.push_back(edge);
        O.push_back(b);
      } else if (O.back() == b) {
        E.push_back(edge);
        O.push_back(a);
      } else if (O.front() == a) {
        E.push_front(edge);
        O.push_front(b);
      } else if (O.front() == b) {
        E.push_front(edge);
        O.push_front(a);
      } else {
        take = false;
      }
      if (take) {
        taken[i] = true;
        ++n_taken;
        last_taken = edge;
        progress = true;
      }
    }
  }
  if (O.empty()) return;
  // 2. Close the ring.
  if (O.front() != O.back()) {
    const bool plane_end = (O.front() && O.front()->is_coord_sys()) || (O.back() && O.back()->is_coord_sys());
    if (!plane_end) qrt_soft_assertion(kTopoSrfSource, kAtCornerRingOpen);
    E.push_back(nullptr);
    O.push_back(O.front());
  }
  const std::size_t n = O.size() - 1;
  // 3. Clean the present entries.
  KorArray<KorDMCornerObjData*>& objects = corner->objects;
  if (objects.empty()) qrt_soft_assertion(kTopoSrfSource, kAtCornerEmpty);
  KorArray<KorDMCornerObjData*> kept;
  for (KorDMCornerObjData* d : objects) {
    if (!d || !d->object) {
      delete d;
      continue;
    }
    if (d->object->is_coord_sys()) {
      delete d;
      continue;
    }
    kept.append(d);
  }
  for (std::size_t j = 0; kept.size() >= 2 && j < kept.size();) {
    if (kept[(j + 1) % kept.size()]->object == kept[j]->object) {
      delete kept[j];
      kept.remove(j);
    } else {
      ++j;
    }
  }
  if (kept.empty()) qrt_soft_assertion(kTopoSrfSource, kAtCornerEmptyAfterClean);
  // 4. Rebuild in ring order.
  KorArray<KorDMCornerObjData*> ring;
  for (std::size_t i = 0; i < n; ++i) {
    KorDMObject* object = O[i];
    if (!object) {
      ring.append(nullptr);
    } else if (object->is_coord_sys()) {
      ring.append(new KorDMCornerObjData(object));
    } else {
      KorDMCornerObjData* found = nullptr;
      for (std::size_t k = 0; k < kept.size(); ++k)
        if (kept[k] && kept[k]->object == object) {
          found = kept[k];
          kept[k] = nullptr;
          break;
        }
      if (found) found->normal_fixed = false;
      ring.append(found);
    }
  }
  // Entries of objects that no longer meet here are freed.
  for (KorDMCornerObjData* d : kept) delete d;
  objects = ring;
  // 5. Continuity entries from the edges.
  for (KorDMCornerContData* c : corner->conts) delete c;
  corner->conts.clear();
  auto real = [&](std::size_t i) -> KorDMCornerObjData* {
    KorDMCornerObjData* d = objects[i % objects.size()];
    return d && d->object && !d->object->is_coord_sys() ? d : nullptr;
  };
  auto data = [&](std::size_t i) -> KorDMCornerObjData* { return objects[i % objects.size()]; };
  for (std::size_t i = 0; i < n; ++i) {
    auto* entry = new KorDMCornerContData();
    corner->conts.append(entry);
    const KorScEdge* edge = E[i];
    const KorDMSrfCont* r = topo_srf_record(edge);
    if (!r) continue;
    const bool at_start = edge->start_vertex() == vertex;
    const bool swapped = O[i] != r->object1;
    const std::size_t end = at_start ? 0 : 1;
    const KorArray<KorUVVec>& own_along = swapped ? r->data.along_dirs2 : r->data.along_dirs1;
    const KorArray<KorUVVec>& other_along = swapped ? r->data.along_dirs1 : r->data.along_dirs2;
    const KorArray<bool>& own_fixed = swapped ? r->cont_info.fixed2 : r->cont_info.fixed1;
    const KorArray<bool>& other_fixed = swapped ? r->cont_info.fixed1 : r->cont_info.fixed2;
    if (KorDMCornerObjData* d = real(i)) {
      if (end < own_along.size()) d->dir2 = own_along[end];
      const bool pos = own_fixed.size() > 0 && own_fixed[0];
      d->d2_fixed = d->d22_fixed = d->d222_fixed = pos;
      d->normal_fixed = d->normal_fixed || (own_fixed.size() > 1 && own_fixed[1]);
    }
    if (KorDMCornerObjData* d = real(i + 1)) {
      if (end < other_along.size()) d->dir1 = other_along[end];
      const bool pos = other_fixed.size() > 0 && other_fixed[0];
      d->d1_fixed = d->d11_fixed = d->d111_fixed = pos;
      d->normal_fixed = d->normal_fixed || (other_fixed.size() > 1 && other_fixed[1]);
    }
    entry->pos_info = r->cont_info.pos_info;
    entry->tan_info = r->cont_info.tan_info;
    entry->cur_info = r->cont_info.cur_info;
    entry->tor_info = r->cont_info.tor_info;
    if (r->data.samples.empty()) {
      qrt_soft_assertion(kTopoSrfSource, kAtCornerNoSamples);
    } else {
      const KorDMSrfContSingleData* s = at_start ? r->data.samples[0] : r->data.samples.last();
      if (entry->pos_info > 1) entry->offset = s->offset;
      if (entry->tan_info > 1) {
        entry->cos_angle = s->cos_angle;
        entry->sin_angle = at_start ? s->sin_angle : -s->sin_angle;
      }
    }
    if (swapped) {
      entry->offset = -entry->offset;
      entry->sin_angle = -entry->sin_angle;
    }
  }
  // 6.
  if (objects.size() != corner->conts.size()) qrt_soft_assertion(kTopoSrfSource, kAtCornerCountsDiffer);
  // 7. Straight boundaries: the object's entry is doubled.
  for (std::size_t i = 0; i < objects.size(); ++i) {
    KorDMCornerObjData* d = real(i);
    if (!d) continue;
    const KorUVVec a = d->dir1, b = d->dir2;
    if (std::fabs(a.u() * b.v() - a.v() * b.u()) >= 1e-4) continue;
    auto* copy = new KorDMCornerObjData(*d);
    d->dir2 = KorUVVec(-a.v(), a.u());
    copy->dir1 = KorUVVec(-a.v(), a.u());
    d->d2_fixed = false;
    copy->d1_fixed = false;
    objects.insert(i + 1, copy);
    auto* inserted = new KorDMCornerContData();
    inserted->pos_info = 2;
    inserted->tan_info = 5;
    inserted->cur_info = 3;
    inserted->tor_info = 3;
    corner->conts.insert(std::min(i, corner->conts.size()), inserted);
    ++i;
  }
  const std::size_t m_ring = objects.size();
  KorArray<KorDMCornerContData*>& conts = corner->conts;
  auto cont = [&](std::size_t i) -> KorDMCornerContData* { return conts.empty() ? nullptr : conts[i % conts.size()]; };
  // 8. Initialise.
  for (std::size_t i = 0; i < m_ring; ++i) {
    KorDMCornerObjData* d = real(i);
    if (!d) continue;
    d->init_data();
    d->pos_fixed = d->d1_fixed || d->d2_fixed;
    d->d1_dir_fixed = d->d2_dir_fixed = false;
    d->d11_fixed = d->d1_fixed;
    d->d22_fixed = d->d2_fixed;
    d->d12_fixed = d->d1_fixed && d->d2_fixed && d->normal_fixed;
    d->d112_fixed = d->d122_fixed = false;
  }
  auto pos_level = [](const KorDMCornerContData* c) { return c && c->pos_info >= 2 && c->pos_info <= 4; };
  // 9. Length ratios.
  for (std::size_t i = 0; i < m_ring; ++i) {
    KorDMCornerContData* c = cont(i);
    if (!c) continue;
    if (!(pos_level(c) || (c->tan_info >= 2 && c->tan_info <= 5))) continue;
    KorDMCornerObjData* a = data(i);
    KorDMCornerObjData* b = data(i + 1);
    if (!a || !b || (a->d2 % b->d1) <= 0.0) qrt_soft_assertion(kTopoSrfSource, kAtCornerLengthRatio);
    if (!a || !b) continue;
    const double len = a->d2.length();
    // A vanishing d2 keeps the ratio at 1.
    c->length_ratio = len > 0.0 ? b->d1.length() / len : 1.0;
    c->tangent_offset = c->pos_info == 4 ? b->d1 - c->length_ratio * a->d2 : Kor3dVector();
  }
  if (m_ring == 0) return;
  // 10. Fixed positions around the ring.
  const std::size_t m = 2 * m_ring - 2;
  for (std::size_t i = 0; i < m; ++i) {
    KorDMCornerContData* c = cont(i);
    KorDMCornerObjData* a = data(i);
    KorDMCornerObjData* b = data(i + 1);
    if (pos_level(c) && a && a->pos_fixed && b && !b->pos_fixed) {
      b->position = a->position + c->offset;
      b->pos_fixed = true;
    }
  }
  for (std::size_t i = m; i >= 1; --i) {
    KorDMCornerContData* c = cont(i);
    KorDMCornerObjData* a = data(i);
    KorDMCornerObjData* b = data(i + 1);
    if (pos_level(c) && a && !a->pos_fixed && b && b->pos_fixed) {
      a->position = b->position - c->offset;
      a->pos_fixed = true;
    }
  }
  // 11. Tangents along shared edges.
  for (std::size_t i = 0; i < m_ring; ++i) {
    KorDMCornerContData* c = cont(i);
    KorDMCornerObjData* a = data(i);
    KorDMCornerObjData* b = data(i + 1);
    if (!c || !a || !(c->pos_info == 2 || c->pos_info == 3)) continue;
    if (a->d2_fixed && b && !b->d1_fixed) {
      b->d1 = c->length_ratio * a->d2;
      b->d1_fixed = true;
    } else if (!a->d2_fixed && b && b->d1_fixed && c->length_ratio != 0.0) {
      a->d2 = b->d1 / c->length_ratio;
      a->d2_fixed = true;
    }
  }
  // 12. Tangents across smooth joins.
  for (std::size_t i = 0; i < m_ring; ++i) {
    KorDMCornerContData* c = cont(i);
    KorDMCornerObjData* a = data(i);
    KorDMCornerObjData* b = data(i + 1);
    if (!c || !a || c->tan_info != 5) continue;
    if (a->d1_fixed && b && !b->d2_fixed) {
      b->d2 = -a->d1;
      b->d2_dir_fixed = true;
    } else if (!a->d1_fixed && b && b->d2_fixed) {
      a->d1 = -b->d2;
      a->d1_dir_fixed = true;
    }
  }
  // 13. Symmetry planes.
  for (std::size_t i = 0; i < m_ring; ++i) {
    KorDMCornerContData* c = cont(i);
    if (!c || c->tan_info != 6) continue;
    KorDMCornerObjData* a = data(i);
    KorDMCornerObjData* b = data(i + 1);
    if (a && a->object && a->object->is_coord_sys() && b && !b->d2_fixed) {
      Kor3dVector nv = a->normal.vector();
      if (nv % b->d2 < 0.0) nv = -nv;
      b->d2 = nv;
      b->d2_dir_fixed = true;
    } else if (a && !a->d1_fixed && b && b->object && b->object->is_coord_sys()) {
      Kor3dVector nv = b->normal.vector();
      if (nv % a->d1 < 0.0) nv = -nv;
      a->d1 = nv;
      a->d1_dir_fixed = true;
    }
  }
  // 14.
  for (std::size_t i = 0; i < m_ring; ++i)
    if (KorDMCornerObjData* d = real(i))
      d->normal_fixed = d->normal_fixed || ((d->d1_fixed || d->d1_dir_fixed) && (d->d2_fixed || d->d2_dir_fixed));
  // 15. Fixed normals over smooth entries.
  auto smooth = [](const KorDMCornerContData* c) { return c && (c->tan_info == 2 || c->tan_info == 5); };
  for (std::size_t i = 0; i < m; ++i) {
    KorDMCornerObjData* a = data(i);
    KorDMCornerObjData* b = data(i + 1);
    if (smooth(cont(i)) && a && a->normal_fixed && b && !b->normal_fixed) {
      b->normal = (a->normal % b->normal) <= 0.0 ? -a->normal : a->normal;
      b->normal_fixed = true;
    }
  }
  for (std::size_t i = m; i >= 1; --i) {
    KorDMCornerObjData* a = data(i);
    KorDMCornerObjData* b = data(i + 1);
    if (smooth(cont(i)) && a && !a->normal_fixed && b && b->normal_fixed) {
      a->normal = (b->normal % a->normal) <= 0.0 ? -b->normal : b->normal;
      a->normal_fixed = true;
    }
  }
}

// ---- orientation, renewal and copy -----------------------------------------------------------

void KorDMTopoOrientFaceEdges(KorDMObject* obj, KorScFace* face) {
  const std::size_t n = face ? face->n_vertices() : 0;
  for (std::size_t i = 0; i < n; ++i) {
    KorScEdge* edge = face->edge(i);
    KorDMSrfCont* r = topo_srf_record(edge);
    if (!r) {
      qrt_soft_assertion(kTopoSrfSource, kAtOrientNoAttribute);
      continue;
    }
    if (r->data.samples.empty()) {
      // A record without samples has nothing to orient.
      qrt_soft_assertion(kTopoSrfSource, kAtOrientNoSamples);
      continue;
    }
    const KorUVPar uv_start = KorDMTopoGetUVPar(obj, edge->start_vertex());
    const KorUVPar uv_end = KorDMTopoGetUVPar(obj, edge->end_vertex());
    const bool first = r->object1 == obj;
    const bool second = r->object2 == obj;
    if (!first && !second) {
      qrt_soft_assertion(kTopoSrfSource, kAtOrientNeitherSide);
      continue;
    }
    for (int side = 0; side < 2; ++side) {
      if ((side == 0 && !first) || (side == 1 && !second)) continue;
      auto uv_of = [&](const KorDMSrfContSingleData* s) { return sample_uv(side == 0 ? s->par1 : s->par2); };
      if (KorDMTopoUVDistance(uv_of(r->data.samples[0]), uv_start) > kOrientTolerance)
        reverse_record(*r, side == 0, side == 1);
      if (KorDMTopoUVDistance(uv_of(r->data.samples[0]), uv_start) > kOrientTolerance)
        qrt_soft_assertion(kTopoSrfSource, side == 0 ? kAtOrientFirstStart : kAtOrientSecondStart);
      if (KorDMTopoUVDistance(uv_of(r->data.samples.last()), uv_end) > kOrientTolerance)
        qrt_soft_assertion(kTopoSrfSource, side == 0 ? kAtOrientFirstEnd : kAtOrientSecondEnd);
    }
  }
}

void KorDMTopoRenewSrfAdjuster(KorDMSrfTopoAdjust* adjuster, KorDiDraw* view, KorDM::ViewLevel level) {
  KorDMObject* object = adjuster ? adjuster->get_object() : nullptr;
  if (!object) {
    qrt_soft_assertion(kTopoSrfSource, kAtRenewOtherObject);
    return;
  }
  const KorArray<KorScFace*> faces = adjuster->get_faces();
  KorDMTopoAdjust* fresh = nullptr;
  if (object->is_surface()) {
    if (faces.size() != 1) qrt_soft_assertion(kTopoSrfSource, kAtRenewFaceCount);
    if (faces.empty()) return;
    fresh = new KorDMSrfTopoAdjustSurface(object, faces.last(), view, level);
  } else if (object->is_face()) {
    fresh = new KorDMSrfTopoAdjustFace(object, faces, view, level);
  } else {
    qrt_soft_assertion(kTopoSrfSource, kAtRenewOtherObject);
    return;
  }
  install_adjuster(object, fresh);
}

void KorDMTopo::copy_srf_structure(KorScMesh* source, KorScMesh*& target, KorDiDraw* view, KorDM::ViewLevel level) {
  if (target) {
    // The caller's mesh would be lost: nothing is copied.
    qrt_soft_assertion(kTopoSrfSource, kAtSrfCopyTargetSet);
    return;
  }
  target = new KorScMesh1(0);
  if (!source) return;
  KorScHashMap<const KorScVertex*, KorScVertex*> vmap;
  for (KorScMeshVertexIterator it(source); !it.done(); it.next()) {
    const KorScVertex* v = it.current_item();
    KorScVertex* copy = target->create_vertex(v->point());
    vmap.enter(v, copy);
    if (const KorDMSrfCorner* corner = topo_srf_corner(v)) {
      auto* attribute = new KorDMSrfCornerAttrib();
      attribute->srf_corner().copy(*corner);
      if (!copy->set_attribute(attribute)) delete attribute;
    }
  }
  std::vector<std::pair<const KorScFace*, KorScFace*>> face_pairs;
  for (KorScMeshFaceIterator it(source); !it.done(); it.next()) {
    const KorScFace* f = it.current_item();
    KorArray<KorScVertex*> vertices;
    for (KorScVertex* v : f->vertices()) {
      KorScVertex** mapped = vmap.find(v);
      vertices.append(mapped ? *mapped : nullptr);
    }
    face_pairs.emplace_back(f, target->create_face(vertices));
  }
  for (KorScMeshEdgeIterator it(source); !it.done(); it.next()) {
    const KorScEdge* e = it.current_item();
    const KorDMSrfCont* r = topo_srf_record(e);
    if (!r) continue;
    KorScVertex** a = vmap.find(e->start_vertex());
    KorScVertex** b = vmap.find(e->end_vertex());
    if (!a || !b) {
      qrt_soft_assertion(kTopoSrfSource, kAtCopyEdgeVertexMissing);
      continue;
    }
    KorScEdge* te = (*a)->find_adj_edge(*b);
    if (!te) {
      qrt_soft_assertion(kTopoSrfSource, kAtCopyEdgeMissing);
      continue;
    }
    auto* attribute = new KorDMSrfContAttrib();
    attribute->srf_cont().copy(*r);
    if (te->start_vertex() != *a) reverse_record(attribute->srf_cont(), true, true);
    if (!te->set_attribute(attribute)) delete attribute;
  }
  KorArray<KorDMObject*> face_objects;
  KorScHashMap<KorDMObject*, KorArray<KorScFace*>*> face_lists;
  for (const auto& pair : face_pairs) {
    const auto* attribute = dynamic_cast<const KorDMSrfObjectAttrib*>(pair.first->attribute());
    if (!attribute || !pair.second) {
      qrt_soft_assertion(kTopoSrfSource, kAtCopyFaceNoAttribute);
      continue;
    }
    auto* copy = new KorDMSrfObjectAttrib(*attribute);
    if (!pair.second->set_attribute(copy)) delete copy;
    KorDMObject* object = attribute->object();
    if (object && object->is_surface()) {
      install_adjuster(object, new KorDMSrfTopoAdjustSurface(object, pair.second, view, level));
    } else if (object && object->is_face()) {
      KorArray<KorScFace*>** list = face_lists.find(object);
      if (!list) {
        face_lists.enter(object, new KorArray<KorScFace*>());
        face_objects.append(object);
        list = face_lists.find(object);
      }
      (*list)->append(pair.second);
    } else {
      qrt_soft_assertion(kTopoSrfSource, kAtCopyOtherObject);
    }
  }
  for (KorDMObject* object : face_objects) {
    KorArray<KorScFace*>* list = *face_lists.find(object);
    install_adjuster(object, new KorDMSrfTopoAdjustFace(object, *list, view, level));
    delete list;
  }
}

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
  if (!edge->set_attribute(attribute)) {
    delete attribute;
    qrt_soft_assertion(kTopoSrfSource, kAtEdgeMissingOrRefused);
  }
  KorDMSrfCont* r = topo_srf_record(edge);
  if (!r) return nullptr;
  r->object1 = object;
  r->srf_edge_info1 = number;
  r->edge_object1 = edge_object;
  r->cont_info.reset();
  return r;
}

struct BoundaryVertex {
  KorScVertex* vertex;
  std::size_t half_edge;  // index into the boundary's kept half-edge objects
};

}  // namespace

void KorDMTopo::add_srf_object(KorDMObject* obj) {
  if (!obj) return;
  KorScMesh* mesh = surface_topo();
  if (!mesh) return;
  if (obj->is_surface()) {
    const auto* surface = dynamic_cast<const KorCgSurface*>(obj->get_working_entity());
    // Without a surface nothing is made, not even bare vertices.
    if (!surface) return;
    const KorUVPar lo = surface->uv_min(), hi = surface->uv_max();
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
      const bool rev = h->get_related_dir_edge()->reversed_from_loop();
      KorUVPar uv;
      c->evaluate_uv(rev ? c->end_param() : c->start_param(), uv);
      KorScVertex* v = mesh->create_vertex(Kor3dPoint());
      all_made.push_back(v);
      made.push_back({v, k});
      initialize_outer_vertex(v, obj, uv);
      const std::size_t nd = c->n_discont(2);
      for (std::size_t q = 1; q + 1 < nd; ++q) {
        const double t = c->discont(rev ? nd - 1 - q : q, 2);
        KorUVPar before_uv, after_uv;
        KorUVVec d1, d2;
        c->evaluate_uv(t, KorEvalFromLeft, before_uv, &d1);
        c->evaluate_uv(t, KorEvalFromRight, after_uv, &d2);
        const Kor3dDirection a(d1.u(), d1.v(), 0.0), bb(d2.u(), d2.v(), 0.0);
        if (a.is_null() || bb.is_null() || std::fabs(a % bb) >= 0.8) continue;
        KorScVertex* corner = mesh->create_vertex(Kor3dPoint());
        all_made.push_back(corner);
        made.push_back({corner, k});
        initialize_outer_vertex(corner, obj, after_uv);
      }
    }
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
      for (KorScVertex* v : all_made) (void)mesh->remove_vertex(v);
      continue;
    }
    const std::size_t m = made.size();
    for (std::size_t i = 0; i < m; ++i) {
      KorScEdge* edge = made[i].vertex->find_adj_edge(made[(i + 1) % m].vertex);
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
  install_adjuster(obj, new KorDMSrfTopoAdjustFace(obj, faces, view_, view_level_));
}

void KorDMTopo::remove_srf_object(KorDMObject* obj) {
  if (!obj) return;
  KorScMesh* mesh = surface_topo();
  // Let go of every neighbour first: a shared edge is freed and taken apart,
  // a plane on a boundary edge is dropped.
  for (std::size_t guard = 0; mesh && guard < mesh->n_edges() + 1; ++guard) {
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
      r->object2 = nullptr;
      r->srf_edge_info2 = 0;
      r->edge_object2 = nullptr;
    }
  }
  auto* adjuster = dynamic_cast<KorDMSrfTopoAdjust*>(obj->get_topo_adjuster());
  if (!adjuster || !mesh) {
    qrt_soft_assertion(kTopoSrfSource, kAtSrfRemoveNoAdjuster);
  } else {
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
      const bool first = r->object1 == obj;
      const KorDM::SrfEdgeInfo number = first ? r->srf_edge_info1 : r->srf_edge_info2;
      KorDMObject* c = first ? r->edge_object1 : r->edge_object2;
      const KorUVPar a = KorDMTopoGetUVPar(obj, e->start_vertex());
      const KorUVPar b = KorDMTopoGetUVPar(obj, e->end_vertex());
      double ta = 0.0, tb = 0.0;
      KorDMTopoFindParRange(a, b, number, c, ta, tb);
      const double t = std::clamp(KorDMTopoFindPar(uv, number, c), std::min(ta, tb), std::max(ta, tb));
      const KorUVPar p = KorDMTopoEvalUVPar(t, obj, number, c);
      const double d = KorDMTopoUVDistance(uv, p);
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
  if (t0 > t1) {
    std::swap(t0, t1);
    std::swap(a, b);
  }
  if (!(t0 < t1)) return nullptr;
  const KorSbQrtBSpline linear(1, {t0, t1}, {2, 2});
  const KorArray<KorUVPar> points{a, b};
  return new KorBrSplSurfaceCurve(surface, linear, points, nullptr,
                                  e == 1 || e == 3 ? KorBrSrfCrvIsoV : KorBrSrfCrvIsoU, true);
}
