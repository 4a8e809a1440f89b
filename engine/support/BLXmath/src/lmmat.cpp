// BLXmath rigid best fit: the polar rotation of a 3x3 matrix (lmmatc_), the weighted
// least-squares rigid motion between two point sets (lmmat_) and matrix inversion (lminv_).
#include "BLXmath.h"
#include "BLXmathScratch.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtLminvAlloc = 223;
constexpr int kAtLminvFree = 261;

void lmmat_identity3(double* M) {
  for (int k = 0; k < 9; ++k) M[k] = (k % 4 == 0) ? 1.0 : 0.0;
}

bool all_finite(const double* v, long count) {
  for (long i = 0; i < count; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

}  // namespace

extern "C" {

// The rotation Q of the polar decomposition H = Q U through the invariants i1, i2 of U:
// Q = (i1 H + cof H)(H^T H + i2 I)^-1.  The determinant of H enters with its sign, so that
// Q is a proper rotation also when H has a negative determinant.
//
// The rank decisions compare like with like: I1 = |H|^2 against 1e-20, I2 (of the order of
// |H|^4) against 1e-20 I1^2 and d^2 (of the order of |H|^6) against 1e-20 I1^3, so that they
// do not depend on the scale of H.  I2 = trace cof(H^T H) is taken as |cof H|^2 (the same
// number, as cof(H^T H) = cof(H)^T cof(H)): formed from C = H^T H its 2x2 minors cancel to
// rounding noise of about 1e-16 I1^2 for a matrix of rank one, which would pass for rank two.
void lmmatc_(const double* H, double* Q, int* s) {
  double F[9], C[9];
  lmadj_(H, F);
  const double d = H[0] * F[0] + H[1] * F[1] + H[2] * F[2];
  double Ht[9];
  lmmtra_(H, Ht);
  lmmul3_(Ht, H, C);
  const double I1 = C[0] + C[4] + C[8];
  double I2 = 0.0;
  for (double f : F) I2 += f * f;
  constexpr double kEps = 1e-20;
  const bool has_rank1 = I1 > kEps;
  const bool has_rank2 = has_rank1 && I2 > kEps * I1 * I1;
  const bool has_rank3 = has_rank2 && d * d > kEps * I1 * I1 * I1;

  int rank = 0;
  if (has_rank3) {
    rank = 3;
  } else if (has_rank2) {
    rank = 2;
  } else {
    *s = has_rank1 ? 1 : 0;
    return;
  }

  // Newton's method on u = i1 / sqrt(I1), v = i2 / sqrt(I2) for
  //   i1^2 - 2 i2 = I1   and   i2^2 - 2 d i1 = I2.
  const double sI1 = std::sqrt(I1), sI2 = std::sqrt(I2);
  const double a = d * sI1 / I2;
  const double r = sI2 / I1;
  double u = 1.0, v = 1.0;
  auto newton_step = [&](double& rel) {
    const double r1 = 0.5 * (1.0 - u * u + 2.0 * r * v);
    const double r2 = 0.5 * (2.0 * a * u + 1.0 - v * v);
    const double det = u * v - a * r;
    if (det == 0.0 || !std::isfinite(det)) return false;
    const double du = (r1 * v + r * r2) / det;
    const double dv = (u * r2 + a * r1) / det;
    rel = (du / u) * (du / u) + (dv / v) * (dv / v);
    u += du;
    v += dv;
    return true;
  };
  bool converged = false;
  for (int step = 0; step < 101; ++step) {
    double rel = 0.0;
    if (!newton_step(rel)) break;
    if (rel < 1e-8) {
      converged = true;
      break;
    }
  }
  if (converged) {
    // The test above passes with a last step of up to 1e-4 (relative), which leaves errors
    // of about 1e-8 in the invariants and in Q; one more step of the quadratically
    // converging iteration brings them to rounding level, so that exact data is reproduced.
    double rel = 0.0;
    if (!newton_step(rel) || !std::isfinite(u) || !std::isfinite(v)) converged = false;
  }
  if (!converged) {
    *s = 0;
    return;
  }
  const double i1 = u * sI1, i2 = v * sI2;

  double P[9], S[9], Sinv[9];
  for (int k = 0; k < 9; ++k) {
    P[k] = i1 * H[k] + F[k];
    S[k] = C[k];
  }
  S[0] += i2;
  S[4] += i2;
  S[8] += i2;
  const int three = 3;
  int status = 0;
  lminv_(&three, &three, S, Sinv, &status);
  if (status != 0) {
    *s = (status == 5) ? -1 : 0;
    return;
  }
  lmmul3_(P, Sinv, Q);
  *s = rank;
}

void lmmat_(const int* no_rotation, const int* n, const int* weighted, const double* w, const double* A,
            const double* B, double* R, double* t, const int* want_residual, double* residual, int* status) {
  *status = 0;
  if (*want_residual) *residual = -1.0;
  lmmat_identity3(R);
  t[0] = t[1] = t[2] = 0.0;
  const int count = *n;
  if (count < 1) {
    *status = 1;
    return;
  }
  const bool use_w = *weighted != 0;
  if (!all_finite(A, 3L * count) || !all_finite(B, 3L * count) || (use_w && !all_finite(w, count))) {
    *status = 3;
    return;
  }

  // Centroids.
  double cA[3] = {0, 0, 0}, cB[3] = {0, 0, 0};
  double wsum = 0.0, wabs = 0.0;
  for (int k = 0; k < count; ++k) {
    const double wk = use_w ? w[k] : 1.0;
    wsum += wk;
    wabs += std::fabs(wk);
    for (int i = 0; i < 3; ++i) {
      cA[i] += wk * A[3 * k + i];
      cB[i] += wk * B[3 * k + i];
    }
  }
  // Weights that cancel leave no centroid to divide by.
  if (wabs == 0.0 || std::fabs(wsum) <= 1e-14 * wabs) {
    *status = 2;
    return;
  }
  for (int i = 0; i < 3; ++i) {
    cA[i] /= wsum;
    cB[i] /= wsum;
  }

  double Q[9];
  bool rotated = false;
  if (count >= 3 && *no_rotation == 0) {
    double H[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < count; ++k) {
      const double wk = use_w ? w[k] : 1.0;
      const double a[3] = {A[3 * k] - cA[0], A[3 * k + 1] - cA[1], A[3 * k + 2] - cA[2]};
      const double b[3] = {B[3 * k] - cB[0], B[3 * k + 1] - cB[1], B[3 * k + 2] - cB[2]};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) H[i + 3 * j] += wk * b[i] * a[j];
    }
    for (double& h : H) h /= wsum;
    // The rank thresholds of lmmatc_ are meant for a covariance of the size of the data:
    // H is brought to that size (a power of two, so that the rotation does not change by
    // a single rounding), and a point set whose extent is lost in the rounding of its
    // coordinates counts as one point (zero covariance).
    double spread_a = 0.0, spread_b = 0.0, size_a = 0.0, size_b = 0.0;
    int first = 0;
    while (use_w && w[first] == 0.0) ++first;  // the weights do not all vanish (checked above)
    for (int k = first; k < count; ++k) {
      if (use_w && w[k] == 0.0) continue;
      for (int i = 0; i < 3; ++i) {
        spread_a = std::fmax(spread_a, std::fabs(A[3 * k + i] - A[3 * first + i]));
        spread_b = std::fmax(spread_b, std::fabs(B[3 * k + i] - B[3 * first + i]));
        size_a = std::fmax(size_a, std::fabs(A[3 * k + i]));
        size_b = std::fmax(size_b, std::fabs(B[3 * k + i]));
      }
    }
    int s = 0;
    if (spread_a > 1e-12 * size_a && spread_b > 1e-12 * size_b && std::isfinite(spread_a) && std::isfinite(spread_b)) {
      int ea = 0, eb = 0;
      std::frexp(spread_a, &ea);
      std::frexp(spread_b, &eb);
      for (double& h : H) h = std::ldexp(h, -(ea + eb));
      lmmatc_(H, Q, &s);
    }
    if (s < 0) {
      *status = 4;
      return;
    }
    if (s > 1) {
      // R read in row order is Q read in column order; c_B becomes Q^T c_B.
      lmmtra_(Q, R);
      double c[3];
      for (int i = 0; i < 3; ++i) c[i] = R[i] * cB[0] + R[i + 3] * cB[1] + R[i + 6] * cB[2];
      std::memcpy(cB, c, sizeof c);
      rotated = true;
    }
  }
  for (int i = 0; i < 3; ++i) t[i] = cB[i] - cA[i];
  if (!all_finite(R, 9) || !all_finite(t, 3)) {
    lmmat_identity3(R);
    t[0] = t[1] = t[2] = 0.0;
    *status = 3;
    return;
  }

  if (*want_residual) {
    double worst = 0.0;
    for (int k = 0; k < count; ++k) {
      const double p[3] = {A[3 * k] + t[0], A[3 * k + 1] + t[1], A[3 * k + 2] + t[2]};
      double q[3];
      for (int i = 0; i < 3; ++i) q[i] = rotated ? R[3 * i] * p[0] + R[3 * i + 1] * p[1] + R[3 * i + 2] * p[2] : p[i];
      double dist = 0.0;
      for (int i = 0; i < 3; ++i) dist += (q[i] - B[3 * k + i]) * (q[i] - B[3 * k + i]);
      dist = std::sqrt(dist);
      if (dist < 1e-8) dist = 0.0;
      if (dist > worst) worst = dist;
    }
    *residual = worst;
  }
}

void lminv_(const int* n, const int* m, const double* A, double* X, int* status) {
  *status = 0;
  const int N = *n, M = *m;
  if (N < 1 || M < 1) {
    *status = 2;
    return;
  }
  const size_t nn = static_cast<size_t>(N) * static_cast<size_t>(N);
  const size_t nm = static_cast<size_t>(N) * static_cast<size_t>(M);
  if (nn > SIZE_MAX / (3 * sizeof(double)) || nm > SIZE_MAX / sizeof(double)) {
    *status = 5;
    return;
  }
  // Scratch: the system matrix, the identity right-hand sides and the solutions.
  double* work = static_cast<double*>(blxmath::scratch_alloc(3 * nn * sizeof(double), "lminv", kAtLminvAlloc));
  if (!work) {
    *status = 5;
    return;
  }
  double* Msys = work;
  double* rhs = work + nn;
  double* sol = work + 2 * nn;
  if (N == M) {
    std::memcpy(Msys, A, nn * sizeof(double));
  } else {
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < N; ++j) {
        double s = 0.0;
        for (int k = 0; k < M; ++k) s += A[i + static_cast<size_t>(k) * N] * A[j + static_cast<size_t>(k) * N];
        Msys[i + static_cast<size_t>(j) * N] = s;
      }
  }
  std::memset(rhs, 0, nn * sizeof(double));
  for (int i = 0; i < N; ++i) rhs[i + static_cast<size_t>(i) * N] = 1.0;
  const int p = 0;
  int solver_status = 0;
  double no_constraints = 0.0;
  lglse_(n, n, &p, n, &no_constraints, &no_constraints, Msys, rhs, sol, &solver_status);
  if (solver_status != 0) {
    *status = 1;
  } else if (N == M) {
    // The solutions come row by row: sol[k + j n] = (M^-1)(j, k), the transposed inverse.
    std::memcpy(X, sol, nn * sizeof(double));
  } else {
    // X = (A A^T)^-1 A; sol holds the symmetric inverse.
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < M; ++j) {
        double s = 0.0;
        for (int k = 0; k < N; ++k) s += sol[i + static_cast<size_t>(k) * N] * A[k + static_cast<size_t>(j) * N];
        X[i + static_cast<size_t>(j) * N] = s;
      }
  }
  blxmath::scratch_free(work, "lminv", kAtLminvFree);
}

}  // extern "C"
