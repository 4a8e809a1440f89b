// Intersection of a line with a surface: sampled starts refined by Newton.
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

// ------------------------------------------------------------ line / surface

KorResult KelCgSrfIntersectLine(const KorCgSurface* surface, const Kor3dLine& line, double eps,
                                KorArray<KelCgLineSrfHit>& hits, const KorInterval* range) {
  const char* where = "KelCgSrfIntersectLine";
  // Cleared ahead of the checks, so a failed call leaves an empty list and not the hits of an
  // earlier one.
  hits.clear();
  KorUVPar lo, hi;
  const KorResult r = surface_box(surface, lo, hi);
  if (r.failed()) return dist_fail(where, r.message().c_str());
  const Kor3dPoint O = line.point();
  const Kor3dVector D = line.vector();
  if (!finite(O) || !finite(Kor3dPoint(D))) return dist_fail(where, "non-finite line");
  const double dd = D % D;
  // The parameter s counts multiples of D, which is not normalized: with D of length 2, a point 6
  // along the line has s = 3. The divisions by dd below need it positive, and small finite
  // components can still underflow to 0 here.
  if (!(dd > 0.0)) return dist_fail(where, "degenerate line");
  if (range && (range->is_empty() || !std::isfinite(range->start()) || !std::isfinite(range->end())))
    return dist_fail(where, "empty or invalid line interval");
  const double tol = tolerance_of(eps);
  const double slo = range ? range->start() : -std::numeric_limits<double>::infinity();
  const double shi = range ? range->end() : std::numeric_limits<double>::infinity();

  const SurfaceEvaluator ev(*surface);
  const std::vector<double> us = korap::surface_samples(*surface, 0);
  const std::vector<double> vs = korap::surface_samples(*surface, 1);
  const std::size_t nu = us.size(), nv = vs.size();
  std::vector<double> pts;
  ev.grid(us, vs, pts);
  auto P = [&](std::size_t i, std::size_t j) {
    const double* q = pts.data() + 3 * (i + j * nu);
    return Kor3dPoint(q[0], q[1], q[2]);
  };

  struct Start {
    double u, v, s;
  };
  std::vector<Start> starts;
  // Crossings of the sampled triangles (slightly enlarged, so that hits on a
  // cell edge are not lost between two cells).
  for (std::size_t j = 0; j + 1 < nv; ++j)
    for (std::size_t i = 0; i + 1 < nu; ++i) {
      const Kor3dPoint c[4] = {P(i, j), P(i + 1, j), P(i + 1, j + 1), P(i, j + 1)};
      const double cu[4] = {us[i], us[i + 1], us[i + 1], us[i]};
      const double cv[4] = {vs[j], vs[j], vs[j + 1], vs[j + 1]};
      const int tri[2][3] = {{0, 1, 2}, {0, 2, 3}};
      for (const auto& tr : tri) {
        const Kor3dVector e1 = c[tr[1]] - c[tr[0]], e2 = c[tr[2]] - c[tr[0]];
        const Kor3dVector pv = D * e2;
        // Between vectors, % is the dot product and * the cross product. This triple product
        // vanishes when the line is parallel to the triangle or the triangle has collapsed; the
        // next test skips both before anything is divided by det.
        const double det = e1 % pv;
        if (std::fabs(det) <= 1e-30 * (e1.length() * e2.length() * std::sqrt(dd) + 1e-300)) continue;
        const Kor3dVector tv = O - c[tr[0]];
        const double b1 = (tv % pv) / det;
        const Kor3dVector qv = tv * e1;
        const double b2 = (D % qv) / det;
        const double m = 0.1;
        if (b1 < -m || b2 < -m || b1 + b2 > 1.0 + m) continue;
        const double s = (e2 % qv) / det;
        const double b0 = 1.0 - b1 - b2;
        // The weights that place the crossing in the triangle also interpolate its parameters. In
        // the first triangle, b1 = 0.5 and b2 = 0.3 leave b0 = 0.2, so u = 0.2 us[i] + 0.8 us[i +
        // 1] and v = 0.7 vs[j] + 0.3 vs[j + 1].
        starts.push_back(
            {b0 * cu[tr[0]] + b1 * cu[tr[1]] + b2 * cu[tr[2]], b0 * cv[tr[0]] + b1 * cv[tr[1]] + b2 * cv[tr[2]], s});
      }
    }
  // Touching candidates: local minima of the distance of the samples to the line.
  std::vector<double> d2(nu * nv);
  for (std::size_t j = 0; j < nv; ++j)
    for (std::size_t i = 0; i < nu; ++i) {
      const Kor3dVector w = P(i, j) - O;
      const double s = (w % D) / dd;
      d2[i + j * nu] = (w - D * s).sq_length();
    }
  for (std::size_t k : grid_minima(d2, nu, nv)) {
    const std::size_t i = k % nu, j = k / nu;
    const std::size_t i1 = std::min(i + 1, nu - 1), j1 = std::min(j + 1, nv - 1);
    const double cell = std::max(P(i, j).distance(P(i1, j)), P(i, j).distance(P(i, j1)));
    // Keeps samples within about two cell sizes of the line: for a cell of 1, a distance of 1.9
    // (3.61) stays and 2.1 (4.41) goes. In the last column or row the neighbour is the sample
    // itself, so the other direction alone sets the size.
    if (d2[k] > 4.0 * cell * cell + tol * tol) continue;
    starts.push_back({us[i], vs[j], ((P(i, j) - O) % D) / dd});
  }

  std::vector<KelCgLineSrfHit> found;
  std::vector<double> radii;  // merge radius of each found hit
  for (const Start& st : starts) {
    double u = std::clamp(st.u, lo.u(), hi.u()), v = std::clamp(st.v, lo.v(), hi.v());
    // A start outside the given range moves to the nearest end and yields a hit only if the
    // refinement reaches the surface from there.
    double s = std::clamp(st.s, slo, shi);
    double e[18];
    double g2 = 0.0;
    for (int it = 0; it < kMaxIterations; ++it) {
      ev.eval2(u, v, e);
      const Kor3dPoint S(e[0], e[1], e[2]);
      const Kor3dVector G = S - (O + D * s);
      g2 = G % G;
      if (g2 <= 1e-6 * tol * tol) break;
      const Kor3dVector Su(e[3], e[4], e[5]), Sv(e[6], e[7], e[8]);
      // Gauss-Newton on |G|^2 over (u, v, s) (Newton on G = 0 where J is regular).
      const Kor3dVector c2 = -D;
      double A[3][3] = {{Su % Su, Su % Sv, Su % c2}, {Su % Sv, Sv % Sv, Sv % c2}, {Su % c2, Sv % c2, c2 % c2}};
      const double b[3] = {-(Su % G), -(Sv % G), -(c2 % G)};
      // Where the line touches the surface, or a partial vanishes, the matrix is singular. A
      // damping relative to its trace keeps the system solvable and barely changes a regular step.
      const double damp = 1e-12 * (A[0][0] + A[1][1] + A[2][2]);
      for (int q = 0; q < 3; ++q) A[q][q] += damp;
      const double det = A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) -
                         A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0]) +
                         A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0]);
      if (!(std::fabs(det) > 0.0)) break;
      double x[3];
      for (int col = 0; col < 3; ++col) {
        double M[3][3];
        for (int rr = 0; rr < 3; ++rr)
          for (int cc = 0; cc < 3; ++cc) M[rr][cc] = cc == col ? b[rr] : A[rr][cc];
        x[col] =
            (M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) - M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
             M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0])) /
            det;
      }
      const double un = std::clamp(u + x[0], lo.u(), hi.u()), vn = std::clamp(v + x[1], lo.v(), hi.v());
      const double sn = std::clamp(s + x[2], slo, shi);
      // Measured as a length: each parameter change is weighted by the speed along it. The changes
      // are taken after clamping, so a parameter pressed against its limit adds nothing and the
      // loop can end there.
      const double step = std::fabs(un - u) * std::sqrt(A[0][0]) + std::fabs(vn - v) * std::sqrt(A[1][1]) +
                          std::fabs(sn - s) * std::sqrt(dd);
      u = un;
      v = vn;
      s = sn;
      if (step <= 1e-6 * tol) {
        // g2 still belongs to the point before this step, so it is measured again for the
        // acceptance test.
        ev.eval2(u, v, e);
        const Kor3dVector Gn = Kor3dPoint(e[0], e[1], e[2]) - (O + D * s);
        g2 = Gn % Gn;
        break;
      }
    }
    // Written negated so that a value that is not a number is dropped too. Starts that miss the
    // surface vanish silently: no hit at all is still a success.
    if (!(g2 <= tol * tol)) continue;
    ev.eval2(u, v, e);
    KelCgLineSrfHit hit;
    hit.s = s;
    hit.uv = KorUVPar(u, v);
    hit.point = Kor3dPoint(e[0], e[1], e[2]);
    const Kor3dVector Su(e[3], e[4], e[5]), Sv(e[6], e[7], e[8]);
    Kor3dVector n = Su * Sv;
    double radius = tol;
    if (n.normalize()) {
      // Local model of the height of the line over the surface along s:
      // h(s) = (n.D) s - kappa s^2 / 2, kappa the normal curvature along the
      // line's direction in the tangent plane. A second root of h within the
      // resolution sqrt(2 tol / kappa) of this one makes the hit a touch.
      const double nd = n % D;
      const Kor3dVector Dt = D - n * nd;
      const double a = Su % Su, b = Su % Sv, c = Sv % Sv, det = a * c - b * b;
      double kappa = 0.0;
      if (det > 0.0) {
        const double ru = Su % Dt, rv = Sv % Dt;
        const double du = (c * ru - b * rv) / det, dv = (a * rv - b * ru) / det;
        const Kor3dVector second = Kor3dVector(e[9], e[10], e[11]) * (du * du) +
                                   Kor3dVector(e[12], e[13], e[14]) * (2.0 * du * dv) +
                                   Kor3dVector(e[15], e[16], e[17]) * (dv * dv);
        kappa = std::fabs(n % second);
      }
      const double resolution = kappa > 0.0 ? std::sqrt(2.0 * tol / kappa) : 0.0;  // in s
      // The second root of h lies 2 |nd| / kappa away, so this asks whether it is within 4
      // resolutions, the span the merge radius covers below. With tol = 0.001 and kappa = 2 the
      // resolution is about 0.032, and |nd| up to about 0.126 counts as a touch.
      hit.tangent = std::fabs(nd) <= 2.0 * kappa * resolution + 1e-12 * std::sqrt(dd);
      if (hit.tangent) radius = std::max(tol, 4.0 * resolution * std::sqrt(dd));
    }
    bool duplicate = false;
    // The larger of both radii decides, so a touch absorbs its neighbours whether it was found
    // before or after them. radii runs parallel to found, which is why sorting waits until the
    // loop is over.
    for (std::size_t k = 0; k < found.size(); ++k)
      if (found[k].point.distance(hit.point) <= std::max(radius, radii[k])) {
        duplicate = true;
        break;
      }
    if (!duplicate) radii.push_back(radius);
    if (!duplicate) found.push_back(hit);
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const KelCgLineSrfHit& x, const KelCgLineSrfHit& y) { return x.s < y.s; });
  for (const auto& h : found) hits.append(h);
  return KorResult::success();
}
