// Faired least squares on a spline's own basis and the sampled deviation of
// two functions (see KorGtFairing.h).
#include "KorGtFairing.h"

#include <algorithm>
#include <cmath>

#include "KorSb.h"

namespace korgt_fair {
namespace {
using Triplet = Eigen::Triplet<double, int>;

// Multiplies before dividing, so each intermediate value is itself a binomial coefficient and the
// division leaves no remainder. For n = 4, i = 2 the steps are 1 * 3 / 1 = 3 and 3 * 4 / 2 = 6; i
// = 0 gives 1.
double binomial(int n, int i) {
  double r = 1.0;
  for (int k = 1; k <= i; ++k) r = r * (n - i + k) / k;
  return r;
}

// Diagonal entries that are not stored count as zero, so an empty matrix has trace 0. Callers test
// for that before dividing by it.
double trace(const SpMat& m) {
  double t = 0.0;
  for (int k = 0; k < m.outerSize(); ++k)
    for (SpMat::InnerIterator it(m, k); it; ++it)
      if (it.row() == it.col()) t += it.value();
  return t;
}

bool finite(const double* v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// Solves (N + lambda K) c = R for the free coefficients, the others kept at
// their current values `c` (n x 3, row i = coefficient i).
KorResult solve(const SpMat& N, const Eigen::MatrixXd& R, const SpMat& K, double smoothing,
                const std::vector<char>& fixed, Eigen::MatrixXd& c) {
  const int n = static_cast<int>(N.rows());
  const double trK = K.nonZeros() ? trace(K) : 0.0;
  // The ratio of traces brings the energy to the size of the data term, so smoothing is a relative
  // weight. With trace(N) = 2, trK = 4 and smoothing 0.1, lambda is 0.05. Without energy or
  // smoothing the plain least squares fit remains.
  const double lambda = (smoothing > 0.0 && trK > 0.0) ? smoothing * trace(N) / trK : 0.0;
  SpMat A = N;
  if (lambda > 0.0) A += lambda * K;

  // Maps each coefficient to its unknown, or -1 when it is kept: fixed flags 1, 0, 0, 1 give -1,
  // 0, 1, -1.
  std::vector<int> index(n, -1);
  int nf = 0;
  for (int i = 0; i < n; ++i)
    if (!fixed[i]) index[i] = nf++;
  // With all coefficients kept there is nothing to solve, and c stays as it is.
  if (nf == 0) return KorResult::success();

  std::vector<Triplet> ff;
  Eigen::MatrixXd rhs(nf, 3);
  for (int i = 0; i < n; ++i)
    if (index[i] >= 0) rhs.row(index[i]) = R.row(i);
  // Rows of kept coefficients are dropped. In a free row, an entry whose column is kept is a known
  // amount and moves to the right-hand side with the current value of c; the rest forms the
  // reduced matrix.
  for (int k = 0; k < A.outerSize(); ++k)
    for (SpMat::InnerIterator it(A, k); it; ++it) {
      const int r = index[it.row()];
      if (r < 0) continue;
      const int col = index[it.col()];
      if (col >= 0)
        ff.emplace_back(r, col, it.value());
      else
        rhs.row(r) -= it.value() * c.row(it.col());
    }
  SpMat Aff(nf, nf);
  Aff.setFromTriplets(ff.begin(), ff.end());
  Eigen::SimplicialLDLT<SpMat> ldlt(Aff);
  if (ldlt.info() != Eigen::Success) return KorResult::failure("fairing: the fit's normal matrix is singular");
  const Eigen::MatrixXd x = ldlt.solve(rhs);
  if (ldlt.info() != Eigen::Success || !x.allFinite())
    return KorResult::failure("fairing: the fit's normal matrix is singular");
  // A rank-deficient matrix factorises but leaves a zero pivot: check it.
  const Eigen::VectorXd d = ldlt.vectorD();
  const double dmax = d.cwiseAbs().maxCoeff();
  // The comparison is negated so that a NaN pivot fails as well as a zero, negative or relatively
  // tiny one.
  if (!(d.minCoeff() > 1e-13 * dmax)) return KorResult::failure("fairing: the fit's normal matrix is singular");
  // The free rows of c are written only after these checks, so a failed solve leaves the
  // coefficients unchanged.
  for (int i = 0; i < n; ++i)
    if (index[i] >= 0) c.row(i) = x.row(index[i]);
  return KorResult::success();
}

// The tensor-product energy of order k with the direction weights.
SpMat tensor_energy(const KorSbQrtBSpline& bu, const KorSbQrtBSpline& bv, int k, double wu, double wv) {
  const int nu = static_cast<int>(bu.n_coeff()), nv = static_cast<int>(bv.n_coeff());
  SpMat K(nu * nv, nu * nv);
  // Terms that differentiate in both directions get the geometric mean of the two weights: 4 and 1
  // give 2. Negative weights count as zero, which keeps the root real.
  const double mixed = std::sqrt(std::max(0.0, wu) * std::max(0.0, wv));
  for (int i = 0; i <= k; ++i) {
    // Here i is the derivative order in u and k - i the order in v. For k = 2 the factors are wv,
    // 2 * mixed and wu; for k = 0 the single term takes wu.
    const double w = i == k ? wu : (i == 0 ? wv : mixed);
    if (!(w > 0.0)) continue;
    // The v matrix is the outer factor, so row a + b * nu of the product belongs to coefficient a
    // in u and b in v, the numbering used for the net.
    K += (binomial(k, i) * w) * kron(gram(bv, k - i), gram(bu, i));
  }
  return K;
}

// Divides each order's energy by its trace before adding it. Otherwise the higher derivatives,
// whose size depends strongly on the parameter range, could drown the lower ones. An order whose
// energy vanishes has trace 0 and is left out.
SpMat surface_energy(const KorSbQrtBSpline& bu, const KorSbQrtBSpline& bv, const Energy& energy) {
  const int n = static_cast<int>(bu.n_coeff() * bv.n_coeff());
  SpMat K(n, n);
  for (int k : energy.orders) {
    SpMat Kk = tensor_energy(bu, bv, k, energy.weight_u, energy.weight_v);
    const double t = trace(Kk);
    if (t > 0.0) K += Kk / t;
  }
  return K;
}

// Normalises each order as surface_energy does. An empty list of orders gives an empty matrix, for
// which solve() sets lambda to 0.
SpMat curve_energy(const KorSbQrtBSpline& b, const Energy& energy) {
  const int n = static_cast<int>(b.n_coeff());
  SpMat K(n, n);
  for (int k : energy.orders) {
    SpMat Kk = gram(b, k);
    const double t = trace(Kk);
    if (t > 0.0) K += Kk / t;
  }
  return K;
}

// A level L on a side keeps the rows 0 to L counted from that side, and a negative level keeps
// none. With nu = 6, level[0] = 1 and level[1] = 0 the kept columns are 0, 1 and 5. A periodic
// direction has no boundary rows to count from, so a level there is refused.
KorResult surface_fixed(const KorSbQrt2Spline& s, const Keep& keep, std::vector<char>& fixed) {
  const int nu = static_cast<int>(s.n_coeff_u()), nv = static_cast<int>(s.n_coeff_v());
  if (((keep.level[0] >= 0 || keep.level[1] >= 0) && s.qrt_bspline_u().is_periodic()) ||
      ((keep.level[2] >= 0 || keep.level[3] >= 0) && s.qrt_bspline_v().is_periodic()))
    return KorResult::failure("fairing: boundary conditions on a periodic direction");
  fixed.assign(static_cast<std::size_t>(nu) * nv, 0);
  for (int b = 0; b < nv; ++b)
    for (int a = 0; a < nu; ++a) {
      const bool f =
          a <= keep.level[0] || nu - 1 - a <= keep.level[1] || b <= keep.level[2] || nv - 1 - b <= keep.level[3];
      fixed[a + b * nu] = f ? 1 : 0;
    }
  return KorResult::success();
}

// A symmetric banded matrix: row i keeps the entries of columns i - bw .. i
// (the lower band), so that its LDL^T factor stays in the same storage and
// work grows with n bw^2, not with a general sparse factor's fill.
struct BandMatrix {
  int n = 0, bw = 0;
  std::vector<double> a;  // n * (bw + 1); entry (i, j), j <= i, at i * (bw + 1) + bw - (i - j)
  std::vector<double> d;  // the pivots after factor()
  // The zero fill matters: entries inside the band that the caller does not set must read as zero
  // in factor().
  void reset(int size, int band) {
    n = size;
    bw = band;
    a.assign(static_cast<std::size_t>(n) * (bw + 1), 0.0);
  }
  // Valid only for i - bw <= j <= i; a column above the diagonal or left of the band would land in
  // another row's storage. With bw = 2, entry (5, 4) lies at 5 * 3 + 2 - 1 = 16.
  double& at(int i, int j) { return a[static_cast<std::size_t>(i) * (bw + 1) + bw - (i - j)]; }
  // In place L D L^T (unit L below the diagonal, D in d); false for a zero,
  // negative or non-finite pivot, or one below 1e-13 of the largest (a
  // rank-deficient normal matrix).
  bool factor() {
    d.assign(n, 0.0);
    // Keeps the current row's entries of L times their pivots, at t[j - lo]. The inner sums need
    // exactly these products, so they are not formed again.
    std::vector<double> t(bw + 1);
    double dmax = 0.0;
    for (int i = 0; i < n; ++i) {
      const int lo = std::max(0, i - bw);
      // The shift lets the row be indexed by its real column number; only columns from lo to i may
      // be read through it.
      double* Li = a.data() + static_cast<std::size_t>(i) * (bw + 1) + bw - i;  // Li[j] = entry (i, j)
      for (int j = lo; j < i; ++j) {
        const double* Lj = a.data() + static_cast<std::size_t>(j) * (bw + 1) + bw - j;
        double s = Li[j];
        for (int k = std::max(lo, j - bw); k < j; ++k) s -= t[k - lo] * Lj[k];
        t[j - lo] = s;
        Li[j] = s / d[j];
      }
      // The pivot is what remains of the diagonal after the earlier columns. For the matrix 4, 2 /
      // 2, 3 the first pivot is 4, L(1, 0) is 0.5 and the second pivot is 3 - 2 * 0.5 = 2.
      double s = Li[i];
      for (int k = lo; k < i; ++k) s -= t[k - lo] * Li[k];
      if (!(s > 0.0) || !std::isfinite(s)) return false;
      d[i] = s;
      Li[i] = 1.0;
      dmax = std::max(dmax, s);
    }
    // The relative test needs a second pass because the largest pivot is known only when all rows
    // are done.
    for (int i = 0; i < n; ++i)
      if (!(d[i] > 1e-13 * dmax)) return false;
    return true;
  }
  // Solves in place for `cols` right-hand sides x (n x cols, row-major).
  void solve(double* x, int cols) const {
    // Needs a successful factor() before it, since it reads L from a and the pivots from d. Rows
    // go upwards here because row i uses the finished values of the rows above it.
    for (int i = 0; i < n; ++i) {
      const double* Li = a.data() + static_cast<std::size_t>(i) * (bw + 1) + bw - i;
      for (int k = std::max(0, i - bw); k < i; ++k)
        for (int c = 0; c < cols; ++c) x[i * cols + c] -= Li[k] * x[k * cols + c];
    }
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < cols; ++c) x[i * cols + c] /= d[i];
    // L is stored by rows, so the transposed system is solved by spreading: once x[i] is final its
    // share is taken off the earlier rows. Going downwards ensures all later rows have already
    // contributed to row i.
    for (int i = n - 1; i >= 0; --i) {
      const double* Li = a.data() + static_cast<std::size_t>(i) * (bw + 1) + bw - i;
      for (int k = std::max(0, i - bw); k < i; ++k)
        for (int c = 0; c < cols; ++c) x[k * cols + c] -= Li[k] * x[i * cols + c];
    }
  }
};

// The Gram matrix of order k of a clamped basis in band form: n rows of
// 2p + 1 entries, (i, j) at i * (2p + 1) + p + j - i.
std::vector<double> gram_band(const KorSbQrtBSpline& basis, int k) {
  const int n = static_cast<int>(basis.n_coeff());
  const int p = basis.degree();
  std::vector<double> g(static_cast<std::size_t>(n) * (2 * p + 1), 0.0);
  // An order above the degree has a zero derivative, so the zero matrix is the right answer and
  // not an error. The test also keeps k within the fixed-size ders array.
  if (!basis.is_valid() || k > p || k < 0) return g;
  const double *nodes, *weights;
  // With p + 1 nodes the rule is exact up to degree 2p + 1, and products of two basis functions
  // reach at most 2p. This holds only inside one polynomial piece, hence the sum span by span.
  korsb_gauss_legendre(p + 1, nodes, weights);
  double ders[(KORSB_MAX_DEGREE + 1) * (KORSB_MAX_DEGREE + 1)];
  std::size_t idx[KORSB_MAX_DEGREE + 1];
  for (std::size_t s = 0; s + 1 < basis.n_bp(); ++s) {
    const double a = basis.bp_val(s), b = basis.bp_val(s + 1);
    // Spans without length contribute nothing to the integral.
    if (!(b > a)) continue;
    for (int q = 0; q <= p; ++q) {
      const double x = 0.5 * (a + b) + 0.5 * (b - a) * nodes[q];
      const double w = 0.5 * (b - a) * weights[q];
      basis.eval_basis(x, k, ders, idx);
      const double* dk = ders + static_cast<std::size_t>(k) * (p + 1);
      // Functions that share a span are at most p indices apart on a clamped basis, so the column
      // offset stays within the row's 2p + 1 slots. With p = 2, entry (4, 5) lies at 4 * 5 + 2 + 1
      // = 23. Indices that wrap around would break this.
      for (int i = 0; i <= p; ++i)
        for (int j = 0; j <= p; ++j) g[idx[i] * (2 * p + 1) + p + idx[j] - idx[i]] += w * dk[i] * dk[j];
    }
  }
  return g;
}

// The diagonal sits in the middle slot p of each row of 2p + 1 entries.
double band_trace(const std::vector<double>& g, int n, int p) {
  double t = 0.0;
  for (int i = 0; i < n; ++i) t += g[static_cast<std::size_t>(i) * (2 * p + 1) + p];
  return t;
}

// The faired surface fit on clamped bases whose data matrix is the tensor
// product of the mass matrices (the spline's own dense samples): the
// normal matrix N + lambda K assembled per entry from the one-dimensional
// Gram matrices into a band over the free coefficients (a rectangle of the
// net: kept rows are whole boundary rows), ordered along the shorter side.
KorResult fair_surface_self_banded(KorSbQrt2Spline& spline, const Energy& energy, double smoothing, const Keep& keep) {
  const KorSbQrtBSpline& bu = spline.qrt_bspline_u();
  const KorSbQrtBSpline& bv = spline.qrt_bspline_v();
  const int nu = static_cast<int>(bu.n_coeff()), nv = static_cast<int>(bv.n_coeff());
  const int pu = bu.degree(), pv = bv.degree();
  const int wu = 2 * pu + 1, wv = 2 * pv + 1;
  // One term of the normal matrix: coefficient * Gv(order_v) (x) Gu(order_u).
  struct Term {
    double c;
    const double* gu;
    const double* gv;
  };
  // One matrix per derivative order, computed on first use. The outer vectors get their final size
  // here and a filled matrix is not resized, so the raw pointers kept in the terms stay valid for
  // the whole function.
  std::vector<std::vector<double>> grams_u(pu + 1), grams_v(pv + 1);
  auto gu_of = [&](int k) -> const std::vector<double>& {
    if (grams_u[k].empty()) grams_u[k] = gram_band(bu, k);
    return grams_u[k];
  };
  auto gv_of = [&](int k) -> const std::vector<double>& {
    if (grams_v[k].empty()) grams_v[k] = gram_band(bv, k);
    return grams_v[k];
  };
  const std::vector<double>& Mu = gu_of(0);
  const std::vector<double>& Mv = gv_of(0);
  std::vector<Term> terms;
  // The first term is the data matrix itself, the product of the two mass matrices; scaled energy
  // terms may follow it.
  terms.push_back({1.0, Mu.data(), Mv.data()});
  // The energy terms, each order scaled to unit trace (trace of a tensor
  // product: the product of the traces).
  std::vector<Term> energy_terms;
  double trK = 0.0;
  const double mixed = std::sqrt(std::max(0.0, energy.weight_u) * std::max(0.0, energy.weight_v));
  for (int k : energy.orders) {
    std::vector<Term> order_terms;
    double t = 0.0;
    for (int i = 0; i <= k; ++i) {
      const double w = i == k ? energy.weight_u : (i == 0 ? energy.weight_v : mixed);
      // Orders above a degree would add nothing and would also index past the end of grams_u or
      // grams_v.
      if (!(w > 0.0) || i > pu || k - i > pv) continue;
      const std::vector<double>& a = gu_of(i);
      const std::vector<double>& b = gv_of(k - i);
      const double c = binomial(k, i) * w;
      order_terms.push_back({c, a.data(), b.data()});
      t += c * band_trace(a, nu, pu) * band_trace(b, nv, pv);
    }
    if (!(t > 0.0)) continue;
    // Normalisation has to wait until the whole order is summed, because t covers all its mixed
    // terms.
    for (Term& term : order_terms) term.c /= t;
    energy_terms.insert(energy_terms.end(), order_terms.begin(), order_terms.end());
    // Each normalised order has trace 1, so the trace of the energy is the number of orders that
    // contributed. With two of them and smoothing 0.1, lambda is 0.05 * trN.
    trK += 1.0;
  }
  const double trN = band_trace(Mu, nu, pu) * band_trace(Mv, nv, pv);
  const double lambda = (smoothing > 0.0 && trK > 0.0) ? smoothing * trN / trK : 0.0;
  if (lambda > 0.0)
    for (Term term : energy_terms) {
      term.c *= lambda;
      terms.push_back(term);
    }

  // The free rectangle [a0, a1] x [b0, b1] of the net.
  const int a0 = keep.level[0] + 1, a1 = nu - 2 - keep.level[1];
  const int b0 = keep.level[2] + 1, b1 = nv - 2 - keep.level[3];
  // The kept rows cover the whole net, so the spline stays as it is.
  if (a1 < a0 || b1 < b0) return KorResult::success();
  const int fu = a1 - a0 + 1, fv = b1 - b0 + 1, nf = fu * fv;
  // Two coupled unknowns are at most pu apart in u and pv in v, which fixes the half bandwidth for
  // each ordering. For bicubic bases with fu = 10 and fv = 50 it is 33 with u running fast and 153
  // with v, so u is chosen.
  const bool u_fast = pv * fu + pu <= pu * fv + pv;
  auto unknown = [&](int a, int b) { return u_fast ? (a - a0) + (b - b0) * fu : (b - b0) + (a - a0) * fv; };
  BandMatrix A;
  A.reset(nf, u_fast ? pv * fu + pu : pu * fv + pv);
  std::vector<double> x(static_cast<std::size_t>(nf) * 3, 0.0);
  // These are the spline's live coefficients. Both the data and the kept values are read from
  // them, so nothing may be written back before the assembly is complete.
  const double* c = spline.coeff_data();
  for (int b = b0; b <= b1; ++b)
    for (int a = a0; a <= a1; ++a) {
      const int r = unknown(a, b);
      double rhs[3] = {0.0, 0.0, 0.0};
      // Basis functions more than a degree apart share no span, so only neighbours within pu and
      // pv have a non-zero entry.
      for (int bb = std::max(0, b - pv); bb <= std::min(nv - 1, b + pv); ++bb)
        for (int aa = std::max(0, a - pu); aa <= std::min(nu - 1, a + pu); ++aa) {
          const std::size_t iu = static_cast<std::size_t>(a) * wu + pu + aa - a;
          const std::size_t iv = static_cast<std::size_t>(b) * wv + pv + bb - b;
          const double mass = Mu[iu] * Mv[iv];
          const double* cc = c + 3 * (aa + static_cast<std::size_t>(bb) * nu);
          // The data: the spline's own samples, R = N c.
          for (int q = 0; q < 3; ++q) rhs[q] += mass * cc[q];
          const bool free = aa >= a0 && aa <= a1 && bb >= b0 && bb <= b1;
          double value = 0.0;
          // The full entry is a sum of products of two one-dimensional values, so the
          // two-dimensional energy matrices need not be built.
          for (const Term& term : terms) value += term.c * term.gu[iu] * term.gv[iv];
          if (free) {
            const int col = unknown(aa, bb);
            // The band stores the lower triangle only; the mirrored entry is met again when the
            // other unknown is the row.
            if (col <= r) A.at(r, col) = value;
          } else {
            // A kept neighbour is known, so its share, energy included, goes to the right-hand
            // side.
            for (int q = 0; q < 3; ++q) rhs[q] -= value * cc[q];
          }
        }
      for (int q = 0; q < 3; ++q) x[3 * static_cast<std::size_t>(r) + q] = rhs[q];
    }
  if (!A.factor()) return KorResult::failure("fairing: the fit's normal matrix is singular");
  A.solve(x.data(), 3);
  for (double value : x)
    if (!std::isfinite(value)) return KorResult::failure("fairing: the fit's normal matrix is singular");
  // The write back comes after the last check, so a failure above leaves the spline unchanged.
  double* out = spline.coeff_data();
  for (int b = b0; b <= b1; ++b)
    for (int a = a0; a <= a1; ++a)
      std::copy_n(x.data() + 3 * static_cast<std::size_t>(unknown(a, b)), 3,
                  out + 3 * (a + static_cast<std::size_t>(b) * nu));
  return KorResult::success();
}

// Expects at least 3n values, stored as x, y, z per coefficient, and copies them to one row each,
// the form solve() works on.
Eigen::MatrixXd coefficients(const std::vector<double>& c, int n) {
  Eigen::MatrixXd m(n, 3);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) m(i, k) = c[static_cast<std::size_t>(i) * 3 + k];
  return m;
}

// Writes the layout that coefficients() reads; c must have room for three doubles per row of m.
void store(const Eigen::MatrixXd& m, double* c) {
  for (int i = 0; i < m.rows(); ++i)
    for (int k = 0; k < 3; ++k) c[static_cast<std::size_t>(i) * 3 + k] = m(i, k);
}
}  // namespace

