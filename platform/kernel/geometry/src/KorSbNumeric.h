// Private numeric helpers of the geometry library: Gauss-Legendre rules, the
// least-squares fit of sampled values onto a B-spline basis (banded normal
// equations), and sample parameter lists over the union of two bases.
#pragma once

#include "KorSbQrtBSpline.h"

#include <functional>
#include <vector>

namespace korsb_num {

// Nodes on [-1, 1] and weights of the n-point Gauss-Legendre rule (n >= 1),
// computed once per n and cached.
void gauss_legendre(int n, const double*& nodes, const double*& weights);

// Sorted distinct parameters of both bases' breakpoints inside [a, b], with a
// and b themselves.
std::vector<double> merged_breaks(const KorSbQrtBSpline& b1, const KorSbQrtBSpline* b2, double a, double b);

// Least-squares fit onto `basis`: minimises the sum over samples of
// |sum_j N_j(t) c_j - f(t)|^2 over the free coefficients (free[j] true); the
// others keep the values given in coef. f(t, out) writes dim values. Samples:
// `per` Gauss points in every interval of `breaks` that touches the support of a
// free coefficient. Returns false when the system is singular.
bool fit(const KorSbQrtBSpline& basis, int dim, const std::vector<double>& breaks, int per,
         const std::function<void(double, double*)>& f, const std::vector<char>& free, double* coef);

}  // namespace korsb_num
