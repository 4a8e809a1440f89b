// BLXmath small-matrix routines: 3x3 products and transposes, general products,
// point motions, cofactors, rotations from axes and vector pairs, norms, rank counts,
// quadratic roots and the view/world point transformations.
#include "BLXmath.h"

#include <cmath>
#include <cstring>

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtFebewAlloc = 382;
// Paired with kAtFebewAlloc: one marks where febew obtains its scratch block, this one where it
// gives it back.
constexpr int kAtFebewFree = 394;

// Element (i, j) of a 3x3 matrix stored in column order / row order.
inline double col(const double* m, int i, int j) {
  // For the same nine numbers, col and row read matrices that are transposes of each other.
  // Swapping one for the other in a rotation therefore turns it the opposite way.
  return m[i + 3 * j];
}
inline double row(const double* m, int i, int j) {
  return m[3 * i + j];
}

void identity3(double* M) {
  for (int k = 0; k < 9; ++k) M[k] = (k % 4 == 0) ? 1.0 : 0.0;
}

}  // namespace

extern "C" {

// The result is built in t and copied at the end, so B may be the same array as A. For a 3x3
// matrix this also converts between column and row order.
void lmmtra_(const double* A, double* B) {
  double t[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[i + 3 * j] = A[j + 3 * i];
  std::memcpy(B, t, sizeof t);
}

// Both factors and the product are in column order. The buffer t lets C be the same array as A or
// B.
void lmmul3_(const double* A, const double* B, double* C) {
  double t[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0.0;
      for (int k = 0; k < 3; ++k) s += col(A, i, k) * col(B, k, j);
      t[i + 3 * j] = s;
    }
  std::memcpy(C, t, sizeof t);
}

// Unlike lmmul3_, this works in row order: A is l by m, B is m by n and C is l by n. C is written
// while A and B are still being read, so it must not overlap either. An m below 1 gives a zero C.
void lmmulm_(const int* l, const int* m, const int* n, const double* A, const double* B, double* C) {
  const int L = *l, M = *m, N = *n;
  if (L < 1 || N < 1) return;
  for (int i = 0; i < L; ++i)
    for (int j = 0; j < N; ++j) {
      double s = 0.0;
      for (int k = 0; k < M; ++k) s += A[i * M + k] * B[k * N + j];
      C[i * N + j] = s;
    }
}

// Mode 2 forms the transposed product, so x has rows entries and y has cols; other modes form A x
// with those lengths swapped. A is in column order with stride ld, which may exceed rows: ngpar1_
// relies on that to use only the top m rows of its larger array. y must not overlap x.
void lmmlvn_(const int* mode, const int* ld, const int* rows, const int* cols, const double* A, const double* x,
             double* y) {
  const int LD = *ld, R = *rows, N = *cols;
  if (R < 0 || N < 0 || LD < R || LD < 1) return;
  if (*mode == 2) {
    for (int j = 0; j < N; ++j) {
      double s = 0.0;
      for (int i = 0; i < R; ++i) s += A[i + static_cast<long>(j) * LD] * x[i];
      y[j] = s;
    }
  } else {
    for (int i = 0; i < R; ++i) {
      double s = 0.0;
      for (int j = 0; j < N; ++j) s += A[i + static_cast<long>(j) * LD] * x[j];
      y[i] = s;
    }
  }
}

// M is in column order here, whereas lmrot3_ takes row order. Each point is finished in q before
// it is stored, so Q may equal P.
void lmmvp3_(const double* M, const int* n, const double* P, double* Q) {
  for (int k = 0; k < *n; ++k) {
    const double* p = P + 3 * k;
    double q[3];
    for (int i = 0; i < 3; ++i) q[i] = col(M, i, 0) * p[0] + col(M, i, 1) * p[1] + col(M, i, 2) * p[2];
    std::memcpy(Q + 3 * k, q, sizeof q);
  }
}

void lmmvs3_(const double* P, const int* n, const double* t, double* Q) {
  for (int k = 0; k < *n; ++k)
    for (int i = 0; i < 3; ++i) Q[3 * k + i] = P[3 * k + i] + t[i];
}

// Each point is taken relative to the centre c, turned, and moved back, so c itself stays fixed.
// With a quarter turn about z and c = (1,0,0), the point (2,0,0) gives d = (1,0,0), then (0,1,0),
// and ends at (1,1,0). Since d is a copy, Q may equal P, as febew_points needs.
void lmrot3_(const double* M, const double* c, const double* P, const int* n, double* Q) {
  for (int k = 0; k < *n; ++k) {
    const double d[3] = {P[3 * k] - c[0], P[3 * k + 1] - c[1], P[3 * k + 2] - c[2]};
    for (int i = 0; i < 3; ++i) Q[3 * k + i] = row(M, i, 0) * d[0] + row(M, i, 1) * d[1] + row(M, i, 2) * d[2] + c[i];
  }
}

// The matrix of cofactors does not depend on the storage order (cof(M^T) = cof(M)^T).
void lmadj_(const double* M, double* F) {
  double t[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Taking the indices cyclically builds the cofactor's sign in, so no separate factor is
      // needed. For i = 0, j = 1 they are 1, 2 and 2, 0, giving m12 m20 - m10 m22, which is
      // already the negated minor.
      const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      t[i + 3 * j] = col(M, i1, j1) * col(M, i2, j2) - col(M, i1, j2) * col(M, i2, j1);
    }
  std::memcpy(F, t, sizeof t);
}

// Takes sine and cosine instead of an angle and fills M in row order. The axis must have unit
// length for M to be a rotation. Axis (0,0,1) with sine 1 and cosine 0 gives the rows (0,-1,0),
// (1,0,0), (0,0,1), which turn x into y.
void lmdre3_(const double* a, const double* s, const double* c, double* M) {
  const double S = *s, C = *c, T = 1.0 - C;
  const double x = a[0], y = a[1], z = a[2];
  const double t[9] = {C + T * x * x,     T * x * y - S * z, T * x * z + S * y, T * y * x + S * z, C + T * y * y,
                       T * y * z - S * x, T * z * x - S * y, T * z * y + S * x, C + T * z * z};
  std::memcpy(M, t, sizeof t);
}

// Forms I - s u u^T with u the unit vector of v: s = 1 projects onto the plane normal to v, s = 2
// mirrors in it. The matrix is symmetric, so storage order does not matter. M is left untouched
// when v cannot be normalised.
void lmspi3_(const double* v, const double* s, double* M, int* status) {
  double u[3];
  int st = 0;
  lvnrm3_(v, u, &st);
  if (st != 0) {
    *status = 1;
    return;
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) M[3 * i + j] = (i == j ? 1.0 : 0.0) - *s * u[i] * u[j];
  *status = 0;
}

// a and b must be unit vectors, because the length of their cross product and their dot product
// are used directly as sine and cosine. f matters only when the two are nearly opposite and the
// cross product no longer gives a reliable axis.
void lmdvec_(const double* a, const double* b, const double* f, double* M) {
  double axis[3];
  lvkrp3_(a, b, axis);
  double sine = lvlgt3_(axis);
  double cosine = lvscl3_(a, b);
  if (sine < 1e-10) {
    // A zero axis leaves only the cosine on the diagonal in lmdre3_. For equal directions the
    // cosine is then set to 1, and the result is the identity.
    axis[0] = axis[1] = axis[2] = 0.0;
  } else {
    for (double& v : axis) v /= sine;
  }
  if (cosine > 0.9999999999) {
    // Below about 1.4e-5 rad the cosine is 1 to this precision, but the sine still
    // carries the angle: keeping it keeps the small rotation.
    cosine = 1.0;
  } else if (cosine < -0.9999999999) {
    if (lvlgt3_(f) >= 0.99999999) {
      // Half turn about the fallback axis.
      const double s0 = 0.0, cm1 = -1.0;
      lmdre3_(f, &s0, &cm1, M);
    } else {
      // Without a unit fallback axis, the mirror in the plane normal to a is used; it also takes a
      // to -a.
      const double two = 2.0;
      int st = 0;
      lmspi3_(a, &two, M, &st);
    }
    return;
  }
  lmdre3_(axis, &sine, &cosine, M);
}

// A pair whose two vectors are parallel defines no plane: the call fails with status -1
// and leaves M unchanged, as for a missing first vector.
void lmdpl_(const double* a1, const double* a2, const double* b1, const double* b2, double* M, int* status) {
  *status = -1;
  double ua[3], ub[3];
  int sa = 0, sb = 0;
  lvnrm3_(a1, ua, &sa);
  lvnrm3_(b1, ub, &sb);
  if (sa != 0 || sb != 0) return;
  const bool has_a2 = lvlgt3_(a2) >= 1e-8;
  const bool has_b2 = lvlgt3_(b2) >= 1e-8;
  // A second vector must be given on both sides or on neither; a length below 1e-8 counts as not
  // given.
  if (has_a2 != has_b2) return;
  if (!has_a2) {
    double c[3], uc[3];
    lvkrp3_(ua, ub, c);
    if (lvlgt3_(c) < 1e-10) return;
    int st = 0;
    lvnrm3_(c, uc, &st);
    // uc is perpendicular to both directions, which makes it a fitting half-turn axis if ua and ub
    // are nearly opposite.
    lmdvec_(ua, ub, uc, M);
    *status = 0;
    return;
  }
  double ua2[3], ub2[3], ca[3], cb[3], wa[3], wb[3];
  int st = 0;
  lvnrm3_(a2, ua2, &st);
  lvnrm3_(b2, ub2, &st);
  lvkrp3_(ua, ua2, ca);
  lvkrp3_(ub, ub2, cb);
  const double sine_a = lvlgt3_(ca), sine_b = lvlgt3_(cb);
  int fa = 0, fb = 0;
  lvnrm3_(ca, wa, &fa);
  lvnrm3_(cb, wb, &fb);
  if (fa != 0 || fb != 0) return;
  const double cos_a = lvscl3_(ua, ua2), cos_b = lvscl3_(ub, ub2);
  // Where this gives 0, the angles inside the two pairs differ: M still takes a1 to the direction
  // of b1 and one plane to the other, but cannot take a2 to the direction of b2.
  const int result = (std::fabs(sine_a - sine_b) < 1e-10 || std::fabs(cos_a - cos_b) < 1e-10) ? 1 : 0;
  double R1[9], R2[9], uap[3];
  // R1 first brings the plane normals together, with ua as fallback axis because it is
  // perpendicular to wa. The turned ua then lies in the plane normal to wb, so R2 can turn it to
  // ub about that normal without disturbing the plane. M must therefore be R2 times R1, in that
  // order.
  lmdvec_(wa, wb, ua, R1);
  for (int i = 0; i < 3; ++i) uap[i] = row(R1, i, 0) * ua[0] + row(R1, i, 1) * ua[1] + row(R1, i, 2) * ua[2];
  lmdvec_(uap, ub, wb, R2);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      M[3 * i + j] = row(R2, i, 0) * row(R1, 0, j) + row(R2, i, 1) * row(R1, 1, j) + row(R2, i, 2) * row(R1, 2, j);
  *status = result;
}

int lmtrkn_(const int* ld, const int* n, const double* A, const double* tol) {
  // ld serves both as stride and as row count, so the array must have exactly ld rows. Diagonal
  // elements 5, 2 and 1e-12 with a tolerance of 1e-8 count as 2. The count can stand for a rank
  // only if A is a triangle from a pivoted factorisation, as in ngsolver_step.
  const int k = (*ld < *n) ? *ld : *n;
  int count = 0;
  for (int i = 0; i < k; ++i)
    if (std::fabs(A[i + static_cast<long>(i) * *ld]) > *tol) ++count;
  return count;
}

// Kind 1 is the largest column sum, 2 the largest row sum, 3 the root of the sum of squares and 4
// the largest element, all from absolute values. The rows (1,-2) and (3,4) give 6, 7, sqrt(30) and
// 4. Unusable sizes and other kinds give 0.
double lmnrmn_(const int* kind, const int* ld, const int* m, const int* n, const double* A) {
  const int LD = *ld, M = *m, N = *n;
  if (M < 1 || N < 1 || LD < M) return 0.0;
  auto at = [&](int i, int j) { return std::fabs(A[i + static_cast<long>(j) * LD]); };
  double result = 0.0;
  switch (*kind) {
    case 1:
      for (int j = 0; j < N; ++j) {
        double s = 0.0;
        for (int i = 0; i < M; ++i) s += at(i, j);
        if (s > result) result = s;
      }
      break;
    case 2:
      for (int i = 0; i < M; ++i) {
        double s = 0.0;
        for (int j = 0; j < N; ++j) s += at(i, j);
        if (s > result) result = s;
      }
      break;
    case 3:
      for (int j = 0; j < N; ++j)
        for (int i = 0; i < M; ++i) result += at(i, j) * at(i, j);
      result = std::sqrt(result);
      break;
    case 4:
      for (int j = 0; j < N; ++j)
        for (int i = 0; i < M; ++i)
          if (at(i, j) > result) result = at(i, j);
      break;
    default:
      break;
  }
  return result;
}

// Solves c0 + c1 x + c2 x^2 = 0 and stores roots as pairs of real and imaginary part, so roots
// needs four places. count is the number of real roots, a double root counting twice; -1 means all
// coefficients vanish and every x is a solution.
void lm2pwu_(const double* c, int* count, int* kind, double* roots) {
  if (std::fabs(c[2]) < 1e-10) {
    if (std::fabs(c[1]) >= 1e-10) {
      *kind = *count = 1;
      roots[0] = -c[0] / c[1];
      roots[1] = 0.0;
    } else {
      *kind = *count = (std::fabs(c[0]) >= 1e-10) ? 0 : -1;
    }
    return;
  }
  *kind = 2;
  const double p = -c[1] / (2.0 * c[2]);
  // For c = (6,-5,1), p = 2.5 and q = 0.25, giving 3 and 2. For c = (5,-2,1), p = 1 and q = -4,
  // giving the complex pair 1 + 2i and 1 - 2i with a count of 0.
  const double q = p * p - c[0] / c[2];
  if (q >= 0.0) {
    const double r = std::sqrt(q);
    *count = 2;
    roots[0] = p + r;
    roots[1] = 0.0;
    roots[2] = p - r;
    roots[3] = 0.0;
  } else {
    const double r = std::sqrt(-q);
    *count = 0;
    roots[0] = p;
    roots[1] = r;
    roots[2] = p;
    roots[3] = -r;
  }
}

void ltmbw3_(const double* P, const int* n, const double* M, const double* t, const void*, const int* central,
             const void*, const double* d, double* Q) {
  for (int k = 0; k < *n; ++k) {
    double p[3] = {P[3 * k], P[3 * k + 1], P[3 * k + 2]};
    // A zero central switches the depth-dependent scaling on and needs a non-zero d. With d = 10,
    // the point (1,1,5) has f = -0.5 and becomes (-0.5,-0.5,5) before M and t are applied.
    if (*central == 0) {
      const double f = (p[2] - *d) / *d;
      p[0] *= f;
      p[1] *= f;
    }
    for (int i = 0; i < 3; ++i) Q[3 * k + i] = col(M, i, 0) * p[0] + col(M, i, 1) * p[1] + col(M, i, 2) * p[2] + t[i];
  }
}

void ltmwb3_(const double* P, const int* n, const double* M, const double* t, const void*, const int* central,
             const void*, const double* d, double* Q) {
  for (int k = 0; k < *n; ++k) {
    const double r[3] = {P[3 * k] - t[0], P[3 * k + 1] - t[1], P[3 * k + 2] - t[2]};
    double v[3];
    // Reading M by rows applies the transpose of what ltmbw3_ applies, which undoes it only if M
    // is orthonormal.
    for (int i = 0; i < 3; ++i) v[i] = row(M, i, 0) * r[0] + row(M, i, 1) * r[1] + row(M, i, 2) * r[2];
    if (*central == 0) {
      const double den = v[2] - *d;
      if (std::fabs(den) < 1e-8) {
        // A point in the plane z = d has no finite image; the huge coordinates mark it, while its
        // depth is kept.
        v[0] = v[1] = 1e307;
      } else {
        v[0] = v[0] * *d / den;
        v[1] = v[1] * *d / den;
      }
    }
    std::memcpy(Q + 3 * k, v, sizeof v);
  }
}

}  // extern "C"

// Rotation turning direction a into direction b (row order).  For opposite directions the
// half turn about an axis perpendicular to a is returned, so that R a^ = b^ holds there too.
void MathRotVector(const double* a, const double* b, double* R) {
  // The identity is the answer for each early return below: a vector shorter than 1e-6, equal
  // directions, or no perpendicular found.
  identity3(R);
  const double la2 = lvscl3_(a, a), lb2 = lvscl3_(b, b);
  if (!(la2 >= 1e-12) || !(lb2 >= 1e-12)) return;
  const double la = std::sqrt(la2), lb = std::sqrt(lb2);
  const double ua[3] = {a[0] / la, a[1] / la, a[2] / la};
  const double ub[3] = {b[0] / lb, b[1] / lb, b[2] / lb};
  double c[3];
  lvkrp3_(ua, ub, c);
  const double s2 = lvscl3_(c, c);
  const double cosine = lvscl3_(ua, ub);
  // Below a sine of 1e-6 the cross product is too short to give a dependable axis, so the sign of
  // the cosine separates equal from opposite directions.
  if (s2 < 1e-12) {
    if (cosine < 0.0) {
      double e1[3], e2[3];
      int st = 0;
      lvo23_(ua, e1, e2, &st);
      if (st == 0) {
        const double s0 = 0.0, cm1 = -1.0;
        lmdre3_(e1, &s0, &cm1, R);
      }
    }
    return;
  }
  double s = std::sqrt(s2);
  const double axis[3] = {c[0] / s, c[1] / s, c[2] / s};
  lmdre3_(axis, &s, &cosine, R);
}

// Motions of febew in order: translate by t1, rotate by M1 about c1, translate by t2,
// rotate by M2 about c2; kind selects how many of them apply.
namespace {

// T holds t1, c1, t2, c2 at offsets 0, 3, 6 and 9, and M holds M1 and then M2. Kind 1 is the
// exception: with no translation, its centre sits at the start of T. Kinds 2 and 3 perform the
// same motion.
void febew_points(int kind, const double* T, const double* M, int n, double* P) {
  switch (kind) {
    case 0:
      lmmvs3_(P, &n, T, P);
      break;
    case 1:
      lmrot3_(M, T, P, &n, P);
      break;
    case 2:
      lmmvs3_(P, &n, T, P);
      lmrot3_(M, T + 3, P, &n, P);
      break;
    case 3:
    case 4:
    case 5:
      lmmvs3_(P, &n, T, P);
      lmrot3_(M, T + 3, P, &n, P);
      if (kind >= 4) lmmvs3_(P, &n, T + 6, P);
      if (kind == 5) lmrot3_(M + 9, T + 9, P, &n, P);
      break;
    default:
      break;
  }
}

}  // namespace

#include "BLXmathScratch.h"

void febew(const int* point_kind, const int* kind, const double* T, const double* M, const int* n, double* P) {
  const int count = *n;
  if (count < 1 || *kind < 0 || *kind > 5) return;
  // Point kind 2 has four values per point, the coordinates multiplied by w and then w; other
  // kinds have three plain coordinates and are moved in place.
  if (*point_kind != 2) {
    febew_points(*kind, T, M, count, P);
    return;
  }
  // Homogeneous points: transform the Euclidean points in scratch, then scale back by w.
  double* tmp = static_cast<double*>(
      blxmath::scratch_alloc(sizeof(double) * 3 * static_cast<size_t>(count), "febew", kAtFebewAlloc));
  if (!tmp) return;
  for (int k = 0; k < count; ++k) {
    const double w = P[4 * k + 3];
    for (int i = 0; i < 3; ++i) tmp[3 * k + i] = (w != 0.0) ? P[4 * k + i] / w : 0.0;
  }
  febew_points(*kind, T, M, count, tmp);
  for (int k = 0; k < count; ++k) {
    // w is never overwritten, so it can be read again here. Translating (2,4,6,2) by (1,0,0) goes
    // through (1,2,3) and (2,2,3) to (4,4,6,2).
    const double w = P[4 * k + 3];
    if (w == 0.0) continue;  // a point at infinity has no position to move
    for (int i = 0; i < 3; ++i) P[4 * k + i] = tmp[3 * k + i] * w;
  }
  blxmath::scratch_free(tmp, "febew", kAtFebewFree);
}