// Gives the integrals of products of k-th derivatives of the basis functions, as gram_band does,
// but places them by index. It therefore also serves periodic bases, whose indices may wrap out of
// a band.
SpMat gram(const KorSbQrtBSpline& basis, int k) {
  const int n = static_cast<int>(basis.n_coeff());
  const int p = basis.degree();
  SpMat g(n, n);
  // A sparse matrix without entries means zero energy; its trace of 0 makes the energy sums skip
  // the order.
  if (!basis.is_valid() || k > p || k < 0) return g;
  const double *nodes, *weights;
  korsb_gauss_legendre(p + 1, nodes, weights);
  std::vector<double> ders(static_cast<std::size_t>(k + 1) * (p + 1));
  std::vector<std::size_t> idx(p + 1);
  std::vector<Triplet> t;
  for (std::size_t s = 0; s + 1 < basis.n_bp(); ++s) {
    const double a = basis.bp_val(s), b = basis.bp_val(s + 1);
    if (!(b > a)) continue;
    for (int q = 0; q <= p; ++q) {
      const double x = 0.5 * (a + b) + 0.5 * (b - a) * nodes[q];
      const double w = 0.5 * (b - a) * weights[q];
      basis.eval_basis(x, k, ders.data(), idx.data());
      // eval_basis fills one row of p + 1 values for each derivative from 0 to k; only the last
      // row is integrated.
      const double* d = ders.data() + static_cast<std::size_t>(k) * (p + 1);
      for (int i = 0; i <= p; ++i)
        for (int j = 0; j <= p; ++j)
          t.emplace_back(static_cast<int>(idx[i]), static_cast<int>(idx[j]), w * d[i] * d[j]);
    }
  }
  // Functions that overlap on several spans produce several triplets for one position, and
  // setFromTriplets adds them up.
  g.setFromTriplets(t.begin(), t.end());
  return g;
}

