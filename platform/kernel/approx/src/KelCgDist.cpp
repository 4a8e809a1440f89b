// Closest points of curves to a point (seeded Newton and global sampling plus
// Newton), closest-approach pairs of curves and of polylines.
#include "KelCgDist.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "KorApEval.h"

using korap::CurvePoint;
using korap::SurfaceEvaluator;
#include "KelCgDistInternal.h"

namespace {
// ------------------------------------------------------------ curve Newton

struct CurveHit {
  double t = 0.0;
  // Squared, so that candidates can be compared without a root; the callers take the root when
  // they report the distance.
  double d2 = std::numeric_limits<double>::infinity();
  int iterations = 0;
  // True also when the step is blocked by the range or no shorter distance can be found, so it
  // does not imply that f(t) is zero. It stays false at a point of zero speed and when the
  // iterations run out.
  bool converged = false;
  bool boundary = false;
};

// Safeguarded Newton on f(t) = C'(t).(C(t) - P) within [lo, hi]. The upper
// end is evaluated from the left: its derivatives from the right belong to the
// piece beyond the interval (at a break they point elsewhere).
CurveHit curve_newton(const KorCgCurve& c, const Kor3dPoint& P, double t, double lo, double hi, double tol) {
  const auto eval = [&](double s) { return korap::eval_curve(c, s, s >= hi && hi > lo); };
  CurveHit h;
  // The start parameter may lie outside the range; it is pulled to the nearer end before the first
  // evaluation.
  t = std::clamp(t, lo, hi);
  CurvePoint e = eval(t);
  double d2 = (e.p - P).sq_length();
  for (int it = 0; it < kMaxIterations; ++it) {
    h.iterations = it + 1;
    const Kor3dVector F = e.p - P;
    const double g2 = e.d1.sq_length();
    if (!(g2 > 0.0)) break;  // a point of zero speed: stay
    const double f = e.d1 % F;
    // f divided by the speed is the component of C - P along the unit tangent, so the test
    // compares a length with tol whatever the parametrisation. With speed 10 and a tangential
    // offset of 0.001, f is 0.01 and is compared with 10 * tol.
    if (std::fabs(f) <= tol * std::sqrt(g2)) {
      h.converged = true;
      break;
    }
    // f is half the derivative of the squared distance and fp is the derivative of f. A Newton
    // step leads to a minimum only where fp is positive; where it is negative the step would climb
    // to a farthest point. The bound relative to g2 also keeps a nearly zero fp from producing a
    // huge step.
    const double fp = (e.d2 % F) + g2;
    const bool newton = fp > 1e-9 * g2;
    // Both forms have the sign opposite to f and therefore point downhill; the second one drops
    // the curvature term from fp.
    double dt = newton ? -f / fp : -f / g2;
    double tn = std::clamp(t + dt, lo, hi);
    if (tn == t) {  // blocked at an end of the range
      h.converged = true;
      h.boundary = true;
      break;
    }
    CurvePoint en = eval(tn);
    double dn = (en.p - P).sq_length();
    if (!newton) {
      // Concave here (near a farthest point): the gradient step is only a
      // direction; stretch it while the distance keeps falling.
      for (int k = 0; k < kMaxHalvings && dn < d2; ++k) {
        // The trial starts from t again, not from tn: with dt = 0.1 the parameters tried are t +
        // 0.2, then t + 0.4. It ends as soon as the distance stops falling or the clamp returns
        // the same parameter.
        const double t2 = std::clamp(t + 2.0 * dt, lo, hi);
        const CurvePoint e2 = eval(t2);
        const double d2n = (e2.p - P).sq_length();
        if (!(d2n < dn) || t2 == tn) break;
        dt *= 2.0;
        tn = t2;
        en = e2;
        dn = d2n;
      }
    }
    // Backtracking: the step is halved until the new point is no farther than the old one, so an
    // accepted step never increases d2. An equal distance is accepted.
    for (int k = 0; k < kMaxHalvings && dn > d2; ++k) {
      dt *= 0.5;
      tn = std::clamp(t + dt, lo, hi);
      en = eval(tn);
      dn = (en.p - P).sq_length();
    }
    if (dn > d2) {  // no descent left: t is the minimum within rounding
      h.converged = true;
      break;
    }
    // Measured in space between the two curve points, because tol is a length and not a parameter
    // difference.
    const double moved = (en.p - e.p).length();
    t = tn;
    e = en;
    d2 = dn;
    if (moved <= tol) {
      h.converged = true;
      break;
    }
  }
  // t and d2 belong to the last accepted step, so the result is usable even when the iterations
  // ran out and converged is false.
  h.t = t;
  h.d2 = d2;
  h.boundary = h.boundary || t == lo || t == hi;
  return h;
}

bool better(double d2a, double ta, double d2b, double tb) {
  // Equal within rounding: the smaller parameter wins.
  const double scale = 1e-12 * std::max(1.0, std::max(d2a, d2b));
  // The scale is absolute for squared distances up to 1 and relative above. For 4 and 4 + 1e-12 it
  // is about 4e-12, so the two count as equal and the parameter decides, which keeps the answer
  // independent of rounding noise.
  if (std::fabs(d2a - d2b) <= scale) return ta < tb;
  return d2a < d2b;
}

// Indices of local minima of a sampled sequence (ends count with one side).
std::vector<std::size_t> local_minima(const std::vector<double>& d2) {
  std::vector<std::size_t> out;
  const std::size_t n = d2.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Comparing with <= lets the samples of a flat stretch count, so equal neighbours do not hide
    // a minimum. For the values 4, 1, 3, 3, 5, 2 the indices 1, 3 and 5 are found and come back
    // sorted by value as 1, 5, 3. A single sample is its own minimum.
    const bool left = i == 0 || d2[i] <= d2[i - 1];
    const bool right = i + 1 == n || d2[i] <= d2[i + 1];
    if (left && right) out.push_back(i);
  }
  // Nearest first, so a caller that limits its number of starts drops the farthest ones.
  std::stable_sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) { return d2[a] < d2[b]; });
  return out;
}

}  // namespace
// ------------------------------------------------------------ curve / point

