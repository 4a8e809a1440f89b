// The refit operator: projection of the source's samples onto the targets,
// a least-squares fit on the source's basis, refinement to the tolerance
// (see KorGtRefitOperator.h).
#include "KorGtRefitOperator.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "KelCgDist.h"
#include "KorApFit.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorCgSplineSurface.h"
#include "KorGtOwnBasis.h"
#include "KorSb.h"

namespace {
// The source as a polynomial spline of degree at least 3 on its own breakpoints.
KorResult source_spline(const KorCgSurface* surface, KorSbQrt2Spline& out) {
  const KorResult r = korgt_basis::surface_spline(surface, "refit", out);
  if (r.failed()) return r;
  if (out.degree_u() < 3 && out.elevate_degree(KorDirU, 3).failed()) return KorResult::failure("refit: source degree");
  if (out.degree_v() < 3 && out.elevate_degree(KorDirV, 3).failed()) return KorResult::failure("refit: source degree");
  return KorResult::success();
}

void nodes(const KorSbQrtBSpline& b, int per_span, std::vector<double>& t, std::vector<int>& span) {
  const double *x, *w;
  korsb_gauss_legendre(per_span, x, w);
  t.clear();
  span.clear();
  for (std::size_t s = 0; s + 1 < b.n_bp(); ++s) {
    const double a = b.bp_val(s), e = b.bp_val(s + 1);
    if (!(e > a)) continue;
    for (int q = 0; q < per_span; ++q) {
      t.push_back(0.5 * (a + e) + 0.5 * (e - a) * x[q]);
      span.push_back(static_cast<int>(s));
    }
  }
}

// Check parameters: span ends and midpoints between the nodes.
void checks(const KorSbQrtBSpline& b, int per_span, std::vector<double>& t, std::vector<int>& span) {
  t.clear();
  span.clear();
  for (std::size_t s = 0; s + 1 < b.n_bp(); ++s) {
    const double a = b.bp_val(s), e = b.bp_val(s + 1);
    if (!(e > a)) continue;
    for (int q = 0; q <= per_span; ++q) {
      t.push_back(a + (e - a) * q / per_span);
      span.push_back(static_cast<int>(s));
    }
  }
}

// Top of the parabola through three points (x increasing), kept in [lo, hi];
// `fallback` where the parabola does not open downward.
double parabola_top(const double x[3], const double f[3], double lo, double hi, double fallback) {
  const double a = x[0] - x[1], c = x[2] - x[1];  // abscissae about the middle one
  if (!(a < 0.0 && c > 0.0)) return fallback;
  const double s0 = (f[1] - f[0]) / -a, s1 = (f[2] - f[1]) / c;  // slopes of the two chords
  const double curvature = (s1 - s0) / (c - a);                  // f = f1 + b t + curvature t^2
  if (!(curvature < 0.0) || !std::isfinite(curvature)) return fallback;
  const double b = s0 - curvature * a;
  return std::clamp(x[1] - b / (2.0 * curvature), lo, hi);
}

// Where the distance peaks between the check points. `d` holds the distances
// measured on the grid of distinct check parameters us x vs (u fastest; NaN
// where nothing was measured). At every local maximum of the grid at or above
// `from`, a parabola through its neighbours along u and one along v put the
// peak; `measure(u, v)` measures it there, and again at the top of the
// parabolas through that point and its neighbours a quarter of the check step
// away along u and along v. `measure` returns the distance (HUGE_VAL when it
// has none).
template <class Measure>
void measure_peaks(const std::vector<double>& us, const std::vector<double>& vs, const std::vector<double>& d,
                   double from, const Measure& measure) {
  const std::size_t nu = us.size(), nv = vs.size();
  if (nu < 3 || nv < 3) return;
  auto at = [&](std::size_t i, std::size_t j) { return d[i + j * nu]; };
  // The top along one direction through the checks around index k (an end:
  // between it and its neighbour).
  auto top = [](const std::vector<double>& t, std::size_t k, const auto& value) {
    const std::size_t n = t.size();
    const std::size_t first = k == 0 ? 0 : k + 1 == n ? n - 3 : k - 1;
    const double x[3] = {t[first], t[first + 1], t[first + 2]};
    const double f[3] = {value(first), value(first + 1), value(first + 2)};
    if (std::isnan(f[0]) || std::isnan(f[1]) || std::isnan(f[2])) return t[k];
    return parabola_top(x, f, t[k == 0 ? 0 : k - 1], t[k + 1 == n ? k : k + 1], t[k]);
  };
  for (std::size_t j = 0; j < nv; ++j)
    for (std::size_t i = 0; i < nu; ++i) {
      const double here = at(i, j);
      if (!(here >= from) || !(here > 0.0) || !(here < HUGE_VAL)) continue;
      bool peak = true;
      for (std::size_t jj = j > 0 ? j - 1 : 0; jj <= std::min(j + 1, nv - 1) && peak; ++jj)
        for (std::size_t ii = i > 0 ? i - 1 : 0; ii <= std::min(i + 1, nu - 1); ++ii)
          if (at(ii, jj) > here) peak = false;
      if (!peak) continue;
      const double u = top(us, i, [&](std::size_t k) { return at(k, j); });
      const double v = top(vs, j, [&](std::size_t k) { return at(i, k); });
      const double centre = measure(u, v);
      if (!(centre < HUGE_VAL)) continue;
      // A quarter of the check step around the first estimate.
      auto quarter_step = [](const std::vector<double>& t, std::size_t k) {
        const std::size_t lo = k > 0 ? k - 1 : 0, hi = std::min(k + 1, t.size() - 1);
        return 0.25 * (t[hi] - t[lo]) / static_cast<double>(hi - lo);
      };
      const double hu = quarter_step(us, i), hv = quarter_step(vs, j);
      const double u_lo = std::max(us.front(), u - hu), u_hi = std::min(us.back(), u + hu);
      const double v_lo = std::max(vs.front(), v - hv), v_hi = std::min(vs.back(), v + hv);
      double u2 = u, v2 = v;
      if (u_lo < u && u < u_hi) {
        const double x[3] = {u_lo, u, u_hi}, f[3] = {measure(u_lo, v), centre, measure(u_hi, v)};
        if (f[0] < HUGE_VAL && f[2] < HUGE_VAL)
          u2 = parabola_top(x, f, std::max(us.front(), u - 2 * hu), std::min(us.back(), u + 2 * hu), u);
      }
      if (v_lo < v && v < v_hi) {
        const double x[3] = {v_lo, v, v_hi}, f[3] = {measure(u, v_lo), centre, measure(u, v_hi)};
        if (f[0] < HUGE_VAL && f[2] < HUGE_VAL)
          v2 = parabola_top(x, f, std::max(vs.front(), v - 2 * hv), std::min(vs.back(), v + 2 * hv), v);
      }
      if (u2 != u || v2 != v) measure(u2, v2);
    }
}

// The span of the breakpoints holding t (the last one for its end).
std::size_t span_of(const KorSbQrtBSpline& b, double t) {
  std::size_t s = 0;
  while (s + 2 < b.n_bp() && t >= b.bp_val(s + 1)) ++s;
  return s;
}
}  // namespace

