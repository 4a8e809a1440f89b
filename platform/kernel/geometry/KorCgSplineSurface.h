// Control-point surfaces: KorCgControlPointSurface (a KorSbQrt2Spline into
// 3-space, or 4-space homogeneous (w*x, w*y, w*z, w) when rational),
// KorCgBezierSurface (one polynomial patch over [0, 1] x [0, 1]) and
// KorCgSplineSurface (any bases).
//
// Control-point order: the spline function and control_point(i, j) index the
// net by (u index i, v index j), stored with the u index running fastest
// (entry i + j * n_u). Constructors take a flat point list in one of two orders,
// told by their last flag `u_fastest`:
//   true   entry i + j * n_u  (u runs fastest)
//   false  entry i * n_v + j  (u-major: for each u index all v indices)
// Weights follow the same order as the points. They are positive; an inner
// control point (not on the net's boundary rows and columns) may have weight
// 0 while every boundary weight is positive: it then takes no part in the
// surface and control_point() reads it as the origin. A net whose weights 0
// leave a point where no positive weight acts (a weight 0 where two C0 knot
// lines cross, say) is refused: the surface would be 0 / 0 there.
//
// Fast evaluation: point_at, evaluate_derivs and evaluate_grid run on the
// spline function without virtual calls or allocation per point; for a
// polynomial surface evaluate_grid writes x, y, z per grid point straight from
// KorSbQrt2Spline::evaluate_grid (see there for the grid layout).
#pragma once

#include "KorCgSurface.h"
#include "KorGeometryExport.h"
#include "KorSbQrt2Spline.h"

class KOR_GEOMETRY_API KorCgControlPointSurface : public KorCgSurface {
  KOR_DECLARE_TYPE(KorCgControlPointSurface, KorCgSurface)
 public:
  KorCgControlPointSurface() = default;
  KorCgControlPointSurface(const KorCgControlPointSurface&) = default;
  KorCgControlPointSurface& operator=(const KorCgControlPointSurface&) = default;

  // Validating set-up from bases, points and optional weights (order above).
  KorResult set(const KorSbBSpline& basis_u, const KorSbBSpline& basis_v, const KorArray<Kor3dPoint>& points,
                const KorArray<double>* weights, bool u_fastest);
  // Hands the spline function over (dimension 3, or 4 homogeneous for a
  // rational surface); the surface owns and deletes it.
  KorResult set_spl2_map(KorSbQrt2Spline* spline);
  const KorSbQrt2Spline& spl2_map() const { return spl_; }
  // A copy of the spline function owned by the caller; null when empty.
  KorSbQrt2Spline* get_spl2_map() const;
  const KorSbQrtBSpline& basis_u() const { return spl_.qrt_bspline_u(); }
  const KorSbQrtBSpline& basis_v() const { return spl_.qrt_bspline_v(); }

  bool is_valid() const override { return spl_.is_valid(); }
  bool is_rational() const override { return rational_; }
  int degree_u() const override { return spl_.is_valid() ? spl_.degree_u() : -1; }
  int degree_v() const override { return spl_.is_valid() ? spl_.degree_v() : -1; }
  size_t n_control_points_u() const { return spl_.is_valid() ? spl_.n_coeff_u() : 0; }
  size_t n_control_points_v() const { return spl_.is_valid() ? spl_.n_coeff_v() : 0; }
  size_t n_control_points() const { return n_control_points_u() * n_control_points_v(); }
  Kor3dPoint control_point(size_t i, size_t j) const;
  double weight(size_t i, size_t j) const;
  KorResult set_control_point(size_t i, size_t j, const Kor3dPoint& p);
  KorResult set_weight(size_t i, size_t j, double w);
  // All control points (and weights) in the order of the flag.
  void get_control_points(KorArray<Kor3dPoint>& points, bool u_fastest = true) const;
  void get_weights(KorArray<double>& weights, bool u_fastest = true) const;

  Kor3dBBox bbox() const override;
  KorResult transform(const Kor3dTransform& t) override;
  KorUVPar uv_min() const override { return KorUVPar(spl_.start_param_u(), spl_.start_param_v()); }
  KorUVPar uv_max() const override { return KorUVPar(spl_.end_param_u(), spl_.end_param_v()); }
  void evaluate_jet(const KorUVPar& uv, KorCgSurfaceJet& jet, int order = 1, KorEvalLimit limit_u = KorEvalFromRight,
                    KorEvalLimit limit_v = KorEvalFromRight) const override;
  Kor3dPoint position(const KorUVPar& uv) const override { return point_at(uv.u(), uv.v()); }
  void evaluate(const KorUVPar& uv, Kor3dPoint* p, Kor3dVector* du = nullptr, Kor3dVector* dv = nullptr) const override;
  bool periodic_u() const override { return spl_.qrt_bspline_u().is_periodic(); }
  bool periodic_v() const override { return spl_.qrt_bspline_v().is_periodic(); }