KorResult KelCgCrvDistPt(const KorCgCurve* curve, const Kor3dPoint& point, double eps, double& t, double& distance,
                         double t0, const KorInterval* interval, KelCgDistInfo* info) {
  const char* where = "KelCgCrvDistPt";
  double lo = 0.0, hi = 0.0;
  const KorResult r = curve_range(curve, interval, lo, hi);
  if (r.failed()) return dist_fail(where, r.message().c_str());
  if (!finite(point)) return dist_fail(where, "non-finite point");
  if (point.out_of_range()) return dist_fail(where, "point outside the model space");
  if (!std::isfinite(t0)) return dist_fail(where, "non-finite start parameter");
  // Newton runs a thousand times finer than the tolerance, so that its stopping error is small
  // against it: 0.01 becomes 1e-5.
  const double tol = 1e-3 * tolerance_of(eps);
  // One descent from t0 only: the result is the closest point that this descent reaches, which
  // need not be the closest of the whole range. The overload without t0 searches globally.
  const CurveHit h = curve_newton(*curve, point, t0, lo, hi, tol);
  if (!std::isfinite(h.t) || !std::isfinite(h.d2)) return dist_fail(where, "no closest point at a finite distance");
  // The outputs are written only here, after all checks, so a failure leaves the caller's t and
  // distance as they were.
  t = h.t;
  distance = std::sqrt(h.d2);
  fill_info(info, h.iterations, 1, h.converged, h.boundary);
  return KorResult::success();
}

KorResult KelCgCrvDistPt(const KorCgCurve* curve, const Kor3dPoint& point, double eps, double& t, double& distance,
                         const KorInterval* interval, KelCgDistInfo* info) {
  const char* where = "KelCgCrvDistPt";
  double lo = 0.0, hi = 0.0;
  const KorResult r = curve_range(curve, interval, lo, hi);
  if (r.failed()) return dist_fail(where, r.message().c_str());
  if (!finite(point)) return dist_fail(where, "non-finite point");
  if (point.out_of_range()) return dist_fail(where, "point outside the model space");
  const double tol = 1e-3 * tolerance_of(eps);
  const std::vector<double> ts = korap::curve_samples(*curve, lo, hi);
  std::vector<double> d2(ts.size());
  for (std::size_t i = 0; i < ts.size(); ++i) d2[i] = (curve->position(ts[i]) - point).sq_length();
  const std::vector<std::size_t> starts = local_minima(d2);
  CurveHit best;
  // The best sample is the fallback answer.
  for (std::size_t i = 0; i < ts.size(); ++i)
    if (better(d2[i], ts[i], best.d2, best.t)) {
      best.t = ts[i];
      best.d2 = d2[i];
      best.boundary = ts[i] == lo || ts[i] == hi;
    }
  int n_starts = 0;
  for (std::size_t k = 0; k < starts.size() && k < kMaxStarts; ++k) {
    // The descent is limited by the whole range and not by the neighbouring samples, so several
    // starts may end at the same point; better() then settles the tie.
    const CurveHit h = curve_newton(*curve, point, ts[starts[k]], lo, hi, tol);
    ++n_starts;
    // The second condition lets a hit that is no farther replace a best that has not converged,
    // even where better() would prefer the smaller parameter.
    if (better(h.d2, h.t, best.d2, best.t) || (h.d2 <= best.d2 && !best.converged)) best = h;
  }
  if (!std::isfinite(best.t) || !std::isfinite(best.d2))
    return dist_fail(where, "no closest point at a finite distance");
  t = best.t;
  distance = std::sqrt(best.d2);
  fill_info(info, best.iterations, n_starts, best.converged, best.boundary);
  return KorResult::success();
}

