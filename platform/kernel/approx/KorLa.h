// Kernel linear algebra (KorLa): vector routines on raw double arrays and the
// dense solvers on KorLaDblMat. Raw-array routines take the dimension n first;
// a null or non-positive-length input gives the neutral answer (0 or false).
// Solvers return a KorResult: shape mismatches, empty or non-finite input fail
// with a message; a numerically rank-deficient system is solved in the
// minimum-norm least-squares sense and reported as a warning.
#pragma once

#include "KorApproxExport.h"
#include "KorLaDblMat.h"
#include "KorResult.h"

// Euclidean length of x, or of x - y when y is given.
KOR_APPROX_API double korla_norm(int n, const double* x, const double* y = nullptr);
// Squared length of x, or of x - y when y is given.
KOR_APPROX_API double korla_sq_norm(int n, const double* x, const double* y = nullptr);
// Dot product of x and y. With unit_x (unit_y) x (y) is taken as scaled to unit
// length, so both flags give the cosine of the angle (0 when a vector is zero).
KOR_APPROX_API double korla_scalprod(int n, const double* x, const double* y, bool unit_x = false, bool unit_y = false);
// Scales x to unit length and returns the length it had; a zero vector stays.
KOR_APPROX_API double korla_normalize(int n, double* x);
// Writes a unit vector orthogonal to x into out: the coordinate axis least
// represented in x, made orthogonal to x. A zero x gives the first axis. For
// n = 1 with x != 0 no such vector exists: out = 0 and false.
KOR_APPROX_API bool korla_ortho_vec(int n, const double* x, double* out);

// Least-squares solve of A X = B (A m x n, B m x k, X becomes n x k): the
// minimum-norm solution of min |A X - B| by a rank-revealing complete
// orthogonal decomposition. eps is the relative threshold below which a
// pivot counts as zero (eps <= 0: 1e-14). rank receives the numerical rank;
// nullspace, when given, an n x (n - rank) orthonormal basis of A's null space.
KOR_APPROX_API KorResult korla_linearsolve(const KorLaDblMat& A, const KorLaDblMat& B, KorLaDblMat& X, double eps,
                                           int* rank = nullptr, KorLaDblMat* nullspace = nullptr);
// Solve of A x = b for a symmetric positive definite A (Cholesky); fails when A
// is not positive definite.
KOR_APPROX_API KorResult korla_spd_solve(const KorLaDblMat& A, const KorLaDblMat& B, KorLaDblMat& X);
// Eigenvalues (ascending) and orthonormal eigenvectors (columns) of the
// symmetric part of a square A.
KOR_APPROX_API KorResult korla_symmetric_eigen(const KorLaDblMat& A, KorLaDblVec& values, KorLaDblMat& vectors);
// Singular value decomposition A = U diag(S) V^T (thin: U m x r, V n x r,
// r = min(m, n), S descending).
KOR_APPROX_API KorResult korla_svd(const KorLaDblMat& A, KorLaDblMat& U, KorLaDblVec& S, KorLaDblMat& V);
