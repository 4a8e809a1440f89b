// Internal tools of the approximation library on B-spline bases: the Gram
// matrices of basis derivatives (the building blocks of the fairing energies,
// integrated with the kernel's Gauss-Legendre rules) and input checks shared by
// the fitting routines.
#pragma once

#include <Eigen/Sparse>

#include <cstddef>
#include <vector>

#include "KorResult.h"
#include "KorSbQrtBSpline.h"

namespace korap {

using SpMat = Eigen::SparseMatrix<double, Eigen::ColMajor, int>;
using Triplet = Eigen::Triplet<double, int>;

// G(a, b) = integral over the basis range of N_a^(k) N_b^(k) dt (order k of the
// derivative; k = 0 gives the mass matrix), exact up to rounding. Indices are
// coefficient indices (periodic bases wrap). Empty (0 x 0) for an invalid basis.
SpMat gram_matrix(const KorSbQrtBSpline& basis, int k);

// Binomial coefficient C(n, i) as a double.
double binomial(int n, int i);

// Fairing energy matrix of order k of the tensor product of bu and bv with
// u-fastest indices (a + b * n_u):
//   K = sum_i C(k, i) G_u^(i) (x) G_v^(k-i),
// so that c^T K c = integral of sum_i C(k, i) |d^k S / du^i dv^(k-i)|^2 du dv.
SpMat tensor_energy(const KorSbQrtBSpline& bu, const KorSbQrtBSpline& bv, int k);

// Trace of a sparse matrix.
double trace(const SpMat& m);

// Sum over the dim coordinates k of c_k^T G c_k, the coefficients stored
// interleaved (c[i * dim + k]): the energy of a coefficient set under G.
double quadratic_form(const SpMat& g, const double* c, int dim);

// Checks shared by the fitting routines.
bool all_finite(const double* v, std::size_t n);
// Whether t lies in the basis range (a periodic basis accepts every t),
// widened by a relative tolerance of the range length.
bool in_range(const KorSbQrtBSpline& basis, double t);

}  // namespace korap
