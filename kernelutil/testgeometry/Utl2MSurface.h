// Analytic test surfaces on the kernel's two-parameter approximation-function
// interface: Utl2MSurface (embedded affine map, digitization per direction,
// switches per direction that make first derivatives unavailable or ten
// times too long), the sphere patch Utl2MSphere, the torus Utl2MTorus, the
// kernel surface-spline wrapper Utl2MSplFunction, and Utl2MSplineFamily, a
// kernel spline-curve family drawing its curves from a surface spline.
#pragma once

#include <cstdint>

#include "BLIXutlExport.h"
#include "KorApFunction.h"
#include "KorArray.h"
#include "KorInterval.h"
#include "KorSbQrt2Spline.h"
#include "UtlMdOnFrame.h"

class BLIX_UTL_API Utl2MSurface : public KorAp2MFunction {
 public:
  // The identity map of that dimension; below 3 a soft assertion.
  explicit Utl2MSurface(int dim = 3);
  Utl2MSurface(const Utl2MSurface&) = default;
  Utl2MSurface& operator=(const Utl2MSurface& other);
  ~Utl2MSurface() override = default;

  int dim() const override { return map_.dim(); }
  double bend_param(KorSurfaceParDir dir, std::uint64_t index) const override = 0;
  bool is_digitized(KorSurfaceParDir dir) const override { return !digpar_ar(dir).empty(); }
  const KorArray<double>* dig_param(KorSurfaceParDir dir) const override {
    return is_digitized(dir) ? &digpar_ar(dir) : nullptr;
  }
  bool adjust_derivatives(KorSurfaceParDir dir) const override { return adjust_deriv(dir); }
  bool include_derivative(KorSurfaceParConst kind, double t, KorEvalLimit limit, int order_u,
                          int order_v) const override {
    return derivative_available(kind, t, limit, order_u, order_v);
  }
  // True for (1, 0) and (0, 1) when available in that direction.
  bool derivative_available(KorSurfaceParConst kind, double t, KorEvalLimit limit, int order_u,
                            int order_v) const override;
  void debug(KorJournal& journal, KorDebug level, int indent) const override;
  bool native_value(double u, double v, double* out) const override = 0;
  virtual void set_derivatives_available(bool u, bool v);

  void transform(const MdAffineMap& m) { map_ *= m; }
  void digitize(KorSurfaceParDir dir, const KorArray<double>& params);
  void undigitize(KorSurfaceParDir dir) { digpar_ar(dir).set_size(0); }
  void set_adjust_derivatives(bool u, bool v);

 protected:
  bool& deriv_on_flag(KorSurfaceParDir dir) { return dir == KorDirU ? deriv_u_ : deriv_v_; }
  bool deriv_on(KorSurfaceParDir dir) const { return dir == KorDirU ? deriv_u_ : deriv_v_; }
  bool& adjust_deriv(KorSurfaceParDir dir) { return dir == KorDirU ? adjust_u_ : adjust_v_; }
  bool adjust_deriv(KorSurfaceParDir dir) const { return dir == KorDirU ? adjust_u_ : adjust_v_; }
  const MdAffineMap& affine_map() const { return map_; }
  void transform_point(double* p) const { map_.act_on_points(1, p); }
  void transform_vector(double* p) const { map_.act_on_vectors(1, p); }

 private:
  KorArray<double>& digpar_ar(KorSurfaceParDir dir) { return dir == KorDirU ? dig_u_ : dig_v_; }
  const KorArray<double>& digpar_ar(KorSurfaceParDir dir) const { return dir == KorDirU ? dig_u_ : dig_v_; }

  KorArray<double> dig_u_, dig_v_;
  bool deriv_u_ = true, deriv_v_ = true;
  bool adjust_u_ = true, adjust_v_ = true;
  MdAffineMap map_;
};

// A sphere patch: (R cos theta cos phi, R cos theta sin phi, R sin theta),
// phi and theta linear in u and v over their ranges.
class BLIX_UTL_API Utl2MSphere : public Utl2MSurface {
 public:
  // Longitude [0, 2 pi] over u in [0, 2 pi], latitude [-pi/2, pi/2] over v
  // in [-pi/2, pi/2].
  explicit Utl2MSphere(int dim = 3, double radius = 100);
  Utl2MSphere(const Utl2MSphere&) = default;
  Utl2MSphere& operator=(const Utl2MSphere&) = default;
  ~Utl2MSphere() override = default;

  double radius() const { return R_; }
  double phi(double u) const;
  double theta(double v) const;
  // Each non-empty interval becomes the parameter range of its direction.
  void set_param_range(KorInterval u, KorInterval v);
  // Narrows the angular ranges (every parameter keeps its point); an invalid
  // interval reports a soft assertion and is skipped, an empty one ignored.
  void restrict_map(KorInterval phi, KorInterval theta);
  KorArray<double> center() const;

