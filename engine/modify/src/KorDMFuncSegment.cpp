#include "KorDMFuncSegment.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <utility>

#include "KelCg.h"
#include "KelCgDist.h"
#include "Kor3dResObj.h"
#include "KorAssert.h"
#include "KorBrCurveUpdate.h"
#include "KorBrFace.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrUtils.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMApprox.h"
#include "KorDMFaceFactory.h"
#include "KorDMGeometry.h"
#include "KorDMGeometryFaceFactory.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMPick.h"
#include "KorDMRef.h"
#include "KorDMSessionLinks.h"
#include "KorDMTopoUtils.h"
#include "KorDMUtils.h"
#include "KorSbQrt1Spline.h"
#include "KorSbQrt2Spline.h"
#include "KorStPointFilterOperator.h"

namespace {

constexpr const char* kSegmentSource = "kordmfuncsegment";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtSegmentBadObject = 1550;
constexpr int kAtSegmentBadRequest = 1551;
constexpr int kAtSegmentTooMany = 1552;
constexpr int kAtSegmentCurveCount = 1773;
constexpr int kAtSegmentRemoveSpline = 1815;
constexpr int kAtSegmentRemoveSrfCurve = 1857;
constexpr int kAtSegmentRemovePolygon = 1900;
constexpr int kAtSegmentRemoveOther = 1903;
constexpr int kAtSegmentSurfaceAxis = 2178;
constexpr int kAtSegmentSurfaceCount = 2181;
constexpr int kAtSegmentSurfaceRemoveCount = 2237;
constexpr int kAtSegmentSurfaceOther = 2240;

// Points along the cut side of a re-fitted part at which its deviation is measured.
constexpr int kTrimBoundarySamples = 400;
constexpr int kAtSegmentNoSet = 256;
constexpr int kAtSegmentNoKinds = 258;
constexpr int kAtSegmentTrimNotSurface = 308;
constexpr int kAtSegmentTrimNoPolyline = 309;
constexpr int kAtSegmentTrimBadPolyline = 310;
constexpr int kAtSegmentTrimSideOff = 641;
constexpr int kAtSegmentTrimFitFailed = 703;
constexpr int kAtSegmentTrimBand = 766;
constexpr int kAtSegmentTrimOther = 877;
constexpr int kAtSegmentNotPolygon = 350;
constexpr int kAtSegmentFilterNotPolygon = 368;
constexpr int kAtSegmentFilterFailed = 953;
constexpr int kAtSegmentBadSetup = 351;
constexpr int kAtSegmentNewObjectsNoSet = 392;
constexpr int kAtSegmentAddObject = 454;
constexpr int kAtSegmentStoreObject = 457;
constexpr int kAtSegmentNothingChanged = 576;
constexpr int kAtSegmentPolygonInsertEval = 994;
constexpr int kAtSegmentPolygonTrimLow = 1033;
constexpr int kAtSegmentPolygonTrimHigh = 1042;
constexpr int kAtSegmentPolygonSplitEval = 1055;
constexpr int kAtSegmentPolygonSplitEmpty = 1109;
constexpr int kAtSegmentRemoveKnots = 1141;
constexpr int kAtSegmentInsertKnots = 1170;
constexpr int kAtSegmentSurfaceRemoveKnots = 1318;
constexpr int kAtSegmentSurfaceTrimBoth = 1346;
constexpr int kAtSegmentSurfaceSplitEmpty = 1427;
constexpr int kAtSegmentOtherGeometry = 1498;
constexpr int kAtSegmentUpdateRefused = 1502;
constexpr int kAtSegmentPieceFailed = 1503;
constexpr int kAtSegmentFaceNotSurface = 1483;
constexpr int kAtSegmentFaceNotTaken = 1489;
constexpr int kAtSegmentFaceBothDirections = 1437;
constexpr int kAtSegmentFaceRemoveDb = 405;
constexpr int kAtSegmentFaceRemoveSet = 407;
constexpr int kAtSegmentFaceReaddDb = 445;
constexpr int kAtSegmentFaceReaddSet = 449;
constexpr int kAtSegmentFaceTrimSide = 1347;
constexpr int kAtSegmentFaceTrimNothing = 1348;
constexpr int kAtSegmentEdgeConvert = 1213;
constexpr int kAtSegmentEdgeSplit = 1212;
constexpr int kAtSegmentEdgeNotTaken = 1214;

constexpr double kSegmentParTolFactor = 1000.0;

// The curve-like geometry a request works on, with its break structure.
struct SegmentCurveView {
  const KorCgCurve* curve = nullptr;
  const KorCgPolygon* polygon = nullptr;
  const KorSbQrt1Spline* spline = nullptr;  // spline curves and spline surface curves
  bool surface_curve = false;
  bool bezier = false;

  bool has_breaks() const { return spline || polygon; }
  std::size_t n_breaks() const { return spline ? spline->n_bp() : polygon->n_points(); }
  double break_value(std::size_t i) const { return spline ? spline->bp_val(i) : polygon->get_param(i); }
};

// Collects the parameters of one request; refuses beyond the written-down limit.
struct SegmentOut {
  KorArray<KorDMPar*>& list;
  std::size_t added = 0;
  bool overflow = false;

  // Whether `count` more parameters fit.
  bool room_for(double count) {
    if (overflow || static_cast<double>(added) + count > kMaxSegmentParameters) {
      if (!overflow) qrt_soft_assertion(kSegmentSource, kAtSegmentTooMany);
      overflow = true;
      return false;
    }
    return true;
  }
  void add(KorDMPar* par) {
    list.append(par);
    ++added;
  }
};

void segment_add_curve_param(const SegmentCurveView& view, double t, double lo, SegmentOut& out) {
  if (view.polygon) {
    const double index = std::floor(lo);
    const double fraction = t - index;
    out.add(new KorDMPolygonPar(static_cast<int>(index), &fraction));
  } else {
    out.add(new KorDMCurvePar(t));
  }
}

// Number of pieces of [lo, hi]: the count, or the arc length over spacing plus one
// (negative when the length cannot be measured).
// Bounds on the arc length over [lo, hi] of a polynomial control-point curve of degree 3 at most, when
// [lo, hi] lies in one break segment: the chord below and the length of the piece's Bezier polygon (built
// from the derivatives at lo) above.
bool segment_length_bounds(const KorCgCurve* curve, double lo, double hi, double& low, double& high) {
  const auto* cp = dynamic_cast<const KorCgControlPointCurve*>(curve);
  if (!cp || !cp->is_valid() || cp->is_rational() || cp->periodic() || !(lo < hi)) return false;
  const int p = cp->degree();
  if (p < 1 || p > 3) return false;
  const KorSbQrtBSpline& basis = cp->basis();
  if (basis.span(lo, KorEvalFromRight) != basis.span(hi, KorEvalFromLeft)) return false;
  Kor3dPoint c0;
  Kor3dVector d[3];
  cp->evaluate(lo, KorEvalFromRight, &c0, &d[0], &d[1], &d[2]);
  // Forward differences of the Bezier points: (p - j)! / p! h^j C^(j)(lo).
  const double h = hi - lo;
  Kor3dVector delta[4];
  double scale = 1.0;
  for (int j = 1; j <= p; ++j) {
    scale *= h / (p - j + 1);
    delta[j] = d[j - 1] * scale;
  }
  // b_k = sum over j of binomial(k, j) delta^j b_0.
  Kor3dPoint b[4];
  for (int k = 0; k <= p; ++k) {
    b[k] = c0;
    double binomial = 1.0;
    for (int j = 1; j <= k; ++j) {
      binomial = binomial * (k - j + 1) / j;
      b[k] = b[k] + delta[j] * binomial;
    }
  }
  low = b[p].distance(b[0]);
  high = 0.0;
  for (int k = 0; k < p; ++k) high += b[k + 1].distance(b[k]);
  return std::isfinite(high);
}

double segment_piece_count(const KorCgCurve* curve, double lo, double hi, int count, double spacing) {
  if (count != -1) return count;
  // The count only needs the length's multiple of the spacing: where the bounds agree on it, and lie
  // clear of a whole multiple, the quadrature is not needed.
  double low = 0.0;
  double high = 0.0;
  if (segment_length_bounds(curve, lo, hi, low, high)) {
    const double q_low = low / spacing;
    const double q_high = high / spacing;
    const double margin = 1e-9 * std::fmax(1.0, q_high);
    const double n_low = std::floor(q_low - margin);
    if (n_low == std::floor(q_high + margin)) return n_low + 1.0;
  }
  double length = 0.0;
  if (lo < hi && KelCgCrvArcLength(curve, lo, hi, length).failed()) return -1.0;
  return std::floor(length / spacing) + 1.0;
}

// Divides [lo, hi] into n equal pieces; the inner division points are appended.
void segment_divide_interval(const SegmentCurveView& view, double lo, double hi, int count, double spacing,
                             SegmentOut& out) {
  const double n = segment_piece_count(view.curve, lo, hi, count, spacing);
  if (!(n > 1.0) || !(lo < hi) || !out.room_for(n - 1.0)) return;
  const double step = (hi - lo) / n;
  for (int k = 1; k < static_cast<int>(n); ++k) segment_add_curve_param(view, lo + k * step, lo, out);
}

bool segment_project(const KorCgCurve* curve, const Kor3dPoint& point, double& t) {
  double distance = 0.0;
  t = curve->start_param();
  return KelCgCrvDistPt(curve, point, Kor3dResObj::same_point_tol(), t, distance).ok();
}

// The break segment of a curve around t: the inner breaks (or inner polygon
// points) that enclose it, else the range ends.
void segment_interval_around(const SegmentCurveView& view, double t, double& lo, double& hi) {
  lo = view.curve->start_param();
  hi = view.curve->end_param();
  if (view.bezier || !view.has_breaks()) return;
  const std::size_t n = view.n_breaks();
  if (view.polygon) {
    for (std::size_t i = 0; i + 1 < n; ++i)
      if (view.break_value(i) <= t) lo = view.break_value(i);
    for (std::size_t i = n; i-- > 1;)
      if (view.break_value(i) >= t) hi = view.break_value(i);
    return;
  }
  for (std::size_t i = 1; i + 1 < n; ++i)
    if (view.break_value(i) <= t) lo = view.break_value(i);
  for (std::size_t i = n - 1; i-- > 1;)
    if (view.break_value(i) >= t) hi = view.break_value(i);
}

bool segment_near_inner_break(const SegmentCurveView& view, double t, double tol) {
  if (view.bezier || !view.has_breaks()) return false;
  for (std::size_t i = 1; i + 1 < view.n_breaks(); ++i)
    if (std::fabs(view.break_value(i) - t) < tol) return true;
  return false;
}

void segment_curve_insertion(const SegmentCurveView& view, const KorArray<Kor3dPoint>& points, bool split, int count,
                             double spacing, SegmentOut& out) {
  const KorCgCurve* curve = view.curve;
  if (points.size() == 0) {
    // Uniform subdivision of every break segment.
    KorArray<double> breaks;
    if (view.polygon) {
      for (std::size_t i = 0; i + 1 < view.polygon->n_points(); ++i) breaks.append(view.polygon->get_param(i));
    } else if (view.spline && view.surface_curve) {
      for (std::size_t i = 1; i + 1 < view.spline->n_bp(); ++i) breaks.append(view.spline->bp_val(i));
    } else if (view.spline) {
      for (std::size_t i = 0; i < view.spline->n_bp(); ++i) breaks.append(view.spline->bp_val(i));
    } else {
      breaks.append(curve->start_param());
      breaks.append(curve->end_param());
    }
    for (std::size_t i = 0; i + 1 < breaks.size(); ++i)
      segment_divide_interval(view, breaks[i], breaks[i + 1], count, spacing, out);
    return;
  }
  if (count == 0) {
    const double tol = kSegmentParTolFactor * curve->same_par_tol();
    for (std::size_t i = 0; i < points.size(); ++i) {
      double t = 0.0;
      if (!segment_project(curve, points[i], t)) continue;
      if (std::fabs(t - curve->start_param()) < tol || std::fabs(curve->end_param() - t) < tol) continue;
      if (!split && segment_near_inner_break(view, t, tol)) continue;
      if (!out.room_for(1.0)) return;
      segment_add_curve_param(view, t, std::floor(t), out);
    }
    return;
  }
  if (count > 1 || count == -1) {
    double t = 0.0;
    if (!segment_project(curve, points[0], t)) return;
    double lo = 0.0;
    double hi = 0.0;
    segment_interval_around(view, t, lo, hi);
    segment_divide_interval(view, lo, hi, count, spacing, out);
    return;
  }
  qrt_soft_assertion(kSegmentSource, kAtSegmentCurveCount);
}

void segment_curve_removal(const SegmentCurveView& view, const KorArray<Kor3dPoint>& points, SegmentOut& out) {
  if (!view.has_breaks() || view.bezier) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentRemoveOther);
    return;
  }
  const std::size_t n = view.n_breaks();
  if (points.size() == 1) {
    std::size_t best = 0;
    double best_distance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i + 1 < n; ++i) {
      const double d = view.curve->position(view.break_value(i)).distance(points[0]);
      if (d < best_distance) {
        best_distance = d;
        best = i;
      }
    }
    if (best == 0) return;
    if (view.polygon)
      out.add(new KorDMPolygonPar(static_cast<int>(best)));
    else
      out.add(new KorDMCurvePar(view.break_value(best)));
    return;
  }
  if (points.size() == 2) {
    double t1 = 0.0;
    double t2 = 0.0;
    if (!segment_project(view.curve, points[0], t1) || !segment_project(view.curve, points[1], t2)) return;
    const double lo = std::fmin(t1, t2);
    const double hi = std::fmax(t1, t2);
    for (std::size_t i = 1; i + 1 < n; ++i) {
      const double b = view.break_value(i);
      if (b < lo || b > hi) continue;
      if (view.polygon)
        out.add(new KorDMPolygonPar(static_cast<int>(i)));
      else
        out.add(new KorDMCurvePar(b));
    }
    return;
  }
  qrt_soft_assertion(kSegmentSource, view.polygon         ? kAtSegmentRemovePolygon
                                     : view.surface_curve ? kAtSegmentRemoveSrfCurve
                                                          : kAtSegmentRemoveSpline);
}

