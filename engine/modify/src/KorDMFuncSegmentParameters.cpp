// Segmentation parameters: the parameters at which a request (positions, a
// count or a spacing) changes the segmentation of a curve, polygon or surface,
// and the refinement of point lists.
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
#include "KorDMTopoUtils.h"
#include "KorDMUtils.h"
#include "KorSbQrt1Spline.h"
#include "KorSbQrt2Spline.h"
#include "KorStPointFilterOperator.h"

#include "KorDMFuncSegmentInternal.h"

namespace {
// A projected position closer to a range end or an inner break than this many parameter tolerances
// counts as lying on it.
constexpr double kSegmentParTolFactor = 1000.0;

// The curve-like geometry a request works on, with its break structure.
struct SegmentCurveView {
  const KorCgCurve* curve = nullptr;
  const KorCgPolygon* polygon = nullptr;
  // For a surface curve these are the breaks of its uv curve, used directly as parameters of the
  // surface curve. Like the other pointers here it refers into the entity and owns nothing.
  const KorSbQrt1Spline* spline = nullptr;  // spline curves and spline surface curves
  bool surface_curve = false;
  // Also set for a surface curve whose uv curve is a Bezier curve; the interval and break tests
  // then ignore any breaks.
  bool bezier = false;

  bool has_breaks() const { return spline || polygon; }
  // Call this and break_value only when has_breaks() holds: without a spline both go straight to
  // the polygon pointer.
  std::size_t n_breaks() const { return spline ? spline->n_bp() : polygon->n_points(); }
  double break_value(std::size_t i) const { return spline ? spline->bp_val(i) : polygon->get_param(i); }
};

// Collects the parameters of one request; refuses beyond the written-down limit.
struct SegmentOut {
  // The caller's list, which may already hold entries. New parameters go behind them, so a refused
  // request can be undone by cutting the list back to its former size.
  KorArray<KorDMPar*>& list;
  // Counts the parameters of this request alone, not what the list held before.
  std::size_t added = 0;
  bool overflow = false;

  // Whether `count` more parameters fit.
  bool room_for(double count) {
    // The sum is formed in double, so a huge piece count is compared correctly before anyone casts
    // it to int. Reaching the limit exactly is still accepted. Once refused, the flag stays set:
    // later calls fail as well, and the report is made once.
    if (overflow || static_cast<double>(added) + count > kMaxSegmentParameters) {
      if (!overflow) qrt_soft_assertion(kSegmentSource, kAtSegmentTooMany);
      overflow = true;
      return false;
    }
    return true;
  }
  // Does not test the limit itself; the insertion paths ask room_for first, while the removal
  // paths add at most one parameter per break and direction.
  void add(KorDMPar* par) {
    list.append(par);
    ++added;
  }
};

// For a polygon the whole part of lo is the index of the segment and the rest of t the fraction
// along it: lo = 3 and t = 3.25 give index 3 and fraction 0.25. Callers pass the lower end of the
// segment, or floor(t) for a single position. Other curves take t as it is and ignore lo.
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
  // The derivative formula below holds for polynomial pieces, so rational curves are turned away,
  // as are periodic ones; the caller then measures the length by quadrature.
  if (!cp || !cp->is_valid() || cp->is_rational() || cp->periodic() || !(lo < hi)) return false;
  const int p = cp->degree();
  if (p < 1 || p > 3) return false;
  const KorSbQrtBSpline& basis = cp->basis();
  // Looking right from lo and left from hi gives the same span just when no break lies strictly
  // between them. With breaks 0, 1, 2 the interval [0, 1] passes although 1 is a break, while [0,
  // 2] fails.
  if (basis.span(lo, KorEvalFromRight) != basis.span(hi, KorEvalFromLeft)) return false;
  Kor3dPoint c0;
  Kor3dVector d[3];
  cp->evaluate(lo, KorEvalFromRight, &c0, &d[0], &d[1], &d[2]);
  // Forward differences of the Bezier points: (p - j)! / p! h^j C^(j)(lo).
  const double h = hi - lo;
  Kor3dVector delta[4];
  double scale = 1.0;
  for (int j = 1; j <= p; ++j) {
    // The factor builds up step by step: for p = 3 it is h/3, then h^2/6, then h^3/6.
    scale *= h / (p - j + 1);
    delta[j] = d[j - 1] * scale;
  }
  // b_k = sum over j of binomial(k, j) delta^j b_0.
  Kor3dPoint b[4];
  for (int k = 0; k <= p; ++k) {
    b[k] = c0;
    double binomial = 1.0;
    for (int j = 1; j <= k; ++j) {
      // Running binomial coefficient: for k = 3 it goes 1, 3, 3, 1, and each division comes out
      // whole.
      binomial = binomial * (k - j + 1) / j;
      b[k] = b[k] + delta[j] * binomial;
    }
  }
  low = b[p].distance(b[0]);
  high = 0.0;
  for (int k = 0; k < p; ++k) high += b[k + 1].distance(b[k]);
  // Testing the upper bound is enough: a Bezier point that is not finite would spoil this sum too.
  return std::isfinite(high);
}

