// KorSbQrt2Spline: point and derivative evaluation (span lookup and basis
// functions per direction, then the (p+1) x (q+1) contraction), the grid
// evaluator, isolines, and the per-direction operations through the
// one-parameter view of the coefficient net.
#include "KorSbQrt2Spline.h"
#include "KorAssert.h"
#include "KorJournal.h"
#include "KorSbNumeric.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtQrt2CoefficientWriteOutside = 1;
constexpr int kAtQrt2CoefficientReadOutside = 2;

KorResult qrt2_fail(const std::string& why) {
  return KorResult::failure(KorString(why));
}
// Every out-of-range write through coeff() lands here instead of in the net. All splines share
// this one variable, so nothing read back from it has a meaning.
double qrt2_scratch_value;
// Number of non-zero basis functions at the highest degree. It sizes the stack arrays below, which
// is enough because KorSbQrtBSpline::check refuses higher degrees.
constexpr int MAXP = KORSB_MAX_DEGREE + 1;

// The derivatives' sums of evaluate_derivs for D coordinates known at
// compile time, and for degrees DegreeU, DegreeV known there too (0: the
// degrees given); the loops then unroll, and the same products are summed
// in the same order as for any other count or degree.
template <int D, int DegreeU = 0, int DegreeV = 0>
void qrt2_derivs_sums(const double* coeff, size_t nu, const size_t* iu, const size_t* iv, int degree_u, int degree_v,
                      int n, const double* Du, const double* Dv, double* rows, double* out) {
  // A degree given as a template argument wins over the run-time one, so an instantiation such as
  // <3, 3, 3> must be called only when both degrees really are 3.
  const int p = DegreeU > 0 ? DegreeU : degree_u, q = DegreeV > 0 ? DegreeV : degree_v;
  const int na = n + 1;
  // The loops below only add to rows, so the part in use has to start at zero. Entry (a, l) begins
  // at (a * (q + 1) + l) * D.
  std::fill(rows, rows + static_cast<size_t>(na) * (q + 1) * D, 0.0);
  // The u direction is summed first, once for each u order a and net row l. The second stage then
  // reuses these rows for every v order, so the net is read only once.
  for (int l = 0; l <= q; ++l) {
    const double* base = coeff + iv[l] * nu * D;
    for (int k = 0; k <= p; ++k) {
      const double* P = base + iu[k] * D;
      for (int a = 0; a < na; ++a) {
        const double w = Du[a * (p + 1) + k];
        double* r = rows + (a * (q + 1) + l) * D;
        for (int c = 0; c < D; ++c) r[c] += w * P[c];
      }
    }
  }
  // Slots run by total order, and within one order from pure u to pure v. For n = 2 that is S, Su,
  // Sv, Suu, Suv, Svv, so out must hold (n + 1)(n + 2) / 2 points: 6 for n = 2 and 10 for n = 3.
  int slot = 0;
  for (int total = 0; total <= n; ++total) {
    for (int a = total; a >= 0; --a) {
      const int b = total - a;
      double* dst = out + slot * D;
      for (int c = 0; c < D; ++c) dst[c] = 0.0;
      for (int l = 0; l <= q; ++l) {
        // Row b of Dv holds the v derivatives of order b, so row a of the first stage weighted by
        // it gives the mixed derivative of order (a, b).
        const double w = Dv[b * (q + 1) + l];
        const double* r = rows + (a * (q + 1) + l) * D;
        for (int c = 0; c < D; ++c) dst[c] += w * r[c];
      }
      ++slot;
    }
  }
}

// The partial derivatives up to total order n of a spline with 3 or 4
// coordinates at the point of spans ku, kv and basis derivatives Du, Dv.
void qrt2_derivs_at(const double* coeff, const KorSbQrtBSpline& bu, const KorSbQrtBSpline& bv, int d, size_t ku,
                    const double* Du, size_t kv, const double* Dv, int n, double* out) {
  const int p = bu.degree(), q = bv.degree();
  // Indices are mapped one by one because on a periodic basis the p + 1 coefficients of a span can
  // run over the seam and are then not adjacent in the net.
  size_t iu[MAXP], iv[MAXP];
  for (int k = 0; k <= p; ++k) iu[k] = bu.coeff_index(ku - p + k);
  for (int l = 0; l <= q; ++l) iv[l] = bv.coeff_index(kv - q + l);
  // rows[a][l] = sum_k Du[a][k] * P(iu_k, iv_l)
  double rows[4 * MAXP * 4];
  // The rows buffer above has room for four u orders (n up to 3), MAXP net rows and four
  // coordinates. Callers must keep n and d within that.
  const size_t nu = bu.n_coeff();
  // The last branch takes every d other than 3 as 4, so callers have to filter d before coming
  // here.
  if (d == 3 && p == 3 && q == 3)
    qrt2_derivs_sums<3, 3, 3>(coeff, nu, iu, iv, p, q, n, Du, Dv, rows, out);
  else if (d == 3)
    qrt2_derivs_sums<3>(coeff, nu, iu, iv, p, q, n, Du, Dv, rows, out);
  else
    qrt2_derivs_sums<4>(coeff, nu, iu, iv, p, q, n, Du, Dv, rows, out);
}
}  // namespace