struct KorGtRefitOperator::LineGrid {
  KorSbQrt2Spline spline;
  Kor3dVector direction, across1, across2;
  std::vector<double> us, vs;
  std::vector<double> points;  // 3 per sample, u fastest
  std::vector<double> plane;   // 2 per sample: the foot across the direction
  double x0 = 0.0, y0 = 0.0, bin = 1.0;
  long nx = 0, ny = 0;
  std::vector<int> first;  // per bin, the start of its cells in `cells` (nx * ny + 1)
  std::vector<int> cells;  // cell index i + j * (us.size() - 1)

  // Builds the grid for a non-rational control-point surface; false for
  // other targets (the general search then serves them).
  bool build(const KorCgSurface* surface, const Kor3dVector& d) {
    const auto* cp = dynamic_cast<const KorCgControlPointSurface*>(surface);
    if (!cp || !cp->is_valid() || cp->is_rational() || cp->spl2_map().dim() != 3) return false;
    spline = cp->spl2_map();
    direction = d;
    Kor3dVector n = d;
    if (!n.normalize()) return false;
    across1 = std::fabs(n.x()) < 0.9 ? Kor3dVector(1, 0, 0) * n : Kor3dVector(0, 1, 0) * n;
    if (!across1.normalize()) return false;
    across2 = n * across1;
    for (int dir = 0; dir < 2; ++dir) {
      const KorSbQrtBSpline& b = dir == 0 ? spline.qrt_bspline_u() : spline.qrt_bspline_v();
      std::vector<double>& t = dir == 0 ? us : vs;
      const int steps = std::max(3, b.degree() + 1);
      for (std::size_t s = 0; s + 1 < b.n_bp(); ++s) {
        const double a = b.bp_val(s), e = b.bp_val(s + 1);
        if (!(e > a)) continue;
        for (int k = 0; k < steps; ++k) t.push_back(a + (e - a) * k / steps);
      }
      t.push_back(b.end_param());
      if (t.size() < 2) return false;
    }
    const std::size_t nu = us.size(), nv = vs.size();
    points.resize(nu * nv * 3);
    if (spline.evaluate_grid(us.data(), nu, vs.data(), nv, points.data()).failed()) return false;
    plane.resize(nu * nv * 2);
    double xmin = HUGE_VAL, xmax = -HUGE_VAL, ymin = HUGE_VAL, ymax = -HUGE_VAL;
    for (std::size_t k = 0; k < nu * nv; ++k) {
      const Kor3dVector q(points[3 * k], points[3 * k + 1], points[3 * k + 2]);
      plane[2 * k] = q % across1;
      plane[2 * k + 1] = q % across2;
      if (!std::isfinite(plane[2 * k]) || !std::isfinite(plane[2 * k + 1])) return false;
      xmin = std::min(xmin, plane[2 * k]), xmax = std::max(xmax, plane[2 * k]);
      ymin = std::min(ymin, plane[2 * k + 1]), ymax = std::max(ymax, plane[2 * k + 1]);
    }
    // Each cell's box across the direction, enlarged by a quarter of its size
    // (the triangles' margin and the surface bulging between its samples).
    const std::size_t ncu = nu - 1, ncv = nv - 1, ncells = ncu * ncv;
    std::vector<double> boxes(4 * ncells);
    for (std::size_t j = 0; j < ncv; ++j)
      for (std::size_t i = 0; i < ncu; ++i) {
        double bx0 = HUGE_VAL, bx1 = -HUGE_VAL, by0 = HUGE_VAL, by1 = -HUGE_VAL;
        for (std::size_t c = 0; c < 4; ++c) {
          const std::size_t k = (i + (c & 1)) + (j + (c >> 1)) * nu;
          bx0 = std::min(bx0, plane[2 * k]), bx1 = std::max(bx1, plane[2 * k]);
          by0 = std::min(by0, plane[2 * k + 1]), by1 = std::max(by1, plane[2 * k + 1]);
        }
        const double grow = 0.25 * std::max(bx1 - bx0, by1 - by0) + 1e-9 * (1.0 + std::fabs(bx0) + std::fabs(by0));
        double* b = &boxes[4 * (i + j * ncu)];
        b[0] = bx0 - grow, b[1] = bx1 + grow, b[2] = by0 - grow, b[3] = by1 + grow;
        xmin = std::min(xmin, b[0]), xmax = std::max(xmax, b[1]);
        ymin = std::min(ymin, b[2]), ymax = std::max(ymax, b[3]);
      }
    const double span = std::max(xmax - xmin, ymax - ymin);
    if (!(span > 0.0) || !std::isfinite(span)) return false;
    const double side = std::ceil(std::sqrt(static_cast<double>(ncells)));
    bin = span / side;
    x0 = xmin;
    y0 = ymin;
    nx = std::max(1L, static_cast<long>(std::ceil((xmax - xmin) / bin)));
    ny = std::max(1L, static_cast<long>(std::ceil((ymax - ymin) / bin)));
    std::vector<int> count(static_cast<std::size_t>(nx * ny) + 1, 0);
    auto range = [&](const double* b, long& i0, long& i1, long& j0, long& j1) {
      i0 = std::clamp(static_cast<long>(std::floor((b[0] - x0) / bin)), 0L, nx - 1);
      i1 = std::clamp(static_cast<long>(std::floor((b[1] - x0) / bin)), 0L, nx - 1);
      j0 = std::clamp(static_cast<long>(std::floor((b[2] - y0) / bin)), 0L, ny - 1);
      j1 = std::clamp(static_cast<long>(std::floor((b[3] - y0) / bin)), 0L, ny - 1);
    };
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1) {
        first.assign(count.size(), 0);
        for (std::size_t k = 1; k < count.size(); ++k) first[k] = first[k - 1] + count[k - 1];
        cells.assign(static_cast<std::size_t>(first.back()), 0);
        std::fill(count.begin(), count.end(), 0);
      }
      for (std::size_t c = 0; c < ncells; ++c) {
        long i0, i1, j0, j1;
        range(&boxes[4 * c], i0, i1, j0, j1);
        for (long j = j0; j <= j1; ++j)
          for (long i = i0; i <= i1; ++i) {
            const std::size_t at = static_cast<std::size_t>(i + j * nx);
            if (pass == 1) cells[static_cast<std::size_t>(first[at] + count[at])] = static_cast<int>(c);
            ++count[at];
          }
      }
    }
    boxes_ = std::move(boxes);
    return true;
  }

  // The crossings of the line p + s d with the surface: false when cells
  // over the foot were tried and none gave a crossing (the general search
  // then decides); `hits` receives the crossings (uv, point, s).
  bool intersect(const Kor3dPoint& p, std::vector<KelCgLineSrfHit>& hits) const {
    hits.clear();
    const double qx = p.vector() % across1, qy = p.vector() % across2;
    const long bi = static_cast<long>(std::floor((qx - x0) / bin)), bj = static_cast<long>(std::floor((qy - y0) / bin));
    if (!(qx >= x0) || !(qy >= y0) || bi >= nx || bj >= ny) return true;  // beyond every cell
    const std::size_t at = static_cast<std::size_t>(bi + bj * nx);
    const std::size_t nu = us.size(), ncu = nu - 1;
    const double dd = direction % direction;
    const double tol = 1e-10;
    const double ulo = us.front(), uhi = us.back(), vlo = vs.front(), vhi = vs.back();
    bool tried = false;
    for (int m = first[at]; m < first[at + 1]; ++m) {
      const std::size_t c = static_cast<std::size_t>(cells[static_cast<std::size_t>(m)]);
      const double* b = &boxes_[4 * c];
      if (qx < b[0] || qx > b[1] || qy < b[2] || qy > b[3]) continue;
      const std::size_t i = c % ncu, j = c / ncu;
      const std::size_t k[4] = {i + j * nu, i + 1 + j * nu, i + 1 + (j + 1) * nu, i + (j + 1) * nu};
      const double cu[4] = {us[i], us[i + 1], us[i + 1], us[i]};
      const double cv[4] = {vs[j], vs[j], vs[j + 1], vs[j + 1]};
      Kor3dPoint corner[4];
      for (int q = 0; q < 4; ++q) corner[q] = Kor3dPoint(points[3 * k[q]], points[3 * k[q] + 1], points[3 * k[q] + 2]);
      const int tri[2][3] = {{0, 1, 2}, {0, 2, 3}};
      for (const auto& tr : tri) {
        const Kor3dVector e1 = corner[tr[1]] - corner[tr[0]], e2 = corner[tr[2]] - corner[tr[0]];
        const Kor3dVector pv = direction * e2;
        const double det = e1 % pv;
        if (std::fabs(det) <= 1e-30 * (e1.length() * e2.length() * std::sqrt(dd) + 1e-300)) continue;
        const Kor3dVector tv = p - corner[tr[0]];
        const double b1 = (tv % pv) / det;
        const Kor3dVector qv = tv * e1;
        const double b2 = (direction % qv) / det;
        const double margin = 0.1;
        if (b1 < -margin || b2 < -margin || b1 + b2 > 1.0 + margin) continue;
        tried = true;
        const double b0 = 1.0 - b1 - b2;
        double u = std::clamp(b0 * cu[tr[0]] + b1 * cu[tr[1]] + b2 * cu[tr[2]], ulo, uhi);
        double v = std::clamp(b0 * cv[tr[0]] + b1 * cv[tr[1]] + b2 * cv[tr[2]], vlo, vhi);
        // The candidates of neighbouring triangles overlap by their margin: a
        // start this near a crossing already found leads to it again.
        bool seen = false;
        for (const KelCgLineSrfHit& h : hits)
          if (std::fabs(h.uv.u() - u) <= 0.25 * (us[i + 1] - us[i]) &&
              std::fabs(h.uv.v() - v) <= 0.25 * (vs[j + 1] - vs[j]))
            seen = true;
        if (seen) continue;
        double s = (e2 % qv) / det;
        KelCgLineSrfHit hit;
        if (!refine(p, dd, tol, ulo, uhi, vlo, vhi, u, v, s, hit)) continue;
        bool known = false;
        for (const KelCgLineSrfHit& h : hits)
          if (h.point.distance(hit.point) <= 10.0 * tol * (1.0 + hit.point.vector().length())) known = true;
        if (!known) hits.push_back(hit);
      }
    }
    return !tried || !hits.empty();
  }

 private:
  // Gauss-Newton on |S(u, v) - (p + s d)|^2 over (u, v, s), kept in the box.
  bool refine(const Kor3dPoint& p, double dd, double tol, double ulo, double uhi, double vlo, double vhi, double& u,
              double& v, double& s, KelCgLineSrfHit& hit) const {
    double e[9];
    double g2 = HUGE_VAL;
    for (int it = 0; it < 40; ++it) {
      spline.evaluate_derivs(u, v, 1, e);
      const Kor3dVector G = Kor3dPoint(e[0], e[1], e[2]) - (p + direction * s);
      g2 = G % G;
      if (g2 <= 1e-6 * tol * tol) break;
      const Kor3dVector Su(e[3], e[4], e[5]), Sv(e[6], e[7], e[8]), c2 = -direction;
      double A[3][3] = {{Su % Su, Su % Sv, Su % c2}, {Su % Sv, Sv % Sv, Sv % c2}, {Su % c2, Sv % c2, c2 % c2}};
      const double rhs[3] = {-(Su % G), -(Sv % G), -(c2 % G)};
      const double damp = 1e-12 * (A[0][0] + A[1][1] + A[2][2]);
      for (int q = 0; q < 3; ++q) A[q][q] += damp;
      auto det3 = [](const double M[3][3]) {
        return M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) - M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
               M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
      };
      const double det = det3(A);
      if (!(std::fabs(det) > 0.0)) break;
      double x[3];
      for (int col = 0; col < 3; ++col) {
        double M[3][3];
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 3; ++c) M[r][c] = c == col ? rhs[r] : A[r][c];
        x[col] = det3(M) / det;
      }
      const double un = std::clamp(u + x[0], ulo, uhi), vn = std::clamp(v + x[1], vlo, vhi), sn = s + x[2];
      const double step = std::fabs(un - u) * std::sqrt(A[0][0]) + std::fabs(vn - v) * std::sqrt(A[1][1]) +
                          std::fabs(sn - s) * std::sqrt(dd);
      u = un, v = vn, s = sn;
      if (step <= 1e-6 * tol) {
        spline.evaluate_derivs(u, v, 0, e);
        const Kor3dVector Gn = Kor3dPoint(e[0], e[1], e[2]) - (p + direction * s);
        g2 = Gn % Gn;
        break;
      }
    }
    if (!(g2 <= tol * tol)) return false;
    spline.evaluate(u, v, e);
    hit.s = s;
    hit.uv = KorUVPar(u, v);
    hit.point = Kor3dPoint(e[0], e[1], e[2]);
    return true;
  }

  std::vector<double> boxes_;  // per cell: x0, x1, y0, y1 across the direction
};

