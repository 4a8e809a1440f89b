// Curve-end and edge parameter helpers, and the record's marker and match level.
#include "KorDMTopoParams.h"

#include <algorithm>
#include <cmath>

#include "KelCgDist.h"
#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgJets.h"
#include "KorCgSurface.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMTopoAttribs.h"
#include "KorDMTopoCont.h"
#include "KorGtCurveContinuity.h"
#include "KorSbQrtBSpline.h"
#include "KorScElements.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtSetDerivativeLevel = 3004;
constexpr int kAtCrvParInfoOtherKind = 3061;
constexpr int kAtEdgeCurveBadEdge = 3093;
constexpr int kAtFindParNoCurve = 3131;
constexpr int kAtFindParBadEdge = 3137;
constexpr int kAtFindParRangeSeam = 3178;
constexpr int kAtFindParRangeBadEdge = 3214;
constexpr int kAtEvalUVParNoEdgeObject = 3236;
constexpr int kAtEvalUVParNotSurface = 3249;
constexpr int kAtEvalUVParBadEdge = 3266;
constexpr int kAtGetUVParNotFound = 3290;

constexpr const char* kTopoParamsSource = "kordmtopo_utils";
// Snapping distance of a uv point just outside its surface's range.
constexpr double kSnapTolerance = 1e-12;

// Null when there is no object or its working entity is no surface curve; the edge 5 branches
// below test for that before using the curve.
const KorBrSurfaceCurve* boundary_curve(const KorDMObject* object) {
  return object ? KorBrSurfaceCurve::cast(object->get_working_entity()) : nullptr;
}

// A face yields its underlying geometry and a surface yields itself; anything else gives null.
const KorCgSurfaceEval* surface_of(const KorDMObject* object) {
  const KorCgEntity* entity = object ? object->get_working_entity() : nullptr;
  if (const auto* face = dynamic_cast<const KorBrFace*>(entity)) return face->geometry();
  return dynamic_cast<const KorCgSurface*>(entity);
}

// The curve parameter of a uv point on a boundary curve's surface: its ends
// when the point is one of them, else the projection.
double project(const KorBrSurfaceCurve& curve, const Kor3dPoint& p) {
  double t = curve.start_param(), distance = 0.0;
  KelCgCrvDistPt(&curve, p, Kor3dResObj::same_point_tol(), t, distance);
  return t;
}

// Without a surface the curve is taken to lie in the parameter plane, so uv (2, 3) becomes the
// point (2, 3, 0).
Kor3dPoint point_on(const KorBrSurfaceCurve& curve, const KorUVPar& uv) {
  const KorCgSurface* surface = curve.surface_ref();
  return surface ? surface->position(uv) : Kor3dPoint(uv.u(), uv.v(), 0.0);
}

Kor3dPoint curve_point(const KorCgCurve& curve, double t) {
  Kor3dPoint p;
  curve.evaluate(t, KorEvalFromRight, &p);
  return p;
}

}  // namespace

// Appends to the text rather than replacing it. One general curve on either side makes it a curve
// record, which matters only for tangent levels 5 and 6: they then show T instead of L.
void KorDMTopoGetContMarker(const KorDMCont& record, KorString& text) {
  const bool curve_side =
      (record.object1 && record.object1->is_gen_curve()) || (record.object2 && record.object2->is_gen_curve());
  text += KorDMTopo_marker_text(record.cont_info.levels(), curve_side);
}

int KorDMTopoGetMatchLevel(const KorDMContInfo& info) {
  return KorDMTopo_match_level(info.levels());
}

