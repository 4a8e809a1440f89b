// Control-point curves: set-up and validation, rational evaluation with exact
// derivatives (quotient rule on the homogeneous function), degree change,
// trimming and extension of Bezier and spline curves.
#include "KorCgSplineCurve.h"
#include "KorAssert.h"
#include "KorSb.h"
#include "KorSbNumeric.h"

#include <algorithm>
#include <cmath>

// Stores a curve as one spline whose coefficients are plain points, or w*x, w*y, w*z, w when
// rational_ is set. New splines enter through install, which checks dimension and weights before
// replacing spl_; point and weight edits write into the coefficients directly. Evaluation asks the
// spline for derivatives and divides the weight out where needed. Bezier and spline curves share
// all this and differ in their bases and in how trimming treats the parameter range.
KOR_DEFINE_TYPE(KorCgControlPointCurve);
KOR_DEFINE_TYPE(KorCgBezierCurve);
KOR_DEFINE_TYPE(KorCgSplineCurve);

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtControlPointOutside = 1;
constexpr int kAtWeightOutside = 2;

KorResult spline_curve_fail(const char* why) {
  return KorResult::failure(KorString(why));
}

// Cartesian derivatives up to order n from homogeneous ones: h[k*4 + c].
void dehomogenize(const double* h, int n, double out[4][3]) {
  // Solves the product rule for A = w * C one order at a time, so out must be filled from order 0
  // upwards. With A = 4, w = 2, A' = 10 and w' = 1, the point is 2 and the first derivative (10 -
  // 1 * 2) / 2 = 4.
  const double w = h[3];
  for (int k = 0; k <= n; ++k) {
    const double* A = h + k * 4;
    for (int c = 0; c < 3; ++c) {
      double v = A[c];
      // sum_{i=1..k} C(k,i) w^(i) C^(k-i)
      double binom = 1.0;
      for (int i = 1; i <= k; ++i) {
        // Steps from one binomial coefficient to the next; for k = 3 it yields 3, 3, 1.
        binom = binom * (k - i + 1) / i;
        v -= binom * h[i * 4 + 3] * out[k - i][c];
      }
      out[k][c] = v / w;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// KorCgControlPointCurve

KorResult KorCgControlPointCurve::install(KorSbQrt1Spline&& spline, bool rational) {
  // The member spline and the flag are written after the last check, so a refused spline leaves
  // the curve as it was.
  if (!spline.is_valid()) return spline.status();
  const int dim = spline.dim();
  if (dim != (rational ? 4 : 3))
    return spline_curve_fail("KorCgControlPointCurve: spline dimension does not fit the curve");
  if (rational)
    for (size_t i = 0; i < spline.n_coeff(); ++i) {
      const double w = spline.coeff(i, 3);
      // Positive weights keep the denominator above zero inside the range, which evaluation and
      // control_point rely on when they divide. The negated test refuses NaN too.
      if (!(w > 0.0) || !std::isfinite(w)) return spline_curve_fail("KorCgControlPointCurve: weights must be positive");
    }
  spl_ = std::move(spline);
  rational_ = rational;
  return KorResult();
}

KorResult KorCgControlPointCurve::set(const KorSbBSpline& basis, const KorArray<Kor3dPoint>& points,
                                      const KorArray<double>* weights) {
  const KorSbQrtBSpline b(basis);
  if (!b.is_valid()) return b.status();
  const size_t n = b.n_coeff();
  if (points.size() != n)
    return spline_curve_fail("KorCgControlPointCurve: control point count does not match the basis");
  if (weights && weights->size() != n)
    return spline_curve_fail("KorCgControlPointCurve: weight count does not match the points");
  const int d = weights ? 4 : 3;
  std::vector<double> c(n * d);
  for (size_t i = 0; i < n; ++i) {
    const Kor3dPoint& p = points[i];
    if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(p.z()))
      return spline_curve_fail("KorCgControlPointCurve: control point is not finite (NaN)");
    const double w = weights ? (*weights)[i] : 1.0;
    if (!(w > 0.0) || !std::isfinite(w))
      return spline_curve_fail("KorCgControlPointCurve: weights must be positive and finite");
    // Coefficients carry the weight multiplied in: the point (2, 0, 0) with weight 3 is stored as
    // (6, 0, 0, 3).
    c[i * d] = w * p.x();
    c[i * d + 1] = w * p.y();
    c[i * d + 2] = w * p.z();
    if (weights) c[i * d + 3] = w;
  }
  return install(KorSbQrt1Spline(b, d, static_cast<int>(n), c.data()), weights != nullptr);
}

// Takes ownership of the spline and deletes it even if install then refuses the content, so the
// caller must not use the pointer again. A dimension of 4 marks the curve as rational.
KorResult KorCgControlPointCurve::set_spl1_map(KorSbQrt1Spline* spline) {
  if (!spline) return spline_curve_fail("KorCgControlPointCurve::set_spl1_map: null spline");
  KorSbQrt1Spline s(std::move(*spline));
  delete spline;
  // Reading s.dim() beside std::move(s) is sound in either order, because the move merely binds a
  // reference and the content is taken inside install.
  return install(std::move(s), s.dim() == 4);
}

// Hands out a new copy that the caller must delete, or null for an empty curve; changes to it do
// not reach this curve.
KorSbQrt1Spline* KorCgControlPointCurve::get_spl1_map() const {
  return spl_.is_valid() ? new KorSbQrt1Spline(spl_) : nullptr;
}

Kor3dPoint KorCgControlPointCurve::control_point(size_t i) const {
  if (i >= n_control_points()) {
    qrt_soft_assertion("korcgcontrolpointcurve", kAtControlPointOutside);
    return Kor3dPoint();
  }
  const double* c = spl_.coeff_data() + i * spl_.dim();
  const double w = rational_ ? c[3] : 1.0;
  return Kor3dPoint(c[0] / w, c[1] / w, c[2] / w);
}

double KorCgControlPointCurve::weight(size_t i) const {
  if (i >= n_control_points()) {
    qrt_soft_assertion("korcgcontrolpointcurve", kAtWeightOutside);
    return 1.0;
  }
  return rational_ ? spl_.coeff_data()[i * 4 + 3] : 1.0;
}

KorResult KorCgControlPointCurve::set_control_point(size_t i, const Kor3dPoint& p) {
  if (i >= n_control_points())
    return spline_curve_fail("KorCgControlPointCurve::set_control_point: index beyond the control points");
  if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(p.z()))
    return spline_curve_fail("KorCgControlPointCurve::set_control_point: point is not finite");
  // The stored weight is multiplied in again, so moving a point leaves its weight as it was.
  double* c = spl_.coeff_data() + i * spl_.dim();
  const double w = rational_ ? c[3] : 1.0;
  c[0] = w * p.x();
  c[1] = w * p.y();
  c[2] = w * p.z();
  return KorResult();
}

KorResult KorCgControlPointCurve::set_weight(size_t i, double w) {
  if (i >= n_control_points())
    return spline_curve_fail("KorCgControlPointCurve::set_weight: index beyond the control points");
  if (!(w > 0.0) || !std::isfinite(w))
    return spline_curve_fail("KorCgControlPointCurve::set_weight: weights must be positive");
  if (!rational_) {
    // A weight of 1 changes nothing on a curve without weights, so the cheaper form is kept.
    if (w == 1.0) return KorResult();
    // become rational: homogeneous with unit weights first
    const size_t n = n_control_points();
    const std::vector<double> c = korsb_num::with_unit_weights(spl_.coeff_data(), n);
    KorResult r = install(KorSbQrt1Spline(spl_.qrt_bspline(), 4, static_cast<int>(n), c.data()), true);
    if (r.failed()) return r;
  }
  // The point must be read before the coefficients change, since it is found by dividing by the
  // old weight. Changing the weight of (2, 0, 0) from 1 to 3 turns (2, 0, 0, 1) into (6, 0, 0, 3),
  // and the control point stays in place.
  const Kor3dPoint p = control_point(i);
  double* c = spl_.coeff_data() + i * 4;
  c[0] = w * p.x();
  c[1] = w * p.y();
  c[2] = w * p.z();
  c[3] = w;
  return KorResult();
}

void KorCgControlPointCurve::get_control_points(KorArray<Kor3dPoint>& points) const {
  const size_t n = n_control_points();
  points.set_size(n);
  for (size_t i = 0; i < n; ++i) points[i] = control_point(i);
}

void KorCgControlPointCurve::get_weights(KorArray<double>& weights) const {
  const size_t n = n_control_points();
  weights.set_size(n);
  for (size_t i = 0; i < n; ++i) weights[i] = weight(i);
}

// Inside its range the curve lies in the convex hull of its control points, as the weights are
// positive. The box therefore encloses the curve but may be larger than needed.
Kor3dBBox KorCgControlPointCurve::bbox() const {
  Kor3dBBox box;
  for (size_t i = 0; i < n_control_points(); ++i) box.add(control_point(i));
  return box;
}

// All or nothing: the moved coefficients are formed aside and installed only when every
// one is a finite number.
KorResult KorCgControlPointCurve::transform(const Kor3dTransform& t) {
  const size_t n = n_control_points();
  const int d = spl_.dim();
  std::vector<double> moved(spl_.coeff_data(), spl_.coeff_data() + n * static_cast<size_t>(d));
  for (size_t i = 0; i < n; ++i) {
    // The transform is applied to the true point, not to the weighted coefficients, and the weight
    // is multiplied in again; the weights themselves stay unchanged.
    const Kor3dPoint p = t.apply(control_point(i));
    double* c = moved.data() + i * d;
    const double w = rational_ ? c[3] : 1.0;
    c[0] = w * p.x();
    c[1] = w * p.y();
    c[2] = w * p.z();
    if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2]))
      return spline_curve_fail("KorCgControlPointCurve::transform: a moved control point is not a finite number");
  }
  std::copy(moved.begin(), moved.end(), spl_.coeff_data());
  return KorResult();
}