// ------------------------------------------------------------ curve / curve

KorResult KelCgCrvDistCrv(const KorCgCurve* a, const KorCgCurve* b, double tol, KorArray<double>& par_a,
                          KorArray<double>& par_b, KorArray<double>& dist, KelCgDistInfo* info) {
  const char* where = "KelCgCrvDistCrv";
  double alo = 0, ahi = 0, blo = 0, bhi = 0;
  KorResult r = curve_range(a, nullptr, alo, ahi);
  if (r.failed()) return dist_fail(where, r.message().c_str());
  r = curve_range(b, nullptr, blo, bhi);
  if (r.failed()) return dist_fail(where, r.message().c_str());
  const double same = tolerance_of(tol);
  // Starts that run to the same approach must end much closer together than `same`, or the
  // duplicate test below would list them twice.
  const double ntol = 1e-3 * std::min(same, Kor3dResObj::same_point_tol());
  // Cleared after the range checks: when a curve is refused, the arrays keep their former
  // contents.
  par_a.clear();
  par_b.clear();
  dist.clear();

  const std::vector<double> sa = korap::curve_samples(*a, alo, ahi);
  const std::vector<double> sb = korap::curve_samples(*b, blo, bhi);
  std::vector<Kor3dPoint> pa(sa.size()), pb(sb.size());
  for (std::size_t i = 0; i < sa.size(); ++i) pa[i] = a->position(sa[i]);
  for (std::size_t j = 0; j < sb.size(); ++j) pb[j] = b->position(sb[j]);
  std::vector<double> d2(sa.size() * sb.size());
  for (std::size_t j = 0; j < sb.size(); ++j)
    for (std::size_t i = 0; i < sa.size(); ++i) d2[i + j * sa.size()] = pa[i].sq_distance(pb[j]);
  const std::vector<std::size_t> starts = grid_minima(d2, sa.size(), sb.size());

  struct Pair {
    // Parameters on a and b and the plain distance, not its square.
    double s, t, d;
    Kor3dPoint p, q;
  };
  std::vector<Pair> found;
  int total_iterations = 0;
  // The limit of 64 is repeated in the fill_info call at the end; the two must change together.
  for (std::size_t k = 0; k < starts.size() && k < 64; ++k) {
    // Undoes the index i + j * sa.size(): with 5 samples on a, index 13 gives i = 3 and j = 2.
    double s = sa[starts[k] % sa.size()], t = sb[starts[k] / sa.size()];
    CurvePoint A = korap::eval_curve(*a, s), B = korap::eval_curve(*b, t);
    double f2 = (A.p - B.p).sq_length();
    for (int it = 0; it < kMaxIterations; ++it) {
      ++total_iterations;
      const Kor3dVector F = A.p - B.p;
      // Gradient of half the squared distance in s and t; the next line holds its second
      // derivatives. For the lines (s, 0, 0) and (0, t, 1) at s = 2, t = 3, F is (2, -3, -1), the
      // gradient is (2, 3) and the second derivatives form the identity, so one step reaches s = t
      // = 0 at distance 1.
      const double gs = A.d1 % F, gt = -(B.d1 % F);
      const double h00 = (A.d1 % A.d1) + (A.d2 % F), h11 = (B.d1 % B.d1) - (B.d2 % F), h01 = -(A.d1 % B.d1);
      const double det = h00 * h11 - h01 * h01;
      double ds, dt;
      // Both conditions together mean that the second derivatives are positive definite, so the
      // step leads to a minimum. Parallel tangents of straight pieces give det = 0 and fail the
      // test, as does a saddle.
      if (h00 > 0.0 && det > 1e-12 * ((A.d1 % A.d1) * (B.d1 % B.d1) + 1e-300)) {
        ds = -(h11 * gs - h01 * gt) / det;
        dt = -(h00 * gt - h01 * gs) / det;
      } else {
        // Each parameter is stepped alone by its own squared speed. The tiny addend prevents a
        // division by zero at a point of zero speed, where the gradient is zero too and the step
        // becomes 0.
        const double a00 = (A.d1 % A.d1) + 1e-300, a11 = (B.d1 % B.d1) + 1e-300;
        ds = -gs / a00;
        dt = -gt / a11;
      }
      double sn = std::clamp(s + ds, alo, ahi), tn = std::clamp(t + dt, blo, bhi);
      if (sn == s && tn == t) break;
      CurvePoint An = korap::eval_curve(*a, sn), Bn = korap::eval_curve(*b, tn);
      double fn = (An.p - Bn.p).sq_length();
      // Both steps are halved together, which keeps the direction; the clamp is applied anew
      // because a shorter step may no longer touch an end.
      for (int h = 0; h < kMaxHalvings && fn > f2; ++h) {
        ds *= 0.5;
        dt *= 0.5;
        sn = std::clamp(s + ds, alo, ahi);
        tn = std::clamp(t + dt, blo, bhi);
        An = korap::eval_curve(*a, sn);
        Bn = korap::eval_curve(*b, tn);
        fn = (An.p - Bn.p).sq_length();
      }
      // The trial pair is dropped and s, t, A and B keep the last accepted state.
      if (fn > f2) break;
      const double moved = std::max((An.p - A.p).length(), (Bn.p - B.p).length());
      s = sn;
      t = tn;
      A = An;
      B = Bn;
      f2 = fn;
      if (moved <= ntol) break;
    }
    const Pair pr{s, t, std::sqrt(f2), A.p, B.p};
    // Approaches are compared by their points on both curves, not by parameters, so the two ends
    // of a closed curve count as one place. The closer of two duplicates is kept.
    bool duplicate = false;
    for (Pair& q : found)
      if (q.p.distance(pr.p) <= same && q.q.distance(pr.q) <= same) {
        if (pr.d < q.d) q = pr;
        duplicate = true;
        break;
      }
    if (!duplicate) found.push_back(pr);
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const Pair& x, const Pair& y) { return x.d < y.d || (x.d == y.d && x.s < y.s); });
  for (const Pair& pr : found) {
    par_a.append(pr.s);
    par_b.append(pr.t);
    dist.append(pr.d);
  }
  fill_info(info, total_iterations, static_cast<int>(std::min<std::size_t>(starts.size(), 64)), true, false);
  return KorResult::success();
}