double segment_piece_count(const KorCgCurve* curve, double lo, double hi, int count, double spacing) {
  // Any count but -1 is taken as given, including 0 and 1, which the dividing functions treat as
  // nothing to do. With -1 the spacing decides and must be positive, which segment_request_sound
  // has checked.
  if (count != -1) return count;
  // The count only needs the length's multiple of the spacing: where the bounds agree on it, and lie
  // clear of a whole multiple, the quadrature is not needed.
  double low = 0.0;
  double high = 0.0;
  if (segment_length_bounds(curve, lo, hi, low, high)) {
    const double q_low = low / spacing;
    const double q_high = high / spacing;
    // With spacing 2 and bounds 9.0 and 9.5 the quotients 4.5 and 4.75 both round down to 4,
    // giving 5 pieces without quadrature. Bounds 9.9 and 10.1 give 4 and 5, so the length is
    // measured. The margin widens the range slightly, so that rounding near a whole multiple
    // cannot decide the count; a zero chord also fails the test, because 0 minus the margin rounds
    // down to -1.
    const double margin = 1e-9 * std::fmax(1.0, q_high);
    const double n_low = std::floor(q_low - margin);
    if (n_low == std::floor(q_high + margin)) return n_low + 1.0;
  }
  double length = 0.0;
  if (lo < hi && KelCgCrvArcLength(curve, lo, hi, length).failed()) return -1.0;
  // Length 10 with spacing 3 gives 4 pieces. An exact multiple gets one more as well: length 9
  // gives 4 pieces, not 3, so the average piece stays shorter than the spacing.
  return std::floor(length / spacing) + 1.0;
}

// Divides [lo, hi] into n equal pieces; the inner division points are appended.
void segment_divide_interval(const SegmentCurveView& view, double lo, double hi, int count, double spacing,
                             SegmentOut& out) {
  const double n = segment_piece_count(view.curve, lo, hi, count, spacing);
  // The negated comparison also rejects NaN and the -1 of a failed measurement. room_for must come
  // before the loop, since it bounds n and so keeps the cast to int in range.
  if (!(n > 1.0) || !(lo < hi) || !out.room_for(n - 1.0)) return;
  // The pieces are equal in parameter, not in arc length. [2, 5] in 3 pieces has step 1 and yields
  // 3 and 4; the ends are not added.
  const double step = (hi - lo) / n;
  for (int k = 1; k < static_cast<int>(n); ++k) segment_add_curve_param(view, lo + k * step, lo, out);
}

bool segment_project(const KorCgCurve* curve, const Kor3dPoint& point, double& t) {
  double distance = 0.0;
  // The search is given the start parameter as its initial t. The distance found is dropped, so a
  // point far from the curve still yields its nearest position.
  t = curve->start_param();
  return KelCgCrvDistPt(curve, point, Kor3dResObj::same_point_tol(), t, distance).ok();
}