KorGtRefitOperator::KorGtRefitOperator(bool normal_projection, const Kor3dDirection& direction, bool use_max_distance,
                                       double max_distance, double min_hit_fraction)
    : normal_(normal_projection),
      direction_(direction),
      use_max_(use_max_distance),
      max_distance_(max_distance),
      min_hit_fraction_(min_hit_fraction) {}

KorGtRefitOperator::~KorGtRefitOperator() {
  delete result_;
}

void KorGtRefitOperator::add_projection_target(const KorCgEntity* target) {
  if (const auto* face = dynamic_cast<const KorBrFace*>(target)) {
    if (face->geometry()) targets_.push_back({face->geometry(), face});
  } else if (const auto* surface = dynamic_cast<const KorCgSurface*>(target)) {
    targets_.push_back({surface, nullptr});
  } else if (const auto* container = dynamic_cast<const KorBrContainer*>(target)) {
    KorArray<KorCgEntity*> members;
    KorBt_extract_from_container(container, members, nullptr, true, true);
    for (std::size_t i = 0; i < members.size(); ++i)
      if (dynamic_cast<const KorBrFace*>(members[i]) || dynamic_cast<const KorCgSurface*>(members[i]))
        add_projection_target(members[i]);
  }
}

KorResult KorGtRefitOperator::set_boundary_condition(int direction, int quality) {
  if (direction < 1 || direction > 4) return KorResult::failure("refit: boundary direction outside 1..4");
  if (quality < KorCg::DC || quality > KorCg::C_inf) return KorResult::failure("refit: unknown transition quality");
  conditions_[direction - 1] = quality;
  return KorResult::success();
}