// ---- surfaces

const KorSbQrt2Spline* segment_surface_spline(const KorCgSurface* surface) {
  const auto* spline = dynamic_cast<const KorCgSplineSurface*>(surface);
  return spline ? &spline->spl2_map() : nullptr;
}

// Break values of a surface in one direction (u: dir 0): a spline's breaks, else the range ends.
void segment_surface_breaks(const KorCgSurface* surface, int dir, KorArray<double>& out) {
  if (const KorSbQrt2Spline* spline = segment_surface_spline(surface)) {
    const std::size_t n = dir == 0 ? spline->n_bp_u() : spline->n_bp_v();
    for (std::size_t i = 0; i < n; ++i) out.append(dir == 0 ? spline->bp_val_u(i) : spline->bp_val_v(i));
    return;
  }
  const KorInterval range = dir == 0 ? surface->range_u() : surface->range_v();
  out.append(range.start());
  out.append(range.end());
}

// The break segment around x in one direction (inner breaks, else the range ends).
void segment_surface_interval(const KorCgSurface* surface, int dir, double x, double& lo, double& hi) {
  KorArray<double> breaks;
  segment_surface_breaks(surface, dir, breaks);
  lo = breaks[0];
  hi = breaks[breaks.size() - 1];
  for (std::size_t i = 1; i + 1 < breaks.size(); ++i)
    if (breaks[i] <= x) lo = breaks[i];
  for (std::size_t i = breaks.size() - 1; i-- > 1;)
    if (breaks[i] >= x) hi = breaks[i];
}

struct SegmentIso {
  KorCgCurve* curve = nullptr;
  SegmentIso(const KorCgSurface* surface, int kind, double value) {
    if (surface->extract_isoparametric_curve(kind, value, curve).failed()) curve = nullptr;
  }
  ~SegmentIso() { delete curve; }
  SegmentIso(const SegmentIso&) = delete;
  SegmentIso& operator=(const SegmentIso&) = delete;
};

// Pieces of [lo, hi] by count or by the longer of the isoparametric curves' lengths.
double segment_surface_pieces(const SegmentIso& a, const SegmentIso* b, double lo, double hi, int count,
                              double spacing) {
  if (count != -1) return count;
  if (!a.curve) return -1.0;
  double n = segment_piece_count(a.curve, lo, hi, -1, spacing);
  if (b && b->curve) n = std::fmax(n, segment_piece_count(b->curve, lo, hi, -1, spacing));
  return n;
}

void segment_surface_divide(double n, double lo, double hi, int dir, double fixed, SegmentOut& out) {
  if (!(n > 1.0) || !(lo < hi) || !out.room_for(n - 1.0)) return;
  const double step = (hi - lo) / n;
  for (int k = 1; k < static_cast<int>(n); ++k) {
    const double x = lo + k * step;
    out.add(new KorDMSurfacePar(dir == 0 ? KorUVPar(x, fixed) : KorUVPar(fixed, x)));
  }
}

// The uv of the point's closest position on the natural edges (first edge on ties).
bool segment_project_on_edges(const KorCgSurface* surface, const Kor3dPoint& point, KorUVPar& p) {
  const KorUVPar lo = surface->uv_min();
  const KorUVPar hi = surface->uv_max();
  // Edges 0 v-min, 1 u-max, 2 v-max, 3 u-min.
  const int kinds[4] = {1, 0, 1, 0};
  const double values[4] = {lo.v(), hi.u(), hi.v(), lo.u()};
  double best = std::numeric_limits<double>::infinity();
  bool found = false;
  for (int k = 0; k < 4; ++k) {
    SegmentIso edge(surface, kinds[k], values[k]);
    double t = 0.0;
    if (!edge.curve || !segment_project(edge.curve, point, t)) continue;
    const double d = edge.curve->position(t).distance(point);
    if (d < best) {
      best = d;
      found = true;
      p = kinds[k] == 1 ? KorUVPar(t, values[k]) : KorUVPar(values[k], t);
    }
  }
  return found;
}

void segment_surface_insertion_at(const KorCgSurface* surface, const Kor3dPoint& point, bool split, int count,
                                  double spacing, SegmentOut& out) {
  KorUVPar p;
  if (!segment_project_on_edges(surface, point, p)) return;
  const KorUVPar lo = surface->uv_min();
  const KorUVPar hi = surface->uv_max();
  if (count == 0) {
    const KorUVVec ptol = surface->same_par_tol();
    const double tu = kSegmentParTolFactor * ptol.u();
    const double tv = kSegmentParTolFactor * ptol.v();
    const bool at_u = std::fabs(p.u() - lo.u()) < tu || std::fabs(hi.u() - p.u()) < tu;
    const bool at_v = std::fabs(p.v() - lo.v()) < tv || std::fabs(hi.v() - p.v()) < tv;
    if (at_u && at_v) return;
    bool near_break = false;
    if (const KorSbQrt2Spline* spline = segment_surface_spline(surface)) {
      for (std::size_t i = 1; i + 1 < spline->n_bp_u(); ++i)
        if (std::fabs(spline->bp_val_u(i) - p.u()) < tu) near_break = true;
      for (std::size_t j = 1; j + 1 < spline->n_bp_v(); ++j)
        if (std::fabs(spline->bp_val_v(j) - p.v()) < tv) near_break = true;
    }
    if ((split || !near_break) && out.room_for(1.0)) out.add(new KorDMSurfacePar(p));
    return;
  }
  if (count > 1 || count == -1) {
    double ulo = 0.0;
    double uhi = 0.0;
    double vlo = 0.0;
    double vhi = 0.0;
    segment_surface_interval(surface, 0, p.u(), ulo, uhi);
    segment_surface_interval(surface, 1, p.v(), vlo, vhi);
    if (p.v() == lo.v() || p.v() == hi.v()) {
      SegmentIso iso(surface, 1, p.v());
      segment_surface_divide(segment_surface_pieces(iso, nullptr, ulo, uhi, count, spacing), ulo, uhi, 0, p.v(), out);
    } else if (p.u() == lo.u() || p.u() == hi.u()) {
      SegmentIso iso(surface, 0, p.u());
      segment_surface_divide(segment_surface_pieces(iso, nullptr, vlo, vhi, count, spacing), vlo, vhi, 1, p.u(), out);
    } else if (count > 1) {
      if (!out.room_for(count - 1.0)) return;
      for (int k = 1; k < count; ++k) {
        const double f = static_cast<double>(k) / count;
        out.add(new KorDMSurfacePar(KorUVPar(ulo + f * (uhi - ulo), vlo + f * (vhi - vlo))));
      }
    } else {
      qrt_soft_assertion(kSegmentSource, kAtSegmentSurfaceAxis);
    }
    return;
  }
  qrt_soft_assertion(kSegmentSource, kAtSegmentSurfaceCount);
}

