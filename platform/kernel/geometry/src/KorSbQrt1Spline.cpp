// KorSbQrt1Spline: evaluation, the exact basis changes (all done through
// blossoms: a new coefficient is the blossom of the old polynomial piece at the
// new knots) and the approximate ones (local or global least-squares refits with
// a measured deviation).
#include "KorSbQrt1Spline.h"
#include "KorAssert.h"
#include "KorJournal.h"
#include "KorSb.h"
#include "KorSbNumeric.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtCoefficientWriteOutside = 1;
constexpr int kAtCoefficientReadOutside = 2;
constexpr int kAtSetCoefficientRefused = 3;

KorResult qrt1_fail(const std::string& why) {
  return KorResult::failure(KorString(why));
}
// Target of the reference handed out for a refused write. The writable coeff() sets it back to 0
// at each refusal, so a value stored through an earlier bad reference is not read back later.
double scratch_value;
}  // namespace

KorSbQrt1Spline::KorSbQrt1Spline() {
  status_ = qrt1_fail("KorSbQrt1Spline: empty spline");
}

// Gives the zero function on the basis. The other constructors delegate here first and stop when
// valid_ is not set, so the first failure found is the one kept in status_.
KorSbQrt1Spline::KorSbQrt1Spline(const KorSbBSpline& basis, int dim) : basis_(basis), dim_(dim) {
  if (!basis_.is_valid()) {
    status_ = basis_.status();
  } else if (dim < 1) {
    status_ = qrt1_fail("KorSbQrt1Spline: dimension below 1");
  } else {
    // One flat array, coefficient after coefficient: component j of coefficient i sits at i * dim
    // + j. All the code below indexes it this way.
    c_.assign(basis_.n_coeff() * static_cast<size_t>(dim), 0.0);
    valid_ = true;
  }
}

KorSbQrt1Spline::KorSbQrt1Spline(const KorSbBSpline& basis, int dim, int count, const double* coeffs)
    : KorSbQrt1Spline(basis, dim) {
  if (!valid_) return;
  // count is the number of coefficients, not of doubles: 5 coefficients of dimension 3 are passed
  // as count 5 with 15 values behind the pointer.
  if (count < 0 || static_cast<size_t>(count) != basis_.n_coeff()) {
    valid_ = false;
    status_ = qrt1_fail("KorSbQrt1Spline: coefficient count does not match the basis");
    return;
  }
  if (!coeffs) {
    valid_ = false;
    status_ = qrt1_fail("KorSbQrt1Spline: null coefficients");
    return;
  }
  for (size_t i = 0; i < c_.size(); ++i) {
    if (!std::isfinite(coeffs[i])) {
      valid_ = false;
      status_ = qrt1_fail("KorSbQrt1Spline: coefficient is not a finite number");
      return;
    }
    c_[i] = coeffs[i];
  }
}

KorSbQrt1Spline::KorSbQrt1Spline(const KorSbBSpline& basis, int dim, const KorArray<double>& coeffs)
    : KorSbQrt1Spline(basis, dim) {
  if (!valid_) return;
  // Here the size counts doubles, dimension included, unlike count in the constructor above. The
  // finiteness check is left to that constructor.
  if (coeffs.size() != c_.size()) {
    valid_ = false;
    status_ = qrt1_fail("KorSbQrt1Spline: coefficient count does not match the basis");
    return;
  }
  *this = KorSbQrt1Spline(basis, dim, static_cast<int>(basis_.n_coeff()), coeffs.data());
}

KorResult KorSbQrt1Spline::set(const KorSbQrtBSpline& basis, int dim, const double* coeffs) {
  // Built aside and moved in only when valid, so a refused call leaves the present spline as it
  // was.
  KorSbQrt1Spline s(basis, dim, static_cast<int>(basis.n_coeff()), coeffs);
  if (!s.is_valid()) return s.status();
  *this = std::move(s);
  return KorResult();
}

double& KorSbQrt1Spline::coeff(size_t i, int j) {
  const size_t k = i * static_cast<size_t>(dim_) + static_cast<size_t>(j);
  // j needs its own check because the flat index alone would let it run into the next coefficient:
  // with dimension 3, i = 0 and j = 3 give k = 3, which is component 0 of coefficient 1.
  if (j < 0 || j >= dim_ || k >= c_.size()) {
    qrt_soft_assertion("korsbqrt1spline", kAtCoefficientWriteOutside);
    scratch_value = 0.0;
    return scratch_value;
  }
  return c_[k];
}