  // Outside evaluation: what position, normal and derivatives answer at a
  // parameter beyond the uv range. Method 4, the kernel's rule for every
  // surface unless told otherwise (as curves continue their end pieces),
  // continues each boundary polynomial piece beyond the range: the same
  // extension that trim_extend and KelCgSurfaceParamTrafo give. Method 0
  // evaluates inside the range only: the parameter is clamped onto the
  // range, so outside points repeat the boundary's values. The two factors
  // are accepted as 1.0 only; another method or factor fails and changes
  // nothing. The grid evaluation (evaluate_grid) is not affected, nor a
  // periodic direction (it wraps). Copies keep the method.
  KorResult set_outside_evaluation_method(int method, double factor1, double factor2);
  int outside_evaluation_method() const { return outside_method_; }

  // Fast paths (valid surfaces only; an invalid one answers the origin).
  Kor3dPoint point_at(double u, double v) const;
  // out[0..3*k): S, Su, Sv, Suu, Suv, Svv, Suuu, ... up to total order n (0..3),
  // three values each; rational surfaces are differentiated exactly.
  bool evaluate_derivs(double u, double v, int n, double* out, KorEvalLimit limit_u = KorEvalFromRight,
                       KorEvalLimit limit_v = KorEvalFromRight) const;
  // Positions (order 0) or first partials of the grid (gu x gv, u fastest,
  // three values per point; each pointer may be null). The grid bases come from
  // this surface's bases (KorSbGridBasis(basis_u(), us, n, 1) for derivatives).
  KorResult evaluate_grid(const KorSbGridBasis& gu, const KorSbGridBasis& gv, double* points, double* du = nullptr,
                          double* dv = nullptr) const;

  KorResult extract_isoparametric_curve(int kind, double value, KorCgCurve*& curve) const override;
  KorResult reverse_u() override;
  KorResult reverse_v() override;
  KorResult swap_uv() override;

  // Exact elevation / approximate reduction of the degrees; the deviation
  // measured on the surface is returned (0 when exact).
  virtual KorResult change_degree_u(int degree, double* deviation = nullptr) = 0;
  virtual KorResult change_degree_v(int degree, double* deviation = nullptr) = 0;

 protected:
  KorResult install(KorSbQrt2Spline&& spline, bool rational);

  KorSbQrt2Spline spl_;
  bool rational_ = false;

 private:
  // The parameter as evaluated under the outside-evaluation method.
  void outside_clamp(double& u, double& v) const;
  int outside_method_ = 4;
};

class KOR_GEOMETRY_API KorCgBezierSurface : public KorCgControlPointSurface {
  KOR_DECLARE_TYPE(KorCgBezierSurface, KorCgControlPointSurface)
 public:
  KorCgBezierSurface() = default;
  // (degree_u + 1) * (degree_v + 1) points in the order of the flag.
  KorCgBezierSurface(int degree_u, int degree_v, const KorArray<Kor3dPoint>& points, const KorArray<double>* weights,
                     bool u_fastest);
  // net[i][j]: point of u index i and v index j; weights likewise (or null).
  KorCgBezierSurface(const KorArray<KorArray<Kor3dPoint>>& net, const KorArray<KorArray<double>>* weights);
  KorCgBezierSurface* clone() const override { return new KorCgBezierSurface(*this); }

  KorResult trim_extend(const KorInterval& u, const KorInterval& v) override;
  KorResult change_degree_u(int degree, double* deviation = nullptr) override;
  KorResult change_degree_v(int degree, double* deviation = nullptr) override;
};

class KOR_GEOMETRY_API KorCgSplineSurface : public KorCgControlPointSurface {
  KOR_DECLARE_TYPE(KorCgSplineSurface, KorCgControlPointSurface)
 public:
  KorCgSplineSurface() = default;
  KorCgSplineSurface(const KorSbBSpline& basis_u, const KorSbBSpline& basis_v, const KorArray<Kor3dPoint>& points,
                     const KorArray<double>* weights, bool u_fastest);
  KorCgSplineSurface* clone() const override { return new KorCgSplineSurface(*this); }

  KorResult trim_extend(const KorInterval& u, const KorInterval& v) override;
  KorResult change_degree_u(int degree, double* deviation = nullptr) override;
  KorResult change_degree_v(int degree, double* deviation = nullptr) override;
  KorResult insert_bp(KorSurfaceParDir dir, double value, int mult);
  KorResult reparametrize(const KorInterval& u, const KorInterval& v);
};