void segment_surface_uniform(const KorCgSurface* surface, int count, double spacing, SegmentOut& out) {
  KorArray<double> ub;
  KorArray<double> vb;
  segment_surface_breaks(surface, 0, ub);
  segment_surface_breaks(surface, 1, vb);
  const KorUVPar lo = surface->uv_min();
  const KorUVPar hi = surface->uv_max();
  const SegmentIso at_vlo(surface, 1, lo.v());
  const SegmentIso at_vhi(surface, 1, hi.v());
  const SegmentIso at_ulo(surface, 0, lo.u());
  const SegmentIso at_uhi(surface, 0, hi.u());
  for (std::size_t i = 0; i + 1 < ub.size(); ++i)
    segment_surface_divide(segment_surface_pieces(at_vlo, &at_vhi, ub[i], ub[i + 1], count, spacing), ub[i], ub[i + 1],
                           0, vb[0], out);
  for (std::size_t j = 0; j + 1 < vb.size(); ++j)
    segment_surface_divide(segment_surface_pieces(at_ulo, &at_uhi, vb[j], vb[j + 1], count, spacing), vb[j], vb[j + 1],
                           1, ub[0], out);
}

void segment_surface_removal(const KorCgSurface* surface, const KorArray<Kor3dPoint>& points, SegmentOut& out) {
  const KorSbQrt2Spline* spline = segment_surface_spline(surface);
  if (!spline) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentSurfaceOther);
    return;
  }
  const std::size_t nu = spline->n_bp_u();
  const std::size_t nv = spline->n_bp_v();
  if (points.size() == 1) {
    double best = std::numeric_limits<double>::infinity();
    std::size_t bi = 0;
    std::size_t bj = 0;
    for (std::size_t i = 0; i < nu; ++i)
      for (std::size_t j = 0; j < nv; ++j) {
        const double d = surface->position(KorUVPar(spline->bp_val_u(i), spline->bp_val_v(j))).distance(points[0]);
        if (d < best) {
          best = d;
          bi = i;
          bj = j;
        }
      }
    if ((bi > 0 && bi + 1 < nu) || (bj > 0 && bj + 1 < nv))
      out.add(new KorDMSurfacePar(KorUVPar(spline->bp_val_u(bi), spline->bp_val_v(bj))));
    return;
  }
  if (points.size() == 2) {
    KorUVPar a;
    KorUVPar b;
    double d = 0.0;
    const double eps = Kor3dResObj::same_point_tol();
    if (KelCgSrfDistPt(surface, points[0], eps, a, d).failed() ||
        KelCgSrfDistPt(surface, points[1], eps, b, d).failed())
      return;
    const double ulo = std::fmin(a.u(), b.u());
    const double uhi = std::fmax(a.u(), b.u());
    const double vlo = std::fmin(a.v(), b.v());
    const double vhi = std::fmax(a.v(), b.v());
    const KorUVPar low = surface->uv_min();
    for (std::size_t i = 0; i < nu; ++i)
      if (spline->bp_val_u(i) >= ulo && spline->bp_val_u(i) <= uhi)
        out.add(new KorDMSurfacePar(KorUVPar(spline->bp_val_u(i), low.v())));
    for (std::size_t j = 0; j < nv; ++j)
      if (spline->bp_val_v(j) >= vlo && spline->bp_val_v(j) <= vhi)
        out.add(new KorDMSurfacePar(KorUVPar(low.u(), spline->bp_val_v(j))));
    return;
  }
  qrt_soft_assertion(kSegmentSource, kAtSegmentSurfaceRemoveCount);
}

bool segment_request_sound(const KorArray<Kor3dPoint>& points, int count, double spacing) {
  if (count < -1) return false;
  if (count == -1 && !(spacing > 0.0 && std::isfinite(spacing))) return false;
  for (std::size_t i = 0; i < points.size(); ++i)
    if (!std::isfinite(points[i].x()) || !std::isfinite(points[i].y()) || !std::isfinite(points[i].z())) return false;
  return true;
}

}  // namespace

bool compute_segment_parameters(KorDMObject* object, const KorArray<Kor3dPoint>& points, bool insertion, bool split,
                                bool polygon_mode, int segment_count, double spacing, KorArray<KorDMPar*>& parameters) {
  if (!object || (object->is_face() && object->get_modeling_mode() != 1) ||
      (object->is_surface_curve() && object->get_modeling_mode() != 2)) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentBadObject);
    return false;
  }
  if (!segment_request_sound(points, segment_count, spacing)) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentBadRequest);
    return false;
  }
  const KorCgEntity* entity = object->get_working_entity();
  if (const auto* face = dynamic_cast<const KorBrFace*>(entity)) entity = face->geometry();
  if (!entity) return false;

  SegmentOut out{parameters};
  const std::size_t first = parameters.size();
  const auto* cp_curve = dynamic_cast<const KorCgControlPointCurve*>(entity);
  const auto* srf_curve = dynamic_cast<const KorBrSurfaceCurve*>(entity);
  const auto* polygon = dynamic_cast<const KorCgPolygon*>(entity);
  const auto* cp_surface = dynamic_cast<const KorCgControlPointSurface*>(entity);

  const bool bezier = dynamic_cast<const KorCgBezierCurve*>(entity) ||
                      (srf_curve && dynamic_cast<const KorCgBezierCurve*>(&srf_curve->uv_curve())) ||
                      dynamic_cast<const KorCgBezierSurface*>(entity);
  if (!insertion && bezier) return false;

  if (cp_curve || srf_curve || polygon) {
    SegmentCurveView view;
    view.curve = dynamic_cast<const KorCgCurve*>(entity);
    view.polygon = polygon;
    view.surface_curve = srf_curve != nullptr;
    view.bezier = bezier;
    if (const auto* spline = dynamic_cast<const KorCgSplineCurve*>(entity)) view.spline = &spline->spl1_map();
    if (srf_curve && dynamic_cast<const KorCgSplineCurve*>(&srf_curve->uv_curve()))
      view.spline = &srf_curve->uv_curve().spl1_map();
    if (polygon && polygon->n_points() < 2) return false;
    if (insertion && points.size() == 0) {
      segment_curve_insertion(view, points, split, segment_count, spacing, out);
    } else if (polygon_mode && polygon) {
      for (std::size_t i = 0; i < points.size(); ++i) {
        double t = 0.0;
        if (!segment_project(polygon, points[i], t)) continue;
        if (!out.room_for(1.0)) break;
        segment_add_curve_param(view, t, std::floor(t), out);
      }
      if (out.overflow) {
        for (std::size_t i = first; i < parameters.size(); ++i) delete parameters[i];
        parameters.resize(first);
      }
      return !out.overflow;
    } else if (insertion) {
      segment_curve_insertion(view, points, split, segment_count, spacing, out);
    } else {
      segment_curve_removal(view, points, out);
    }
  } else if (cp_surface) {
    if (insertion && points.size() == 1)
      segment_surface_insertion_at(cp_surface, points[0], split, segment_count, spacing, out);
    else if (insertion && points.size() == 0)
      segment_surface_uniform(cp_surface, segment_count, spacing, out);
    else if (insertion)
      qrt_soft_assertion(kSegmentSource, kAtSegmentSurfaceOther);
    else
      segment_surface_removal(cp_surface, points, out);
  }
  if (out.overflow) {
    // A refused request leaves the list as it was.
    for (std::size_t i = first; i < parameters.size(); ++i) delete parameters[i];
    parameters.resize(first);
    return false;
  }
  return parameters.size() > first;
}

// ---- refinement of point lists

bool refine_point_list(double distance, KorArray<Kor3dPoint>& points) {
  if (points.size() == 0 || !(distance > 0.0) || !std::isfinite(distance)) return false;
  double extra = 0.0;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const double d = points[i].distance(points[i + 1]);
    if (!std::isfinite(d)) return false;
    if (d > distance) extra += std::ceil(d / distance) - 1.0;
  }
  if (extra > kMaxSegmentParameters) return false;
  if (extra == 0.0) return false;
  KorArray<Kor3dPoint> out;
  out.append(points[0]);
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const Kor3dPoint& p = points[i];
    const Kor3dPoint& q = points[i + 1];
    const double d = p.distance(q);
    if (d > distance) {
      const int c = static_cast<int>(std::ceil(d / distance));
      for (int k = 1; k < c; ++k) out.append(p + (q - p) * (static_cast<double>(k) / c));
    }
    out.append(q);
  }
  points = out;
  return true;
}