// ---------------------------------------------------------------------------
// KorSbGridBasis

KorSbGridBasis::KorSbGridBasis(const KorSbQrtBSpline& basis, const double* params, size_t n, int n_deriv,
                               KorEvalLimit limit) {
  // The result of init is not kept here. A refused input leaves n_ at 0, and a caller that needs
  // the reason should call init itself.
  init(basis, params, n, n_deriv, limit);
}

// Evaluates the basis once for each parameter and stores values and coefficient indices, so that
// evaluate_grid_rows can reuse them for each row without another span search.
KorResult KorSbGridBasis::init(const KorSbQrtBSpline& basis, const double* params, size_t n, int n_deriv,
                               KorEvalLimit limit) {
  // Emptied before the checks, so a refused call on a table that was filled earlier does not leave
  // the old values in use.
  n_ = 0;
  idx_.clear();
  N_.clear();
  if (!basis.is_valid()) return basis.status();
  if (n > 0 && !params) return qrt2_fail("KorSbGridBasis: null parameters");
  if (n_deriv < 0) return qrt2_fail("KorSbGridBasis: negative derivative order");
  p_ = basis.degree();
  nd_ = n_deriv;
  n_coeff_ = basis.n_coeff();
  const size_t w = static_cast<size_t>(p_ + 1);
  idx_.resize(n * w);
  // Order o of parameter i starts at (i * (nd_ + 1) + o) * w. With degree 3 and one derivative
  // each parameter takes 8 values, so the first derivatives of parameter 2 start at 2 * 8 + 4 =
  // 20.
  N_.resize(n * (nd_ + 1) * w);
  for (size_t i = 0; i < n; ++i)
    basis.eval_basis(params[i], nd_, N_.data() + i * (nd_ + 1) * w, idx_.data() + i * w, limit);
  // Set last, once both tables are filled.
  n_ = n;
  return KorResult();
}

// ---------------------------------------------------------------------------
// KorSbQrt2Spline

KorSbQrt2Spline::KorSbQrt2Spline() {
  status_ = qrt2_fail("KorSbQrt2Spline: empty spline");
}

// Both bases are rebuilt from the breakpoints and multiplicities of the arguments. The first
// failure, in the order u, v, dimension, becomes the status, and the net is allocated, all zero,
// only when everything passed.
KorSbQrt2Spline::KorSbQrt2Spline(const KorSbBSpline& u, const KorSbBSpline& v, int dim) : bu_(u), bv_(v), dim_(dim) {
  if (!bu_.is_valid()) {
    status_ = bu_.status();
  } else if (!bv_.is_valid()) {
    status_ = bv_.status();
  } else if (dim < 1) {
    status_ = qrt2_fail("KorSbQrt2Spline: dimension below 1");
  } else {
    c_.assign(n_coeff() * static_cast<size_t>(dim), 0.0);
    valid_ = true;
  }
}

// The delegated constructor checks the bases and allocates the net, then the coefficients are
// checked and copied in the stored order, u index fastest.
KorSbQrt2Spline::KorSbQrt2Spline(const KorSbBSpline& u, const KorSbBSpline& v, int dim, int count, const double* coeffs)
    : KorSbQrt2Spline(u, v, dim) {
  if (!valid_) return;
  // count is a number of points, not of doubles: for 20 points in three dimensions count is 20 and
  // coeffs must hold 60 values.
  if (count < 0 || static_cast<size_t>(count) != n_coeff()) {
    valid_ = false;
    status_ = qrt2_fail("KorSbQrt2Spline: coefficient count does not match the bases");
    return;
  }
  if (!coeffs) {
    valid_ = false;
    status_ = qrt2_fail("KorSbQrt2Spline: null coefficients");
    return;
  }
  // Values are tested while they are copied, so after a refusal c_ may be partly filled, and
  // valid_ is what keeps it from being evaluated.
  for (size_t i = 0; i < c_.size(); ++i) {
    if (!std::isfinite(coeffs[i])) {
      valid_ = false;
      status_ = qrt2_fail("KorSbQrt2Spline: coefficient is not a finite number");
      return;
    }
    c_[i] = coeffs[i];
  }
}

