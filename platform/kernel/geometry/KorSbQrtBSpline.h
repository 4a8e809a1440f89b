// KorSbQrtBSpline: the kernel's B-spline basis. A degree, ascending breakpoint
// values and their multiplicities; the ends are either clamped (multiplicity
// degree + 1 at both ends) or periodic (the same multiplicity m <= degree at both
// ends: the first and the last breakpoint are one seam of multiplicity m and the
// coefficients wrap around). The basis keeps a flat evaluation knot vector so
// that span lookup and the Cox-de Boor recursion run without allocation.
//
// Coefficient indexing: coefficient j's basis function starts at knot u_j of the
// knot sequence u_0 <= u_1 <= ... whose first entries are the copies of the first
// breakpoint. For a clamped basis this is the usual clamped knot vector.
#pragma once

#include "KorArray.h"
#include "KorGeometryExport.h"
#include "KorInterval.h"
#include "KorResult.h"
#include "KorSbBSpline.h"
#include "KorSbBasisFuns.h"

#include <initializer_list>
#include <vector>

class KorJournal;

class KOR_GEOMETRY_API KorSbQrtBSpline : public KorSbBSpline {
 public:
  // An empty basis (no breakpoints); is_valid() is false.
  KorSbQrtBSpline();
  // Breakpoints (strictly ascending, finite) and their multiplicities. Every span
  // between neighbours must be a normal number (at least 2.2e-308) and the whole
  // range finite, also when a periodic basis extends it by a period on each side.
  // Bad input leaves an invalid basis whose status() tells why.
  KorSbQrtBSpline(int degree, const KorArray<double>& bps, const KorArray<int>& mults);
  KorSbQrtBSpline(int degree, std::initializer_list<double> bps, std::initializer_list<int> mults);
  KorSbQrtBSpline(int degree, size_t n_bp, const double* bps, const int* mults);
  // n_bp uniformly spaced breakpoints over range, clamped ends, inner breakpoints
  // of multiplicity inner_mult (0 or less means 1). An empty range (start above
  // end) stands for the unit interval [0, 1].
  KorSbQrtBSpline(int degree, const KorInterval& range, size_t n_bp, int inner_mult);
  // Copy of any basis behind the break-point interface.
  explicit KorSbQrtBSpline(const KorSbBSpline& other);
  KorSbQrtBSpline(const KorSbQrtBSpline&) = default;
  KorSbQrtBSpline(KorSbQrtBSpline&&) noexcept = default;
  KorSbQrtBSpline& operator=(const KorSbQrtBSpline&) = default;
  KorSbQrtBSpline& operator=(KorSbQrtBSpline&&) noexcept = default;
  ~KorSbQrtBSpline() override = default;

  // Validating factory: the result tells what is wrong with the input.
  static KorResult create(int degree, size_t n_bp, const double* bps, const int* mults, KorSbQrtBSpline& out);
  static KorResult check(int degree, size_t n_bp, const double* bps, const int* mults);

  bool is_valid() const { return valid_; }
  const KorResult& status() const { return status_; }

  // Break-point interface.
  int degree() const override { return degree_; }
  size_t n_bp() const override { return bp_.size(); }
  size_t n_coeff() const override { return n_coeff_; }
  double bp_val(size_t i) const override;
  int bp_mult(size_t i) const override;
  bool is_clamped() const override { return valid_ && !periodic_; }
  bool is_periodic() const override { return valid_ && periodic_; }

  double start_param() const { return bp_.empty() ? 0.0 : bp_.front(); }
  double end_param() const { return bp_.empty() ? 0.0 : bp_.back(); }
  KorInterval range() const;
  double period() const { return end_param() - start_param(); }
  const std::vector<double>& bp_values() const { return bp_; }
  const std::vector<int>& bp_mults() const { return mult_; }
  void get_bp(KorArray<double>& values, KorArray<int>& mults) const;