namespace {

int segment_continuity_of(KorCg::TransitionQuality quality) {
  if (quality == KorCg::G1 || quality == KorCg::C1) return 1;
  if (quality == KorCg::G2 || quality == KorCg::C2) return 2;
  return 0;
}

bool segment_point_finite(const Kor3dPoint& p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

bool segment_points_finite(const KorArray<Kor3dPoint>& points) {
  for (std::size_t i = 0; i < points.size(); ++i)
    if (!segment_point_finite(points[i])) return false;
  return true;
}

void segment_sort(KorArray<double>& values) {
  for (std::size_t i = 0; i < values.size(); ++i)
    for (std::size_t j = i + 1; j < values.size(); ++j)
      if (values[j] < values[i]) std::swap(values[i], values[j]);
}

// The curve restricted to [lo, hi] in its normal form; null when it cannot be cut.
KorCgCurve* segment_curve_piece(const KorCgCurve* curve, double lo, double hi) {
  KorCgCurve* piece = nullptr;
  if (!(lo < hi) || KelCgCurveParamTrafo(curve, lo, hi, piece).failed() || !piece) return nullptr;
  convert_if_possible_to_bezier(piece);
  normalize_if_possible(piece);
  return piece;
}

KorCgSurface* segment_surface_piece(const KorCgSurface* surface, const KorUVPar& lo, const KorUVPar& hi) {
  KorCgSurface* piece = nullptr;
  if (!(lo.u() < hi.u()) || !(lo.v() < hi.v()) || KelCgSurfaceParamTrafo(surface, lo, hi, piece).failed() || !piece)
    return nullptr;
  convert_if_possible_to_bezier(piece);
  return piece;
}

// The u values of the surface parameters strictly inside the u range, and the v values inside the v range.
void segment_surface_values(const KorUVPar& lo, const KorUVPar& hi, const KorArray<KorDMPar*>& parameters,
                            KorArray<double> (&values)[2]) {
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const auto* par = dynamic_cast<const KorDMSurfacePar*>(parameters[i]);
    if (!par) continue;
    const KorUVPar& uv = par->get_uv();
    if (uv.u() > lo.u() && uv.u() < hi.u()) values[0].append(uv.u());
    if (uv.v() > lo.v() && uv.v() < hi.v()) values[1].append(uv.v());
  }
}

// The one-segment Bezier form of a changed edge curve, taken only when it keeps the curve's parameter range (the
// directed edge's interval refers to it).
void segment_simplify_edge_curve(KorCgCurve*& curve) {
  const double start = curve->start_param();
  const double end = curve->end_param();
  KorCgCurve* probe = curve->clone();
  if (convert_if_possible_to_bezier(probe) && probe->start_param() == start && probe->end_param() == end) {
    delete curve;
    curve = probe;
  } else {
    delete probe;
  }
  normalize_if_possible(curve);
}

void segment_delete_entities(KorArray<KorCgEntity*>& entities) {
  for (std::size_t i = 0; i < entities.size(); ++i) delete entities[i];
  entities.clear();
}

// One piece of a split: the first becomes the result, the others join the
// created pieces. A missing piece is reported and the result dropped.
bool segment_keep_piece(KorCgEntity* piece, KorArray<KorCgEntity*>& created, KorCgEntity*& result) {
  if (!piece) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentPieceFailed);
    delete result;
    result = nullptr;
    return false;
  }
  if (!result)
    result = piece;
  else
    created.append(piece);
  return true;
}

}  // namespace

// ---- the segmentation function

KorDMFuncSegment::KorDMFuncSegment() = default;

KorDMFuncSegment::KorDMFuncSegment(const KorDMFuncSegment& other) : KorDMFunc(other) {
  copy_from(other);
}

KorDMFuncSegment& KorDMFuncSegment::operator=(const KorDMFuncSegment& other) {
  if (this == &other) return *this;
  KorDMFunc::operator=(other);
  drop_new_objects();
  for (const auto& entry : object_adjust_infos_) delete entry.second;
  object_adjust_infos_.clear();
  delete trim_side_;
  trim_side_ = nullptr;
  delete trim_polyline_;
  trim_polyline_ = nullptr;
  copy_from(other);
  return *this;
}

void KorDMFuncSegment::copy_from(const KorDMFuncSegment& other) {
  object_ = other.object_;
  object_set_ = other.object_set_;
  use_curves_ = other.use_curves_;
  use_surfaces_ = other.use_surfaces_;
  use_faces_ = other.use_faces_;
  trim_side_ = other.trim_side_ ? other.trim_side_->clone() : nullptr;
  points_ = other.points_;
  trim_direction_ = other.trim_direction_;
  trim_polyline_ = other.trim_polyline_ ? new KorArray<KorUVPar>(*other.trim_polyline_) : nullptr;
  reapprox_trimming_ = other.reapprox_trimming_;
  configured_ = other.configured_;
  insertion_ = other.insertion_;
  keep_one_side_ = other.keep_one_side_;
  polygon_refine_ = other.polygon_refine_;
  polygon_filter_ = other.polygon_filter_;
  continuity_ = other.continuity_;
  segment_count_ = other.segment_count_;
  spacing_ = other.spacing_;
  split_ = other.split_;
  polygon_distance_ = other.polygon_distance_;
  use_removal_tolerance_ = other.use_removal_tolerance_;
  removal_tolerance_ = other.removal_tolerance_;
  has_modified_ = false;
}

KorDMFuncSegment::~KorDMFuncSegment() {
  drop_new_objects();
  for (const auto& entry : object_adjust_infos_) delete entry.second;
  object_adjust_infos_.clear();
  delete trim_side_;
  trim_side_ = nullptr;
  delete trim_polyline_;
  trim_polyline_ = nullptr;
  object_ = nullptr;
  object_set_ = nullptr;
}

void KorDMFuncSegment::drop_new_objects() {
  // Created objects that were never handed over belong to nobody else.
  // Half-edges made by a split stay with their face.
  for (std::size_t i = 0; i < new_objects_.size(); ++i)
    if (!new_objects_[i]->is_surface_curve()) new_objects_[i]->delete_object(false);
  new_objects_.clear();
  split_face_ = nullptr;
}

void KorDMFuncSegment::reset_for_setup() {
  drop_new_objects();
  object_ = nullptr;
  object_set_ = nullptr;
  points_.clear();
  reapprox_trimming_ = false;
  configured_ = false;
  insertion_ = false;
  keep_one_side_ = false;
  polygon_refine_ = false;
  polygon_filter_ = false;
  split_ = false;
  has_modified_ = false;
}

void KorDMFuncSegment::set_insertion(KorDMObjectSet* set, bool curves, bool surfaces, bool faces,
                                     KorCg::TransitionQuality quality, bool split, double spacing) {
  reset_for_setup();
  if (!set) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentNoSet);
    return;
  }
  if (!curves && !surfaces && !faces) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentNoKinds);
    return;
  }
  if (!(spacing > 0.0) || !std::isfinite(spacing)) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentBadSetup);
    return;
  }
  object_set_ = set;
  use_curves_ = curves;
  use_surfaces_ = surfaces;
  use_faces_ = faces;
  continuity_ = segment_continuity_of(quality);
  split_ = split;
  spacing_ = spacing;
  segment_count_ = -1;
  insertion_ = true;
  configured_ = true;
}

void KorDMFuncSegment::set_insertion(KorDMObject* object, const Kor3dPoint& point, KorCg::TransitionQuality quality,
                                     bool split, int count) {
  reset_for_setup();
  if (!object || count < -1 || (count == -1 && !(spacing_ > 0.0)) || !segment_point_finite(point)) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentBadSetup);
    return;
  }
  object_ = object;
  segment_count_ = count;
  continuity_ = segment_continuity_of(quality);
  split_ = split;
  points_.append(point);
  insertion_ = true;
  configured_ = true;
}

void KorDMFuncSegment::set_insertion(KorDMObject* object, const Kor3dPoint& point, KorCg::TransitionQuality quality,
                                     bool split, double spacing) {
  reset_for_setup();
  if (!object || !(spacing > 0.0) || !std::isfinite(spacing) || !segment_point_finite(point)) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentBadSetup);
    return;
  }
  object_ = object;
  segment_count_ = -1;
  spacing_ = spacing;
  continuity_ = segment_continuity_of(quality);
  split_ = split;
  points_.append(point);
  insertion_ = true;
  configured_ = true;
}

void KorDMFuncSegment::set_trimming(KorDMObject* object, const KorArray<Kor3dPoint>& points, const KorDMPar* side) {
  reset_for_setup();
  delete trim_side_;
  trim_side_ = nullptr;
  if (!object || !segment_points_finite(points)) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentBadSetup);
    return;
  }
  object_ = object;
  points_ = points;
  trim_side_ = side ? side->clone() : nullptr;
  segment_count_ = 0;
  continuity_ = 0;
  insertion_ = true;
  split_ = true;
  keep_one_side_ = true;
  configured_ = true;
}

void KorDMFuncSegment::set_removal(KorDMObject* object, bool use_tolerance, double tolerance,
                                   const KorArray<Kor3dPoint>& points) {
  reset_for_setup();
  if (!object || !segment_points_finite(points) || (use_tolerance && !std::isfinite(tolerance))) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentBadSetup);
    return;
  }
  object_ = object;
  use_removal_tolerance_ = use_tolerance;
  removal_tolerance_ = std::fabs(tolerance);
  points_ = points;
  configured_ = true;
}

void KorDMFuncSegment::set_polygon_refine(KorDMObject* object, double distance, const KorArray<Kor3dPoint>& points) {
  set_polygon_thinning(object, distance, points, kAtSegmentNotPolygon, polygon_refine_);
}

void KorDMFuncSegment::set_polygon_thinning(KorDMObject* object, double distance, const KorArray<Kor3dPoint>& points,
                                            int not_polygon_report, bool& mode) {
  reset_for_setup();
  if (!object || !object->is_polygon()) {
    qrt_soft_assertion(kSegmentSource, not_polygon_report);
    return;
  }
  if (!(distance > 0.0) || !std::isfinite(distance) || !segment_points_finite(points)) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentBadSetup);
    return;
  }
  object_ = object;
  polygon_distance_ = distance;
  points_ = points;
  mode = true;
  configured_ = true;
}