double KorSbQrt1Spline::coeff(size_t i, int j) const {
  const size_t k = i * static_cast<size_t>(dim_) + static_cast<size_t>(j);
  if (j < 0 || j >= dim_ || k >= c_.size()) {
    qrt_soft_assertion("korsbqrt1spline", kAtCoefficientReadOutside);
    return 0.0;
  }
  return c_[k];
}

const KorArray<double> KorSbQrt1Spline::coeff() const {
  // The caller gets a copy; changing it does not touch the spline.
  KorArray<double> a(c_.size());
  for (size_t i = 0; i < c_.size(); ++i) a[i] = c_[i];
  return a;
}

void KorSbQrt1Spline::set_coeff(size_t i, const double* values) {
  if (i >= n_coeff() || !values) {
    qrt_soft_assertion("korsbqrt1spline", kAtSetCoefficientRefused);
    return;
  }
  // Reads dim_ doubles from values; the caller must supply that many.
  std::copy(values, values + dim_, c_.begin() + static_cast<long>(i * dim_));
}

// Only the p + 1 coefficients k - p .. k act on span k, so a value or derivative is their sum
// weighted by the basis functions. The limit picks the piece to the left or right when t falls on
// a breakpoint. out must hold dim_ values, or (order + 1) * dim_ with all_orders, where order o
// starts at o * dim_.
bool KorSbQrt1Spline::evaluate(double t, int order, double* out, KorEvalLimit limit, bool all_orders) const {
  if (!valid_ || order < 0 || !out) return false;
  const int p = basis_.degree();
  const int d = dim_;
  // The parameter is mapped before the span is looked up, and the basis functions are then taken
  // at the mapped value; span and t must belong together.
  t = basis_.map_param(t, limit);
  const size_t k = basis_.span(t, limit);
  if (order == 0) {
    double N[KORSB_MAX_DEGREE + 1];
    const double* cj[KORSB_MAX_DEGREE + 1];
    basis_.basis(k, t, N);
    for (int j = 0; j <= p; ++j) cj[j] = c_.data() + basis_.coeff_index(k - p + j) * d;
    // Each value summed in a register over the degree + 1 coefficients (the
    // same order of terms as one pass per coefficient).
    for (int c = 0; c < d; ++c) {
      double s = 0.0;
      for (int j = 0; j <= p; ++j) s += N[j] * cj[j][c];
      out[c] = s;
    }
    return true;
  }
  // Derivatives above the degree of a polynomial piece are zero, so the basis is asked for no more
  // than p orders. For degree 3 and order 5 with all_orders, orders 4 and 5 are written as zeros
  // by the loop below.
  const int nd = std::min(order, p);
  double ders[(KORSB_MAX_DEGREE + 1) * (KORSB_MAX_DEGREE + 1)];
  basis_.basis_derivs(k, t, nd, ders);
  const int o0 = all_orders ? 0 : order;
  for (int o = o0; o <= order; ++o) {
    // With a single order requested the result goes to the start of out, not to the slot of its
    // order.
    double* dst = out + (all_orders ? o * d : 0);
    for (int c = 0; c < d; ++c) dst[c] = 0.0;
    if (o > nd) continue;
    const double* row = ders + o * (p + 1);
    for (int j = 0; j <= p; ++j) {
      const double* cj = c_.data() + basis_.coeff_index(k - p + j) * d;
      for (int c = 0; c < d; ++c) dst[c] += row[j] * cj[c];
    }
  }
  return true;
}

bool KorSbQrt1Spline::evaluate(double t, int order, KorArray<double>& out, KorEvalLimit limit, bool all_orders) const {
  if (!valid_ || order < 0) return false;
  // Sized before the call because the pointer version writes without knowing the length of its
  // buffer.
  out.set_size(static_cast<size_t>(all_orders ? (order + 1) * dim_ : dim_));
  return evaluate(t, order, out.data(), limit, all_orders);
}