// The second factor's index runs fast: row 2 of a and row 1 of a three-row b give row 2 * 3 + 1 =
// 7. The result holds one entry for each pair of stored entries.
SpMat kron(const SpMat& a, const SpMat& b) {
  SpMat r(a.rows() * b.rows(), a.cols() * b.cols());
  std::vector<Triplet> t;
  t.reserve(static_cast<std::size_t>(a.nonZeros()) * b.nonZeros());
  for (int ka = 0; ka < a.outerSize(); ++ka)
    for (SpMat::InnerIterator ia(a, ka); ia; ++ia)
      for (int kb = 0; kb < b.outerSize(); ++kb)
        for (SpMat::InnerIterator ib(b, kb); ib; ++ib)
          t.emplace_back(static_cast<int>(ia.row() * b.rows() + ib.row()),
                         static_cast<int>(ia.col() * b.cols() + ib.col()), ia.value() * ib.value());
  r.setFromTriplets(t.begin(), t.end());
  return r;
}

// Maps the Gauss-Legendre rule from [-1, 1] onto each span of positive length, so the weights add
// up to the length of the basis's range. On the span [2, 4] a node at 0 becomes parameter 3 and
// its weight is multiplied by 1.
void span_samples(const KorSbQrtBSpline& basis, int per_span, std::vector<double>& params,
                  std::vector<double>& weights) {
  params.clear();
  weights.clear();
  const double *nodes, *w;
  korsb_gauss_legendre(per_span, nodes, w);
  for (std::size_t s = 0; s + 1 < basis.n_bp(); ++s) {
    const double a = basis.bp_val(s), b = basis.bp_val(s + 1);
    if (!(b > a)) continue;
    for (int q = 0; q < per_span; ++q) {
      params.push_back(0.5 * (a + b) + 0.5 * (b - a) * nodes[q]);
      weights.push_back(0.5 * (b - a) * w[q]);
    }
  }
}

