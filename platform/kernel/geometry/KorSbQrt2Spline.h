// KorSbQrt2Spline: a tensor-product spline function of two parameters (u, v)
// into d-space over two KorSbQrtBSpline bases. Coefficient (iu, iv) is entry
// iu + iv * n_coeff_u (the u index runs fastest), d values each. Rational
// surfaces keep homogeneous coefficients (w*x, w*y, w*z, w).
//
// Evaluation: any partial derivative, or all partials up to a total order, at a
// point; isoparametric lines as KorSbQrt1Spline; and the grid evaluator.
//
// Grid evaluator: KorSbGridBasis holds, for a list of parameters of one
// direction, the span and the non-zero basis functions (and derivatives) of
// each parameter. evaluate_grid(gu, gv, ...) then evaluates the whole grid
// S(u_i, v_j): for every v_j it first contracts the control net with the v
// basis into one row of n_coeff_u points, then every u_i of the grid takes
// degree_u + 1 of those row points. The bases can be reused for any number of
// grids and for every spline on the same two bases. The output of point (i, j)
// starts at out[(i + j * n_u) * dim] (u runs fastest, like the coefficients).
#pragma once

#include "KorGeometryExport.h"
#include "KorSbQrt1Spline.h"

#include <vector>

// Which parameter an isoparametric line keeps constant: 0 u (the line runs in
// v), 1 v (the line runs in u).
typedef int KorSurfaceParConst;
constexpr KorSurfaceParConst KorConstU = 0;
constexpr KorSurfaceParConst KorConstV = 1;

// A parameter direction of a surface: 0 u, 1 v.
typedef int KorSurfaceParDir;
constexpr KorSurfaceParDir KorDirU = 0;
constexpr KorSurfaceParDir KorDirV = 1;

class KOR_GEOMETRY_API KorSbGridBasis {
 public:
  KorSbGridBasis() = default;
  // Spans and basis functions with derivatives up to n_deriv at every parameter.
  KorSbGridBasis(const KorSbQrtBSpline& basis, const double* params, size_t n, int n_deriv = 0,
                 KorEvalLimit limit = KorEvalFromRight);
  KorResult init(const KorSbQrtBSpline& basis, const double* params, size_t n, int n_deriv = 0,
                 KorEvalLimit limit = KorEvalFromRight);

  size_t size() const { return n_; }
  int degree() const { return p_; }
  int n_deriv() const { return nd_; }
  size_t n_coeff() const { return n_coeff_; }
  // Coefficient indices of parameter i (degree + 1 of them).
  const size_t* index(size_t i) const { return idx_.data() + i * (p_ + 1); }
  // Basis values of derivative order o at parameter i (degree + 1 of them).
  const double* values(size_t i, int o) const { return N_.data() + (i * (nd_ + 1) + o) * (p_ + 1); }

 private:
  size_t n_ = 0;
  int p_ = 0;
  int nd_ = 0;
  size_t n_coeff_ = 0;
  std::vector<size_t> idx_;
  std::vector<double> N_;
};

class KOR_GEOMETRY_API KorSbQrt2Spline {
 public:
  KorSbQrt2Spline();
  KorSbQrt2Spline(const KorSbBSpline& u, const KorSbBSpline& v, int dim);
  // count = n_coeff_u * n_coeff_v coefficients, u running fastest.
  KorSbQrt2Spline(const KorSbBSpline& u, const KorSbBSpline& v, int dim, int count, const double* coeffs);
  KorSbQrt2Spline(const KorSbQrt2Spline&) = default;
  KorSbQrt2Spline(KorSbQrt2Spline&&) noexcept = default;
  KorSbQrt2Spline& operator=(const KorSbQrt2Spline&) = default;
  KorSbQrt2Spline& operator=(KorSbQrt2Spline&&) noexcept = default;
  virtual ~KorSbQrt2Spline() = default;

  bool is_valid() const { return valid_; }
  const KorResult& status() const { return status_; }

  virtual int dim() const { return dim_; }
  virtual size_t n_coeff() const { return bu_.n_coeff() * bv_.n_coeff(); }
  size_t n_coeff_u() const { return bu_.n_coeff(); }
  size_t n_coeff_v() const { return bv_.n_coeff(); }
  const KorSbQrtBSpline& qrt_bspline_u() const { return bu_; }
  const KorSbQrtBSpline& qrt_bspline_v() const { return bv_; }
  const KorSbQrtBSpline& qrt_bspline(KorSurfaceParDir dir) const { return dir == KorDirU ? bu_ : bv_; }
  int degree_u() const { return bu_.degree(); }
  int degree_v() const { return bv_.degree(); }
  size_t n_bp_u() const { return bu_.n_bp(); }
  size_t n_bp_v() const { return bv_.n_bp(); }
  double bp_val_u(size_t i) const { return bu_.bp_val(i); }
  double bp_val_v(size_t i) const { return bv_.bp_val(i); }
  int bp_mult_u(size_t i) const { return bu_.bp_mult(i); }
  int bp_mult_v(size_t i) const { return bv_.bp_mult(i); }
  double start_param_u() const { return bu_.start_param(); }
  double end_param_u() const { return bu_.end_param(); }
  double start_param_v() const { return bv_.start_param(); }
  double end_param_v() const { return bv_.end_param(); }

