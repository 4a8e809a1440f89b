// BLXmath least squares under linear equality constraints (lglse1_ with the caller's
// work space, lglse_ with its own) and the weighted matrix application lgloes_.
//
// Status codes of lglse_ and lglse1_:
//    0  solved
//    1  more constraints than unknowns (n < p)
//    2  fewer constraints plus observations than unknowns (p + m < n)
//    3  constraint matrix numerically rank deficient
//    4  reduced least-squares matrix numerically rank deficient
//    5  work sizes wrong (size2 != max(n, p, m), size1 != max(c max(p, m, c), m l) with
//       c = max(n, 3)), or no memory (lglse_)
//    6  a count out of range: l or n below 1, p or m negative
//    7  a value of C, d, A or b is not a finite number
//    8  constraints present with more than 16 constraints or 16 unknowns (the static storage
//       of the constraint factorisation holds 16 vectors of 16 values)
//   11..15  a Householder step failed (10 + lghtrt_ status)
//   21..24  a triangular solve failed (20 + lgdre_ status)
// The required size1 equals the classic c max(p, m, c) whenever l <= c; more right-hand
// sides need room for the m x l right-hand-side block in W1.
#include "BLXmath.h"
#include "BLXmathScratch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtLgloesWeightedAlloc = 266;
constexpr int kAtLgloesProductAlloc = 268;
constexpr int kAtLgloesWeightedFreeNoMemory = 270;
constexpr int kAtLgloesProductFreeNoMemory = 271;
constexpr int kAtLgloesProductFree = 282;
constexpr int kAtLgloesWeightedFree = 283;

constexpr int kMaxConstraintSteps = 16;
// Householder vectors of the constraint factorisation and their scalars.
double g_constraint_vectors[kMaxConstraintSteps][kMaxConstraintSteps];
double g_constraint_up[kMaxConstraintSteps];

