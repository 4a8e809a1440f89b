// Curves on surfaces: uv evaluation, space evaluation by the chain rule, and
// the Bezier and spline forms.
#include "KorBrSurfaceCurve.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "KelCg.h"
#include "KorBrGeom.h"
#include "KorCgJets.h"

// Represents a curve lying on a surface as a planar curve in the surface's (u, v) parameters,
// stored as an ordinary space curve with z = 0. Evaluation runs the uv curve first and then
// carries the point and derivatives through the surface by the chain rule. Editing, splitting and
// reversing act on the uv curve alone, and the space curve follows from it. The Bezier and spline
// classes hold that curve in curve_; they replace it whole, and wrap split-off pieces through
// make_like with the same surface and settings.
KOR_DEFINE_TYPE(KorBrSurfaceCurve);
KOR_DEFINE_TYPE(KorBrBezSurfaceCurve);
KOR_DEFINE_TYPE(KorBrSplSurfaceCurve);

namespace {

KorArray<Kor3dPoint> lift(const KorArray<KorUVPar>& points) {
  KorArray<Kor3dPoint> out;
  out.reserve(points.size());
  for (const KorUVPar& p : points) out.append(Kor3dPoint(p.u(), p.v(), 0.0));
  return out;
}

// The planar copy of a curve's control points (z dropped).
template <class C>
void flatten(C& curve) {
  // Curves given from outside may lie off the plane, while the rest of the code reads x and y as u
  // and v and expects z to be 0.
  for (std::size_t i = 0; i < curve.n_control_points(); ++i) {
    const Kor3dPoint p = curve.control_point(i);
    if (p.z() != 0.0) curve.set_control_point(i, Kor3dPoint(p.x(), p.y(), 0.0));
  }
}

}  // namespace

// ---- KorBrSurfaceCurve

void KorBrSurfaceCurve::evaluate_uv(double t, KorEvalLimit limit, KorUVPar& uv, KorUVVec* d1, KorUVVec* d2,
                                    KorUVVec* d3) const {
  Kor3dPoint p;
  Kor3dVector v1, v2, v3;
  // A derivative that was not asked for is passed on as null, and its vector is not read
  // afterwards.
  uv_curve().evaluate(t, limit, &p, d1 ? &v1 : nullptr, d2 ? &v2 : nullptr, d3 ? &v3 : nullptr);
  uv.set(p.x(), p.y());
  if (d1) d1->set(v1.x(), v1.y());
  if (d2) d2->set(v2.x(), v2.y());
  if (d3) d3->set(v3.x(), v3.y());
}

void KorBrSurfaceCurve::evaluate(double t, KorEvalLimit limit, Kor3dPoint* point, Kor3dVector* d1, Kor3dVector* d2,
                                 Kor3dVector* d3) const {
  KorUVPar uv;
  KorUVVec c1, c2, c3;
  // The highest derivative asked for sets the order, because the chain rule needs the lower ones
  // too: a call with only d2 still computes c1.
  const int order = d3 ? 3 : d2 ? 2 : d1 ? 1 : 0;
  evaluate_uv(t, limit, uv, order >= 1 ? &c1 : nullptr, order >= 2 ? &c2 : nullptr, order >= 3 ? &c3 : nullptr);
  if (!surface_) {
    // No surface: the planar uv curve.
    if (point) *point = Kor3dPoint(uv.u(), uv.v(), 0.0);
    if (d1) *d1 = Kor3dVector(c1.du(), c1.dv(), 0.0);
    if (d2) *d2 = Kor3dVector(c2.du(), c2.dv(), 0.0);
    if (d3) *d3 = Kor3dVector(c3.du(), c3.dv(), 0.0);
    return;
  }
  // One-sided limits follow the direction in which the curve moves in u and v.
  const bool right = limit == KorEvalFromRight;
  // Example: with a limit from the left and du = -1, the curve comes from larger u, so the surface
  // is taken from the right in u. With du = +1 it is taken from the left.
  const KorEvalLimit lu = ((c1.du() >= 0.0) == right) ? KorEvalFromRight : KorEvalFromLeft;
  const KorEvalLimit lv = ((c1.dv() >= 0.0) == right) ? KorEvalFromRight : KorEvalFromLeft;
  KorCgSurfaceJet jet;
  surface_->evaluate_jet(uv, jet, order, lu, lv);
  if (point) *point = jet.position();
  const double u1 = c1.du(), v1 = c1.dv();
  // With S the surface and (u, v) the uv curve, the first derivative is Su * u' + Sv * v'. The
  // higher orders differentiate this again, which brings in the uv curve's own second and third
  // derivatives.
  if (d1) *d1 = jet.du() * u1 + jet.dv() * v1;
  if (d2) {
    *d2 = jet.duu() * (u1 * u1) + jet.duv() * (2.0 * u1 * v1) + jet.dvv() * (v1 * v1) + jet.du() * c2.du() +
          jet.dv() * c2.dv();
  }
  if (d3) {
    const double u2 = c2.du(), v2 = c2.dv();
    *d3 = jet.duuu() * (u1 * u1 * u1) + jet.duuv() * (3.0 * u1 * u1 * v1) + jet.duvv() * (3.0 * u1 * v1 * v1) +
          jet.dvvv() * (v1 * v1 * v1) + jet.duu() * (3.0 * u1 * u2) + jet.duv() * (3.0 * (u1 * v2 + u2 * v1)) +
          jet.dvv() * (3.0 * v1 * v2) + jet.du() * c3.du() + jet.dv() * c3.dv();
  }
}

