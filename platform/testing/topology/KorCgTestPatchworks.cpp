#include "KorCgTestPatchworks.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "KorArray.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrLoop.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrVertex.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorCgSurfaceJet.h"
#include "KorGoldenSection.h"
#include "KorSbQrtBSpline.h"

std::uint64_t KorCgTestRandom::next() {
  std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

double KorCgTestRandom::uniform(double a, double b) {
  const double unit = static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
  return a + (b - a) * unit;
}

int KorCgTestRandom::integer(int a, int b) {
  if (b <= a) return a;
  return a + static_cast<int>(next() % static_cast<std::uint64_t>(b - a + 1));
}

double KorCgTestCubicField::value(double x, double y) const {
  return c[0] + c[1] * x + c[2] * y + c[3] * x * x + c[4] * x * y + c[5] * y * y + c[6] * x * x * x + c[7] * x * x * y +
         c[8] * x * y * y + c[9] * y * y * y;
}

namespace {

// A planar quadrilateral, corners at uv (0, 0), (1, 0), (1, 1), (0, 1).
struct PatchQuad {
  double x[4], y[4];
  void at(double s, double t, double& px, double& py) const {
    px = (1 - s) * (1 - t) * x[0] + s * (1 - t) * x[1] + s * t * x[2] + (1 - s) * t * x[3];
    py = (1 - s) * (1 - t) * y[0] + s * (1 - t) * y[1] + s * t * y[2] + (1 - s) * t * y[3];
  }
};

// A random cubic over the square [cx - extent / 2, cx + extent / 2] x ...,
// height about `height`, whose second derivatives change sign inside it; a
// field that is even in x when `even_in_x` (and then centred on x = 0).
KorCgTestCubicField patch_field(KorCgTestRandom& r, double cx, double cy, double extent, double height,
                                bool even_in_x) {
  // g(X, Y) with X = (x - cx) / extent, Y = (y - cy) / extent.
  double g[10];
  for (double& v : g) v = r.uniform(-1.0, 1.0);
  // Cubic terms strong enough to turn the curvature over within the square.
  g[6] = (g[6] < 0 ? -1.0 : 1.0) * r.uniform(0.6, 1.2);
  g[9] = (g[9] < 0 ? -1.0 : 1.0) * r.uniform(0.6, 1.2);
  if (even_in_x) {
    cx = 0.0;
    g[1] = g[4] = g[6] = g[8] = 0.0;
  }
  // Expand g((x - cx) / L, (y - cy) / L) * height into monomials of x and y.
  KorCgTestCubicField f;
  const double L = extent;
  // Powers of (x - cx) / L as polynomials in x: coefficients of x^0..x^3.
  const auto shift = [L](double c0, int n, double* out) {
    // ((x - c0) / L)^n
    for (int k = 0; k < 4; ++k) out[k] = 0.0;
    const double binom[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
    for (int k = 0; k <= n; ++k) out[k] = binom[n][k] * std::pow(-c0, n - k) / std::pow(L, n);
  };
  const int px[10] = {0, 1, 0, 2, 1, 0, 3, 2, 1, 0}, py[10] = {0, 0, 1, 0, 1, 2, 0, 1, 2, 3};
  for (int m = 0; m < 10; ++m) {
    double ax[4], ay[4];
    shift(cx, px[m], ax);
    shift(cy, py[m], ay);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j + i < 4; ++j) {
        const double c = height * g[m] * ax[i] * ay[j];
        if (c == 0.0) continue;
        for (int k = 0; k < 10; ++k)
          if (px[k] == i && py[k] == j) f.c[k] += c;
      }
  }
  return f;
}

// A clamped basis over [0, 1] of degree 3 (more often) to 5 with 0 to 3
// inner breakpoints, uniform or not.
KorSbQrtBSpline patch_basis(KorCgTestRandom& r, int max_degree = 5) {
  const int degree = max_degree <= 3 || r.chance(0.6) ? 3 : r.integer(4, max_degree);
  const int inner = r.integer(0, 3);
  const bool uniform = r.chance(0.4);
  KorArray<double> bps;
  KorArray<int> mults;
  bps.append(0.0);
  mults.append(degree + 1);
  double previous = 0.0;
  for (int k = 0; k < inner; ++k) {
    double t = static_cast<double>(k + 1) / (inner + 1);
    if (!uniform) {
      const double room = 1.0 - previous - 0.12 * (inner - k + 1);
      t = previous + 0.12 + r.uniform(0.0, std::max(room, 0.0) * 0.6);
    }
    bps.append(t);
    mults.append(1);
    previous = t;
  }
  bps.append(1.0);
  mults.append(degree + 1);
  return KorSbQrtBSpline(degree, bps, mults);
}

// Solves A x = b in place (n x n, row-major) for `columns` right-hand sides
// stored row by row (b[row * columns + c]).
void patch_solve(std::vector<double> a, std::vector<double>& b, int n, int columns) {
  for (int k = 0; k < n; ++k) {
    int pivot = k;
    for (int i = k + 1; i < n; ++i)
      if (std::fabs(a[i * n + k]) > std::fabs(a[pivot * n + k])) pivot = i;
    if (pivot != k) {
      for (int j = 0; j < n; ++j) std::swap(a[k * n + j], a[pivot * n + j]);
      for (int c = 0; c < columns; ++c) std::swap(b[k * columns + c], b[pivot * columns + c]);
    }
    for (int i = k + 1; i < n; ++i) {
      const double m = a[i * n + k] / a[k * n + k];
      if (m == 0.0) continue;
      for (int j = k; j < n; ++j) a[i * n + j] -= m * a[k * n + j];
      for (int c = 0; c < columns; ++c) b[i * columns + c] -= m * b[k * columns + c];
    }
  }
  for (int k = n - 1; k >= 0; --k)
    for (int c = 0; c < columns; ++c) {
      double s = b[k * columns + c];
      for (int j = k + 1; j < n; ++j) s -= a[k * n + j] * b[j * columns + c];
      b[k * columns + c] = s / a[k * n + k];
    }
}

// Greville abscissae and the collocation matrix there.
void patch_collocation(const KorSbQrtBSpline& basis, std::vector<double>& g, std::vector<double>& matrix) {
  KorArray<double> knots;
  basis.get_knots(knots);
  const int n = static_cast<int>(basis.n_coeff()), p = basis.degree();
  g.assign(n, 0.0);
  for (int i = 0; i < n; ++i) {
    for (int k = 1; k <= p; ++k) g[i] += knots[i + k];
    g[i] /= p;
  }
  matrix.assign(static_cast<std::size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i) basis.eval_all(g[i], 0, &matrix[static_cast<std::size_t>(i) * n]);
}

// The piece of the field over the quadrilateral, exactly, in the given bases.
KorCgSplineSurface* patch_piece(const KorCgTestCubicField& f, const PatchQuad& q, const KorSbQrtBSpline& bu,
                                const KorSbQrtBSpline& bv) {
  std::vector<double> gu, gv, au, av;
  patch_collocation(bu, gu, au);
  patch_collocation(bv, gv, av);
  const int nu = static_cast<int>(gu.size()), nv = static_cast<int>(gv.size());
  // Values at the Greville grid: rows i (u), columns j (v) x 3 coordinates.
  std::vector<double> values(static_cast<std::size_t>(nu) * nv * 3);
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j < nv; ++j) {
      double x = 0.0, y = 0.0;
      q.at(gu[i], gv[j], x, y);
      double* out = &values[(static_cast<std::size_t>(i) * nv + j) * 3];
      out[0] = x;
      out[1] = y;
      out[2] = f.value(x, y);
    }
  // Along u for every (j, coordinate), then along v.
  patch_solve(au, values, nu, nv * 3);
  std::vector<double> transposed(values.size());
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j < nv; ++j)
      for (int c = 0; c < 3; ++c)
        transposed[(static_cast<std::size_t>(j) * nu + i) * 3 + c] =
            values[(static_cast<std::size_t>(i) * nv + j) * 3 + c];
  patch_solve(av, transposed, nv, nu * 3);
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) {
      const double* p = &transposed[(static_cast<std::size_t>(j) * nu + i) * 3];
      points.append(Kor3dPoint(p[0], p[1], p[2]));
    }
  return new KorCgSplineSurface(bu, bv, points, nullptr, true);
}