// Takes degree + 2 nodes per span, one more than the products of basis functions need for exact
// integrals. Points are stored with u running fastest, and each weight is the product of the two
// directions' weights, so a sum over them approximates an integral over the domain.
void self_samples(const KorSbQrt2Spline& spline, SurfaceSamples& samples) {
  std::vector<double> us, wu, vs, wv;
  span_samples(spline.qrt_bspline_u(), spline.degree_u() + 2, us, wu);
  span_samples(spline.qrt_bspline_v(), spline.degree_v() + 2, vs, wv);
  // Clears whatever the caller's structure held, since the loop only appends.
  samples = SurfaceSamples();
  double p[3];
  for (std::size_t j = 0; j < vs.size(); ++j)
    for (std::size_t i = 0; i < us.size(); ++i) {
      spline.evaluate(us[i], vs[j], p);
      samples.u.push_back(us[i]);
      samples.v.push_back(vs[j]);
      samples.w.push_back(wu[i] * wv[j]);
      samples.values.insert(samples.values.end(), p, p + 3);
    }
}

// The curve counterpart, again with degree + 2 nodes per span and with any previous samples
// discarded.
void self_samples(const KorSbQrt1Spline& spline, CurveSamples& samples) {
  std::vector<double> ts, ws;
  span_samples(spline.qrt_bspline(), spline.degree() + 2, ts, ws);
  samples = CurveSamples();
  double p[3];
  for (std::size_t i = 0; i < ts.size(); ++i) {
    spline.evaluate(ts[i], 0, p);
    samples.t.push_back(ts[i]);
    samples.w.push_back(ws[i]);
    samples.values.insert(samples.values.end(), p, p + 3);
  }
}

