// Random n-space geometry, random B-spline bases and control polygons, and
// the random polygon generator in cylindrical coordinates.
#include "UtlMdRandom.h"

#include <algorithm>
#include <cmath>

#include "KorAssert.h"
#include "KorSb.h"
#include "UtlMdVecop.h"
#include "UtlRandom.h"

namespace {
// Builds random test input: points, vectors, normals, frames, maps, subspaces, spline bases and
// splines. The numbers come from the process-wide generator behind random_value and
// random_integer, so adding, dropping or reordering a draw changes the results that follow it. A
// random spline takes the longest path: RndPlgGen walks from a start to an end in cylindrical
// coordinates, random_polygon turns that walk into points of d-space, and random_qrt1spline scales
// and moves them before storing them as coefficients.
constexpr const char* kMdRandomSource = "kernelutil/testgeometry/utl_md_random";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtAddAxesCount = 151;
constexpr int kAtBSplineDegree = 233;
constexpr int kAtBSplineMultiplicity = 236;
constexpr int kAtPolygonShape = 287;
constexpr int kAtGeneratorPoints = 361;
constexpr int kAtVectorDimension = 88;
constexpr int kAtGeneratorSize = 358;

// Draw loops that wait for a usable draw give up after this many tries
// (reached only for non-finite input, never for valid geometry).
constexpr int kMaxTries = 10000;

constexpr double kTwoPi = 6.283185307179586;
}  // namespace

KorArray<double> random_point(int n, double a, double b) {
  KorArray<double> p(n > 0 ? static_cast<std::size_t>(n) : 0, 0.0);
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = random_value(a, b);
  return p;
}

// The size of the list on entry decides how many points are drawn; the old entries are replaced.
void random_point(int n, KorArray<KorArray<double>>& list, double a, double b) {
  for (std::size_t i = 0; i < list.size(); ++i) list[i] = random_point(n, a, b);
}

KorArray<double> random_vector(int n, double length) {
  // An empty vector has length 0, so without this exit the loop below would never end.
  if (n <= 0) {
    qrt_soft_assertion(kMdRandomSource, kAtVectorDimension);
    return KorArray<double>();
  }
  KorArray<double> v;
  do {
    v = random_point(n, -10, 10);
  } while (!(md_length(v) > 0));
  return md_lincomb(std::fabs(length) / md_length(v), v);
}

// Takes the part of a random vector normal to the frame and draws again if nothing is left to
// normalize. A frame that already fills the space has no normal, and the zero vector is returned.
KorArray<double> random_normal(const MdOrthoFrame& F) {
  const int n = F.dim_ambient_space();
  const int k = F.dim_frame_space();
  KorArray<double> result = md_origin(n);
  if (k < n) {
    for (int tries = 0; tries < kMaxTries; ++tries) {
      KorArray<double> w = F.normal_component(random_vector(n, 2));
      if (md_normalize(w)) {
        result = w;
        break;
      }
    }
  }
  return result;
}

KorArray<double> random_normal(const MdAffSubSpace& S) {
  return random_normal(S.adapted_frame());
}

void random_ortho_frame(MdOrthoFrame& F, int a, int b) {
  if (a < 0 || a > b) return;
  KorLaDblMat M(a, b, 0.0);
  for (int i = 0; i < a; ++i) {
    for (int j = 0; j < a; ++j) M(i, j) = random_value(-1, 1);
  }
  F = MdOrthoFrame(b, M);
}

void add_random_axes(MdOrthoFrame& F, int m) {
  const int k = F.dim_frame_space();
  const int n = F.dim_ambient_space();
  if (k < 0 || k + m > n) qrt_soft_assertion(kMdRandomSource, kAtAddAxesCount);
  KorLaDblMat M = F.axes_matrix();
  // The loop fills only columns k to k + m - 1, so the existing axes in front of them have to
  // survive the resize.
  M.resize(n, k + m, true);
  for (int i = 0; i < n; ++i) {
    for (int j = k; j < k + m; ++j) M(i, j) = random_value(-2, 2);
  }
  F = MdOrthoFrame(k + m, M);
}

void random_affine_map(MdAffineMap& g, int n) {
  g = MdAffineMap(n);
  if (n < 0) return;
  for (int i = 0; i <= n; ++i) {
    // The n + 1 rows of n entries hold the linear part and the translation, n * n + n numbers in
    // all.
    for (int j = 0; j < n; ++j) g.mat()(i, j) = random_value(-2, 2);
  }
}

