// Surfaces: the default surface evaluation, the plane, and the control-point
// surfaces (set-up, rational evaluation, grid evaluation, isoparametric curves,
// trimming and extension, degree change).
#include "KorCgSurface.h"
#include "KorAssert.h"
#include "KorCgLine.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorSb.h"
#include "KorSbNumeric.h"

#include <algorithm>
#include <cmath>

// Evaluates parametric surfaces and edits them. The default queries (point, first derivatives,
// normal, closure, parameter tolerance) go back to evaluate_jet, which the plane answers from a
// base point and two axes and the control-point surfaces from a tensor-product spline. That spline
// keeps the weight multiplied into x, y and z when the surface is rational, so readers divide by
// the weight and writers multiply by it. New nets, whether from set(), set_spl2_map() or a switch
// to rational form, pass through install(), which checks the weights before it replaces the stored
// spline. Later edits work on that stored spline, several of them on a copy that is moved back
// only on success.
KOR_DEFINE_TYPE(KorCgSurface);
KOR_DEFINE_TYPE(KorCgPlane);
KOR_DEFINE_TYPE(KorCgControlPointSurface);
KOR_DEFINE_TYPE(KorCgBezierSurface);
KOR_DEFINE_TYPE(KorCgSplineSurface);

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtSurfaceControlPointOutside = 1;
constexpr int kAtSurfaceWeightOutside = 2;

KorResult surface_fail(const char* why) {
  return KorResult::failure(KorString(why));
}
bool surface_finite(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}
// A range must have a positive length, so a single parameter value is refused. The finite tests
// are needed because an interval with an infinite end would still pass end > start.
bool good_range(const KorInterval& r) {
  return !r.is_empty() && r.end() > r.start() && std::isfinite(r.start()) && std::isfinite(r.end());
}

// The non-zero basis functions of one direction at one breakpoint, taken from
// one side: coefficient index and value of each.
struct SurfaceBreakpointBasis {
  // A basis of degree p has p + 1 functions that can be non-zero at one parameter, so the arrays
  // are sized for the highest degree the kernel allows; only the first count entries are filled.
  size_t coeff[KORSB_MAX_DEGREE + 1];
  double value[KORSB_MAX_DEGREE + 1];
  int count = 0;
};

// Every breakpoint of the basis from each side it is evaluated from (the right
// side except at the end, the left side except at the start).
std::vector<SurfaceBreakpointBasis> surface_breakpoint_bases(const KorSbQrtBSpline& b) {
  // n breakpoints give 2 * (n - 1) entries: both sides at each inner breakpoint, one side at each
  // end. Four breakpoints give 6, a single span gives 2.
  std::vector<SurfaceBreakpointBasis> out;
  const std::vector<double>& bp = b.bp_values();
  for (size_t a = 0; a < bp.size(); ++a)
    for (const KorEvalLimit limit : {KorEvalFromRight, KorEvalFromLeft}) {
      if ((limit == KorEvalFromRight && a + 1 == bp.size()) || (limit == KorEvalFromLeft && a == 0)) continue;
      SurfaceBreakpointBasis e;
      b.eval_basis(bp[a], 0, e.value, e.coeff, limit);
      e.count = b.degree() + 1;
      out.push_back(e);
    }
  return out;
}

// True when the denominator of a rational net (homogeneous coefficients, the
// weight fourth) vanishes somewhere in its range. The weights are not negative
// and the basis functions not negative either, so the denominator vanishes
// exactly where every basis function that is non-zero there belongs to a
// weight 0. The non-zero functions at a breakpoint are a subset of those of
// the spans beside it, so the breakpoint pairs are the places to look: where a
// weight 0 sits where two C0 knot lines cross (or along a C0 line, with enough
// zero neighbours), the surface is 0 / 0 there. Functions carrying less than
// kNegligible of the partition of unity count as zero, so rounding in the
// basis cannot hide such a point.
bool surface_denominator_vanishes(const KorSbQrt2Spline& s) {
  // This is a share of the partition of unity, which sums to 1, so it needs no scaling to the size
  // of the model or of the weights.
  constexpr double kNegligible = 1e-9;
  const size_t nu = s.n_coeff_u();
  const double* c = s.coeff_data();
  const std::vector<SurfaceBreakpointBasis> bu = surface_breakpoint_bases(s.qrt_bspline_u());
  const std::vector<SurfaceBreakpointBasis> bv = surface_breakpoint_bases(s.qrt_bspline_v());
  for (const SurfaceBreakpointBasis& eu : bu)
    for (const SurfaceBreakpointBasis& ev : bv) {
      // Adds up the share of the basis that falls on positive weights. The weight itself is not
      // multiplied in, so a tiny positive weight counts in full. Example: where two functions of
      // 0.5 meet in each direction, four products of 0.25 arise; one weight 0 among them leaves
      // 0.75 and the point is fine, four of them leave 0 and the point is reported.
      double carried = 0.0;
      for (int i = 0; i < eu.count; ++i)
        for (int j = 0; j < ev.count; ++j)
          if (c[(eu.coeff[i] + ev.coeff[j] * nu) * 4 + 3] > 0.0) carried += eu.value[i] * ev.value[j];
      // Written as a negated comparison so that a NaN sum is reported as vanishing too.
      if (!(carried > kNegligible)) return true;
    }
  return false;
}
}  // namespace

// ---------------------------------------------------------------------------
// KorCgSurfaceEval defaults

Kor3dPoint KorCgSurfaceEval::position(const KorUVPar& uv) const {
  KorCgSurfaceJet jet;
  evaluate_jet(uv, jet, 0);
  return jet.position();
}

