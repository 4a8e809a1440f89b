// Solvers behind the fitting routines: faired least squares with exact
// constraints, dense (curves) and sparse (surfaces), with the fallbacks for
// under-determined data described in KorApFit.h.
#pragma once

#include <Eigen/Dense>

#include "KorApBasisTools.h"
#include "KorResult.h"

namespace korap {

// Relative weight of the fairing term added when the data leave coefficients
// free and no smoothing was asked for.
inline constexpr double kMinimalFairing = 1e-8;
// A pivot of a normal matrix below this fraction of the largest one counts as
// zero: the matrix is singular for the fit.
inline constexpr double kPivotTolerance = 1e-12;

struct FitSolution {
  Eigen::MatrixXd x;             // n x dim coefficients
  double lambda = 0.0;           // absolute fairing weight used
  bool underdetermined = false;  // a fallback was needed
};

// min  x^T N x - 2 x^T R (+ const) + lambda x^T K x   subject to  C x = D.
// N, K: n x n symmetric positive semi-definite; R: n x dim; C: m x n, D: m x dim.
KorResult solve_faired_lsq(const Eigen::MatrixXd& N, const Eigen::MatrixXd& R, const Eigen::MatrixXd& K,
                           double smoothing, const Eigen::MatrixXd& C, const Eigen::MatrixXd& D, FitSolution& out);

// Sparse form without constraints: min x^T N x - 2 x^T (R - lambda Kc) + lambda x^T K x,
// where Kc is the coupling of the free coefficients to fixed ones in the energy
// (n x dim, may be empty).
KorResult solve_faired_sparse(const SpMat& N, const Eigen::MatrixXd& R, const SpMat& K, const Eigen::MatrixXd& Kc,
                              double smoothing, FitSolution& out);

// The first attempt of solve_faired_sparse without a fairing term: N x = R
// by a sparse L D L^T when N is well posed (true); false leaves the
// decision, with its fallbacks, to solve_faired_sparse.
bool solve_plain_sparse(const SpMat& N, const Eigen::MatrixXd& R, Eigen::MatrixXd& x);

}  // namespace korap
