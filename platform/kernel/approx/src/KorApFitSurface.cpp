// Two-parameter least-squares fitting: scattered observations (sparse normal
// equations with the thin-plate style fairing energy) and gridded values (the
// separable fast path: a banded solve along v, then one along u).
#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <memory>

#include "KorApBanded.h"
#include "KorApBasisTools.h"
#include "KorApFit.h"
#include "KorApSolve.h"

using korap::all_finite;
using korap::in_range;

namespace {
using EMat = Eigen::MatrixXd;

KorResult fail(const char* where, const char* what) {
  return KorResult::failure(KorString(where) + ": " + what);
}

// Index ranges of free coefficients after keeping boundary rows; false when a
// kept side lies on a periodic direction or the levels are out of range.
bool free_ranges(const KorSbQrt2Spline& s, const int keep[4], int& u0, int& u1, int& v0, int& v1, const char*& why) {
  const int nu = static_cast<int>(s.n_coeff_u()), nv = static_cast<int>(s.n_coeff_v());
  for (int side = 0; side < 4; ++side) {
    if (keep[side] < -1) {
      why = "boundary level below -1";
      return false;
    }
    if (keep[side] >= 0) {
      const KorSbQrtBSpline& b = side < 2 ? s.qrt_bspline_u() : s.qrt_bspline_v();
      if (!b.is_clamped()) {
        why = "boundary rows can only be kept across a clamped basis";
        return false;
      }
    }
  }
  u0 = keep[0] + 1;
  u1 = nu - (keep[1] + 1);
  v0 = keep[2] + 1;
  v1 = nv - (keep[3] + 1);
  u0 = std::min(u0, nu);
  v0 = std::min(v0, nv);
  u1 = std::max(u1, u0);
  v1 = std::max(v1, v0);
  return true;
}

void measure(const KorSbQrt2Spline& spline, const KorApSurfaceData& data, double lambda, bool under,
             KorApFitReport* report) {
  if (!report) return;
  const int dim = spline.dim();
  KorApFitReport rep;
  rep.smoothing_weight = lambda;
  rep.underdetermined = under;
  rep.n_observations = data.observations().size();
  std::vector<double> val(static_cast<std::size_t>(dim));
  double sum2 = 0.0;
  std::size_t n_pos = 0;
  for (std::size_t k = 0; k < data.observations().size(); ++k) {
    const auto& it = data.observations()[k];
    spline.evaluate(it.u, it.v, it.order_u, it.order_v, val.data());
    double d2 = 0.0;
    for (int c = 0; c < dim; ++c) {
      const double d = val[static_cast<std::size_t>(c)] - data.value(it)[c];
      d2 += d * d;
    }
    const double d = std::sqrt(d2);
    if (it.order_u == 0 && it.order_v == 0) {
      sum2 += d2;
      ++n_pos;
      if (d > rep.max_deviation || n_pos == 1) {
        rep.max_deviation = d;
        rep.max_index = k;
        rep.max_param_u = it.u;
        rep.max_param_v = it.v;
      }
    } else {
      rep.max_derivative_deviation = std::max(rep.max_derivative_deviation, d);
    }
  }
  rep.rms_deviation = n_pos ? std::sqrt(sum2 / static_cast<double>(n_pos)) : 0.0;
  *report = rep;
}
}  // namespace

// ---------------------------------------------------------------- scattered

