// Numeric helpers of the geometry library: the Gauss-Legendre rules (declared
// in KorSb.h) and the private ones: the banded least-squares fit onto a
// B-spline basis (Eigen, kept private), merged breakpoint lists, the target
// basis of a degree change and unit-weight homogeneous coefficients.
#include "KorSbNumeric.h"
#include "KorSb.h"

#include <Eigen/Dense>
#include <Eigen/Sparse>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

void korsb_gauss_legendre(int n, const double*& nodes, const double*& weights) {
  struct Rule {
    std::vector<double> x, w;
  };
  static std::map<int, Rule> cache;  // filled once per n; the library runs on one thread
  if (n < 1) n = 1;
  auto it = cache.find(n);
  if (it == cache.end()) {
    Rule r;
    r.x.resize(n);
    r.w.resize(n);
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < (n + 1) / 2; ++i) {
      double z = std::cos(pi * (i + 0.75) / (n + 0.5));
      double pp = 1.0;
      for (int iter = 0; iter < 100; ++iter) {
        double p1 = 1.0, p2 = 0.0;
        for (int j = 1; j <= n; ++j) {
          const double p3 = p2;
          p2 = p1;
          p1 = ((2.0 * j - 1.0) * z * p2 - (j - 1.0) * p3) / j;
        }
        pp = n * (z * p1 - p2) / (z * z - 1.0);
        const double z1 = z;
        z = z1 - p1 / pp;
        if (std::fabs(z - z1) < 1e-16) break;
      }
      if (n == 1) {
        z = 0.0;
        pp = 1.0;
      }
      r.x[i] = -z;
      r.x[n - 1 - i] = z;
      const double w = (n == 1) ? 2.0 : 2.0 / ((1.0 - z * z) * pp * pp);
      r.w[i] = w;
      r.w[n - 1 - i] = w;
    }
    it = cache.emplace(n, std::move(r)).first;
  }
  nodes = it->second.x.data();
  weights = it->second.w.data();
}