// Gives write access to coordinate k of point (iu, iv). An index outside the net is reported and
// answered with the scratch variable, so the caller's assignment changes no coefficient.
double& KorSbQrt2Spline::coeff(size_t iu, size_t iv, int k) {
  if (iu >= n_coeff_u() || iv >= n_coeff_v() || k < 0 || k >= dim_) {
    qrt_soft_assertion("korsbqrt2spline", kAtQrt2CoefficientWriteOutside);
    // Reset on each such access so that a value stored by an earlier stray write is not read back.
    qrt2_scratch_value = 0.0;
    return qrt2_scratch_value;
  }
  // The u index runs fastest and the coordinates of a point are adjacent. With 4 points in u and
  // dimension 3, coordinate 1 of point (1, 2) is at (1 + 2 * 4) * 3 + 1 = 28.
  return c_[(iu + iv * n_coeff_u()) * dim_ + k];
}

// Same layout and range test as the writing form, but an index outside the net reads as 0.0 and
// has its own report position.
double KorSbQrt2Spline::coeff(size_t iu, size_t iv, int k) const {
  if (iu >= n_coeff_u() || iv >= n_coeff_v() || k < 0 || k >= dim_) {
    qrt_soft_assertion("korsbqrt2spline", kAtQrt2CoefficientReadOutside);
    return 0.0;
  }
  return c_[(iu + iv * n_coeff_u()) * dim_ + k];
}

// Returns a copy in the stored order, so changing the array does not change the spline.
const KorArray<double> KorSbQrt2Spline::coeff() const {
  KorArray<double> a(c_.size());
  for (size_t i = 0; i < c_.size(); ++i) a[i] = c_[i];
  return a;
}

namespace {
// Non-zero basis functions (or their derivatives of order o) at t in span k.
inline void basis_row(const KorSbQrtBSpline& b, size_t k, double t, int o, double* N) {
  const int p = b.degree();
  if (o == 0) {
    b.basis(k, t, N);
  } else if (o == 1) {
    // basis_d1 delivers values and first derivatives together. The values are dropped here, since
    // only the derivatives are asked for.
    double V[MAXP];
    b.basis_d1(k, t, V, N);
  } else {
    // Holds the orders 0 to o with p + 1 values each. It is large enough because evaluate answers
    // orders above the degree before it calls this function.
    double D[MAXP * MAXP];
    b.basis_derivs(k, t, o, D);
    for (int j = 0; j <= p; ++j) N[j] = D[o * (p + 1) + j];
  }
}
}  // namespace

// Computes one partial derivative of order (ou, ov), with order (0, 0) being the point itself. It
// returns false with out untouched when the spline is invalid, an order is negative or out is
// null.
bool KorSbQrt2Spline::evaluate(double u, double v, int ou, int ov, double* out, KorEvalLimit lu,
                               KorEvalLimit lv) const {
  if (!valid_ || ou < 0 || ov < 0 || !out) return false;
  const int p = bu_.degree(), q = bv_.degree(), d = dim_;
  // Each span is a polynomial of degree p in u and q in v, so higher derivatives vanish. Leaving
  // here also keeps the order passed to basis_row within its buffer.
  if (ou > p || ov > q) {
    for (int c = 0; c < d; ++c) out[c] = 0.0;
    return true;
  }
  // Map first, then look up the span: the span and the basis functions must both see the same
  // mapped parameter, or the weights would belong to other coefficients.
  u = bu_.map_param(u, lu);
  v = bv_.map_param(v, lv);
  const size_t ku = bu_.span(u, lu), kv = bv_.span(v, lv);
  double Nu[MAXP], Nv[MAXP];
  basis_row(bu_, ku, u, ou, Nu);
  basis_row(bv_, kv, v, ov, Nv);
  const size_t nu = n_coeff_u();
  const double* C = c_.data();
  // Without a periodic direction the coefficients in use form one contiguous block of the net, so
  // plain pointer steps replace the index mapping. For p = 3 and span 5 these are the u indices 2
  // to 5.
  if (!bu_.is_periodic() && !bv_.is_periodic()) {
    const double* base = C + ((ku - p) + (kv - q) * nu) * d;
    // Each net row is summed in u before it is weighted in v, which needs fewer multiplications
    // than the general loop below. The order of summation differs from that loop, so the last bits
    // may differ too.
    if (d == 3) {
      double x = 0.0, y = 0.0, z = 0.0;
      for (int l = 0; l <= q; ++l) {
        const double* P = base + l * nu * 3;
        double rx = 0.0, ry = 0.0, rz = 0.0;
        for (int k = 0; k <= p; ++k) {
          rx += Nu[k] * P[3 * k];
          ry += Nu[k] * P[3 * k + 1];
          rz += Nu[k] * P[3 * k + 2];
        }
        x += Nv[l] * rx;
        y += Nv[l] * ry;
        z += Nv[l] * rz;
      }
      out[0] = x;
      out[1] = y;
      out[2] = z;
      return true;
    }
    for (int c = 0; c < d; ++c) out[c] = 0.0;
    for (int l = 0; l <= q; ++l) {
      const double* P = base + l * nu * d;
      for (int k = 0; k <= p; ++k) {
        const double w = Nv[l] * Nu[k];
        for (int c = 0; c < d; ++c) out[c] += w * P[k * d + c];
      }
    }
    return true;
  }
  // At least one direction is periodic, so both go through coeff_index. The u indices are the same
  // for each net row and are worked out once.
  size_t iu[MAXP];
  for (int k = 0; k <= p; ++k) iu[k] = bu_.coeff_index(ku - p + k);
  for (int c = 0; c < d; ++c) out[c] = 0.0;
  for (int l = 0; l <= q; ++l) {
    const double* base = C + bv_.coeff_index(kv - q + l) * nu * d;
    for (int k = 0; k <= p; ++k) {
      const double w = Nv[l] * Nu[k];
      const double* P = base + iu[k] * d;
      for (int c = 0; c < d; ++c) out[c] += w * P[c];
    }
  }
  return true;
}

