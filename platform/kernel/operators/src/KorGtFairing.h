// Faired least squares on a spline's own basis, shared by the smoothing and
// the refit operators: Gram matrices of basis derivatives, the fairing
// energies of curves and tensor-product surfaces, the solve with kept
// boundary rows, and the sampled parameter-matched deviation between two
// functions on one parameter box. Internal to the operators library (Eigen
// stays out of public headers).
#pragma once

#include <Eigen/Dense>
#include <Eigen/Sparse>
#include <functional>
#include <vector>

#include "KorResult.h"
#include "KorSbQrt1Spline.h"
#include "KorSbQrt2Spline.h"

namespace korgt_fair {
using SpMat = Eigen::SparseMatrix<double, Eigen::ColMajor, int>;

// G(a, b) = integral of N_a^(k) N_b^(k) over the basis range (k = 0 the mass
// matrix), exact by Gauss-Legendre on every span.
SpMat gram(const KorSbQrtBSpline& basis, int k);
// kron(A, B): block (i, j) is A(i, j) * B.
SpMat kron(const SpMat& a, const SpMat& b);

// Gauss-Legendre sample parameters of a basis: `per_span` nodes in every
// non-empty span, with their quadrature weights (span length included).
void span_samples(const KorSbQrtBSpline& basis, int per_span, std::vector<double>& params,
                  std::vector<double>& weights);

// What the fairing minimises: sum w |F(t) - P|^2 + lambda E(F), E the energy
// of the orders in `orders` (each 1..3, each term scaled to unit trace so
// that mixing orders weighs them alike), lambda = smoothing * trace(data) /
// trace(energy). Surfaces: weight_u / weight_v scale the pure u / v
// derivative terms, mixed terms take sqrt(weight_u * weight_v).
struct Energy {
  std::vector<int> orders{2};
  double weight_u = 1.0;
  double weight_v = 1.0;
};

// Kept coefficient rows per side: surfaces 0 u-min, 1 u-max, 2 v-min, 3
// v-max; curves 0 start, 1 end. -1 none, L keeps rows 0..L (the boundary and
// its cross derivatives up to order L on a clamped basis).
struct Keep {
  int level[4] = {-1, -1, -1, -1};
};

// Surface samples: parameters, values (dim each) and weights.
struct SurfaceSamples {
  std::vector<double> u, v, w;
  std::vector<double> values;  // 3 per sample
};

// The faired coefficients of `spline` (dimension 3, its current coefficients
// are the ones kept at the boundary rows) against the samples. Fails for
// kept rows on a periodic direction, non-finite input or a singular system.
KorResult fair_surface(KorSbQrt2Spline& spline, const SurfaceSamples& samples, const Energy& energy, double smoothing,
                       const Keep& keep);
// The same on a grid: the samples are the spline itself at Gauss-Legendre
// nodes (the fit to dense samples of the original), which makes the data
// matrix a Kronecker product.
KorResult fair_surface_self(KorSbQrt2Spline& spline, const Energy& energy, double smoothing, const Keep& keep);

// Curves: samples (t, value, weight).
struct CurveSamples {
  std::vector<double> t, w;
  std::vector<double> values;  // 3 per sample
};
KorResult fair_curve(KorSbQrt1Spline& spline, const CurveSamples& samples, const Energy& energy, double smoothing,
                     const Keep& keep);
// The curve's own Gauss-Legendre samples.
void self_samples(const KorSbQrt1Spline& spline, CurveSamples& samples);
void self_samples(const KorSbQrt2Spline& spline, SurfaceSamples& samples);

// Largest parameter-matched distance |a(uv) - b(uv)| over the box
// [u0, u1] x [v0, v1]: a grid of steps_u x steps_v intervals, then a pattern
// search from the largest sample (the distance between two smooth functions
// peaks between grid points). uv receives where, pa and pb the two points.
using SurfaceFn = std::function<void(double u, double v, double* out)>;
double surface_deviation(const SurfaceFn& a, const SurfaceFn& b, double u0, double u1, double v0, double v1,
                         int steps_u, int steps_v, double& u, double& v, double pa[3], double pb[3]);
// The same between two polynomial splines of dimension 3 (any bases), the
// grid evaluated row by row (the grid evaluator of each spline).
double spline_deviation(const KorSbQrt2Spline& a, const KorSbQrt2Spline& b, double u0, double u1, double v0, double v1,
                        int steps_u, int steps_v, double& u, double& v, double pa[3], double pb[3]);
// Curves over [t0, t1] with `steps` intervals.
using CurveFn = std::function<void(double t, double* out)>;
double curve_deviation(const CurveFn& a, const CurveFn& b, double t0, double t1, int steps, double& t, double pa[3],
                       double pb[3]);
}  // namespace korgt_fair
