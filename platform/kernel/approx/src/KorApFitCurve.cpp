// One-parameter least-squares fitting with fairing and exact constraints, the
// observation containers, chord-length parameters and the fairing energies.
#include <Eigen/Dense>

#include <algorithm>
#include <cmath>

#include "KorApBasisTools.h"
#include "KorApFit.h"
#include "KorApSolve.h"
#include "KorSb.h"

using korap::all_finite;
using korap::in_range;

namespace {
using EMat = Eigen::MatrixXd;

// Computes spline coefficients that minimise weighted squared residuals plus a fairing energy.
// korap_fit_curve validates the input, tries the banded solver and falls back to the dense one,
// and writes the coefficients only after a solve has succeeded; the optional report then measures
// the stored result. The observations and constraints come from KorApCurveData, which
// korap_keep_ends can fill with the end conditions of an existing curve, so it has to run before
// the fit. Chord-length parameters for the points are computed separately, beforehand.
KorResult fail(const char* what) {
  return KorResult::failure(KorString("korap_fit_curve: ") + what);
}

// The fit without exact constraints on a clamped basis: the normal matrix
// (with the fairing term) is banded, half bandwidth the degree, and is
// assembled and factorised (L D L^T) in that band. False, with nothing
// written, when the data leave it short of positive definite (the general
// solver then decides); x receives n rows of dim values, lambda the fairing
// weight.
bool fit_curve_banded(const KorSbQrtBSpline& basis, int dim, const KorApCurveData& data, const KorApFitOptions& options,
                      std::vector<double>& x, double& lambda) {
  // Constraints need the null-space elimination of the dense path, and a periodic basis wraps its
  // indices around, which would put entries outside the band.
  if (!data.constraints().empty() || basis.is_periodic()) return false;
  const int n = static_cast<int>(basis.n_coeff());
  const int p = basis.degree();
  const int w = p + 1;
  // Lower band: entry (i, j), i - p <= j <= i, at i * w + i - j.
  std::vector<double> A(static_cast<std::size_t>(n) * w, 0.0);
  x.assign(static_cast<std::size_t>(n) * dim, 0.0);
  // Room for derivative orders 0 to 3 with up to KORSB_MAX_DEGREE + 1 basis values each.
  // korap_fit_curve rejects other orders before this runs.
  double ders[4 * (KORSB_MAX_DEGREE + 1)];
  std::size_t idx[KORSB_MAX_DEGREE + 1];
  for (const auto& it : data.observations()) {
    if (it.weight == 0.0) continue;
    basis.eval_basis(it.t, it.order, ders, idx, KorEvalFromRight);
    // The values are stored order by order, p + 1 per order, so the requested derivative starts at
    // order * (p + 1): order 2 on degree 3 starts at 8.
    const double* b = ders + static_cast<std::size_t>(it.order) * (p + 1);
    const double* y = data.value(it);
    for (int a = 0; a <= p; ++a) {
      const std::size_t ia = idx[a];
      const double wa = it.weight * b[a];
      for (int c = 0; c < dim; ++c) x[ia * dim + c] += wa * y[c];
      for (int bb = 0; bb <= p; ++bb) {
        const std::size_t ib = idx[bb];
        // The matrix is symmetric, so only its lower half is accumulated; the mirrored pair is met
        // when a and bb trade places.
        if (ib > ia) continue;
        if (ia - ib > static_cast<std::size_t>(p)) return false;
        // With p = 3 and w = 4, entry (5, 3) lands at 5 * 4 + 2 = 22, and each diagonal entry sits
        // at the start of its row.
        A[ia * w + (ia - ib)] += wa * b[bb];
      }
    }
  }
  double trN = 0.0;
  for (int i = 0; i < n; ++i) trN += A[static_cast<std::size_t>(i) * w];
  lambda = 0.0;
  const int k = options.fairing_order;
  // Above the degree the k-th derivative of every polynomial piece vanishes, so there is no energy
  // to add and lambda stays 0.
  if (options.smoothing > 0.0 && k <= p) {
    // The Gram matrix of the k-th derivatives, exact by p + 1 Gauss points
    // per span.
    std::vector<double> K(A.size(), 0.0);
    const double *gx, *gw;
    korsb_gauss_legendre(p + 1, gx, gw);
    for (std::size_t s = 0; s + 1 < basis.n_bp(); ++s) {
      const double a = basis.bp_val(s), e = basis.bp_val(s + 1);
      if (!(e > a)) continue;
      // Maps the Gauss nodes from [-1, 1] onto the span; half is also the factor that scales the
      // weights. For the span [2, 4], mid is 3 and half is 1.
      const double mid = 0.5 * (a + e), half = 0.5 * (e - a);
      for (int q = 0; q <= p; ++q) {
        basis.eval_basis(mid + half * gx[q], k, ders, idx, KorEvalFromRight);
        const double* d = ders + static_cast<std::size_t>(k) * (p + 1);
        const double wq = gw[q] * half;
        for (int i = 0; i <= p; ++i)
          for (int j = 0; j <= p; ++j)
            if (idx[j] <= idx[i] && idx[i] - idx[j] <= static_cast<std::size_t>(p))
              K[idx[i] * w + (idx[i] - idx[j])] += wq * d[i] * d[j];
      }
    }
    double trK = 0.0;
    for (int i = 0; i < n; ++i) trK += K[static_cast<std::size_t>(i) * w];
    if (trK > 0.0 && std::isfinite(trK)) {
      // Scaling by the ratio of the traces makes the smoothing value relative: multiplying all
      // weights by 10 multiplies the matrix, the right-hand side and lambda alike, so the curve
      // stays the same. With trN = 50, trK = 2000 and smoothing 0.01, lambda is 0.00025.
      lambda = options.smoothing * trN / trK;
      for (std::size_t e = 0; e < A.size(); ++e) A[e] += lambda * K[e];
    }
  }
  // L D L^T in place: row i keeps L(i, j) (j < i) and D(i) on its diagonal.
  std::vector<double> t(static_cast<std::size_t>(w));
  double dmax = 0.0, dmin = HUGE_VAL;
  // Works row by row, because row i needs only the finished rows above it. While row i is
  // processed, t holds the products L(i, j) * D(j), which saves multiplying by D again in the
  // inner sums. Row 5 with p = 3 starts at lo = 2, since nothing to the left of that is stored.
  for (int i = 0; i < n; ++i) {
    const int lo = std::max(0, i - p);
    double* Ai = A.data() + static_cast<std::size_t>(i) * w;
    for (int j = lo; j < i; ++j) {
      const double* Aj = A.data() + static_cast<std::size_t>(j) * w;
      double v = Ai[i - j];
      for (int m = std::max(lo, j - p); m < j; ++m) v -= t[m - lo] * Aj[j - m];
      t[j - lo] = v;
      Ai[i - j] = v / Aj[0];
    }
    double d = Ai[0];
    for (int m = lo; m < i; ++m) d -= t[m - lo] * Ai[i - m];
    // A pivot that is zero, negative or not finite means the matrix is not positive definite, so
    // the caller goes on to the dense solver.
    if (!std::isfinite(d) || !(d > 0.0)) return false;
    Ai[0] = d;
    dmax = std::max(dmax, d);
    dmin = std::min(dmin, d);
  }
  // The test is relative to the largest pivot, so it does not depend on the scale of the weights.
  // It also turns away systems that factorise but are nearly singular.
  if (!(dmin > korap::kPivotTolerance * dmax)) return false;
  // Forward substitution with the unit lower factor; x still holds the right-hand side and is
  // overwritten in place, followed by the division by D.
  for (int i = 0; i < n; ++i) {
    const double* Ai = A.data() + static_cast<std::size_t>(i) * w;
    for (int m = std::max(0, i - p); m < i; ++m)
      for (int c = 0; c < dim; ++c)
        x[static_cast<std::size_t>(i) * dim + c] -= Ai[i - m] * x[static_cast<std::size_t>(m) * dim + c];
  }
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < dim; ++c) x[static_cast<std::size_t>(i) * dim + c] /= A[static_cast<std::size_t>(i) * w];
  // Back substitution with the transposed factor. Only rows of L are stored, so each finished x(i)
  // is subtracted from the earlier unknowns it couples to, instead of gathering a column.
  for (int i = n - 1; i >= 0; --i) {
    const double* Ai = A.data() + static_cast<std::size_t>(i) * w;
    for (int m = std::max(0, i - p); m < i; ++m)
      for (int c = 0; c < dim; ++c)
        x[static_cast<std::size_t>(m) * dim + c] -= Ai[i - m] * x[static_cast<std::size_t>(i) * dim + c];
  }
  for (double v : x)
    if (!std::isfinite(v)) return false;
  return true;
}
// The general fit: dense normal equations, exact constraints by null-space
// elimination and the fallbacks of solve_faired_lsq.
KorResult fit_curve_dense(const KorSbQrtBSpline& basis, int dim, const KorApCurveData& data,
                          const KorApFitOptions& options, korap::FitSolution& solved) {
  const int n = static_cast<int>(basis.n_coeff());
  const int p = basis.degree();
  // Normal equations of the observations.
  EMat N = EMat::Zero(n, n), R = EMat::Zero(n, dim);
  std::vector<double> ders(static_cast<std::size_t>(4 * (p + 1)));
  std::vector<std::size_t> idx(static_cast<std::size_t>(p + 1));
  for (const auto& it : data.observations()) {
    if (it.weight == 0.0) continue;
    basis.eval_basis(it.t, it.order, ders.data(), idx.data(), KorEvalFromRight);
    const double* b = ders.data() + static_cast<std::size_t>(it.order) * (p + 1);
    const double* y = data.value(it);
    for (int a = 0; a <= p; ++a) {
      const int ia = static_cast<int>(idx[static_cast<std::size_t>(a)]);
      const double wa = it.weight * b[a];
      for (int c = 0; c < dim; ++c) R(ia, c) += wa * y[c];
      // Both halves are filled here, and indices are accumulated with +=, so a basis function
      // index that occurs twice in one evaluation still adds up correctly.
      for (int bb = 0; bb <= p; ++bb) N(ia, static_cast<int>(idx[static_cast<std::size_t>(bb)])) += wa * b[bb];
    }
  }
  // Exact constraints.
  const int m = static_cast<int>(data.constraints().size());
  EMat C = EMat::Zero(m, n), D = EMat::Zero(m, dim);
  // Each constraint becomes one row of C x = D, holding the basis values of its derivative order.
  // Constraints carry no influence through a weight, as they are imposed exactly.
  for (int r = 0; r < m; ++r) {
    const auto& it = data.constraints()[static_cast<std::size_t>(r)];
    basis.eval_basis(it.t, it.order, ders.data(), idx.data(), KorEvalFromRight);
    const double* b = ders.data() + static_cast<std::size_t>(it.order) * (p + 1);
    for (int a = 0; a <= p; ++a) C(r, static_cast<int>(idx[static_cast<std::size_t>(a)])) += b[a];
    for (int c = 0; c < dim; ++c) D(r, c) = data.value(it)[c];
  }

  const EMat K = EMat(korap::gram_matrix(basis, options.fairing_order));
  const KorResult res = korap::solve_faired_lsq(N, R, K, options.smoothing, C, D, solved);
  if (res.failed()) return fail(res.message().c_str());
  return res;
}
}  // namespace