// The break segment of a curve around t: the inner breaks (or inner polygon
// points) that enclose it, else the range ends.
void segment_interval_around(const SegmentCurveView& view, double t, double& lo, double& hi) {
  // Relies on ascending breaks: the upward loop leaves the last value not above t in lo, the
  // downward loop the first value not below t in hi. For polygon values 0, 1, 2, 3 and t = 1.4
  // that gives [1, 2]. A t exactly on an inner break gives lo == hi, which segment_divide_interval
  // ignores.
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
  // The first and last break are left out; the caller tests the range ends itself.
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
      // Without breaks the whole range is the one segment to divide.
      breaks.append(curve->start_param());
      breaks.append(curve->end_param());
    }
    for (std::size_t i = 0; i + 1 < breaks.size(); ++i)
      segment_divide_interval(view, breaks[i], breaks[i + 1], count, spacing, out);
    return;
  }
  // Count 0 with points asks for one parameter at each point's nearest position. A point that
  // cannot be projected is skipped and the others still count.
  if (count == 0) {
    const double tol = kSegmentParTolFactor * curve->same_par_tol();
    for (std::size_t i = 0; i < points.size(); ++i) {
      double t = 0.0;
      if (!segment_project(curve, points[i], t)) continue;
      if (std::fabs(t - curve->start_param()) < tol || std::fabs(curve->end_param() - t) < tol) continue;
      // Inserting at an existing break is dropped, but a split may be asked for exactly there, so
      // it keeps the position.
      if (!split && segment_near_inner_break(view, t, tol)) continue;
      if (!out.room_for(1.0)) return;
      segment_add_curve_param(view, t, std::floor(t), out);
    }
    return;
  }
  // Divides just the break segment around the first point; further points are ignored.
  if (count > 1 || count == -1) {
    double t = 0.0;
    if (!segment_project(curve, points[0], t)) return;
    double lo = 0.0;
    double hi = 0.0;
    segment_interval_around(view, t, lo, hi);
    segment_divide_interval(view, lo, hi, count, spacing, out);
    return;
  }
  // Reached with count 1, which asks for no division; counts below -1 have been refused before.
  qrt_soft_assertion(kSegmentSource, kAtSegmentCurveCount);
}

void segment_curve_removal(const SegmentCurveView& view, const KorArray<Kor3dPoint>& points, SegmentOut& out) {
  if (!view.has_breaks() || view.bezier) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentRemoveOther);
    return;
  }
  const std::size_t n = view.n_breaks();
  if (points.size() == 1) {
    // Index 0 stands for "none found": the search covers inner breaks, which start at index 1. On
    // equal distances the lower index wins.
    std::size_t best = 0;
    double best_distance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i + 1 < n; ++i) {
      // Compared as distance in space between the given point and the curve's position at the
      // break, so no projection is needed here.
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
    // The two points may come in either order. Inner breaks from lo to hi are taken with both
    // limits included and no tolerance.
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
  // Removal takes one point (the nearest break) or two (a range); with any other number the report
  // position tells which kind of curve was asked for.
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
  // Same rule as segment_interval_around: an x exactly on an inner break gives lo == hi and so no
  // division.
  KorArray<double> breaks;
  segment_surface_breaks(surface, dir, breaks);
  lo = breaks[0];
  hi = breaks[breaks.size() - 1];
  for (std::size_t i = 1; i + 1 < breaks.size(); ++i)
    if (breaks[i] <= x) lo = breaks[i];
  for (std::size_t i = breaks.size() - 1; i-- > 1;)
    if (breaks[i] >= x) hi = breaks[i];
}

// Owns the extracted isoparametric curve for the length of a scope. Copying is disabled because
// two owners would delete the same curve.
struct SegmentIso {
  KorCgCurve* curve = nullptr;
  // As used here, kind 1 holds v at the value, so the curve's parameter is u; kind 0 holds u, so
  // its parameter is v. After a failure the pointer is null and users must test it.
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
  // Two opposite edges that need 3 and 4 pieces give 4, so the longer one keeps to the spacing as
  // well. If one measurement fails with -1, the maximum keeps the other's result.
  double n = segment_piece_count(a.curve, lo, hi, -1, spacing);
  if (b && b->curve) n = std::fmax(n, segment_piece_count(b->curve, lo, hi, -1, spacing));
  return n;
}