// Blossom of the polynomial piece of evaluation span k at the degree p arguments.
void KorSbQrt1Spline::blossom(size_t k, const double* args, double* out, double* scratch) const {
  // De Boor's triangle with a separate argument at each level; with all arguments equal to t it
  // gives the value of the piece at t. scratch must hold (p + 1) * dim_ doubles.
  const int p = basis_.degree();
  const int d = dim_;
  const double* E = basis_.knots();
  for (int j = 0; j <= p; ++j) {
    const double* cj = c_.data() + basis_.coeff_index(k - p + j) * d;
    std::copy(cj, cj + d, scratch + j * d);
  }
  for (int r = 1; r <= p; ++r) {
    const double x = args[r - 1];
    // j runs downwards because level r overwrites in place: entry j needs entry j - 1 from the
    // level before, which an upward loop would already have replaced.
    for (int j = p; j >= r; --j) {
      const size_t i = k - p + j;
      // At level r, i lies between k - p + r and k, so the denominator covers at least the
      // interval from E[k] to E[k + 1]. It is therefore non-zero as long as span k is not empty.
      const double alpha = (x - E[i]) / (E[i + p + 1 - r] - E[i]);
      double* dj = scratch + j * d;
      const double* dm = scratch + (j - 1) * d;
      for (int c = 0; c < d; ++c) dj[c] = (1.0 - alpha) * dm[c] + alpha * dj[c];
    }
  }
  // The last entry is the only one that has been through all p levels. With p = 0 no level runs
  // and the single coefficient is returned.
  std::copy(scratch + p * d, scratch + (p + 1) * d, out);
}

// New coefficients on `target` (degree + elevate, elevate 0 or 1) from blossoms
// of this function's pieces; the caller guarantees the target represents the
// function (refinement, restriction, extension, elevation).
KorResult KorSbQrt1Spline::rebase(const KorSbQrtBSpline& target, int elevate) {
  // Coefficient c of the new basis is the blossom of the old function at the q knots inside the
  // support of c. This is exact only if each target interval lies within one old polynomial piece,
  // so a target must keep the old breakpoints inside its range. Nothing here tests that;
  // refine_to, which takes a basis from its caller, compares the result afterwards.
  if (!target.is_valid()) return target.status();
  const int p = basis_.degree();
  const int q = target.degree();
  if (q != p + elevate) return qrt1_fail("KorSbQrt1Spline: internal degree mismatch");
  const int d = dim_;
  const size_t n_new = target.n_coeff();
  std::vector<double> nc(n_new * d, 0.0);
  std::vector<double> scratch(static_cast<size_t>(p + 1) * d);
  std::vector<double> tmp(static_cast<size_t>(d));
  const double* E = target.knots();
  const size_t off = target.eval_offset();
  const bool old_periodic = basis_.is_periodic();
  const double a0 = basis_.start_param(), T = basis_.period();
  double args[KORSB_MAX_DEGREE + 2];
  double sub[KORSB_MAX_DEGREE + 1];
  for (size_t c = 0; c < n_new; ++c) {
    // E counts from the evaluation knots, so off moves coefficient c to its place there; its
    // support runs from E[kk] to E[kk + q + 1].
    const size_t kk = c + off;
    // The widest target interval inside the support of coefficient c: any
    // non-empty one gives the same blossom in exact arithmetic, but the
    // blossom of a piece on a short interval, taken at arguments spread over
    // the support, multiplies its rounding by about (support / interval) to
    // the degree (two knots 5e-6 apart in a degree 5 basis of unit length
    // moved a surface by a few hundredths on an insertion three spans away).
    size_t j = kk;
    for (size_t i = kk + 1; i <= kk + q; ++i)
      if (E[i + 1] - E[i] > E[j + 1] - E[j]) j = i;
    // The midpoint stays clear of the breakpoints, so it picks the old piece without depending on
    // a left or right limit.
    double m = 0.5 * (E[j] + E[j + 1]);
    double shift = 0.0;
    if (old_periodic) {
      // A periodic target may lie whole periods away from the old basis. With start 0 and period
      // 1, m = 2.3 gives shift 2: the piece is looked up at 0.3 and the knots used as arguments
      // are moved back by the same 2. Moving one without the other would pair a piece with the
      // wrong arguments.
      shift = std::floor((m - a0) / T) * T;
      m -= shift;
    }
    const size_t k = basis_.span(m, KorEvalFromRight);
    for (int i = 0; i < q; ++i) args[i] = E[kk + 1 + i] - shift;
    double* dst = nc.data() + c * d;
    if (elevate == 0) {
      blossom(k, args, dst, scratch.data());
    } else {
      // Elevation by one degree: the blossom of degree q is the mean of the q blossoms of degree q
      // - 1 that each leave out one argument. From degree 1 to 2 with arguments u and v this is
      // (f(u) + f(v)) / 2.
      for (int l = 0; l < q; ++l) {
        int s = 0;
        for (int i = 0; i < q; ++i)
          if (i != l) sub[s++] = args[i];
        blossom(k, sub, tmp.data(), scratch.data());
        for (int cc = 0; cc < d; ++cc) dst[cc] += tmp[cc];
      }
      for (int cc = 0; cc < d; ++cc) dst[cc] /= q;
    }
  }
  // A change of basis far beyond the function's range (an extension by 1e300)
  // can overflow; the function then stays as it was.
  for (const double v : nc)
    if (!std::isfinite(v)) return qrt1_fail("KorSbQrt1Spline: the new basis gives coefficients that are not finite");
  // The basis and coefficients are replaced together, after the last check, since the old ones are
  // read until then. A failed rebase thus leaves the function unchanged.
  basis_ = target;
  c_ = std::move(nc);
  return KorResult();
}