std::string patch_bases_text(const KorCgTestPatchwork& w) {
  std::ostringstream s;
  s << " degrees/poles:";
  for (const KorCgSplineSurface* p : w.pieces)
    s << " " << p->degree_u() << "x" << p->degree_v() << "/" << p->n_control_points_u() << "x"
      << p->n_control_points_v();
  return s.str();
}

// The pieces, seams and corners of a grid of quads given by its nodes
// (columns 0..n, rows 0..m).
void patch_grid(KorCgTestPatchwork& w, KorCgTestRandom& r, const KorCgTestCubicField& f,
                const std::vector<std::vector<double>>& nx, const std::vector<std::vector<double>>& ny, int n, int m,
                const KorCgTestPatchworkOptions& options = {}) {
  const KorSbQrtBSpline fixed =
      options.poles > options.poles_degree
          ? KorSbQrtBSpline(options.poles_degree, KorInterval(0.0, 1.0),
                            static_cast<std::size_t>(options.poles - options.poles_degree + 1), 1)
          : patch_basis(r, options.max_degree);
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < n; ++i) {
      PatchQuad q{{nx[i][j], nx[i + 1][j], nx[i + 1][j + 1], nx[i][j + 1]},
                  {ny[i][j], ny[i + 1][j], ny[i + 1][j + 1], ny[i][j + 1]}};
      if (options.same_basis || options.poles > options.poles_degree) {
        w.pieces.push_back(patch_piece(f, q, fixed, fixed));
      } else {
        const KorSbQrtBSpline bu = patch_basis(r, options.max_degree), bv = patch_basis(r, options.max_degree);
        w.pieces.push_back(patch_piece(f, q, bu, bv));
      }
    }
  const auto piece = [n](int i, int j) { return j * n + i; };
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < n; ++i) {
      if (i + 1 < n) w.seams.push_back({{piece(i, j), 1}, {piece(i + 1, j), 3}});
      if (j + 1 < m) w.seams.push_back({{piece(i, j), 2}, {piece(i, j + 1), 0}});
    }
  for (int j = 0; j <= m; ++j)
    for (int i = 0; i <= n; ++i) {
      KorCgTestCorner c;
      if (i > 0 && j > 0) c.members.push_back({piece(i - 1, j - 1), KorUVPar(1.0, 1.0)});
      if (i < n && j > 0) c.members.push_back({piece(i, j - 1), KorUVPar(0.0, 1.0)});
      if (i < n && j < m) c.members.push_back({piece(i, j), KorUVPar(0.0, 0.0)});
      if (i > 0 && j < m) c.members.push_back({piece(i - 1, j), KorUVPar(1.0, 0.0)});
      if (c.members.size() >= 2) w.corners.push_back(c);
    }
}

}  // namespace

