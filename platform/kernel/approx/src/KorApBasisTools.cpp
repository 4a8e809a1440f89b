// Gram matrices of B-spline basis derivatives and the tensor-product fairing
// energy, plus the input checks of the fitting code.
#include "KorApBasisTools.h"

#include "KorSb.h"

#include <algorithm>
#include <cmath>

namespace korap {

// Builds the matrices that turn spline coefficients into integrals of squared derivatives.
// gram_matrix integrates products of basis derivatives in one direction; tensor_energy combines
// such matrices of both directions, weighted by binomial coefficients, into one surface energy.
// trace and quadratic_form evaluate the finished matrices, and the remaining functions check input
// values and parameters.
double binomial(int n, int i) {
  if (i < 0 || i > n) return 0.0;
  double r = 1.0;
  // Multiplying before dividing keeps each intermediate value a whole binomial coefficient: for n
  // = 4, i = 2, r goes 1, 3, 6.
  for (int k = 1; k <= i; ++k) r = r * (n - i + k) / k;
  return r;
}

SpMat gram_matrix(const KorSbQrtBSpline& basis, int k) {
  if (!basis.is_valid() || basis.n_coeff() == 0) return SpMat();
  const int n = static_cast<int>(basis.n_coeff());
  SpMat g(n, n);
  const int p = basis.degree();
  // Derivatives above the degree vanish, so the matrix keeps its full size but holds no entries.
  if (k < 0 || k > p) return g;
  // p + 1 points integrate the products of two degree-p pieces exactly.
  const int nq = p + 1;
  const double* x;
  const double* w;
  korsb_gauss_legendre(nq, x, w);
  std::vector<double> ders(static_cast<std::size_t>((k + 1) * (p + 1)));
  std::vector<std::size_t> idx(static_cast<std::size_t>(p + 1));
  std::vector<Triplet> trip;
  trip.reserve(basis.n_bp() * nq * (p + 1) * (p + 1));
  for (std::size_t s = 0; s + 1 < basis.n_bp(); ++s) {
    const double a = basis.bp_val(s), b = basis.bp_val(s + 1);
    if (!(b > a)) continue;
    const double mid = 0.5 * (a + b), half = 0.5 * (b - a);
    for (int q = 0; q < nq; ++q) {
      const double t = mid + half * x[q];
      basis.eval_basis(t, k, ders.data(), idx.data(), KorEvalFromRight);
      // eval_basis fills one row of p + 1 values per derivative order; this is row k.
      const double* d = ders.data() + static_cast<std::size_t>(k) * (p + 1);
      const double wq = w[q] * half;
      for (int i = 0; i <= p; ++i) {
        if (d[i] == 0.0) continue;
        for (int j = 0; j <= p; ++j)
          trip.emplace_back(static_cast<int>(idx[static_cast<std::size_t>(i)]),
                            static_cast<int>(idx[static_cast<std::size_t>(j)]), wq * d[i] * d[j]);
      }
    }
  }
  // Entries with equal indices are summed, which adds up the contributions of quadrature points
  // and spans.
  g.setFromTriplets(trip.begin(), trip.end());
  return g;
}

SpMat tensor_energy(const KorSbQrtBSpline& bu, const KorSbQrtBSpline& bv, int k) {
  const int nu = static_cast<int>(bu.n_coeff()), nv = static_cast<int>(bv.n_coeff());
  SpMat e(nu * nv, nu * nv);
  if (!bu.is_valid() || !bv.is_valid() || k < 0) return e;
  std::vector<Triplet> trip;
  for (int i = 0; i <= k; ++i) {
    const double c = binomial(k, i);
    const SpMat gu = gram_matrix(bu, i);
    const SpMat gv = gram_matrix(bv, k - i);
    // An order above the degree in either direction gives an empty factor and contributes nothing.
    if (gu.nonZeros() == 0 || gv.nonZeros() == 0) continue;
    for (int cu = 0; cu < gu.outerSize(); ++cu)
      for (SpMat::InnerIterator iu(gu, cu); iu; ++iu)
        for (int cv = 0; cv < gv.outerSize(); ++cv)
          for (SpMat::InnerIterator iv(gv, cv); iv; ++iv)
            trip.emplace_back(static_cast<int>(iu.row() + iv.row() * nu), static_cast<int>(iu.col() + iv.col() * nu),
                              c * iu.value() * iv.value());
  }
  e.setFromTriplets(trip.begin(), trip.end());
  return e;
}

double trace(const SpMat& m) {
  double t = 0.0;
  // coeff returns 0 for entries that are not stored, so gaps on the diagonal are harmless.
  for (int k = 0; k < std::min(m.rows(), m.cols()); ++k) t += m.coeff(k, k);
  return t;
}

double quadratic_form(const SpMat& g, const double* c, int dim) {
  double e = 0.0;
  for (int col = 0; col < g.outerSize(); ++col)
    for (SpMat::InnerIterator it(g, col); it; ++it)
      for (int k = 0; k < dim; ++k)
        e += it.value() * c[static_cast<std::size_t>(it.row()) * dim + k] *
             c[static_cast<std::size_t>(it.col()) * dim + k];
  return e;
}

bool all_finite(const double* v, std::size_t n) {
  // A null pointer passes only as an empty array.
  if (!v) return n == 0;
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

bool in_range(const KorSbQrtBSpline& basis, double t) {
  if (!std::isfinite(t)) return false;
  if (basis.is_periodic()) return true;
  const double a = basis.start_param(), b = basis.end_param();
  // The tolerance does not shrink below 1e-9 for short ranges: length 10 gives 1e-8, length 0.1
  // still 1e-9.
  const double tol = 1e-9 * std::max(1.0, std::fabs(b - a));
  return t >= a - tol && t <= b + tol;
}

}  // namespace korap