// Aligns one end of the curve with the jet, up to the given level, through the kernel's curve
// alignment. The end and the entity kind are checked before level 0 is accepted, so a bad end
// fails even where nothing would be bound.
bool KorDMTopoSetCrvDerivative(KorCgEntity* entity, KorDM::CrvParInfo end, int level, int other_level,
                               const KorDMJet& jet) {
  if (level < 0 || level > 4) {
    qrt_soft_assertion(kTopoParamsSource, kAtSetDerivativeLevel);
    level = std::clamp(level, 0, 4);
  }
  if (end != 2 && end != 3) return false;
  if (!is_curve(entity) && !is_polygon(entity)) return false;
  // Level 0 binds nothing: the curve stays as it is.
  if (level == 0) return true;
  KorCgCurveJet kernel_jet(jet.position, jet.d1, jet.d2, jet.d3);
  // A level counts the position as its first quantity, so the jet degree is one lower: level 1
  // asks for degree 0, the position alone, and level 3 for degree 2.
  kernel_jet.set_jet_degree(level - 1);
  return KorGt_align_curve_end(static_cast<KorCgCurve*>(entity), kernel_jet, end == 2 ? 1 : 2,
                               std::clamp(other_level, 0, 4), 2)
      .ok();
}

// Answers 2 for the start and 3 for the end, whichever parameter is nearer. A tie goes to the end:
// on a range from 0 to 1, t = 0.5 gives 3.
KorDM::CrvParInfo KorDMTopoGetCrvParInfo(KorDMObject* object, double t) {
  if (object && object->is_curve()) {
    const auto* curve = dynamic_cast<const KorCgCurve*>(object->get_working_entity());
    if (curve) return std::fabs(curve->start_param() - t) < std::fabs(curve->end_param() - t) ? 2 : 3;
  }
  // A polygon is not measured by nearness: only exactly 0 is its start, so even 0.2 counts as the
  // end.
  if (object && object->is_polygon()) return t == 0.0 ? 2 : 3;
  qrt_soft_assertion(kTopoParamsSource, kAtCrvParInfoOtherKind);
  return 0;
}

double KorDMTopoUVDistance(const KorUVPar& a, const KorUVPar& b) {
  return std::sqrt((a.v() - b.v()) * (a.v() - b.v()) + (a.u() - b.u()) * (a.u() - b.u()));
}

KorCgCurve* KorDMTopoGetEdgeCurve(const KorCgSurface& surface, KorDM::SrfEdgeInfo edge) {
  if (edge < 1 || edge > 4) {
    qrt_soft_assertion(kTopoParamsSource, kAtEdgeCurveBadEdge);
    return nullptr;
  }
  const KorUVPar lo = surface.uv_min(), hi = surface.uv_max();
  // Edges 1 and 3 hold v constant (kind 1), edges 2 and 4 hold u constant (kind 0). For u from 0
  // to 2, edge 2 is the isoparametric curve of kind 0 at u = 2.
  const int kind = (edge == 1 || edge == 3) ? 1 : 0;
  const double value = edge == 1 ? lo.v() : edge == 2 ? hi.u() : edge == 3 ? hi.v() : lo.u();
  KorCgCurve* curve = nullptr;
  if (!surface.extract_isoparametric_curve(kind, value, curve).ok()) {
    // A failed extraction may have left a curve behind; the pointer began as null, so deleting it
    // is harmless if not.
    delete curve;
    return nullptr;
  }
  return curve;
}

double KorDMTopoFindPar(const KorUVPar& uv, KorDM::SrfEdgeInfo edge, const KorDMObject* edge_object) {
  // The natural edges run along one parameter, so the other coordinate is dropped without a check
  // that the point lies on the edge.
  if (edge == 1 || edge == 3) return uv.u();
  if (edge == 2 || edge == 4) return uv.v();
  if (edge == 5 && edge_object) {
    const KorBrSurfaceCurve* curve = boundary_curve(edge_object);
    if (!curve) {
      qrt_soft_assertion(kTopoParamsSource, kAtFindParNoCurve);
      return 0.0;
    }
    const Kor3dPoint p = point_on(*curve, uv);
    // The ends are compared before projecting, so a point at an end gets exactly the end's
    // parameter. On a closed curve both comparisons hold and the start wins; KorDMTopoFindParRange
    // treats that seam with more care.
    if (p.geom_equal(curve_point(*curve, curve->start_param()))) return curve->start_param();
    if (p.geom_equal(curve_point(*curve, curve->end_param()))) return curve->end_param();
    return project(*curve, p);
  }
  qrt_soft_assertion(kTopoParamsSource, kAtFindParBadEdge);
  return 0.0;
}

