// Skinning a grid of section points into one B-spline surface.
#include "KorBtSkin.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "KorCgSplineSurface.h"
#include "KorSbQrtBSpline.h"

namespace {
// Interpolation of n points at the uniform parameters i / (n - 1) by a clamped
// spline of degree p over knot-averaged breakpoints (n coefficients, as
// KelCgCrvConvertPolygonToSpline builds it). The collocation matrix is banded
// (p + 1 non-zeros per row) and totally positive, so it is factored once
// without pivoting and then solves every row and column of a grid.
class KorBtUniformInterpolation {
 public:
  // Builds the basis, then the collocation matrix, then its factors in band_. It has to return
  // true before solve or basis is used. One factorization serves any number of point rows, because
  // the matrix depends on n and the degree alone.
  bool set(int n, int degree) {
    n_ = n;
    // n points determine at most degree n - 1, so three points give a parabola even when a cubic
    // is asked for.
    const int p = std::min(degree, n - 1);
    if (n < 2 || p < 1) return false;
    KorArray<double> bps;
    KorArray<int> mults;
    bps.append(0.0);
    mults.append(p + 1);
    // Each inner breakpoint is the mean of p consecutive parameters. For n = 6 and p = 3 they are
    // (1 + 2 + 3) / 15 = 0.4 and (2 + 3 + 4) / 15 = 0.6; with the two ends fourfold that makes 10
    // knots, hence 6 coefficients.
    for (int j = 1; j + p < n; ++j) {
      double s = 0.0;
      for (int i = j; i < j + p; ++i) s += static_cast<double>(i) / (n - 1);
      bps.append(s / p);
      mults.append(1);
    }
    bps.append(1.0);
    mults.append(p + 1);
    basis_ = KorSbQrtBSpline(p, bps, mults);
    if (!basis_.is_valid() || basis_.n_coeff() != static_cast<std::size_t>(n)) return false;
    // Collocation rows: the non-zero basis functions at each parameter.
    std::vector<double> values(static_cast<std::size_t>(p + 1));
    std::vector<std::size_t> index(static_cast<std::size_t>(p + 1));
    std::vector<std::vector<std::pair<int, double>>> rows(static_cast<std::size_t>(n));
    lower_ = upper_ = 0;
    for (int i = 0; i < n; ++i) {
      const double t = i + 1 == n ? 1.0 : static_cast<double>(i) / (n - 1);
      basis_.eval_basis(t, 0, values.data(), index.data(), KorEvalFromRight);
      for (int a = 0; a <= p; ++a) {
        const int j = static_cast<int>(index[static_cast<std::size_t>(a)]);
        // Exact zeros are left out so that they do not widen the band.
        if (values[static_cast<std::size_t>(a)] == 0.0) continue;
        rows[static_cast<std::size_t>(i)].emplace_back(j, values[static_cast<std::size_t>(a)]);
        // The band is measured from the entries, not assumed from the degree. For n = 4 and p = 3,
        // row 1 reaches two columns right and row 2 two columns left, so the width is 5.
        lower_ = std::max(lower_, i - j);
        upper_ = std::max(upper_, j - i);
      }
    }
    width_ = lower_ + upper_ + 1;
    band_.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(width_), 0.0);
    for (int i = 0; i < n; ++i)
      for (const auto& [j, value] : rows[static_cast<std::size_t>(i)]) at(i, j) += value;
    // Elimination without pivoting; the fill stays within the band.
    for (int k = 0; k < n; ++k) {
      const double pivot = at(k, k);
      // Written as a negation so that a NaN pivot is refused as well as a tiny one.
      if (!(std::fabs(pivot) > 1e-12)) return false;
      for (int i = k + 1; i < std::min(n, k + lower_ + 1); ++i) {
        const double l = at(i, k) / pivot;
        // The multiplier takes the place of the entry it eliminates: below the diagonal band_ ends
        // up holding L, whose unit diagonal is implied, and from the diagonal upwards U.
        at(i, k) = l;
        if (l == 0.0) continue;
        for (int j = k + 1; j < std::min(n, k + upper_ + 1); ++j) at(i, j) -= l * at(k, j);
      }
    }
    return true;
  }
  // The reference is good for as long as this object lives; callers keep the interpolation until
  // the surface is set.
  const KorSbQrtBSpline& basis() const { return basis_; }
  // The poles through the n points x[0], x[stride], ...: replaced in place.
  bool solve(Kor3dPoint* x, std::size_t stride) const {
    // Forward substitution with L. The points before i already hold their intermediate values,
    // which is why the work can be done in place.
    for (int i = 0; i < n_; ++i) {
      Kor3dVector v = x[i * stride].vector();
      for (int k = std::max(0, i - lower_); k < i; ++k) v = v - x[k * stride].vector() * at(i, k);
      x[i * stride] = Kor3dPoint(v);
    }
    // Back substitution with U, from the last point down. When a result is not finite the method
    // returns false and leaves x partly overwritten.
    for (int i = n_ - 1; i >= 0; --i) {
      Kor3dVector v = x[i * stride].vector();
      for (int k = i + 1; k < std::min(n_, i + upper_ + 1); ++k) v = v - x[k * stride].vector() * at(i, k);
      x[i * stride] = Kor3dPoint(v / at(i, i));
      if (!std::isfinite(x[i * stride].x()) || !std::isfinite(x[i * stride].y()) || !std::isfinite(x[i * stride].z()))
        return false;
    }
    return true;
  }