void random_rigid_motion(MdAffineMap& g, int n) {
  KorLaDblMat M(n, n, 0.0);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) M(i, j) = random_value(-1, 1);
  }
  const MdOrthoFrame F(n, M);
  const KorArray<double> origin = random_point(n, -1000, 1000);
  g = MdAffineMap(origin, F);
}

// Draws k + 1 points whose coordinates from m on are 0, so the subspace lies in the span of the
// first m axes: k = 1, m = 2, n = 3 gives a line in the plane z = 0. Dependent points span less
// than k dimensions and are drawn again. Arguments out of order leave S unchanged.
void random_subspace(MdAffSubSpace& S, int k, int m, int n) {
  if (k < 0 || k > m || m > n) return;
  for (int tries = 0; tries < kMaxTries; ++tries) {
    KorArray<KorArray<double>> list(static_cast<std::size_t>(k + 1));
    for (std::size_t i = 0; i < list.size(); ++i) {
      KorArray<double> p = md_origin(n);
      const KorArray<double> q = random_point(m, -1000, 1000);
      for (int j = 0; j < m; ++j) p[static_cast<std::size_t>(j)] = q[static_cast<std::size_t>(j)];
      list[i] = p;
    }
    S = MdAffSubSpace(list);
    if (S.dim_subspace() == k) return;
  }
}