// Finds the parameters of two points on the same edge together, because on a closed boundary curve
// one point can decide which end the other belongs to. Where edge 5 has no usable curve, or the
// edge is unknown, ta and tb keep the caller's values.
void KorDMTopoFindParRange(const KorUVPar& a, const KorUVPar& b, KorDM::SrfEdgeInfo edge,
                           const KorDMObject* edge_object, double& ta, double& tb) {
  if (edge == 1 || edge == 3) {
    ta = a.u();
    tb = b.u();
    return;
  }
  if (edge == 2 || edge == 4) {
    ta = a.v();
    tb = b.v();
    return;
  }
  if (edge != 5 || !edge_object) {
    qrt_soft_assertion(kTopoParamsSource, kAtFindParRangeBadEdge);
    return;
  }
  const KorBrSurfaceCurve* curve = boundary_curve(edge_object);
  if (!curve) return;
  const double start = curve->start_param(), end = curve->end_param();
  const Kor3dPoint s = curve_point(*curve, start), e = curve_point(*curve, end);
  const Kor3dPoint pa = point_on(*curve, a), pb = point_on(*curve, b);
  const bool a_s = pa.geom_equal(s), a_e = pa.geom_equal(e), b_s = pb.geom_equal(s), b_e = pb.geom_equal(e);
  // A seam point is both start and end, so it takes the end nearer to the other point. With a
  // range from 0 to 10, a partner at 3 gives 0 and one at 8 gives 10; a partner at exactly 5 gives
  // 10.
  auto nearer_seam = [&](double t) { return (end - t) > (t - start) ? start : end; };
  // Matching both ends means the curve closes on itself at this point. The partner must be
  // projected first, since the seam's choice depends on its parameter.
  if (a_s && a_e) {
    if (b_s || b_e) qrt_soft_assertion(kTopoParamsSource, kAtFindParRangeSeam);
    tb = project(*curve, pb);
    ta = nearer_seam(tb);
  } else if (b_s && b_e) {
    if (a_s || a_e) qrt_soft_assertion(kTopoParamsSource, kAtFindParRangeSeam);
    ta = project(*curve, pa);
    tb = nearer_seam(ta);
  } else if (a_s) {
    ta = start;
    tb = b_e ? end : project(*curve, pb);
  } else if (a_e) {
    ta = end;
    tb = b_s ? start : project(*curve, pb);
  } else {
    ta = project(*curve, pa);
    tb = b_s ? start : b_e ? end : project(*curve, pb);
  }
}

// Looks through the corner's entries for the object and takes the first whose parameter is a
// surface one; entries of the object with another kind are passed over. If none fits, the
// assertion fires and (0, 0) is returned.
KorUVPar KorDMTopoGetUVPar(const KorDMObject* object, KorScVertex* vertex) {
  auto* attribute = vertex ? dynamic_cast<KorDMSrfCornerAttrib*>(vertex->attribute()) : nullptr;
  if (attribute) {
    for (const KorDMCornerObjData* d : attribute->srf_corner().objects) {
      if (!d || d->object != object) continue;
      if (const auto* par = dynamic_cast<const KorDMSurfacePar*>(d->par)) return par->get_uv();
    }
  }
  qrt_soft_assertion(kTopoParamsSource, kAtGetUVParNotFound);
  return KorUVPar(0.0, 0.0);
}