KorCgTestPatchwork KorCgTest_make_grid_patchwork(std::uint64_t seed, int n, const KorCgTestPatchworkOptions& options) {
  KorCgTestRandom r(seed);
  KorCgTestPatchwork w;
  const double extent = static_cast<double>(n);
  const KorCgTestCubicField f =
      patch_field(r, 0.5 * extent, 0.5 * extent, extent, r.uniform(0.1, 0.35) * extent, false);
  std::vector<std::vector<double>> nx(n + 1, std::vector<double>(n + 1)), ny = nx;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      nx[i][j] = i + r.uniform(-options.jitter, options.jitter);
      ny[i][j] = j + r.uniform(-options.jitter, options.jitter);
    }
  patch_grid(w, r, f, nx, ny, n, n, options);
  std::ostringstream s;
  s << "grid " << n << "x" << n << " seed " << seed;
  w.text = s.str() + patch_bases_text(w);
  return w;
}

KorCgTestPatchwork KorCgTest_make_mirror_patchwork(std::uint64_t seed, int n, int m) {
  KorCgTestRandom r(seed);
  KorCgTestPatchwork w;
  const double extent = static_cast<double>(std::max(n, m));
  const KorCgTestCubicField f = patch_field(r, 0.0, 0.5 * m, 2.0 * extent, r.uniform(0.1, 0.35) * extent, true);
  std::vector<std::vector<double>> nx(n + 1, std::vector<double>(m + 1)), ny = nx;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= m; ++j) {
      nx[i][j] = i == 0 ? 0.0 : i + r.uniform(-0.15, 0.15);
      ny[i][j] = j + r.uniform(-0.15, 0.15);
    }
  patch_grid(w, r, f, nx, ny, n, m);
  for (int j = 0; j < m; ++j) w.plane_sides.push_back({j * n, 3});
  std::ostringstream s;
  s << "mirror " << n << "x" << m << " seed " << seed;
  w.text = s.str() + patch_bases_text(w);
  return w;
}

KorCgTestPatchwork KorCgTest_make_star_patchwork(std::uint64_t seed, int valence, bool boundary) {
  KorCgTestRandom r(seed);
  KorCgTestPatchwork w;
  const double pi = std::acos(-1.0);
  const double turn = boundary ? pi : 2.0 * pi;
  const int rays = boundary ? valence + 1 : valence;
  std::vector<double> angle(rays + 1), radius(rays + 1);
  for (int k = 0; k < rays; ++k) {
    const double jitter = boundary && (k == 0 || k == valence) ? 0.0 : r.uniform(-0.12, 0.12) * turn / valence;
    angle[k] = turn * k / valence + jitter;
    radius[k] = r.uniform(0.8, 1.2);
  }
  angle[rays] = angle[0] + 2.0 * pi;
  radius[rays] = radius[0];
  if (boundary) {
    angle[valence] = pi;
  }
  const KorCgTestCubicField f = patch_field(r, 0.0, 0.0, 2.0, r.uniform(0.1, 0.35) * 2.0, false);
  for (int k = 0; k < valence; ++k) {
    const double a0 = angle[k], a1 = angle[k + 1], half = 0.5 * (a1 - a0);
    const double outer = std::max(radius[k], radius[k + 1]) / std::cos(std::min(half, 1.2)) * r.uniform(0.95, 1.15);
    PatchQuad q{{0.0, radius[k] * std::cos(a0), outer * std::cos(a0 + half), radius[k + 1] * std::cos(a1)},
                {0.0, radius[k] * std::sin(a0), outer * std::sin(a0 + half), radius[k + 1] * std::sin(a1)}};
    const KorSbQrtBSpline bu = patch_basis(r), bv = patch_basis(r);
    w.pieces.push_back(patch_piece(f, q, bu, bv));
  }
  KorCgTestCorner centre;
  for (int k = 0; k < valence; ++k) {
    centre.members.push_back({k, KorUVPar(0.0, 0.0)});
    // Piece k's u-min side runs along ray k + 1, which starts piece k + 1's v-min side.
    if (k + 1 < valence || !boundary) w.seams.push_back({{k, 3}, {(k + 1) % valence, 0}});
  }
  w.corners.push_back(centre);
  std::ostringstream s;
  s << (boundary ? "boundary star " : "star ") << valence << " seed " << seed;
  w.text = s.str() + patch_bases_text(w);
  return w;
}

