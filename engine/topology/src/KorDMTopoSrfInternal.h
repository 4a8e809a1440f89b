// What the parts of the surface half of the topology manager share (vertices
// and edges, the corner refresh, orientation, renewal and copy, entering and
// removing objects): the source name and fixed report positions of their
// reports, and small helpers on edge records and on the sides of surfaces and
// faces. Private to engine/topology.
#pragma once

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

inline KorDMSrfCont* topo_srf_record(const KorScEdge* edge) {
  return kor_topo_detail::srf_edge_record(edge);
}

inline KorDMSrfCorner* topo_srf_corner(const KorScVertex* vertex) {
  return kor_topo_detail::srf_vertex_corner(vertex);
}

inline bool real_side(const KorDMObject* object) {
  return object && !object->is_coord_sys();
}

inline KorUVPar sample_uv(const KorDMSurfacePar* par) {
  return par ? par->get_uv() : KorUVPar();
}

// Reverses the order of the samples and one side's end data (or both).
inline void reverse_record(KorDMSrfCont& r, bool side1, bool side2) {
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
inline void install_adjuster(KorDMObject* object, KorDMTopoAdjust* adjuster) {
  if (!object) {
    delete adjuster;
    return;
  }
  object->set_topo_adjuster(adjuster);
}

// The basis restricted to [a, b] (a < b), ends clamped; a breakpoint closer
// to an end than a small share of its own span there is left out.
inline KorSbQrtBSpline* restricted_basis(const KorSbQrtBSpline& basis, double a, double b) {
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
inline bool srf_face_on_right(const KorBrFace* face, const KorBrSurfaceCurve* curve) {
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

inline bool side_frame(const KorDMObject* object, KorDM::SrfEdgeInfo e, const KorDMObject* c, double t, KorUVPar& uv,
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
inline KorArray<double> chord_lengths(const KorDMObject* o, KorDM::SrfEdgeInfo e, const KorDMObject* c,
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

inline double interpolate_at(double s, const KorArray<double>& sv, const KorArray<double>& pv, std::size_t j) {
  // Between entries j - 1 and j; at j = 0 the first entry.
  if (j == 0) return pv[0];
  const double den = sv[j] - sv[j - 1];
  if (den == 0.0) return pv[j];
  return ((s - sv[j - 1]) * pv[j] + (sv[j] - s) * pv[j - 1]) / den;
}

}  // namespace