 private:
  // Row i starts at i * width_ and its diagonal sits lower_ places further on. With lower_ = 2 and
  // width_ = 5, (3, 2) is entry 15 + 1 = 16. Nothing checks the range: j has to stay within i -
  // lower_ and i + upper_, or a neighbouring row is addressed.
  double& at(int i, int j) { return band_[static_cast<std::size_t>(i) * width_ + (j - i + lower_)]; }
  double at(int i, int j) const { return band_[static_cast<std::size_t>(i) * width_ + (j - i + lower_)]; }
  int n_ = 0, lower_ = 0, upper_ = 0, width_ = 1;
  KorSbQrtBSpline basis_;
  std::vector<double> band_;
};

// Interpolates each column k of across[i][k] over the sections i (cubic, or
// linear for two sections; point i at i / (n - 1)); with weights the columns
// are interpolated in homogeneous coordinates.
KorCgSplineSurface* korbt_skin_columns(const std::vector<std::vector<Kor3dPoint>>& across,
                                       const std::vector<std::vector<double>>* weights,
                                       const KorSbQrtBSpline& basis_v) {
  const int n_u = static_cast<int>(across.size());
  if (n_u < 2) return nullptr;
  // Two sections give degree 1, three give degree 2, four or more give degree 3.
  const int du = n_u == 2 ? 1 : std::min(3, n_u - 1);
  KorBtUniformInterpolation interpolation;
  if (!interpolation.set(n_u, du)) return nullptr;
  const KorSbQrtBSpline& basis_u = interpolation.basis();
  const std::size_t n_k = across[0].size();
  // Homogeneous points (and weights) section-major; each column is interpolated in place.
  std::vector<Kor3dPoint> grid(static_cast<std::size_t>(n_u) * n_k), grid_w(weights ? grid.size() : 0);
  for (int i = 0; i < n_u; ++i) {
    // Sections of unequal length are refused, since column k must exist in each of them.
    if (across[i].size() != n_k || (weights && (*weights)[i].size() != n_k)) return nullptr;
    for (std::size_t k = 0; k < n_k; ++k) {
      const double w = weights ? (*weights)[i][k] : 1.0;
      grid[i * n_k + k] = Kor3dPoint(across[i][k].vector() * w);
      // Weights travel as the x of a point, so that the same solve serves them.
      if (weights) grid_w[i * n_k + k] = Kor3dPoint(w, 0.0, 0.0);
    }
  }
  std::vector<std::vector<Kor3dPoint>> net(n_k);
  std::vector<std::vector<double>> net_w(weights ? n_k : 0);
  for (std::size_t k = 0; k < n_k; ++k) {
    // Column k starts at entry k and steps by n_k, one section at a time.
    if (!interpolation.solve(grid.data() + k, n_k)) return nullptr;
    for (int i = 0; i < n_u; ++i) net[k].push_back(grid[i * n_k + k]);
    if (weights) {
      if (!interpolation.solve(grid_w.data() + k, n_k)) return nullptr;
      for (int i = 0; i < n_u; ++i) {
        const double w = grid_w[i * n_k + k].x();
        // Positive weights can still yield a pole weight of zero or less. Weights 1, 0.3, 1 on
        // three sections give the middle one 2 * 0.3 - 1 = -0.4, and the division below would be
        // meaningless.
        if (!(w > 0.0)) return nullptr;
        net_w[k].push_back(w);
        net[k][i] = Kor3dPoint(net[k][i].vector() / w);
      }
    }
  }
  KorArray<Kor3dPoint> points;  // u fastest
  KorArray<double> point_weights;
  for (std::size_t k = 0; k < n_k; ++k) {
    for (const Kor3dPoint& p : net[k]) points.append(p);
    if (weights)
      for (double w : net_w[k]) point_weights.append(w);
  }
  auto* surface = new KorCgSplineSurface();
  if (surface->set(basis_u, basis_v, points, weights ? &point_weights : nullptr, true).failed()) {
    delete surface;
    return nullptr;
  }
  return surface;
}
}  // namespace