// ------------------------------------------------------------ polyline / polyline

namespace {
// Closest points of segments [p0, p1] and [q0, q1]: fractions s, t in [0, 1].
void segment_segment(const Kor3dPoint& p0, const Kor3dPoint& p1, const Kor3dPoint& q0, const Kor3dPoint& q1, double& s,
                     double& t) {
  // Minimises |r + s * d1 - t * d2|; a and e are the squared segment lengths, and a zero length
  // makes the segment a point, handled separately before anything is divided by it.
  const Kor3dVector d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
  const double a = d1 % d1, e = d2 % d2, f = d2 % r;
  const double tiny = 1e-300;
  if (a <= tiny && e <= tiny) {
    s = t = 0.0;
    return;
  }
  if (a <= tiny) {
    s = 0.0;
    t = std::clamp(f / e, 0.0, 1.0);
    return;
  }
  const double c = d1 % r;
  if (e <= tiny) {
    t = 0.0;
    s = std::clamp(-c / a, 0.0, 1.0);
    return;
  }
  const double b = d1 % d2;
  const double denom = a * e - b * b;
  // denom is a * e times the squared sine of the angle between the segments. For parallel segments
  // it vanishes and s = 0 is taken as the start; the lines below still fit t to it and correct s
  // when t leaves its range.
  s = denom > 1e-14 * a * e ? std::clamp((b * f - c * e) / denom, 0.0, 1.0) : 0.0;
  // The best t for the chosen s. When it must be clamped, s is solved again for that end of the
  // second segment. For (0,0,0)-(4,0,0) against (1,1,0)-(1,3,0), s is 0.25 and t is -0.5, so t
  // becomes 0 and s is again 4 / 16 = 0.25.
  t = (b * s + f) / e;
  if (t < 0.0) {
    t = 0.0;
    s = std::clamp(-c / a, 0.0, 1.0);
  } else if (t > 1.0) {
    t = 1.0;
    s = std::clamp((b - c) / a, 0.0, 1.0);
  }
}
}  // namespace