KorCgTestPatchwork KorCgTest_make_t_patchwork(std::uint64_t seed) {
  KorCgTestRandom r(seed);
  KorCgTestPatchwork w;
  const KorCgTestCubicField f = patch_field(r, 1.0, 1.0, 2.0, r.uniform(0.1, 0.35) * 2.0, false);
  const double t = 1.0 + r.uniform(-0.3, 0.3), top = 1.0 + r.uniform(-0.25, 0.25);
  // A: the long piece under the T; B and C above it, sharing the side from
  // the T vertex (t, 1) up to (top, 2).
  const PatchQuad a{{r.uniform(-0.1, 0.1), 2.0 + r.uniform(-0.1, 0.1), 2.0, 0.0},
                    {r.uniform(-0.1, 0.1), r.uniform(-0.1, 0.1), 1.0, 1.0}};
  const PatchQuad b{{0.0, t, top, r.uniform(-0.1, 0.1)}, {1.0, 1.0, 2.0, 2.0 + r.uniform(-0.1, 0.1)}};
  const PatchQuad c{{t, 2.0, 2.0 + r.uniform(-0.1, 0.1), top}, {1.0, 1.0, 2.0 + r.uniform(-0.1, 0.1), 2.0}};
  for (const PatchQuad* q : {&a, &b, &c}) {
    const KorSbQrtBSpline bu = patch_basis(r), bv = patch_basis(r);
    w.pieces.push_back(patch_piece(f, *q, bu, bv));
  }
  // A's upper side runs from (2, 1) to (0, 1); the T vertex lies at the
  // fraction (2 - t) / 2 of it.
  const double at = (2.0 - t) / 2.0;
  w.seams.push_back({{2, 0}, {0, 2, 0.0, at}});
  w.seams.push_back({{1, 0}, {0, 2, at, 1.0}});
  w.seams.push_back({{1, 1}, {2, 3}});
  w.corners.push_back({{{0, KorUVPar(1.0 - at, 1.0)}, {1, KorUVPar(1.0, 0.0)}, {2, KorUVPar(0.0, 0.0)}}});
  w.corners.push_back({{{1, KorUVPar(1.0, 1.0)}, {2, KorUVPar(0.0, 1.0)}}});
  std::ostringstream s;
  s << "T-junction seed " << seed << " (T at x " << t << ")";
  w.text = s.str() + patch_bases_text(w);
  return w;
}

void KorCgTest_lift_piece(KorCgSplineSurface& piece, KorCgTestRandom& r, double height) {
  const double a = r.uniform(0.5, 1.0), b = r.uniform(-0.5, 0.5), c = r.uniform(-0.5, 0.5);
  const std::size_t nu = piece.n_control_points_u(), nv = piece.n_control_points_v();
  for (std::size_t i = 0; i < nu; ++i)
    for (std::size_t j = 0; j < nv; ++j) {
      const double s = static_cast<double>(i) / static_cast<double>(nu - 1) - 0.5;
      const double t = static_cast<double>(j) / static_cast<double>(nv - 1) - 0.5;
      const double dz = height * (a + b * s + c * t);
      (void)piece.set_control_point(i, j, piece.control_point(i, j) + Kor3dVector(0.0, 0.0, dz));
    }
}

KorUVPar KorCgTest_side_uv(const KorCgSurface& surface, int side, double fraction) {
  const KorUVPar lo = surface.uv_min(), hi = surface.uv_max();
  const double du = hi.u() - lo.u(), dv = hi.v() - lo.v();
  switch (side) {
    case 0:
      return KorUVPar(lo.u() + fraction * du, lo.v());
    case 1:
      return KorUVPar(hi.u(), lo.v() + fraction * dv);
    case 2:
      return KorUVPar(hi.u() - fraction * du, hi.v());
    default:
      return KorUVPar(lo.u(), hi.v() - fraction * dv);
  }
}

namespace {

// Turn t of the unit square: t % 4 quarter turns counter-clockwise, then
// (t >= 4) u mirrored.
KorUVPar patch_turn_uv(int t, const KorUVPar& uv) {
  double u = uv.u(), v = uv.v();
  for (int k = 0; k < t % 4; ++k) {
    const double x = u;
    u = 1.0 - v;
    v = x;
  }
  return KorUVPar(t >= 4 ? 1.0 - u : u, v);
}

// The basis over [0, 1] run backwards.
KorSbQrtBSpline patch_reversed_basis(const KorSbQrtBSpline& b) {
  KorArray<double> bps;
  KorArray<int> mults;
  for (std::size_t k = b.n_bp(); k-- > 0;) {
    bps.append(1.0 - b.bp_val(k));
    mults.append(b.bp_mult(k));
  }
  return KorSbQrtBSpline(b.degree(), bps, mults);
}

// Piece `p` with its parameter square turned by t (see patch_turn_uv): the
// new surface at the turned uv is the old one at uv.
KorCgSplineSurface* patch_turned_piece(const KorCgSplineSurface& p, int t) {
  const std::size_t nu = p.n_control_points_u(), nv = p.n_control_points_v();
  const int q = t % 4;
  const bool swap = q % 2 == 1;
  // One quarter turn: u' = 1 - v, v' = u; two: u' = 1 - u, v' = 1 - v;
  // three: u' = v, v' = 1 - u. The mirror runs u' backwards.
  const bool rev_u = (q == 1 || q == 2) != (t >= 4), rev_v = q == 2 || q == 3;
  const KorSbQrtBSpline& first = swap ? p.basis_v() : p.basis_u();
  const KorSbQrtBSpline& second = swap ? p.basis_u() : p.basis_v();
  const KorSbQrtBSpline bu = rev_u ? patch_reversed_basis(first) : first;
  const KorSbQrtBSpline bv = rev_v ? patch_reversed_basis(second) : second;
  const std::size_t mu = swap ? nv : nu, mv = swap ? nu : nv;
  KorArray<Kor3dPoint> points;
  for (std::size_t j = 0; j < mv; ++j)
    for (std::size_t i = 0; i < mu; ++i) {
      const std::size_t a = rev_u ? mu - 1 - i : i, b = rev_v ? mv - 1 - j : j;
      points.append(swap ? p.control_point(b, a) : p.control_point(a, b));
    }
  return new KorCgSplineSurface(bu, bv, points, nullptr, true);
}

// Side index `side` after turn t: a quarter turn takes each side to the
// next one, keeping its run; the mirror takes u-max and u-min into each
// other and runs every side backwards.
int patch_turned_side_index(int t, int side) {
  const int turned = (side + t % 4) % 4;
  return t >= 4 ? (4 - turned) % 4 : turned;
}

// A side of a piece, with the part it covers, after the piece's turn t.
KorCgTestSide patch_turned_side(const KorCgTestSide& side, int t) {
  KorCgTestSide out = side;
  out.side = patch_turned_side_index(t, side.side);
  if (t >= 4) {
    out.from = 1.0 - side.to;
    out.to = 1.0 - side.from;
  }
  return out;
}

}  // namespace