void KorGtRefitOperator::clear() {
  delete result_;
  result_ = nullptr;
  targets_.clear();
  grids_.clear();
  source_ = nullptr;
  for (int& c : conditions_) c = KorCg::DC;
  deviation_ = 0.0;
  passes_ = 0;
}

double KorGtRefitOperator::distance_to_targets(const Kor3dPoint& p, Kor3dPoint& foot, bool global, double accuracy,
                                               double ahead) const {
  double best = HUGE_VAL;
  seeds_.resize(targets_.size());
  earlier_seeds_.resize(targets_.size());
  for (std::size_t k = 0; k < targets_.size(); ++k) {
    const Target& t = targets_[k];
    KorUVPar uv;
    double d = HUGE_VAL;
    Kor3dPoint f;
    KorUVPar start = seeds_[k].first;
    if (!global && ahead > 0.0 && seeds_[k].second && earlier_seeds_[k].second) {
      const KorUVPar& a = earlier_seeds_[k].first;
      const KorUVPar& b = seeds_[k].first;
      start = KorUVPar(b.u() + ahead * (b.u() - a.u()), b.v() + ahead * (b.v() - a.v()));
    }
    const KorResult r = global || !seeds_[k].second ? KelCgSrfDistPt(t.surface, p, accuracy, uv, d, &f)
                                                    : KelCgSrfDistPt(t.surface, p, accuracy, uv, d, start, &f);
    if (r.failed()) continue;
    earlier_seeds_[k] = global ? std::pair<KorUVPar, bool>(KorUVPar(), false) : seeds_[k];
    seeds_[k] = {uv, true};
    if (d < best) best = d, foot = f;
  }
  return best;
}