void KorDMFuncSegment::set_reapprox_trimming(KorDMObject* object, KorSurfaceParConst direction,
                                             KorArray<KorUVPar>*& polyline, bool both_sides, const KorDMPar* side) {
  reset_for_setup();
  delete trim_polyline_;
  trim_polyline_ = polyline;
  polyline = nullptr;
  delete trim_side_;
  trim_side_ = nullptr;
  if (!object || !object->is_surface()) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentTrimNotSurface);
    return;
  }
  if (!trim_polyline_ || trim_polyline_->size() == 0) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentTrimNoPolyline);
    return;
  }
  trim_direction_ = direction == 1 ? 1 : 0;
  const KorArray<KorUVPar>& line = *trim_polyline_;
  bool sound = (direction == 0 || direction == 1) && line.size() >= 2;
  for (std::size_t i = 0; sound && i < line.size(); ++i) {
    sound = std::isfinite(line[i].u()) && std::isfinite(line[i].v());
    if (sound && i > 0) sound = trim_f(line[i]) > trim_f(line[i - 1]);
  }
  const auto* surface = dynamic_cast<const KorCgSurface*>(object->get_working_entity());
  if (sound && surface) {
    // The polyline spans the running range, so that every sample gets its cut.
    const double lo = trim_f(surface->uv_min());
    const double hi = trim_f(surface->uv_max());
    sound = trim_f(line[0]) <= lo && trim_f(line[line.size() - 1]) >= hi;
  }
  if (!sound || (!both_sides && !dynamic_cast<const KorDMSurfacePar*>(side))) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentTrimBadPolyline);
    return;
  }
  object_ = object;
  trim_side_ = side ? side->clone() : nullptr;
  keep_one_side_ = !both_sides;
  segment_count_ = 0;
  continuity_ = 0;
  reapprox_trimming_ = true;
  configured_ = true;
}

bool KorDMFuncSegment::trim_cut(double f, double& g) const {
  const KorArray<KorUVPar>& line = *trim_polyline_;
  for (std::size_t k = 0; k + 1 < line.size(); ++k) {
    const double f0 = trim_f(line[k]);
    const double f1 = trim_f(line[k + 1]);
    if (f0 <= f && f <= f1) {
      const double t = (f - f0) / (f1 - f0);
      g = (1.0 - t) * trim_g(line[k]) + t * trim_g(line[k + 1]);
      return true;
    }
  }
  return false;
}

bool KorDMFuncSegment::trim_surface() {
  drop_new_objects();
  fit_deviation_ = 0.0;
  const auto* surface = dynamic_cast<const KorCgSurface*>(object_->get_working_entity());
  bool keep_lower = false;
  if (keep_one_side_) {
    const auto* side = dynamic_cast<const KorDMSurfacePar*>(trim_side_);
    double g = 0.0;
    if (side && trim_cut(trim_f(side->get_uv()), g))
      keep_lower = g > trim_g(side->get_uv());
    else
      qrt_soft_assertion(kSegmentSource, kAtSegmentTrimSideOff);
  }
  const bool make_lower = !keep_one_side_ || keep_lower;
  const bool make_upper = !keep_one_side_ || !keep_lower;
  KorDMApprox approx;
  // Fits a clone of `part` to targets computed per sample of the part. The deviation counts both the
  // samples and the side `boundary_g` that follows the cut, measured densely along F against its targets.
  auto fit_part = [&](const KorCgSurface& part, double boundary_g, auto target_of) -> KorCgSurface* {
    KorCgEntity* sample_entity = part.clone();
    auto* sampler = new KorDMObject(sample_entity, nullptr);
    const KorDMDiscretization* samples = sampler->get_discretization(1);
    KorCgSurface* fitted = nullptr;
    if (samples && samples->n_points() > 0) {
      KorArray<Kor3dPoint> targets;
      bool all = true;
      for (std::size_t i = 0; all && i < samples->n_points(); ++i) {
        const auto* par = dynamic_cast<const KorDMSurfacePar*>(samples->par(i));
        Kor3dPoint target;
        all = par && target_of(par->get_uv(), target);
        targets.append(target);
      }
      fitted = part.clone();
      if (!all || !approx.surface(fitted, samples->ints(), samples->reals(), targets)) {
        delete fitted;
        fitted = nullptr;
      } else {
        fit_deviation_ = std::fmax(fit_deviation_, approx.get_deviation());
        const double f0 = trim_f(part.uv_min());
        const double f1 = trim_f(part.uv_max());
        for (int k = 0; k <= kTrimBoundarySamples; ++k) {
          const KorUVPar uv = trim_uv(f0 + (f1 - f0) * k / kTrimBoundarySamples, boundary_g);
          Kor3dPoint target;
          if (target_of(uv, target)) fit_deviation_ = std::fmax(fit_deviation_, fitted->position(uv).distance(target));
        }
      }
    }
    sampler->delete_object(false);
    if (!fitted) qrt_soft_assertion(kSegmentSource, kAtSegmentTrimFitFailed);
    return fitted;
  };
  KorCgSurface* lower = nullptr;
  KorCgSurface* upper = nullptr;
  if (dynamic_cast<const KorCgBezierSurface*>(surface)) {
    if (make_lower)
      lower = fit_part(*surface, trim_g(surface->uv_max()), [&](const KorUVPar& uv, Kor3dPoint& target) {
        double c = 0.0;
        if (!trim_cut(trim_f(uv), c)) return false;
        target = surface->position(trim_uv(trim_f(uv), c * trim_g(uv)));
        return true;
      });
    if (make_upper)
      upper = fit_part(*surface, trim_g(surface->uv_min()), [&](const KorUVPar& uv, Kor3dPoint& target) {
        double c = 0.0;
        if (!trim_cut(trim_f(uv), c)) return false;
        target = surface->position(trim_uv(trim_f(uv), 1.0 - (1.0 - trim_g(uv)) * (1.0 - c)));
        return true;
      });
  } else if (const auto* spline = dynamic_cast<const KorCgSplineSurface*>(surface)) {
    KorArray<double> breaks;
    const KorSbQrt2Spline& map = spline->spl2_map();
    const std::size_t nb = trim_direction_ == 1 ? map.n_bp_u() : map.n_bp_v();
    for (std::size_t i = 0; i < nb; ++i) breaks.append(trim_direction_ == 1 ? map.bp_val_u(i) : map.bp_val_v(i));
    const KorArray<KorUVPar>& line = *trim_polyline_;
    double lo = trim_g(line[0]);
    double hi = lo;
    for (std::size_t i = 1; i < line.size(); ++i) {
      lo = std::fmin(lo, trim_g(line[i]));
      hi = std::fmax(hi, trim_g(line[i]));
    }
    std::size_t b = 0;
    for (std::size_t i = nb - 1; i-- > 1;)
      if (breaks[i] <= lo) {
        b = i;
        break;
      }
    std::size_t c = nb - 1;
    for (std::size_t i = 1; i < nb; ++i)
      if (breaks[i] >= hi) {
        c = i;
        break;
      }
    if (c != b + 1 || !(lo > breaks[0]) || !(hi < breaks[nb - 1])) {
      // The cut must lie inside one break segment: refused, geometry unchanged.
      qrt_soft_assertion(kSegmentSource, kAtSegmentTrimBand);
      return false;
    }
    const double gb = breaks[b];
    const double gc = breaks[c];
    const KorUVPar uv_lo = surface->uv_min();
    const KorUVPar uv_hi = surface->uv_max();
    auto band_fit = [&](bool lower_part) -> KorCgSurface* {
      const KorUVPar a = lower_part ? uv_lo : trim_uv(trim_f(uv_lo), gb);
      const KorUVPar z = lower_part ? trim_uv(trim_f(uv_hi), gc) : uv_hi;
      std::unique_ptr<KorCgSurface> part(segment_surface_piece(surface, a, z));
      if (!part) return nullptr;
      const KorCgSurface* p = part.get();
      return fit_part(*p, lower_part ? gc : gb, [&](const KorUVPar& uv, Kor3dPoint& target) {
        const double g = trim_g(uv);
        if (g < gb || g > gc) {
          target = p->position(uv);
          return true;
        }
        double cut = 0.0;
        if (!trim_cut(trim_f(uv), cut)) return false;
        const double mapped =
            lower_part ? gb + (cut - gb) * (g - gb) / (gc - gb) : gc - (gc - cut) * (gc - g) / (gc - gb);
        target = p->position(trim_uv(trim_f(uv), mapped));
        return true;
      });
    };
    if (make_lower) lower = band_fit(true);
    if (make_upper) upper = band_fit(false);
  } else {
    qrt_soft_assertion(kSegmentSource, kAtSegmentTrimOther);
    object_->delete_discretization();
    return false;
  }
  if ((make_lower && !lower) || (make_upper && !upper)) {
    // A failed re-fit leaves the geometry as it was.
    delete lower;
    delete upper;
    return false;
  }
  KorCgSurface* kept = make_lower ? lower : upper;
  if (object_->update_geometry(kept, false) == KorDMGeometry::Refused)
    qrt_soft_assertion(kSegmentSource, kAtSegmentUpdateRefused);
  delete kept;
  if (make_lower && make_upper) {
    KorCgEntity* piece = upper;
    auto* made = new KorDMObject(piece, get_cache());
    KorDMObject::copy_all_attributes(object_, made, true);
    new_objects_.append(made);
  }
  return true;
}

void KorDMFuncSegment::set_polygon_filter(KorDMObject* object, double distance, const KorArray<Kor3dPoint>& points) {
  set_polygon_thinning(object, distance, points, kAtSegmentFilterNotPolygon, polygon_filter_);
}