void KorCgTest_place_patchwork(KorCgTestPatchwork& w, std::uint64_t seed, double scale, double shift, double relief) {
  KorCgTestRandom r(seed);
  // A rotation uniform over all of them: a unit quaternion, a point drawn
  // uniformly in the unit ball of four dimensions (by rejection) taken to its sphere.
  double q[4];
  double length = 0.0;
  do {
    length = 0.0;
    for (double& c : q) {
      c = r.uniform(-1.0, 1.0);
      length += c * c;
    }
  } while (length > 1.0 || length < 1e-6);
  for (double& c : q) c /= std::sqrt(length);
  const double a = q[0], b = q[1], c = q[2], d = q[3];
  const double m[3][3] = {{a * a + b * b - c * c - d * d, 2 * (b * c - a * d), 2 * (b * d + a * c)},
                          {2 * (b * c + a * d), a * a - b * b + c * c - d * d, 2 * (c * d - a * b)},
                          {2 * (b * d - a * c), 2 * (c * d + a * b), a * a - b * b - c * c + d * d}};
  const Kor3dVector by(r.uniform(-shift, shift) * w.size * scale, r.uniform(-shift, shift) * w.size * scale,
                       r.uniform(-shift, shift) * w.size * scale);
  for (KorCgSplineSurface* piece : w.pieces) {
    const std::size_t nu = piece->n_control_points_u(), nv = piece->n_control_points_v();
    for (std::size_t i = 0; i < nu; ++i)
      for (std::size_t j = 0; j < nv; ++j) {
        const Kor3dPoint p = piece->control_point(i, j);
        const double x[3] = {p.x() * scale, p.y() * scale, p.z() * scale * relief};
        const Kor3dPoint placed(m[0][0] * x[0] + m[0][1] * x[1] + m[0][2] * x[2] + by.x(),
                                m[1][0] * x[0] + m[1][1] * x[1] + m[1][2] * x[2] + by.y(),
                                m[2][0] * x[0] + m[2][1] * x[1] + m[2][2] * x[2] + by.z());
        (void)piece->set_control_point(i, j, placed);
      }
  }
  w.size *= scale;
  w.plane_sides.clear();
  w.text += " placed (scale " + std::to_string(scale) + ", relief " + std::to_string(relief) + ")";
}

void KorCgTest_turn_pieces(KorCgTestPatchwork& w, std::uint64_t seed, bool mirrors, bool ranges) {
  KorCgTestRandom r(seed);
  w.turns.assign(w.pieces.size(), 0);
  for (std::size_t k = 0; k < w.pieces.size(); ++k) {
    const int t = r.integer(0, 3) + (mirrors && r.chance(0.5) ? 4 : 0);
    w.turns[k] = t;
    if (t == 0) continue;
    KorCgSplineSurface* turned = patch_turned_piece(*w.pieces[k], t);
    delete w.pieces[k];
    w.pieces[k] = turned;
  }
  for (KorCgTestSeam& seam : w.seams) {
    const int a = w.turns[seam.first.piece], b = w.turns[seam.second.piece];
    seam.first = patch_turned_side(seam.first, a);
    seam.second = patch_turned_side(seam.second, b);
    seam.opposed = seam.opposed != ((a >= 4) != (b >= 4));
  }
  for (KorCgTestSide& side : w.plane_sides) side = patch_turned_side(side, w.turns[side.piece]);
  for (KorCgTestCorner& corner : w.corners)
    for (KorCgTestCorner::Member& member : corner.members) {
      member.uv = patch_turn_uv(w.turns[member.piece], member.uv);
      member.mirrored = member.mirrored != (w.turns[member.piece] >= 4);
    }
  if (ranges) {
    for (KorCgSplineSurface* piece : w.pieces) {
      const double u0 = r.uniform(-5.0, 5.0), v0 = r.uniform(-5.0, 5.0);
      const double lu = std::exp(r.uniform(std::log(0.05), std::log(20.0)));
      const double lv = std::exp(r.uniform(std::log(0.05), std::log(20.0)));
      (void)piece->reparametrize(KorInterval(u0, u0 + lu), KorInterval(v0, v0 + lv));
    }
    for (KorCgTestCorner& corner : w.corners)
      for (KorCgTestCorner::Member& member : corner.members) {
        const KorCgSplineSurface& p = *w.pieces[static_cast<std::size_t>(member.piece)];
        const KorUVPar lo = p.uv_min(), hi = p.uv_max();
        member.uv = KorUVPar(lo.u() + (hi.u() - lo.u()) * member.uv.u(), lo.v() + (hi.v() - lo.v()) * member.uv.v());
      }
  }
  std::ostringstream s;
  s << " turns:";
  for (int q : w.turns) s << " " << q;
  w.text += s.str();
}

KorUVPar KorCgTest_turned_uv(const KorCgTestPatchwork& w, int k, const KorUVPar& uv) {
  return w.turns.empty() ? uv : patch_turn_uv(w.turns[static_cast<std::size_t>(k)], uv);
}

int KorCgTest_turned_side(const KorCgTestPatchwork& w, int k, int side) {
  return w.turns.empty() ? side : patch_turned_side_index(w.turns[static_cast<std::size_t>(k)], side);
}