// Null outputs are skipped. The jet is raised to order 1 as soon as one derivative is wanted, so
// asking for a point alone costs no derivative work.
void KorCgSurfaceEval::evaluate(const KorUVPar& uv, Kor3dPoint* p, Kor3dVector* du, Kor3dVector* dv) const {
  KorCgSurfaceJet jet;
  evaluate_jet(uv, jet, (du || dv) ? 1 : 0);
  if (p) *p = jet.position();
  if (du) *du = jet.du();
  if (dv) *dv = jet.dv();
}

// Normalises du x dv (the operator * on vectors is the cross product, % the dot product). Returns
// false and leaves n untouched when neither the first-order nor the second-order terms give a
// direction; a NaN length ends there too, since it fails both tests.
bool KorCgSurfaceEval::normal(const KorUVPar& uv, Kor3dVector& n) const {
  Kor3dPoint p;
  Kor3dVector du, dv;
  evaluate(uv, &p, &du, &dv);
  const Kor3dVector c = du * dv;
  const double l = c.length();
  if (l > 0.0) {
    n = c / l;
    return true;
  }
  // degenerate point (a pole): use the second-order terms along the collapsed side
  KorCgSurfaceJet jet;
  evaluate_jet(uv, jet, 2);
  // du x dv is zero here, so its derivative in the direction that leads away from the point takes
  // its place. If du is the shorter one, the u direction has collapsed and the product is
  // differentiated by v: duv x dv + du x dvv. Otherwise it is differentiated by u: duu x dv + du x
  // duv.
  Kor3dVector alt = (du.length() < dv.length()) ? jet.duv() * dv + du * jet.dvv() : jet.duu() * dv + du * jet.duv();
  const double la = alt.length();
  if (!(la > 0.0)) return false;
  // Those terms give the limit of the normal up to its sign, which depends on
  // the side from which the domain reaches the point (a pole at the end of a
  // range is approached from below, one at its start from above): take the
  // sign of the regular normal a short step towards the middle of the range.
  const KorUVPar lo = uv_min(), hi = uv_max();
  const double mu = 0.5 * (lo.u() + hi.u()), mv = 0.5 * (lo.v() + hi.v());
  // With an unbounded range the middle is infinite or NaN, there is nothing to step towards, and
  // the sign stays as computed.
  if (std::isfinite(mu) && std::isfinite(mv))
    for (double t : {1e-7, 1e-5, 1e-3}) {
      Kor3dVector iu, iv;
      evaluate(KorUVPar(uv.u() + (mu - uv.u()) * t, uv.v() + (mv - uv.v()) * t), &p, &iu, &iv);
      const Kor3dVector inside = iu * iv;
      if (!(inside.length() > 0.0)) continue;
      // Flipping alt does not change its length, so la from above remains the right divisor.
      if (inside % alt < 0.0) alt = -alt;
      break;
    }
  n = alt / la;
  return true;
}

// The tolerance widens the range at both ends and is measured in parameter units, not in model
// distance. A NaN parameter fails the comparisons and counts as outside.
bool KorCgSurfaceEval::in_range(const KorUVPar& uv, double tol) const {
  const KorUVPar a = uv_min(), b = uv_max();
  return uv.u() >= a.u() - tol && uv.u() <= b.u() + tol && uv.v() >= a.v() - tol && uv.v() <= b.v() + tol;
}

// Compares the two edges u = start and u = end at nine evenly spaced values of v, ends included,
// within the tolerance of geom_equal. Only positions are compared, so a surface that closes with a
// crease also counts as closed.
bool KorCgSurfaceEval::closed_u() const {
  const KorUVPar a = uv_min(), b = uv_max();
  for (int i = 0; i <= 8; ++i) {
    const double v = a.v() + (b.v() - a.v()) * i / 8.0;
    if (!position(KorUVPar(a.u(), v)).geom_equal(position(KorUVPar(b.u(), v)))) return false;
  }
  return true;
}

// The counterpart of closed_u: the edges v = start and v = end are compared at nine values of u.
bool KorCgSurfaceEval::closed_v() const {
  const KorUVPar a = uv_min(), b = uv_max();
  for (int i = 0; i <= 8; ++i) {
    const double u = a.u() + (b.u() - a.u()) * i / 8.0;
    if (!position(KorUVPar(u, a.v())).geom_equal(position(KorUVPar(u, b.v())))) return false;
  }
  return true;
}

// Turns the point tolerance into parameter steps by dividing it by the longest derivative found on
// a 5 x 5 grid over the range. The longest one is used because there a parameter step moves the
// point furthest. With a point tolerance of 0.001 and a longest du of 50, the u step would be
// 0.00002.
KorUVVec KorCgSurfaceEval::same_par_tol() const {
  const KorUVPar a = uv_min(), b = uv_max();
  double su = 0.0, sv = 0.0;
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j) {
      Kor3dPoint p;
      Kor3dVector du, dv;
      evaluate(KorUVPar(a.u() + (b.u() - a.u()) * i / 4.0, a.v() + (b.v() - a.v()) * j / 4.0), &p, &du, &dv);
      su = std::max(su, du.length());
      sv = std::max(sv, dv.length());
    }
  const double pt = Kor3dResObj::same_point_tol(), pp = Kor3dResObj::same_par_tol();
  // The general parameter tolerance is the lower limit, and it is also the answer when all sampled
  // derivatives are zero, which avoids a division by 0.
  return KorUVVec(su > 0.0 ? std::max(pp, pt / su) : pp, sv > 0.0 ? std::max(pp, pt / sv) : pp);
}

// ---------------------------------------------------------------------------
// Plane

KorCgPlane::KorCgPlane(const Kor3dPoint& base, const Kor3dVector& u_axis, const Kor3dVector& v_axis,
                       const KorInterval* u_range, const KorInterval* v_range)
    : base_(base), u_(u_axis), v_(v_axis) {
  // A null range leaves the member at its default. Nothing is checked here; is_valid() judges the
  // result.
  if (u_range) ur_ = *u_range;
  if (v_range) vr_ = *v_range;
}

