// BLXmath: the numeric library of the modelling engine.
//
// Small 3D vector and matrix routines, rotations, point transformations,
// matrix inversion, the weighted best-fit rigid motion, Householder based
// linear systems and least squares, and a Levenberg-Marquardt solver.
//
// Calling conventions shared by every routine:
//  - every argument is passed by address; counts, modes and flags are 32-bit
//    signed integers (int), values are doubles;
//  - vectors and general matrices are arrays stored column by column with a
//    leading dimension, unless a routine says otherwise;
//  - results and status codes come back through arguments; 0 is success.
//  - the library keeps some scratch in static storage and is not re-entrant.
#pragma once

#include <cstdio>

#include "BLXmathExport.h"

extern "C" {

// ---------------------------------------------------------------- vectors (3D unless n is given)

BLX_MATH_API void lvdif3_(const double* a, const double* b, double* c);                // c = a - b
BLX_MATH_API void lvdifn_(const int* n, const double* a, const double* b, double* c);  // c = a - b
BLX_MATH_API void lvsum3_(const double* a, const double* b, double* c);                // c = a + b
BLX_MATH_API void lvsumn_(const int* n, const double* a, const double* b, double* c);  // c = a + b
BLX_MATH_API void lvmul3_(const double* a, const double* s, double* c);                // c = s*a
BLX_MATH_API void lvmuln_(const int* n, const double* a, const double* s, double* c);  // c = s*a
// mode -1: c_i = b_i / a_i where |a_i| > 1e-20 (c_i kept elsewhere); else c_i = a_i*b_i.
BLX_MATH_API void lvmldn_(const int* mode, const int* n, const double* a, const double* b, double* c);
BLX_MATH_API void lvdis3_(const double* a, const double* b, double* d);          // d = |a - b|^2
BLX_MATH_API void lvkrp3_(const double* a, const double* b, double* c);          // c = a x b
BLX_MATH_API double lvscl3_(const double* a, const double* b);                   // a . b
BLX_MATH_API double lvscln_(const int* n, const double* a, const double* b);     // a . b
BLX_MATH_API double lvspa3_(const double* a, const double* b, const double* c);  // a . (b x c)
BLX_MATH_API double lvlgt3_(const double* a);                                    // |a|
BLX_MATH_API double lvlgtn_(const int* n, const double* a);                      // |a|
// u = a/|a|, status 0; |a| below 1e-8 or not finite: u = 0, status 1.
BLX_MATH_API void lvnrm3_(const double* a, double* u, int* status);
// As lvnrm3_ and len = |a| (0 on failure); renormalises once when |u| is off 1 by more than 1e-8.
BLX_MATH_API void lvnrmb_(const double* a, double* u, double* len, int* status);
BLX_MATH_API void lvnrmn_(const int* n, const double* a, double* u, int* status);
// Two unit vectors perpendicular to a; status 1 (e1, e2 unchanged) when a is shorter than 1e-8.
BLX_MATH_API void lvo23_(const double* a, double* e1, double* e2, int* status);
BLX_MATH_API double lvwin3_(const double* a, const double* b);  // angle in [0, pi]
// Signed sweep d = a2 - a1: sense != 0 gives (0, 2pi], sense 0 gives [-2pi, 0).
BLX_MATH_API void lvwiwi_(const double* a1, const double* a2, const int* sense, double* d);
// b = a, then the interchange record ip applied forward (dir >= 0) or backward (dir < 0).
BLX_MATH_API void lvprmn_(const int* dir, const int* n, const double* a, double* b, const int* ip);
BLX_MATH_API double haacos_(const double* x);  // acos, argument clamped

// ---------------------------------------------------------------- small matrices

BLX_MATH_API void lmmtra_(const double* A, double* B);                   // B = A^T (3x3, B may be A)
BLX_MATH_API void lmmul3_(const double* A, const double* B, double* C);  // C = A*B (3x3, aliasing allowed)
// C = A*B with A l x m, B m x n, C l x n, all stored row by row; C must not overlap A or B.
BLX_MATH_API void lmmulm_(const int* l, const int* m, const int* n, const double* A, const double* B, double* C);
// mode 2: y = A^T x, other modes: y = A x; A rows x cols, leading dimension ld (>= rows,
// otherwise y is left unchanged).
BLX_MATH_API void lmmlvn_(const int* mode, const int* ld, const int* rows, const int* cols, const double* A,
                          const double* x, double* y);
BLX_MATH_API void lmmvp3_(const double* M, const int* n, const double* P, double* Q);  // Q_k = M P_k (column order)
BLX_MATH_API void lmmvs3_(const double* P, const int* n, const double* t, double* Q);  // Q_k = P_k + t
// Q_k = M (P_k - c) + c, M in row order; Q may be P.
BLX_MATH_API void lmrot3_(const double* M, const double* c, const double* P, const int* n, double* Q);
BLX_MATH_API void lmadj_(const double* M, double* F);  // matrix of cofactors
// Rotation about the unit axis a with sine s and cosine c (row order).
BLX_MATH_API void lmdre3_(const double* a, const double* s, const double* c, double* M);
// M = I - s v^ v^T; status 1 and M unchanged when |v| is below 1e-8.
BLX_MATH_API void lmspi3_(const double* v, const double* s, double* M, int* status);
// Rotation (row order) turning the unit vector a into the unit vector b, f the fallback axis.
// Axis unit(a x b) (zero when |a x b| < 1e-10), sine |a x b|, cosine a.b.  A cosine above
// 0.9999999999 (an angle below about 1.4e-5) is taken as 1 while the sine is kept, so that a
// small angle still gives its small rotation.  A cosine below -0.9999999999 gives the half
// turn about f when |f| >= 0.99999999, otherwise the reflection I - 2 a a^T.
BLX_MATH_API void lmdvec_(const double* a, const double* b, const double* f, double* M);
// Rotation (row order) turning the pair (a1, a2) into (b1, b2); status -1 failure, 0 or 1 done.
BLX_MATH_API void lmdpl_(const double* a1, const double* a2, const double* b1, const double* b2, double* M,
                         int* status);
BLX_MATH_API int lmtrkn_(const int* ld, const int* n, const double* A, const double* tol);
BLX_MATH_API double lmnrmn_(const int* kind, const int* ld, const int* m, const int* n, const double* A);
// Roots of c0 + c1 x + c2 x^2 as (re, im, re, im).
BLX_MATH_API void lm2pwu_(const double* c, int* count, int* kind, double* roots);
// View to world and world to view for n points; arguments 5 and 7 are not read.
BLX_MATH_API void ltmbw3_(const double* P, const int* n, const double* M, const double* t, const void* unused5,
                          const int* central, const void* unused7, const double* d, double* Q);
BLX_MATH_API void ltmwb3_(const double* P, const int* n, const double* M, const double* t, const void* unused5,
                          const int* central, const void* unused7, const double* d, double* Q);

// ---------------------------------------------------------------- rigid best fit and inversion

// Polar rotation of a 3x3 matrix (column order); s = rank code 2 or 3, 0/1 degenerate,
// -1 when the inversion inside had no scratch memory.  Rank thresholds: rank 1 when
// I1 = |H|^2 > 1e-20, rank 2 when also |cof H|^2 > 1e-20 I1^2, rank 3 when also
// det(H)^2 > 1e-20 I1^3 (the last two do not depend on the scale of H).
BLX_MATH_API void lmmatc_(const double* H, double* Q, int* s);

// Weighted best-fit rigid motion: B_k ~ R (A_k + t) with R read in row order.
// Status: 0 done; 1 no points (n < 1); 2 the weights sum to zero (relative to the sum of
// their magnitudes below 1e-14); 3 a point, weight or result is not a finite number;
// 4 no scratch memory for the rotation.  R = identity, t = 0 on every failure.
// The covariance is measured against the extent of the data before lmmatc_ decides its
// rank (it is scaled by a power of two near the product of the two point sets' extents),
// so that the decision holds at any model scale; a point set whose extent is below 1e-12
// of its coordinates counts as a single point.  A degenerate covariance (all points of a
// set on one line or in one point) leaves R at the identity with status 0, as the rank
// codes 0 and 1 of lmmatc_ do.
BLX_MATH_API void lmmat_(const int* no_rotation, const int* n, const int* weighted, const double* w, const double* A,
                         const double* B, double* R, double* t, const int* want_residual, double* residual,
                         int* status);

// X = (A A^T)^-1 A for the n x m matrix A (leading dimension n): the transposed inverse
// for a square matrix.  Status: 0 done; 1 the solver cannot factor; 2 n or m below 1;
// 5 no scratch memory.  A is not changed.
BLX_MATH_API void lminv_(const int* n, const int* m, const double* A, double* X, int* status);

// ---------------------------------------------------------------- linear systems and least squares

BLX_MATH_API void lghtr_(const int* mode, const int* lp, const int* l1, const int* m, double* u, const int* iue,
                         double* up, double* c, const int* ice, const int* icv, const int* ncv, const double* tol,
                         int* status);
BLX_MATH_API void lghtrt_(const int* mode, const int* lp, const int* l1, const int* m, double* u, double* up_io,
                          double* C, const int* ncv, double* v, double* up, int* status);
BLX_MATH_API void lgqrfc_(const int* lda, const int* m, const int* n, double* A, double* h, int* ip);
BLX_MATH_API void lgdre_(const int* mode, const int* l, const int* n, const double* R, double* B, int* status);
// Triangular solve with one right-hand side.  Function value: 0 solved; 1 a diagonal element
// of the triangle in use is zero or not a number (x unchanged).
BLX_MATH_API int lgdre1_(const int* mode, const int* lda, const int* n, const double* R, double* x);
// Accumulates mt banded rows (first non-zero column jt) into G; calls that do not fit G
// change nothing.
BLX_MATH_API void lgbla_(double* G, const int* mdg, const int* nb, int* ip, int* ir, const int* mt, const int* jt,
                         const int* nrhs, const double* tol);
// Status: 0 solved; 1 unknown mode, pivot below tol or band outside G;
// 2 more than 4 right-hand sides in modes 1 and 3; 3 n, nb or nrhs below 1 or mdg below n.
BLX_MATH_API void lgbls_(const int* mode, double* G, const int* mdg, const int* nb, const int* ip, const int* n,
                         const int* nrhs, const double* tol, double* X, int* status);
// Least squares |A x - b| -> min under C x = d for l right-hand sides (right-hand-side index
// first in d, b and x).  Status: 0 solved; 1 n < p; 2 p + m < n; 3 constraints rank deficient;
// 4 reduced matrix rank deficient; 5 work sizes wrong or no memory; 6 l or n below 1, p or m
// negative; 7 a value not finite; 8 constraints with more than 16 constraints or unknowns;
// 11..15 a Householder step failed; 21..24 a triangular solve failed.
BLX_MATH_API void lglse_(const int* l, const int* n, const int* p, const int* m, double* C, double* d, double* A,
                         double* b, double* x, int* status);
// lglse1_ is lglse_ with the caller's work space, whose sizes must be exactly
//   size2 = max(n, p, m) doubles for each of z1 and z2, and
//   size1 = max(c * max(p, m, c), m * l) doubles for each of W1 and W2, c = max(n, 3);
// other sizes give status 5.  The first term of size1 holds the transposed constraint and
// observation matrices; the second the m x l block of right-hand sides that the reduced
// problem transforms in W1 (it is the larger one only when l > c).  lglse_ allocates exactly
// these sizes.
// In the reduced problem (columns p + 1 .. n of A Q, m x (n - p)) the Householder step of
// column j is applied to the columns behind it, j + 1 .. n - p, and to the right-hand
// sides; the columns before it and column j itself, which already hold their part of the
// triangle R2 and the step's own vector, are left as they are.
BLX_MATH_API void lglse1_(const int* l, const int* n, const int* p, const int* m, double* C, double* d, double* A,
                          double* b, double* x, const int* size1, const int* size2, double* W1, double* W2, double* z1,
                          double* z2, int* status);
// Y(r, .) = A (w o X(r, .)) for k rows.  Status: 0 done; 1 a count below 1 or no matrix;
// 5 no scratch memory.
BLX_MATH_API void lgloes_(const int* n, const int* m, double** A, const int* k, const double* X, const double* w,
                          double* Y, int* status);

// ---------------------------------------------------------------- solver building blocks

BLX_MATH_API void ngvsc1_(const int* ld, const int* m, const int* n, const double* J, double* D);
BLX_MATH_API void ngpar1_(const int* ldr, const int* m, const int* n, const double* R, const double* qtb, double* Aug,
                          double* rhs, double* dx, const double* D, double* alpha, const double* delta,
                          const double* sigma, const int* maxit, const int* r, const int* ip, double* w, int* iter);
BLX_MATH_API double ngrat1_(const int* ld, const int* m, const int* n, const double* J, const double* f,
                            const double* fp, const double* dx, const double* D, const double* alpha);
BLX_MATH_API int ngstp1_(const int* kind, const int* ld, const int* m, const int* n, const double* J, const double* fp,
                         const double* dx, const double* D, const double* xp, const double* delta, const double* alpha,
                         const double* tol, double* w);
BLX_MATH_API double ngups1_(const int* ld, const int* m, const int* n, const double* J, const double* f,
                            const double* fp, const double* dx, const double* D, const double* alpha,
                            const double* rho);

}  // extern "C"

