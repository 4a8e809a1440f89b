// BLXmath banded least squares: sequential accumulation of row blocks into a banded
// triangle (lgbla_) and the solution with that triangle (lgbls_), for several
// right-hand sides held in the columns behind the band.
#include "BLXmath.h"

#include <algorithm>
#include <cmath>

namespace {

// Partial sums of lgbls_ modes 1 and 3, one per right-hand side.
constexpr int kMaxBandRhs = 4;
double g_band_sums[kMaxBandRhs];

}  // namespace

extern "C" {

// Calls that do not fit G (sizes below 1, ip or jt out of order, rows past mdg) change nothing.
void lgbla_(double* G, const int* mdg, const int* nb, int* ip, int* ir, const int* mt, const int* jt, const int* nrhs,
            const double* tol) {
  const int MDG = *mdg, NB = *nb, MT = *mt, JT = *jt, NRHS = *nrhs;
  if (MT < 1) return;
  const int ncol = NB + NRHS;
  if (NB < 1 || NRHS < 0 || *ip < 1 || *ir < *ip || JT < *ip) return;
  if (*ir + MT - 1 > MDG || JT + MT - 1 > MDG) return;
  auto g = [&](int i, int j) -> double& { return G[(i - 1) + static_cast<long>(j - 1) * MDG]; };

  if (JT != *ip) {
    if (JT > *ir) {
      // Move the new rows down to row jt and clear the rows between.
      for (int i = 1; i <= MT; ++i) {
        const int to = JT + MT - i, from = *ir + MT - i;
        for (int j = 1; j <= ncol; ++j) g(to, j) = g(from, j);
      }
      for (int i = 1; i <= JT - *ir; ++i)
        for (int j = 1; j <= ncol; ++j) g(*ir + i - 1, j) = 0.0;
      *ir = JT;
    }
    // Shift the rows of the old block left to the new first column.
    const int mu = std::min(NB - 1, *ir - *ip - 1);
    for (int l = 1; l <= mu; ++l) {
      const int k = std::min(l, JT - *ip);
      const int row = *ip + l;
      for (int i = l + 1; i <= NB; ++i) g(row, i - k) = g(row, i);
      for (int i = 1; i <= k; ++i) g(row, NB + 1 - i) = 0.0;
    }
    *ip = JT;
  }

  const int mh = *ir + MT - *ip;
  const int kh = std::min(NB + 1, mh);
  const int mode = 1, one = 1;
  for (int i = 1; i <= kh - 1; ++i) {
    const int l1 = std::max(i + 1, *ir - *ip + 1);
    const int ncv = ncol - i;
    double up = 0.0;
    int st = 0;
    lghtr_(&mode, &i, &l1, &mh, &g(*ip, i), &one, &up, &g(*ip, i + 1), &one, mdg, &ncv, tol, &st);
  }
  *ir = *ip + kh;
  if (mh > NB)
    for (int j = 1; j <= NB; ++j) g(*ir - 1, j) = 0.0;
}

void lgbls_(const int* mode, double* G, const int* mdg, const int* nb, const int* ip, const int* n, const int* nrhs,
            const double* tol, double* X, int* status) {
  *status = 0;
  const int MODE = *mode, MDG = *mdg, NB = *nb, IP = *ip, N = *n, NRHS = *nrhs;
  const double TOL = *tol;
  if (MODE < 1 || MODE > 3) {
    *status = 1;
    return;
  }
  if (N < 1 || NB < 1 || NRHS < 1 || MDG < N) {
    *status = 3;
    return;
  }
  if (MODE != 2 && NRHS > kMaxBandRhs) {
    *status = 2;
    return;
  }
  // The rows behind ip are stored from column i - ip + 1 on; beyond nb + nrhs columns the
  // band does not fit G.
  if (!(static_cast<long>(N) - IP < static_cast<long>(NB) + NRHS)) {
    *status = 1;
    return;
  }
  auto g = [&](int i, int j) { return G[(i - 1) + static_cast<long>(j - 1) * MDG]; };
  auto x = [&](int k, int i) -> double& { return X[(k - 1) + static_cast<long>(i - 1) * NRHS]; };

  if (MODE == 2) {
    for (int j = 1; j <= N; ++j) {
      const int L = std::max(0, j - IP);
      const double diag = g(j, L + 1);
      if (!(std::fabs(diag) >= TOL)) {
        *status = 1;
        return;
      }
      for (int k = 1; k <= NRHS; ++k) {
        double s = 0.0;
        for (int i = std::max(1, j - NB + 1); i <= j - 1; ++i) s += x(k, i) * g(i, j - i + 1 + std::max(0, i - IP));
        x(k, j) = (x(k, j) - s) / diag;
      }
    }
    return;
  }
  if (MODE == 1)
    for (int j = 1; j <= N; ++j)
      for (int k = 1; k <= NRHS; ++k) x(k, j) = g(j, NB + k);
  for (int i = N; i >= 1; --i) {
    const int L = std::max(0, i - IP);
    for (int k = 0; k < NRHS; ++k) g_band_sums[k] = 0.0;
    if (i != N) {
      const int ie = std::min(N + 1 - i, NB);
      for (int j = 2; j <= ie; ++j)
        for (int k = 1; k <= NRHS; ++k) g_band_sums[k - 1] += g(i, j + L) * x(k, i - 1 + j);
    }
    const double diag = g(i, L + 1);
    if (!(std::fabs(diag) >= TOL)) {
      *status = 1;
      return;
    }
    for (int k = 1; k <= NRHS; ++k) x(k, i) = (x(k, i) - g_band_sums[k - 1]) / diag;
  }
}

}  // extern "C"