// The cross product must have a length, which rules out zero and parallel axes. The axes need be
// neither of unit length nor at right angles.
bool KorCgPlane::is_valid() const {
  return surface_finite(base_.vector()) && surface_finite(u_) && surface_finite(v_) && (u_ * v_).length() > 0.0 &&
         good_range(ur_) && good_range(vr_);
}

Kor3dBBox KorCgPlane::bbox() const {
  Kor3dBBox box;
  // The two bits of i choose the end in u and in v, so i = 2 is the corner (u start, v end).
  // Position is linear in u and v, therefore the four corners bound the whole patch.
  for (int i = 0; i < 4; ++i)
    box.add(position(KorUVPar((i & 1) ? ur_.end() : ur_.start(), (i & 2) ? vr_.end() : vr_.start())));
  return box;
}

// The ranges stay as they are: any scaling goes into the length of the axes, so a point keeps its
// parameters through the move. The new values are tested before the first assignment, so a failure
// leaves the plane unchanged.
KorResult KorCgPlane::transform(const Kor3dTransform& t) {
  const Kor3dPoint base = t.apply(base_);
  const Kor3dVector u = t.apply(u_), v = t.apply(v_);
  if (!surface_finite(base.vector()) || !surface_finite(u) || !surface_finite(v))
    return surface_fail("KorCgPlane::transform: a moved value is not a finite number");
  base_ = base;
  u_ = u;
  v_ = v;
  return KorResult();
}

// Parameters are not held to the ranges, so values outside them give points on the same unbounded
// plane. The two limit arguments are unnamed because a plane has no breakpoints where the sides
// could differ. Partials of second order and above keep what a fresh jet holds.
void KorCgPlane::evaluate_jet(const KorUVPar& uv, KorCgSurfaceJet& jet, int order, KorEvalLimit, KorEvalLimit) const {
  jet = KorCgSurfaceJet();
  jet.set_position(base_ + u_ * uv.u() + v_ * uv.v());
  if (order >= 1) {
    jet.set_partial(1, 0, u_);
    jet.set_partial(0, 1, v_);
  }
  jet.set_order(order);
}

// Kind 1 holds v at value and runs along u, kind 0 holds u and runs along v, the same meaning as
// for control-point surfaces. The line takes over the axis and its range, so its parameter equals
// the surface parameter. It is made with new and handed to the caller; on failure curve is null.
KorResult KorCgPlane::extract_isoparametric_curve(int kind, double value, KorCgCurve*& curve) const {
  curve = nullptr;
  if (!std::isfinite(value)) return surface_fail("KorCgPlane::extract_isoparametric_curve: parameter is not finite");
  if (kind == 1) {
    curve = new KorCgLine(base_ + v_ * value, u_, ur_);
  } else if (kind == 0) {
    curve = new KorCgLine(base_ + u_ * value, v_, vr_);
  } else {
    return surface_fail("KorCgPlane::extract_isoparametric_curve: unknown kind");
  }
  return KorResult();
}

// Only the ranges change. Base and axes stay, so a given parameter pair still names the same
// point.
KorResult KorCgPlane::trim_extend(const KorInterval& u, const KorInterval& v) {
  if (!good_range(u) || !good_range(v)) return surface_fail("KorCgPlane::trim_extend: empty or infinite range");
  ur_ = u;
  vr_ = v;
  return KorResult();
}

// Maps u to start + end - u and keeps the range. On the range 2 .. 5 the base moves by 7 axes and
// the axis flips, so u = 2 now gives the point formerly at 5. The base must be moved first, while
// u_ still has its old direction.
KorResult KorCgPlane::reverse_u() {
  base_ = base_ + u_ * (ur_.start() + ur_.end());
  u_ = -u_;
  return KorResult();
}

KorResult KorCgPlane::reverse_v() {
  base_ = base_ + v_ * (vr_.start() + vr_.end());
  v_ = -v_;
  return KorResult();
}

// The ranges must be swapped together with the axes or the patch would change its extent. As du
// and dv trade places, the normal turns to the other side.
KorResult KorCgPlane::swap_uv() {
  std::swap(u_, v_);
  std::swap(ur_, vr_);
  return KorResult();
}

// ---------------------------------------------------------------------------
// KorCgControlPointSurface

KorResult KorCgControlPointSurface::install(KorSbQrt2Spline&& spline, bool rational) {
  if (!spline.is_valid()) return spline.status();
  if (spline.dim() != (rational ? 4 : 3))
    return surface_fail("KorCgControlPointSurface: spline dimension does not fit");
  if (rational) {
    // Weights are positive; an inner control point may have weight 0 (it
    // then takes no part in the surface) while every boundary weight is
    // positive, so that the denominator stays positive over the whole patch.
    const size_t nu = spline.n_coeff_u(), nv = spline.n_coeff_v();
    bool any_zero = false;
    for (size_t j = 0; j < nv; ++j)
      for (size_t i = 0; i < nu; ++i) {
        const double w = spline.coeff_data()[(i + j * nu) * 4 + 3];
        // Inner means not on the first or last row or column. With four control points along u
        // these are i = 1 and 2; with two along u there are none, so no weight 0 is accepted.
        const bool inner = i > 0 && j > 0 && i + 1 < nu && j + 1 < nv;
        if (!std::isfinite(w) || w < 0.0 || (w == 0.0 && !inner))
          return surface_fail("KorCgControlPointSurface: weights must be positive (0 only at an inner control point)");
        any_zero = any_zero || w == 0.0;
      }
    // The breakpoint search costs time and can find a vanishing denominator only where a weight is
    // 0, so it is left out for purely positive nets.
    if (any_zero && surface_denominator_vanishes(spline))
      return surface_fail(
          "KorCgControlPointSurface: the weights 0 leave a point where no positive weight acts (the surface would be "
          "0 / 0 there)");
  }
  spl_ = std::move(spline);
  rational_ = rational;
  return KorResult();
}

