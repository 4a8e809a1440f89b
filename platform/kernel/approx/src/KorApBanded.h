// Banded symmetric positive definite systems: storage, Cholesky factorisation
// and solves with many right-hand sides. The normal matrices of B-spline
// fitting are banded (half bandwidth = degree in one direction, degree * n_v +
// degree_v for a tensor product in u-major order), so their factorisation costs
// n * bw^2 instead of n^3.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace korap {

// Lower half of a symmetric band matrix: element (i, i - k) for 0 <= k <= bw.
class BandMatrix {
 public:
  BandMatrix() = default;
  BandMatrix(int n, int bw) { reset(n, bw); }

  void reset(int n, int bw) {
    n_ = std::max(n, 0);
    bw_ = std::max(bw, 0);
    a_.assign(static_cast<std::size_t>(n_) * (bw_ + 1), 0.0);
    factored_ = false;
  }

  int size() const { return n_; }
  int bandwidth() const { return bw_; }
  bool factored() const { return factored_; }

  // (i, j) with j <= i and i - j <= bw; callers keep to the band.
  double& lower(int i, int j) { return a_[static_cast<std::size_t>(i) * (bw_ + 1) + (i - j)]; }
  double lower(int i, int j) const { return a_[static_cast<std::size_t>(i) * (bw_ + 1) + (i - j)]; }

  // Symmetric add: a(i, j) += v and a(j, i) += v.
  void add(int i, int j, double v) {
    if (i < j) std::swap(i, j);
    if (i - j <= bw_) lower(i, j) += v;
  }

  double diagonal_trace() const {
    double t = 0.0;
    for (int i = 0; i < n_; ++i) t += lower(i, i);
    return t;
  }

  double max_diagonal() const {
    double m = 0.0;
    for (int i = 0; i < n_; ++i) m = std::max(m, lower(i, i));
    return m;
  }

  // this += w * other (same size; other's band must not be wider).
  void add_scaled(const BandMatrix& other, double w) {
    const int bw = std::min(bw_, other.bw_);
    for (int i = 0; i < n_; ++i)
      for (int k = 0; k <= bw && k <= i; ++k) lower(i, i - k) += w * other.lower(i, i - k);
  }

  void add_to_diagonal(double v) {
    for (int i = 0; i < n_; ++i) lower(i, i) += v;
  }

  // In-place Cholesky A = L L^T. Fails (returns false, matrix left partly
  // factored) when a pivot falls below rel_tol times the largest diagonal
  // element of the original matrix: the system is singular or nearly so.
  bool factor(double rel_tol = 1e-13) {
    const double scale = max_diagonal();
    if (n_ == 0) {
      factored_ = true;
      return true;
    }
    if (!(scale > 0.0) || !std::isfinite(scale)) return false;
    const double floor_value = rel_tol * scale;
    for (int i = 0; i < n_; ++i) {
      const int j0 = std::max(0, i - bw_);
      for (int j = j0; j <= i; ++j) {
        double s = lower(i, j);
        const int k0 = std::max(j0, j - bw_);
        for (int k = k0; k < j; ++k) s -= lower(i, k) * lower(j, k);
        if (i == j) {
          if (!(s > floor_value)) return false;
          lower(i, i) = std::sqrt(s);
        } else {
          lower(i, j) = s / lower(j, j);
        }
      }
    }
    factored_ = true;
    return true;
  }

  // Solves A X = B in place for m right-hand sides held row by row:
  // row i of X is x[i * ld .. i * ld + m - 1].
  void solve(double* x, int m, std::size_t ld) const {
    for (int i = 0; i < n_; ++i) {
      double* xi = x + static_cast<std::size_t>(i) * ld;
      for (int k = std::max(0, i - bw_); k < i; ++k) {
        const double l = lower(i, k);
        const double* xk = x + static_cast<std::size_t>(k) * ld;
        for (int c = 0; c < m; ++c) xi[c] -= l * xk[c];
      }
      const double inv = 1.0 / lower(i, i);
      for (int c = 0; c < m; ++c) xi[c] *= inv;
    }
    for (int i = n_ - 1; i >= 0; --i) {
      double* xi = x + static_cast<std::size_t>(i) * ld;
      const int kmax = std::min(n_ - 1, i + bw_);
      for (int k = i + 1; k <= kmax; ++k) {
        const double l = lower(k, i);
        const double* xk = x + static_cast<std::size_t>(k) * ld;
        for (int c = 0; c < m; ++c) xi[c] -= l * xk[c];
      }
      const double inv = 1.0 / lower(i, i);
      for (int c = 0; c < m; ++c) xi[c] *= inv;
    }
  }

 private:
  int n_ = 0;
  int bw_ = 0;
  std::vector<double> a_;
  bool factored_ = false;
};

}  // namespace korap