KorResult korap_fit_surface(KorSbQrt2Spline& spline, const KorApSurfaceData& data,
                            const KorApSurfaceFitOptions& options, KorApFitReport* report) {
  const char* where = "korap_fit_surface";
  if (!spline.is_valid()) return fail(where, "invalid spline");
  const int dim = spline.dim();
  if (dim != data.dim()) return fail(where, "the data have another dimension than the spline");
  if (!(options.smoothing >= 0.0) || !std::isfinite(options.smoothing)) return fail(where, "invalid smoothing value");
  if (options.fairing_order < 1 || options.fairing_order > 3) return fail(where, "fairing order outside 1..3");
  const KorSbQrtBSpline& bu = spline.qrt_bspline_u();
  const KorSbQrtBSpline& bv = spline.qrt_bspline_v();
  const int nu = static_cast<int>(bu.n_coeff()), nv = static_cast<int>(bv.n_coeff());
  const int pu = bu.degree(), pv = bv.degree();
  const int n = nu * nv;
  if (n <= 0) return fail(where, "empty basis");
  int u0, u1, v0, v1;
  const char* why = nullptr;
  if (!free_ranges(spline, options.keep_boundary, u0, u1, v0, v1, why)) return fail(where, why);

  std::size_t n_active = 0;
  for (const auto& it : data.observations()) {
    if (!in_range(bu, it.u) || !in_range(bv, it.v)) return fail(where, "observation parameter outside the basis range");
    if (it.order_u < 0 || it.order_v < 0 || it.order_u + it.order_v > 3)
      return fail(where, "derivative order outside 0..3");
    if (!std::isfinite(it.weight) || it.weight < 0.0) return fail(where, "weights must be finite and not negative");
    if (!all_finite(data.value(it), static_cast<std::size_t>(dim))) return fail(where, "non-finite observation value");
    if (it.weight > 0.0) ++n_active;
  }
  if (n_active == 0) return fail(where, "no observation with a positive weight");

  // Free coefficients get compact indices; kept ones keep their values.
  std::vector<int> free_index(static_cast<std::size_t>(n), -1);
  int nf = 0;
  for (int b = 0; b < nv; ++b)
    for (int a = 0; a < nu; ++a)
      if (a >= u0 && a < u1 && b >= v0 && b < v1) free_index[static_cast<std::size_t>(a + b * nu)] = nf++;
  const double* c_old = spline.coeff_data();

  // The normal equations N = sum w B B^T, R = sum w B (y - kept part) of the
  // free coefficients. On clamped bases every observation touches a
  // (pu + 1) x (pv + 1) block of the net, so N is accumulated straight into
  // its stencil: per free coefficient the (2 pu + 1) x (2 pv + 1) neighbours
  // (the free ones are a rectangle, numbered v outer, u inner), and the
  // compressed matrix is read off that in order. A periodic direction wraps
  // around and takes the general product of the observation matrix.
  const bool stencil = !bu.is_periodic() && !bv.is_periodic();
  const int fu = u1 - u0;
  const int su = 2 * pu + 1, sv = 2 * pv + 1, sw_size = su * sv;
  std::vector<double> S(stencil ? static_cast<std::size_t>(nf) * sw_size : 0, 0.0);
  EMat R = EMat::Zero(nf, dim);
  std::vector<korap::Triplet> trip;
  EMat rhs;
  if (!stencil) {
    trip.reserve(n_active * static_cast<std::size_t>((pu + 1) * (pv + 1)));
    rhs.resize(static_cast<Eigen::Index>(n_active), dim);
  }
  std::vector<double> du(static_cast<std::size_t>(4 * (pu + 1))), dv(static_cast<std::size_t>(4 * (pv + 1)));
  std::vector<std::size_t> iu(static_cast<std::size_t>(pu + 1)), iv(static_cast<std::size_t>(pv + 1));
  const std::size_t block = static_cast<std::size_t>((pu + 1) * (pv + 1));
  std::vector<int> lf(block), la(block), lb(block);
  std::vector<double> lval(block), y(static_cast<std::size_t>(dim));
  int row = 0;
  for (const auto& it : data.observations()) {
    if (it.weight == 0.0) continue;
    const double sw = std::sqrt(it.weight);
    bu.eval_basis(it.u, it.order_u, du.data(), iu.data(), KorEvalFromRight);
    bv.eval_basis(it.v, it.order_v, dv.data(), iv.data(), KorEvalFromRight);
    const double* Nu = du.data() + static_cast<std::size_t>(it.order_u) * (pu + 1);
    const double* Nv = dv.data() + static_cast<std::size_t>(it.order_v) * (pv + 1);
    for (int c = 0; c < dim; ++c) y[c] = sw * data.value(it)[c];
    std::size_t m = 0;
    for (int j = 0; j <= pv; ++j)
      for (int i = 0; i <= pu; ++i) {
        const double bval = sw * Nu[i] * Nv[j];
        if (bval == 0.0) continue;
        const std::size_t ci = iu[static_cast<std::size_t>(i)] + iv[static_cast<std::size_t>(j)] * nu;
        const int f = free_index[ci];
        if (f >= 0) {
          lf[m] = f;
          la[m] = static_cast<int>(iu[static_cast<std::size_t>(i)]);
          lb[m] = static_cast<int>(iv[static_cast<std::size_t>(j)]);
          lval[m++] = bval;
          if (!stencil) trip.emplace_back(row, f, bval);
        } else {
          for (int c = 0; c < dim; ++c) y[c] -= bval * c_old[ci * dim + c];
        }
      }
    if (stencil) {
      // The lower half of the block (N is symmetric; rows below each column):
      // a later entry of the block has the larger index.
      for (std::size_t x = 0; x < m; ++x) {
        double* Sx = S.data() + static_cast<std::size_t>(lf[x]) * sw_size + (pv - lb[x]) * su + (pu - la[x]);
        const double vx = lval[x];
        for (int c = 0; c < dim; ++c) R(lf[x], c) += vx * y[c];
        for (std::size_t z = x; z < m; ++z) Sx[lb[z] * su + la[z]] += vx * lval[z];
      }
    } else {
      for (int c = 0; c < dim; ++c) rhs(row, c) = y[c];
    }
    ++row;
  }
  korap::SpMat N(nf, nf);
  if (stencil) {
    // Column f = (a, b): its rows in increasing order are the neighbours by
    // v offset, then u offset, inside the free rectangle.
    const int fv = nf > 0 ? nf / fu : 0;
    N.reserve(Eigen::VectorXi::Constant(nf, sw_size));
    for (int b = 0; b < fv; ++b)
      for (int a = 0; a < fu; ++a) {
        const int col = a + b * fu;
        const double* Sc = S.data() + static_cast<std::size_t>(col) * sw_size;
        for (int db = -pv; db <= pv; ++db) {
          if (b + db < 0 || b + db >= fv) continue;
          for (int da = -pu; da <= pu; ++da) {
            if (a + da < 0 || a + da >= fu) continue;
            const int r = a + da + (b + db) * fu;
            // Rows above the diagonal: the mirrored entry of column r.
            const double value = r >= col ? Sc[(db + pv) * su + (da + pu)]
                                          : S[static_cast<std::size_t>(r) * sw_size + (pv - db) * su + (pu - da)];
            if (value != 0.0) N.insert(r, col) = value;
          }
        }
      }
    N.makeCompressed();
  } else {
    korap::SpMat A(row, nf);
    A.setFromTriplets(trip.begin(), trip.end());
    const korap::SpMat At = A.transpose();
    N = At * A;
    R = At * rhs;
  }

  // Without smoothing the energy only enters when the data leave the system
  // singular: the plain solve first.
  korap::FitSolution sol;
  if (nf > 0 && options.smoothing == 0.0 && korap::solve_plain_sparse(N, R, sol.x)) {
    sol.lambda = 0.0;
    sol.underdetermined = false;
    double* coeff = spline.coeff_data();
    for (int ci = 0; ci < n; ++ci) {
      const int f = free_index[static_cast<std::size_t>(ci)];
      if (f < 0) continue;
      for (int c = 0; c < dim; ++c) coeff[static_cast<std::size_t>(ci) * dim + c] = sol.x(f, c);
    }
    measure(spline, data, sol.lambda, sol.underdetermined, report);
    return KorResult::success();
  }

  // Fairing energy on the free coefficients, and its coupling to the kept ones.
  const korap::SpMat Kfull = korap::tensor_energy(bu, bv, options.fairing_order);
  std::vector<korap::Triplet> ktrip;
  EMat Kc = EMat::Zero(nf, dim);
  bool coupled = false;
  for (int col = 0; col < Kfull.outerSize(); ++col)
    for (korap::SpMat::InnerIterator it(Kfull, col); it; ++it) {
      const int fr = free_index[static_cast<std::size_t>(it.row())];
      const int fc = free_index[static_cast<std::size_t>(it.col())];
      if (fr < 0) continue;
      if (fc >= 0) {
        ktrip.emplace_back(fr, fc, it.value());
      } else {
        coupled = true;
        for (int c = 0; c < dim; ++c) Kc(fr, c) += it.value() * c_old[static_cast<std::size_t>(it.col()) * dim + c];
      }
    }
  korap::SpMat K(nf, nf);
  K.setFromTriplets(ktrip.begin(), ktrip.end());

  if (nf > 0) {
    const KorResult r = korap::solve_faired_sparse(N, R, K, coupled ? Kc : EMat(), options.smoothing, sol);
    if (r.failed()) return fail(where, r.message().c_str());
  }
  double* coeff = spline.coeff_data();
  for (int ci = 0; ci < n; ++ci) {
    const int f = free_index[static_cast<std::size_t>(ci)];
    if (f < 0) continue;
    for (int c = 0; c < dim; ++c) coeff[static_cast<std::size_t>(ci) * dim + c] = sol.x(f, c);
  }
  measure(spline, data, sol.lambda, sol.underdetermined, report);
  return sol.underdetermined ? KorResult::warning("korap_fit_surface: under-determined data, faired")
                             : KorResult::success();
}