// ---------------------------------------------------------------- containers

void KorApCurveData::add(std::vector<Item>& list, double t, int order, const double* value, double weight) {
  // The item records the offset at which its values will start, so it must be built before they
  // are appended. An offset, unlike a pointer, stays valid when values_ grows and reallocates.
  Item item{t, order, weight, values_.size()};
  // A null value pointer stands for a zero vector; dim_ numbers are stored either way, so each
  // item owns a full block.
  for (int c = 0; c < dim_; ++c) values_.push_back(value ? value[c] : 0.0);
  list.push_back(item);
}

// Pairs parameters and points up to the shorter of the two arrays, and points without a weight get
// 1. Five parameters, four points and two weights give four observations, the last two with weight
// 1.
void KorApCurveData::add_points(const KorArray<double>& params, const KorArray<Kor3dPoint>& points,
                                const KorArray<double>* weights) {
  const std::size_t n = std::min(params.size(), points.size());
  for (std::size_t i = 0; i < n; ++i) {
    const double w = (weights && i < weights->size()) ? (*weights)[i] : 1.0;
    add(obs_, params[i], 0, points[i].data(), w);
  }
}

void KorApSurfaceData::add(double u, double v, int ou, int ov, const double* value, double weight) {
  Item item{u, v, ou, ov, weight, values_.size()};
  for (int c = 0; c < dim_; ++c) values_.push_back(value ? value[c] : 0.0);
  obs_.push_back(item);
}