KorUVPar KorBrSurfaceCurve::control_point(std::size_t i) const {
  const Kor3dPoint p = uv_curve().control_point(i);
  return KorUVPar(p.x(), p.y());
}

KorResult KorBrSurfaceCurve::set_control_point(std::size_t i, const KorUVPar& uv) {
  return uv_curve_ref().set_control_point(i, Kor3dPoint(uv.u(), uv.v(), 0.0));
}

void KorBrSurfaceCurve::get_control_points(KorArray<KorUVPar>& points) const {
  points.clear();
  for (std::size_t i = 0; i < n_control_points(); ++i) points.append(control_point(i));
}

// Returns a new spline that the caller must delete, or null when the uv curve has no valid spline
// map. set_spl1_map of the spline class takes the same layout back.
KorSbQrt1Spline* KorBrSurfaceCurve::get_spl1_map() const {
  const KorSbQrt1Spline& s = uv_curve().spl1_map();
  if (!s.is_valid()) return nullptr;
  // The uv curve keeps (u, v, 0) or (w*u, w*v, 0, w): drop the zero plane.
  const bool rational = s.dim() == 4;
  const int d = rational ? 3 : 2;
  const std::size_t n = s.n_coeff();
  std::vector<double> c(n * d);
  const double* in = s.coeff_data();
  for (std::size_t i = 0; i < n; ++i) {
    // The weight moves from slot 3 to slot 2: (6, 8, 0, 2), the point (3, 4) with weight 2,
    // becomes (6, 8, 2). A polynomial (3, 4, 0) becomes (3, 4).
    c[i * d] = in[i * s.dim()];
    c[i * d + 1] = in[i * s.dim() + 1];
    if (rational) c[i * d + 2] = in[i * s.dim() + 3];
  }
  return new KorSbQrt1Spline(s.b_spline(), d, static_cast<int>(n), c.data());
}

// Compares the control points with the first one and does not sample the curve. When all points
// coincide both flags stay true and u wins, so the result is KorBrSrfCrvIsoU.
KorBrSrfCrvIsoKind KorBrSurfaceCurve::compute_iso_kind(double tolerance) const {
  const std::size_t n = n_control_points();
  if (n == 0) return KorBrSrfCrvIsoUndefined;
  // Written as a negation so that a NaN tolerance also falls back to the default, as zero and
  // negative values do.
  if (!(tolerance > 0.0)) tolerance = Kor3dResObj::same_par_tol();
  const KorUVPar p0 = control_point(0);
  bool u_const = true, v_const = true;
  for (std::size_t i = 1; i < n; ++i) {
    const KorUVPar p = control_point(i);
    if (std::fabs(p.u() - p0.u()) > tolerance) u_const = false;
    if (std::fabs(p.v() - p0.v()) > tolerance) v_const = false;
  }
  if (u_const) return KorBrSrfCrvIsoU;
  if (v_const) return KorBrSrfCrvIsoV;
  return KorBrSrfCrvNoIso;
}