// Sizes out to one point and forwards. An invalid spline leaves out as it was, while a negative
// order is refused only after the resize.
bool KorSbQrt2Spline::evaluate(double u, double v, int ou, int ov, KorArray<double>& out, KorEvalLimit lu,
                               KorEvalLimit lv) const {
  if (!valid_) return false;
  out.set_size(static_cast<size_t>(dim_));
  return evaluate(u, v, ou, ov, out.data(), lu, lv);
}

// Computes all partial derivatives up to total order n, from 0 to 3, in the slot order S, Su, Sv,
// Suu, Suv, Svv and so on. The caller provides (n + 1)(n + 2) / 2 * dim doubles, for example 18
// for n = 2 in three dimensions.
bool KorSbQrt2Spline::evaluate_derivs(double u, double v, int n, double* out, KorEvalLimit lu, KorEvalLimit lv) const {
  if (!valid_ || n < 0 || n > 3 || !out) return false;
  if (n == 0) return evaluate(u, v, 0, 0, out, lu, lv);
  const int p = bu_.degree(), q = bv_.degree(), d = dim_;
  u = bu_.map_param(u, lu);
  v = bv_.map_param(v, lv);
  const size_t ku = bu_.span(u, lu), kv = bv_.span(v, lv);
  // Shortcut for a point with its first derivatives. It needs contiguous coefficients, hence no
  // periodic direction, and at most four coordinates because of its fixed arrays.
  if (n == 1 && !bu_.is_periodic() && !bv_.is_periodic() && d <= 4) {
    double Nu[MAXP], Du[MAXP], Nv[MAXP], Dv[MAXP];
    bu_.basis_d1(ku, u, Nu, Du);
    bv_.basis_d1(kv, v, Nv, Dv);
    const size_t nu = n_coeff_u();
    const double* base = c_.data() + ((ku - p) + (kv - q) * nu) * d;
    double S[4] = {0, 0, 0, 0}, Su[4] = {0, 0, 0, 0}, Sv[4] = {0, 0, 0, 0};
    for (int l = 0; l <= q; ++l) {
      const double* P = base + l * nu * d;
      double r0[4] = {0, 0, 0, 0}, r1[4] = {0, 0, 0, 0};
      for (int k = 0; k <= p; ++k)
        for (int c = 0; c < d; ++c) {
          r0[c] += Nu[k] * P[k * d + c];
          r1[c] += Du[k] * P[k * d + c];
        }
      // One pass in v serves all three results: S and Su take the value weights Nv on r0 and r1,
      // and Sv takes the derivative weights Dv on r0.
      for (int c = 0; c < d; ++c) {
        S[c] += Nv[l] * r0[c];
        Su[c] += Nv[l] * r1[c];
        Sv[c] += Dv[l] * r0[c];
      }
    }
    for (int c = 0; c < d; ++c) {
      // Same slots as the general code: the point, then Su, then Sv.
      out[c] = S[c];
      out[d + c] = Su[c];
      out[2 * d + c] = Sv[c];
    }
    return true;
  }
  double Du[MAXP * MAXP], Dv[MAXP * MAXP];
  bu_.basis_derivs(ku, u, n, Du);
  bv_.basis_derivs(kv, v, n, Dv);
  // Three and four coordinates share the unrolled sums with evaluate_derivs_from, so both entry
  // points give the same numbers for the same spans and basis values. Below this point d is 1, 2
  // or more than 4.
  if (d == 3 || d == 4) {
    qrt2_derivs_at(c_.data(), bu_, bv_, d, ku, Du, kv, Dv, n, out);
    return true;
  }
  const size_t nu = n_coeff_u();
  size_t iu[MAXP];
  for (int k = 0; k <= p; ++k) iu[k] = bu_.coeff_index(ku - p + k);
  // rows[a][l] = sum_k Du[a][k] * P(iu_k, iv_l)
  const int na = n + 1;
  // On the stack for up to four coordinates (every call of the adjust
  // passes), on the heap beyond.
  constexpr size_t kStackRows = 4 * MAXP * 4;
  double stack_rows[kStackRows];
  std::vector<double> heap_rows;
  const size_t n_rows = static_cast<size_t>(na) * (q + 1) * d;
  double* rows = stack_rows;
  if (n_rows <= kStackRows) {
    std::fill(stack_rows, stack_rows + n_rows, 0.0);
  } else {
    heap_rows.assign(n_rows, 0.0);
    rows = heap_rows.data();
  }
  // Same two stages as qrt2_derivs_sums, with the number of coordinates known only at run time:
  // first the u sums for each net row, then the v sums for each slot.
  for (int l = 0; l <= q; ++l) {
    const size_t iv = bv_.coeff_index(kv - q + l);
    const double* base = c_.data() + iv * nu * d;
    for (int k = 0; k <= p; ++k) {
      const double* P = base + iu[k] * d;
      for (int a = 0; a < na; ++a) {
        const double w = Du[a * (p + 1) + k];
        double* r = rows + (a * (q + 1) + l) * d;
        for (int c = 0; c < d; ++c) r[c] += w * P[c];
      }
    }
  }
  int slot = 0;
  for (int total = 0; total <= n; ++total) {
    for (int a = total; a >= 0; --a) {
      const int b = total - a;
      double* dst = out + slot * d;
      for (int c = 0; c < d; ++c) dst[c] = 0.0;
      for (int l = 0; l <= q; ++l) {
        const double w = Dv[b * (q + 1) + l];
        const double* r = rows + (a * (q + 1) + l) * d;
        for (int c = 0; c < d; ++c) dst[c] += w * r[c];
      }
      ++slot;
    }
  }
  return true;
}