// ---------------------------------------------------------------- curve fit

KorResult korap_fit_curve(KorSbQrt1Spline& spline, const KorApCurveData& data, const KorApFitOptions& options,
                          KorApFitReport* report) {
  if (!spline.is_valid()) return fail("invalid spline");
  const KorSbQrtBSpline& basis = spline.qrt_bspline();
  const int dim = spline.dim();
  if (dim != data.dim()) return fail("the data have another dimension than the spline");
  // The negated comparison also rejects NaN, which a plain test for smoothing < 0 would let
  // through.
  if (!(options.smoothing >= 0.0) || !std::isfinite(options.smoothing)) return fail("invalid smoothing value");
  if (options.fairing_order < 1 || options.fairing_order > 3) return fail("fairing order outside 1..3");
  const int n = static_cast<int>(basis.n_coeff());
  if (n <= 0) return fail("empty basis");

  // Validate every item before touching anything.
  std::size_t n_active = 0;
  for (const auto& it : data.observations()) {
    if (!in_range(basis, it.t)) return fail("observation parameter outside the basis range");
    if (it.order < 0 || it.order > 3) return fail("derivative order outside 0..3");
    if (!std::isfinite(it.weight) || it.weight < 0.0) return fail("weights must be finite and not negative");
    if (!all_finite(data.value(it), static_cast<std::size_t>(dim))) return fail("non-finite observation value");
    // Observations of weight 0 are still validated, and the report measures and counts them, but
    // they do not influence the fit. At least one positive weight is required, or there would be
    // nothing to fit.
    if (it.weight > 0.0) ++n_active;
  }
  for (const auto& it : data.constraints()) {
    if (!in_range(basis, it.t)) return fail("constraint parameter outside the basis range");
    if (it.order < 0 || it.order > 3) return fail("derivative order outside 0..3");
    if (!all_finite(data.value(it), static_cast<std::size_t>(dim))) return fail("non-finite constraint value");
  }
  if (n_active == 0) return fail("no observation with a positive weight");

  korap::FitSolution solved;
  std::vector<double> banded;
  KorResult res = KorResult::success();
  if (fit_curve_banded(basis, dim, data, options, banded, solved.lambda)) {
    std::copy(banded.begin(), banded.end(), spline.coeff_data());
    solved.underdetermined = false;
  } else {
    res = fit_curve_dense(basis, dim, data, options, solved);
    // Returning before the coefficients are touched leaves the spline as it was when the solve
    // fails.
    if (res.failed()) return res;
    double* coeff = spline.coeff_data();
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < dim; ++c) coeff[static_cast<std::size_t>(i) * dim + c] = solved.x(i, c);
  }

  if (report) {
    KorApFitReport rep;
    rep.smoothing_weight = solved.lambda;
    rep.underdetermined = solved.underdetermined;
    rep.n_observations = data.observations().size();
    std::vector<double> val(static_cast<std::size_t>(dim));
    double sum2 = 0.0;
    std::size_t n_pos = 0;
    for (std::size_t k = 0; k < data.observations().size(); ++k) {
      const auto& it = data.observations()[k];
      // Evaluates from the same side as the assembly did, so that at a break point with a jump the
      // residual refers to the value that was fitted.
      spline.evaluate(it.t, it.order, val.data(), KorEvalFromRight);
      double d2 = 0.0;
      for (int c = 0; c < dim; ++c) {
        const double d = val[static_cast<std::size_t>(c)] - data.value(it)[c];
        d2 += d * d;
      }
      const double d = std::sqrt(d2);
      if (it.order == 0) {
        sum2 += d2;
        ++n_pos;
        // The n_pos == 1 case records the first position even when its deviation is 0, so
        // max_index and max_param_u refer to a position observation whenever there is one.
        if (d > rep.max_deviation || n_pos == 1) {
          rep.max_deviation = d;
          rep.max_index = k;
          rep.max_param_u = it.t;
        }
      } else {
        rep.max_derivative_deviation = std::max(rep.max_derivative_deviation, d);
      }
    }
    // Only positions enter the mean, since derivatives have other units. Deviations of 3 and 4
    // give sqrt(25 / 2), about 3.54.
    rep.rms_deviation = n_pos ? std::sqrt(sum2 / static_cast<double>(n_pos)) : 0.0;
    for (const auto& it : data.constraints()) {
      spline.evaluate(it.t, it.order, val.data(), KorEvalFromRight);
      double d2 = 0.0;
      for (int c = 0; c < dim; ++c) {
        const double d = val[static_cast<std::size_t>(c)] - data.value(it)[c];
        d2 += d * d;
      }
      rep.max_constraint_deviation = std::max(rep.max_constraint_deviation, std::sqrt(d2));
    }
    *report = rep;
  }
  return solved.underdetermined ? KorResult::warning("korap_fit_curve: under-determined data, faired") : res;
}

