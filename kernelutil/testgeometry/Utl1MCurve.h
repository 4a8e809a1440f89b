// Analytic test curves on the kernel's one-parameter approximation-function
// interface: Utl1MCurve (an embedded affine map placing the shape in n-space,
// an optional digitization, and switches that make derivatives unavailable or
// ten times too long), the circular arc Utl1MCircle, the kernel-spline
// wrapper Utl1MSplFunction, and approx_circle_C1, the C1 cubic spline of a
// circular arc.
#pragma once

#include <cstdint>

#include "BLIXutlExport.h"
#include "KorApFunction.h"
#include "KorArray.h"
#include "KorSbQrt1Spline.h"
#include "UtlMdOnFrame.h"

class BLIX_UTL_API Utl1MCurve : public KorAp1MFunction {
 public:
  // Empty map: dimension -1 until one is assigned.
  Utl1MCurve() = default;
  // The identity map of that dimension.
  explicit Utl1MCurve(int dim);
  Utl1MCurve(const Utl1MCurve&) = default;
  Utl1MCurve& operator=(const Utl1MCurve& other);
  ~Utl1MCurve() override = default;

  void debug(KorJournal& journal, KorDebug level, int indent) const override;
  int dim() const override { return map_.dim(); }
  std::uint64_t n_bend() const override = 0;
  double bend_param(std::uint64_t index) const override = 0;
  bool is_digitized() const override { return !dig_.empty(); }
  const KorArray<double>* dig_param() const override { return is_digitized() ? &dig_ : nullptr; }
  bool adjust_derivatives() const override { return adjust_; }
  bool native_value(double t, double* out) const override = 0;
  virtual void set_derivatives_available(bool on) { deriv_on_ = on; }

  // Composes the embedded map with m: later values and derivatives move by it.
  void transform(const MdAffineMap& m) { map_ *= m; }
  void digitize(const KorArray<double>& params);
  void undigitize() { dig_.set_size(0); }
  void set_adjust_derivatives(bool on) { adjust_ = on; }

 protected:
  bool& deriv_on_flag() { return deriv_on_; }
  bool deriv_on() const { return deriv_on_; }
  const MdAffineMap& affine_map() const { return map_; }
  void transform_point(double* p) const { map_.act_on_points(1, p); }
  void transform_vector(double* p) const { map_.act_on_vectors(1, p); }

 private:
  KorArray<double> dig_;
  bool deriv_on_ = true;
  bool adjust_ = true;
  MdAffineMap map_;
};

class BLIX_UTL_API Utl1MCircle : public Utl1MCurve {
 public:
  // t_start 1, t_end 0 (an empty range), radius and aperture 0.
  Utl1MCircle() = default;
  // The arc of radius r and aperture alpha (radians) over [t_start, t_end]
  // in the plane of the first two coordinates, starting at (r, 0). A range
  // of length 0 holds the start point and has no derivative.
  Utl1MCircle(int dim, double r, double alpha, double t_start, double t_end);
  Utl1MCircle(const Utl1MCircle&) = default;
  Utl1MCircle& operator=(const Utl1MCircle&) = default;
  ~Utl1MCircle() override = default;

  void debug(KorJournal& journal, KorDebug level, int indent) const override;
  std::uint64_t n_bend() const override { return 2; }
  double bend_param(std::uint64_t index) const override;
  bool is_periodic() const override;
  int bnd_transition_quality() const override { return is_periodic() ? 1000 : -1; }
  bool include_derivative(double t, KorEvalLimit limit, int order) const override {
    return derivative_available(t, limit, order);
  }
  bool derivative_available(double t, KorEvalLimit limit, int order) const override;
  bool native_value(double t, double* out) const override;
  bool native_derivative(double t, KorEvalLimit limit, int order, double* out) const override;

 private:
  double t_start_ = 1;
  double t_end_ = 0;
  double r_ = 0;
  double alpha_ = 0;
};

class BLIX_UTL_API Utl1MSplFunction : public Utl1MCurve {
 public:
  Utl1MSplFunction() : Utl1MCurve(0) {}
  // Refers to s (not owned; it must outlive the curve). A null s gives
  // dimension 0, and evaluating it reports a soft assertion and fails.
  explicit Utl1MSplFunction(const KorSbQrt1Spline* s);
  Utl1MSplFunction(const Utl1MSplFunction&) = default;
  Utl1MSplFunction& operator=(const Utl1MSplFunction&) = default;
  ~Utl1MSplFunction() override { spline_ = nullptr; }

  // The wrapped spline (null when none).
  const KorSbQrt1Spline* spline_map() const { return spline_; }

  void debug(KorJournal& journal, KorDebug level, int indent) const override;
  std::uint64_t n_bend() const override;
  double bend_param(std::uint64_t index) const override;
  bool is_periodic() const override;
  int bnd_transition_quality() const override;
  bool include_derivative(double t, KorEvalLimit limit, int order) const override {
    return derivative_available(t, limit, order);
  }
  bool derivative_available(double t, KorEvalLimit limit, int order) const override;
  bool native_value(double t, double* out) const override;
  bool native_derivative(double t, KorEvalLimit limit, int order, double* out) const override;

 private:
  const KorSbQrt1Spline* spline_ = nullptr;
};

// Replaces out by the C1 cubic spline of dimension dim with n pieces that
// approximates the arc of radius r and aperture alpha over [t_start, t_end]
// (its ends joined for a full circle). n < 1 reports a soft assertion and
// leaves out unchanged.
BLIX_UTL_API void approx_circle_C1(int dim, double r, double alpha, double t_start, double t_end, int n,
                                   KorSbQrt1Spline& out);