KorResult KorSbQrt1Spline::insert_bp(double value, int mult) {
  if (!valid_) return status_;
  if (mult < 1) return qrt1_fail("KorSbQrt1Spline::insert_bp: multiplicity below 1");
  if (!std::isfinite(value)) return qrt1_fail("KorSbQrt1Spline::insert_bp: value is not a finite number");
  const int p = degree();
  std::vector<double> bp = basis_.bp_values();
  std::vector<int> mu = basis_.bp_mults();
  const double a = bp.front(), b = bp.back();
  // The tolerance is 1e-14 of the range length but at least 1e-14, so a value that rounding has
  // moved off a breakpoint raises its multiplicity instead of creating a tiny interval. For a
  // range of length 200 it is 2e-12.
  const double tol = 1e-14 * std::max(1.0, std::fabs(b - a));
  // Any parameter is accepted on a periodic spline and brought into the base range first; the
  // range test below then matters for the other splines.
  if (basis_.is_periodic()) value = basis_.map_param(value, KorEvalFromRight);
  if (value < a - tol || value > b + tol) return qrt1_fail("KorSbQrt1Spline::insert_bp: value outside the range");
  const long at = basis_.find_bp(value, tol);
  // The multiplicities are compared as p + 1 - mu (never negative), so that a huge mult
  // cannot overflow the sum.
  if (at == 0 || at == static_cast<long>(bp.size()) - 1) {
    if (!basis_.is_periodic()) return qrt1_fail("KorSbQrt1Spline::insert_bp: the ends are already clamped");
    // At most degree + 1 in total: in degree 3 with seam multiplicity 2, 4 - 2 = 2 more can be
    // inserted.
    if (mult > p + 1 - mu.front()) return qrt1_fail("KorSbQrt1Spline::insert_bp: multiplicity would exceed degree + 1");
    // The seam is one point stored at both ends of the breakpoint list, so both multiplicities
    // have to rise together.
    return elevate_bnd_mult(mu.front() + mult);
  }
  if (at > 0) {
    if (mult > p + 1 - mu[at]) return qrt1_fail("KorSbQrt1Spline::insert_bp: multiplicity would exceed degree + 1");
    mu[at] += mult;
  } else {
    if (mult > p + 1) return qrt1_fail("KorSbQrt1Spline::insert_bp: multiplicity would exceed degree + 1");
    // No breakpoint matched within the tolerance, so the value goes in before the first larger one
    // and the list stays increasing.
    auto it = std::upper_bound(bp.begin(), bp.end(), value);
    const long pos = it - bp.begin();
    bp.insert(bp.begin() + pos, value);
    mu.insert(mu.begin() + pos, mult);
  }
  KorSbQrtBSpline nb(p, bp.size(), bp.data(), mu.data());
  return rebase(nb, 0);
}

KorResult KorSbQrt1Spline::refine_to(const KorSbQrtBSpline& target) {
  if (!valid_) return status_;
  if (!target.is_valid()) return target.status();
  if (target.degree() != degree()) return qrt1_fail("KorSbQrt1Spline::refine_to: degrees differ");
  // rebase computes something for any valid target of the right degree, refinement or not. The
  // work is done on a copy that can be dropped when the comparison below fails.
  KorSbQrt1Spline copy(*this);
  KorResult r = copy.rebase(target, 0);
  if (r.failed()) return r;
  // a true refinement reproduces the function
  double scale = 1.0;
  // The allowed deviation grows with the largest coefficient, and the floor of 1 keeps it at 1e-9
  // or more. A largest coefficient of 500 allows 5e-7.
  for (double v : c_) scale = std::max(scale, std::fabs(v));
  const double dev = max_deviation(copy, 8);
  if (dev > 1e-9 * scale) return qrt1_fail("KorSbQrt1Spline::refine_to: the basis is not a refinement of this one");
  *this = std::move(copy);
  return KorResult();
}