// ---------------------------------------------------------------- gridded

namespace {

// One direction of the separable fit: the normal matrix of the grid basis
// restricted to the free coefficient range [f0, f1), faired, factorised.
// Banded for a clamped basis, dense (Eigen LLT) for a periodic one.
class DirectionSolver {
 public:
  KorResult setup(const KorSbQrtBSpline& basis, const KorSbGridBasis& grid, int f0, int f1, double smoothing,
                  int fairing_order) {
    f0_ = f0;
    nf_ = f1 - f0;
    if (nf_ <= 0) return KorResult::success();
    const int p = grid.degree();
    banded_ = !basis.is_periodic();
    const int bw = banded_ ? p : nf_ - 1;
    korap::BandMatrix data(nf_, bw);
    for (std::size_t i = 0; i < grid.size(); ++i) {
      const std::size_t* idx = grid.index(i);
      const double* N = grid.values(i, 0);
      for (int a = 0; a <= p; ++a) {
        const int fa = static_cast<int>(idx[a]) - f0;
        if (fa < 0 || fa >= nf_ || N[a] == 0.0) continue;
        for (int b = 0; b <= a; ++b) {
          const int fb = static_cast<int>(idx[b]) - f0;
          if (fb < 0 || fb >= nf_) continue;
          if (fa == fb)
            data.lower(fa, fa) += N[a] * N[b];
          else
            data.add(fa, fb, N[a] * N[b]);
        }
      }
    }
    korap::BandMatrix energy(nf_, bw);
    const korap::SpMat g = korap::gram_matrix(basis, fairing_order);
    for (int col = 0; col < g.outerSize(); ++col)
      for (korap::SpMat::InnerIterator it(g, col); it; ++it) {
        const int r = static_cast<int>(it.row()) - f0, c = static_cast<int>(it.col()) - f0;
        if (r < 0 || r >= nf_ || c < 0 || c >= nf_ || r < c) continue;
        energy.lower(r, c) += it.value();
      }
    const double trN = data.diagonal_trace(), trK = energy.diagonal_trace();
    lambda_ = (smoothing > 0.0 && trK > 0.0) ? smoothing * trN / trK : 0.0;
    if (factor(data, energy, lambda_)) return KorResult::success();
    underdetermined_ = true;
    if (lambda_ == 0.0 && trK > 0.0 && trN > 0.0) {
      lambda_ = korap::kMinimalFairing * trN / trK;
      if (factor(data, energy, lambda_)) return KorResult::success();
    }
    // Smallest-solution fallback: a ridge of 1e-10 of the largest pivot.
    korap::BandMatrix ridge(nf_, 0);
    for (int i = 0; i < nf_; ++i) ridge.lower(i, i) = 1e-10 * std::max(data.max_diagonal(), 1e-300);
    data.add_scaled(ridge, 1.0);
    if (factor(data, energy, lambda_)) return KorResult::success();
    return KorResult::failure("the grid normal equations cannot be solved");
  }