Kor3dPoint KorCgControlPointCurve::point_at(double t, KorEvalLimit limit) const {
  double h[4];
  if (!spl_.evaluate(t, 0, h, limit)) return Kor3dPoint();
  if (!rational_) return Kor3dPoint(h[0], h[1], h[2]);
  return Kor3dPoint(h[0] / h[3], h[1] / h[3], h[2] / h[3]);
}

void KorCgControlPointCurve::evaluate(double t, KorEvalLimit limit, Kor3dPoint* p, Kor3dVector* d1, Kor3dVector* d2,
                                      Kor3dVector* d3) const {
  // The highest requested order decides how much is computed, because a rational derivative needs
  // all lower ones. A call with d3 alone still computes orders 0 to 3.
  const int n = d3 ? 3 : (d2 ? 2 : (d1 ? 1 : 0));
  if (!spl_.is_valid()) {
    if (p) *p = Kor3dPoint();
    if (d1) *d1 = Kor3dVector();
    if (d2) *d2 = Kor3dVector();
    if (d3) *d3 = Kor3dVector();
    return;
  }
  // Room for four orders of four homogeneous components. A curve without weights packs three
  // values per order, hence the different stride below.
  double h[16];
  double c[4][3];
  spl_.evaluate(t, n, h, limit, true);
  if (rational_) {
    dehomogenize(h, n, c);
  } else {
    for (int k = 0; k <= n; ++k)
      for (int j = 0; j < 3; ++j) c[k][j] = h[k * 3 + j];
  }
  if (p) *p = Kor3dPoint(c[0][0], c[0][1], c[0][2]);
  if (d1) *d1 = Kor3dVector(c[1][0], c[1][1], c[1][2]);
  if (d2) *d2 = Kor3dVector(c[2][0], c[2][1], c[2][2]);
  if (d3) *d3 = Kor3dVector(c[3][0], c[3][1], c[3][2]);
}