KorResult fair_surface(KorSbQrt2Spline& spline, const SurfaceSamples& samples, const Energy& energy, double smoothing,
                       const Keep& keep) {
  // The steps are checks, then the normal matrix and right-hand side from the samples, then
  // solve() for the free coefficients. The spline is written only at the very end, so on a failure
  // it keeps its shape.
  if (!spline.is_valid() || spline.dim() != 3) return KorResult::failure("fairing: no polynomial surface to fit");
  if (samples.values.size() != samples.u.size() * 3 || samples.u.size() != samples.v.size() ||
      samples.w.size() != samples.u.size() || samples.u.empty())
    return KorResult::failure("fairing: inconsistent samples");
  if (!finite(samples.values.data(), samples.values.size()) || !finite(samples.u.data(), samples.u.size()) ||
      !finite(samples.v.data(), samples.v.size()))
    return KorResult::failure("fairing: non-finite samples");
  std::vector<char> fixed;
  KorResult r = surface_fixed(spline, keep, fixed);
  if (r.failed()) return r;
  const KorSbQrtBSpline& bu = spline.qrt_bspline_u();
  const KorSbQrtBSpline& bv = spline.qrt_bspline_v();
  const int nu = static_cast<int>(bu.n_coeff()), nv = static_cast<int>(bv.n_coeff());
  const int n = nu * nv, pu = bu.degree(), pv = bv.degree();
  std::vector<double> Nu(pu + 1), Nv(pv + 1);
  std::vector<std::size_t> iu(pu + 1), iv(pv + 1);
  std::vector<Triplet> t;
  // Each sample touches (pu + 1) * (pv + 1) coefficients and couples all pairs of them: 16
  // coefficients and 256 triplets for a bicubic surface.
  t.reserve(samples.u.size() * (pu + 1) * (pv + 1) * (pu + 1) * (pv + 1));
  Eigen::MatrixXd R = Eigen::MatrixXd::Zero(n, 3);
  std::vector<int> id((pu + 1) * (pv + 1));
  std::vector<double> val((pu + 1) * (pv + 1));
  for (std::size_t s = 0; s < samples.u.size(); ++s) {
    bu.eval_basis(samples.u[s], 0, Nu.data(), iu.data());
    bv.eval_basis(samples.v[s], 0, Nv.data(), iv.data());
    int m = 0;
    for (int b = 0; b <= pv; ++b)
      for (int a = 0; a <= pu; ++a, ++m) {
        // The same numbering a + b * nu as in surface_fixed and kron, so the data matrix, the
        // energy and the fixed flags line up.
        id[m] = static_cast<int>(iu[a] + iv[b] * nu);
        val[m] = Nu[a] * Nv[b];
      }
    const double w = samples.w[s];
    const double* P = samples.values.data() + 3 * s;
    for (int x = 0; x < m; ++x) {
      for (int k = 0; k < 3; ++k) R(id[x], k) += w * val[x] * P[k];
      for (int y = 0; y < m; ++y) t.emplace_back(id[x], id[y], w * val[x] * val[y]);
    }
  }
  SpMat N(n, n);
  N.setFromTriplets(t.begin(), t.end());
  // Starts from the present coefficients because solve() takes the kept ones from here.
  Eigen::MatrixXd c = coefficients(spline.coeffs(), n);
  r = solve(N, R, surface_energy(bu, bv, energy), smoothing, fixed, c);
  if (r.failed()) return r;
  store(c, spline.coeff_data());
  return KorResult::success();
}