bool KorGtRefitOperator::project(const Kor3dPoint& p, Kor3dPoint& hit) const {
  double best = HUGE_VAL;
  for (std::size_t k = 0; k < targets_.size(); ++k) {
    const Target& t = targets_[k];
    if (normal_) {
      KorUVPar uv;
      double d = HUGE_VAL;
      Kor3dPoint f;
      if (KelCgSrfDistPt(t.surface, p, 1e-10, uv, d, &f).failed()) continue;
      if (respect_boundaries_ && t.face && !t.face->param_in_face(uv)) continue;
      if (d < best) best = d, hit = f;
    } else {
      KorArray<KelCgLineSrfHit> hits;
      const LineGrid* grid = k < grids_.size() ? grids_[k].get() : nullptr;
      std::vector<KelCgLineSrfHit> crossings;
      if (grid && grid->intersect(p, crossings)) {
        for (const KelCgLineSrfHit& h : crossings) hits.append(h);
      } else if (KelCgSrfIntersectLine(t.surface, Kor3dLine(p, direction_), 1e-10, hits).failed()) {
        continue;
      }
      for (std::size_t i = 0; i < hits.size(); ++i) {
        if (respect_boundaries_ && t.face && !t.face->param_in_face(hits[i].uv)) continue;
        const double d = (hits[i].point - p).length();
        if (d < best) best = d, hit = hits[i].point;
      }
    }
  }
  if (!(best < HUGE_VAL)) return false;
  return !use_max_ || best <= max_distance_;
}