namespace {

Kor3dVector patch_normal(const KorCgSurfaceJet& j) {
  return (j.du() * j.dv()).normalized();
}

// Normal curvature of the surface in the tangent direction t.
double patch_normal_curvature(const KorCgSurfaceJet& jet, const Kor3dVector& n, const Kor3dVector& t) {
  const Kor3dVector& su = jet.du();
  const Kor3dVector& sv = jet.dv();
  const double e = su % su, f = su % sv, g = sv % sv;
  const double det = e * g - f * f;
  if (det <= 0.0) return 0.0;
  const double a = (g * (t % su) - f * (t % sv)) / det;
  const double b = (e * (t % sv) - f * (t % su)) / det;
  const double second = a * a * (jet.duu() % n) + 2.0 * a * b * (jet.duv() % n) + b * b * (jet.dvv() % n);
  const double first = a * a * e + 2.0 * a * b * f + b * b * g;
  return first > 0.0 ? second / first : 0.0;
}

// The fraction of the side part nearest to p: a scan of 200 points, then a
// golden-section search between the neighbours of every local minimum of the
// scan (first between those steps, then, where that leaves p further than
// 1e-6 of the scan's largest distance, between the neighbours of the nearest
// point of a finer scan of 100 points over two steps either way); the
// nearest point found. (A side that curls back on itself, as the free end of
// a seam whose piece a drag turned over can, passes near its own points
// again: the scan's nearest point there lay on the other limb of the curl,
// or next to the curl's tip where the distance falls again within a step,
// and a search round that point alone found a point up to 2e-3 away where
// the seam met to 1e-15.)
double patch_closest_fraction(const KorCgSurface& s, const KorCgTestSide& side, const Kor3dPoint& p) {
  const auto dist = [&](double f) { return s.position(KorCgTest_side_uv(s, side.side, f)).distance(p); };
  const int n = 200, fine = 100, reach = 2;
  const auto at = [&](int k) { return side.from + (side.to - side.from) * k / n; };
  std::vector<double> d(n + 1);
  for (int k = 0; k <= n; ++k) d[static_cast<std::size_t>(k)] = dist(at(k));
  const double far = *std::max_element(d.begin(), d.end());
  double best = at(0), best_d = 1e300;
  const auto search = [&](double lo, double hi) {
    if (lo > hi) std::swap(lo, hi);
    const KorInterval narrowed = KorGolden_narrow([&](double f) { return -dist(f); }, lo, hi, 80);
    const double where = 0.5 * (narrowed.start() + narrowed.end()), found = dist(where);
    if (found < best_d) {
      best_d = found;
      best = where;
    }
  };
  std::vector<int> minima;
  for (int k = 0; k <= n; ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    if ((k > 0 && d[i - 1] < d[i]) || (k < n && d[i + 1] < d[i])) continue;
    minima.push_back(k);
    search(at(std::max(k - 1, 0)), at(std::min(k + 1, n)));
  }
  if (best_d <= 1e-6 * far) return best;
  for (const int k : minima) {
    const double from = at(std::max(k - reach, 0)), to = at(std::min(k + reach, n));
    const auto fine_at = [&](int m) { return from + (to - from) * m / fine; };
    int nearest = 0;
    double nearest_d = 1e300;
    for (int m = 0; m <= fine; ++m) {
      const double dm = dist(fine_at(m));
      if (dm < nearest_d) {
        nearest_d = dm;
        nearest = m;
      }
    }
    search(fine_at(std::max(nearest - 1, 0)), fine_at(std::min(nearest + 1, fine)));
  }
  return best;
}

}  // namespace

KorCgTestSeamFigures KorCgTest_measure_seam(const KorCgSurface& first, const KorCgTestSide& first_side,
                                            const KorCgSurface& second, const KorCgTestSide& second_side, int samples,
                                            double required_angle, bool opposed) {
  KorCgTestSeamFigures m;
  std::vector<double> k1s, k2s;
  for (int k = 0; k < samples; ++k) {
    const double f = first_side.from + (first_side.to - first_side.from) * k / (samples - 1);
    const KorUVPar uv1 = KorCgTest_side_uv(first, first_side.side, f);
    KorCgSurfaceJet j1, j2;
    first.evaluate_jet(uv1, j1, 2);
    const double f2 = patch_closest_fraction(second, second_side, j1.position());
    second.evaluate_jet(KorCgTest_side_uv(second, second_side.side, f2), j2, 2);
    const Kor3dVector n1 = patch_normal(j1), n2 = opposed ? -patch_normal(j2) : patch_normal(j2);
    m.gap = std::max(m.gap, j1.position().distance(j2.position()));
    m.angle = std::max(m.angle, std::fabs(n1.angle(n2) - required_angle));
    const Kor3dVector along = (first_side.side % 2 == 0) ? j1.du() : j1.dv();
    const Kor3dVector across = (n1 * along).normalized();
    const double k1 = patch_normal_curvature(j1, n1, across);
    const double k2 = patch_normal_curvature(j2, n2, (across - (across % n2) * n2).normalized());
    k1s.push_back(k1);
    k2s.push_back(k2);
    m.largest_curvature = std::max({m.largest_curvature, std::fabs(k1), std::fabs(k2)});
  }
  if (m.largest_curvature > 1e-12)
    for (std::size_t k = 0; k < k1s.size(); ++k)
      m.curvature = std::max(m.curvature, std::fabs(k1s[k] - k2s[k]) / m.largest_curvature);
  return m;
}

