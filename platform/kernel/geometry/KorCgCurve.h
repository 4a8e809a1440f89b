// Curves of the kernel: the evaluation interface shared by every curve-like
// object (KorCgCurveEval), its default implementation in terms of one
// evaluation call (KorCgCurveDefaultEval), and the abstract curve entity
// KorCgCurve (range, reversal, splitting, trimming and extension).
//
// Evaluation outside the parameter range continues the curve analytically:
// spline and Bezier curves their end polynomials, lines and polygons their end
// segments, ellipses the trigonometric parametrisation.
#pragma once

#include "KorCg.h"
#include "KorCgEntity.h"
#include "KorCgJets.h"
#include "KorGeometryExport.h"
#include "KorInterval.h"
#include "KorSbBasisFuns.h"

class KOR_GEOMETRY_API KorCgCurveEval {
 public:
  virtual ~KorCgCurveEval() = default;

  virtual double start_param() const = 0;
  virtual double end_param() const = 0;
  // Position and up to three derivatives at t (null outputs are skipped); at a
  // discontinuity the limit chooses the side.
  virtual void evaluate(double t, KorEvalLimit limit, Kor3dPoint* point, Kor3dVector* d1 = nullptr,
                        Kor3dVector* d2 = nullptr, Kor3dVector* d3 = nullptr) const = 0;

  virtual KorInterval range() const = 0;
  virtual Kor3dPoint position(double t) const = 0;
  virtual Kor3dPoint start_position() const = 0;
  virtual Kor3dPoint end_position() const = 0;
  // Derivative of order 1..3 (0: the position as a vector; above 3: zero).
  virtual Kor3dVector derivative(double t, int order, KorEvalLimit limit = KorEvalFromRight) const = 0;
  // Unit tangent; the zero vector where the first derivative vanishes.
  virtual Kor3dVector direction(double t, KorEvalLimit limit = KorEvalFromRight) const = 0;
  // Jet up to the order (0..3); the jet degree is set to the order.
  virtual void evaluate_jet(double t, KorEvalLimit limit, KorCgCurveJet& jet, int order = 3) const = 0;
  // Start and end positions coincide within the kernel's point tolerance.
  virtual bool closed() const = 0;
  // The parametrisation repeats itself beyond the range.
  virtual bool periodic() const = 0;
  // Parameters where the curve does not reach transition quality q, the start
  // and the end included (index 0 the start, n - 1 the end).
  virtual size_t n_discont(int quality) const = 0;
  virtual double discont(size_t k, int quality) const = 0;
  // Parameter resolution of this curve: the parameter step that moves a point
  // by about the kernel's point tolerance.
  virtual double same_par_tol() const = 0;
};

class KOR_GEOMETRY_API KorCgCurveDefaultEval : public KorCgCurveEval {
 public:
  KorInterval range() const override { return KorInterval(start_param(), end_param()); }
  Kor3dPoint position(double t) const override;
  Kor3dPoint start_position() const override;
  Kor3dPoint end_position() const override;
  Kor3dVector derivative(double t, int order, KorEvalLimit limit = KorEvalFromRight) const override;
  Kor3dVector direction(double t, KorEvalLimit limit = KorEvalFromRight) const override;
  void evaluate_jet(double t, KorEvalLimit limit, KorCgCurveJet& jet, int order = 3) const override;
  bool closed() const override;
  bool periodic() const override { return false; }
  // Smooth inside: only the two ends.
  size_t n_discont(int quality) const override;
  double discont(size_t k, int quality) const override;
  // same_point_tol divided by the largest speed found on a few samples.
  double same_par_tol() const override;
};

class KOR_GEOMETRY_API KorCgCurve : public KorCgEntity, public KorCgCurveDefaultEval {
  KOR_DECLARE_TYPE(KorCgCurve, KorCgEntity)
 public:
  KorCgCurve() = default;
  KorCgCurve(const KorCgCurve&) = default;
  KorCgCurve& operator=(const KorCgCurve&) = default;
  ~KorCgCurve() override = default;

  KorCgCurve* clone() const override = 0;
  Kor3dBBox bbox() const override;

  // Runs the curve the other way over the same range: point(t) becomes
  // point(start + end - t).
  virtual KorResult reverse() = 0;
  // Restricts or extends the curve to the range (start below end), continuing
  // it analytically beyond its old ends. Bezier curves keep their [0, 1] range
  // and are reparametrised onto it.
  virtual KorResult trim_extend(const KorInterval& range) = 0;
  // Splits at t (strictly inside the range): this curve keeps the part from the
  // start to t, `second` receives a new curve (owned by the caller) from t to
  // the end. A polygon splits at the parameter's point, adding it when needed.
  virtual KorResult split_right(double t, KorCgCurve*& second);
  // Polynomial degree where the curve has one (control-point curves, lines 1,
  // polygons 1); -1 for others.
  virtual int degree() const { return -1; }
  virtual bool is_rational() const { return false; }
};