// Fits the spline to itself, so smoothing is what changes it. The samples are not formed; their
// normal matrix follows from the bases alone. Clamped bases take the banded solver, while a
// periodic direction couples the first and last coefficients and goes through the general sparse
// one.
KorResult fair_surface_self(KorSbQrt2Spline& spline, const Energy& energy, double smoothing, const Keep& keep) {
  if (!spline.is_valid() || spline.dim() != 3) return KorResult::failure("fairing: no polynomial surface to fit");
  std::vector<char> fixed;
  KorResult r = surface_fixed(spline, keep, fixed);
  if (r.failed()) return r;
  const KorSbQrtBSpline& bu = spline.qrt_bspline_u();
  const KorSbQrtBSpline& bv = spline.qrt_bspline_v();
  if (!finite(spline.coeff_data(), spline.coeffs().size()))
    return KorResult::failure("fairing: non-finite control points");
  if (!bu.is_periodic() && !bv.is_periodic()) return fair_surface_self_banded(spline, energy, smoothing, keep);
  const int n = static_cast<int>(bu.n_coeff() * bv.n_coeff());
  // Weighted Gauss-Legendre samples of degree + 1 nodes per span integrate
  // the products of basis functions exactly: the data matrix of the dense
  // samples is the tensor product of the two mass matrices.
  const SpMat N = kron(gram(bv, 0), gram(bu, 0));
  Eigen::MatrixXd c = coefficients(spline.coeffs(), n);
  if (!c.allFinite()) return KorResult::failure("fairing: non-finite control points");
  // Multiplying the mass matrix by the coefficients gives the right-hand side that exact sampling
  // of the spline would give.
  const Eigen::MatrixXd R = N * c;
  r = solve(N, R, surface_energy(bu, bv, energy), smoothing, fixed, c);
  if (r.failed()) return r;
  store(c, spline.coeff_data());
  return KorResult::success();
}

KorResult fair_curve(KorSbQrt1Spline& spline, const CurveSamples& samples, const Energy& energy, double smoothing,
                     const Keep& keep) {
  if (!spline.is_valid() || spline.dim() != 3) return KorResult::failure("fairing: no polynomial curve to fit");
  if (samples.values.size() != samples.t.size() * 3 || samples.w.size() != samples.t.size() || samples.t.empty())
    return KorResult::failure("fairing: inconsistent samples");
  if (!finite(samples.values.data(), samples.values.size()) || !finite(samples.t.data(), samples.t.size()))
    return KorResult::failure("fairing: non-finite samples");
  const KorSbQrtBSpline& b = spline.qrt_bspline();
  if ((keep.level[0] >= 0 || keep.level[1] >= 0) && b.is_periodic())
    return KorResult::failure("fairing: end conditions on a periodic curve");
  const int n = static_cast<int>(b.n_coeff()), p = b.degree();
  std::vector<char> fixed(n, 0);
  // Levels count from the two ends as for surfaces: with five coefficients and both levels 0, the
  // first and last are kept.
  for (int i = 0; i < n; ++i) fixed[i] = (i <= keep.level[0] || n - 1 - i <= keep.level[1]) ? 1 : 0;
  std::vector<double> N1(p + 1);
  std::vector<std::size_t> id(p + 1);
  std::vector<Triplet> t;
  Eigen::MatrixXd R = Eigen::MatrixXd::Zero(n, 3);
  // Accumulates the weighted normal equations; each sample reaches only the p + 1 coefficients
  // whose basis functions are listed for its parameter.
  for (std::size_t s = 0; s < samples.t.size(); ++s) {
    b.eval_basis(samples.t[s], 0, N1.data(), id.data());
    const double* P = samples.values.data() + 3 * s;
    for (int x = 0; x <= p; ++x) {
      for (int k = 0; k < 3; ++k) R(static_cast<int>(id[x]), k) += samples.w[s] * N1[x] * P[k];
      for (int y = 0; y <= p; ++y)
        t.emplace_back(static_cast<int>(id[x]), static_cast<int>(id[y]), samples.w[s] * N1[x] * N1[y]);
    }
  }
  SpMat N(n, n);
  N.setFromTriplets(t.begin(), t.end());
  Eigen::MatrixXd c = coefficients(spline.coeffs(), n);
  // Passes the current coefficients in c, which supplies the kept end values, and stores the
  // result only on success.
  KorResult r = solve(N, R, curve_energy(b, energy), smoothing, fixed, c);
  if (r.failed()) return r;
  store(c, spline.coeff_data());
  return KorResult::success();
}

