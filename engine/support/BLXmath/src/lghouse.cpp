// BLXmath Householder building blocks: the elementary reflection in two forms,
// QR factorisation with column pivoting and triangular solves.
#include "BLXmath.h"

#include <algorithm>
#include <cmath>

namespace {

// Applies I + u u^T / b (u = (up at lp, u(l1..m))) to ncv vectors; skip_small leaves vectors
// whose product with u is below tol unchanged.  Indices count from 1 as in the callers.
void apply_reflection(int lp, int l1, int m, const double* u, long iue, double up, double b, double* c, long ice,
                      long icv, int ncv, double tol, bool skip_small) {
  // With u = (8, 4) and b = -40, the vector (3, 4) gives s = 24 + 16 = 40, then s / b = -1, so it
  // becomes (3 - 8, 4 - 4) = (-5, 0).
  for (int j = 0; j < ncv; ++j) {
    double* cj = c + j * icv;
    double s = cj[(lp - 1) * ice] * up;
    for (int i = l1; i <= m; ++i) s += cj[(i - 1) * ice] * u[(i - 1) * iue];
    // The negated comparison also skips a product that is not a number, leaving that vector as it
    // was.
    if (skip_small && !(std::fabs(s) >= tol)) continue;
    s /= b;
    cj[(lp - 1) * ice] += s * up;
    for (int i = l1; i <= m; ++i) cj[(i - 1) * ice] += s * u[(i - 1) * iue];
  }
}

}  // namespace