KorResult KorSbQrt1Spline::elevate_degree(int new_degree) {
  if (!valid_) return status_;
  const int p = degree();
  if (new_degree < p) return qrt1_fail("KorSbQrt1Spline::elevate_degree: the new degree is below the current one");
  if (new_degree > KorSb::max_degree())
    return qrt1_fail("KorSbQrt1Spline::elevate_degree: degree above the kernel maximum");
  // rebase raises by one degree at a time, so going from 3 to 6 takes three passes. If a pass
  // fails, the degrees already gained stay, and the function is still the same.
  while (degree() < new_degree) {
    std::vector<double> bp = basis_.bp_values();
    std::vector<int> mu = basis_.bp_mults();
    // Each multiplicity rises with the degree, which keeps the smoothness at the breakpoints:
    // degree 3 with multiplicity 1 and degree 4 with multiplicity 2 both have two continuous
    // derivatives there.
    for (int& m : mu) ++m;
    KorSbQrtBSpline nb(degree() + 1, bp.size(), bp.data(), mu.data());
    KorResult r = rebase(nb, 1);
    if (r.failed()) return r;
  }
  return KorResult();
}

KorResult KorSbQrt1Spline::trim_extend(double a, double b) {
  if (!valid_) return status_;
  if (!std::isfinite(a) || !std::isfinite(b) || !(a < b) || !std::isfinite(b - a))
    return qrt1_fail("KorSbQrt1Spline::trim_extend: the range must be finite and increasing");
  const int p = degree();
  std::vector<double> bp{a};
  // The result has multiplicity degree + 1 at both ends, also when the spline was periodic before.
  std::vector<int> mu{p + 1};
  const size_t nb = basis_.n_bp();
  if (basis_.is_periodic()) {
    // A closed spline is trimmed or extended to at most one period (a longer
    // range would run round the closed function again, with a piece per
    // period walked). The range may lie any whole number of periods away from
    // the basis's own: the period index of its start is a double, never cast
    // to an integer, and at most three periods around it carry breakpoints.
    const double T = basis_.period(), s = start_param();
    // The slack of 1e-12 lets through a range of exactly one period whose length was rounded
    // upwards.
    if (!(b - a <= T * (1.0 + 1e-12)))
      return qrt1_fail("KorSbQrt1Spline::trim_extend: a periodic spline takes a range of at most one period");
    const double k0 = std::floor((a - s) / T);
    if (!std::isfinite(k0) || !std::isfinite(k0 * T))
      return qrt1_fail("KorSbQrt1Spline::trim_extend: the range lies too many periods away");
    // The loops run in increasing parameter order, so bp needs no sorting. The last breakpoint is
    // left out because it is the first one of the next period. With breakpoints 0, 0.5, 1 and the
    // range 2.4 .. 3.2, k0 is 2 and the inner breakpoints found are 2.5 and 3.
    for (int dk = -1; dk <= 2; ++dk)
      for (size_t i = 0; i + 1 < nb; ++i) {
        const double x = basis_.bp_val(i) + (k0 + dk) * T;
        if (x > a && x < b) {
          bp.push_back(x);
          mu.push_back(basis_.bp_mult(i));
        }
      }
  } else {
    // The old ends are not carried over as inner breakpoints: in an extension the first and last
    // polynomial pieces simply go on to the new ends.
    for (size_t i = 1; i + 1 < nb; ++i) {
      const double x = basis_.bp_val(i);
      if (x > a && x < b) {
        bp.push_back(x);
        mu.push_back(basis_.bp_mult(i));
      }
    }
  }
  bp.push_back(b);
  mu.push_back(p + 1);
  KorSbQrtBSpline nbs(p, bp.size(), bp.data(), mu.data());
  if (!nbs.is_valid()) return nbs.status();
  return rebase(nbs, 0);
}