namespace {
// The pattern search of the surface deviation from the grid's largest
// sample (u, v) of squared distance `best`, steps hu, hv.
double refine_peak(const SurfaceFn& a, const SurfaceFn& b, double u0, double u1, double v0, double v1, double hu,
                   double hv, double best, double& u, double& v, double pa[3], double pb[3]) {
  double x[3], y[3];
  auto dist2 = [&](double s, double t) {
    a(s, t, x);
    b(s, t, y);
    return (x[0] - y[0]) * (x[0] - y[0]) + (x[1] - y[1]) * (x[1] - y[1]) + (x[2] - y[2]) * (x[2] - y[2]);
  };
  // Ends after 60 rounds or when both steps are negligible against their ranges. A round that
  // finds something better keeps its step size, so the search can walk several steps before it
  // narrows.
  for (int it = 0; it < 60 && (hu > 1e-14 * (1.0 + std::fabs(u1 - u0)) || hv > 1e-14 * (1.0 + std::fabs(v1 - v0)));
       ++it) {
    bool moved = false;
    for (int du = -1; du <= 1; ++du)
      for (int dv = -1; dv <= 1; ++dv) {
        if (!du && !dv) continue;
        // Clamping keeps the trial points inside the domain, so a peak on the boundary can be
        // reached and is not overshot.
        const double s = std::clamp(u + du * hu, u0, u1), t = std::clamp(v + dv * hv, v0, v1);
        const double d = dist2(s, t);
        // An improvement moves the centre at once, and the remaining directions of the round start
        // from there. The strict comparison means a flat difference leads to halving and not to
        // wandering.
        if (d > best) best = d, u = s, v = t, moved = true;
      }
    if (!moved) hu *= 0.5, hv *= 0.5;
  }
  // The points are evaluated again because x and y hold the last trial, which need not be the best
  // one.
  a(u, v, pa);
  b(u, v, pb);
  return std::sqrt(std::max(best, 0.0));
}
}  // namespace

// Finds the largest distance at equal parameters on a grid, then climbs from the best node with
// refine_peak. The result is a distance that really occurs, so it does not exceed the true maximum
// apart from rounding, but a narrow peak between the nodes can be missed.
double surface_deviation(const SurfaceFn& a, const SurfaceFn& b, double u0, double u1, double v0, double v1,
                         int steps_u, int steps_v, double& u, double& v, double pa[3], double pb[3]) {
  steps_u = std::max(steps_u, 1);
  steps_v = std::max(steps_v, 1);
  double x[3], y[3];
  // Starting below zero lets the first sample win even where the functions coincide; a NaN
  // distance fails the comparison and is passed over.
  double best = -1.0;
  u = u0;
  v = v0;
  for (int j = 0; j <= steps_v; ++j)
    for (int i = 0; i <= steps_u; ++i) {
      const double s = u0 + (u1 - u0) * i / steps_u, t = v0 + (v1 - v0) * j / steps_v;
      a(s, t, x);
      b(s, t, y);
      const double d = (x[0] - y[0]) * (x[0] - y[0]) + (x[1] - y[1]) * (x[1] - y[1]) + (x[2] - y[2]) * (x[2] - y[2]);
      if (d > best) best = d, u = s, v = t;
    }
  return refine_peak(a, b, u0, u1, v0, v1, (u1 - u0) / steps_u, (v1 - v0) / steps_v, best, u, v, pa, pb);
}

namespace {
// Compares exactly, without a tolerance, because equal answers allow the caller to subtract
// coefficients one by one.
bool same_basis(const KorSbQrtBSpline& a, const KorSbQrtBSpline& b) {
  if (a.degree() != b.degree() || a.n_bp() != b.n_bp() || a.is_periodic() != b.is_periodic()) return false;
  for (std::size_t i = 0; i < a.n_bp(); ++i)
    if (a.bp_val(i) != b.bp_val(i) || a.bp_mult(i) != b.bp_mult(i)) return false;
  return true;
}

// `coarse` refined by knot insertion onto the basis `fine` of its direction
// dir: true when both are clamped of one degree and every breakpoint of
// coarse (with its multiplicity) is among those of fine.
bool refine_to(const KorSbQrtBSpline& fine, KorSbQrt2Spline& coarse, KorSurfaceParDir dir) {
  const KorSbQrtBSpline& b = coarse.qrt_bspline(dir);
  if (b.degree() != fine.degree() || b.is_periodic() || fine.is_periodic() || b.n_bp() > fine.n_bp()) return false;
  // k marks the next breakpoint of coarse still to be found. With coarse at 0, 1 and fine at 0,
  // 0.5, 1, the middle one has no partner and counts as multiplicity 0, which knot insertion can
  // raise.
  std::size_t k = 0;
  for (std::size_t i = 0; i < fine.n_bp(); ++i) {
    int have = 0;
    if (k < b.n_bp() && b.bp_val(k) == fine.bp_val(i)) have = b.bp_mult(k++);
    // Knots can be added but not taken away, so coarse may not have the higher multiplicity. At
    // the two ends the multiplicities must agree exactly.
    if (have > fine.bp_mult(i) || ((i == 0 || i + 1 == fine.n_bp()) && have != fine.bp_mult(i))) return false;
  }
  // A breakpoint of coarse that is missing from fine stops k before the end.
  if (k != b.n_bp()) return false;
  KorSbQrt1Spline along = coarse.as_curve(dir);
  if (along.refine_to(fine).failed() || coarse.from_curve(dir, along).failed()) return false;
  // The basis is fetched again from the changed spline and compared, since the caller relies on
  // matching coefficients position by position.
  return same_basis(fine, coarse.qrt_bspline(dir));
}
}  // namespace