  // Solves in place for m right-hand sides, row r at x + r * ld.
  void solve(double* x, int m, std::size_t ld) const {
    if (nf_ <= 0) return;
    if (banded_) {
      band_.solve(x, m, ld);
      return;
    }
    Eigen::Map<Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>, 0, Eigen::OuterStride<>> X(
        x, nf_, m, Eigen::OuterStride<>(static_cast<Eigen::Index>(ld)));
    X = llt_.solve(EMat(X));
  }

  int n_free() const { return nf_; }
  int first() const { return f0_; }
  double lambda() const { return lambda_; }
  bool underdetermined() const { return underdetermined_; }

 private:
  bool factor(const korap::BandMatrix& data, const korap::BandMatrix& energy, double lambda) {
    korap::BandMatrix h = data;
    if (lambda > 0.0) h.add_scaled(energy, lambda);
    if (banded_) {
      band_ = h;
      return band_.factor(korap::kPivotTolerance);
    }
    EMat dense = EMat::Zero(nf_, nf_);
    for (int i = 0; i < nf_; ++i)
      for (int j = 0; j <= i; ++j) dense(i, j) = dense(j, i) = h.lower(i, j);
    llt_.compute(dense);
    if (llt_.info() != Eigen::Success) return false;
    const Eigen::VectorXd d = EMat(llt_.matrixL()).diagonal();
    return d.minCoeff() * d.minCoeff() > korap::kPivotTolerance * d.maxCoeff() * d.maxCoeff();
  }