KorResult KorGtRefitOperator::perform_operation() {
  delete result_;
  result_ = nullptr;
  passes_ = 0;
  if (!source_) return KorResult::failure("refit: no source");
  if (targets_.empty()) return KorResult::failure("refit: no projection target");
  if (use_max_ && (!std::isfinite(max_distance_) || max_distance_ < 0.0))
    return KorResult::failure("refit: invalid maximum distance");
  if (!normal_ && direction_.vector().length() < 0.5) return KorResult::failure("refit: null projection direction");
  if (!std::isfinite(min_hit_fraction_)) return KorResult::failure("refit: invalid hit fraction");

  grids_.clear();
  if (!normal_)
    for (const Target& t : targets_) {
      auto grid = std::make_unique<LineGrid>();
      grids_.push_back(grid->build(t.surface, direction_.vector()) ? std::move(grid) : nullptr);
    }
  KorSbQrt2Spline basis;  // the source on the working basis (kept rows come from it)
  KorResult r = source_spline(source_, basis);
  if (r.failed()) return r;
  const double tolerance = effective_tolerance();
  int min_order = -1, max_order = -1, min_seg = -1, max_seg = -1;
  get_approximation_order(2, 0, min_order, max_order);
  const int max_degree = max_order > 1 ? max_order - 1 : 9;
  get_segmentation_range(2, 0, min_seg, max_seg);
  const int max_segments = max_seg > 0 ? max_seg : 64;

  KorApSurfaceFitOptions options;
  // Natural boundary directions 1 v-min, 2 u-max, 3 v-max, 4 u-min.
  options.keep_boundary[2] = korgt_basis::keep_level(conditions_[0]);
  options.keep_boundary[1] = korgt_basis::keep_level(conditions_[1]);
  options.keep_boundary[3] = korgt_basis::keep_level(conditions_[2]);
  options.keep_boundary[0] = korgt_basis::keep_level(conditions_[3]);

  KorSbQrt2Spline fit;
  double previous = HUGE_VAL;
  for (int pass = 0; pass < 12; ++pass) {
    ++passes_;
    const KorSbQrtBSpline& bu = basis.qrt_bspline_u();
    const KorSbQrtBSpline& bv = basis.qrt_bspline_v();
    std::vector<double> us, vs;
    std::vector<int> su, sv;
    nodes(bu, bu.degree() + 2, us, su);
    nodes(bv, bv.degree() + 2, vs, sv);
    // The hits on the sample grid (u fastest); only where every sample hit is
    // the data a grid, else they are scattered.
    std::vector<double> on_grid(3 * us.size() * vs.size());
    std::vector<char> hit_here(us.size() * vs.size(), 0);
    std::size_t hits = 0;
    // Cells (span pairs) where a sample found no target: not measured below.
    const std::size_t nbu = bu.n_bp();
    std::vector<char> missed(nbu * bv.n_bp(), 0);
    // The source's samples row by row through the grid evaluator.
    const KorSbGridBasis gus(bu, us.data(), us.size()), gvs(bv, vs.data(), vs.size());
    std::vector<double> row(3 * std::max(us.size(), std::size_t(1)));
    for (std::size_t j = 0; j < vs.size(); ++j) {
      if (basis.evaluate_grid_rows(gus, gvs, j, j + 1, row.data()).failed())
        return KorResult::failure("refit: the source cannot be evaluated");
      for (std::size_t i = 0; i < us.size(); ++i) {
        const double* p = row.data() + 3 * i;
        Kor3dPoint hit;
        double* at = on_grid.data() + 3 * (i + j * us.size());
        if (!project(Kor3dPoint(p[0], p[1], p[2]), hit)) {
          missed[su[i] + sv[j] * nbu] = 1;
          continue;
        }
        at[0] = hit.x(), at[1] = hit.y(), at[2] = hit.z();
        hit_here[i + j * us.size()] = 1;
        ++hits;
      }
    }
    const double fraction = static_cast<double>(hits) / static_cast<double>(us.size() * vs.size());
    if (hits == 0 || fraction < min_hit_fraction_) return KorResult::failure("refit: no hit on the targets");
    fit = basis;
    if (hits == us.size() * vs.size()) {
      // The same least-squares problem solved separably: a banded solve along
      // v, then one along u.
      r = korap_fit_surface_grid(fit, us.size(), us.data(), vs.size(), vs.data(), on_grid.data(), options);
    } else {
      KorApSurfaceData data;
      data.reserve(hits);
      for (std::size_t j = 0; j < vs.size(); ++j)
        for (std::size_t i = 0; i < us.size(); ++i) {
          const double* at = on_grid.data() + 3 * (i + j * us.size());
          if (hit_here[i + j * us.size()]) data.add_point(us[i], vs[j], Kor3dPoint(at[0], at[1], at[2]));
        }
      r = korap_fit_surface(fit, data, options);
    }
    if (r.failed()) return r;

    // Result-to-target distance between the samples.
    std::vector<double> cu, cv;
    std::vector<int> cspan_u, cspan_v;
    checks(bu, bu.degree() + 2, cu, cspan_u);
    checks(bv, bv.degree() + 2, cv, cspan_v);
    std::vector<char> bad_u(bu.n_bp(), 0), bad_v(bv.n_bp(), 0);
    double worst = 0.0;
    bool any_bad = false;
    const KorSbGridBasis guc(fit.qrt_bspline_u(), cu.data(), cu.size()), gvc(fit.qrt_bspline_v(), cv.data(), cv.size());
    std::vector<double> check_row(3 * std::max(cu.size(), std::size_t(1)));
    // A span's end is the next span's start: a check point (or a whole row)
    // that repeats the one before takes the distance measured there.
    std::vector<double> row_d(cu.size(), NAN), previous_row_d(cu.size(), NAN);
    // The distinct check parameters and the distances there (NaN where not measured).
    std::vector<double> distinct_u, distinct_v;
    std::vector<std::size_t> place_u, place_v;
    for (int dir = 0; dir < 2; ++dir) {
      const std::vector<double>& t = dir == 0 ? cu : cv;
      std::vector<double>& out = dir == 0 ? distinct_u : distinct_v;
      std::vector<std::size_t>& place = dir == 0 ? place_u : place_v;
      for (std::size_t k = 0; k < t.size(); ++k) {
        if (k == 0 || t[k] != t[k - 1]) out.push_back(t[k]);
        place.push_back(out.size() - 1);
      }
    }
    std::vector<double> checked(distinct_u.size() * distinct_v.size(), NAN);
    for (std::size_t j = 0; j < cv.size(); ++j) {
      const bool repeated_row = j > 0 && cv[j] == cv[j - 1];
      if (!repeated_row && fit.evaluate_grid_rows(guc, gvc, j, j + 1, check_row.data()).failed())
        return KorResult::failure("refit: the result cannot be evaluated");
      // Each row starts with a global closest-point search; its neighbours
      // follow from the point before.
      // (The seed follows the last two feet, scaled by the parameter steps.)
      bool global = true;
      double last = 0.0, step = 0.0;
      for (std::size_t i = 0; i < cu.size(); ++i) {
        row_d[i] = NAN;
        // Only where the source projects: parts beyond the targets are not measured.
        if (missed[cspan_u[i] + cspan_v[j] * nbu]) continue;
        const double* p = check_row.data() + 3 * i;
        const Kor3dPoint q(p[0], p[1], p[2]);
        Kor3dPoint foot;
        double d = NAN;
        if (repeated_row && !std::isnan(previous_row_d[i])) {
          d = previous_row_d[i];
        } else if (i > 0 && cu[i] == cu[i - 1] && !std::isnan(row_d[i - 1])) {
          d = row_d[i - 1];
        } else {
          const double ahead = !global && step > 0.0 ? (cu[i] - last) / step : 0.0;
          // Measured a thousand times finer than the tolerance it is held to.
          d = distance_to_targets(q, foot, global, std::max(1e-10, 1e-3 * tolerance), ahead);
          step = global ? 0.0 : cu[i] - last;
          last = cu[i];
          global = false;
          if (d > worst) worst = d, point_ = foot, position_ = q;
        }
        row_d[i] = d;
        checked[place_u[i] + place_v[j] * distinct_u.size()] = d;
        if (!(d < HUGE_VAL)) continue;
        if (d > tolerance) {
          bad_u[cspan_u[i]] = 1;
          bad_v[cspan_v[j]] = 1;
          any_bad = true;
        }
      }
      std::swap(row_d, previous_row_d);
    }
    // Between the checks the distance may rise above them: measured again
    // where it peaks, near the largest (a peak between checks rises above
    // them by far less than a quarter).
    const KorSbQrtBSpline& fu = fit.qrt_bspline_u();
    const KorSbQrtBSpline& fv = fit.qrt_bspline_v();
    bool evaluation_failed = false;
    measure_peaks(distinct_u, distinct_v, checked, 0.8 * worst, [&](double u, double v) {
      double p[3];
      if (!fit.evaluate(u, v, 0, 0, p)) {
        evaluation_failed = true;
        return HUGE_VAL;
      }
      const std::size_t su_at = span_of(fu, u), sv_at = span_of(fv, v);
      if (missed[su_at + sv_at * nbu]) return HUGE_VAL;
      const Kor3dPoint q(p[0], p[1], p[2]);
      Kor3dPoint foot;
      const double d = distance_to_targets(q, foot, true, std::max(1e-10, 1e-3 * tolerance), 0.0);
      if (!(d < HUGE_VAL)) return HUGE_VAL;
      if (d > worst) worst = d, point_ = foot, position_ = q;
      if (d > tolerance) {
        bad_u[su_at] = 1;
        bad_v[sv_at] = 1;
        any_bad = true;
      }
      return d;
    });
    if (evaluation_failed) return KorResult::failure("refit: the result cannot be evaluated");
    deviation_ = worst;
    // Done, or no better than before (kept boundary rows off the targets,
    // for example): refining further would not help.
    if (!any_bad || worst > 0.9 * previous) break;
    previous = worst;

    // Refine: split the spans that miss (all spans without adaptive
    // distribution) within the segment limit, else raise the degree.
    bool refined = false;
    for (int dir = 0; dir < 2; ++dir) {
      const KorSbQrtBSpline& b = dir == 0 ? bu : bv;
      const std::vector<char>& bad = dir == 0 ? bad_u : bad_v;
      std::vector<double> mids;
      for (std::size_t s = 0; s + 1 < b.n_bp(); ++s)
        if (!adaptive_ || bad[s]) mids.push_back(0.5 * (b.bp_val(s) + b.bp_val(s + 1)));
      if (mids.empty() || static_cast<int>(b.n_segments() + mids.size()) > max_segments) continue;
      for (double m : mids) basis.insert_bp(dir == 0 ? KorDirU : KorDirV, m, 1);
      refined = true;
    }
    if (!refined) {
      const int du = basis.degree_u(), dv = basis.degree_v();
      if (du >= max_degree && dv >= max_degree) break;
      if (du < max_degree) basis.elevate_degree(KorDirU, du + 1);
      if (dv < max_degree) basis.elevate_degree(KorDirV, dv + 1);
    }
  }
  auto surface = std::make_unique<KorCgSplineSurface>();
  r = surface->set_spl2_map(new KorSbQrt2Spline(fit));
  if (r.failed()) return r;
  result_ = surface.release();
  return deviation_ <= tolerance ? KorResult::success()
                                 : KorResult::warning("refit: the tolerance was not reached within the limits");
}

KorResult KorGtRefitOperator::get_result(KorCgEntity*& result) const {
  result = result_ ? result_->clone() : nullptr;
  return result ? KorResult::success() : KorResult::failure("refit: no result");
}

KorResult KorGtRefitOperator::get_deviation(Kor3dPoint& point, Kor3dPoint& position, double& value) const {
  if (!result_) return KorResult::failure("refit: no result");
  point = point_;
  position = position_;
  value = deviation_;
  return KorResult::success();
}