void KorCgControlPointCurve::evaluate_jet(double t, KorEvalLimit limit, KorCgCurveJet& jet, int order) const {
  const int o = std::max(0, std::min(order, 3));
  Kor3dPoint p;
  Kor3dVector d1, d2, d3;
  evaluate(t, limit, &p, o >= 1 ? &d1 : nullptr, o >= 2 ? &d2 : nullptr, o >= 3 ? &d3 : nullptr);
  jet = KorCgCurveJet(p, d1, d2, d3, o);
}

size_t KorCgControlPointCurve::n_discont(int quality) const {
  return spl_.is_valid() ? korsb_n_discont(spl_.qrt_bspline(), quality) : 0;
}

double KorCgControlPointCurve::discont(size_t k, int quality) const {
  return spl_.is_valid() ? korsb_discont_param(spl_.qrt_bspline(), k, quality) : 0.0;
}

KorResult KorCgControlPointCurve::reverse() {
  if (!spl_.is_valid()) return spline_curve_fail("KorCgControlPointCurve::reverse: empty curve");
  spl_.reverse();
  return KorResult();
}

namespace {
// Largest distance between two curves over the first one's range, sampled
// densely per segment of both.
double curve_deviation(const KorCgControlPointCurve& a, const KorCgControlPointCurve& b) {
  std::vector<double> br;
  for (size_t i = 0; i < a.basis().n_bp(); ++i) br.push_back(a.basis().bp_val(i));
  for (size_t i = 0; i < b.basis().n_bp(); ++i) br.push_back(b.basis().bp_val(i));
  std::sort(br.begin(), br.end());
  br.erase(std::unique(br.begin(), br.end()), br.end());
  double dev = 0.0;
  for (size_t s = 0; s + 1 < br.size(); ++s)
    for (int k = 0; k <= 32; ++k) {
      const double t = br[s] + (br[s + 1] - br[s]) * k / 32.0;
      dev = std::max(dev, a.point_at(t).distance(b.point_at(t)));
    }
  return dev;
}

// spl is the spline held by curve itself, so assigning to it changes the curve. Raising the degree
// keeps the shape and leaves the deviation at 0; lowering it is an approximation. Failures during
// a reduction return before the assignment and leave the curve unchanged.
KorResult change_curve_degree(KorCgControlPointCurve& curve, KorSbQrt1Spline& spl, bool rational, int degree,
                              double* deviation) {
  if (deviation) *deviation = 0.0;
  if (!spl.is_valid()) return spline_curve_fail("KelCg: change of degree of an empty curve");
  if (degree < 1 || degree > KorSb::max_degree())
    return spline_curve_fail("KelCg: degree outside 1 .. the kernel maximum");
  const int p = spl.degree();
  if (degree == p) return KorResult();
  if (degree > p) return spl.elevate_degree(degree);
  // reduction: least squares on the lower-degree basis with the end points kept
  KorSbQrtBSpline target = korsb_num::degree_basis(spl.qrt_bspline(), degree);
  if (!target.is_valid()) return target.status();
  KorSbQrt1Spline res;
  KorResult r = spl.approximate_on(target, res, true, nullptr);
  if (r.failed()) return r;
  // The fit treats the weight as one more coordinate, so positive weights going in do not ensure
  // positive ones coming out.
  if (rational)
    for (size_t i = 0; i < res.n_coeff(); ++i)
      if (!(res.coeff(i, 3) > 0.0))
        return spline_curve_fail("KelCg: degree reduction of a rational curve gave a weight below zero");
  // The old spline has to be kept, because the next line overwrites what curve refers to.
  KorSbQrt1Spline old = spl;
  spl = std::move(res);
  if (deviation) {
    // measured against the original curve
    KorCgSplineCurve orig;
    // set_spl1_map takes ownership of the new copy.
    orig.set_spl1_map(new KorSbQrt1Spline(old));
    *deviation = curve_deviation(orig, curve);
  }
  return KorResult();
}
}  // namespace