  int f0_ = 0;
  int nf_ = 0;
  bool banded_ = true;
  double lambda_ = 0.0;
  bool underdetermined_ = false;
  korap::BandMatrix band_;
  Eigen::LLT<EMat> llt_;
};

// Scratch of the gridded fit, kept per thread; over kKeepBytes after a fit
// it is given back.
struct GridFitScratch {
  static constexpr std::size_t kKeepBytes = std::size_t{16} << 20;
  KorSbGridBasis gu, gv;
  std::vector<double> T, W, row;
};

GridFitScratch& grid_fit_scratch() {
  thread_local GridFitScratch scratch;
  return scratch;
}

struct GridFitScratchTrim {
  explicit GridFitScratchTrim(GridFitScratch& s) : s_(s) {}
  ~GridFitScratchTrim() {
    if ((s_.T.capacity() + s_.W.capacity() + s_.row.capacity()) * sizeof(double) > GridFitScratch::kKeepBytes)
      s_ = GridFitScratch();
  }
  GridFitScratchTrim(const GridFitScratchTrim&) = delete;
  GridFitScratchTrim& operator=(const GridFitScratchTrim&) = delete;
  GridFitScratch& s_;
};

}  // namespace

KorResult korap_fit_surface_grid(KorSbQrt2Spline& spline, std::size_t n_u, const double* us, std::size_t n_v,
                                 const double* vs, const double* values, const KorApSurfaceFitOptions& options,
                                 KorApFitReport* report) {
  const char* where = "korap_fit_surface_grid";
  if (!spline.is_valid()) return fail(where, "invalid spline");
  if (n_u == 0 || n_v == 0 || !us || !vs || !values) return fail(where, "empty grid");
  if (!(options.smoothing >= 0.0) || !std::isfinite(options.smoothing)) return fail(where, "invalid smoothing value");
  if (options.fairing_order < 1 || options.fairing_order > 3) return fail(where, "fairing order outside 1..3");
  const KorSbQrtBSpline& bu = spline.qrt_bspline_u();
  const KorSbQrtBSpline& bv = spline.qrt_bspline_v();
  const int dim = spline.dim();
  const int nu = static_cast<int>(bu.n_coeff()), nv = static_cast<int>(bv.n_coeff());
  for (std::size_t i = 0; i < n_u; ++i)
    if (!in_range(bu, us[i])) return fail(where, "u parameter outside the basis range");
  for (std::size_t j = 0; j < n_v; ++j)
    if (!in_range(bv, vs[j])) return fail(where, "v parameter outside the basis range");
  const std::size_t n_values = n_u * n_v * static_cast<std::size_t>(dim);
  int u0, u1, v0, v1;
  const char* why = nullptr;
  if (!free_ranges(spline, options.keep_boundary, u0, u1, v0, v1, why)) return fail(where, why);

  // Buffers kept per thread from one fit to the next (callers fit again and
  // again, as refinements do); given back when a fit left them large.
  GridFitScratch& scratch = grid_fit_scratch();
  const GridFitScratchTrim trim(scratch);
  KorSbGridBasis& gu = scratch.gu;
  KorSbGridBasis& gv = scratch.gv;
  if (gu.init(bu, us, n_u, 0).failed() || gv.init(bv, vs, n_v, 0).failed())
    return fail(where, "grid basis could not be built");

  // Values to fit: the grid itself, or, with kept coefficients, the grid minus
  // what they contribute. Without kept coefficients every value reaches the
  // v pass below with a non-zero weight (the basis functions at a parameter
  // sum to one), so a value that is not finite makes its sums not finite and
  // is found there, on a tenth of the data; with kept ones a value may meet
  // only kept coefficients, so all are checked here.
  const bool any_kept = u0 > 0 || u1 < nu || v0 > 0 || v1 < nv;
  std::unique_ptr<double[]> kept_work;
  const double* data = values;
  if (any_kept) {
    if (!all_finite(values, n_values)) return fail(where, "non-finite grid value");
    kept_work.reset(new double[n_values]);
    KorSbQrt2Spline kept(spline);
    double* c = kept.coeff_data();
    for (int b = v0; b < v1; ++b)
      for (int a = u0; a < u1; ++a)
        for (int k = 0; k < dim; ++k)
          c[(static_cast<std::size_t>(a) + static_cast<std::size_t>(b) * nu) * dim + k] = 0.0;
    const KorResult r = kept.evaluate_grid(gu, gv, kept_work.get());
    if (r.failed()) return fail(where, "grid evaluation failed");
    for (std::size_t k = 0; k < n_values; ++k) kept_work[k] = values[k] - kept_work[k];
    data = kept_work.get();
  }

  DirectionSolver sv, su;
  KorResult r = sv.setup(bv, gv, v0, v1, options.smoothing, options.fairing_order);
  if (r.failed()) return fail(where, r.message().c_str());
  r = su.setup(bu, gu, u0, u1, options.smoothing, options.fairing_order);
  if (r.failed()) return fail(where, r.message().c_str());
  const int nfu = su.n_free(), nfv = sv.n_free();

  if (nfu > 0 && nfv > 0) {
    // Along v: T[b] = sum_j Bv(j, b) * row j of the grid (n_u * dim values).
    const std::size_t row_len = n_u * static_cast<std::size_t>(dim);
    std::vector<double>& T = scratch.T;
    T.assign(static_cast<std::size_t>(nfv) * row_len, 0.0);
    const int pv = gv.degree();
    for (std::size_t j = 0; j < n_v; ++j) {
      const std::size_t* idx = gv.index(j);
      const double* N = gv.values(j, 0);
      const double* src = data + j * row_len;
      for (int k = 0; k <= pv; ++k) {
        const int b = static_cast<int>(idx[k]) - v0;
        if (b < 0 || b >= nfv || N[k] == 0.0) continue;
        double* dst = T.data() + static_cast<std::size_t>(b) * row_len;
        const double w = N[k];
        for (std::size_t q = 0; q < row_len; ++q) dst[q] += w * src[q];
      }
    }
    if (!any_kept && !all_finite(T.data(), T.size())) return fail(where, "non-finite grid value");
    sv.solve(T.data(), static_cast<int>(row_len), row_len);

    // Along u: W[a] (nfv * dim values) = sum_i Bu(i, a) * T[.](i).
    const std::size_t wlen = static_cast<std::size_t>(nfv) * dim;
    std::vector<double>& W = scratch.W;
    W.assign(static_cast<std::size_t>(nfu) * wlen, 0.0);
    const int pu = gu.degree();
    for (std::size_t i = 0; i < n_u; ++i) {
      const std::size_t* idx = gu.index(i);
      const double* N = gu.values(i, 0);
      for (int k = 0; k <= pu; ++k) {
        const int a = static_cast<int>(idx[k]) - u0;
        if (a < 0 || a >= nfu || N[k] == 0.0) continue;
        double* dst = W.data() + static_cast<std::size_t>(a) * wlen;
        const double w = N[k];
        const double* src = T.data() + i * dim;
        for (int b = 0; b < nfv; ++b)
          for (int c = 0; c < dim; ++c)
            dst[static_cast<std::size_t>(b) * dim + c] += w * src[static_cast<std::size_t>(b) * row_len + c];
      }
    }
    su.solve(W.data(), static_cast<int>(wlen), wlen);
    if (!all_finite(W.data(), W.size())) return fail(where, "the grid normal equations gave no finite solution");

    double* coeff = spline.coeff_data();
    for (int a = 0; a < nfu; ++a)
      for (int b = 0; b < nfv; ++b)
        for (int c = 0; c < dim; ++c)
          coeff[(static_cast<std::size_t>(a + u0) + static_cast<std::size_t>(b + v0) * nu) * dim + c] =
              W[static_cast<std::size_t>(a) * wlen + static_cast<std::size_t>(b) * dim + c];
  }

  // Measured deviation: the fitted spline evaluated over the whole grid, row
  // by row (the control net contracted with the v basis of the row, then each
  // point of the row from degree_u + 1 of those), against the given values.
  const bool under = su.underdetermined() || sv.underdetermined();
  if (report) {
    KorApFitReport rep;
    rep.smoothing_weight = std::max(su.lambda(), sv.lambda());
    rep.underdetermined = under;
    rep.n_observations = n_u * n_v;
    const double* coeff = spline.coeff_data();
    const std::size_t ncu = static_cast<std::size_t>(nu), rlen = ncu * dim;
    std::vector<double>& row = scratch.row;
    row.resize(rlen);
    const int pu = gu.degree(), pv = gv.degree();
    double sum2 = 0.0, max2 = -1.0;
    for (std::size_t j = 0; j < n_v; ++j) {
      const std::size_t* jdx = gv.index(j);
      const double* Nv = gv.values(j, 0);
      std::fill(row.begin(), row.end(), 0.0);
      for (int k = 0; k <= pv; ++k) {
        const double w = Nv[k];
        if (w == 0.0) continue;
        const double* src = coeff + jdx[k] * rlen;
        for (std::size_t q = 0; q < rlen; ++q) row[q] += w * src[q];
      }
      const double* given = values + j * n_u * dim;
      for (std::size_t i = 0; i < n_u; ++i) {
        const std::size_t* idx = gu.index(i);
        const double* Nu = gu.values(i, 0);
        double d2 = 0.0;
        if (dim == 3 && idx[pu] == idx[0] + static_cast<std::size_t>(pu)) {
          // Points in space on consecutive coefficients (every clamped basis):
          // the three coordinates in one sweep.
          const double* r = row.data() + idx[0] * 3;
          double x0 = 0.0, x1 = 0.0, x2 = 0.0;
          for (int k = 0; k <= pu; ++k) {
            const double n = Nu[k];
            x0 += n * r[3 * k];
            x1 += n * r[3 * k + 1];
            x2 += n * r[3 * k + 2];
          }
          const double* g = given + i * 3;
          const double d0 = x0 - g[0], e1 = x1 - g[1], e2 = x2 - g[2];
          d2 = d0 * d0 + e1 * e1 + e2 * e2;
        } else {
          for (int c = 0; c < dim; ++c) {
            double x = 0.0;
            for (int k = 0; k <= pu; ++k) x += Nu[k] * row[idx[k] * dim + c];
            const double d = x - given[i * dim + c];
            d2 += d * d;
          }
        }
        sum2 += d2;
        if (d2 > max2) {
          max2 = d2;
          rep.max_index = i + j * n_u;
          rep.max_param_u = us[i];
          rep.max_param_v = vs[j];
        }
      }
    }
    rep.max_deviation = std::sqrt(std::max(0.0, max2));
    rep.rms_deviation = std::sqrt(sum2 / static_cast<double>(n_u * n_v));
    *report = rep;
  }
  return under ? KorResult::warning("korap_fit_surface_grid: under-determined data, faired") : KorResult::success();
}