KorCgSplineSurface* korbt_skin(const std::vector<Kor3dPoint>& q, int n_u, int n_v) {
  // The product is formed in std::size_t so that large counts do not overflow int.
  if (n_u < 2 || n_v < 2 || q.size() != static_cast<std::size_t>(n_u) * static_cast<std::size_t>(n_v)) return nullptr;
  for (const Kor3dPoint& p : q)
    if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(p.z())) return nullptr;
  KorBtUniformInterpolation interpolation;
  // The sections share one set of parameters, so a single factorization, and a single basis in v,
  // does for them all.
  if (!interpolation.set(n_v, 3)) return nullptr;
  std::vector<std::vector<Kor3dPoint>> across(n_u);
  for (int i = 0; i < n_u; ++i) {
    across[i].assign(q.begin() + static_cast<std::ptrdiff_t>(i) * n_v,
                     q.begin() + static_cast<std::ptrdiff_t>(i + 1) * n_v);
    // Turns the section's points into its poles. Interpolating those poles across the sections
    // afterwards reproduces each section curve, and with it the grid points.
    if (!interpolation.solve(across[i].data(), 1)) return nullptr;
  }
  const KorSbQrtBSpline& basis_v = interpolation.basis();
  return korbt_skin_columns(across, nullptr, basis_v);
}

KorCgSplineSurface* korbt_skin_sections(const std::vector<Kor3dPoint>& poles, const std::vector<double>* weights,
                                        int n_u, const KorSbQrtBSpline& basis_v) {
  if (n_u < 2 || !basis_v.is_valid()) return nullptr;
  const std::size_t n_k = basis_v.n_coeff();
  // The poles are expected undivided by and not multiplied with their weights, since
  // korbt_skin_columns does the multiplication itself.
  if (poles.size() != n_k * static_cast<std::size_t>(n_u) || (weights && weights->size() != poles.size()))
    return nullptr;
  std::vector<std::vector<Kor3dPoint>> across(n_u);
  std::vector<std::vector<double>> across_w(weights ? n_u : 0);
  for (int i = 0; i < n_u; ++i) {
    across[i].assign(poles.begin() + i * n_k, poles.begin() + (i + 1) * n_k);
    if (weights) across_w[i].assign(weights->begin() + i * n_k, weights->begin() + (i + 1) * n_k);
  }
  return korbt_skin_columns(across, weights ? &across_w : nullptr, basis_v);
}