// ---------------------------------------------------------------------------
// KorCgBezierCurve

KorCgBezierCurve::KorCgBezierCurve(const KorArray<Kor3dPoint>& points, const KorArray<double>* weights) {
  // A constructor cannot return the result, so refused points leave the spline as default-built.
  set_points(points, weights);
}

KorCgBezierCurve::KorCgBezierCurve(std::initializer_list<Kor3dPoint> points) {
  KorArray<Kor3dPoint> a;
  for (const Kor3dPoint& p : points) a.append(p);
  set_points(a, nullptr);
}

KorResult KorCgBezierCurve::set_points(const KorArray<Kor3dPoint>& points, const KorArray<double>* weights) {
  if (points.size() < 2) return spline_curve_fail("KorCgBezierCurve: fewer than two control points");
  const int degree = static_cast<int>(points.size()) - 1;
  if (degree > KorSb::max_degree()) return spline_curve_fail("KorCgBezierCurve: degree above the kernel maximum");
  // The degree is one below the point count, with both ends at full multiplicity: four points give
  // a cubic with multiplicity 4 at 0 and at 1, which has exactly four coefficients.
  const KorSbQrtBSpline b(degree, {0.0, 1.0}, {degree + 1, degree + 1});
  return set(b, points, weights);
}

KorResult KorCgBezierCurve::trim_extend(const KorInterval& range) {
  if (!spl_.is_valid()) return spline_curve_fail("KorCgBezierCurve::trim_extend: empty curve");
  if (range.is_empty() || !(range.end() > range.start()))
    return spline_curve_fail("KorCgBezierCurve::trim_extend: empty range");
  // Two steps can fail here, so they run on a copy that replaces the curve once both have
  // succeeded.
  KorSbQrt1Spline s = spl_;
  KorResult r = s.trim_extend(range.start(), range.end());
  if (r.failed()) return r;
  // A Bezier curve keeps the range 0 to 1, so parameters change meaning: after trimming to 0.5 ..
  // 1, the point formerly at 0.75 is found at 0.5.
  r = s.reparametrize(0.0, 1.0);
  if (r.failed()) return r;
  spl_ = std::move(s);
  return KorResult();
}

