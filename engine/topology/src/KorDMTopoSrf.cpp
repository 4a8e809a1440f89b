// The surface half of the topology manager, vertices and edges: the outer
// vertex of a surface mesh, whether an edge is connected, the basis of an
// edge record and the edge update. The corner refresh, the orientation,
// renewal and copy, and entering and removing objects live in
// KorDMTopoSrfCorners.cpp, KorDMTopoSrfRenew.cpp and KorDMTopoSrfObjects.cpp.
#include "KorDMTopoSrfInternal.h"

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
