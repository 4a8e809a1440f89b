// Low-level B-spline basis arithmetic on a flat knot vector: span lookup with a
// side limit at knots, the non-zero basis functions and their derivatives
// (Cox-de Boor recursion), and blossom evaluation of one polynomial piece.
// Everything is inline and allocation-free: these are the inner loops of curve
// and surface evaluation, of the grid evaluator and of the fitting code.
#pragma once

#include <cstddef>

// Highest polynomial degree the kernel supports (see KorSb::max_degree()).
#define KORSB_MAX_DEGREE 25

// Side of a discontinuity at which an evaluation takes its limit:
// 0 the limit from below (left), 1 the limit from above (right).
typedef int KorEvalLimit;
constexpr KorEvalLimit KorEvalFromLeft = 0;
constexpr KorEvalLimit KorEvalFromRight = 1;

// Span index k of t in the knot vector U (U[k] <= t < U[k+1] for the right limit,
// U[k] < t <= U[k+1] for the left limit). n is the number of coefficients, so the
// domain is [U[p], U[n]] and the result lies in [p, n-1]; parameters outside the
// domain take the first or the last span (polynomial extension). The span is
// never of zero length.
inline size_t korsb_find_span(const double* U, size_t n, int p, double t, KorEvalLimit limit) {
  size_t lo = static_cast<size_t>(p);
  size_t hi = n;  // search in [lo, hi]
  if (limit == KorEvalFromLeft) {
    // last k with U[k] < t
    if (!(t > U[lo])) return lo;
    if (t > U[hi]) return hi - 1;
    while (hi - lo > 1) {
      size_t mid = (lo + hi) / 2;
      if (U[mid] < t)
        lo = mid;
      else
        hi = mid;
    }
    return lo;
  }
  // last k with U[k] <= t
  hi = n - 1;
  if (t >= U[hi]) return hi;         // last span, or beyond the end
  if (!(t >= U[lo + 1])) return lo;  // first span, or before the start
  while (hi - lo > 1) {              // U[lo] <= t < U[hi]
    size_t mid = (lo + hi) / 2;
    if (U[mid] <= t)
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

// The p+1 non-zero basis functions N[0..p] of degree p at t in span k
// (N[j] belongs to coefficient k-p+j).
inline void korsb_basis_funs(const double* U, size_t k, int p, double t, double* N) {
  double left[KORSB_MAX_DEGREE + 1];
  double right[KORSB_MAX_DEGREE + 1];
  N[0] = 1.0;
  for (int j = 1; j <= p; ++j) {
    left[j] = t - U[k + 1 - j];
    right[j] = U[k + j] - t;
    double saved = 0.0;
    for (int r = 0; r < j; ++r) {
      const double temp = N[r] / (right[r + 1] + left[j - r]);
      N[r] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    N[j] = saved;
  }
}

// The same with the reciprocal knot differences of span k precomputed:
// inv[j*(j-1)/2 + r] = 1 / (U[k+r+1] - U[k+1-j+r]) for j = 1..p, r = 0..j-1.
// Division-free; the numbers are those of the Cox-de Boor recursion.
inline void korsb_basis_funs_inv(const double* U, size_t k, int p, double t, const double* inv, double* N) {
  double left[KORSB_MAX_DEGREE + 1];
  double right[KORSB_MAX_DEGREE + 1];
  N[0] = 1.0;
  for (int j = 1; j <= p; ++j) {
    left[j] = t - U[k + 1 - j];
    right[j] = U[k + j] - t;
    const double* iv = inv + j * (j - 1) / 2;
    double saved = 0.0;
    for (int r = 0; r < j; ++r) {
      const double temp = N[r] * iv[r];
      N[r] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    N[j] = saved;
  }
}

// Values N[0..p] and first derivatives D[0..p] at t in span k (reciprocals as
// above): the degree p-1 functions give both the last recursion level and the
// derivative N'_(i,p) = p (N_(i,p-1) / (u_(i+p) - u_i) - N_(i+1,p-1) / (u_(i+p+1) - u_(i+1))).
inline void korsb_basis_funs_d1(const double* U, size_t k, int p, double t, const double* inv, double* N, double* D) {
  if (p == 0) {
    N[0] = 1.0;
    D[0] = 0.0;
    return;
  }
  korsb_basis_funs_inv(U, k, p - 1, t, inv, N);
  const double* iv = inv + p * (p - 1) / 2;
  double saved = 0.0, dsaved = 0.0;
  for (int r = 0; r < p; ++r) {
    const double temp = N[r] * iv[r];
    const double right = U[k + r + 1] - t;
    const double left = t - U[k + 1 - p + r];
    const double nr = saved + right * temp;
    D[r] = dsaved - p * temp;
    saved = left * temp;
    dsaved = p * temp;
    N[r] = nr;
  }
  N[p] = saved;
  D[p] = dsaved;
}

// The work of korsb_ders_basis_funs (below) for a degree P known at compile
// time (P > 0: the loops then unroll) or for any degree (P = 0): the same
// operations in the same order either way, so the same numbers.
template <int P>
inline void korsb_ders_basis_funs_of(const double* U, size_t k, int degree, double t, int nd, double* ders) {
  constexpr int kSize = P > 0 ? P + 1 : KORSB_MAX_DEGREE + 1;
  const int p = P > 0 ? P : degree;
  double ndu[kSize][kSize];
  double left[kSize];
  double right[kSize];
  double a[2][kSize] = {};
  const int stride = p + 1;
  ndu[0][0] = 1.0;
  for (int j = 1; j <= p; ++j) {
    left[j] = t - U[k + 1 - j];
    right[j] = U[k + j] - t;
    double saved = 0.0;
    for (int r = 0; r < j; ++r) {
      ndu[j][r] = right[r + 1] + left[j - r];
      const double temp = ndu[r][j - 1] / ndu[j][r];
      ndu[r][j] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    ndu[j][j] = saved;
  }
  for (int j = 0; j <= p; ++j) ders[j] = ndu[j][p];
  const int n = nd < p ? nd : p;
  for (int r = 0; r <= p; ++r) {
    int s1 = 0, s2 = 1;
    a[0][0] = 1.0;
    for (int kk = 1; kk <= n; ++kk) {
      double d = 0.0;
      const int rk = r - kk, pk = p - kk;
      if (r >= kk) {
        a[s2][0] = a[s1][0] / ndu[pk + 1][rk];
        d = a[s2][0] * ndu[rk][pk];
      }
      const int j1 = rk >= -1 ? 1 : -rk;
      const int j2 = (r - 1 <= pk) ? kk - 1 : p - r;
      for (int j = j1; j <= j2; ++j) {
        a[s2][j] = (a[s1][j] - a[s1][j - 1]) / ndu[pk + 1][rk + j];
        d += a[s2][j] * ndu[rk + j][pk];
      }
      if (r <= pk) {
        a[s2][kk] = -a[s1][kk - 1] / ndu[pk + 1][r];
        d += a[s2][kk] * ndu[r][pk];
      }
      ders[kk * stride + r] = d;
      const int tmp = s1;
      s1 = s2;
      s2 = tmp;
    }
  }
  double f = p;
  for (int kk = 1; kk <= n; ++kk) {
    for (int j = 0; j <= p; ++j) ders[kk * stride + j] *= f;
    f *= (p - kk);
  }
  for (int kk = n + 1; kk <= nd; ++kk)
    for (int j = 0; j <= p; ++j) ders[kk * stride + j] = 0.0;
}

// Basis functions and their derivatives up to order nd at t in span k.
// ders[i*(p+1) + j] is the i-th derivative of N[j]; derivatives above p are 0.
inline void korsb_ders_basis_funs(const double* U, size_t k, int p, double t, int nd, double* ders) {
  // The common degrees unrolled: every evaluation of derivatives runs here.
  switch (p) {
    case 2:
      korsb_ders_basis_funs_of<2>(U, k, p, t, nd, ders);
      return;
    case 3:
      korsb_ders_basis_funs_of<3>(U, k, p, t, nd, ders);
      return;
    case 5:
      korsb_ders_basis_funs_of<5>(U, k, p, t, nd, ders);
      return;
    default:
      korsb_ders_basis_funs_of<0>(U, k, p, t, nd, ders);
      return;
  }
}