KorResult KorCgBezierCurve::change_degree(int degree, double* deviation) {
  return change_curve_degree(*this, spl_, rational_, degree, deviation);
}

// ---------------------------------------------------------------------------
// KorCgSplineCurve

KorCgSplineCurve::KorCgSplineCurve(const KorSbBSpline& basis, const KorArray<Kor3dPoint>& points,
                                   const KorArray<double>* weights) {
  set(basis, points, weights);
}

KorResult KorCgSplineCurve::trim_extend(const KorInterval& range) {
  if (!spl_.is_valid()) return spline_curve_fail("KorCgSplineCurve::trim_extend: empty curve");
  if (range.is_empty() || !(range.end() > range.start()))
    return spline_curve_fail("KorCgSplineCurve::trim_extend: empty range");
  // Unlike the Bezier version, this does not map the range back, so the requested interval remains
  // the parameter range.
  return spl_.trim_extend(range.start(), range.end());
}

KorResult KorCgSplineCurve::change_degree(int degree, double* deviation) {
  return change_curve_degree(*this, spl_, rational_, degree, deviation);
}

KorResult KorCgSplineCurve::insert_bp(double value, int mult) {
  if (!spl_.is_valid()) return spline_curve_fail("KorCgSplineCurve::insert_bp: empty curve");
  return spl_.insert_bp(value, mult);
}

KorResult KorCgSplineCurve::reparametrize(double start, double end) {
  if (!spl_.is_valid()) return spline_curve_fail("KorCgSplineCurve::reparametrize: empty curve");
  return spl_.reparametrize(start, end);
}