bool finite_block(const double* v, long count) {
  for (long i = 0; i < count; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// Diagonal check of a triangle: fails when the largest magnitude is below 1e-16 or the ratio
// of the smallest to the largest is below 1e-16 (also when a value is not a number).
bool diagonal_regular(const double* A, long ld, int count) {
  double big = 0.0, small = INFINITY;
  for (int i = 0; i < count; ++i) {
    const double v = std::fabs(A[i + i * ld]);
    if (std::isnan(v)) return false;
    big = std::max(big, v);
    small = std::min(small, v);
  }
  if (count < 1) return true;
  return big >= 1e-16 && small / big >= 1e-16;
}

int64_t required_size1(int n, int p, int m, int l) {
  const int64_t c = std::max(n, 3);
  const int64_t classic = c * std::max<int64_t>({p, m, c});
  return std::max<int64_t>(classic, static_cast<int64_t>(m) * l);
}

// Applies the kept constraint steps p down to 1 to one vector of length n.
int apply_constraint_steps_back(int p, int n, double* vec, double* vbuf) {
  const int mode = 2, one = 1;
  for (int i = p; i >= 1; --i) {
    const int l1 = i + 1;
    double up_io = g_constraint_up[i - 1], up = 0.0;
    int st = 0;
    lghtrt_(&mode, &i, &l1, &n, g_constraint_vectors[i - 1], &up_io, vec, &one, vbuf, &up, &st);
    if (st != 0) return st;
  }
  return 0;
}

}  // namespace

extern "C" {

void lglse1_(const int* l, const int* n, const int* p, const int* m, double* C, double* d, double* A, double* b,
             double* x, const int* size1, const int* size2, double* W1, double* W2, double* z1, double* z2,
             int* status) {
  const int L = *l, N = *n, P = *p, M = *m;
  if (L < 1 || N < 1 || P < 0 || M < 0) {
    *status = 6;
    return;
  }
  if (*size2 != std::max({N, P, M}) || *size1 != required_size1(N, P, M, L)) {
    *status = 5;
    return;
  }
  *status = 0;
  if (N < P) {
    *status = 1;
    return;
  }
  if (static_cast<long>(P) + M < N) {
    *status = 2;
    return;
  }
  if (P > 0 && (P > kMaxConstraintSteps || N > kMaxConstraintSteps)) {
    *status = 8;
    return;
  }
  if (!finite_block(C, static_cast<long>(P) * N) || !finite_block(d, static_cast<long>(L) * P) ||
      !finite_block(A, static_cast<long>(M) * N) || !finite_block(b, static_cast<long>(L) * M)) {
    *status = 7;
    return;
  }
  const int mode1 = 1, mode2 = 2;
  auto rhs_at = [L](double* v, int k, int i) -> double& { return v[(k - 1) + static_cast<long>(i - 1) * L]; };

  if (P > 0) {
    // W1 = C^T (n x p), W2 = A^T (n x m).
    for (int i = 0; i < P; ++i)
      for (int j = 0; j < N; ++j) W1[j + static_cast<long>(i) * N] = C[i + static_cast<long>(j) * P];
    for (int i = 0; i < M; ++i)
      for (int j = 0; j < N; ++j) W2[j + static_cast<long>(i) * N] = A[i + static_cast<long>(j) * M];
    // Factorise C Q = [L 0]; step i acts on the constraint rows behind it.
    for (int i = 1; i <= P; ++i) {
      const int l1 = i + 1, ncv = P - i;
      double up_io = 0.0, up = 0.0;
      int st = 0;
      double* col = W1 + static_cast<long>(i - 1) * N;
      lghtrt_(&mode1, &i, &l1, &N, col, &up_io, col + N, &ncv, z1, &up, &st);
      if (st != 0) {
        *status = 10 + st;
        return;
      }
      // i = n leaves the column as it is: the kept vector is then the column itself.
      if (i == N)
        for (int r = 0; r < N; ++r) z1[r] = col[r];
      std::copy(z1, z1 + N, g_constraint_vectors[i - 1]);
      g_constraint_up[i - 1] = up_io;
    }
    for (int i = 0; i < P; ++i)
      for (int j = 0; j < N; ++j) C[i + static_cast<long>(j) * P] = W1[j + static_cast<long>(i) * N];
    if (!diagonal_regular(C, P, P)) {
      *status = 3;
      return;
    }
    int st = 0;
    lgdre_(&mode1, l, p, C, d, &st);
    if (st != 0) {
      *status = 20 + st;
      return;
    }
    if (P == N) {
      for (long i = 0; i < static_cast<long>(L) * N; ++i) x[i] = d[i];
      for (int k = 1; k <= L; ++k) {
        for (int j = 1; j <= N; ++j) z2[j - 1] = rhs_at(x, k, j);
        st = apply_constraint_steps_back(P, N, z2, z1);
        if (st != 0) {
          *status = 10 + st;
          return;
        }
        for (int j = 1; j <= N; ++j) rhs_at(x, k, j) = z2[j - 1];
      }
      return;
    }
    // A Q: apply the steps to the columns of W2 = A^T.
    for (int i = 1; i <= P; ++i) {
      const int l1 = i + 1;
      double up_io = g_constraint_up[i - 1], up = 0.0;
      lghtrt_(&mode2, &i, &l1, &N, g_constraint_vectors[i - 1], &up_io, W2, m, z1, &up, &st);
      if (st != 0) {
        *status = 10 + st;
        return;
      }
    }
    for (int i = 0; i < M; ++i)
      for (int j = 0; j < N; ++j) A[i + static_cast<long>(j) * M] = W2[j + static_cast<long>(i) * N];
    // b = b - A1 y1.
    for (int k = 1; k <= L; ++k)
      for (int i = 1; i <= M; ++i) {
        double s = 0.0;
        for (int j = 1; j <= P; ++j) s += A[(i - 1) + static_cast<long>(j - 1) * M] * rhs_at(d, k, j);
        rhs_at(b, k, i) -= s;
      }
  }

  // Reduced problem on A2 = columns p+1..n of A.
  const int NR = N - P;
  double* A2 = A + static_cast<long>(P) * M;
  for (int k = 1; k <= L; ++k)
    for (int i = 1; i <= M; ++i) W1[(i - 1) + static_cast<long>(k - 1) * M] = rhs_at(b, k, i);
  for (int j = 1; j <= NR; ++j) {
    const int l1 = j + 1, ncv = NR - j;
    double up_io = 0.0, up = 0.0;
    int st = 0;
    double* col = A2 + static_cast<long>(j - 1) * M;
    lghtrt_(&mode1, &j, &l1, m, col, &up_io, col + M, &ncv, z1, &up, &st);
    lghtrt_(&mode2, &j, &l1, m, col, &up_io, W1, l, z1, &up, &st);
    if (st != 0) {
      *status = 10 + st;
      return;
    }
  }
  for (int k = 1; k <= L; ++k)
    for (int i = 1; i <= M; ++i) rhs_at(b, k, i) = W1[(i - 1) + static_cast<long>(k - 1) * M];
  if (!diagonal_regular(A2, M, NR)) {
    *status = 4;
    return;
  }
  // The triangle R2 in a contiguous copy (W2 is free now) for the back substitution.
  for (int j = 0; j < NR; ++j)
    for (int i = 0; i < NR; ++i) W2[i + static_cast<long>(j) * NR] = A2[i + static_cast<long>(j) * M];
  if (NR > 0) {
    int st = 0;
    lgdre_(&mode2, l, &NR, W2, b, &st);
    if (st != 0) {
      *status = 20 + st;
      return;
    }
  }
  for (int k = 1; k <= L; ++k) {
    for (int j = 1; j <= P; ++j) rhs_at(x, k, j) = rhs_at(d, k, j);
    for (int j = P + 1; j <= N; ++j) rhs_at(x, k, j) = rhs_at(b, k, j - P);
  }
  if (P > 0) {
    for (int k = 1; k <= L; ++k) {
      for (int j = 1; j <= N; ++j) z2[j - 1] = rhs_at(x, k, j);
      const int st = apply_constraint_steps_back(P, N, z2, z1);
      if (st != 0) {
        *status = 10 + st;
        return;
      }
      for (int j = 1; j <= N; ++j) rhs_at(x, k, j) = z2[j - 1];
    }
  }
}

void lglse_(const int* l, const int* n, const int* p, const int* m, double* C, double* d, double* A, double* b,
            double* x, int* status) {
  *status = 5;
  const int L = *l, N = *n, P = *p, M = *m;
  if (L < 1 || N < 1 || P < 0 || M < 0) {
    *status = 6;
    return;
  }
  const int64_t s1 = required_size1(N, P, M, L);
  const int64_t s2 = std::max({N, P, M});
  if (s1 > INT32_MAX || s1 > static_cast<int64_t>(SIZE_MAX / sizeof(double) / 2)) return;
  // Work arrays from the general heap.
  double* W1 = new (std::nothrow) double[static_cast<size_t>(s1)];
  double* W2 = W1 ? new (std::nothrow) double[static_cast<size_t>(s1)] : nullptr;
  double* z1 = W2 ? new (std::nothrow) double[static_cast<size_t>(s2)] : nullptr;
  double* z2 = z1 ? new (std::nothrow) double[static_cast<size_t>(s2)] : nullptr;
  if (z2) {
    const int size1 = static_cast<int>(s1), size2 = static_cast<int>(s2);
    lglse1_(l, n, p, m, C, d, A, b, x, &size1, &size2, W1, W2, z1, z2, status);
  }
  delete[] z2;
  delete[] z1;
  delete[] W2;
  delete[] W1;
}

void lgloes_(const int* n, const int* m, double** A, const int* k, const double* X, const double* w, double* Y,
             int* status) {
  const int N = *n, M = *m, K = *k;
  if (N < 1 || M < 1 || K < 1 || A == nullptr || *A == nullptr) {
    *status = 1;
    return;
  }
  *status = 0;
  double* wx = static_cast<double*>(
      blxmath::scratch_alloc(sizeof(double) * static_cast<size_t>(N), "lgloes", kAtLgloesWeightedAlloc));
  double* ay = static_cast<double*>(
      blxmath::scratch_alloc(sizeof(double) * static_cast<size_t>(M), "lgloes", kAtLgloesProductAlloc));
  if (!wx || !ay) {
    if (wx) blxmath::scratch_free(wx, "lgloes", kAtLgloesWeightedFreeNoMemory);
    if (ay) blxmath::scratch_free(ay, "lgloes", kAtLgloesProductFreeNoMemory);
    *status = 5;
    return;
  }
  const double* mat = *A;
  for (int r = 0; r < K; ++r) {
    for (int j = 0; j < N; ++j) wx[j] = w[j] * X[r + static_cast<long>(j) * K];
    const int mode = 1;
    lmmlvn_(&mode, m, m, n, mat, wx, ay);
    for (int i = 0; i < M; ++i) Y[r + static_cast<long>(i) * K] = ay[i];
  }
  blxmath::scratch_free(ay, "lgloes", kAtLgloesProductFree);
  blxmath::scratch_free(wx, "lgloes", kAtLgloesWeightedFree);
}

}  // extern "C"