KorResult KorSbQrt1Spline::elevate_bnd_mult(int m) {
  if (!valid_) return status_;
  const int p = degree();
  if (m > p + 1) return qrt1_fail("KorSbQrt1Spline::elevate_bnd_mult: multiplicity above degree + 1");
  // Lowering the multiplicity in general changes the function, so it belongs to reduce_bnd_mult,
  // which fits and measures. Here the function is kept exactly.
  if (m < bp_mult(0)) return qrt1_fail("KorSbQrt1Spline::elevate_bnd_mult: the multiplicity would go down");
  if (m == bp_mult(0)) return KorResult();
  std::vector<double> bp = basis_.bp_values();
  std::vector<int> mu = basis_.bp_mults();
  mu.front() = mu.back() = m;
  KorSbQrtBSpline nb(p, bp.size(), bp.data(), mu.data());
  return rebase(nb, 0);
}

KorResult KorSbQrt1Spline::reparametrize(double start, double end) {
  if (!valid_) return status_;
  // Only the basis changes; the coefficients stay as they are.
  return basis_.reparametrize(start, end);
}

void KorSbQrt1Spline::reverse() {
  if (!valid_) return;
  const size_t n = n_coeff();
  const int d = dim_;
  std::vector<double> nc(c_.size());
  if (!basis_.is_periodic()) {
    for (size_t i = 0; i < n; ++i)
      std::copy(c_.begin() + (n - 1 - i) * d, c_.begin() + (n - i) * d, nc.begin() + i * d);
  } else {
    const long N = static_cast<long>(n);
    // On a periodic basis the reversed order also starts at another coefficient, depending on the
    // degree and the seam multiplicity. For 4 coefficients, degree 3 and multiplicity 1 base is 0,
    // so the new coefficients 0, 1, 2, 3 are the old 0, 3, 2, 1.
    const long base = N + bp_mult(0) - 2 - degree();
    for (long k = 0; k < N; ++k) {
      long j = (base - k) % N;
      // The C++ remainder takes the sign of the dividend, so a negative index has to be lifted
      // back into 0 .. N - 1.
      if (j < 0) j += N;
      std::copy(c_.begin() + j * d, c_.begin() + (j + 1) * d, nc.begin() + k * d);
    }
  }
  c_ = std::move(nc);
  basis_.reverse();
}

KorResult KorSbQrt1Spline::approximate_on(const KorSbQrtBSpline& target, KorSbQrt1Spline& out, bool keep_ends,
                                          double* deviation) const {
  if (!valid_) return status_;
  if (!target.is_valid()) return target.status();
  const int d = dim_;
  const double a = target.start_param(), b = target.end_param();
  // The fit goes into a separate spline; out is assigned only at the end and keeps its contents on
  // failure.
  KorSbQrt1Spline res(target, d);
  std::vector<char> free(target.n_coeff(), 1);
  // On a clamped basis the first and last coefficients are the end values themselves. Writing the
  // values of this function there and taking them out of the free set makes the fit meet both ends
  // exactly. On any other target keep_ends has no effect.
  if (keep_ends && target.is_clamped()) {
    evaluate(a, 0, res.c_.data(), KorEvalFromRight);
    // The end is taken from the left, so that the value belongs to the last piece inside the
    // range.
    evaluate(b, 0, res.c_.data() + (target.n_coeff() - 1) * d, KorEvalFromLeft);
    free.front() = 0;
    free.back() = 0;
  }
  // With the breakpoints of both bases no sample interval crosses a change of polynomial piece, so
  // the integrands of the fit are plain polynomials in each.
  const std::vector<double> br = korsb_num::merged_breaks(target, &basis_, a, b);
  // The products in the normal equations have at most twice the larger degree. For degrees 3 and 5
  // that is 10, and the 7 points used integrate exactly up to degree 13.
  const int per = std::max(degree(), target.degree()) + 2;
  auto f = [this](double t, double* v) { evaluate(t, 0, v, KorEvalFromRight); };
  if (!korsb_num::fit(target, d, br, per, f, free, res.c_.data()))
    return qrt1_fail("KorSbQrt1Spline::approximate_on: singular fit");
  if (deviation) *deviation = max_deviation(res);
  out = std::move(res);
  return KorResult();
}