// Tells whether the uv curve lies on one side of the surface's parameter rectangle. It need not
// cover the whole side: a part of it counts as well. When the answer is false, side is 0 and
// reversed is false.
bool KorBrSurfaceCurve::is_natural_boundary(int& side, bool& reversed) const {
  side = 0;
  reversed = false;
  if (!surface_ || n_control_points() < 2) return false;
  const KorUVPar lo = surface_->uv_min(), hi = surface_->uv_max();
  // The tolerance grows with the larger parameter range but not below a range of 1: for u in [0,
  // 1] and v in [0, 50] it is 500 times same_par_tol.
  const double tol = Kor3dResObj::same_par_tol() * std::max({1.0, hi.u() - lo.u(), hi.v() - lo.v()}) * 10.0;
  const KorUVPar a = uv(start_param()), b = uv(end_param());
  auto all_near = [&](bool in_u, double value) {
    for (std::size_t i = 0; i < n_control_points(); ++i) {
      const KorUVPar p = control_point(i);
      if (std::fabs((in_u ? p.u() : p.v()) - value) > tol) return false;
    }
    return true;
  };
  // Sides are numbered from v = min through u = max and v = max to u = min. The first match wins,
  // so a curve shrunk into a corner gets the lower number.
  const struct {
    int side;
    bool in_u;
    double value;
  } sides[4] = {{1, false, lo.v()}, {2, true, hi.u()}, {3, false, hi.v()}, {4, true, lo.u()}};
  for (const auto& s : sides) {
    if (all_near(s.in_u, s.value)) {
      side = s.side;
      // Along the side: u varies on sides 1 and 3, v on 2 and 4.
      reversed = s.in_u ? (b.v() < a.v()) : (b.u() < a.u());
      return true;
    }
  }
  return false;
}

bool KorBrSurfaceCurve::is_valid() const {
  return surface_ != nullptr && uv_curve().is_valid() && surface_->is_valid();
}

// Without a surface or a valid uv curve this is the box of the planar curve. Otherwise the corners
// of the uv box select a patch of the surface, so the result can be larger than the curve itself.
Kor3dBBox KorBrSurfaceCurve::bbox() const {
  if (!surface_ || !uv_curve().is_valid()) return uv_curve().bbox();
  const Kor3dBBox uvbox = uv_curve().bbox();
  return kor_br::restricted_surface_bbox(*surface_, KorUVPar(uvbox.min().x(), uvbox.min().y()),
                                         KorUVPar(uvbox.max().x(), uvbox.max().y()));
}

// Changing the uv points here would slide the curve along the surface instead of moving it in
// space, so the call is refused.
KorResult KorBrSurfaceCurve::transform(const Kor3dTransform&) {
  return kor_br::fail("KorBrSurfaceCurve::transform: a surface curve follows its surface; transform the surface");
}

KorResult KorBrSurfaceCurve::reverse() {
  return uv_curve_ref().reverse();
}

// Splits the uv curve in place, so this object is changed and the other piece comes back in second
// as a new surface curve for the caller to own.
KorResult KorBrSurfaceCurve::split_right(double t, KorCgCurve*& second) {
  second = nullptr;
  KorCgCurve* piece = nullptr;
  KorResult r = uv_curve_ref().split_right(t, piece);
  if (r.failed() || !piece) {
    delete piece;
    return r.failed() ? r : kor_br::fail("KorBrSurfaceCurve::split_right: no second piece");
  }
  // make_like takes over the planar piece and deletes it, so piece must not be used after this
  // call.
  second = make_like(piece);
  return r;
}

// ---- KorBrBezSurfaceCurve

KorBrBezSurfaceCurve::KorBrBezSurfaceCurve(const KorCgSurface* surface, const KorArray<KorUVPar>& points,
                                           const KorArray<double>* weights, KorBrSrfCrvIsoKind kind, bool natural_flag)
    : KorBrSurfaceCurve(surface, kind, natural_flag) {
  set(points, weights);
}

KorBrBezSurfaceCurve::KorBrBezSurfaceCurve(const KorCgSurface* surface, const KorCgBezierCurve& uv_curve,
                                           KorBrSrfCrvIsoKind kind, bool natural_flag)
    : KorBrSurfaceCurve(surface, kind, natural_flag), curve_(uv_curve) {
  flatten(curve_);
}

