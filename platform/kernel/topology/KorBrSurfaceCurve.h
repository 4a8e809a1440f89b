// Curves on surfaces: KorBrSurfaceCurve (a curve c(t) = (u(t), v(t)) in the
// parameter plane of a surface S, evaluated in space as S(c(t))), and its two
// forms KorBrBezSurfaceCurve (one Bezier segment) and KorBrSplSurfaceCurve (a
// B-spline). The uv curve is held as a planar control-point curve with the
// control points (u, v, 0), so that everything the kernel does with plane
// curves (degree change, knot insertion, trimming) works on it.
//
// Surface reference: a surface curve refers to its surface without owning it;
// the surface must outlive the curve (on a face the face owns the surface and
// re-points the curves of its directed edges when it replaces the surface).
// Without a surface the curve evaluates as its planar uv curve and is_valid()
// answers false.
//
// Space evaluation follows the chain rule up to the third derivative, so that
// the curve's derivatives, jets, discontinuities (those of the uv curve) and
// parameter resolution are those of S(c(t)).
#pragma once

#include <cstddef>

#include "KorArray.h"
#include "KorCgSplineCurve.h"
#include "KorCgSurface.h"
#include "KorSbQrtBSpline.h"
#include "KorTopologyExport.h"
#include "KorUVPar.h"

// Whether a surface curve runs along an isoparametric line of its surface.
enum KorBrSrfCrvIsoKind : int {
  KorBrSrfCrvIsoUndefined = 0,  // not determined (compute_iso_kind tells)
  KorBrSrfCrvIsoU = 1,          // u is constant: the curve runs in v
  KorBrSrfCrvIsoV = 2,          // v is constant: the curve runs in u
  KorBrSrfCrvNoIso = 3,         // a general curve
};

class KOR_TOPOLOGY_API KorBrSurfaceCurve : public KorCgCurve {
  KOR_DECLARE_TYPE(KorBrSurfaceCurve, KorCgCurve)
 public:
  ~KorBrSurfaceCurve() override = default;

  static KorBrSurfaceCurve* cast(KorDynObj* object) { return dynamic_cast<KorBrSurfaceCurve*>(object); }
  static const KorBrSurfaceCurve* cast(const KorDynObj* object) {
    return dynamic_cast<const KorBrSurfaceCurve*>(object);
  }

  KorBrSurfaceCurve* clone() const override = 0;

  // ---- surface
  const KorCgSurface* surface_ref() const { return surface_; }
  void set_surface_ref(const KorCgSurface* surface) { surface_ = surface; }

  // ---- iso kind and natural-boundary flag (as given at construction)
  KorBrSrfCrvIsoKind iso_kind() const { return iso_kind_; }
  void set_iso_kind(KorBrSrfCrvIsoKind kind) { iso_kind_ = kind; }
  bool natural_boundary_flag() const { return natural_flag_; }
  void set_natural_boundary_flag(bool flag) { natural_flag_ = flag; }
  // The iso kind measured on the control points: U when every u lies within
  // `tolerance` of the first (V likewise, U tested first), else NoIso.
  // tolerance <= 0 uses the kernel's parameter tolerance.
  KorBrSrfCrvIsoKind compute_iso_kind(double tolerance = 0.0) const;
  // Whether the curve lies on one side of its surface's uv box (within the
  // parameter tolerance scaled to the box): side 1 v = vmin, 2 u = umax,
  // 3 v = vmax, 4 u = umin (sides are tested in this order). `reversed` tells
  // whether the curve runs against the increasing parameter of that side.
  bool is_natural_boundary(int& side, bool& reversed) const;

  // ---- uv evaluation
  // uv point and uv derivatives up to the third at t (null outputs skipped).
  virtual void evaluate_uv(double t, KorEvalLimit limit, KorUVPar& uv, KorUVVec* d1 = nullptr, KorUVVec* d2 = nullptr,
                           KorUVVec* d3 = nullptr) const;
  // The same from the right.
  void evaluate_uv(double t, KorUVPar& uv, KorUVVec* d1 = nullptr, KorUVVec* d2 = nullptr) const {
    evaluate_uv(t, KorEvalFromRight, uv, d1, d2, nullptr);
  }
  KorUVPar uv(double t) const {
    KorUVPar p;
    evaluate_uv(t, KorEvalFromRight, p);
    return p;
  }