// Entry for callers that already hold the spans and basis derivatives, for example when many
// points share a parameter. Du and Dv must hold the orders 0 to n with degree + 1 values each,
// computed for exactly these spans. Only n of 2 or 3 and dimension 3 or 4 are accepted.
bool KorSbQrt2Spline::evaluate_derivs_from(size_t ku, const double* Du, size_t kv, const double* Dv, int n,
                                           double* out) const {
  const int p = bu_.degree(), q = bv_.degree(), d = dim_;
  if (!valid_ || n < 2 || n > 3 || !out || !Du || !Dv || (d != 3 && d != 4)) return false;
  // Spans count in the evaluation knots and run from the degree to n_eval_coeff() - 1. A smaller
  // ku would make the unsigned ku - p wrap round to a huge index. A clamped cubic with 6
  // coefficients allows the spans 3 to 5.
  if (ku < static_cast<size_t>(p) || ku >= bu_.n_eval_coeff() || kv < static_cast<size_t>(q) ||
      kv >= bv_.n_eval_coeff())
    return false;
  qrt2_derivs_at(c_.data(), bu_, bv_, d, ku, Du, kv, Dv, n, out);
  return true;
}

// Fixing one parameter turns its basis functions into constant weights. Summing the net with them
// leaves one row of coefficients, which with the basis of the other direction is the exact
// isoline, not an approximation.
KorResult KorSbQrt2Spline::isoline(KorSurfaceParConst kind, double t, KorSbQrt1Spline& out, KorEvalLimit limit) const {
  if (!valid_) return status_;
  if (!std::isfinite(t)) return qrt2_fail("KorSbQrt2Spline::isoline: parameter is not a finite number");
  const int d = dim_;
  const size_t nu = n_coeff_u(), nv = n_coeff_v();
  double N[MAXP];
  size_t idx[MAXP];
  // v is fixed: the q + 1 net rows that act at t are blended into one row of nu points, and the
  // curve runs over the u basis.
  if (kind == KorConstV) {
    bv_.eval_basis(t, 0, N, idx, limit);
    std::vector<double> cc(nu * d, 0.0);
    for (int l = 0; l <= bv_.degree(); ++l)
      for (size_t i = 0; i < nu; ++i)
        for (int c = 0; c < d; ++c) cc[i * d + c] += N[l] * c_[(i + idx[l] * nu) * d + c];
    out = KorSbQrt1Spline(bu_, d, static_cast<int>(nu), cc.data());
    return out.status();
  }
  // u is fixed: in each net row the p + 1 points that act at t are blended into one, which gives
  // nv points over the v basis.
  if (kind == KorConstU) {
    bu_.eval_basis(t, 0, N, idx, limit);
    std::vector<double> cc(nv * d, 0.0);
    for (size_t j = 0; j < nv; ++j)
      for (int k = 0; k <= bu_.degree(); ++k)
        for (int c = 0; c < d; ++c) cc[j * d + c] += N[k] * c_[(idx[k] + j * nu) * d + c];
    out = KorSbQrt1Spline(bv_, d, static_cast<int>(nv), cc.data());
    return out.status();
  }
  return qrt2_fail("KorSbQrt2Spline::isoline: unknown constant-parameter kind");
}

// The whole grid is the row range from 0 to the number of v parameters.
KorResult KorSbQrt2Spline::evaluate_grid(const KorSbGridBasis& gu, const KorSbGridBasis& gv, double* out, int ou,
                                         int ov) const {
  return evaluate_grid_rows(gu, gv, 0, gv.size(), out, ou, ov);
}