// Builds the new curve in a local object and assigns it on success, so a rejected call leaves the
// present curve as it was.
KorResult KorBrBezSurfaceCurve::set(const KorArray<KorUVPar>& points, const KorArray<double>* weights) {
  if (points.size() < 2) return kor_br::fail("KorBrBezSurfaceCurve::set: fewer than two control points");
  KorCgBezierCurve c;
  KorResult r = c.set_points(lift(points), weights);
  if (r.failed()) return r;
  curve_ = c;
  return r;
}

// Another Bezier surface curve is copied directly; other kinds are converted and must reduce to a
// single segment. The settings are copied after the curve has been taken, so a failure changes
// nothing.
KorResult KorBrBezSurfaceCurve::take_definition(const KorBrSurfaceCurve& other) {
  if (const KorBrBezSurfaceCurve* b = KorBrBezSurfaceCurve::cast(&other)) {
    if (b != this) {
      curve_ = b->curve_;
      copy_settings(other);
    }
    return KorResult();
  }
  KorCgBezierCurve* bez = nullptr;
  KorResult r = KelCgCrvCreateFromCrv(&other.uv_curve()).bezier_curve(bez);
  if (r.failed() || !bez) {
    delete bez;
    return kor_br::fail("KorBrBezSurfaceCurve::take_definition: the curve is not one Bezier segment");
  }
  // The converter hands back a separate object; its contents are copied, so it has to be deleted
  // here.
  curve_ = *bez;
  delete bez;
  copy_settings(other);
  return KorResult();
}

KorResult KorBrBezSurfaceCurve::trim_extend(const KorInterval& range) {
  return curve_.trim_extend(range);
}

// Takes ownership of the planar piece and deletes it on every path. The result may be a spline
// surface curve, and it is null when the piece is neither of the two forms.
KorBrSurfaceCurve* KorBrBezSurfaceCurve::make_like(KorCgCurve* planar_piece) const {
  KorBrSurfaceCurve* out = nullptr;
  if (auto* b = dynamic_cast<KorCgBezierCurve*>(planar_piece)) {
    out = new KorBrBezSurfaceCurve(surface_ref(), *b, iso_kind(), natural_boundary_flag());
  } else if (auto* s = dynamic_cast<KorCgSplineCurve*>(planar_piece)) {
    out = new KorBrSplSurfaceCurve(surface_ref(), *s, iso_kind(), natural_boundary_flag());
  }
  delete planar_piece;
  return out;
}

// ---- KorBrSplSurfaceCurve

KorBrSplSurfaceCurve::KorBrSplSurfaceCurve(const KorCgSurface* surface, const KorSbBSpline& basis,
                                           const KorArray<KorUVPar>& points, const KorArray<double>* weights,
                                           KorBrSrfCrvIsoKind kind, bool natural_flag)
    : KorBrSurfaceCurve(surface, kind, natural_flag) {
  set(basis, points, weights);
}

KorBrSplSurfaceCurve::KorBrSplSurfaceCurve(const KorCgSurface* surface, const KorCgSplineCurve& uv_curve,
                                           KorBrSrfCrvIsoKind kind, bool natural_flag)
    : KorBrSurfaceCurve(surface, kind, natural_flag), curve_(uv_curve) {
  flatten(curve_);
}

// Builds a straight uv segment from a at t0 to b at t1; the caller owns the result. With the kind
// left undefined it is worked out from the two points: (0, 2) to (5, 2) has constant v and gives
// KorBrSrfCrvIsoV.
KorBrSplSurfaceCurve* KorBrSplSurfaceCurve::make_segment(const KorCgSurface* surface, const KorUVPar& a,
                                                         const KorUVPar& b, double t0, double t1,
                                                         KorBrSrfCrvIsoKind kind, bool natural_flag) {
  KorArray<KorUVPar> pts{a, b};
  // Degree 1 with both end knots doubled gives the knot sequence t0, t0, t1, t1, which fits
  // exactly two control points.
  KorSbQrtBSpline basis(1, {t0, t1}, {2, 2});
  auto* c = new KorBrSplSurfaceCurve(surface, basis, pts, nullptr, kind, natural_flag);
  if (kind == KorBrSrfCrvIsoUndefined) c->set_iso_kind(c->compute_iso_kind());
  return c;
}