// Builds the homogeneous net from plain points and optional weights. A weight array makes the
// surface rational even if all its values are 1; a null pointer gives three components per point.
KorResult KorCgControlPointSurface::set(const KorSbBSpline& basis_u, const KorSbBSpline& basis_v,
                                        const KorArray<Kor3dPoint>& points, const KorArray<double>* weights,
                                        bool u_fastest) {
  const KorSbQrtBSpline bu(basis_u), bv(basis_v);
  if (!bu.is_valid()) return bu.status();
  if (!bv.is_valid()) return bv.status();
  const size_t nu = bu.n_coeff(), nv = bv.n_coeff();
  if (points.size() != nu * nv)
    return surface_fail("KorCgControlPointSurface: control point count does not match the bases");
  if (weights && weights->size() != nu * nv)
    return surface_fail("KorCgControlPointSurface: weight count does not match the points");
  const int d = weights ? 4 : 3;
  std::vector<double> c(nu * nv * d);
  for (size_t j = 0; j < nv; ++j)
    for (size_t i = 0; i < nu; ++i) {
      // The caller chooses the order of the input, the stored net is laid out with u fastest. With
      // nu = 4 and nv = 3, the point i = 1, j = 2 is read from index 9 if u runs fastest and from
      // index 5 if v does.
      const size_t src = u_fastest ? i + j * nu : i * nv + j;
      const Kor3dPoint& p = points[src];
      if (!surface_finite(p.vector()))
        return surface_fail("KorCgControlPointSurface: control point is not finite (NaN)");
      const double w = weights ? (*weights)[src] : 1.0;
      // Zero weights are judged with the whole net in install().
      if (!(w >= 0.0) || !std::isfinite(w))
        return surface_fail("KorCgControlPointSurface: weights must be positive and finite");
      double* dst = c.data() + (i + j * nu) * d;
      dst[0] = w * p.x();
      dst[1] = w * p.y();
      dst[2] = w * p.z();
      if (weights) dst[3] = w;
    }
  return install(KorSbQrt2Spline(bu, bv, d, static_cast<int>(nu * nv), c.data()), weights != nullptr);
}

// Takes ownership: the passed object is emptied and deleted even when install() then refuses its
// content, so the caller must not use the pointer again. A dimension of 4 is read as rational; any
// other is treated as non-rational and has to be 3.
KorResult KorCgControlPointSurface::set_spl2_map(KorSbQrt2Spline* spline) {
  if (!spline) return surface_fail("KorCgControlPointSurface::set_spl2_map: null spline");
  KorSbQrt2Spline s(std::move(*spline));
  delete spline;
  const bool rational = s.dim() == 4;
  return install(std::move(s), rational);
}

// Returns a new copy, so changes to it do not reach the surface. It is null when the surface is
// empty.
KorSbQrt2Spline* KorCgControlPointSurface::get_spl2_map() const {
  return spl_.is_valid() ? new KorSbQrt2Spline(spl_) : nullptr;
}

// Gives the Cartesian point, with the weight divided out. Indices outside the net raise a soft
// assertion and give a default point, so the coefficient array is not read out of bounds.
Kor3dPoint KorCgControlPointSurface::control_point(size_t i, size_t j) const {
  if (i >= n_control_points_u() || j >= n_control_points_v()) {
    qrt_soft_assertion("korcgcontrolpointsurface", kAtSurfaceControlPointOutside);
    return Kor3dPoint();
  }
  const double* c = spl_.coeff_data() + (i + j * n_control_points_u()) * spl_.dim();
  const double w = rational_ ? c[3] : 1.0;
  // A point of weight 0 takes no part in the surface; it reads as the origin.
  if (w == 0.0) return Kor3dPoint();
  return Kor3dPoint(c[0] / w, c[1] / w, c[2] / w);
}

double KorCgControlPointSurface::weight(size_t i, size_t j) const {
  if (i >= n_control_points_u() || j >= n_control_points_v()) {
    qrt_soft_assertion("korcgcontrolpointsurface", kAtSurfaceWeightOutside);
    return 1.0;
  }
  return rational_ ? spl_.coeff_data()[(i + j * n_control_points_u()) * 4 + 3] : 1.0;
}

// Keeps the weight of the point and multiplies it into the new coordinates, as the stored form
// demands. The weight in c[3] must not be touched, or neighbouring parts of the surface would
// shift as well.
KorResult KorCgControlPointSurface::set_control_point(size_t i, size_t j, const Kor3dPoint& p) {
  if (i >= n_control_points_u() || j >= n_control_points_v())
    return surface_fail("KorCgControlPointSurface::set_control_point: index beyond the net");
  if (!surface_finite(p.vector()))
    return surface_fail("KorCgControlPointSurface::set_control_point: point is not finite");
  double* c = spl_.coeff_data() + (i + j * n_control_points_u()) * spl_.dim();
  const double w = rational_ ? c[3] : 1.0;
  c[0] = w * p.x();
  c[1] = w * p.y();
  c[2] = w * p.z();
  return KorResult();
}

