// Control-point curves: KorCgControlPointCurve (a curve defined by a
// KorSbQrt1Spline into 3-space, or 4-space homogeneous for a rational curve),
// KorCgBezierCurve (one polynomial segment over [0, 1]) and KorCgSplineCurve
// (any clamped or periodic basis).
//
// Rational curves: the spline function holds (w*x, w*y, w*z, w) per control
// point, so knot insertion, degree elevation and restriction on the function
// are exact for the curve; control_point(i) divides by the weight. Weights
// must be positive and finite.
#pragma once

#include "KorArray.h"
#include "KorCgCurve.h"
#include "KorGeometryExport.h"
#include "KorSbQrt1Spline.h"

#include <initializer_list>

class KOR_GEOMETRY_API KorCgControlPointCurve : public KorCgCurve {
  KOR_DECLARE_TYPE(KorCgControlPointCurve, KorCgCurve)
 public:
  KorCgControlPointCurve() = default;
  KorCgControlPointCurve(const KorCgControlPointCurve&) = default;
  KorCgControlPointCurve& operator=(const KorCgControlPointCurve&) = default;

  // Validating set-up: control points (and weights, null for a polynomial
  // curve) on a basis. Fails (leaving the curve unchanged) for an invalid basis,
  // a count that differs from the basis's n_coeff, NaN coordinates or weights
  // that are not positive.
  KorResult set(const KorSbBSpline& basis, const KorArray<Kor3dPoint>& points, const KorArray<double>* weights);
  // Hands the spline function over (dimension 3, or 4 for a rational curve in
  // homogeneous form); the curve owns and deletes it. Fails for null, invalid,
  // a dimension other than 3 and 4, or a weight that is not positive.
  KorResult set_spl1_map(KorSbQrt1Spline* spline);
  const KorSbQrt1Spline& spl1_map() const { return spl_; }
  // A copy of the spline function (owned by the caller); null when empty.
  KorSbQrt1Spline* get_spl1_map() const;
  const KorSbQrtBSpline& basis() const { return spl_.qrt_bspline(); }

  bool is_valid() const override { return spl_.is_valid(); }
  bool is_rational() const override { return rational_; }
  int degree() const override { return spl_.is_valid() ? spl_.degree() : -1; }
  size_t n_control_points() const { return spl_.is_valid() ? spl_.n_coeff() : 0; }
  Kor3dPoint control_point(size_t i) const;
  double weight(size_t i) const;
  KorResult set_control_point(size_t i, const Kor3dPoint& p);
  KorResult set_weight(size_t i, double w);
  void get_control_points(KorArray<Kor3dPoint>& points) const;
  void get_weights(KorArray<double>& weights) const;

  Kor3dBBox bbox() const override;
  KorResult transform(const Kor3dTransform& t) override;
  double start_param() const override { return spl_.start_param(); }
  double end_param() const override { return spl_.end_param(); }
  void evaluate(double t, KorEvalLimit limit, Kor3dPoint* p, Kor3dVector* d1 = nullptr, Kor3dVector* d2 = nullptr,
                Kor3dVector* d3 = nullptr) const override;
  // Fast position evaluation (no virtual call, no allocation).
  Kor3dPoint point_at(double t, KorEvalLimit limit = KorEvalFromRight) const;
  void evaluate_jet(double t, KorEvalLimit limit, KorCgCurveJet& jet, int order = 3) const override;
  bool periodic() const override { return spl_.is_periodic(); }
  size_t n_discont(int quality) const override;
  double discont(size_t k, int quality) const override;
  KorResult reverse() override;

  // Exact degree elevation / approximate reduction to `degree`; the deviation
  // measured on the curve is returned through `deviation` (0 when exact).
  virtual KorResult change_degree(int degree, double* deviation = nullptr) = 0;

 protected:
  // Installs a spline function (validated), keeping the rational flag given.
  KorResult install(KorSbQrt1Spline&& spline, bool rational);

  KorSbQrt1Spline spl_;
  bool rational_ = false;
};

class KOR_GEOMETRY_API KorCgBezierCurve : public KorCgControlPointCurve {
  KOR_DECLARE_TYPE(KorCgBezierCurve, KorCgControlPointCurve)
 public:
  // No spline function (is_valid() false).
  KorCgBezierCurve() = default;
  // Degree = number of points - 1; weights null for a polynomial curve.
  explicit KorCgBezierCurve(const KorArray<Kor3dPoint>& points, const KorArray<double>* weights = nullptr);
  KorCgBezierCurve(std::initializer_list<Kor3dPoint> points);
  KorCgBezierCurve* clone() const override { return new KorCgBezierCurve(*this); }

  KorResult set_points(const KorArray<Kor3dPoint>& points, const KorArray<double>* weights = nullptr);
  // Position, first and second derivative at t in [0, 1] (null outputs skipped).
  void evaluate(double t, Kor3dPoint* p, Kor3dVector* d1 = nullptr, Kor3dVector* d2 = nullptr) const {
    KorCgControlPointCurve::evaluate(t, KorEvalFromRight, p, d1, d2, nullptr);
  }
  using KorCgControlPointCurve::evaluate;

  KorResult trim_extend(const KorInterval& range) override;
  KorResult change_degree(int degree, double* deviation = nullptr) override;
};

class KOR_GEOMETRY_API KorCgSplineCurve : public KorCgControlPointCurve {
  KOR_DECLARE_TYPE(KorCgSplineCurve, KorCgControlPointCurve)
 public:
  KorCgSplineCurve() = default;
  KorCgSplineCurve(const KorSbBSpline& basis, const KorArray<Kor3dPoint>& points,
                   const KorArray<double>* weights = nullptr);
  KorCgSplineCurve* clone() const override { return new KorCgSplineCurve(*this); }

  KorResult trim_extend(const KorInterval& range) override;
  KorResult change_degree(int degree, double* deviation = nullptr) override;
  // Exact knot insertion: the breakpoint value mult more times.
  KorResult insert_bp(double value, int mult);
  // Map the parameter range linearly onto [start, end].
  KorResult reparametrize(double start, double end);
};