// Evaluates the grid rows row_begin to row_end - 1. The first of them is written at the start of
// out, so a caller working in blocks passes a pointer to its own block and not to the whole grid.
KorResult KorSbQrt2Spline::evaluate_grid_rows(const KorSbGridBasis& gu, const KorSbGridBasis& gv, size_t row_begin,
                                              size_t row_end, double* out, int ou, int ov) const {
  if (!valid_) return status_;
  if (row_begin > row_end || row_end > gv.size())
    return qrt2_fail("KorSbQrt2Spline::evaluate_grid: rows outside the grid");
  // Only degree and coefficient count are compared, not the breakpoints, so the caller has to
  // prepare gu and gv from the bases of this spline.
  if (gu.degree() != bu_.degree() || gu.n_coeff() != n_coeff_u() || gv.degree() != bv_.degree() ||
      gv.n_coeff() != n_coeff_v())
    return qrt2_fail("KorSbQrt2Spline::evaluate_grid: the grid bases belong to other bases");
  if (ou < 0 || ov < 0 || ou > gu.n_deriv() || ov > gv.n_deriv())
    return qrt2_fail("KorSbQrt2Spline::evaluate_grid: derivative order not prepared in the grid bases");
  // A null output is accepted only when there are no points to write.
  if (!out && gu.size() * (row_end - row_begin) > 0) return qrt2_fail("KorSbQrt2Spline::evaluate_grid: null output");
  const int p = bu_.degree(), q = bv_.degree(), d = dim_;
  const size_t nu = n_coeff_u(), mu = gu.size();
  // One contracted row of the net: on the stack for nets of up to 64 points
  // per row in three dimensions, so that row-by-row callers allocate nothing.
  double small[192];
  std::vector<double> large;
  double* row = small;
  if (nu * d > 192) {
    large.resize(nu * d);
    row = large.data();
  }
  const double* C = c_.data();
  // The sum in v is done once for each grid row and shared by all its u parameters, so each point
  // then costs only p + 1 terms instead of (p + 1)(q + 1).
  for (size_t j = row_begin; j < row_end; ++j) {
    // contract the net with the v basis of v_j: one row of nu points
    const size_t* iv = gv.index(j);
    const double* Nv = gv.values(j, ov);
    {
      // The first term is assigned and not added, which overwrites the previous grid row, so row
      // needs no clearing.
      const double w0 = Nv[0];
      const double* src = C + iv[0] * nu * d;
      for (size_t x = 0; x < nu * d; ++x) row[x] = w0 * src[x];
    }
    for (int l = 1; l <= q; ++l) {
      const double w = Nv[l];
      const double* src = C + iv[l] * nu * d;
      double* r = row;
      for (size_t x = 0; x < nu * d; ++x) r[x] += w * src[x];
    }
    // Within the output, u runs fastest and each grid row takes mu * d values.
    double* dst = out + (j - row_begin) * mu * d;
    const double* R = row;
    if (d == 3 && p == 3) {
      // The common bicubic case, unrolled (the same sums in the same order).
      for (size_t i = 0; i < mu; ++i) {
        const size_t* iu = gu.index(i);
        const double* Nu = gu.values(i, ou);
        const double *P0 = R + iu[0] * 3, *P1 = R + iu[1] * 3, *P2 = R + iu[2] * 3, *P3 = R + iu[3] * 3;
        double x = Nu[0] * P0[0], y = Nu[0] * P0[1], z = Nu[0] * P0[2];
        x += Nu[1] * P1[0];
        y += Nu[1] * P1[1];
        z += Nu[1] * P1[2];
        x += Nu[2] * P2[0];
        y += Nu[2] * P2[1];
        z += Nu[2] * P2[2];
        x += Nu[3] * P3[0];
        y += Nu[3] * P3[1];
        z += Nu[3] * P3[2];
        dst[3 * i] = x;
        dst[3 * i + 1] = y;
        dst[3 * i + 2] = z;
      }
    } else if (d == 3) {
      for (size_t i = 0; i < mu; ++i) {
        const size_t* iu = gu.index(i);
        const double* Nu = gu.values(i, ou);
        double x = 0.0, y = 0.0, z = 0.0;
        for (int k = 0; k <= p; ++k) {
          const double* P = R + iu[k] * 3;
          x += Nu[k] * P[0];
          y += Nu[k] * P[1];
          z += Nu[k] * P[2];
        }
        dst[3 * i] = x;
        dst[3 * i + 1] = y;
        dst[3 * i + 2] = z;
      }
    } else {
      for (size_t i = 0; i < mu; ++i) {
        const size_t* iu = gu.index(i);
        const double* Nu = gu.values(i, ou);
        double* o = dst + i * d;
        for (int c = 0; c < d; ++c) o[c] = 0.0;
        for (int k = 0; k <= p; ++k) {
          const double* P = R + iu[k] * d;
          for (int c = 0; c < d; ++c) o[c] += Nu[k] * P[c];
        }
      }
    }
  }
  return KorResult();
}