void segment_surface_divide(double n, double lo, double hi, int dir, double fixed, SegmentOut& out) {
  if (!(n > 1.0) || !(lo < hi) || !out.room_for(n - 1.0)) return;
  const double step = (hi - lo) / n;
  for (int k = 1; k < static_cast<int>(n); ++k) {
    const double x = lo + k * step;
    // The callers pass a range end as the fixed coordinate. segment_surface_values takes values
    // strictly inside the range, so such a parameter contributes to the divided direction alone.
    out.add(new KorDMSurfacePar(dir == 0 ? KorUVPar(x, fixed) : KorUVPar(fixed, x)));
  }
}

// The uv of the point's closest position on the natural edges (first edge on ties).
bool segment_project_on_edges(const KorCgSurface* surface, const Kor3dPoint& point, KorUVPar& p) {
  const KorUVPar lo = surface->uv_min();
  const KorUVPar hi = surface->uv_max();
  // Edges 0 v-min, 1 u-max, 2 v-max, 3 u-min.
  const int kinds[4] = {1, 0, 1, 0};
  // The fixed coordinate of the result is copied from here unchanged, so p lies exactly on a range
  // end. segment_surface_insertion_at relies on this when it compares with ==.
  const double values[4] = {lo.v(), hi.u(), hi.v(), lo.u()};
  double best = std::numeric_limits<double>::infinity();
  bool found = false;
  for (int k = 0; k < 4; ++k) {
    SegmentIso edge(surface, kinds[k], values[k]);
    double t = 0.0;
    // An edge that cannot be extracted or projected on is passed over; the function fails when
    // this happens to all four.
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
    // At a corner neither coordinate lies inside its range, so there is nothing to insert or
    // split.
    if (at_u && at_v) return;
    bool near_break = false;
    if (const KorSbQrt2Spline* spline = segment_surface_spline(surface)) {
      for (std::size_t i = 1; i + 1 < spline->n_bp_u(); ++i)
        if (std::fabs(spline->bp_val_u(i) - p.u()) < tu) near_break = true;
      for (std::size_t j = 1; j + 1 < spline->n_bp_v(); ++j)
        if (std::fabs(spline->bp_val_v(j) - p.v()) < tv) near_break = true;
    }
    // A split may fall on an existing break line, an insertion may not, as for curves.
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
    // On a v edge the u segment around the point is divided, and on a u edge the v segment. The
    // length is measured along that same edge.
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
  // Spacing is measured on the two opposite edges of each direction, not inside the surface. These
  // curves are extracted once and serve all break segments.
  const SegmentIso at_vlo(surface, 1, lo.v());
  const SegmentIso at_vhi(surface, 1, hi.v());
  const SegmentIso at_ulo(surface, 0, lo.u());
  const SegmentIso at_uhi(surface, 0, hi.u());
  // The limit covers both directions together. If v overflows after u was added,
  // compute_segment_parameters deletes the u parameters again.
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
    // The grid includes the end breaks, because an inner u break may well be picked on the v
    // boundary and the other way round.
    for (std::size_t i = 0; i < nu; ++i)
      for (std::size_t j = 0; j < nv; ++j) {
        const double d = surface->position(KorUVPar(spline->bp_val_u(i), spline->bp_val_v(j))).distance(points[0]);
        if (d < best) {
          best = d;
          bi = i;
          bj = j;
        }
      }
    // At least one index must be an inner one. With 4 u breaks and 2 v breaks, grid point (1, 0)
    // is taken, while (0, 1) is a corner and gives nothing.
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
    // The two projected points span a box in uv, whichever order they come in.
    const double ulo = std::fmin(a.u(), b.u());
    const double uhi = std::fmax(a.u(), b.u());
    const double vlo = std::fmin(a.v(), b.v());
    const double vhi = std::fmax(a.v(), b.v());
    const KorUVPar low = surface->uv_min();
    // Each break line in the box gets its own parameter, with the other coordinate at the low end
    // of its range so that it names one direction. Unlike the removal on curves, these loops also
    // run over the end breaks.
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
  // The negated form also catches a NaN spacing. The spacing is checked for count -1 alone, since
  // no other count reads it.
  if (count == -1 && !(spacing > 0.0 && std::isfinite(spacing))) return false;
  for (std::size_t i = 0; i < points.size(); ++i)
    if (!std::isfinite(points[i].x()) || !std::isfinite(points[i].y()) || !std::isfinite(points[i].z())) return false;
  return true;
}

}  // namespace

