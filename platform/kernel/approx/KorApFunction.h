// Approximation functions (KorAp): functions of one parameter
// (KorAp1MFunction) or two parameters (KorAp2MFunction) into n-space that the
// kernel evaluates through virtual slots and approximates by splines, the
// spline-curve family (KorAp2MSplineCurveFamily: a family of curves on one
// basis, parametrised by a cross parameter), the digitisation test
// korap_contain and the adaptive spline approximations of such functions.
//
// Slots are listed in their virtual order; all are const but the destructor.
// A derived class fills native_value (pure) and whatever else it knows; the
// defaults below describe a function over [0, 1] (two bend parameters), not
// digitised, not periodic, with derivatives from difference quotients.
//
// Digitisation: a digitised function may be evaluated only at its
// digitisation parameters (korap_contain tells whether a parameter is one).
// Derivatives: derivative() uses native_derivative where
// derivative_available() says so, else central difference quotients of the
// values (one-sided at the ends of the range and towards the evaluation limit).
#pragma once

#include <cstddef>
#include <cstdint>

#include "KorApproxExport.h"
#include "KorArray.h"
#include "KorJournal.h"
#include "KorResult.h"
#include "KorSbQrt1Spline.h"
#include "KorSbQrt2Spline.h"

// Whether t is one of the parameters (within the parameter tolerance
// Kor3dResObj::same_par_tol() times max(1, |t|)). False for null or empty.
KOR_APPROX_API bool korap_contain(const KorArray<double>* params, double t);

class KOR_APPROX_API KorAp1MFunction {
 public:
  KorAp1MFunction() = default;
  KorAp1MFunction(const KorAp1MFunction&) = default;
  KorAp1MFunction& operator=(const KorAp1MFunction&) = default;

  virtual ~KorAp1MFunction() = default;
  // Nothing below level 2; else the outer indent, "KorAp1MFunction begin {\n",
  // the dimension and the range (indent plus a step), "KorAp1MFunction end   }\n".
  virtual void debug(KorJournal& journal, KorDebug level, int indent) const;
  // Number of components of a value (default 0: no function).
  virtual int dim() const { return 0; }
  // Bend parameters: the parameters where the function is not smooth, the
  // first and the last delimiting the range (default 0 and 1).
  virtual std::uint64_t n_bend() const { return 2; }
  virtual double bend_param(std::uint64_t index) const { return index == 0 ? 0.0 : 1.0; }
  virtual int n_embedded_curve() const { return 0; }
  virtual bool is_digitized() const { return false; }
  virtual const KorArray<double>* dig_param() const { return nullptr; }
  virtual bool is_periodic() const { return false; }
  // Continuity order joining the two ends of a periodic function; -1 none.
  virtual int bnd_transition_quality() const { return -1; }
  virtual bool adjust_derivatives() const { return false; }
  virtual bool include_derivative(double t, KorEvalLimit limit, int order) const {
    return derivative_available(t, limit, order);
  }
  virtual bool derivative_available(double, KorEvalLimit, int) const { return false; }
  // Smallest distance of a point (dim values) from the function over its range
  // (samples per bend interval, then safeguarded Newton); t receives the
  // parameter. A negative value when nothing could be evaluated.
  virtual double distance(const double* point, double* t = nullptr) const;
  // distance() for n points (dim values each) into out; false when any failed.
  virtual bool distances(std::size_t n, const double* points, double* out) const;
  virtual bool original_parameters_available() const { return false; }
  virtual const KorArray<double>* original_parameters() const { return nullptr; }
  virtual void fix_parameters() const {}
  // Value at t into out (dim values); false when t cannot be evaluated.
  virtual bool native_value(double t, double* out) const = 0;
  // Derivative of the order at t; false when not available (default).
  virtual bool native_derivative(double, KorEvalLimit, int, double*) const { return false; }

  // Public non-virtual operations.
  double start_param() const { return bend_param(0); }
  double end_param() const { return bend_param(n_bend() > 0 ? n_bend() - 1 : 0); }
  bool value(double t, double* out) const { return native_value(t, out); }
  // Order 1..3 (order 0 is the value).
  bool derivative(double t, KorEvalLimit limit, int order, double* out) const;
};

class KOR_APPROX_API KorAp2MFunction {
 public:
  KorAp2MFunction() = default;
  KorAp2MFunction(const KorAp2MFunction&) = default;
  KorAp2MFunction& operator=(const KorAp2MFunction&) = default;