// Convenience form that prepares both grid bases on each call. For repeated use on the same
// parameters, prepare them once and call the other form.
KorResult KorSbQrt2Spline::evaluate_grid(const double* us, size_t n_u, const double* vs, size_t n_v,
                                         double* out) const {
  if (!valid_) return status_;
  KorSbGridBasis gu, gv;
  KorResult r = gu.init(bu_, us, n_u);
  if (r.failed()) return r;
  r = gv.init(bv_, vs, n_v);
  if (r.failed()) return r;
  return evaluate_grid(gu, gv, out);
}

// Views the net as a curve in dir whose single point is a whole line of the net across dir. A 4 x
// 5 net in three dimensions becomes 5 points of dimension 12 for V, or 4 points of dimension 15
// for U.
KorSbQrt1Spline KorSbQrt2Spline::as_curve(KorSurfaceParDir dir) const {
  if (!valid_) return KorSbQrt1Spline();
  const size_t nu = n_coeff_u(), nv = n_coeff_v();
  const int d = dim_;
  // For V the stored order already is that of the curve, since each net row lies in one piece, so
  // nothing needs moving.
  if (dir == KorDirV) return KorSbQrt1Spline(bv_, static_cast<int>(nu) * d, static_cast<int>(nv), c_.data());
  // For U the net is transposed point by point so that all points with the same u index become
  // adjacent. With nu = 4, nv = 5 and d = 3, point (1, 2) moves from offset 27 to offset 21.
  std::vector<double> t(c_.size());
  for (size_t iv = 0; iv < nv; ++iv)
    for (size_t iu = 0; iu < nu; ++iu)
      std::copy(c_.begin() + (iu + iv * nu) * d, c_.begin() + (iu + iv * nu + 1) * d, t.begin() + (iu * nv + iv) * d);
  return KorSbQrt1Spline(bu_, static_cast<int>(nv) * d, static_cast<int>(nu), t.data());
}

// Inverse of as_curve: takes over the basis of s in dir and its coefficients, whose number may
// have changed. The other direction must still have the same number of points. All checks come
// before the first assignment, so a refusal leaves the spline unchanged.
KorResult KorSbQrt2Spline::from_curve(KorSurfaceParDir dir, const KorSbQrt1Spline& s) {
  if (!s.is_valid()) return s.status();
  const int d = dim_;
  if (dir == KorDirV) {
    const size_t nu = n_coeff_u();
    if (s.dim() != static_cast<int>(nu) * d) return qrt2_fail("KorSbQrt2Spline::from_curve: dimension mismatch");
    bv_ = s.qrt_bspline();
    c_ = s.coeffs();
    return KorResult();
  }
  const size_t nv = n_coeff_v();
  if (s.dim() != static_cast<int>(nv) * d) return qrt2_fail("KorSbQrt2Spline::from_curve: dimension mismatch");
  bu_ = s.qrt_bspline();
  // Read from the new basis, because the operation on the curve may have added or removed
  // coefficients in u.
  const size_t nu = bu_.n_coeff();
  const std::vector<double>& t = s.coeffs();
  c_.assign(nu * nv * d, 0.0);
  for (size_t iv = 0; iv < nv; ++iv)
    for (size_t iu = 0; iu < nu; ++iu)
      std::copy(t.begin() + (iu * nv + iv) * d, t.begin() + (iu * nv + iv + 1) * d, c_.begin() + (iu + iv * nu) * d);
  return KorResult();
}

// Body of an operation in one direction: view the net as a curve, apply the call, write the result
// back. It expects a parameter named dir and returns on every path, so nothing can follow it. A
// failed call has changed only the local curve, and the result of the call itself is returned
// unless the write-back fails.
#define KORSB2_DIR_OP(call)            \
  if (!valid_) return status_;         \
  KorSbQrt1Spline s = as_curve(dir);   \
  KorResult r = s.call;                \
  if (r.failed()) return r;            \
  KorResult back = from_curve(dir, s); \
  return back.failed() ? back : r;

// These operations compute their weights from the basis alone and apply them to each coordinate,
// so treating a whole line of the net as one point changes all rows or columns consistently.
KorResult KorSbQrt2Spline::insert_bp(KorSurfaceParDir dir, double value, int mult){
    KORSB2_DIR_OP(insert_bp(value, mult))} KorResult KorSbQrt2Spline::elevate_degree(KorSurfaceParDir dir, int nd){
    KORSB2_DIR_OP(elevate_degree(nd))} KorResult KorSbQrt2Spline::trim_extend(KorSurfaceParDir dir, double a, double b){
    KORSB2_DIR_OP(trim_extend(a, b))} KorResult KorSbQrt2Spline::elevate_bnd_mult(KorSurfaceParDir dir, int m){
    KORSB2_DIR_OP(elevate_bnd_mult(m))}