// Turns the present end values and derivatives of a curve into exact constraints. Level 0 keeps
// the position, level 1 also the first derivative, and a negative level adds nothing for that end.
// An invalid curve or a dimension mismatch leaves data unchanged without a message.
void korap_keep_ends(const KorSbQrt1Spline& current, int start_level, int end_level, KorApCurveData& data) {
  if (!current.is_valid() || current.dim() != data.dim()) return;
  std::vector<double> val(static_cast<std::size_t>(current.dim()));
  const int pmax = current.degree();
  // Orders above the degree are left out: their derivatives are zero, and their constraint rows
  // would be zero as well. Degree 2 with level 3 gives orders 0 to 2.
  for (int o = 0; o <= std::min(start_level, pmax); ++o) {
    current.evaluate(current.start_param(), o, val.data(), KorEvalFromRight);
    data.add_constraint(current.start_param(), o, val.data());
  }
  for (int o = 0; o <= std::min(end_level, pmax); ++o) {
    // The curve ends here, so the derivatives have to be taken from the last span, to the left of
    // the parameter.
    current.evaluate(current.end_param(), o, val.data(), KorEvalFromLeft);
    data.add_constraint(current.end_param(), o, val.data());
  }
}

// ---------------------------------------------------------------- energies

double korap_fairing_energy(const KorSbQrt1Spline& spline, int order) {
  if (!spline.is_valid() || order < 0) return 0.0;
  // This is the same matrix that the dense fit uses as its fairing term, so the result is the
  // unweighted energy, without lambda.
  const korap::SpMat g = korap::gram_matrix(spline.qrt_bspline(), order);
  return korap::quadratic_form(g, spline.coeff_data(), spline.dim());
}