// The way back from KorDMTopoFindPar: places the edge parameter t on the edge in uv. With v ending
// at 1, t = 0.25 on edge 3 gives (0.25, 1). When the edge cannot be evaluated the answer is (t,
// t).
KorUVPar KorDMTopoEvalUVPar(double t, const KorDMObject* surface_object, KorDM::SrfEdgeInfo edge,
                            const KorDMObject* edge_object) {
  const KorUVPar neutral(t, t);
  if (edge == 5) {
    const KorBrSurfaceCurve* curve = boundary_curve(edge_object);
    if (!curve) {
      qrt_soft_assertion(kTopoParamsSource, kAtEvalUVParNoEdgeObject);
      return neutral;
    }
    return curve->uv(t);
  }
  if (edge < 1 || edge > 4) {
    qrt_soft_assertion(kTopoParamsSource, kAtEvalUVParBadEdge);
    return neutral;
  }
  if (surface_object && !surface_object->is_surface() && !surface_object->is_face())
    qrt_soft_assertion(kTopoParamsSource, kAtEvalUVParNotSurface);
  const KorCgSurfaceEval* surface = surface_of(surface_object);
  if (!surface) {
    qrt_soft_assertion(kTopoParamsSource, kAtEvalUVParNotSurface);
    return neutral;
  }
  const KorUVPar lo = surface->uv_min(), hi = surface->uv_max();
  switch (edge) {
    case 1:
      return KorUVPar(t, lo.v());
    case 2:
      return KorUVPar(hi.u(), t);
    case 3:
      return KorUVPar(t, hi.v());
    // Only edge 4 arrives here, as other values were turned away above.
    default:
      return KorUVPar(lo.u(), t);
  }
}

// Without `snapped` this is the surface's own range test. With it, a point outside by no more than
// the snapping distance also passes, and `snapped` tells whether the point had to be moved.
// `snapped_uv` is written only in that case, so callers must go on using their own uv otherwise.
bool inside_parameter_range(const KorCgEntity* entity, const KorUVPar& uv, bool* snapped, KorUVPar* snapped_uv) {
  const auto* surface = dynamic_cast<const KorCgSurface*>(entity);
  if (!surface || !std::isfinite(uv.u()) || !std::isfinite(uv.v())) {
    if (snapped) *snapped = false;
    return false;
  }
  if (!snapped) return surface->in_range(uv);
  *snapped = false;
  if (surface->in_range(uv)) return true;
  const KorUVPar lo = surface->uv_min(), hi = surface->uv_max();
  auto snap = [](double x, double low, double high, bool& failed) {
    if (x < low) {
      if (low - x <= kSnapTolerance) return low;
      failed = true;
    } else if (x > high) {
      if (x - high <= kSnapTolerance) return high;
      failed = true;
    }
    return x;
  };
  bool u_failed = false, v_failed = false;
  const double u = snap(uv.u(), lo.u(), hi.u(), u_failed);
  const double v = snap(uv.v(), lo.v(), hi.v(), v_failed);
  // Both coordinates must be within reach: a u that could be snapped does not help if v is too far
  // out.
  if (v_failed || u_failed) return false;
  *snapped = true;
  if (snapped_uv) *snapped_uv = KorUVPar(u, v);
  return true;
}

// Gives the inclusive range of coefficients tied to x. An invalid basis or a non-finite x leaves
// `first` and `last` as they were, so the caller should set them beforehand.
void get_index_range(const KorSbQrtBSpline& basis, double x, bool widen, std::uint64_t& first, std::uint64_t& last) {
  if (!basis.is_valid() || !std::isfinite(x)) return;
  const long j = basis.find_bp(x);
  const std::size_t n = basis.n_coeff();
  // Between breakpoints the whole span's range is returned, and `widen` has no effect.
  if (j < 0) {
    const std::size_t k = basis.segment(x, KorEvalFromRight);
    first = basis.start_index(k);
    last = basis.end_index(k);
    return;
  }
  if (j == 0) {
    first = 0;
    last = widen && n > 1 ? 1 : 0;
    return;
  }
  if (static_cast<std::size_t>(j) + 1 == basis.n_bp()) {
    last = n - 1;
    first = widen && n > 1 ? n - 2 : n - 1;
    return;
  }
  // At an inner breakpoint only the coefficients common to both adjoining spans remain. If the
  // span before has 0 to 3 and the one after 1 to 4, the range is 1 to 3, and widening makes it 0
  // to 4. The guards keep the widened range within the basis.
  first = basis.start_index(static_cast<std::size_t>(j));
  last = basis.end_index(static_cast<std::size_t>(j) - 1);
  if (widen) {
    if (first > 0) --first;
    if (last + 1 < n) ++last;
  }
}