// A linear change of the parameter leaves the coefficients as they are, so only the basis is
// touched and no curve view is needed.
KorResult KorSbQrt2Spline::reparametrize(KorSurfaceParDir dir, double start, double end) {
  if (!valid_) return status_;
  return dir == KorDirU ? bu_.reparametrize(start, end) : bv_.reparametrize(start, end);
}

// deviation is passed on to the curve operation, which works with points of nu * d or nv * d
// coordinates, not with single surface points.
KorResult KorSbQrt2Spline::reduce_mult(KorSurfaceParDir dir, size_t bp, int mult,
                                       double* deviation){KORSB2_DIR_OP(reduce_mult(bp, mult, deviation))}

KorResult KorSbQrt2Spline::reduce_bnd_mult(KorSurfaceParDir dir, int m, double* deviation) {
  KORSB2_DIR_OP(reduce_bnd_mult(m, deviation))
}

// Basis and coefficients must turn together. Reversing only the basis would change the shape of
// the surface.
void KorSbQrt2Spline::reverse(KorSurfaceParDir dir) {
  if (!valid_) return;
  KorSbQrt1Spline s = as_curve(dir);
  s.reverse();
  from_curve(dir, s);
}

// Exchanges the parameters without changing the shape: point (iu, iv) becomes point (iv, iu). In a
// 2 x 3 net, point (1, 0) moves from position 1 to position 0 + 1 * 3 = 3.
void KorSbQrt2Spline::swap_uv() {
  if (!valid_) return;
  const size_t nu = n_coeff_u(), nv = n_coeff_v();
  const int d = dim_;
  std::vector<double> t(c_.size());
  for (size_t iv = 0; iv < nv; ++iv)
    for (size_t iu = 0; iu < nu; ++iu)
      std::copy(c_.begin() + (iu + iv * nu) * d, c_.begin() + (iu + iv * nu + 1) * d, t.begin() + (iv + iu * nv) * d);
  c_ = std::move(t);
  // The bases follow the net. Both counts were read before this, while they still described the
  // old layout.
  std::swap(bu_, bv_);
}

// Largest distance found between the two splines at equal parameters on their common range. It is
// sampled, so the true maximum can be larger. HUGE_VAL means that they cannot be compared: one is
// invalid, the dimensions differ or the ranges do not meet.
double KorSbQrt2Spline::max_deviation(const KorSbQrt2Spline& other, int per) const {
  if (!valid_ || !other.valid_ || other.dim_ != dim_) return HUGE_VAL;
  const double ua = std::max(start_param_u(), other.start_param_u()), ub = std::min(end_param_u(), other.end_param_u());
  const double va = std::max(start_param_v(), other.start_param_v()), vb = std::min(end_param_v(), other.end_param_v());
  // Written with a negation so that a NaN bound is refused as well. Ranges that only touch pass
  // this test.
  if (!(ub >= ua) || !(vb >= va)) return HUGE_VAL;
  // Splits each interval into per equal steps and adds the final break once. The breaks 0, 1, 3
  // with per = 2 give 0, 0.5, 1, 2, 3.
  auto samples = [per](const std::vector<double>& br) {
    std::vector<double> s;
    const int n = per < 1 ? 1 : per;
    for (size_t i = 0; i + 1 < br.size(); ++i)
      for (int k = 0; k < n; ++k) s.push_back(br[i] + (br[i + 1] - br[i]) * k / n);
    s.push_back(br.back());
    return s;
  };
  const std::vector<double> su = samples(korsb_num::merged_breaks(bu_, &other.bu_, ua, ub));
  const std::vector<double> sv = samples(korsb_num::merged_breaks(bv_, &other.bv_, va, vb));
  std::vector<double> a(dim_), b(dim_);
  double best = 0.0;
  for (double v : sv)
    for (double u : su) {
      evaluate(u, v, 0, 0, a.data());
      other.evaluate(u, v, 0, 0, b.data());
      double s = 0.0;
      for (int c = 0; c < dim_; ++c) s += (a[c] - b[c]) * (a[c] - b[c]);
      best = std::max(best, std::sqrt(s));
    }
  return best;
}

// Writes one line for the net and then both bases, indented two further. A negative indent counts
// as 0 for the line written here.
void KorSbQrt2Spline::debug(KorJournal& journal, int level, int indent) const {
  const std::string pad(static_cast<size_t>(indent > 0 ? indent : 0), ' ');
  std::string text = pad + "KorSbQrt2Spline dimension " + std::to_string(dim_) + ", " + std::to_string(n_coeff_u()) +
                     " x " + std::to_string(n_coeff_v()) + " coefficients\n";
  journal << text.c_str();
  bu_.debug(journal, level, indent + 2);
  bv_.debug(journal, level, indent + 2);
}