// The surface counterpart uses the tensor-product energy that korap_fit_surface also minimises; an
// invalid spline or a negative order yields 0.
double korap_fairing_energy(const KorSbQrt2Spline& spline, int order) {
  if (!spline.is_valid() || order < 0) return 0.0;
  const korap::SpMat g = korap::tensor_energy(spline.qrt_bspline_u(), spline.qrt_bspline_v(), order);
  return korap::quadratic_form(g, spline.coeff_data(), spline.dim());
}

// ---------------------------------------------------------------- parameters

KorResult korap_chord_length_params(std::size_t n, int dim, const double* points, double* params, double start,
                                    double end, double exponent) {
  if (n == 0 || !points || !params || dim < 1) return KorResult::failure("korap_chord_length_params: no points");
  if (!std::isfinite(start) || !std::isfinite(end) || !(start < end))
    return KorResult::failure("korap_chord_length_params: invalid parameter range");
  if (!all_finite(points, n * static_cast<std::size_t>(dim)))
    return KorResult::failure("korap_chord_length_params: non-finite coordinates");
  if (!std::isfinite(exponent) || exponent < 0.0)
    return KorResult::failure("korap_chord_length_params: invalid exponent");
  params[0] = 0.0;
  for (std::size_t i = 1; i < n; ++i) {
    double d2 = 0.0;
    for (int c = 0; c < dim; ++c) {
      const double d = points[i * dim + c] - points[(i - 1) * dim + c];
      d2 += d * d;
    }
    const double d = std::sqrt(d2);
    // Accumulates chord length raised to the exponent. For chords 1 and 4 on the range 0 to 1,
    // exponent 1 gives 0, 0.2, 1; exponent 0.5 gives 0, 1/3, 1; exponent 0 gives uniform 0, 0.5,
    // 1. With a positive exponent, coinciding neighbours share a parameter.
    params[i] = params[i - 1] + (exponent == 1.0 ? d : std::pow(d, exponent));
  }
  const double total = params[n - 1];
  // A single point has total length 0 and must be handled before the uniform fallback, which would
  // divide by n - 1 = 0.
  if (n == 1) {
    params[0] = start;
    return KorResult::success();
  }
  // Reached when there is no length to divide by, or when the sum has overflowed; both would make
  // the normalisation below meaningless.
  if (!(total > 0.0) || !std::isfinite(total)) {
    for (std::size_t i = 0; i < n; ++i) params[i] = start + (end - start) * static_cast<double>(i) / (n - 1.0);
    return KorResult::warning("korap_chord_length_params: all points coincide, uniform parameters");
  }
  for (std::size_t i = 0; i < n; ++i) params[i] = start + (end - start) * (params[i] / total);
  // Rounding in the scaling could leave the last parameter slightly off end, even outside the
  // range a fit accepts, so it is set exactly.
  params[n - 1] = end;
  return KorResult::success();
}

KorResult korap_chord_length_params(const KorArray<Kor3dPoint>& points, KorArray<double>& params, double start,
                                    double end, double exponent) {
  const std::size_t n = points.size();
  std::vector<double> xyz(3 * n);
  for (std::size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) xyz[3 * i + c] = points[i][static_cast<std::size_t>(c)];
  std::vector<double> t(n);
  const KorResult r = korap_chord_length_params(n, 3, xyz.data(), t.data(), start, end, exponent);
  if (r.failed()) return r;
  // The result is built in a local vector and copied only now, so a failure, such as an empty
  // point array, leaves params untouched.
  params.set_size(n);
  for (std::size_t i = 0; i < n; ++i) params[i] = t[i];
  return r;
}