// Changes the weight while the control point stays in place. A weight of 0 is refused here
// although set() can accept one, because the check over the whole net is made in install() and not
// for this single edit.
KorResult KorCgControlPointSurface::set_weight(size_t i, size_t j, double w) {
  if (i >= n_control_points_u() || j >= n_control_points_v())
    return surface_fail("KorCgControlPointSurface::set_weight: index beyond the net");
  if (!(w > 0.0) || !std::isfinite(w))
    return surface_fail("KorCgControlPointSurface::set_weight: weights must be positive");
  if (!rational_) {
    // Weight 1 is what every point of a non-rational surface already has, so the surface keeps its
    // simpler form.
    if (w == 1.0) return KorResult();
    const size_t n = n_control_points();
    // Gives every point a weight of 1, which leaves the shape as it was, and installs the result
    // as a rational net.
    const std::vector<double> c = korsb_num::with_unit_weights(spl_.coeff_data(), n);
    KorResult r =
        install(KorSbQrt2Spline(spl_.qrt_bspline_u(), spl_.qrt_bspline_v(), 4, static_cast<int>(n), c.data()), true);
    if (r.failed()) return r;
  }
  // The point is read before its coefficients are overwritten, since it depends on the old weight.
  // The pointer is fetched only now because install() may have replaced the coefficient storage.
  // Example: point (2, 0, 0) going from weight 1 to 3 is stored as (6, 0, 0, 3).
  const Kor3dPoint p = control_point(i, j);
  double* c = spl_.coeff_data() + (i + j * n_control_points_u()) * 4;
  c[0] = w * p.x();
  c[1] = w * p.y();
  c[2] = w * p.z();
  c[3] = w;
  return KorResult();
}

void KorCgControlPointSurface::get_control_points(KorArray<Kor3dPoint>& points, bool u_fastest) const {
  const size_t nu = n_control_points_u(), nv = n_control_points_v();
  points.set_size(nu * nv);
  for (size_t j = 0; j < nv; ++j)
    for (size_t i = 0; i < nu; ++i) points[u_fastest ? i + j * nu : i * nv + j] = control_point(i, j);
}

void KorCgControlPointSurface::get_weights(KorArray<double>& weights, bool u_fastest) const {
  const size_t nu = n_control_points_u(), nv = n_control_points_v();
  weights.set_size(nu * nv);
  for (size_t j = 0; j < nv; ++j)
    for (size_t i = 0; i < nu; ++i) weights[u_fastest ? i + j * nu : i * nv + j] = weight(i, j);
}

// Box of the control points. As the weights are not negative, the surface inside its range lies in
// the convex hull of these points, so the box contains it but can be larger than a tight one.
Kor3dBBox KorCgControlPointSurface::bbox() const {
  Kor3dBBox box;
  for (size_t j = 0; j < n_control_points_v(); ++j)
    for (size_t i = 0; i < n_control_points_u(); ++i) box.add(control_point(i, j));
  return box;
}

// All or nothing: the moved coefficients are formed aside and installed only when every
// one is a finite number.
KorResult KorCgControlPointSurface::transform(const Kor3dTransform& t) {
  const size_t nu = n_control_points_u(), nv = n_control_points_v();
  const int d = spl_.dim();
  std::vector<double> moved(spl_.coeff_data(), spl_.coeff_data() + nu * nv * static_cast<size_t>(d));
  for (size_t j = 0; j < nv; ++j)
    for (size_t i = 0; i < nu; ++i) {
      const Kor3dPoint p = t.apply(control_point(i, j));
      double* c = moved.data() + (i + j * nu) * d;
      const double w = rational_ ? c[3] : 1.0;
      c[0] = w * p.x();
      c[1] = w * p.y();
      c[2] = w * p.z();
      if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2]))
        return surface_fail("KorCgControlPointSurface::transform: a moved control point is not a finite number");
    }
  std::copy(moved.begin(), moved.end(), spl_.coeff_data());
  return KorResult();
}

// Method 0 holds outside parameters at the edge, method 4 passes them on to the spline unchanged.
// Other methods and factors are refused with an error rather than ignored.
KorResult KorCgControlPointSurface::set_outside_evaluation_method(int method, double factor1, double factor2) {
  if (method != 0 && method != 4)
    return surface_fail("KorCgControlPointSurface::set_outside_evaluation_method: method is neither 0 nor 4");
  if (factor1 != 1.0 || factor2 != 1.0)
    return surface_fail("KorCgControlPointSurface::set_outside_evaluation_method: factors other than 1.0");
  outside_method_ = method;
  return KorResult();
}

// Edits the caller's local parameters before an evaluation. With method 0 and a range 0 .. 1, u =
// 1.2 becomes 1, so derivatives asked for outside are those at the edge.
void KorCgControlPointSurface::outside_clamp(double& u, double& v) const {
  if (outside_method_ != 0) return;
  // NaN stays NaN (both comparisons fail); a periodic direction wraps instead.
  if (!spl_.qrt_bspline_u().is_periodic()) {
    if (u < spl_.start_param_u()) u = spl_.start_param_u();
    if (u > spl_.end_param_u()) u = spl_.end_param_u();
  }
  if (!spl_.qrt_bspline_v().is_periodic()) {
    if (v < spl_.start_param_v()) v = spl_.start_param_v();
    if (v > spl_.end_param_v()) v = spl_.end_param_v();
  }
}

// Returns a default point if the spline cannot be evaluated, so a caller that must notice a
// failure should use evaluate_derivs() instead.
Kor3dPoint KorCgControlPointSurface::point_at(double u, double v) const {
  outside_clamp(u, v);
  double h[4];
  if (!spl_.evaluate(u, v, 0, 0, h)) return Kor3dPoint();
  if (!rational_) return Kor3dPoint(h[0], h[1], h[2]);
  return Kor3dPoint(h[0] / h[3], h[1] / h[3], h[2] / h[3]);
}