KorResult KorBrSplSurfaceCurve::set(const KorSbBSpline& basis, const KorArray<KorUVPar>& points,
                                    const KorArray<double>* weights) {
  KorCgSplineCurve c;
  KorResult r = c.set(basis, lift(points), weights);
  if (r.failed()) return r;
  curve_ = c;
  return r;
}

// Takes ownership of the spline: it is deleted even when the call fails later. curve_ is replaced
// only at the end, so a failure leaves the present curve in place.
KorResult KorBrSplSurfaceCurve::set_spl1_map(KorSbQrt1Spline* spline) {
  if (!spline) return kor_br::fail("KorBrSplSurfaceCurve::set_spl1_map: null spline");
  // The contents are moved out before the delete, so the checks below work on s and the early
  // returns leak nothing.
  const KorSbQrt1Spline s(std::move(*spline));
  delete spline;
  if (!s.is_valid()) return s.status();
  const int d = s.dim();
  if (d != 2 && d != 3) return kor_br::fail("KorBrSplSurfaceCurve::set_spl1_map: dimension is neither 2 nor 3");
  const bool rational = d == 3;
  const int out = rational ? 4 : 3;
  const std::size_t n = s.n_coeff();
  // The zero fill supplies the missing z coordinate: (6, 8, 2) becomes (6, 8, 0, 2), with the
  // weight in slot 3.
  std::vector<double> c(n * out, 0.0);
  const double* in = s.coeff_data();
  for (std::size_t i = 0; i < n; ++i) {
    for (int k = 0; k < d; ++k)
      if (!std::isfinite(in[i * d + k]))
        return kor_br::fail("KorBrSplSurfaceCurve::set_spl1_map: a coefficient is not a finite number");
    c[i * out] = in[i * d];
    c[i * out + 1] = in[i * d + 1];
    if (rational) c[i * out + 3] = in[i * d + 2];
  }
  KorCgSplineCurve curve;
  KorResult r = curve.set_spl1_map(new KorSbQrt1Spline(s.b_spline(), out, static_cast<int>(n), c.data()));
  if (r.failed()) return r;
  curve_ = std::move(curve);
  return r;
}

// The self test comes first, so a curve is not converted and written back over itself. Other
// curves go through the spline converter, whatever form they have.
KorResult KorBrSplSurfaceCurve::take_definition(const KorBrSurfaceCurve& other) {
  if (&other == this) return KorResult();
  KorCgSplineCurve* spl = nullptr;
  KorResult r = KelCgCrvCreateFromCrv(&other.uv_curve()).spline_curve(spl);
  if (r.failed() || !spl) {
    delete spl;
    return kor_br::fail("KorBrSplSurfaceCurve::take_definition: the curve has no spline form");
  }
  curve_ = *spl;
  delete spl;
  // Runs after the assignment to bring the converted control points back to z = 0.
  flatten(curve_);
  copy_settings(other);
  return KorResult();
}

KorResult KorBrSplSurfaceCurve::trim_extend(const KorInterval& range) {
  return curve_.trim_extend(range);
}

// Also takes ownership of the piece. Unlike the Bezier version it converts a piece that is not a
// spline, so the result is a spline surface curve or null.
KorBrSurfaceCurve* KorBrSplSurfaceCurve::make_like(KorCgCurve* planar_piece) const {
  KorBrSurfaceCurve* out = nullptr;
  if (auto* s = dynamic_cast<KorCgSplineCurve*>(planar_piece)) {
    out = new KorBrSplSurfaceCurve(surface_ref(), *s, iso_kind(), natural_boundary_flag());
  } else if (planar_piece) {
    KorCgSplineCurve* spl = nullptr;
    if (KelCgCrvCreateFromCrv(planar_piece).spline_curve(spl).ok() && spl)
      out = new KorBrSplSurfaceCurve(surface_ref(), *spl, iso_kind(), natural_boundary_flag());
    // The new surface curve holds its own copy of the spline, so the converted one is deleted
    // whether or not the conversion worked.
    delete spl;
  }
  delete planar_piece;
  return out;
}