extern "C" {

// Any mode except 2 builds the reflection from u, leaving the signed length in u(lp) and the
// changed pivot entry in up, and then applies it to c. Mode 2 applies a reflection built earlier,
// so both values must still be as mode 1 left them.
void lghtr_(const int* mode, const int* lp, const int* l1, const int* m, double* u, const int* iue, double* up,
            double* c, const int* ice, const int* icv, const int* ncv, const double* tol, int* status) {
  *status = 0;
  const int LP = *lp, L1 = *l1, M = *m;
  // With no entries behind the pivot there is nothing to eliminate: the call returns status 0 and
  // leaves u, up and c untouched.
  if (!(0 < LP && LP < L1 && L1 <= M)) return;
  const long ue = *iue;
  const double TOL = *tol;
  double& ulp = u[(LP - 1) * ue];
  double cl = std::fabs(ulp);
  if (*mode != 2) {
    for (int j = L1; j <= M; ++j) cl = std::max(cl, std::fabs(u[(j - 1) * ue]));
    if (!(cl >= TOL)) {
      *status = 1;
      return;
    }
    // Dividing by the largest magnitude first keeps the squares from overflowing or underflowing.
    const double inv = 1.0 / cl;
    double sm = (ulp * inv) * (ulp * inv);
    for (int j = L1; j <= M; ++j) sm += (u[(j - 1) * ue] * inv) * (u[(j - 1) * ue] * inv);
    cl *= std::sqrt(sm);
    // The length takes the sign opposite to the pivot, so the subtraction for up cannot cancel.
    // For (3, 4), cl = -5 and up = 3 + 5 = 8.
    if (ulp > 0.0) cl = -cl;
    *up = ulp - cl;
    ulp = cl;
  } else if (!(cl >= TOL)) {
    *status = 1;
    return;
  }
  // Leaving before c is used lets lgqrfc_ pass a null pointer for the last column.
  if (*ncv <= 0) return;
  const double b = *up * ulp;
  // b is a product of two lengths, hence the squared tolerance.
  if (!(std::fabs(b) >= TOL * TOL)) {
    *status = 1;
    return;
  }
  apply_reflection(LP, L1, M, u, ue, *up, b, c, *ice, *icv, *ncv, TOL, true);
}

// Variant for contiguous vectors, with the columns of C spaced m apart. It also copies the
// reflection vector to v, so that lglse1_ can keep it and apply it later through mode 2.
void lghtrt_(const int* mode, const int* lp, const int* l1, const int* m, double* u, double* up_io, double* C,
             const int* ncv, double* v, double* up, int* status) {
  *status = 0;
  const int LP = *lp, L1 = *l1, M = *m;
  if (!(0 < LP && LP < L1 && L1 <= M)) return;
  double& ulp = u[LP - 1];
  if (*mode == 1) {
    double cl = std::fabs(ulp);
    for (int j = L1; j <= M; ++j) cl = std::max(cl, std::fabs(u[j - 1]));
    if (!(cl >= 1e-8)) {
      *status = 3;
      return;
    }
    const double inv = 1.0 / cl;
    double sm = (ulp * inv) * (ulp * inv);
    for (int j = L1; j <= M; ++j) sm += (u[j - 1] * inv) * (u[j - 1] * inv);
    cl *= std::sqrt(sm);
    if (ulp > 0.0) cl = -cl;
    *up_io = ulp - cl;
    *up = *up_io;
    ulp = cl;
  } else if (*mode == 2) {
    if (!(std::fabs(ulp) >= 1e-8)) {
      *status = 1;
      return;
    }
    *up = *up_io;
  } else {
    *status = 2;
    return;
  }
  // Entries in front of l1 are cleared because u may still hold finished triangle values there;
  // the pivot is put back afterwards. This happens before the ncv test, so a step with no columns
  // left to change still delivers its vector.
  for (int i = 1; i <= M; ++i) v[i - 1] = (i >= L1) ? u[i - 1] : 0.0;
  v[LP - 1] = ulp;
  if (*ncv == 0) return;
  if (*ncv < 0) {
    *status = 4;
    return;
  }
  *up = *up_io;
  const double b = ulp * *up;
  if (!(std::fabs(b) >= 1e-20)) {
    *status = 5;
    return;
  }
  apply_reflection(LP, L1, M, u, 1, *up, b, C, 1, M, *ncv, 0.0, false);
}

// Householder QR with column pivoting.  Invalid sizes (m or n below 1, lda below m) leave A
// unchanged with the identity interchange record.
void lgqrfc_(const int* lda, const int* m, const int* n, double* A, double* h, int* ip) {
  const int LDA = *lda, M = *m, N = *n;
  // Set before the size check, so that rejected sizes still return a valid record.
  for (int j = 1; j <= N; ++j) ip[j - 1] = j;
  const int k = std::min(M, N);
  if (k < 1 || LDA < M) return;
  auto a = [&](int i, int j) -> double& { return A[(i - 1) + static_cast<long>(j - 1) * LDA]; };
  double hmax = 0.0;
  for (int j = 1; j <= k; ++j) {
    int lmax = j;
    bool fresh = (j == 1);
    if (j > 1) {
      for (int l = j; l <= N; ++l) {
        // Reflection j - 1 keeps column lengths, so the squared length of the rows still to be
        // reduced drops by the square of the entry now fixed in row j - 1.
        h[l - 1] -= a(j - 1, l) * a(j - 1, l);
        if (h[l - 1] > h[lmax - 1]) lmax = l;
      }
      // Repeated subtraction loses digits. Once a thousandth of the best remaining value no longer
      // changes hmax, the lengths are summed afresh from the matrix.
      if (!(hmax + 0.001 * h[lmax - 1] > hmax)) fresh = true;
    }
    if (fresh) {
      lmax = j;
      for (int l = j; l <= N; ++l) {
        double s = 0.0;
        for (int i = j; i <= M; ++i) s += a(i, l) * a(i, l);
        h[l - 1] = s;
        if (h[l - 1] > h[lmax - 1]) lmax = l;
      }
      hmax = h[lmax - 1];
    }
    // ip records successive interchanges, not a final permutation: (3, 3, 3) means swap columns 1
    // and 3, then 2 and 3.
    ip[j - 1] = lmax;
    if (lmax != j) {
      // Whole columns move, including the finished rows above j, so the triangle stays consistent
      // with the new column order.
      for (int i = 1; i <= M; ++i) std::swap(a(i, j), a(i, lmax));
      h[lmax - 1] = h[j - 1];
    }
    const int mode = 1, l1 = j + 1, one = 1, ncv = N - j;
    const double tol = 1e-8;
    int st = 0;
    double* next = (j < N) ? &a(1, j + 1) : nullptr;
    // The diagonal receives the triangle entry, the rows below keep the reflection vector, and
    // h(j) takes its pivot entry up. For j = m the call returns at once.
    lghtr_(&mode, &j, &l1, &M, &a(1, j), &one, &h[j - 1], next, &one, &LDA, &ncv, &tol, &st);
  }
}

void lgdre_(const int* mode, const int* l, const int* n, const double* R, double* B, int* status) {
  const int N = *n, L = *l;
  if (N < 1) {
    *status = 3;
    return;
  }
  if (L < 1) {
    *status = 4;
    return;
  }
  if (*mode != 1 && *mode != 2) {
    *status = 2;
    return;
  }
  auto r = [&](int i, int j) { return R[(i - 1) + static_cast<long>(j - 1) * N]; };
  auto b = [&](int k, int i) -> double& { return B[(k - 1) + static_cast<long>(i - 1) * L]; };
  // All pivots are tested before B is written, so a status 1 leaves the right-hand sides intact.
  for (int i = 1; i <= N; ++i)
    if (!(std::fabs(r(i, i)) >= 1e-8)) {
      *status = 1;
      return;
    }
  *status = 0;
  if (*mode == 1) {
    // Solves in place, one right-hand side per row of B. For rows (2, 0) and (1, 4) with values
    // (2, 9), the results are 2 / 2 = 1 and (9 - 1) / 4 = 2.
    for (int i = 1; i <= N; ++i)
      for (int k = 1; k <= L; ++k) {
        double s = b(k, i);
        for (int j = 1; j < i; ++j) s -= r(i, j) * b(k, j);
        b(k, i) = s / r(i, i);
      }
  } else {
    for (int i = N; i >= 1; --i)
      for (int k = 1; k <= L; ++k) {
        double s = b(k, i);
        for (int j = i + 1; j <= N; ++j) s -= r(i, j) * b(k, j);
        b(k, i) = s / r(i, i);
      }
  }
}

int lgdre1_(const int* mode, const int* lda, const int* n, const double* R, double* x) {
  const int LDA = *lda;
  const int N = std::min(*n, LDA);
  if (N < 1) return 0;
  int md = *mode;
  // Values up to 1 select case 1; 2 and 4 stay as they are; 3 and anything above 4 select case 3.
  if (md <= 1)
    md = 1;
  else if (md == 3 || md > 4)
    md = 3;
  auto r = [&](int i, int j) { return R[(i - 1) + static_cast<long>(j - 1) * LDA]; };
  // Unlike lgdre_, there is no size tolerance: only zero, infinite or not-a-number pivots return
  // 1, before x is changed.
  for (int i = 1; i <= N; ++i)
    if (!(std::fabs(r(i, i)) > 0.0) || !std::isfinite(r(i, i))) return 1;
  switch (md) {
    case 1:  // lower triangle, forward
      for (int i = 1; i <= N; ++i) {
        double s = x[i - 1];
        for (int j = 1; j < i; ++j) s -= r(i, j) * x[j - 1];
        x[i - 1] = s / r(i, i);
      }
      break;
    case 2:  // upper triangle, backward
      for (int i = N; i >= 1; --i) {
        double s = x[i - 1];
        for (int j = i + 1; j <= N; ++j) s -= r(i, j) * x[j - 1];
        x[i - 1] = s / r(i, i);
      }
      break;
    case 3:  // transpose of the upper triangle, forward
      // The transposed upper triangle is lower, so the order is forward and r is read with its
      // indices exchanged.
      for (int i = 1; i <= N; ++i) {
        double s = x[i - 1];
        for (int j = 1; j < i; ++j) s -= r(j, i) * x[j - 1];
        x[i - 1] = s / r(i, i);
      }
      break;
    default:  // 4: transpose of the lower triangle, backward
      for (int i = N; i >= 1; --i) {
        double s = x[i - 1];
        for (int j = i + 1; j <= N; ++j) s -= r(j, i) * x[j - 1];
        x[i - 1] = s / r(i, i);
      }
      break;
  }
  return 0;
}

}  // extern "C"