void random_bspline(KorSbQrtBSpline& B, int degree, int nbp, int mult_min, int mult_max, bool uniform) {
  if (nbp < 2 || degree <= 0 || degree > KorSb::max_degree()) qrt_soft_assertion(kMdRandomSource, kAtBSplineDegree);
  if (mult_min <= 0 || mult_max < mult_min || mult_max > degree + 1)
    qrt_soft_assertion(kMdRandomSource, kAtBSplineMultiplicity);
  const std::size_t count = nbp > 0 ? static_cast<std::size_t>(nbp) : 0;
  KorArray<double> bps(count, 0.0);
  KorArray<int> mults(count, 0);
  for (std::size_t i = 0; i < count; ++i) {
    if (uniform) {
      bps[i] = static_cast<double>(i);
    } else {
      // Gaps of at least 0.01 keep the break points strictly increasing.
      bps[i] = i == 0 ? random_value(-nbp, nbp) : bps[i - 1] + random_value(0.01, 1);
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (i == 0 || i + 1 == count) {
      // Full multiplicity at both ends clamps the basis there.
      mults[i] = degree + 1;
    } else {
      // The upper bound of random_integer is exclusive, hence the + 1 that lets mult_max occur.
      mults[i] = random_integer(mult_min, mult_max + 1);
    }
  }
  B = KorSbQrtBSpline(degree, bps, mults);
}

// Column i of RPhiH holds radius, angle and height of point i. The first two coordinates come from
// radius and angle; the height scales a unit direction in the other d - 2, which drifts along a
// random cubic. For d = 3 that direction is the third axis, for d = 2 the height has no effect.
void random_polygon(KorArray<double>& out, int d, int n, const KorLaDblMat& RPhiH) {
  if (d < 2 || n < 2 || RPhiH.rows() != 3 || RPhiH.cols() != n) {
    qrt_soft_assertion(kMdRandomSource, kAtPolygonShape);
    return;
  }
  const int last = n - 1;
  // Angles are compared by sine and cosine, so 0 and two pi count as the same direction.
  const bool closed = std::fabs(RPhiH(0, 0) - RPhiH(0, last)) < md_epsilon() &&
                      std::fabs(std::sin(RPhiH(1, 0)) - std::sin(RPhiH(1, last))) < md_epsilon() &&
                      std::fabs(std::cos(RPhiH(1, 0)) - std::cos(RPhiH(1, last))) < md_epsilon() &&
                      std::fabs(RPhiH(2, 0) - RPhiH(2, last)) < md_epsilon();
  // One cubic segment over [0, n - 1] has four coefficients, which is the bound of the loop below;
  // n >= 2 keeps the interval from being empty.
  const KorSbQrtBSpline B(3, {0.0, static_cast<double>(last)}, {4, 4});
  KorSbQrt1Spline S(B, d);
  for (std::size_t i = 0; i < 4; ++i) {
    for (int j = 2; j < d; ++j) S.coeff(i, j) = random_value(1, 2);
  }
  if (closed) S.reduce_bnd_mult(3);
  const std::size_t dd = static_cast<std::size_t>(d);
  out.set_size(dd * static_cast<std::size_t>(n));
  KorArray<double> v(dd, 0.0);
  for (int i = 0; i < n; ++i) {
    v.set_size(dd);
    S.evaluate(static_cast<double>(i), 0, v.data(), 1, false);
    if (d > 2) md_normalize(v);
    v = md_lincomb(RPhiH(2, i), v);
    // Set after the scaling by the height, which would otherwise multiply these two coordinates as
    // well.
    v[0] = std::cos(RPhiH(1, i)) * RPhiH(0, i);
    v[1] = std::sin(RPhiH(1, i)) * RPhiH(0, i);
    for (std::size_t j = 0; j < dd; ++j) out[static_cast<std::size_t>(i) * dd + j] = v[j];
  }
}

void random_qrt1spline(KorSbQrt1Spline& S, double distance, double length) {
  const int d = S.dim();
  const int n = static_cast<int>(S.n_coeff());
  const int m0 = S.bp_mult(0);
  KorArray<double> start(3, 0.0);
  start[0] = random_value(0, 100);
  start[2] = random_value(0, 100);
  KorArray<double> end(3, 0.0);
  if (S.is_periodic()) {
    S.elevate_bnd_mult(S.degree());
    end = start;
    // One full turn back to the same radius and height makes random_polygon see a closed polygon.
    // As those two do not change, their steps in RndPlgGen are 0 and the points lie on a circle.
    end[1] = start[1] + kTwoPi;
  } else {
    end[0] = random_value(0, 100);
    end[1] = random_value(0, kTwoPi);
    end[2] = random_value(0, 100);
  }
  RndPlgGen G(n, start, end, 1, 1, 1);
  while (!G.is_complete()) {
    // Drawn in separate statements because C++ leaves the evaluation order of call arguments open,
    // and the draws could change places.
    const double x = random_value(0, 1);
    const double y = random_value(0, 1);
    const double z = random_value(0, 1);
    G.next_point(x, y, z);
  }
  if (d < 1 || n < 2) return;
  KorArray<double> c = S.coeff();
  random_polygon(c, d, n, G.RPhiHMat());
  if (c.size() != static_cast<std::size_t>(d) * static_cast<std::size_t>(n)) return;
  const std::size_t dd = static_cast<std::size_t>(d);
  auto coefficient = [&](int i) {
    KorArray<double> p(dd, 0.0);
    for (std::size_t j = 0; j < dd; ++j) p[j] = c[static_cast<std::size_t>(i) * dd + j];
    return p;
  };
  double L = 0;
  for (int i = 1; i < n; ++i) L += md_length(md_difference(coefficient(i), coefficient(i - 1)));
  // A control polygon of length 0 cannot be scaled to a length: it stays.
  if (L > 0) {
    // With L = 250 and length = 100 each coordinate shrinks by 0.4. This has to come before the
    // centroid is taken, as scaling moves it.
    for (std::size_t i = 0; i < c.size(); ++i) c[i] *= length / L;
  }
  KorArray<double> centroid(dd, 0.0);
  for (int i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < dd; ++j) centroid[j] += c[static_cast<std::size_t>(i) * dd + j] / n;
  }
  // Puts the centroid at the tip of a random vector, so it ends at the given distance from the
  // origin.
  const MdAffineMap T(md_difference(random_vector(d, distance), centroid));
  T.act_on_points(c);
  // The values go into the spline's first d n coefficient values (all of
  // them unless a periodic spline was given more coefficients above).
  const std::size_t total = S.coeffs().size();
  for (std::size_t i = 0; i < c.size() && i < total; ++i) S.coeff_data()[i] = c[i];
  // Takes back the multiplicity that was raised for a periodic spline.
  if (m0 < S.bp_mult(0)) S.reduce_bnd_mult(m0);
}