KorResult KelCgPlgnDistPlgn(const KorArray<Kor3dPoint>& a, const KorArray<Kor3dPoint>& b, double tol,
                            KorArray<double>& sq_dist, KorArray<int>& seg_a, KorArray<double>& par_a,
                            KorArray<int>& seg_b, KorArray<double>& par_b) {
  // Emptied before any check, so a failure leaves all five arrays empty.
  sq_dist.clear();
  seg_a.clear();
  par_a.clear();
  seg_b.clear();
  par_b.clear();
  if (a.size() < 2 || b.size() < 2) return KorResult::failure("KelCgPlgnDistPlgn: a polyline needs two points");
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!finite(a[i])) return KorResult::failure("KelCgPlgnDistPlgn: non-finite point");
  for (std::size_t j = 0; j < b.size(); ++j)
    if (!finite(b[j])) return KorResult::failure("KelCgPlgnDistPlgn: non-finite point");
  const double same = tolerance_of(tol);
  const std::size_t na = a.size() - 1, nb = b.size() - 1;
  std::vector<double> S(na * nb), T(na * nb), D(na * nb);
  for (std::size_t j = 0; j < nb; ++j)
    for (std::size_t i = 0; i < na; ++i) {
      double s, t;
      segment_segment(a[i], a[i + 1], b[j], b[j + 1], s, t);
      // The pair (i, j) is stored at i + j * na in S, T and D; the searches below rely on this
      // layout.
      const std::size_t k = i + j * na;
      S[k] = s;
      T[k] = t;
      D[k] = (Kor3dPoint::interpolate(a[i], a[i + 1], s) - Kor3dPoint::interpolate(b[j], b[j + 1], t)).sq_length();
    }
  // A pair of segments holds a local closest approach unless a neighbouring
  // pair is closer and its own closest pair lies beyond the boundary where
  // this pair's closest points sit (the distance of two segments is convex
  // in their fractions: only across that boundary can it fall further). A
  // pair whose closest points lie inside the fractions' range is always one.
  std::vector<std::size_t> minima;
  for (std::size_t j = 0; j < nb; ++j)
    for (std::size_t i = 0; i < na; ++i) {
      const std::size_t k = i + j * na;
      bool minimum = true;
      for (int dj = -1; dj <= 1 && minimum; ++dj)
        for (int di = -1; di <= 1 && minimum; ++di) {
          // Neighbours beyond the grid must be skipped before n is formed, since i + di is
          // unsigned and would wrap for i = 0.
          if ((di == 0 && dj == 0) || (di < 0 && i == 0) || (dj < 0 && j == 0) || (di > 0 && i + 1 == na) ||
              (dj > 0 && j + 1 == nb))
            continue;
          // The exact comparison works because the clamp returns the bounds 0.0 and 1.0
          // themselves.
          const bool across_a = di == 0 || S[k] == (di > 0 ? 1.0 : 0.0);
          const bool across_b = dj == 0 || T[k] == (dj > 0 ? 1.0 : 0.0);
          const std::size_t n = (i + di) + (j + dj) * na;
          // Strictly less: when the closest point is a shared vertex, the two segments meeting
          // there tie and both stay. The duplicate test below reduces them to one.
          if (across_a && across_b && D[n] < D[k]) minimum = false;
        }
      if (minimum) minima.push_back(k);
    }
  // Nearest first, which fixes the output order and lets the duplicate test keep the first pair it
  // meets. Inside the lambda a and b are pair indices and hide the polylines.
  std::stable_sort(minima.begin(), minima.end(), [&](std::size_t a, std::size_t b) { return D[a] < D[b]; });
  struct Pair {
    double d2;
    int i, j;
    double s, t;
    Kor3dPoint p, q;
  };
  std::vector<Pair> found;
  for (std::size_t k : minima) {
    const int i = static_cast<int>(k % na), j = static_cast<int>(k / na);
    const Pair pr{D[k],
                  i,
                  j,
                  S[k],
                  T[k],
                  Kor3dPoint::interpolate(a[i], a[i + 1], S[k]),
                  Kor3dPoint::interpolate(b[j], b[j + 1], T[k])};
    bool duplicate = false;
    // Unlike in the curve version no replacement is needed: earlier entries are never farther than
    // pr.
    for (const Pair& q : found)
      if (q.p.distance(pr.p) <= same && q.q.distance(pr.q) <= same) {
        duplicate = true;
        break;
      }
    if (!duplicate) found.push_back(pr);
  }
  // The five arrays run in parallel. Segment 2 with fraction 0.25 means a quarter of the way from
  // a[2] to a[3]; the distances stay squared here.
  for (const Pair& pr : found) {
    sq_dist.append(pr.d2);
    seg_a.append(pr.i);
    par_a.append(pr.s);
    seg_b.append(pr.j);
    par_b.append(pr.t);
  }
  return KorResult::success();
}
