// KorSbQrt1Spline: a spline function of one parameter into d-space over a
// KorSbQrtBSpline basis: coefficient i holds d values (coefficient by
// coefficient in one flat array). Rational curves keep homogeneous coefficients
// (w*x, w*y, w*z, w): every operation here is then exact for them too.
//
// Exact operations (the function does not change): breakpoint insertion, degree
// elevation, restriction and polynomial extension of the range, boundary
// multiplicity elevation, reversal and reparametrisation. Approximate operations
// (multiplicity reduction, knot removal, boundary multiplicity reduction) report
// the deviation they measured by sampling the old function against the new one.
#pragma once

#include "KorGeometryExport.h"
#include "KorSbQrtBSpline.h"

#include <vector>

class KOR_GEOMETRY_API KorSbQrt1Spline {
 public:
  KorSbQrt1Spline();
  // Zero coefficients.
  KorSbQrt1Spline(const KorSbBSpline& basis, int dim);
  // count must equal the basis's n_coeff; the values are copied.
  KorSbQrt1Spline(const KorSbBSpline& basis, int dim, int count, const double* coeffs);
  KorSbQrt1Spline(const KorSbBSpline& basis, int dim, const KorArray<double>& coeffs);
  KorSbQrt1Spline(const KorSbQrt1Spline&) = default;
  KorSbQrt1Spline(KorSbQrt1Spline&&) noexcept = default;
  KorSbQrt1Spline& operator=(const KorSbQrt1Spline&) = default;
  KorSbQrt1Spline& operator=(KorSbQrt1Spline&&) noexcept = default;
  virtual ~KorSbQrt1Spline() = default;

  bool is_valid() const { return valid_; }
  const KorResult& status() const { return status_; }

  virtual int dim() const { return dim_; }
  virtual size_t n_coeff() const { return basis_.n_coeff(); }

  const KorSbQrtBSpline& qrt_bspline() const { return basis_; }
  const KorSbQrtBSpline& b_spline() const { return basis_; }
  int degree() const { return basis_.degree(); }
  size_t n_bp() const { return basis_.n_bp(); }
  double bp_val(size_t i) const { return basis_.bp_val(i); }
  int bp_mult(size_t i) const { return basis_.bp_mult(i); }
  double start_param() const { return basis_.start_param(); }
  double end_param() const { return basis_.end_param(); }
  bool is_periodic() const { return basis_.is_periodic(); }

  // Component j of coefficient i (an index out of range reports the kernel hook
  // and answers a scratch value).
  double& coeff(size_t i, int j);
  double coeff(size_t i, int j) const;
  // All coefficient values, coefficient by coefficient, dim values each.
  const KorArray<double> coeff() const;
  const std::vector<double>& coeffs() const { return c_; }
  const double* coeff_data() const { return c_.data(); }
  double* coeff_data() { return c_.data(); }
  void set_coeff(size_t i, const double* values);
  // Replaces basis and coefficients together (count = basis n_coeff).
  KorResult set(const KorSbQrtBSpline& basis, int dim, const double* coeffs);

  // Value (order 0) or derivative of the given order at t into out (dim values),
  // or, with all_orders, the value and every derivative up to order
  // ((order + 1) * dim values). At a breakpoint the limit chooses the side.
  // Outside the range the end polynomials extend the function (a periodic
  // spline wraps). False for an invalid spline or a negative order.
  bool evaluate(double t, int order, double* out, KorEvalLimit limit = KorEvalFromRight, bool all_orders = false) const;
  bool evaluate(double t, int order, KorArray<double>& out, KorEvalLimit limit = KorEvalFromRight,
                bool all_orders = false) const;

  // --- exact operations ---------------------------------------------------
  // Insert a breakpoint value mult times (raising an existing breakpoint's
  // multiplicity). Fails beyond multiplicity degree + 1 or outside the range.
  KorResult insert_bp(double value, int mult);
  // Represent the same function on a basis whose knots contain this one's on the
  // new range (same degree); fails when the new basis is not such a refinement.
  KorResult refine_to(const KorSbQrtBSpline& basis);
  // Raise the degree to new_degree (the same function; every multiplicity grows
  // by the degree increase so the continuity stays).
  KorResult elevate_degree(int new_degree);
  // Restrict or extend the function to [a, b] (a < b, b - a finite) with
  // clamped ends; the parts outside the old range continue the end
  // polynomials. A periodic function takes a range of at most one period,
  // anywhere (it wraps). Refused when the new coefficients would not be finite.
  KorResult trim_extend(double a, double b);
  // Raise the multiplicity of the end breakpoints (the seam of a periodic
  // spline) to m; m = degree + 1 makes the spline clamped.
  KorResult elevate_bnd_mult(int m);
  KorResult reparametrize(double start, double end);
  void reverse();

  // --- approximate operations ----------------------------------------------
  // Lower the multiplicity of inner breakpoint bp to mult (0 removes it). The
  // coefficients near it are refitted; the measured deviation is returned.
  KorResult reduce_mult(size_t bp, int mult, double* deviation = nullptr);
  // Join the two ends: the spline becomes periodic with boundary multiplicity m
  // (1 <= m <= degree); the coefficients are refitted over the whole range.
  KorResult reduce_bnd_mult(int m, double* deviation = nullptr);
  // Remove as many copies of the inner breakpoint at value as possible while the
  // measured deviation stays within tol; removed tells how many went.
  KorResult remove_knot(double value, double tol, int* removed = nullptr, double* deviation = nullptr);
  // Least-squares approximation of this function on another basis (same range).
  // keep_ends pins the end coefficients of a clamped target to the end values.
  KorResult approximate_on(const KorSbQrtBSpline& basis, KorSbQrt1Spline& out, bool keep_ends,
                           double* deviation = nullptr) const;

  // Largest distance (Euclidean over all dim components) between this function
  // and another one, sampled densely over the intersection of their ranges.
  double max_deviation(const KorSbQrt1Spline& other, int samples_per_segment = 24) const;

  void debug(KorJournal& journal, int level, int indent) const;

 private:
  friend class KorSbQrt2Spline;
  void blossom(size_t span, const double* args, double* out, double* scratch) const;
  KorResult rebase(const KorSbQrtBSpline& target, int elevate);

  KorSbQrtBSpline basis_;
  int dim_ = 0;
  std::vector<double> c_;
  bool valid_ = false;
  KorResult status_;
};