bool compute_segment_parameters(KorDMObject* object, const KorArray<Kor3dPoint>& points, bool insertion, bool split,
                                bool polygon_mode, int segment_count, double spacing, KorArray<KorDMPar*>& parameters) {
  // Faces are accepted in modeling mode 1 and surface curves in mode 2; other objects are not
  // tested for their mode.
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
  // A face is worked on through its surface, so the casts below see the geometry itself.
  if (const auto* face = dynamic_cast<const KorBrFace*>(entity)) entity = face->geometry();
  if (!entity) return false;

  SegmentOut out{parameters};
  // Start of this request's own parameters; on a refusal only the entries from here on are deleted
  // and cut off.
  const std::size_t first = parameters.size();
  const auto* cp_curve = dynamic_cast<const KorCgControlPointCurve*>(entity);
  const auto* srf_curve = dynamic_cast<const KorBrSurfaceCurve*>(entity);
  const auto* polygon = dynamic_cast<const KorCgPolygon*>(entity);
  const auto* cp_surface = dynamic_cast<const KorCgControlPointSurface*>(entity);

  const bool bezier = dynamic_cast<const KorCgBezierCurve*>(entity) ||
                      (srf_curve && dynamic_cast<const KorCgBezierCurve*>(&srf_curve->uv_curve())) ||
                      dynamic_cast<const KorCgBezierSurface*>(entity);
  // A Bezier form has no inner breaks, so a removal has nothing to find and ends without a report.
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
    // A polygon needs two points to have a segment at all.
    if (polygon && polygon->n_points() < 2) return false;
    // Comes before the polygon mode test, so a request without points divides uniformly in that
    // mode too.
    if (insertion && points.size() == 0) {
      segment_curve_insertion(view, points, split, segment_count, spacing, out);
    } else if (polygon_mode && polygon) {
      // Polygon mode takes the nearest position of each point for insertion and removal alike,
      // without the tests for range ends and near breaks.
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
      // Succeeds even if no point gave a parameter, unlike the common end of the function, which
      // wants at least one.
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
  // False also covers requests that found nothing to change and geometry of a kind not handled
  // above.
  return parameters.size() > first;
}

// ---- refinement of point lists

bool refine_point_list(double distance, KorArray<Kor3dPoint>& points) {
  if (points.size() == 0 || !(distance > 0.0) || !std::isfinite(distance)) return false;
  // The first pass just counts, so a refusal leaves the points untouched and the cast to int in
  // the second pass works on a bounded number.
  double extra = 0.0;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const double d = points[i].distance(points[i + 1]);
    if (!std::isfinite(d)) return false;
    // A gap of 10 with distance 3 needs ceil(3.33) = 4 pieces, so 3 extra points. A gap equal to
    // the distance stays whole.
    if (d > distance) extra += std::ceil(d / distance) - 1.0;
  }
  if (extra > kMaxSegmentParameters) return false;
  // False here means that no gap was too long and the list is unchanged.
  if (extra == 0.0) return false;
  // Built separately because p and q below refer into the old list, which must stay as it is until
  // the end.
  KorArray<Kor3dPoint> out;
  out.append(points[0]);
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const Kor3dPoint& p = points[i];
    const Kor3dPoint& q = points[i + 1];
    const double d = p.distance(q);
    if (d > distance) {
      const int c = static_cast<int>(std::ceil(d / distance));
      // For 4 pieces the new points lie at 1/4, 2/4 and 3/4 of the gap. The given points
      // themselves are appended unchanged, so no rounding moves them.
      for (int k = 1; k < c; ++k) out.append(p + (q - p) * (static_cast<double>(k) / c));
    }
    out.append(q);
  }
  points = out;
  return true;
}