  // ---- the uv curve (x = u, y = v, z = 0)
  virtual const KorCgControlPointCurve& uv_curve() const = 0;
  std::size_t n_control_points() const { return uv_curve().n_control_points(); }
  // uv control point i (an index beyond the points answers (0, 0) with the
  // array hook).
  KorUVPar control_point(std::size_t i) const;
  double weight(std::size_t i) const { return uv_curve().weight(i); }
  KorResult set_control_point(std::size_t i, const KorUVPar& uv);
  void get_control_points(KorArray<KorUVPar>& points) const;
  // The uv spline function as a new object owned by the caller: dimension 2
  // (u, v), or 3 (w*u, w*v, w) for a rational curve; null when the curve has
  // no definition.
  KorSbQrt1Spline* get_spl1_map() const;

  // Takes the definition of `other` in place (uv curve, surface reference,
  // iso kind and flag). A Bezier curve takes only a one-segment definition;
  // a spline curve takes either form.
  virtual KorResult take_definition(const KorBrSurfaceCurve& other) = 0;

  // ---- KorCgCurve
  double start_param() const override { return uv_curve().start_param(); }
  double end_param() const override { return uv_curve().end_param(); }
  void evaluate(double t, KorEvalLimit limit, Kor3dPoint* point, Kor3dVector* d1 = nullptr, Kor3dVector* d2 = nullptr,
                Kor3dVector* d3 = nullptr) const override;
  bool periodic() const override { return uv_curve().periodic(); }
  std::size_t n_discont(int quality) const override { return uv_curve().n_discont(quality); }
  double discont(std::size_t k, int quality) const override { return uv_curve().discont(k, quality); }
  int degree() const override { return uv_curve().degree(); }
  bool is_rational() const override { return uv_curve().is_rational(); }
  bool is_valid() const override;
  // A box that holds the curve: the box of the surface's control points over
  // the uv box of the curve's control polygon (the whole surface's box when
  // the surface cannot be restricted).
  Kor3dBBox bbox() const override;
  // A surface curve follows its surface: it refuses a transformation (failure);
  // transform the surface instead.
  KorResult transform(const Kor3dTransform& transformation) override;
  KorResult reverse() override;
  // `second` receives a surface curve of the same form on the same surface.
  KorResult split_right(double t, KorCgCurve*& second) override;

  // Nothing is cached; kept for the callers that refresh B-rep data.
  void invalidate_cache() {}

 protected:
  KorBrSurfaceCurve() = default;
  KorBrSurfaceCurve(const KorCgSurface* surface, KorBrSrfCrvIsoKind kind, bool natural_flag)
      : surface_(surface), iso_kind_(kind), natural_flag_(natural_flag) {}
  KorBrSurfaceCurve(const KorBrSurfaceCurve&) = default;
  KorBrSurfaceCurve& operator=(const KorBrSurfaceCurve&) = default;

  virtual KorCgControlPointCurve& uv_curve_ref() = 0;
  // A new surface curve of this form around a planar piece (taken over).
  virtual KorBrSurfaceCurve* make_like(KorCgCurve* planar_piece) const = 0;
  void copy_settings(const KorBrSurfaceCurve& other) {
    surface_ = other.surface_;
    iso_kind_ = other.iso_kind_;
    natural_flag_ = other.natural_flag_;
  }

 private:
  const KorCgSurface* surface_ = nullptr;
  KorBrSrfCrvIsoKind iso_kind_ = KorBrSrfCrvNoIso;
  bool natural_flag_ = false;
};

class KOR_TOPOLOGY_API KorBrBezSurfaceCurve : public KorBrSurfaceCurve {
  KOR_DECLARE_TYPE(KorBrBezSurfaceCurve, KorBrSurfaceCurve)
 public:
  KorBrBezSurfaceCurve() = default;
  // Degree = number of points - 1; weights null for a polynomial curve. The
  // curve runs over [0, 1]. Bad input leaves an invalid curve (use set()).
  KorBrBezSurfaceCurve(const KorCgSurface* surface, const KorArray<KorUVPar>& points,
                       const KorArray<double>* weights = nullptr, KorBrSrfCrvIsoKind kind = KorBrSrfCrvNoIso,
                       bool natural_flag = false);
  // Around a planar Bezier curve whose x and y are u and v (z is dropped).
  KorBrBezSurfaceCurve(const KorCgSurface* surface, const KorCgBezierCurve& uv_curve,
                       KorBrSrfCrvIsoKind kind = KorBrSrfCrvNoIso, bool natural_flag = false);
  KorBrBezSurfaceCurve(const KorBrBezSurfaceCurve&) = default;
  KorBrBezSurfaceCurve& operator=(const KorBrBezSurfaceCurve&) = default;
  KorBrBezSurfaceCurve* clone() const override { return new KorBrBezSurfaceCurve(*this); }