// ---------------------------------------------------------------- routines without the underscore

// Applies a composed motion (translations and rotations about centres) to n points in place.
// point_kind 2: homogeneous points (x, y, z, w); a point with w = 0 is left unchanged.
BLX_MATH_API void febew(const int* point_kind, const int* kind, const double* T, const double* M, const int* n,
                        double* P);

// Rotation R (row order) with R a^ = b^.  Opposite directions give the half turn about an
// axis perpendicular to both; a vector shorter than 1e-6 gives the identity.
BLX_MATH_API void MathRotVector(const double* a, const double* b, double* R);

// Parameter record of MathNonLinearSolver, read only; non-positive fields take the defaults.
struct MathNonLinearSolverRecord {
  int mode;                      // 0 or 1 (the same); others refused with status 6
  int max_iterations;            // 20 when below 1
  int check;                     // check request before the first evaluation and every iteration
  int final_check;               // check request once after convergence
  double initial_radius_factor;  // 0.05
  double radius_bound_factor;    // 0.1
  double tolerance;              // 1e-8: residual and stop tests
  double tolerance2;             // 1e-9: defaulted, not used by the iteration
};

// Callback requests of MathNonLinearSolver.
enum : int { kMathNlsEvaluate = 3, kMathNlsCheck = 4 };

// request 3: residuals f (m) and Jacobian J (m x n, leading dimension m) at x; flag < 0 failure.
// request 4: check x; flag > 0 rejects, flag < 0 failure; f and J point at a dummy.
using MathNonLinearCallback = void (*)(const int* request, void* context, const double* x, double* f, double* J,
                                       int* flag);

// Levenberg-Marquardt minimisation of |f(x)|^2.
// Status: -1 no record; 0 converged; 1 the final check rejected the solution; 2 iteration limit;
// 3 the check rejected the variables; 4 no work memory; 5 the callback reported failure;
// 6 mode other than 0 or 1; 7 the residuals or the Jacobian at the start point are not finite
// numbers; 8 invalid arguments (m or n below 1, m below n, no callback or missing arrays).
BLX_MATH_API void MathNonLinearSolver(const MathNonLinearSolverRecord* record, const int* m, const int* n,
                                      void* context, MathNonLinearCallback callback, const int* trace_level,
                                      std::FILE* trace, double* x, double* f, double* dx, int* status);