KorCgTestCornerFigures KorCgTest_measure_corner(const std::vector<const KorCgSurface*>& surfaces,
                                                const KorCgTestCorner& corner) {
  KorCgTestCornerFigures m;
  if (corner.members.empty()) return m;
  KorCgSurfaceJet first;
  surfaces[corner.members[0].piece]->evaluate_jet(corner.members[0].uv, first, 1);
  const auto normal = [&](const KorCgSurfaceJet& j, std::size_t k) {
    return corner.members[k].mirrored ? -patch_normal(j) : patch_normal(j);
  };
  for (std::size_t k = 1; k < corner.members.size(); ++k) {
    KorCgSurfaceJet j;
    surfaces[corner.members[k].piece]->evaluate_jet(corner.members[k].uv, j, 1);
    m.point = std::max(m.point, j.position().distance(first.position()));
    m.normal = std::max(m.normal, normal(j, k).angle(normal(first, 0)));
  }
  return m;
}

// ---- trimmed faces along a curve --------------------------------------------------------------

namespace {

double trimmed_bezier(const double* c, double t) {
  const double s = 1.0 - t;
  return s * s * s * c[0] + 3.0 * s * s * t * c[1] + 3.0 * s * t * t * c[2] + t * t * t * c[3];
}

// The parameter of the shared curve at height y (its y rises with t).
double trimmed_curve_at_y(const KorCgTestTrimmedPair& w, double y) {
  double lo = 0.0, hi = 1.0;
  for (int it = 0; it < 60; ++it) {
    const double mid = 0.5 * (lo + hi);
    (trimmed_bezier(w.bezier_y, mid) < y ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// One edge of a face: the xy path p(t), t over [0, 1] (a cubic Bezier curve
// given by its control points), as a uv curve on the face's surface and the
// exact space curve of degree 9 through the field.
KorBrDirEdge* trimmed_edge(const KorCgTestTrimmedPair& w, int k, const KorCgTestCubicField& f, const double* bx,
                           const double* by, KorBrVertex* start, KorBrVertex* end, bool reversed) {
  KorBrFace* face = w.faces[k];
  const KorSbQrtBSpline cubic(3, {0.0, 1.0}, {4, 4});
  KorArray<KorUVPar> uv;
  for (int i = 0; i < 4; ++i) uv.append(w.uv_of(k, bx[i], by[i]));
  auto* pcurve = new KorBrSplSurfaceCurve(face->geometry(), cubic, uv, nullptr, KorBrSrfCrvNoIso, false);
  const KorSbQrtBSpline nonic(9, {0.0, 1.0}, {10, 10});
  std::vector<double> g, matrix;
  patch_collocation(nonic, g, matrix);
  std::vector<double> values;
  for (double t : g) {
    const double x = trimmed_bezier(bx, t), y = trimmed_bezier(by, t);
    values.insert(values.end(), {x, y, f.value(x, y)});
  }
  patch_solve(matrix, values, 10, 3);
  KorArray<Kor3dPoint> points;
  for (int i = 0; i < 10; ++i) points.append(Kor3dPoint(values[3 * i], values[3 * i + 1], values[3 * i + 2]));
  auto* edge = new KorBrEdge(new KorCgSplineCurve(nonic, points), KorInterval(0.0, 1.0), false, reversed ? end : start,
                             reversed ? start : end);
  return new KorBrDirEdge(pcurve, KorInterval(0.0, 1.0), edge, reversed, false);
}

}  // namespace

KorUVPar KorCgTestTrimmedPair::uv_of(int k, double x, double y) const {
  return KorUVPar((x - origin_x[k]) / scale_x[k], (y - origin_y[k]) / scale_y[k]);
}

KorUVPar KorCgTestTrimmedPair::shared_uv(int k, double t) const {
  return uv_of(k, trimmed_bezier(bezier_x, t), trimmed_bezier(bezier_y, t));
}

bool KorCgTestTrimmedPair::inside(int k, double x, double y, double margin) const {
  if (!(y > 0.0 && y < 1.0 && x > 0.0 && x < 2.0)) return false;
  const double c = trimmed_bezier(bezier_x, trimmed_curve_at_y(*this, y));
  return k == 0 ? x < c - margin : x > c + margin;
}

KorCgTestTrimmedPair KorCgTest_make_trimmed_pair(std::uint64_t seed) {
  KorCgTestRandom r(seed);
  KorCgTestTrimmedPair w;
  const KorCgTestCubicField f = patch_field(r, 1.0, 0.5, 2.0, r.uniform(0.1, 0.35) * 2.0, false);
  // The shared curve: ends on the bottom and the top near x = 1, its inner
  // control points pulled sideways (y rises monotonically along it).
  for (int i = 0; i < 4; ++i) {
    w.bezier_x[i] = 1.0 + r.uniform(-0.3, 0.3);
    w.bezier_y[i] = i / 3.0 + (i == 0 || i == 3 ? 0.0 : r.uniform(-0.08, 0.08));
  }
  double lo = 2.0, hi = 0.0;
  for (int i = 0; i <= 100; ++i) {
    const double x = trimmed_bezier(w.bezier_x, i / 100.0);
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
  // Each face's rectangle covers its part, sometimes reaching beyond it.
  const auto beyond = [&r] { return r.chance(0.5) ? 0.0 : r.uniform(0.05, 0.25); };
  const auto below = [&beyond] { return 0.0 - beyond() + 0.0; };
  const double rect[2][4] = {{below(), hi + 0.05 + beyond(), below(), 1.0 + beyond()},
                             {lo - 0.05 - beyond(), 2.0 + beyond(), below(), 1.0 + beyond()}};
  std::ostringstream s;
  s << "trimmed pair seed " << seed << " curve x";
  for (double x : w.bezier_x) s << " " << x;
  for (int k = 0; k < 2; ++k) {
    w.origin_x[k] = rect[k][0];
    w.scale_x[k] = rect[k][1] - rect[k][0];
    w.origin_y[k] = rect[k][2];
    w.scale_y[k] = rect[k][3] - rect[k][2];
    const PatchQuad q{{rect[k][0], rect[k][1], rect[k][1], rect[k][0]},
                      {rect[k][2], rect[k][2], rect[k][3], rect[k][3]}};
    const KorSbQrtBSpline bu = patch_basis(r), bv = patch_basis(r);
    KorCgSplineSurface* surface = patch_piece(f, q, bu, bv);
    s << "; face " << k << " on x " << rect[k][0] << ".." << rect[k][1] << ", y " << rect[k][2] << ".." << rect[k][3]
      << " degrees/poles " << surface->degree_u() << "x" << surface->degree_v() << "/" << surface->n_control_points_u()
      << "x" << surface->n_control_points_v();
    w.faces[k] = new KorBrFace(surface, false);
  }
  // The corners of the parts in xy, and the loops.
  const double c0 = w.bezier_x[0], c1 = w.bezier_x[3];
  const auto segment = [](double x0, double y0, double x1, double y1, double* bx, double* by) {
    for (int i = 0; i < 4; ++i) {
      bx[i] = x0 + (x1 - x0) * i / 3.0;
      by[i] = y0 + (y1 - y0) * i / 3.0;
    }
  };
  for (int k = 0; k < 2; ++k) {
    const double outer = k == 0 ? 0.0 : 2.0;
    // Corners: bottom of the curve, top of the curve, top outer, bottom outer.
    const double cx[4] = {c0, c1, outer, outer}, cy[4] = {0.0, 1.0, 1.0, 0.0};
    KorBrVertex* v[4];
    for (int i = 0; i < 4; ++i) v[i] = new KorBrVertex(Kor3dPoint(cx[i], cy[i], f.value(cx[i], cy[i])));
    double bx[4], by[4];
    KorArray<KorBrDirEdge*> edges;
    if (k == 0) {
      segment(0.0, 0.0, c0, 0.0, bx, by);
      edges.append(trimmed_edge(w, k, f, bx, by, v[3], v[0], false));
      edges.append(trimmed_edge(w, k, f, w.bezier_x, w.bezier_y, v[0], v[1], false));
      segment(c1, 1.0, 0.0, 1.0, bx, by);
      edges.append(trimmed_edge(w, k, f, bx, by, v[1], v[2], false));
      segment(0.0, 1.0, 0.0, 0.0, bx, by);
      edges.append(trimmed_edge(w, k, f, bx, by, v[2], v[3], false));
    } else {
      segment(c0, 0.0, 2.0, 0.0, bx, by);
      edges.append(trimmed_edge(w, k, f, bx, by, v[0], v[3], false));
      segment(2.0, 0.0, 2.0, 1.0, bx, by);
      edges.append(trimmed_edge(w, k, f, bx, by, v[3], v[2], false));
      segment(2.0, 1.0, c1, 1.0, bx, by);
      edges.append(trimmed_edge(w, k, f, bx, by, v[2], v[1], false));
      // The shared curve runs upwards: the loop takes it reversed.
      edges.append(trimmed_edge(w, k, f, w.bezier_x, w.bezier_y, v[1], v[0], true));
    }
    auto* loop = new KorBrLoop();
    for (KorBrDirEdge* e : edges) (void)loop->attach_diredge(e);
    auto* boundary = new KorBrBoundary();
    (void)boundary->attach_loop1(loop);
    (void)w.faces[k]->attach_boundary(boundary);
  }
  w.text = s.str();
  return w;
}

KorCgTestSeamFigures KorCgTest_measure_trimmed_seam(const KorCgSurface& first, const KorCgSurface& second,
                                                    const KorCgTestTrimmedPair& pair, int samples) {
  KorCgTestSeamFigures m;
  const auto on_second = [&](double t) { return second.position(pair.shared_uv(1, t)); };
  for (int k = 0; k < samples; ++k) {
    KorCgSurfaceJet j1, j2;
    first.evaluate_jet(pair.shared_uv(0, static_cast<double>(k) / (samples - 1)), j1, 1);
    const Kor3dPoint p = j1.position();
    // The closest point of the second side: a scan, then a golden-section search.
    const int n = 200;
    int best = 0;
    double best_d = 1e300;
    for (int i = 0; i <= n; ++i) {
      const double d = on_second(static_cast<double>(i) / n).distance(p);
      if (d < best_d) {
        best_d = d;
        best = i;
      }
    }
    double lo = std::max(best - 1, 0) / static_cast<double>(n), hi = std::min(best + 1, n) / static_cast<double>(n);
    const double phi = 0.5 * (std::sqrt(5.0) - 1.0);
    for (int it = 0; it < 80 && hi - lo > 1e-15; ++it) {
      const double x1 = hi - phi * (hi - lo), x2 = lo + phi * (hi - lo);
      if (on_second(x1).distance(p) < on_second(x2).distance(p))
        hi = x2;
      else
        lo = x1;
    }
    second.evaluate_jet(pair.shared_uv(1, 0.5 * (lo + hi)), j2, 1);
    m.gap = std::max(m.gap, p.distance(j2.position()));
    m.angle = std::max(m.angle, patch_normal(j1).angle(patch_normal(j2)));
  }
  return m;
}