namespace korsb_num {

std::vector<double> merged_breaks(const KorSbQrtBSpline& b1, const KorSbQrtBSpline* b2, double a, double b) {
  std::vector<double> v;
  v.push_back(a);
  v.push_back(b);
  auto add = [&](const KorSbQrtBSpline& bs) {
    const size_t nb = bs.n_bp();
    if (bs.is_periodic() && nb >= 2) {
      // The period indices stay doubles (a range far away, or of the largest
      // doubles, is never cast to an integer), and at most kMaxPeriods
      // periods from the start of the range are walked.
      constexpr double kMaxPeriods = 1e4;
      const double T = bs.period();
      const double s = bs.start_param();
      const double k0 = std::floor((a - s) / T) - 1.0;
      const double k1 = std::min(std::ceil((b - s) / T) + 1.0, k0 + kMaxPeriods);
      // Beyond 2^53 periods a step of one period is lost in the doubles.
      if (!std::isfinite(k0) || !std::isfinite(k1) || !(k0 + 1.0 > k0)) return;
      for (double k = k0; k <= k1; k += 1.0)
        for (size_t i = 0; i + 1 < nb; ++i) {
          const double x = bs.bp_val(i) + k * T;
          if (x > a && x < b) v.push_back(x);
        }
      return;
    }
    for (size_t i = 0; i < nb; ++i) {
      const double x = bs.bp_val(i);
      if (x > a && x < b) v.push_back(x);
    }
  };
  add(b1);
  if (b2) add(*b2);
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

bool fit(const KorSbQrtBSpline& basis, int dim, const std::vector<double>& breaks, int per,
         const std::function<void(double, double*)>& f, const std::vector<char>& free, double* coef) {
  const int p = basis.degree();
  const size_t n = basis.n_coeff();
  std::vector<long> unknown(n, -1);
  long nf = 0;
  for (size_t j = 0; j < n; ++j)
    if (free[j]) unknown[j] = nf++;
  if (nf == 0) return true;

  const double* gx;
  const double* gw;
  korsb_gauss_legendre(per, gx, gw);

  // The normal matrix over the free coefficients in band form: on a clamped
  // basis two coefficients meet in a sample only within degree indices of
  // each other, and the compact numbering keeps that. Lower band: entry
  // (r, c), r - p <= c <= r, at r * (p + 1) + r - c. A periodic basis wraps
  // around and takes the general sparse factor.
  const bool banded = !basis.is_periodic();
  const int w = p + 1;
  std::vector<double> band(banded ? static_cast<size_t>(nf) * w : 0, 0.0);
  std::vector<Eigen::Triplet<double>> trip;
  Eigen::MatrixXd rhs = Eigen::MatrixXd::Zero(nf, dim);
  std::vector<double> val(static_cast<size_t>(dim));
  double N[KORSB_MAX_DEGREE + 1];
  size_t idx[KORSB_MAX_DEGREE + 1];
  std::vector<char> used(static_cast<size_t>(nf), 0);

  for (size_t s = 0; s + 1 < breaks.size(); ++s) {
    const double a = breaks[s], b = breaks[s + 1];
    if (!(b > a)) continue;
    // skip intervals where no free coefficient acts
    basis.eval_basis(0.5 * (a + b), 0, N, idx, KorEvalFromRight);
    bool any = false;
    for (int j = 0; j <= p; ++j) any = any || free[idx[j]];
    if (!any) continue;
    for (int g = 0; g < per; ++g) {
      const double t = 0.5 * (a + b) + 0.5 * (b - a) * gx[g];
      const double wt = 0.5 * (b - a) * gw[g];
      basis.eval_basis(t, 0, N, idx, KorEvalFromRight);
      f(t, val.data());
      for (int j = 0; j <= p; ++j)
        if (!free[idx[j]])
          for (int d = 0; d < dim; ++d) val[d] -= N[j] * coef[idx[j] * dim + d];
      for (int j = 0; j <= p; ++j) {
        const long r = unknown[idx[j]];
        if (r < 0) continue;
        used[r] = 1;
        for (int d = 0; d < dim; ++d) rhs(r, d) += wt * N[j] * val[d];
        for (int k = 0; k <= p; ++k) {
          const long c = unknown[idx[k]];
          if (c < 0) continue;
          if (!banded) {
            trip.emplace_back(r, c, wt * N[j] * N[k]);
          } else if (c <= r) {
            if (r - c > p) return false;
            band[static_cast<size_t>(r) * w + (r - c)] += wt * N[j] * N[k];
          }
        }
      }
    }
  }
  for (long r = 0; r < nf; ++r)
    if (!used[r]) return false;
  Eigen::MatrixXd x;
  bool ok = false;
  if (banded) {
    // L D L^T in the band (D on the diagonal); a zero or non-finite pivot
    // hands over to the rank-revealing solve below.
    std::vector<double> A = band;
    std::vector<double> t(static_cast<size_t>(w));
    ok = true;
    for (long i = 0; ok && i < nf; ++i) {
      const long lo = std::max(0L, i - p);
      double* Ai = A.data() + static_cast<size_t>(i) * w;
      for (long j = lo; j < i; ++j) {
        const double* Aj = A.data() + static_cast<size_t>(j) * w;
        double v = Ai[i - j];
        for (long m = std::max(lo, j - p); m < j; ++m) v -= t[m - lo] * Aj[j - m];
        t[j - lo] = v;
        Ai[i - j] = v / Aj[0];
      }
      double d = Ai[0];
      for (long m = lo; m < i; ++m) d -= t[m - lo] * Ai[i - m];
      if (d == 0.0 || !std::isfinite(d)) ok = false;
      Ai[0] = d;
    }
    if (ok) {
      x = rhs;
      for (long i = 0; i < nf; ++i) {
        const double* Ai = A.data() + static_cast<size_t>(i) * w;
        for (long m = std::max(0L, i - p); m < i; ++m) x.row(i) -= Ai[i - m] * x.row(m);
      }
      for (long i = 0; i < nf; ++i) x.row(i) /= A[static_cast<size_t>(i) * w];
      for (long i = nf - 1; i >= 0; --i) {
        const double* Ai = A.data() + static_cast<size_t>(i) * w;
        for (long m = std::max(0L, i - p); m < i; ++m) x.row(m) -= Ai[i - m] * x.row(i);
      }
      ok = x.allFinite();
    }
  }
  Eigen::SparseMatrix<double> M(nf, nf);
  if (!banded) {
    M.setFromTriplets(trip.begin(), trip.end());
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> solver(M);
    ok = solver.info() == Eigen::Success;
    if (ok) {
      x = solver.solve(rhs);
      ok = solver.info() == Eigen::Success && x.allFinite();
    }
  }
  if (!ok) {
    Eigen::MatrixXd D(nf, nf);
    if (banded) {
      D.setZero();
      for (long r = 0; r < nf; ++r)
        for (long c = std::max(0L, r - p); c <= r; ++c) D(r, c) = D(c, r) = band[static_cast<size_t>(r) * w + (r - c)];
    } else {
      D = Eigen::MatrixXd(M);
    }
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(D);
    if (qr.rank() < nf) return false;
    x = qr.solve(rhs);
    if (!x.allFinite()) return false;
  }
  for (size_t j = 0; j < n; ++j)
    if (unknown[j] >= 0)
      for (int d = 0; d < dim; ++d) coef[j * dim + d] = x(unknown[j], d);
  return true;
}

KorSbQrtBSpline degree_basis(const KorSbQrtBSpline& basis, int q) {
  const int p = basis.degree();
  std::vector<double> bp = basis.bp_values();
  std::vector<int> mu = basis.bp_mults();
  const bool periodic = basis.is_periodic();
  for (size_t i = 0; i < mu.size(); ++i) {
    const bool end = (i == 0 || i + 1 == mu.size());
    if (end && !periodic) {
      mu[i] = q + 1;
      continue;
    }
    mu[i] = std::max(1, std::min(mu[i] + (q - p), end ? q : q + 1));
  }
  return KorSbQrtBSpline(q, bp.size(), bp.data(), mu.data());
}

std::vector<double> with_unit_weights(const double* xyz, size_t n) {
  std::vector<double> c(n * 4);
  for (size_t k = 0; k < n; ++k) {
    std::copy(xyz + k * 3, xyz + k * 3 + 3, c.begin() + k * 4);
    c[k * 4 + 3] = 1.0;
  }
  return c;
}

}  // namespace korsb_num