KorResult KorSbQrt1Spline::reduce_mult(size_t bp, int mult, double* deviation) {
  if (!valid_) return status_;
  const size_t nb = n_bp();
  if (bp == 0 || bp + 1 >= nb) return qrt1_fail("KorSbQrt1Spline::reduce_mult: not an inner breakpoint");
  const int old = bp_mult(bp);
  if (mult < 0) return qrt1_fail("KorSbQrt1Spline::reduce_mult: negative multiplicity");
  if (mult > old) return qrt1_fail("KorSbQrt1Spline::reduce_mult: the multiplicity would go up");
  // Set before the early return, so an unchanged multiplicity reports a deviation of zero.
  if (deviation) *deviation = 0.0;
  if (mult == old) return KorResult();
  const int p = degree();
  const int d = dim_;
  const double v = bp_val(bp);
  std::vector<double> bpv = basis_.bp_values();
  std::vector<int> mu = basis_.bp_mults();
  // Multiplicity zero means that the breakpoint goes away, and the indices of the later ones drop
  // by one.
  if (mult == 0) {
    bpv.erase(bpv.begin() + static_cast<long>(bp));
    mu.erase(mu.begin() + static_cast<long>(bp));
  } else {
    mu[bp] = mult;
  }
  KorSbQrtBSpline target(p, bpv.size(), bpv.data(), mu.data());
  if (!target.is_valid()) return target.status();
  const int removed = old - mult;
  KorSbQrt1Spline res(target, d);
  std::vector<char> free(target.n_coeff(), 1);
  if (!basis_.is_periodic()) {
    // only the coefficients whose support holds the breakpoint inside move
    const double* U = target.knots();
    for (size_t j = 0; j < target.n_coeff(); ++j) {
      // In degree 3 with breakpoints 0, 1, 2 of multiplicities 4, 2, 4, lowering the middle one to
      // 1 leaves 5 coefficients. The support of 0 ends at 1, so it keeps old 0; that of 4 begins
      // at 1, so it takes old 5, shifted by the one knot removed; 1 to 3 are fitted. A periodic
      // spline skips this and fits all of them.
      if (U[j] < v && v < U[j + p + 1]) continue;
      free[j] = 0;
      const size_t src = (U[j + p + 1] <= v) ? j : j + static_cast<size_t>(removed);
      std::copy(c_.begin() + src * d, c_.begin() + (src + 1) * d, res.c_.begin() + j * d);
    }
  }
  // The old basis contributes the breakpoint even when the target has lost it, so the samples
  // still respect the old pieces on both sides.
  const std::vector<double> br = korsb_num::merged_breaks(target, &basis_, target.start_param(), target.end_param());
  auto f = [this](double t, double* val) { evaluate(t, 0, val, KorEvalFromRight); };
  if (!korsb_num::fit(target, d, br, p + 2, f, free, res.c_.data()))
    return qrt1_fail("KorSbQrt1Spline::reduce_mult: singular fit");
  // Measured while this object still holds the old function; after the move there would be nothing
  // left to compare with.
  if (deviation) *deviation = max_deviation(res);
  *this = std::move(res);
  return KorResult();
}

KorResult KorSbQrt1Spline::reduce_bnd_mult(int m, double* deviation) {
  if (!valid_) return status_;
  const int p = degree();
  // The full multiplicity degree + 1 is excluded as a target, but a spline that has it at the ends
  // may be the starting point.
  if (m < 1 || m > p) return qrt1_fail("KorSbQrt1Spline::reduce_bnd_mult: multiplicity outside 1 .. degree");
  if (m > bp_mult(0)) return qrt1_fail("KorSbQrt1Spline::reduce_bnd_mult: the multiplicity would go up");
  if (deviation) *deviation = 0.0;
  if (m == bp_mult(0)) return KorResult();
  std::vector<double> bpv = basis_.bp_values();
  std::vector<int> mu = basis_.bp_mults();
  mu.front() = mu.back() = m;
  KorSbQrtBSpline target(p, bpv.size(), bpv.data(), mu.data());
  if (!target.is_valid()) return target.status();
  KorSbQrt1Spline res;
  // The ends are not held, so the values there may move; the deviation tells the caller by how
  // much.
  KorResult r = approximate_on(target, res, false, deviation);
  if (r.failed()) return r;
  *this = std::move(res);
  return KorResult();
}