  static KorBrBezSurfaceCurve* cast(KorDynObj* object) { return dynamic_cast<KorBrBezSurfaceCurve*>(object); }
  static const KorBrBezSurfaceCurve* cast(const KorDynObj* object) {
    return dynamic_cast<const KorBrBezSurfaceCurve*>(object);
  }

  // Validating set-up of the uv definition (the curve is unchanged on failure).
  KorResult set(const KorArray<KorUVPar>& points, const KorArray<double>* weights = nullptr);
  const KorCgControlPointCurve& uv_curve() const override { return curve_; }
  const KorCgBezierCurve& bezier_curve() const { return curve_; }
  KorResult take_definition(const KorBrSurfaceCurve& other) override;
  // Reparametrised onto [0, 1] like every Bezier curve.
  KorResult trim_extend(const KorInterval& range) override;

 protected:
  KorCgControlPointCurve& uv_curve_ref() override { return curve_; }
  KorBrSurfaceCurve* make_like(KorCgCurve* planar_piece) const override;

 private:
  KorCgBezierCurve curve_;
};

class KOR_TOPOLOGY_API KorBrSplSurfaceCurve : public KorBrSurfaceCurve {
  KOR_DECLARE_TYPE(KorBrSplSurfaceCurve, KorBrSurfaceCurve)
 public:
  KorBrSplSurfaceCurve() = default;
  // No surface and no definition yet, with the natural-boundary flag; the
  // definition comes with set_spl1_map, the surface with set_surface_ref.
  explicit KorBrSplSurfaceCurve(bool natural_flag) : KorBrSurfaceCurve(nullptr, KorBrSrfCrvNoIso, natural_flag) {}
  // Control points (and weights, null for a polynomial curve) on the basis.
  // Bad input leaves an invalid curve (use set()).
  KorBrSplSurfaceCurve(const KorCgSurface* surface, const KorSbBSpline& basis, const KorArray<KorUVPar>& points,
                       const KorArray<double>* weights = nullptr, KorBrSrfCrvIsoKind kind = KorBrSrfCrvNoIso,
                       bool natural_flag = false);
  // Around a planar spline curve whose x and y are u and v (z is dropped).
  KorBrSplSurfaceCurve(const KorCgSurface* surface, const KorCgSplineCurve& uv_curve,
                       KorBrSrfCrvIsoKind kind = KorBrSrfCrvNoIso, bool natural_flag = false);
  // The straight uv segment from a to b over the parameter range [t0, t1]
  // (degree 1, one segment).
  static KorBrSplSurfaceCurve* make_segment(const KorCgSurface* surface, const KorUVPar& a, const KorUVPar& b,
                                            double t0, double t1, KorBrSrfCrvIsoKind kind = KorBrSrfCrvIsoUndefined,
                                            bool natural_flag = false);
  KorBrSplSurfaceCurve(const KorBrSplSurfaceCurve&) = default;
  KorBrSplSurfaceCurve& operator=(const KorBrSplSurfaceCurve&) = default;
  KorBrSplSurfaceCurve* clone() const override { return new KorBrSplSurfaceCurve(*this); }

  static KorBrSplSurfaceCurve* cast(KorDynObj* object) { return dynamic_cast<KorBrSplSurfaceCurve*>(object); }
  static const KorBrSplSurfaceCurve* cast(const KorDynObj* object) {
    return dynamic_cast<const KorBrSplSurfaceCurve*>(object);
  }

  // Validating set-up of the uv definition (the curve is unchanged on failure).
  KorResult set(const KorSbBSpline& basis, const KorArray<KorUVPar>& points, const KorArray<double>* weights = nullptr);
  // Hands a uv spline function over; the curve owns and deletes it (also on
  // failure). Dimension 2 (u, v), or 3 (w*u, w*v, w) for a rational curve.
  // Fails, leaving the definition unchanged, for null, an invalid spline,
  // another dimension, values that are not finite or weights that are not
  // positive.
  KorResult set_spl1_map(KorSbQrt1Spline* spline);
  const KorCgControlPointCurve& uv_curve() const override { return curve_; }
  const KorCgSplineCurve& spline_curve() const { return curve_; }
  const KorSbQrtBSpline& basis() const { return curve_.basis(); }
  KorResult take_definition(const KorBrSurfaceCurve& other) override;
  // Keeps the parametrisation (the result at t is the curve at t).
  KorResult trim_extend(const KorInterval& range) override;

 protected:
  KorCgControlPointCurve& uv_curve_ref() override { return curve_; }
  KorBrSurfaceCurve* make_like(KorCgCurve* planar_piece) const override;

 private:
  KorCgSplineCurve curve_;
};