bool KorDMFuncSegment::segment_object(KorDMObject* object, KorArray<KorDMObject*>& modified) {
  KorArray<KorDMPar*> parameters;
  bool changed = false;
  if (compute_segment_parameters(object, points_, insertion_, split_, polygon_refine_ || polygon_filter_,
                                 segment_count_, spacing_, parameters)) {
    object->prepare_for_geometry_modification();
    object->is_modified(1, false);
    changed = change_segmentation(object, parameters);
    if (changed && split_face_ != object) modified.append(object);
  }
  for (std::size_t i = 0; i < parameters.size(); ++i) delete parameters[i];
  return changed;
}

bool KorDMFuncSegment::init(bool& first, bool& references) {
  first = false;
  auto* modifier = const_cast<KorDMModify*>(get_modifier());
  KorDM::ObjectType type = 0;
  if (modifier && object_) {
    KorDMObject* face = object_->is_surface_curve() ? object_->get_mother_face() : nullptr;
    type = (face ? face : object_)->get_object_type(modifier);
  } else if (modifier && object_set_) {
    type = object_set_->get_object_type(modifier);
  }
  references = type == 2;
  has_modified_ = false;
  if (!modifier || !configured_) return false;
  drop_new_objects();
  KorArray<KorDMObject*> modified;
  if (object_) {
    if (!object_->is_surface_curve()) {
      const KorScHashMap<KorDMObject*, void*>* objects = modifier->get_objects(type);
      if (!objects || !objects->contains(object_)) return false;
    }
    if (reapprox_trimming_) {
      object_->prepare_for_geometry_modification();
      object_->is_modified(1, false);
      if (trim_surface()) modified.append(object_);
    } else {
      segment_object(object_, modified);
    }
  } else if (object_set_) {
    KorArray<KorDMObject*> taken;
    KorScHashMapIterator<KorDMObject*, int>* it = object_set_->get_object_iterator();
    for (; it && !it->done(); it->next()) {
      KorDMObject* candidate = it->key();
      if ((candidate->is_gen_curve() && use_curves_) || (candidate->is_surface() && use_surfaces_) ||
          (candidate->is_face() && use_faces_ && !split_))
        taken.append(candidate);
    }
    delete it;
    for (std::size_t i = 0; i < taken.size(); ++i) segment_object(taken[i], modified);
  }
  for (std::size_t i = 0; i < new_objects_.size(); ++i) modified.append(new_objects_[i]);
  KorDMTopo* topo = modifier->get_topo(references ? 2 : 1);
  if (topo)
    prepare_adjust_aux(false, true, true, true, modified, *topo, adjust_info_, object_adjust_infos_, nullptr, nullptr);
  has_modified_ = modified.size() > 0;
  if (!has_modified_) qrt_soft_assertion(kSegmentSource, kAtSegmentNothingChanged);
  return has_modified_;
}

bool KorDMFuncSegment::doit(bool references) {
  const KorDMModify* modifier = get_modifier();
  if (!has_modified_ || !modifier) return false;
  if (KorDMTopo* topo = modifier->get_topo(references ? 2 : 1)) adjust_aux(*topo, adjust_info_, object_adjust_infos_);
  return true;
}

void KorDMFuncSegment::get_new_objects(KorArray<KorDMObject*>& out, KorDMObjectSet* set, bool store) {
  if (&out != &new_objects_) out = new_objects_;
  if (new_objects_.size() == 0) return;
  if (!set) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentNewObjectsNoSet);
    return;
  }
  KorExtendedDbObj* db = store ? kordm_session::db_obj(set->get_control()) : nullptr;
  if (KorDMObject* face = split_face_) {
    // The pieces take the split face's place.
    split_face_ = nullptr;
    if (object_ == face) object_ = nullptr;
    configured_ = configured_ && object_ != nullptr;
    if (db && face->get_db_item_key(true) && !face->remove_from_db())
      qrt_soft_assertion(kSegmentSource, kAtSegmentFaceRemoveDb);
    if (set->is_member(face) && !set->remove_object(face, true, true))
      qrt_soft_assertion(kSegmentSource, kAtSegmentFaceRemoveSet);
  }
  KorArray<KorDMObject*> faces_done;
  for (std::size_t i = 0; i < new_objects_.size(); ++i) {
    KorDMObject* created = new_objects_[i];
    if (created->is_surface_curve()) {
      // A new half-edge: its face stands in for it, once.
      KorDMObject* face = created->get_mother_face();
      if (face && faces_done.find(face) < 0) {
        faces_done.append(face);
        hand_over_face(face, set, db);
      }
      continue;
    }
    // Pieces share the sets of the object they came from; only others join here.
    if (!set->is_member(created) && !set->add_object(created, true, true))
      qrt_soft_assertion(kSegmentSource, kAtSegmentAddObject);
    if (db && !created->store_in_db(db, false)) qrt_soft_assertion(kSegmentSource, kAtSegmentStoreObject);
  }
  new_objects_.clear();
}

bool KorDMFuncSegment::change_segmentation(KorDMObject* object, KorArray<KorDMPar*>& parameters) {
  if (!object) return false;
  KorCgEntity* entity = object->get_working_entity();
  KorArray<KorCgEntity*> created;
  KorCgEntity* result = nullptr;
  bool handled = false;
  if (object->is_face()) {
    const auto* face = dynamic_cast<const KorBrFace*>(entity);
    const auto* surface = face ? dynamic_cast<const KorCgControlPointSurface*>(face->geometry()) : nullptr;
    if (!surface) {
      qrt_soft_assertion(kSegmentSource, kAtSegmentOtherGeometry);
      return false;
    }
    if (insertion_ && split_ && keep_one_side_) return trim_face(object, surface, parameters);
    if (insertion_ && split_) return split_face(object, surface, parameters);
    return change_face(object, surface, parameters);
  }
  if (object->is_surface_curve()) return change_edge(object, parameters);
  if (const auto* polygon = dynamic_cast<const KorCgPolygon*>(entity)) {
    handled = change_polygon(polygon, parameters, created, result);
  } else if (const auto* curve = dynamic_cast<const KorCgControlPointCurve*>(entity)) {
    handled = change_curve(object, curve, parameters, created, result);
  } else if (const auto* surface = dynamic_cast<const KorCgControlPointSurface*>(entity)) {
    handled = change_surface(object, surface, parameters, created, result);
  } else {
    qrt_soft_assertion(kSegmentSource, kAtSegmentOtherGeometry);
  }
  if (!handled) {
    delete result;
    segment_delete_entities(created);
    return false;
  }
  if (result) {
    if (object->update_geometry(result, false) == KorDMGeometry::Refused)
      qrt_soft_assertion(kSegmentSource, kAtSegmentUpdateRefused);
    delete result;
  } else {
    object->delete_discretization();
  }
  for (std::size_t i = 0; i < created.size(); ++i) {
    KorCgEntity* piece = created[i];
    auto* made = new KorDMObject(piece, get_cache());
    KorDMObject::copy_all_attributes(object, made, true);
    new_objects_.append(made);
  }
  return true;
}

// Knot insertion or removal in a face's surface: the face takes the changed surface over, its boundary stays.
bool KorDMFuncSegment::change_face(KorDMObject* object, const KorCgSurface* surface, KorArray<KorDMPar*>& parameters) {
  if (keep_one_side_ || split_) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentOtherGeometry);
    return false;
  }
  KorArray<KorCgEntity*> created;
  KorCgEntity* result = nullptr;
  if (!change_surface(object, surface, parameters, created, result)) {
    delete result;
    segment_delete_entities(created);
    return false;
  }
  segment_delete_entities(created);
  KorCgSurface* changed = dynamic_cast<KorCgSurface*>(result);
  if (!changed) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentFaceNotSurface);
    delete result;
    return false;
  }
  bool replaced = false;
  {
    KorDMGeometryFaceFactory factory(object, changed, true);
    replaced = factory.replaced();
  }
  if (changed) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentFaceNotTaken);
    delete changed;
  }
  return replaced;
}

// Splits a face along the isolines at the cut values (v values when there are any, else u values). The face
// object itself is left as it is: a working copy outside every set is cut, and the pieces become new objects
// that get_new_objects puts in place of the face.
bool KorDMFuncSegment::split_face(KorDMObject* object, const KorCgSurface* surface, KorArray<KorDMPar*>& parameters) {
  const KorUVPar lo = surface->uv_min();
  const KorUVPar hi = surface->uv_max();
  KorArray<double> values[2];
  segment_surface_values(lo, hi, parameters, values);
  if (values[0].size() > 0 && values[1].size() > 0) qrt_soft_assertion(kSegmentSource, kAtSegmentFaceBothDirections);
  const int dir = values[1].size() > 0 ? 1 : 0;
  const KorArray<double>& cuts = values[dir];
  if (cuts.size() == 0) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentSurfaceSplitEmpty);
    return false;
  }
  KorDMObject* working = face_working_copy(object);
  KorArray<KorDMObject*> current{working};
  KorArray<KorDMObject*> pieces;
  for (std::size_t k = 0; k < cuts.size(); ++k) {
    KorArray<KorDMObject*> next;
    for (std::size_t f = 0; f < current.size(); ++f) {
      const KorBrFace* face = KorBrFace::cast(current[f]->get_working_entity());
      const KorUVPar top = face && face->geometry() ? face->geometry()->uv_max() : hi;
      const KorUVPar at = dir == 0 ? KorUVPar(cuts[k], top.v()) : KorUVPar(top.u(), cuts[k]);
      KorArray<KorDMObject*> near_pieces;
      KorArray<KorDMObject*> far_pieces;
      // A face outside every set that is cut ends; one that does not reach the cut stays for the next.
      { KorDMFaceFactory factory(current[f], at, near_pieces, far_pieces); }
      if (near_pieces.size() + far_pieces.size() == 0) {
        next.append(current[f]);
        continue;
      }
      for (std::size_t i = 0; i < near_pieces.size(); ++i) pieces.append(near_pieces[i]);
      for (std::size_t i = 0; i < far_pieces.size(); ++i) next.append(far_pieces[i]);
    }
    current = next;
  }
  for (std::size_t i = 0; i < current.size(); ++i) pieces.append(current[i]);
  if (pieces.size() == 1 && pieces[0] == working) {
    // Nothing was cut.
    working->delete_object(false);
    return false;
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) new_objects_.append(pieces[i]);
  split_face_ = object;
  return true;
}