// Writes all partials up to total order n as x, y, z triples at the positions given by
// KorCgSurfaceJet::slot. The caller provides 3 * (n + 1) * (n + 2) / 2 doubles, which is 30 for n
// = 3. Returns false for an empty surface, an order outside 0 .. 3 or a null buffer.
bool KorCgControlPointSurface::evaluate_derivs(double u, double v, int n, double* out, KorEvalLimit lu,
                                               KorEvalLimit lv) const {
  if (!spl_.is_valid() || n < 0 || n > 3 || !out) return false;
  outside_clamp(u, v);
  const int slots = (n + 1) * (n + 2) / 2;
  if (!rational_) return spl_.evaluate_derivs(u, v, n, out, lu, lv);
  // Order 3 has 10 partials with four homogeneous components each.
  double h[40];
  if (!spl_.evaluate_derivs(u, v, n, h, lu, lv)) return false;
  static const double binom[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
  const double w = h[3];
  // Solves the product rule for H = w * S, one partial of S at a time. Each uses partials of S of
  // lower total order that are already in out, so the loop over total must run upwards. For the
  // mixed partial this gives S_uv = (H_uv - w_v * S_u - w_u * S_v - w_uv * S) / w.
  for (int total = 0; total <= n; ++total)
    for (int j = 0; j <= total; ++j) {
      const int i = total - j;
      const int s = KorCgSurfaceJet::slot(i, j);
      for (int c = 0; c < 3; ++c) {
        double val = h[s * 4 + c];
        for (int k = 0; k <= i; ++k)
          for (int l = 0; l <= j; ++l) {
            // The term k = l = 0 holds the partial being solved for; it is the one left over for
            // the division by w.
            if (k == 0 && l == 0) continue;
            val -= binom[i][k] * binom[j][l] * h[KorCgSurfaceJet::slot(k, l) * 4 + 3] *
                   out[KorCgSurfaceJet::slot(i - k, j - l) * 3 + c];
          }
        out[s * 3 + c] = val / w;
      }
    }
  (void)slots;
  return true;
}

void KorCgControlPointSurface::evaluate_jet(const KorUVPar& uv, KorCgSurfaceJet& jet, int order, KorEvalLimit lu,
                                            KorEvalLimit lv) const {
  jet = KorCgSurfaceJet();
  // Orders beyond 3 are cut to 3 and negative ones raised to 0; set_order() below reports the
  // order actually delivered.
  const int n = std::max(0, std::min(order, 3));
  // Zero-filled because the result of evaluate_derivs() is not tested: an empty surface then
  // yields the origin and zero partials instead of undefined values.
  double out[30] = {};
  evaluate_derivs(uv.u(), uv.v(), n, out, lu, lv);
  jet.set_position(Kor3dPoint(out[0], out[1], out[2]));
  for (int total = 1; total <= n; ++total)
    for (int j = 0; j <= total; ++j) {
      const int s = KorCgSurfaceJet::slot(total - j, j);
      jet.set_partial(total - j, j, Kor3dVector(out[s * 3], out[s * 3 + 1], out[s * 3 + 2]));
    }
  jet.set_order(n);
}

void KorCgControlPointSurface::evaluate(const KorUVPar& uv, Kor3dPoint* p, Kor3dVector* du, Kor3dVector* dv) const {
  // Three triples: the point, du and dv. The derivative triples stay zero when neither derivative
  // is requested.
  double out[9] = {};
  evaluate_derivs(uv.u(), uv.v(), (du || dv) ? 1 : 0, out);
  if (p) *p = Kor3dPoint(out[0], out[1], out[2]);
  if (du) *du = Kor3dVector(out[3], out[4], out[5]);
  if (dv) *dv = Kor3dVector(out[6], out[7], out[8]);
}

// Evaluates at all pairs of the two prepared bases. Each non-null output receives three doubles
// per pair, and null outputs are skipped. Parameters are not clamped here: the outside method has
// no influence on this path.
KorResult KorCgControlPointSurface::evaluate_grid(const KorSbGridBasis& gu, const KorSbGridBasis& gv, double* points,
                                                  double* du, double* dv) const {
  if (!spl_.is_valid()) return surface_fail("KorCgControlPointSurface::evaluate_grid: empty surface");
  if (!rational_) {
    KorResult r;
    if (points) r.merge(spl_.evaluate_grid(gu, gv, points, 0, 0));
    if (du) r.merge(spl_.evaluate_grid(gu, gv, du, 1, 0));
    if (dv) r.merge(spl_.evaluate_grid(gu, gv, dv, 0, 1));
    return r;
  }
  const size_t n = gu.size() * gv.size();
  // The homogeneous points are needed even if only derivatives are requested, since the quotient
  // rule uses both S and w. The derivative buffers are allocated on demand.
  std::vector<double> h(n * 4), hu, hv;
  KorResult r = spl_.evaluate_grid(gu, gv, h.data(), 0, 0);
  if (r.failed()) return r;
  if (du) {
    hu.resize(n * 4);
    r = spl_.evaluate_grid(gu, gv, hu.data(), 1, 0);
    if (r.failed()) return r;
  }
  if (dv) {
    hv.resize(n * 4);
    r = spl_.evaluate_grid(gu, gv, hv.data(), 0, 1);
    if (r.failed()) return r;
  }
  for (size_t k = 0; k < n; ++k) {
    const double w = h[k * 4 + 3];
    double S[3];
    for (int c = 0; c < 3; ++c) S[c] = h[k * 4 + c] / w;
    if (points)
      for (int c = 0; c < 3; ++c) points[k * 3 + c] = S[c];
    // Quotient rule S_u = (H_u - w_u * S) / w. With H_u = 8, w_u = 1, S = 2 and w = 2 a component
    // becomes 3.
    if (du)
      for (int c = 0; c < 3; ++c) du[k * 3 + c] = (hu[k * 4 + c] - hu[k * 4 + 3] * S[c]) / w;
    if (dv)
      for (int c = 0; c < 3; ++c) dv[k * 3 + c] = (hv[k * 4 + c] - hv[k * 4 + 3] * S[c]) / w;
  }
  return KorResult();
}

// Kind 1 fixes v, kind 0 fixes u. The curve is allocated for the caller, and curve is set only at
// the very end, so it is null after any failure.
KorResult KorCgControlPointSurface::extract_isoparametric_curve(int kind, double value, KorCgCurve*& curve) const {
  curve = nullptr;
  if (!spl_.is_valid()) return surface_fail("KorCgControlPointSurface::extract_isoparametric_curve: empty surface");
  if (kind != 0 && kind != 1)
    return surface_fail("KorCgControlPointSurface::extract_isoparametric_curve: unknown kind");
  KorSbQrt1Spline* line = new KorSbQrt1Spline;
  KorResult r = spl_.isoline(kind == 1 ? KorConstV : KorConstU, value, *line);
  if (r.failed()) {
    delete line;
    return r;
  }
  KorCgControlPointCurve* c;
  // The curve type follows the surface type: a Bezier surface gives a Bezier curve, other
  // control-point surfaces give a spline curve.
  if (isA(KorCgBezierSurface::type_id()))
    c = new KorCgBezierCurve;
  else
    c = new KorCgSplineCurve;
  // The curve receives the pointer itself, and line is not used or deleted here after this call,
  // even on failure.
  r = c->set_spl1_map(line);
  if (r.failed()) {
    delete c;
    return r;
  }
  curve = c;
  return KorResult();
}

KorResult KorCgControlPointSurface::reverse_u() {
  if (!spl_.is_valid()) return surface_fail("KorCgControlPointSurface::reverse_u: empty surface");
  spl_.reverse(KorDirU);
  return KorResult();
}

KorResult KorCgControlPointSurface::reverse_v() {
  if (!spl_.is_valid()) return surface_fail("KorCgControlPointSurface::reverse_v: empty surface");
  spl_.reverse(KorDirV);
  return KorResult();
}

// Exchanges the roles of the two directions in place. This turns du x dv, and with it the normal,
// to the opposite side.
KorResult KorCgControlPointSurface::swap_uv() {
  if (!spl_.is_valid()) return surface_fail("KorCgControlPointSurface::swap_uv: empty surface");
  spl_.swap_uv();
  return KorResult();
}

namespace {
// Shared by the Bezier and spline surfaces. spl is the spline stored inside srf, so changing it
// changes what srf evaluates; the deviation check below relies on this. The same degree is a
// no-op, and a higher one is left to elevate_degree() with the deviation reported as 0.
KorResult change_surface_degree(KorCgControlPointSurface& srf, KorSbQrt2Spline& spl, bool rational,
                                KorSurfaceParDir dir, int degree, double* deviation) {
  if (deviation) *deviation = 0.0;
  if (!spl.is_valid()) return surface_fail("KelCg: change of degree of an empty surface");
  if (degree < 1 || degree > KorSb::max_degree()) return surface_fail("KelCg: degree outside 1 .. the kernel maximum");
  const int p = dir == KorDirU ? spl.degree_u() : spl.degree_v();
  if (degree == p) return KorResult();
  if (degree > p) return spl.elevate_degree(dir, degree);
  // Reduction is done on a curve: the net is read as one curve along dir whose coefficients bundle
  // the whole cross direction. All rows are thus approximated together on the same target basis.
  KorSbQrt1Spline s = spl.as_curve(dir);
  KorSbQrtBSpline target = korsb_num::degree_basis(s.qrt_bspline(), degree);
  if (!target.is_valid()) return target.status();
  KorSbQrt1Spline res;
  KorResult r = s.approximate_on(target, res, true, nullptr);
  if (r.failed()) return r;
  // In the bundled coefficients every fourth component is a weight: with four rational points
  // across, these are components 3, 7, 11 and 15. An approximation can push a weight to 0 or
  // below, so this is tested before the surface is touched. Unlike install(), the test also
  // refuses 0 at inner points.
  if (rational)
    for (size_t i = 0; i < res.n_coeff(); ++i)
      for (int k = 3; k < res.dim(); k += 4)
        if (!(res.coeff(i, k) > 0.0)) return surface_fail("KelCg: degree reduction gave a weight below zero");
  // Kept for two purposes: to restore the surface if from_curve() fails, and as the reference for
  // measuring the deviation.
  const KorSbQrt2Spline old = spl;
  r = spl.from_curve(dir, res);
  if (r.failed()) {
    spl = old;
    return r;
  }
  if (deviation) {
    KorCgSplineSurface orig;
    orig.set_spl2_map(new KorSbQrt2Spline(old));
    double dev = 0.0;
    const KorUVPar a = srf.uv_min(), b = srf.uv_max();
    // Eight steps per breakpoint in each direction: two breakpoints give 16 steps, hence 17 x 17
    // points. The deviation is the largest distance at these samples between points of equal
    // parameters, not a proven upper bound, and it is computed only on request.
    const int nu = 8 * static_cast<int>(std::max<size_t>(1, spl.n_bp_u())),
              nv = 8 * static_cast<int>(std::max<size_t>(1, spl.n_bp_v()));
    for (int j = 0; j <= nv; ++j)
      for (int i = 0; i <= nu; ++i) {
        const double u = a.u() + (b.u() - a.u()) * i / nu, v = a.v() + (b.v() - a.v()) * j / nv;
        dev = std::max(dev, orig.point_at(u, v).distance(srf.point_at(u, v)));
      }
    *deviation = dev;
  }
  return KorResult();
}
}  // namespace

// ---------------------------------------------------------------------------
// KorCgBezierSurface

KorCgBezierSurface::KorCgBezierSurface(int degree_u, int degree_v, const KorArray<Kor3dPoint>& points,
                                       const KorArray<double>* weights, bool u_fastest) {
  // A constructor cannot return a KorResult, so bad degrees leave the surface empty and the result
  // of set() is dropped. The caller has to test the new object before using it.
  if (degree_u < 0 || degree_v < 0 || degree_u > KorSb::max_degree() || degree_v > KorSb::max_degree()) return;
  // One span 0 .. 1 with each end repeated degree + 1 times. Degree 3 gives 8 knots and therefore
  // 4 control points, so set() expects (degree_u + 1) * (degree_v + 1) points.
  const KorSbQrtBSpline bu(degree_u, {0.0, 1.0}, {degree_u + 1, degree_u + 1});
  const KorSbQrtBSpline bv(degree_v, {0.0, 1.0}, {degree_v + 1, degree_v + 1});
  set(bu, bv, points, weights, u_fastest);
}

// The degrees follow from the size of the net: 4 x 3 points give degree 3 in u and 2 in v. The
// outer index runs along u. An empty or ragged net, or weights of another shape, leaves the
// surface empty.
KorCgBezierSurface::KorCgBezierSurface(const KorArray<KorArray<Kor3dPoint>>& net,
                                       const KorArray<KorArray<double>>* weights) {
  const size_t nu = net.size();
  if (nu < 1) return;
  const size_t nv = net[0].size();
  if (nv < 1) return;
  KorArray<Kor3dPoint> pts;
  KorArray<double> w;
  for (size_t i = 0; i < nu; ++i) {
    if (net[i].size() != nv) return;
    if (weights && (weights->size() != nu || (*weights)[i].size() != nv)) return;
    // Flattened with v fastest, which is why set() is called with u_fastest = false.
    for (size_t j = 0; j < nv; ++j) {
      pts.append(net[i][j]);
      if (weights) w.append((*weights)[i][j]);
    }
  }
  const int du = static_cast<int>(nu) - 1, dv = static_cast<int>(nv) - 1;
  if (du > KorSb::max_degree() || dv > KorSb::max_degree()) return;
  const KorSbQrtBSpline bu(du, {0.0, 1.0}, {du + 1, du + 1});
  const KorSbQrtBSpline bv(dv, {0.0, 1.0}, {dv + 1, dv + 1});
  set(bu, bv, pts, weights ? &w : nullptr, false);
}

// After trimming, both directions are mapped back to 0 .. 1, so parameters change their meaning:
// after a trim to 0.25 .. 0.75 in u, the new u = 0 is the old 0.25 and the new u = 1 the old 0.75.
// The four steps run on a copy, so a failure in a late one leaves the surface as it was.
KorResult KorCgBezierSurface::trim_extend(const KorInterval& u, const KorInterval& v) {
  if (!spl_.is_valid()) return surface_fail("KorCgBezierSurface::trim_extend: empty surface");
  if (!good_range(u) || !good_range(v)) return surface_fail("KorCgBezierSurface::trim_extend: empty or infinite range");
  KorSbQrt2Spline s = spl_;
  KorResult r = s.trim_extend(KorDirU, u.start(), u.end());
  if (r.ok()) r = s.trim_extend(KorDirV, v.start(), v.end());
  if (r.ok()) r = s.reparametrize(KorDirU, 0.0, 1.0);
  if (r.ok()) r = s.reparametrize(KorDirV, 0.0, 1.0);
  if (r.failed()) return r;
  spl_ = std::move(s);
  return KorResult();
}

KorResult KorCgBezierSurface::change_degree_u(int degree, double* deviation) {
  return change_surface_degree(*this, spl_, rational_, KorDirU, degree, deviation);
}

KorResult KorCgBezierSurface::change_degree_v(int degree, double* deviation) {
  return change_surface_degree(*this, spl_, rational_, KorDirV, degree, deviation);
}

// ---------------------------------------------------------------------------
// KorCgSplineSurface

KorCgSplineSurface::KorCgSplineSurface(const KorSbBSpline& basis_u, const KorSbBSpline& basis_v,
                                       const KorArray<Kor3dPoint>& points, const KorArray<double>* weights,
                                       bool u_fastest) {
  set(basis_u, basis_v, points, weights, u_fastest);
}

// Unlike the Bezier version it keeps the parameters, so the new range is the given one. The copy
// keeps a failure in v from leaving a surface trimmed only in u.
KorResult KorCgSplineSurface::trim_extend(const KorInterval& u, const KorInterval& v) {
  if (!spl_.is_valid()) return surface_fail("KorCgSplineSurface::trim_extend: empty surface");
  if (!good_range(u) || !good_range(v)) return surface_fail("KorCgSplineSurface::trim_extend: empty or infinite range");
  KorSbQrt2Spline s = spl_;
  KorResult r = s.trim_extend(KorDirU, u.start(), u.end());
  if (r.ok()) r = s.trim_extend(KorDirV, v.start(), v.end());
  if (r.failed()) return r;
  spl_ = std::move(s);
  return KorResult();
}

KorResult KorCgSplineSurface::change_degree_u(int degree, double* deviation) {
  return change_surface_degree(*this, spl_, rational_, KorDirU, degree, deviation);
}

KorResult KorCgSplineSurface::change_degree_v(int degree, double* deviation) {
  return change_surface_degree(*this, spl_, rational_, KorDirV, degree, deviation);
}

// Works directly on the stored spline and passes on its result, without a copy made here.
KorResult KorCgSplineSurface::insert_bp(KorSurfaceParDir dir, double value, int mult) {
  if (!spl_.is_valid()) return surface_fail("KorCgSplineSurface::insert_bp: empty surface");
  return spl_.insert_bp(dir, value, mult);
}

// Gives both directions new ranges without moving the control net to another place; parameters
// held by callers must be converted to the new ranges. Both directions succeed or neither is
// changed.
KorResult KorCgSplineSurface::reparametrize(const KorInterval& u, const KorInterval& v) {
  if (!spl_.is_valid()) return surface_fail("KorCgSplineSurface::reparametrize: empty surface");
  if (!good_range(u) || !good_range(v))
    return surface_fail("KorCgSplineSurface::reparametrize: empty or infinite range");
  KorSbQrt2Spline s = spl_;
  KorResult r = s.reparametrize(KorDirU, u.start(), u.end());
  if (r.ok()) r = s.reparametrize(KorDirV, v.start(), v.end());
  if (r.failed()) return r;
  spl_ = std::move(s);
  return KorResult();
}