RndPlgGen::RndPlgGen(int n, const KorArray<double>& start, const KorArray<double>& end, double spread_r,
                     double spread_phi, double spread_h)
    : spread_r_(spread_r), spread_phi_(spread_phi), spread_h_(spread_h), H_(3, n > 0 ? n : 0, 0.0) {
  if (n < 2) qrt_soft_assertion(kMdRandomSource, kAtGeneratorSize);
  const bool misused = start.size() != 3 || end.size() != 3;
  if (misused) qrt_soft_assertion(kMdRandomSource, kAtGeneratorPoints);
  if (n < 2) return;
  // Missing components of a short start or end count as 0.
  double s[3], e[3];
  for (std::size_t c = 0; c < 3; ++c) {
    s[c] = c < start.size() ? start[c] : 0.0;
    e[c] = c < end.size() ? end[c] : 0.0;
    H_(static_cast<int>(c), 0) = s[c];
    H_(static_cast<int>(c), n - 1) = e[c];
  }
  // A start or end of another size places no points: the generator is
  // complete at once, its inner columns stay 0.
  if (misused) {
    complete_at_once_ = true;
    return;
  }
  Bounds* bounds[3] = {&r_, &phi_, &h_};
  const double spreads[3] = {spread_r, spread_phi, spread_h};
  double delta[3];
  for (int c = 0; c < 3; ++c) {
    // The mean step that leads from start to end in n - 1 steps. For spreads >= 0 it lies between
    // lo and hi, so the end can be reached. With spread 1 the angle steps by 0.5 to 3 times delta
    // and never turns back, while radius and height step by -1 to 2 times delta.
    delta[c] = std::fabs((e[c] - s[c]) / (n - 1));
    const double sp = spreads[c];
    const double lo = c == 1 ? (1 - 0.5 * sp) * delta[c] : (1 - 2 * sp) * delta[c];
    const double hi = c == 1 ? (1 + 2 * sp) * delta[c] : (1 + sp) * delta[c];
    if (e[c] >= s[c]) {
      bounds[c]->step_min = lo;
      bounds[c]->step_max = hi;
    } else {
      // A falling coordinate mirrors the range, and swapping the bounds keeps step_min <=
      // step_max.
      bounds[c]->step_min = -hi;
      bounds[c]->step_max = -lo;
    }
  }
  const double low_r = std::min(s[0], e[0]), high_r = std::max(s[0], e[0]);
  // For a radius from 10 to 60 this is max(0, 1) = 1, and the upper bound is 110. The second term
  // keeps the radius from going negative.
  r_.value_min = std::max(low_r - 0.2 * (high_r - low_r), 0.1 * low_r);
  r_.value_max = 2 * high_r - low_r;
  phi_.value_min = std::min(s[1], e[1]);
  phi_.value_max = std::max(s[1], e[1]);
  const double low_h = std::min(s[2], e[2]), high_h = std::max(s[2], e[2]);
  const double tenth = n / 10.0;
  // For n = 11 and heights from 0 to 50, delta is 5 and the range becomes -5.5 to 55.5.
  h_.value_min = low_h - tenth * delta[2];
  h_.value_max = tenth * delta[2] + high_h;
}

bool RndPlgGen::is_complete() const {
  // count_ is the last column placed and the final column was set at construction: n = 5 is
  // complete at count_ = 3.
  return complete_at_once_ || count_ + 2 >= H_.cols();
}

double RndPlgGen::next_value(int row, double a, const Bounds& b) const {
  const int last = H_.cols() - 1;
  // Steps that remain after this one, up to the fixed last column.
  const double u = H_.cols() - count_ - 2;
  double x = ((1 - a) * b.step_min + a * b.step_max) + H_(row, count_);
  if (b.value_min > x) x = b.value_min;
  if (x > b.value_max) x = b.value_max;
  // These two limits come last because they outrank the value range: the end must stay within
  // reach of the remaining steps. With an angle from 0 to 40, n = 5 and steps of 5 to 30, a = 1
  // gives 30; three more steps of at least 5 would pass 40, so x becomes 25.
  if (u * b.step_max + x < H_(row, last)) x = H_(row, last) - u * b.step_max;
  if (u * b.step_min + x > H_(row, last)) x = H_(row, last) - u * b.step_min;
  return x;
}

void RndPlgGen::next_point(double a, double b, double c) {
  if (is_complete()) return;
  const double r = next_value(0, a, r_);
  const double phi = next_value(1, b, phi_);
  const double h = next_value(2, c, h_);
  // Advanced only after the three values are known, since next_value reads the previous column
  // through count_.
  ++count_;
  H_(0, count_) = r;
  H_(1, count_) = phi;
  H_(2, count_) = h;
}