  double bend_param(KorSurfaceParDir dir, std::uint64_t index) const override;
  bool is_periodic(KorSurfaceParDir dir) const override;
  int bnd_transition_quality(KorSurfaceParDir dir) const override { return is_periodic(dir) ? 2 : -1; }
  void debug(KorJournal& journal, KorDebug level, int indent) const override;
  bool native_value(double u, double v, double* out) const override;
  // (1, 0) and (0, 1) only; any other pair, or a direction whose parameter
  // range has length 0, writes nothing and answers false.
  bool native_derivative(double u, double v, KorEvalLimit limit_u, KorEvalLimit limit_v, int order_u, int order_v,
                         double* out) const override;

 private:
  double phi_start_, phi_end_, theta_start_, theta_end_;
  double u_start_, u_end_, v_start_, v_end_;
  double R_;
};

// A torus: ((r cos theta + R) cos phi, (r cos theta + R) sin phi, r sin theta)
// with phi and theta running once around over the u and v ranges.
class BLIX_UTL_API Utl2MTorus : public Utl2MSurface {
 public:
  explicit Utl2MTorus(int dim = 3, double r = 100, double R = 200);
  Utl2MTorus(const Utl2MTorus&) = default;
  Utl2MTorus& operator=(const Utl2MTorus&) = default;
  ~Utl2MTorus() override = default;

  void set_param_range(KorInterval u, KorInterval v);

  double bend_param(KorSurfaceParDir dir, std::uint64_t index) const override;
  bool is_periodic(KorSurfaceParDir) const override { return true; }
  int bnd_transition_quality(KorSurfaceParDir) const override { return 2; }
  void debug(KorJournal& journal, KorDebug level, int indent) const override;
  // False outside the parameter ranges.
  bool native_value(double u, double v, double* out) const override;
  // (1, 0) and (0, 1) only; any other pair, or a direction whose parameter
  // range has length 0, writes nothing and answers false.
  bool native_derivative(double u, double v, KorEvalLimit limit_u, KorEvalLimit limit_v, int order_u, int order_v,
                         double* out) const override;

 private:
  double r() const { return r_; }
  double R() const { return R_; }
  double phi(double u) const;
  double theta(double v) const;

  double u_start_, u_end_, v_start_, v_end_;
  double r_, R_;
};

class BLIX_UTL_API Utl2MSplFunction : public Utl2MSurface {
 public:
  // Refers to s (not owned). A null s gives dimension 0 (with the dimension
  // assertion); evaluating it reports a soft assertion and fails.
  explicit Utl2MSplFunction(const KorSbQrt2Spline* s);
  Utl2MSplFunction(const Utl2MSplFunction&) = default;
  Utl2MSplFunction& operator=(const Utl2MSplFunction&) = default;
  ~Utl2MSplFunction() override { spline_ = nullptr; }

  const KorSbQrt2Spline* spline_map() const { return spline_; }

  std::uint64_t n_bend(KorSurfaceParDir dir) const override;
  double bend_param(KorSurfaceParDir dir, std::uint64_t index) const override;
  bool is_periodic(KorSurfaceParDir dir) const override;
  int bnd_transition_quality(KorSurfaceParDir dir) const override;
  void debug(KorJournal& journal, KorDebug level, int indent) const override;
  bool native_value(double u, double v, double* out) const override;
  bool native_derivative(double u, double v, KorEvalLimit limit_u, KorEvalLimit limit_v, int order_u, int order_v,
                         double* out) const override;

 protected:
  const KorSbQrtBSpline& bspline(KorSurfaceParDir dir) const;

 private:
  const KorSbQrt2Spline* spline_ = nullptr;
};

class BLIX_UTL_API Utl2MSplineFamily : public KorAp2MSplineCurveFamily {
 public:
  // The kernel family of curves of dimension 3 on the U basis of s (a
  // degenerate basis without s) and the cross basis. s is not owned.
  Utl2MSplineFamily(const KorSbQrt2Spline* s, const KorSbQrtBSpline* cross);
  Utl2MSplineFamily(const Utl2MSplineFamily&) = default;
  Utl2MSplineFamily& operator=(const Utl2MSplineFamily&) = default;
  ~Utl2MSplineFamily() override { surface_ = nullptr; }

  void debug(KorJournal& journal, KorDebug level, int indent) const override;
  // The coefficients of the surface's isoline at v = t (none without a
  // surface); true.
  bool u_line_coeffs(double t, double* out) const override;
  bool cross_strip_coeffs(double t, KorEvalLimit limit, double* out) const override {
    return generic_cross_strip_coeffs(t, limit, out);
  }

 private:
  const KorSbQrt2Spline* surface_ = nullptr;
};
