// Private numeric helpers of the geometry library: the least-squares fit of
// sampled values onto a B-spline basis (banded normal equations), sample
// parameter lists over the union of two bases, the target basis of a degree
// change and unit-weight homogeneous coefficients. (The Gauss-Legendre rules
// they use are public, in KorSb.h.)
#pragma once

#include "KorSbQrtBSpline.h"

#include <functional>
#include <vector>

namespace korsb_num {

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

// Target basis for a degree change of `basis` to degree q: the same breakpoints,
// each inner multiplicity shifted by the degree change (at least 1, at most q),
// clamped ends q + 1 (a periodic seam like an inner breakpoint).
KorSbQrtBSpline degree_basis(const KorSbQrtBSpline& basis, int q);

// The homogeneous coefficients (x, y, z, 1) of n points given as x, y, z
// triples: the first step of making a polynomial curve or surface rational.
std::vector<double> with_unit_weights(const double* xyz, size_t n);

}  // namespace korsb_num