  double& coeff(size_t iu, size_t iv, int k);
  double coeff(size_t iu, size_t iv, int k) const;
  const KorArray<double> coeff() const;
  const std::vector<double>& coeffs() const { return c_; }
  const double* coeff_data() const { return c_.data(); }
  double* coeff_data() { return c_.data(); }

  // The partial derivative d^(ou+ov) / du^ou dv^ov at (u, v) into out (dim values).
  bool evaluate(double u, double v, int order_u, int order_v, double* out, KorEvalLimit limit_u = KorEvalFromRight,
                KorEvalLimit limit_v = KorEvalFromRight) const;
  // Value only (the arguments the approximation functions pass: out, limits).
  bool evaluate(double u, double v, double* out, KorEvalLimit limit_u = KorEvalFromRight,
                KorEvalLimit limit_v = KorEvalFromRight) const {
    return evaluate(u, v, 0, 0, out, limit_u, limit_v);
  }
  bool evaluate(double u, double v, int order_u, int order_v, KorArray<double>& out,
                KorEvalLimit limit_u = KorEvalFromRight, KorEvalLimit limit_v = KorEvalFromRight) const;
  // Every partial derivative up to total order n (0..3) into out, dim values
  // each, in the order S, Su, Sv, Suu, Suv, Svv, Suuu, Suuv, Suvv, Svvv.
  bool evaluate_derivs(double u, double v, int n, double* out, KorEvalLimit limit_u = KorEvalFromRight,
                       KorEvalLimit limit_v = KorEvalFromRight) const;
  // The same for n = 2 or 3 and dimension 3 or 4 at the point whose spans and
  // basis derivatives are given (span_u and Du as the u basis's span() and
  // basis_derivs(span_u, u, n, Du) give them at the evaluation's parameter,
  // likewise for v): the same sums, so the same numbers, for callers whose
  // points share their bases. False (nothing written) otherwise.
  bool evaluate_derivs_from(size_t span_u, const double* Du, size_t span_v, const double* Dv, int n, double* out) const;

  // Isoparametric line: kind KorConstV (1) at v = t gives the line in u on the
  // u basis; kind KorConstU (0) at u = t the line in v on the v basis.
  KorResult isoline(KorSurfaceParConst kind, double t, KorSbQrt1Spline& out,
                    KorEvalLimit limit = KorEvalFromRight) const;

  // Grid evaluation of the partial (order_u, order_v) (each within the bases'
  // n_deriv) into out: gu.size() * gv.size() * dim values, u fastest.
  KorResult evaluate_grid(const KorSbGridBasis& gu, const KorSbGridBasis& gv, double* out, int order_u = 0,
                          int order_v = 0) const;
  // Rows row_begin .. row_end - 1 of that grid (the v parameters of gv with
  // those indices) into out, row row_begin first: lets a caller walk a large
  // grid in strips through a buffer of its own size.
  KorResult evaluate_grid_rows(const KorSbGridBasis& gu, const KorSbGridBasis& gv, size_t row_begin, size_t row_end,
                               double* out, int order_u = 0, int order_v = 0) const;
  // Convenience: builds both grid bases from the parameter lists.
  KorResult evaluate_grid(const double* us, size_t n_u, const double* vs, size_t n_v, double* out) const;

  // The spline seen as a one-parameter spline along dir: along u, coefficient iu
  // holds the n_coeff_v * dim values of column iu; along v, coefficient iv holds
  // the n_coeff_u * dim values of row iv. from_curve takes such a spline back.
  KorSbQrt1Spline as_curve(KorSurfaceParDir dir) const;
  KorResult from_curve(KorSurfaceParDir dir, const KorSbQrt1Spline& curve);

  // Exact and approximate operations of KorSbQrt1Spline, per direction.
  KorResult insert_bp(KorSurfaceParDir dir, double value, int mult);
  KorResult elevate_degree(KorSurfaceParDir dir, int new_degree);
  KorResult trim_extend(KorSurfaceParDir dir, double a, double b);
  KorResult reparametrize(KorSurfaceParDir dir, double start, double end);
  KorResult reduce_mult(KorSurfaceParDir dir, size_t bp, int mult, double* deviation = nullptr);
  KorResult elevate_bnd_mult(KorSurfaceParDir dir, int m);
  KorResult reduce_bnd_mult(KorSurfaceParDir dir, int m, double* deviation = nullptr);
  void reverse(KorSurfaceParDir dir);
  // Exchange u and v.
  void swap_uv();

  double max_deviation(const KorSbQrt2Spline& other, int samples_per_segment = 8) const;

  void debug(KorJournal& journal, int level, int indent) const;

 private:
  KorSbQrtBSpline bu_, bv_;
  int dim_ = 0;
  std::vector<double> c_;
  bool valid_ = false;
  KorResult status_;
};