  virtual ~KorAp2MFunction() = default;
  virtual int dim() const { return 0; }
  virtual std::uint64_t n_bend(KorSurfaceParDir) const { return 2; }
  virtual double bend_param(KorSurfaceParDir, std::uint64_t index) const { return index == 0 ? 0.0 : 1.0; }
  // Discontinuities inside the domain (default: none beyond the bend lines).
  virtual std::uint64_t n_discont(KorSurfaceParDir) const { return 0; }
  virtual double discont_param(KorSurfaceParDir, std::uint64_t) const { return 0.0; }
  // Whether the description is usable (default: a positive dimension and
  // ascending bend parameters in both directions).
  virtual bool is_consistent() const;
  virtual bool is_digitized(KorSurfaceParDir) const { return false; }
  virtual const KorArray<double>* dig_param(KorSurfaceParDir) const { return nullptr; }
  virtual bool is_periodic(KorSurfaceParDir) const { return false; }
  virtual int bnd_transition_quality(KorSurfaceParDir) const { return -1; }
  virtual bool adjust_derivatives(KorSurfaceParDir) const { return false; }
  // kind tells which parameter is held (KorConstU: u = t, KorConstV: v = t).
  virtual bool include_derivative(KorSurfaceParConst kind, double t, KorEvalLimit limit, int order_u,
                                  int order_v) const {
    return derivative_available(kind, t, limit, order_u, order_v);
  }
  virtual bool derivative_available(KorSurfaceParConst, double, KorEvalLimit, int, int) const { return false; }
  // Smallest distance of a point from the function over its domain (sampled,
  // then Newton on the first derivatives); uv receives the parameters.
  virtual double distance(const double* point, double* uv = nullptr) const;
  virtual bool original_parameters_available() const { return false; }
  virtual const KorArray<double>* original_parameters() const { return nullptr; }
  virtual void debug(KorJournal& journal, KorDebug level, int indent) const;
  virtual bool native_value(double u, double v, double* out) const = 0;
  virtual bool native_derivative(double, double, KorEvalLimit, KorEvalLimit, int, int, double*) const { return false; }

  double start_param(KorSurfaceParDir dir) const { return bend_param(dir, 0); }
  double end_param(KorSurfaceParDir dir) const { return bend_param(dir, n_bend(dir) > 0 ? n_bend(dir) - 1 : 0); }
  bool value(double u, double v, double* out) const { return native_value(u, v, out); }
  // Partial derivative (order_u, order_v), total order 1..2: native where
  // available (asked with the held parameter of the other direction), else
  // difference quotients.
  bool derivative(double u, double v, KorEvalLimit limit_u, KorEvalLimit limit_v, int order_u, int order_v,
                  double* out) const;
};

// A family of curves on one basis (the U basis), one curve for every value of
// the cross parameter v on the cross basis: u_line_coeffs(v) gives the
// coefficients of the curve at v; the function value at (u, v) is that curve
// at u. The family fills dim, n_bend, bend_param, is_digitized and
// native_value; a derived class fills u_line_coeffs (and cross_strip_coeffs,
// which defaults to generic_cross_strip_coeffs).
class KOR_APPROX_API KorAp2MSplineCurveFamily : public KorAp2MFunction {
 public:
  // u_basis: the basis of every curve; cross: the basis in v (its range is the
  // v range); dim: the dimension of the curves.
  KorAp2MSplineCurveFamily(const KorSbQrtBSpline& u_basis, const KorSbQrtBSpline& cross, int dim);
  KorAp2MSplineCurveFamily(const KorAp2MSplineCurveFamily&) = default;
  KorAp2MSplineCurveFamily& operator=(const KorAp2MSplineCurveFamily&) = default;
  ~KorAp2MSplineCurveFamily() override = default;

  int dim() const override { return dim_; }
  // Breakpoints of the U basis (U) and of the cross basis (V).
  std::uint64_t n_bend(KorSurfaceParDir dir) const override;
  double bend_param(KorSurfaceParDir dir, std::uint64_t index) const override;
  bool is_digitized(KorSurfaceParDir) const override { return false; }
  bool native_value(double u, double v, double* out) const override;
  void debug(KorJournal& journal, KorDebug level, int indent) const override;

  // Coefficients of the curve at v: n_coeff of the U basis times dim values.
  virtual bool u_line_coeffs(double v, double* out) const = 0;
  // Their derivative with respect to v (same layout).
  virtual bool cross_strip_coeffs(double v, KorEvalLimit limit, double* out) const {
    return generic_cross_strip_coeffs(v, limit, out);
  }
  bool original_parameters_available() const override { return false; }
  const KorArray<double>* original_parameters() const override { return nullptr; }

  const KorSbQrtBSpline& u_basis() const { return u_; }
  const KorSbQrtBSpline& cross_basis() const { return cross_; }
  std::size_t n_line_coeffs() const { return u_.n_coeff() * static_cast<std::size_t>(dim_ > 0 ? dim_ : 0); }

 protected:
  // Difference quotient of u_line_coeffs in v (central inside the range,
  // one-sided at its ends and towards the limit at a breakpoint of the cross basis).
  bool generic_cross_strip_coeffs(double v, KorEvalLimit limit, double* out) const;

 private:
  KorSbQrtBSpline u_;
  KorSbQrtBSpline cross_;
  int dim_;
};

// Adaptive spline approximation of a function: breakpoints at its bend
// parameters, least-squares fits on samples (digitised functions: at their
// digitisation parameters only), spans split where the deviation measured at
// points between the fit samples exceeds the tolerance, up to max_segments
// per direction. deviation receives the measured largest distance. A warning
// when the tolerance was not met. Fails for a function without dimension or
// with an empty range, and when values cannot be evaluated.
KOR_APPROX_API KorResult korap_approximate(const KorAp1MFunction& f, int degree, double tolerance, KorSbQrt1Spline& out,
                                           double* deviation = nullptr, int max_segments = 256);
KOR_APPROX_API KorResult korap_approximate(const KorAp2MFunction& f, int degree_u, int degree_v, double tolerance,
                                           KorSbQrt2Spline& out, double* deviation = nullptr, int max_segments = 64);