double spline_deviation(const KorSbQrt2Spline& a, const KorSbQrt2Spline& b, double u0, double u1, double v0, double v1,
                        int steps_u, int steps_v, double& u, double& v, double pa[3], double pb[3]) {
  const SurfaceFn fa = [&a](double s, double t, double* o) { a.evaluate(s, t, o); };
  const SurfaceFn fb = [&b](double s, double t, double* o) { b.evaluate(s, t, o); };
  steps_u = std::max(steps_u, 1);
  steps_v = std::max(steps_v, 1);
  std::vector<double> us(steps_u + 1), vs(steps_v + 1);
  // The same grid as in surface_deviation, so the fallbacks sample the same parameters.
  for (int i = 0; i <= steps_u; ++i) us[i] = u0 + (u1 - u0) * i / steps_u;
  for (int j = 0; j <= steps_v; ++j) vs[j] = v0 + (v1 - v0) * j / steps_v;
  if (!a.is_valid() || !b.is_valid() || a.dim() != 3 || b.dim() != 3)
    return surface_deviation(fa, fb, u0, u1, v0, v1, steps_u, steps_v, u, v, pa, pb);
  // On one pair of bases the distance is the length of the difference
  // spline: one grid instead of two. The grid is walked in strips of rows
  // through buffers of a few kilobytes, whatever its size.
  // A spline on a basis that the other's refines (a reduction's result
  // against its original) is first refined exactly by knot insertion.
  bool same = same_basis(a.qrt_bspline_u(), b.qrt_bspline_u()) && same_basis(a.qrt_bspline_v(), b.qrt_bspline_v());
  KorSbQrt2Spline difference;
  if (same) {
    // A spline is linear in its coefficients, so on a shared basis the difference of the
    // coefficients evaluates to the difference of the points.
    difference = a;
    double* c = difference.coeff_data();
    const double* cb = b.coeff_data();
    for (std::size_t k = 0; k < difference.coeffs().size(); ++k) c[k] -= cb[k];
  } else {
    // The spline with more coefficients in total is taken as the finer one; refine_to then has to
    // succeed in both directions. If only the first succeeds, difference is left half refined and
    // is not used, because first becomes a.
    const bool a_finer = a.n_coeff() >= b.n_coeff();
    const KorSbQrt2Spline& fine = a_finer ? a : b;
    difference = a_finer ? b : a;
    same = refine_to(fine.qrt_bspline_u(), difference, KorDirU) && refine_to(fine.qrt_bspline_v(), difference, KorDirV);
    if (same) {
      // fine - coarse (the sign does not matter).
      double* c = difference.coeff_data();
      const double* cf = fine.coeff_data();
      for (std::size_t k = 0; k < difference.coeffs().size(); ++k) c[k] = cf[k] - c[k];
    }
  }
  const KorSbQrt2Spline& first = same ? difference : a;
  const KorSbGridBasis gua(first.qrt_bspline_u(), us.data(), us.size()),
      gva(first.qrt_bspline_v(), vs.data(), vs.size());
  KorSbGridBasis gub, gvb;
  if (!same && (gub.init(b.qrt_bspline_u(), us.data(), us.size()).failed() ||
                gvb.init(b.qrt_bspline_v(), vs.data(), vs.size()).failed()))
    return surface_deviation(fa, fb, u0, u1, v0, v1, steps_u, steps_v, u, v, pa, pb);
  // About 1024 points per strip, and at least one row. With 101 columns that is 10 rows, or 3030
  // doubles in a buffer.
  const std::size_t strip = std::max<std::size_t>(1, 1024 / us.size());
  std::vector<double> ga(strip * us.size() * 3), gb(same ? 0 : ga.size());
  double best = -1.0;
  u = u0;
  v = v0;
  for (std::size_t j0 = 0; j0 < vs.size(); j0 += strip) {
    const std::size_t j1 = std::min(vs.size(), j0 + strip);
    const bool ok = same ? difference.evaluate_grid_rows(gua, gva, j0, j1, ga.data()).ok()
                         : a.evaluate_grid_rows(gua, gva, j0, j1, ga.data()).ok() &&
                               b.evaluate_grid_rows(gub, gvb, j0, j1, gb.data()).ok();
    // The fallback begins its own search from the start and sets u and v anew, so the partial
    // result of the strips is not mixed in.
    if (!ok) return surface_deviation(fa, fb, u0, u1, v0, v1, steps_u, steps_v, u, v, pa, pb);
    // k starts at 0 in each strip because the buffer holds only that strip's rows, while j counts
    // rows of the whole grid.
    for (std::size_t j = j0, k = 0; j < j1; ++j)
      for (std::size_t i = 0; i < us.size(); ++i, k += 3) {
        double d = 0.0;
        if (same)
          d = ga[k] * ga[k] + ga[k + 1] * ga[k + 1] + ga[k + 2] * ga[k + 2];
        else
          d = (ga[k] - gb[k]) * (ga[k] - gb[k]) + (ga[k + 1] - gb[k + 1]) * (ga[k + 1] - gb[k + 1]) +
              (ga[k + 2] - gb[k + 2]) * (ga[k + 2] - gb[k + 2]);
        if (d > best) best = d, u = us[i], v = vs[j];
      }
  }
  // The refinement evaluates the two original splines, not their difference, so pa and pb are
  // points on a and b.
  return refine_peak(fa, fb, u0, u1, v0, v1, (u1 - u0) / steps_u, (v1 - v0) / steps_v, best, u, v, pa, pb);
}

// Works as surface_deviation does, with a uniform scan followed by a search around its best
// sample; t, pa and pb report where the distance occurs.
double curve_deviation(const CurveFn& a, const CurveFn& b, double t0, double t1, int steps, double& t, double pa[3],
                       double pb[3]) {
  steps = std::max(steps, 1);
  double x[3], y[3];
  auto dist2 = [&](double s) {
    a(s, x);
    b(s, y);
    return (x[0] - y[0]) * (x[0] - y[0]) + (x[1] - y[1]) * (x[1] - y[1]) + (x[2] - y[2]) * (x[2] - y[2]);
  };
  double best = -1.0;
  t = t0;
  for (int i = 0; i <= steps; ++i) {
    const double s = t0 + (t1 - t0) * i / steps;
    const double d = dist2(s);
    if (d > best) best = d, t = s;
  }
  double h = (t1 - t0) / steps;
  // The step starts at the grid spacing and is halved only when neither side improves, for at most
  // 80 rounds. Clamping keeps a peak at an end of the range reachable.
  for (int it = 0; it < 80 && h > 1e-15 * (1.0 + std::fabs(t1 - t0)); ++it) {
    bool moved = false;
    for (int dir = -1; dir <= 1; dir += 2) {
      const double s = std::clamp(t + dir * h, t0, t1);
      const double d = dist2(s);
      if (d > best) best = d, t = s, moved = true;
    }
    if (!moved) h *= 0.5;
  }
  a(t, pa);
  b(t, pb);
  // When no sample gave a comparable distance, best is still -1 and the result is 0.
  return std::sqrt(std::max(best, 0.0));
}
}  // namespace korgt_fair