bool KorDMFuncSegment::change_curve_knots(KorCgCurve*& curve, const KorArray<double>& values) const {
  if (!insertion_) {
    if (KelCgCrvRemoveKnots(curve, values, use_removal_tolerance_ ? &removal_tolerance_ : nullptr).failed()) {
      qrt_soft_assertion(kSegmentSource, kAtSegmentRemoveKnots);
      return false;
    }
    return true;
  }
  KorArray<int> continuities;
  for (std::size_t i = 0; i < values.size(); ++i) continuities.append(continuity_);
  if (KelCgCrvInsertKnots(curve, values, continuities, 0.1).failed()) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentInsertKnots);
    return false;
  }
  return true;
}

bool KorDMFuncSegment::change_curve(KorDMObject*, const KorCgCurve* curve, KorArray<KorDMPar*>& parameters,
                                    KorArray<KorCgEntity*>& created, KorCgEntity*& result) {
  KorArray<double> values;
  for (std::size_t i = 0; i < parameters.size(); ++i)
    if (const auto* par = dynamic_cast<const KorDMCurvePar*>(parameters[i])) values.append(par->get_param());
  segment_sort(values);
  if (!insertion_ || !split_) {
    KorCgCurve* copy = curve->clone();
    if (!change_curve_knots(copy, values)) {
      // The object keeps its geometry and is not reported changed.
      delete copy;
      return false;
    }
    if (!insertion_) {
      convert_if_possible_to_bezier(copy);
      normalize_if_possible(copy);
    }
    result = copy;
    return true;
  }
  const auto* side = dynamic_cast<const KorDMCurvePar*>(trim_side_);
  if (keep_one_side_ && side) {
    const double s = side->get_param();
    double lo = curve->start_param();
    double hi = curve->end_param();
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (values[i] <= s && values[i] > lo) lo = values[i];
      if (values[i] >= s && values[i] < hi) hi = values[i];
    }
    result = segment_curve_piece(curve, lo, hi);
    if (!result) qrt_soft_assertion(kSegmentSource, kAtSegmentPieceFailed);
    return result != nullptr;
  }
  values.append(curve->end_param());
  double lo = curve->start_param();
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!segment_keep_piece(segment_curve_piece(curve, lo, values[i]), created, result)) return false;
    lo = values[i];
  }
  return true;
}

bool KorDMFuncSegment::change_surface(KorDMObject*, const KorCgSurface* surface, KorArray<KorDMPar*>& parameters,
                                      KorArray<KorCgEntity*>& created, KorCgEntity*& result) {
  const KorUVPar lo = surface->uv_min();
  const KorUVPar hi = surface->uv_max();
  KorArray<double> values[2];
  segment_surface_values(lo, hi, parameters, values);
  if (!insertion_) {
    KorCgSurface* copy = surface->clone();
    if (KelCgSrfRemoveKnots(copy, values, use_removal_tolerance_ ? &removal_tolerance_ : nullptr).failed()) {
      qrt_soft_assertion(kSegmentSource, kAtSegmentSurfaceRemoveKnots);
      delete copy;
      return false;
    }
    convert_if_possible_to_bezier(copy);
    result = copy;
    return true;
  }
  if (!split_) {
    KorCgSurface* copy = surface->clone();
    KorArray<int> continuities[2];
    for (int d = 0; d < 2; ++d)
      for (std::size_t i = 0; i < values[d].size(); ++i) continuities[d].append(continuity_);
    const double snap[2] = {0.1, 0.1};
    if (KelCgSrfInsertKnots(copy, values, continuities, snap).failed()) {
      qrt_soft_assertion(kSegmentSource, kAtSegmentInsertKnots);
      delete copy;
      return false;
    }
    result = copy;
    return true;
  }
  const auto* side = dynamic_cast<const KorDMSurfacePar*>(trim_side_);
  if (keep_one_side_ && side) {
    if (values[0].size() > 0 && values[1].size() > 0) qrt_soft_assertion(kSegmentSource, kAtSegmentSurfaceTrimBoth);
    if (values[0].size() == 0 && values[1].size() == 0) return true;
    const KorUVPar s = side->get_uv();
    KorUVPar a = lo;
    KorUVPar b = hi;
    if (values[0].size() > 0) {
      const double c = values[0][0];
      if (s.u() < c)
        b = KorUVPar(c, hi.v());
      else
        a = KorUVPar(c, lo.v());
    } else {
      const double c = values[1][0];
      if (s.v() < c)
        b = KorUVPar(hi.u(), c);
      else
        a = KorUVPar(lo.u(), c);
    }
    result = segment_surface_piece(surface, a, b);
    if (!result) qrt_soft_assertion(kSegmentSource, kAtSegmentPieceFailed);
    return result != nullptr;
  }
  if (values[0].size() == 0 && values[1].size() == 0) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentSurfaceSplitEmpty);
    return false;
  }
  for (int d = 0; d < 2; ++d) segment_sort(values[d]);
  values[0].append(hi.u());
  values[1].append(hi.v());
  double ulo = lo.u();
  for (std::size_t i = 0; i < values[0].size(); ++i) {
    double vlo = lo.v();
    for (std::size_t j = 0; j < values[1].size(); ++j) {
      if (!segment_keep_piece(segment_surface_piece(surface, KorUVPar(ulo, vlo), KorUVPar(values[0][i], values[1][j])),
                              created, result))
        return false;
      vlo = values[1][j];
    }
    ulo = values[0][i];
  }
  return true;
}

bool KorDMFuncSegment::change_polygon(const KorCgPolygon* polygon, KorArray<KorDMPar*>& parameters,
                                      KorArray<KorCgEntity*>& created, KorCgEntity*& result) {
  KorArray<const KorDMPolygonPar*> entries;
  for (std::size_t i = 0; i < parameters.size(); ++i)
    if (const auto* par = dynamic_cast<const KorDMPolygonPar*>(parameters[i])) entries.append(par);
  for (std::size_t i = 0; i < entries.size(); ++i)
    for (std::size_t j = i + 1; j < entries.size(); ++j)
      if (entries[j]->get_param() < entries[i]->get_param()) std::swap(entries[i], entries[j]);
  const KorArray<Kor3dPoint>& pts = polygon->points();
  const std::size_t n = pts.size();
  auto position_of = [polygon](const KorDMPolygonPar* entry, Kor3dPoint& at) { return entry->evaluate(*polygon, at); };

  if (polygon_refine_ || polygon_filter_) {
    std::size_t first = 0;
    std::size_t last = n - 1;
    if (entries.size() >= 2) {
      first = static_cast<std::size_t>(entries[0]->get_index());
      const KorDMPolygonPar* back = entries[entries.size() - 1];
      last = static_cast<std::size_t>(back->get_index()) + (back->get_fraction() != 0.0 ? 1 : 0);
      if (last > n - 1) last = n - 1;
    }
    KorArray<Kor3dPoint> range;
    for (std::size_t i = first; i <= last; ++i) range.append(pts[i]);
    if (polygon_refine_) {
      refine_point_list(polygon_distance_, range);
    } else {
      KorStPointFilterOperator filter(range);
      filter.set_mode(1);
      filter.set_tolerance(0.5 * polygon_distance_);
      filter.set_deviation(polygon_distance_);
      if (filter.perform_operation().failed()) {
        qrt_soft_assertion(kSegmentSource, kAtSegmentFilterFailed);
        return false;
      }
      range = filter.get_points();
    }
    KorArray<Kor3dPoint> all;
    for (std::size_t i = 0; i < first; ++i) all.append(pts[i]);
    all.append(range);
    for (std::size_t i = last + 1; i < n; ++i) all.append(pts[i]);
    result = new KorCgPolygon(all);
    return true;
  }
  if (!insertion_) {
    auto* copy = polygon->clone();
    KorArray<int> indices;
    for (std::size_t i = 0; i < entries.size(); ++i) indices.append(entries[i]->get_index());
    copy->remove_points(indices);
    result = copy;
    return true;
  }
  if (!split_) {
    auto* copy = polygon->clone();
    for (std::size_t k = entries.size(); k-- > 0;) {
      Kor3dPoint at;
      if (!position_of(entries[k], at)) qrt_soft_assertion(kSegmentSource, kAtSegmentPolygonInsertEval);
      copy->add_point(at, nullptr, static_cast<std::size_t>(entries[k]->get_index()) + 1);
    }
    result = copy;
    return true;
  }
  const auto* side = dynamic_cast<const KorDMPolygonPar*>(trim_side_);
  if (keep_one_side_ && side) {
    const double s = side->get_param();
    const KorDMPolygonPar* r = nullptr;
    const KorDMPolygonPar* f = nullptr;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i]->get_param() <= s) r = entries[i];
      if (!f && entries[i]->get_param() >= s) f = entries[i];
    }
    KorArray<Kor3dPoint> piece;
    Kor3dPoint at;
    if (r) {
      if (!position_of(r, at)) qrt_soft_assertion(kSegmentSource, kAtSegmentPolygonTrimLow);
      piece.append(at);
    }
    const long from = r ? r->get_index() + 1L : 0L;
    long to = static_cast<long>(n) - 1;
    if (f) to = f->get_fraction() != 0.0 ? f->get_index() : f->get_index() - 1L;
    for (long i = std::max(from, 0L); i <= to && i < static_cast<long>(n); ++i)
      piece.append(pts[static_cast<std::size_t>(i)]);
    if (f) {
      if (!position_of(f, at)) qrt_soft_assertion(kSegmentSource, kAtSegmentPolygonTrimHigh);
      piece.append(at);
    }
    result = new KorCgPolygon(piece);
    return true;
  }
  if (entries.size() == 0) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentPolygonSplitEmpty);
    return false;
  }
  KorArray<Kor3dPoint> positions;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Kor3dPoint at;
    if (!position_of(entries[i], at)) qrt_soft_assertion(kSegmentSource, kAtSegmentPolygonSplitEval);
    positions.append(at);
  }
  KorArray<Kor3dPoint> piece;
  const std::size_t first_index = static_cast<std::size_t>(entries[0]->get_index());
  for (std::size_t i = 0; i < first_index && i < n; ++i) piece.append(pts[i]);
  if (entries[0]->get_fraction() > 0.0) piece.append(pts[first_index]);
  piece.append(positions[0]);
  result = new KorCgPolygon(piece);
  for (std::size_t j = 1; j < entries.size(); ++j) {
    piece.clear();
    piece.append(positions[j - 1]);
    const std::size_t a = static_cast<std::size_t>(entries[j - 1]->get_index()) + 1;
    const std::size_t b = static_cast<std::size_t>(entries[j]->get_index());
    for (std::size_t i = a; i < b && i < n; ++i) piece.append(pts[i]);
    if (entries[j]->get_fraction() > 0.0 && b < n) piece.append(pts[b]);
    piece.append(positions[j]);
    created.append(new KorCgPolygon(piece));
  }
  piece.clear();
  piece.append(positions[positions.size() - 1]);
  for (std::size_t i = static_cast<std::size_t>(entries[entries.size() - 1]->get_index()) + 1; i < n; ++i)
    piece.append(pts[i]);
  created.append(new KorCgPolygon(piece));
  return true;
}