  // Segments are the intervals between consecutive breakpoints, 0 to n_bp - 2.
  size_t n_segments() const { return bp_.size() < 2 ? 0 : bp_.size() - 1; }
  // Segment of t; at a breakpoint the limit picks the segment ending there (left)
  // or starting there (right). Parameters outside the range give the first or
  // the last segment (a periodic basis wraps them first).
  size_t segment(double t, KorEvalLimit limit = KorEvalFromRight) const;
  // First and last coefficient index acting on a segment (end = start + degree,
  // taken modulo n_coeff for a periodic basis).
  size_t start_index(size_t segment) const;
  size_t end_index(size_t segment) const;
  // Breakpoint index of a value, or -1 when no breakpoint lies within tol.
  long find_bp(double value, double tol = 0.0) const;

  // Evaluation knot vector: for a clamped basis the clamped knot vector
  // (n_coeff + degree + 1 knots); for a periodic basis the knot sequence extended
  // by a period on both sides, with n_eval_coeff() = n_coeff + degree + 1 - m
  // evaluation coefficients that map back with coeff_index().
  const double* knots() const { return knots_.data(); }
  size_t n_knots() const { return knots_.size(); }
  size_t n_eval_coeff() const { return n_eval_; }
  size_t coeff_index(size_t eval_index) const {
    if (!periodic_) return eval_index;
    return (eval_index + n_coeff_ - offset_) % n_coeff_;
  }
  size_t eval_offset() const { return offset_; }
  // The clamped knot vector, or one period u_0 .. u_(n_coeff-1) of a periodic basis.
  void get_knots(KorArray<double>& knots) const;

  // Fast evaluation. map_param wraps a parameter of a periodic basis into the
  // range (a seam parameter with the left limit maps to the end); span() then
  // gives the evaluation span whose basis functions are those of coefficients
  // coeff_index(span - degree + j), j = 0..degree.
  double map_param(double t, KorEvalLimit limit) const { return periodic_ ? wrap_param(t, limit) : t; }
  size_t span(double t, KorEvalLimit limit) const { return korsb_find_span(knots_.data(), n_eval_, degree_, t, limit); }
  void basis(size_t span, double t, double* N) const {
    korsb_basis_funs_inv(knots_.data(), span, degree_, t, inv_.data() + (span - degree_) * n_inv_, N);
  }
  // Values and first derivatives of the non-zero basis functions.
  void basis_d1(size_t span, double t, double* N, double* D) const {
    korsb_basis_funs_d1(knots_.data(), span, degree_, t, inv_.data() + (span - degree_) * n_inv_, N, D);
  }
  void basis_derivs(size_t span, double t, int nd, double* ders) const {
    korsb_ders_basis_funs(knots_.data(), span, degree_, t, nd, ders);
  }
  // All in one: the non-zero basis functions (and derivatives up to nd, laid out
  // as in korsb_ders_basis_funs) at t, and the coefficient index of each.
  void eval_basis(double t, int nd, double* ders, size_t* coeff, KorEvalLimit limit = KorEvalFromRight) const;
  // The whole basis at t: values[i] for every coefficient i (n_coeff entries).
  void eval_all(double t, int derivative, double* values, KorEvalLimit limit = KorEvalFromRight) const;

  // Reverse the parameter direction: breakpoint t becomes start + end - t.
  void reverse();
  // Map the breakpoints linearly onto [start, end] (start < end). A range that the
  // breakpoints cannot take (they would collapse, or spans would leave the normal
  // numbers) fails and leaves the basis unchanged.
  KorResult reparametrize(double start, double end);
  // Same degree, ends and breakpoints (within tol) and multiplicities.
  bool equals(const KorSbBSpline& other, double tol = 0.0) const;
  bool operator==(const KorSbQrtBSpline& other) const { return equals(other, 0.0); }

  void debug(KorJournal& journal, int level, int indent) const;

 private:
  void build();
  void build_inverses();
  double wrap_param(double t, KorEvalLimit limit) const;
  void set_invalid(const KorResult& why);

  int degree_ = 0;
  std::vector<double> bp_;
  std::vector<int> mult_;
  std::vector<double> knots_;
  size_t n_coeff_ = 0;
  size_t n_eval_ = 0;
  size_t offset_ = 0;
  // reciprocal knot differences per evaluation span (see korsb_basis_funs_inv)
  std::vector<double> inv_;
  size_t n_inv_ = 0;
  bool periodic_ = false;
  bool valid_ = false;
  KorResult status_;
};