KorResult KorSbQrt1Spline::remove_knot(double value, double tol, int* removed, double* deviation) {
  if (removed) *removed = 0;
  if (deviation) *deviation = 0.0;
  if (!valid_) return status_;
  const double a = start_param(), b = end_param();
  const long at = basis_.find_bp(value, 1e-12 * std::max(1.0, b - a));
  // This one test covers a value that matches no breakpoint as well as the first and the last
  // breakpoint.
  if (at <= 0 || at + 1 >= static_cast<long>(n_bp()))
    return qrt1_fail("KorSbQrt1Spline::remove_knot: not an inner breakpoint");
  const KorSbQrt1Spline original(*this);
  const int old = bp_mult(static_cast<size_t>(at));
  int done = 0;
  double dev_done = 0.0;
  // Each trial starts again from the original and lowers the multiplicity one step further, so
  // fitting errors do not pile up and dev is measured against the original function. The index
  // also stays right, since the original keeps the breakpoint. From multiplicity 3 the targets are
  // 2, 1 and 0, and the first one beyond the tolerance ends the search with the last good result
  // in place.
  for (int target = old - 1; target >= 0; --target) {
    KorSbQrt1Spline trial(original);
    double dev = 0.0;
    KorResult r = trial.reduce_mult(static_cast<size_t>(at), target, &dev);
    if (r.failed() || dev > tol) break;
    *this = std::move(trial);
    done = old - target;
    dev_done = dev;
  }
  if (removed) *removed = done;
  if (deviation) *deviation = dev_done;
  // Nothing removed is a warning, not a failure: the spline is unchanged and both outputs are
  // zero.
  if (done == 0)
    return KorResult::warning(KorString("KorSbQrt1Spline::remove_knot: nothing removable within the tolerance"));
  return KorResult();
}

double KorSbQrt1Spline::max_deviation(const KorSbQrt1Spline& other, int per) const {
  // Splines that cannot be compared, by validity, dimension or disjoint ranges, give HUGE_VAL,
  // which exceeds any finite tolerance and so makes the callers refuse.
  if (!valid_ || !other.valid_ || other.dim_ != dim_) return HUGE_VAL;
  const double a = std::max(start_param(), other.start_param());
  const double b = std::min(end_param(), other.end_param());
  if (!(b >= a)) return HUGE_VAL;
  // Only the common range is compared, split at the breakpoints of both. The result is the largest
  // distance found at samples, so the true maximum between them can be somewhat larger.
  const std::vector<double> br = korsb_num::merged_breaks(basis_, &other.basis_, a, b);
  std::vector<double> v1(dim_), v2(dim_);
  double best = 0.0;
  auto probe = [&](double t, KorEvalLimit lim) {
    evaluate(t, 0, v1.data(), lim);
    other.evaluate(t, 0, v2.data(), lim);
    double s = 0.0;
    for (int c = 0; c < dim_; ++c) s += (v1[c] - v2[c]) * (v1[c] - v2[c]);
    best = std::max(best, std::sqrt(s));
  };
  if (per < 1) per = 1;
  for (size_t s = 0; s + 1 < br.size(); ++s) {
    const double t0 = br[s], t1 = br[s + 1];
    // Each interval is probed at its start from the right and at its end from the left, so both
    // sides of a jump at a breakpoint are seen. With per = 8 there are seven inner probes besides.
    probe(t0, KorEvalFromRight);
    for (int k = 1; k < per; ++k) probe(t0 + (t1 - t0) * k / per, KorEvalFromRight);
    probe(t1, KorEvalFromLeft);
  }
  // Ranges that touch in one point give a single breakpoint and no interval; that point is still
  // compared.
  if (br.size() == 1) probe(br[0], KorEvalFromRight);
  return best;
}

void KorSbQrt1Spline::debug(KorJournal& journal, int level, int indent) const {
  const std::string pad(static_cast<size_t>(indent > 0 ? indent : 0), ' ');
  std::string text =
      pad + "KorSbQrt1Spline dimension " + std::to_string(dim_) + ", " + std::to_string(n_coeff()) + " coefficients\n";
  journal << text.c_str();
  basis_.debug(journal, level, indent + 2);
  char buf[64];
  for (size_t i = 0; i < n_coeff(); ++i) {
    std::string line = pad + "  ";
    for (int c = 0; c < dim_; ++c) {
      // Seventeen significant digits are enough to read a double back unchanged, and such a number
      // fits the buffer easily.
      std::snprintf(buf, sizeof buf, "%s%.17g", c ? " " : "", c_[i * dim_ + c]);
      line += buf;
    }
    line += "\n";
    journal << line.c_str();
  }
}