KorDMObject* KorDMFuncSegment::face_working_copy(KorDMObject* object) const {
  KorCgEntity* entity = object->get_working_entity()->clone();
  auto* working = new KorDMObject(entity, get_cache());
  KorDMObject::copy_all_attributes(object, working, false);
  return working;
}

// Trims a face to the side of one isoline that holds the side parameter: the face is cut at the first u value (the
// first v value without one) and the pieces on the other side are dropped. The face object itself stays as it is;
// get_new_objects puts the kept pieces in its place.
bool KorDMFuncSegment::trim_face(KorDMObject* object, const KorCgSurface* surface, KorArray<KorDMPar*>& parameters) {
  const auto* side = dynamic_cast<const KorDMSurfacePar*>(trim_side_);
  if (!side) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentFaceTrimSide);
    return false;
  }
  const KorUVPar lo = surface->uv_min();
  const KorUVPar hi = surface->uv_max();
  KorArray<double> values[2];
  segment_surface_values(lo, hi, parameters, values);
  if (values[0].size() > 0 && values[1].size() > 0) qrt_soft_assertion(kSegmentSource, kAtSegmentSurfaceTrimBoth);
  if (values[0].size() == 0 && values[1].size() == 0) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentFaceTrimNothing);
    return false;
  }
  const int dir = values[0].size() > 0 ? 0 : 1;
  const double cut = values[dir][0];
  const auto along = [dir](const KorUVPar& uv) { return dir == 0 ? uv.u() : uv.v(); };
  const bool keep_low = along(side->get_uv()) < cut;
  KorDMObject* working = face_working_copy(object);
  KorArray<KorDMObject*> near_pieces;
  KorArray<KorDMObject*> far_pieces;
  {
    const KorUVPar at = dir == 0 ? KorUVPar(cut, hi.v()) : KorUVPar(hi.u(), cut);
    KorDMFaceFactory factory(working, at, near_pieces, far_pieces);
  }
  KorArray<KorDMObject*> pieces = near_pieces;
  pieces.append(far_pieces);
  if (pieces.size() == 0) {
    working->delete_object(false);
    qrt_soft_assertion(kSegmentSource, kAtSegmentFaceTrimNothing);
    return false;
  }
  // Each piece's side is measured: a point inside it, projected onto the face's surface.
  KorArray<KorDMObject*> kept;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const KorBrFace* face = KorBrFace::cast(pieces[i]->get_working_entity());
    KorUVPar inside;
    KorUVPar on_surface;
    double distance = 0.0;
    const bool placed =
        face && face->geometry() && KorBrUtils::KorBrFace_GetInsideUv(face, inside).ok() &&
        KelCgSrfDistPt(surface, face->geometry()->position(inside), Kor3dResObj::same_point_tol(), on_surface, distance)
            .ok();
    if (placed && (along(on_surface) < cut) == keep_low)
      kept.append(pieces[i]);
    else
      pieces[i]->delete_object(false);
  }
  if (kept.size() == 0) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentFaceTrimNothing);
    return false;
  }
  for (std::size_t i = 0; i < kept.size(); ++i) new_objects_.append(kept[i]);
  split_face_ = object;
  return true;
}

// Knot insertion, knot removal and splits of a face's edge (a half-edge object). Knots change on a plain curve in
// the scaled parameter plane; the result goes back onto the face's surface and the directed edge takes it.
bool KorDMFuncSegment::change_edge(KorDMObject* object, KorArray<KorDMPar*>& parameters) {
  auto* edge_curve = KorBrSurfaceCurve::cast(object->get_working_entity());
  if (!edge_curve || !(is_bezier_surface_curve(edge_curve) || is_spline_surface_curve(edge_curve))) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentOtherGeometry);
    return false;
  }
  KorArray<double> values;
  for (std::size_t i = 0; i < parameters.size(); ++i)
    if (const auto* par = dynamic_cast<const KorDMCurvePar*>(parameters[i])) values.append(par->get_param());
  segment_sort(values);
  if (insertion_ && split_) return split_half_edge(object, values);
  KorCgCurve* plain = convert_surface_curve(edge_curve, true, nullptr, 1000.0);
  if (!plain) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentEdgeConvert);
    return false;
  }
  if (!change_curve_knots(plain, values)) {
    delete plain;
    return false;
  }
  if (!insertion_) segment_simplify_edge_curve(plain);
  KorCgCurve* back = convert_surface_curve(plain, true, const_cast<KorCgSurface*>(edge_curve->surface_ref()), 0.001);
  delete plain;
  KorBrSurfaceCurve* given = KorBrSurfaceCurve::cast(back);
  if (!given) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentEdgeConvert);
    delete back;
    return false;
  }
  { KorDMFaceFactory factory(object, given, true); }
  if (given) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentEdgeNotTaken);
    delete given;
    return false;
  }
  object->delete_discretization();
  return true;
}

// Splits a half-edge at the values (ascending, in the parameters of its curve before the split). Each cut goes to the
// half-edge that holds the rest of the curve, at the rest's own parameter for the value.
bool KorDMFuncSegment::split_half_edge(KorDMObject* object, const KorArray<double>& values) {
  const auto* whole = KorBrSurfaceCurve::cast(object->get_working_entity());
  const double start = whole->start_param();
  const double end = whole->end_param();
  const KorUVPar end_uv = whole->uv(end);
  KorDMObject* rest = object;
  double previous = start;
  std::size_t made = 0;
  for (std::size_t j = 0; j < values.size(); ++j) {
    const double value = values[j];
    if (!(value > previous && value < end)) continue;
    const auto* rest_curve = KorBrSurfaceCurve::cast(rest->get_working_entity());
    const double a = rest_curve->start_param();
    const double b = rest_curve->end_param();
    const double t = a + (value - previous) / (end - previous) * (b - a);
    KorDMObject* piece = nullptr;
    { KorDMFaceFactory factory(rest, t, piece); }
    if (!piece) {
      qrt_soft_assertion(kSegmentSource, kAtSegmentEdgeSplit);
      break;
    }
    add_created_half_edge(piece);
    ++made;
    // The rest is the half-edge whose curve still ends where the whole one did.
    const auto* piece_curve = KorBrSurfaceCurve::cast(piece->get_working_entity());
    const auto* kept_curve = KorBrSurfaceCurve::cast(rest->get_working_entity());
    const double piece_gap = (piece_curve->uv(piece_curve->end_param()) - end_uv).length();
    const double kept_gap = (kept_curve->uv(kept_curve->end_param()) - end_uv).length();
    if (piece_gap < kept_gap) rest = piece;
    previous = value;
  }
  return made > 0;
}

void KorDMFuncSegment::add_created_half_edge(KorDMObject* half_edge) {
  if (auto* modifier = const_cast<KorDMModify*>(get_modifier())) {
    const KorDM::ObjectType type = half_edge->get_object_type(modifier);
    if (KorDMPick* pick = modifier->get_pick(type)) pick->add_object(half_edge, false);
    if (type == 1) modifier->get_glob_modeller().add_object(half_edge, false);
  }
  new_objects_.append(half_edge);
}

void KorDMFuncSegment::hand_over_face(KorDMObject* face, KorDMObjectSet* set, KorExtendedDbObj* db) {
  // A second set holds the face while it is out of `set` (leaving its last set would end it).
  KorDMObjectSet holder(set->get_control(), -1, 0);
  holder.add_object(face, false, false);
  if (db && face->get_db_item_key(true)) {
    if (!face->remove_from_db()) qrt_soft_assertion(kSegmentSource, kAtSegmentFaceReaddDb);
    // Stored afresh under new keys: its layout changed.
    KorDbItemKey* none = nullptr;
    face->set_db_item_key(face->get_db_obj(), none);
  }
  if (set->is_member(face) && !set->remove_object(face, true, true))
    qrt_soft_assertion(kSegmentSource, kAtSegmentFaceReaddSet);
  if (!set->add_object(face, true, true)) qrt_soft_assertion(kSegmentSource, kAtSegmentAddObject);
  if (db && !face->store_in_db(db, false)) qrt_soft_assertion(kSegmentSource, kAtSegmentStoreObject);
  holder.remove_object(face, false, false);
}
