// Geometric helpers of the B-rep implementation.
#include "KorBrGeom.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "KelCg.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgSplineCurve.h"
#include "KorSbQrtBSpline.h"

namespace kor_br {

KorResult fail(const std::string& message) {
  return KorResult::failure(KorString(message));
}

// Scales the system's parameter tolerance with the larger absolute limit, but never below a factor
// of 1. A range of [0, 200] gives 200 times the base value, and [0, 0.5] gives the base value
// itself.
double par_tol(const KorInterval& range) {
  const double size = range.is_empty() ? 1.0 : std::max({1.0, std::fabs(range.start()), std::fabs(range.end())});
  return Kor3dResObj::same_par_tol() * size;
}

// Samples the range evenly and refines the best sample by Newton steps with bisection as a
// fallback. A nearer minimum that falls between two samples can be missed. The distance output is
// optional.
double closest_param(const KorCgCurveEval& curve, const KorInterval& range, const Kor3dPoint& point, double* distance) {
  const double a = range.start(), b = range.end();
  // An inverted or NaN range yields an infinite distance, which makes a caller's tolerance test
  // fail.
  if (!(a <= b)) {
    if (distance) *distance = std::numeric_limits<double>::infinity();
    return a;
  }
  const int n = 64;
  double best_t = a, best_d = std::numeric_limits<double>::infinity();
  // The loop includes n, so both ends of the range are sampled too.
  for (int i = 0; i <= n; ++i) {
    const double t = a + (b - a) * i / n;
    const double d = curve.position(t).sq_distance(point);
    if (d < best_d) {
      best_d = d;
      best_t = t;
    }
  }
  // Newton on g(t) = (C(t) - p) . C'(t), kept inside the bracket around the best sample.
  double lo = std::max(a, best_t - (b - a) / n), hi = std::min(b, best_t + (b - a) / n);
  double t = best_t;
  for (int it = 0; it < 50; ++it) {
    Kor3dPoint p;
    Kor3dVector d1, d2;
    curve.evaluate(t, KorEvalFromRight, &p, &d1, &d2);
    const Kor3dVector r = p - point;
    const double g = r % d1;
    const double dg = d1 % d1 + r % d2;
    // A derivative that is not positive would send Newton towards a maximum or divide by zero, so
    // the bracket is halved instead.
    double next = (dg > 0.0) ? t - g / dg : 0.5 * (lo + hi);
    if (!(next >= lo && next <= hi)) next = 0.5 * (lo + hi);
    // A positive g means the distance grows with t, so the minimum lies to the left and t becomes
    // the upper limit.
    if (g > 0.0) {
      hi = t;
    } else {
      lo = t;
    }
    if (std::fabs(next - t) <= 1e-15 * std::max(1.0, std::fabs(t))) {
      t = next;
      break;
    }
    t = next;
  }
  double dt = curve.position(t).sq_distance(point);
  // Refinement may end at a worse point than the sample it started from. The sample is then
  // returned, so the search never loses ground.
  if (dt > best_d) {
    t = best_t;
    dt = best_d;
  }
  if (distance) *distance = std::sqrt(dt);
  return t;
}

namespace {

void add_breaks(const KorCgCurveEval& curve, double lo, double hi, KorArray<double>& out) {
  const std::size_t n = curve.n_discont(8);
  for (std::size_t k = 0; k < n; ++k) {
    const double t = curve.discont(k, 8);
    // Breaks at the ends are left out because the caller adds lo and hi itself.
    if (t > lo && t < hi) out.append(t);
  }
}

// Most points one polygon may get: a curve that does not settle (non-finite
// values, wild oscillation) stops refining there.
constexpr std::size_t kPointBudget = 200000;

// Appends only the end of each accepted piece, as the start is already in the list. The left half
// goes first, so the parameters come out ascending.
void subdivide_uv(const KorBrSurfaceCurve& c, double t0, const KorUVPar& p0, double t1, const KorUVPar& p1, double tol,
                  int depth, KorArray<double>& out) {
  const double tm = 0.5 * (t0 + t1);
  const KorUVPar pm = c.uv(tm);
  const KorUVPar mid = KorUVPar::interpolate(p0, p1, 0.5);
  // A NaN distance compares as false, so such a piece is accepted instead of being split down to
  // the depth limit.
  if (depth < 24 && out.size() < kPointBudget && pm.distance(mid) > tol) {
    subdivide_uv(c, t0, p0, tm, pm, tol, depth + 1, out);
    subdivide_uv(c, tm, pm, t1, p1, tol, depth + 1, out);
    return;
  }
  out.append(t1);
}

}  // namespace

void uv_polygon_params(const KorBrSurfaceCurve& curve, double t0, double t1, double tol, KorArray<double>& params) {
  params.clear();
  const bool reversed = t1 < t0;
  const double lo = reversed ? t1 : t0, hi = reversed ? t0 : t1;
  KorArray<double> nodes;
  nodes.append(lo);
  add_breaks(curve, lo, hi, nodes);
  nodes.append(hi);
  KorArray<double> out;
  out.append(lo);
  // The flatness test looks only at the middle, and an S-shaped piece can cross its chord exactly
  // there. Starting with several pieces guards against this: a cubic gets four per smooth stretch.
  const int pieces = std::max(2, curve.degree() + 1);
  for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {
    const double a = nodes[i], b = nodes[i + 1];
    if (!(b > a)) continue;
    for (int k = 0; k < pieces; ++k) {
      const double s0 = a + (b - a) * k / pieces;
      // The last piece ends at b itself, so rounding cannot shift a break.
      const double s1 = (k + 1 == pieces) ? b : a + (b - a) * (k + 1) / pieces;
      subdivide_uv(curve, s0, curve.uv(s0), s1, curve.uv(s1), tol, 0, out);
    }
  }
  // Equal limits produce no pieces; the point is doubled so that the polygon still has two
  // parameters.
  if (out.size() == 1) out.append(hi);
  // Refinement always runs upwards, so a descending request is turned round at the end.
  if (reversed) out.reverse();
  params = std::move(out);
}

namespace {

void subdivide_space(const std::function<Kor3dPoint(double)>& f, double t0, const Kor3dPoint& p0, double t1,
                     const Kor3dPoint& p1, double tol, int depth, KorArray<double>& out) {
  bool ok = true;
  // Testing at 1/4, 1/2 and 3/4 also catches an S-shaped piece whose middle lies on the chord.
  for (int k = 1; k <= 3 && ok; ++k) {
    const double s = 0.25 * k;
    const Kor3dPoint q = f(t0 + s * (t1 - t0));
    if (q.distance(Kor3dPoint::interpolate(p0, p1, s)) > tol) ok = false;
  }
  if (!ok && depth < 24 && out.size() < kPointBudget) {
    const double tm = 0.5 * (t0 + t1);
    const Kor3dPoint pm = f(tm);
    subdivide_space(f, t0, p0, tm, pm, tol, depth + 1, out);
    subdivide_space(f, tm, pm, t1, p1, tol, depth + 1, out);
    return;
  }
  out.append(t1);
}

}  // namespace

// The breaks must be ascending, as they are not sorted here. Repeated ones are skipped, and fewer
// than two give an empty result.
void space_polygon_params(const std::function<Kor3dPoint(double)>& f, const KorArray<double>& breaks, double tol,
                          KorArray<double>& params) {
  params.clear();
  if (breaks.size() < 2) return;
  params.append(breaks[0]);
  for (std::size_t i = 0; i + 1 < breaks.size(); ++i) {
    const double a = breaks[i], b = breaks[i + 1];
    if (!(b > a)) continue;
    // Two pieces at least, so that a closed piece is never one chord.
    const double m = 0.5 * (a + b);
    const Kor3dPoint pa = f(a), pm = f(m), pb = f(b);
    subdivide_space(f, a, pa, m, pm, tol, 0, params);
    subdivide_space(f, m, pm, b, pb, tol, 0, params);
  }
}

// The corners may come in any order and may lie outside the surface. When the patch cannot be cut
// out, the box of the whole surface is returned, which is larger but still encloses it.
Kor3dBBox restricted_surface_bbox(const KorCgSurface& surface, KorUVPar lo, KorUVPar hi) {
  const KorUVPar smin = surface.uv_min(), smax = surface.uv_max();
  double u0 = std::clamp(std::min(lo.u(), hi.u()), smin.u(), smax.u());
  double u1 = std::clamp(std::max(lo.u(), hi.u()), smin.u(), smax.u());
  double v0 = std::clamp(std::min(lo.v(), hi.v()), smin.v(), smax.v());
  double v1 = std::clamp(std::max(lo.v(), hi.v()), smin.v(), smax.v());
  // A restriction needs a box with some width in both directions.
  const double eu = 1e-9 * std::max(1.0, smax.u() - smin.u()), ev = 1e-9 * std::max(1.0, smax.v() - smin.v());
  // A flat box is widened to both sides but not beyond the surface. At u = 0.5 on a range [0, 1]
  // it becomes 0.5 plus or minus 1e-9; at u = 1 it grows only inwards.
  if (u1 - u0 < eu) {
    u0 = std::max(smin.u(), u0 - eu);
    u1 = std::min(smax.u(), u1 + eu);
  }
  if (v1 - v0 < ev) {
    v0 = std::max(smin.v(), v0 - ev);
    v1 = std::min(smax.v(), v1 + ev);
  }
  if (u1 - u0 >= smax.u() - smin.u() && v1 - v0 >= smax.v() - smin.v()) return surface.bbox();
  KorCgSurface* part = nullptr;
  // The cut-out surface is a temporary owned here, and it is deleted on every path.
  if (u1 > u0 && v1 > v0 && KelCgSurfaceParamTrafo(&surface, KorUVPar(u0, v0), KorUVPar(u1, v1), part).ok() && part) {
    Kor3dBBox box = part->bbox();
    delete part;
    if (!box.is_empty()) return box;
  } else {
    delete part;
  }
  return surface.bbox();
}

Kor3dBBox restricted_curve_bbox(const KorCgCurve& curve, const KorInterval& range) {
  // A range without length gives a box around a single point.
  if (range.is_empty() || !(range.end() > range.start())) {
    Kor3dBBox box;
    box.add(curve.position(range.start()));
    return box;
  }
  if (range.start() <= curve.start_param() && range.end() >= curve.end_param()) return curve.bbox();
  KorCgCurve* part = nullptr;
  if (KelCgCurveParamTrafo(&curve, range.start(), range.end(), part).ok() && part) {
    Kor3dBBox box = part->bbox();
    delete part;
    if (!box.is_empty()) return box;
  } else {
    delete part;
  }
  return curve.bbox();
}

namespace {

// Keeps a derivative for each side, so that a kink in the curve survives the fit.
struct HermiteNode {
  double t;
  Kor3dPoint p;
  Kor3dVector dl;  // derivative from the left
  Kor3dVector dr;  // derivative from the right
};

Kor3dPoint hermite_point(const HermiteNode& n0, const HermiteNode& n1, double t) {
  const double h = n1.t - n0.t;
  const double s = (t - n0.t) / h;
  const double s2 = s * s, s3 = s2 * s;
  const double h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  return Kor3dPoint(n0.p.vector() * h00 + n0.dr * (h10 * h) + n1.p.vector() * h01 + n1.dl * (h11 * h));
}

}  // namespace

// Approximates a function by cubic Hermite segments, halving each until it fits, and joins them
// into one spline. On success the caller receives a new curve; on failure result stays null.
KorResult hermite_fit(const std::function<void(double, KorEvalLimit, Kor3dPoint&, Kor3dVector&)>& eval, double a,
                      double b, const KorArray<double>& breaks, double tol, KorCgCurve*& result, double* deviation) {
  result = nullptr;
  if (!(b > a) || !std::isfinite(a) || !std::isfinite(b)) return fail("hermite fit: empty range");
  if (!(tol > 0.0)) return fail("hermite fit: tolerance must be positive");
  auto node = [&](double t) {
    HermiteNode n;
    n.t = t;
    Kor3dPoint p;
    eval(t, KorEvalFromLeft, p, n.dl);
    // The position is taken from the right-hand evaluation; the left-hand one supplies only its
    // derivative.
    eval(t, KorEvalFromRight, n.p, n.dr);
    return n;
  };
  KorArray<double> starts;
  starts.append(a);
  for (double t : breaks)
    if (t > a && t < b) starts.append(t);
  starts.append(b);
  // Breaks may come in any order, and duplicates are skipped below.
  std::sort(starts.begin(), starts.end());

  // Work list of accepted nodes; each segment is bisected until it fits.
  KorArray<HermiteNode> nodes;
  double worst = 0.0;
  const int max_segments = 1 << 14;
  struct Seg {
    HermiteNode n0, n1;
    int depth;
  };
  nodes.append(node(starts[0]));
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
    if (!(starts[i + 1] > starts[i])) continue;
    KorArray<Seg> stack;
    // Two pieces per initial segment at least.
    const HermiteNode na = nodes.last();
    const HermiteNode nm = node(0.5 * (starts[i] + starts[i + 1]));
    const HermiteNode nb = node(starts[i + 1]);
    // The right half is pushed first so that the left one is popped first. The nodes then come out
    // in ascending order.
    stack.append(Seg{nm, nb, 1});
    stack.append(Seg{na, nm, 1});
    while (!stack.is_empty()) {
      Seg s = stack.last();
      stack.remove_last();
      double err = 0.0;
      for (int k = 1; k <= 5; ++k) {
        const double t = s.n0.t + (s.n1.t - s.n0.t) * k / 6.0;
        Kor3dPoint p;
        Kor3dVector d;
        eval(t, KorEvalFromRight, p, d);
        err = std::max(err, p.distance(hermite_point(s.n0, s.n1, t)));
      }
      const double h = s.n1.t - s.n0.t;
      // When a limit on depth, length or count is reached, the segment is accepted although it
      // misses the tolerance. Its error still enters worst, so the caller has to look at deviation
      // to notice this.
      if (err > tol && s.depth < 40 && h > 1e-12 * (b - a) && static_cast<int>(nodes.size()) < max_segments) {
        const HermiteNode mid = node(s.n0.t + 0.5 * h);
        stack.append(Seg{mid, s.n1, s.depth + 1});
        stack.append(Seg{s.n0, mid, s.depth + 1});
        continue;
      }
      worst = std::max(worst, err);
      nodes.append(s.n1);
    }
  }
  // Bezier segments to a clamped cubic spline: C1 nodes get multiplicity 2,
  // kinks multiplicity 3.
  const std::size_t n = nodes.size() - 1;
  KorArray<double> bps;
  KorArray<int> mults;
  KorArray<Kor3dPoint> pts;
  pts.append(nodes[0].p);
  bps.append(nodes[0].t);
  mults.append(4);
  for (std::size_t i = 0; i < n; ++i) {
    const HermiteNode& n0 = nodes[i];
    const HermiteNode& n1 = nodes[i + 1];
    const double h = n1.t - n0.t;
    if (i > 0) {
      const double scale = n0.dl.length() + n0.dr.length() + 1e-300;
      const bool smooth = (n0.dl - n0.dr).length() <= 1e-9 * scale;
      // At a kink the node's point is stored as a control point to match the higher multiplicity.
      // Two smooth segments have 4 + 2 + 4 = 10 knots and 6 points; with a kink it is 11 and 7.
      if (!smooth) pts.append(n0.p);
      bps.append(n0.t);
      mults.append(smooth ? 2 : 3);
    }
    // The inner Bezier points of a cubic lie a third of the segment length along the end
    // derivatives.
    pts.append(n0.p + n0.dr * (h / 3.0));
    pts.append(n1.p - n1.dl * (h / 3.0));
  }
  pts.append(nodes[n].p);
  bps.append(nodes[n].t);
  mults.append(4);
  KorSbQrtBSpline basis(3, bps, mults);
  if (!basis.is_valid()) return fail("hermite fit: invalid basis");
  KorCgSplineCurve* curve = new KorCgSplineCurve(basis, pts, nullptr);
  if (!curve->is_valid()) {
    delete curve;
    return fail("hermite fit: invalid curve");
  }
  result = curve;
  if (deviation) *deviation = worst;
  return KorResult();
}

// Positive for a counterclockwise polygon. No closing side is added, so the first point must be
// repeated at the end.
double signed_area(const KorArray<KorUVPar>& polygon) {
  double a = 0.0;
  for (std::size_t i = 0; i + 1 < polygon.size(); ++i)
    a += polygon[i].u() * polygon[i + 1].v() - polygon[i + 1].u() * polygon[i].v();
  return 0.5 * a;
}

}  // namespace kor_br
