// Kernel geometry operations: degree change, parameter transformation,
// conversions to spline and Bezier form, knot insertion and removal, arc
// length and its inverse, numerical comparison of surfaces.
#include "KelCg.h"
#include "KorSb.h"
#include "KorSbNumeric.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {
KorResult kelcg_fail(const char* why) {
  return KorResult::failure(KorString(why));
}
constexpr double kPi = 3.14159265358979323846;

KorCgControlPointCurve* as_cp(KorCgCurve* c) {
  return dynamic_cast<KorCgControlPointCurve*>(c);
}
const KorCgControlPointCurve* as_cp(const KorCgCurve* c) {
  return dynamic_cast<const KorCgControlPointCurve*>(c);
}

double curve_distance(const KorCgCurve& a, const KorCgCurve& b, const std::vector<double>& breaks) {
  double dev = 0.0;
  for (size_t s = 0; s + 1 < breaks.size(); ++s)
    for (int k = 0; k <= 32; ++k) {
      const double t = breaks[s] + (breaks[s + 1] - breaks[s]) * k / 32.0;
      dev = std::max(dev, a.position(t).distance(b.position(t)));
    }
  return dev;
}

std::vector<double> curve_breaks(const KorCgControlPointCurve& a, const KorCgControlPointCurve& b) {
  std::vector<double> br;
  for (size_t i = 0; i < a.basis().n_bp(); ++i) br.push_back(a.basis().bp_val(i));
  for (size_t i = 0; i < b.basis().n_bp(); ++i) br.push_back(b.basis().bp_val(i));
  std::sort(br.begin(), br.end());
  br.erase(std::unique(br.begin(), br.end()), br.end());
  return br;
}

double surface_distance(const KorCgSurface& a, const KorCgSurface& b, int nu, int nv) {
  const KorUVPar lo = a.uv_min(), hi = a.uv_max();
  double dev = 0.0;
  for (int j = 0; j <= nv; ++j)
    for (int i = 0; i <= nu; ++i) {
      const KorUVPar uv(lo.u() + (hi.u() - lo.u()) * i / nu, lo.v() + (hi.v() - lo.v()) * j / nv);
      dev = std::max(dev, a.position(uv).distance(b.position(uv)));
    }
  return dev;
}

int sample_count(const KorCgControlPointSurface& s, KorSurfaceParDir dir) {
  const size_t nb = dir == KorDirU ? s.basis_u().n_bp() : s.basis_v().n_bp();
  return static_cast<int>(std::min<size_t>(400, 8 * std::max<size_t>(nb, 2)));
}
}  // namespace

// ---------------------------------------------------------------------------
// Degree

KorResult KelCgCrvChangeDegree(KorCgCurve* curve, int degree, double* deviation) {
  if (deviation) *deviation = 0.0;
  KorCgControlPointCurve* c = as_cp(curve);
  if (!c) return kelcg_fail("KelCgCrvChangeDegree: not a Bezier or spline curve");
  std::unique_ptr<KorCgCurve> keep(c->clone());
  KorResult r = c->change_degree(degree, deviation);
  if (r.failed()) *c = *static_cast<KorCgControlPointCurve*>(keep.get());
  return r;
}

KorResult KelCgSrfChangeDegrees(KorCgSurface* surface, const int (&degrees)[2], double* deviation) {
  if (deviation) *deviation = 0.0;
  KorCgControlPointSurface* s = dynamic_cast<KorCgControlPointSurface*>(surface);
  if (!s) return kelcg_fail("KelCgSrfChangeDegrees: not a Bezier or spline surface");
  std::unique_ptr<KorCgSurface> keep(s->clone());
  double du = 0.0, dv = 0.0;
  KorResult r = s->change_degree_u(degrees[0], &du);
  if (r.ok()) r = s->change_degree_v(degrees[1], &dv);
  if (r.failed()) {
    *s = *static_cast<KorCgControlPointSurface*>(keep.get());
    return r;
  }
  if (deviation && (du > 0.0 || dv > 0.0))
    *deviation = surface_distance(*keep, *s, sample_count(*s, KorDirU), sample_count(*s, KorDirV));
  return r;
}

int KelCgCrvGetDegree(const KorCgCurve* curve) {
  if (!curve) return -1;
  if (curve->isA(KorCgEllipse::type_id())) return 2;
  return curve->degree();
}

// ---------------------------------------------------------------------------
// Parameter transformation

KorResult KelCgCurveParamTrafo(const KorCgCurve* curve, double start, double end, KorCgCurve*& result) {
  result = nullptr;
  if (!curve || !curve->is_valid()) return kelcg_fail("KelCgCurveParamTrafo: null or invalid curve");
  if (!std::isfinite(start) || !std::isfinite(end) || !(start < end))
    return kelcg_fail("KelCgCurveParamTrafo: the range must be finite and increasing");
  std::unique_ptr<KorCgCurve> c(curve->clone());
  KorResult r = c->trim_extend(KorInterval(start, end));
  if (r.failed()) return r;
  result = c.release();
  return KorResult();
}

KorResult KelCgSurfaceParamTrafo(const KorCgSurface* surface, const KorUVPar& lo, const KorUVPar& hi,
                                 KorCgSurface*& result) {
  result = nullptr;
  if (!surface || !surface->is_valid()) return kelcg_fail("KelCgSurfaceParamTrafo: null or invalid surface");
  if (!(lo.u() < hi.u()) || !(lo.v() < hi.v()) || !std::isfinite(lo.u()) || !std::isfinite(lo.v()) ||
      !std::isfinite(hi.u()) || !std::isfinite(hi.v()))
    return kelcg_fail("KelCgSurfaceParamTrafo: the box must be finite and increasing in u and v");
  std::unique_ptr<KorCgSurface> s(surface->clone());
  KorResult r = s->trim_extend(KorInterval(lo.u(), hi.u()), KorInterval(lo.v(), hi.v()));
  if (r.failed()) return r;
  result = s.release();
  return KorResult();
}

// ---------------------------------------------------------------------------
// Conversion

KorResult KelCgCrvCreateFromCrv::spline_curve(KorCgSplineCurve*& result) const {
  result = nullptr;
  const KorCgCurve* c = curve_;
  if (!c || !c->is_valid()) return kelcg_fail("KelCgCrvCreateFromCrv: null or invalid curve");
  std::unique_ptr<KorCgSplineCurve> out(new KorCgSplineCurve);
  KorResult r;
  if (const KorCgControlPointCurve* cp = as_cp(c)) {
    r = out->set_spl1_map(new KorSbQrt1Spline(cp->spl1_map()));
  } else if (const KorCgLine* line = dynamic_cast<const KorCgLine*>(c)) {
    const KorSbQrtBSpline b(1, {line->start_param(), line->end_param()}, {2, 2});
    KorArray<Kor3dPoint> pts{line->start_position(), line->end_position()};
    r = out->set(b, pts, nullptr);
  } else if (const KorCgPolygon* pg = dynamic_cast<const KorCgPolygon*>(c)) {
    const size_t n = pg->n_points();
    KorArray<double> bp;
    KorArray<int> mu;
    for (size_t i = 0; i < n; ++i) {
      bp.append(static_cast<double>(i));
      mu.append(i == 0 || i + 1 == n ? 2 : 1);
    }
    const KorSbQrtBSpline b(1, bp, mu);
    r = out->set(b, pg->points(), nullptr);
  } else if (const KorCgEllipse* el = dynamic_cast<const KorCgEllipse*>(c)) {
    const double a = el->start_param(), e = el->end_param();
    const int n = std::max(1, static_cast<int>(std::ceil((e - a) / (0.5 * kPi) - 1e-12)));
    const double step = (e - a) / n;
    KorArray<double> bp;
    KorArray<int> mu;
    KorArray<Kor3dPoint> pts;
    KorArray<double> w;
    const double wm = std::cos(0.5 * step);
    for (int k = 0; k <= n; ++k) {
      const double th = (k == n) ? e : a + k * step;
      bp.append(th);
      mu.append(k == 0 || k == n ? 3 : 2);
      if (k > 0) {
        const double mid = th - 0.5 * step;
        // the ellipse is the affine image of the unit circle: the middle control
        // point is the image of (cos mid, sin mid) / cos(step / 2)
        Kor3dPoint pm;
        el->evaluate(mid, KorEvalFromRight, &pm);
        pts.append(el->center() + (pm - el->center()) / wm);
        w.append(wm);
      }
      Kor3dPoint p;
      el->evaluate(th, KorEvalFromRight, &p);
      pts.append(p);
      w.append(1.0);
    }
    const KorSbQrtBSpline b(2, bp, mu);
    r = out->set(b, pts, &w);
  } else {
    return kelcg_fail("KelCgCrvCreateFromCrv: no spline form for this kind of curve");
  }
  if (r.failed()) return r;
  result = out.release();
  return KorResult();
}

KorResult KelCgCrvCreateFromCrv::spline_curve_as_curve(KorCgCurve*& result, const KorInterval* range, const double*,
                                                       double* deviation) const {
  result = nullptr;
  if (deviation) *deviation = 0.0;
  KorCgSplineCurve* s = nullptr;
  KorResult r = spline_curve(s);
  if (r.failed()) return r;
  if (range) {
    r = s->trim_extend(*range);
    if (r.failed()) {
      delete s;
      return r;
    }
  }
  result = s;
  return KorResult();
}

KorResult KelCgCrvCreateFromCrv::bezier_curve(KorCgBezierCurve*& result) const {
  result = nullptr;
  KorCgSplineCurve* s = nullptr;
  KorResult r = spline_curve(s);
  if (r.failed()) return r;
  std::unique_ptr<KorCgSplineCurve> hold(s);
  if (s->basis().n_bp() != 2 || !s->basis().is_clamped())
    return kelcg_fail("KelCgCrvCreateFromCrv::bezier_curve: the curve has more than one piece");
  KorSbQrt1Spline* m = new KorSbQrt1Spline(s->spl1_map());
  r = m->reparametrize(0.0, 1.0);
  std::unique_ptr<KorCgBezierCurve> b(new KorCgBezierCurve);
  if (r.ok()) {
    r = b->set_spl1_map(m);
  } else {
    delete m;
  }
  if (r.failed()) return r;
  result = b.release();
  return KorResult();
}

KorResult KelCgSrfCreateSplineSurface(const KorCgSurface* surface, KorCgSplineSurface*& result) {
  result = nullptr;
  if (!surface || !surface->is_valid()) return kelcg_fail("KelCgSrfCreateSplineSurface: null or invalid surface");
  std::unique_ptr<KorCgSplineSurface> out(new KorCgSplineSurface);
  KorResult r;
  if (const KorCgControlPointSurface* cp = dynamic_cast<const KorCgControlPointSurface*>(surface)) {
    r = out->set_spl2_map(new KorSbQrt2Spline(cp->spl2_map()));
  } else if (const KorCgPlane* pl = dynamic_cast<const KorCgPlane*>(surface)) {
    const KorUVPar a = pl->uv_min(), b = pl->uv_max();
    const KorSbQrtBSpline bu(1, {a.u(), b.u()}, {2, 2}), bv(1, {a.v(), b.v()}, {2, 2});
    KorArray<Kor3dPoint> pts{pl->position(a), pl->position(KorUVPar(b.u(), a.v())),
                             pl->position(KorUVPar(a.u(), b.v())), pl->position(b)};
    r = out->set(bu, bv, pts, nullptr, true);
  } else {
    return kelcg_fail("KelCgSrfCreateSplineSurface: no spline form for this kind of surface");
  }
  if (r.failed()) return r;
  result = out.release();
  return KorResult();
}

bool convert_if_possible_to_bezier(KorCgCurve*& curve) {
  KorCgSplineCurve* s = dynamic_cast<KorCgSplineCurve*>(curve);
  if (!s || !s->is_valid() || s->basis().n_bp() != 2 || !s->basis().is_clamped()) return false;
  KorCgBezierCurve* b = nullptr;
  if (KelCgCrvCreateFromCrv(s).bezier_curve(b).failed()) return false;
  delete curve;
  curve = b;
  return true;
}

bool convert_if_possible_to_bezier(KorCgSurface*& surface) {
  KorCgSplineSurface* s = dynamic_cast<KorCgSplineSurface*>(surface);
  if (!s || !s->is_valid() || s->basis_u().n_bp() != 2 || s->basis_v().n_bp() != 2 || !s->basis_u().is_clamped() ||
      !s->basis_v().is_clamped())
    return false;
  KorSbQrt2Spline* m = new KorSbQrt2Spline(s->spl2_map());
  std::unique_ptr<KorCgBezierSurface> b(new KorCgBezierSurface);
  if (m->reparametrize(KorDirU, 0.0, 1.0).failed() || m->reparametrize(KorDirV, 0.0, 1.0).failed()) {
    delete m;
    return false;
  }
  if (b->set_spl2_map(m).failed()) return false;
  delete surface;
  surface = b.release();
  return true;
}

namespace {
// Scales homogeneous coefficients (dim 4, weight last) so that the first weight
// is 1; strips the weights when all are equal. Returns the new spline data and
// dimension through the arguments; true when something changed.
bool normalize_weights(std::vector<double>& c, int& dim) {
  if (dim != 4 || c.size() < 4) return false;
  const size_t n = c.size() / 4;
  const double w0 = c[3];
  bool all_equal = true;
  for (size_t i = 0; i < n; ++i)
    if (std::fabs(c[i * 4 + 3] - w0) > 1e-14 * std::fabs(w0)) all_equal = false;
  if (all_equal) {
    std::vector<double> p(n * 3);
    for (size_t i = 0; i < n; ++i)
      for (int k = 0; k < 3; ++k) p[i * 3 + k] = c[i * 4 + k] / c[i * 4 + 3];
    c = std::move(p);
    dim = 3;
    return true;
  }
  if (w0 == 1.0) return false;
  for (double& v : c) v /= w0;
  return true;
}
}  // namespace

bool normalize_if_possible(KorCgCurve* curve) {
  KorCgControlPointCurve* c = as_cp(curve);
  if (!c || !c->is_valid() || !c->is_rational()) return false;
  std::vector<double> data = c->spl1_map().coeffs();
  int dim = 4;
  if (!normalize_weights(data, dim)) return false;
  KorSbQrt1Spline* s = new KorSbQrt1Spline(c->basis(), dim, static_cast<int>(c->basis().n_coeff()), data.data());
  return c->set_spl1_map(s).ok();
}

bool normalize_if_possible(KorCgSurface* surface) {
  KorCgControlPointSurface* c = dynamic_cast<KorCgControlPointSurface*>(surface);
  if (!c || !c->is_valid() || !c->is_rational()) return false;
  std::vector<double> data = c->spl2_map().coeffs();
  int dim = 4;
  if (!normalize_weights(data, dim)) return false;
  KorSbQrt2Spline* s =
      new KorSbQrt2Spline(c->basis_u(), c->basis_v(), dim, static_cast<int>(c->n_control_points()), data.data());
  return c->set_spl2_map(s).ok();
}

// ---------------------------------------------------------------------------
// Knots

namespace {
// Inserts the values into a one-parameter spline (the basis of one direction).
KorResult insert_values(KorSbQrt1Spline& s, const KorArray<double>& values, const KorArray<int>& conts, double snap) {
  if (conts.size() < values.size()) return kelcg_fail("KelCg insert knots: fewer continuities than values");
  const int p = s.degree();
  for (size_t k = 0; k < values.size(); ++k) {
    double v = values[k];
    if (!std::isfinite(v)) return kelcg_fail("KelCg insert knots: value is not a finite number");
    const KorSbQrtBSpline& b = s.qrt_bspline();
    if (b.is_periodic()) v = b.map_param(v, KorEvalFromRight);
    const double a = b.start_param(), e = b.end_param();
    if (!b.is_periodic() && !(v > a && v < e)) return kelcg_fail("KelCg insert knots: value outside the open range");
    const size_t seg = b.segment(v);
    const double lo = b.bp_val(seg), hi = b.bp_val(seg + 1);
    const double len = hi - lo;
    long at = -1;
    if (v - lo <= snap * len || v == lo) at = static_cast<long>(seg);
    if (hi - v <= snap * len && (at < 0 || hi - v < v - lo)) at = static_cast<long>(seg + 1);
    const int want = std::max(1, std::min(p, p - conts[k]));
    if (at >= 0) {
      if ((at == 0 || at == static_cast<long>(b.n_bp()) - 1) && !b.is_periodic()) continue;  // clamped end
      const int have = b.bp_mult(static_cast<size_t>(at));
      if (have >= want) continue;
      KorResult r = s.insert_bp(b.bp_val(static_cast<size_t>(at)), want - have);
      if (r.failed()) return r;
    } else {
      KorResult r = s.insert_bp(v, want);
      if (r.failed()) return r;
    }
  }
  return KorResult();
}

bool to_spline_in_place(KorCgCurve*& curve) {
  if (dynamic_cast<KorCgSplineCurve*>(curve)) return true;
  if (!dynamic_cast<KorCgBezierCurve*>(curve)) return false;
  KorCgSplineCurve* s = nullptr;
  if (KelCgCrvCreateFromCrv(curve).spline_curve(s).failed()) return false;
  delete curve;
  curve = s;
  return true;
}

bool to_spline_in_place(KorCgSurface*& surface) {
  if (dynamic_cast<KorCgSplineSurface*>(surface)) return true;
  if (!dynamic_cast<KorCgBezierSurface*>(surface)) return false;
  KorCgSplineSurface* s = nullptr;
  if (KelCgSrfCreateSplineSurface(surface, s).failed()) return false;
  delete surface;
  surface = s;
  return true;
}
}  // namespace

KorResult KelCgCrvInsertKnots(KorCgCurve*& curve, const KorArray<double>& values, const KorArray<int>& continuities,
                              double snap) {
  if (!curve || !curve->is_valid()) return kelcg_fail("KelCgCrvInsertKnots: null or invalid curve");
  if (!(snap >= 0.0) || snap >= 0.5) return kelcg_fail("KelCgCrvInsertKnots: snap must lie in [0, 0.5)");
  if (values.size() == 0) return KorResult();
  KorCgCurve* work = curve;
  std::unique_ptr<KorCgCurve> converted;
  if (!dynamic_cast<KorCgSplineCurve*>(curve)) {
    KorCgCurve* tmp = curve->clone();
    if (!to_spline_in_place(tmp)) {
      delete tmp;
      return kelcg_fail("KelCgCrvInsertKnots: not a Bezier or spline curve");
    }
    converted.reset(tmp);
    work = tmp;
  }
  KorCgSplineCurve* s = static_cast<KorCgSplineCurve*>(work);
  KorSbQrt1Spline spl = s->spl1_map();
  KorResult r = insert_values(spl, values, continuities, snap);
  if (r.failed()) return r;
  r = s->set_spl1_map(new KorSbQrt1Spline(std::move(spl)));
  if (r.failed()) return r;
  if (converted) {
    delete curve;
    curve = converted.release();
  }
  return KorResult();
}

KorResult KelCgSrfInsertKnots(KorCgSurface*& surface, const KorArray<double> (&values)[2],
                              const KorArray<int> (&continuities)[2], const double (&snap)[2]) {
  if (!surface || !surface->is_valid()) return kelcg_fail("KelCgSrfInsertKnots: null or invalid surface");
  for (int d = 0; d < 2; ++d)
    if (!(snap[d] >= 0.0) || snap[d] >= 0.5) return kelcg_fail("KelCgSrfInsertKnots: snap must lie in [0, 0.5)");
  if (values[0].size() == 0 && values[1].size() == 0) return KorResult();
  KorCgSurface* tmp = surface->clone();
  if (!to_spline_in_place(tmp)) {
    delete tmp;
    return kelcg_fail("KelCgSrfInsertKnots: not a Bezier or spline surface");
  }
  std::unique_ptr<KorCgSurface> work(tmp);
  KorCgSplineSurface* s = static_cast<KorCgSplineSurface*>(tmp);
  KorSbQrt2Spline spl = s->spl2_map();
  for (int d = 0; d < 2; ++d) {
    if (values[d].size() == 0) continue;
    KorSbQrt1Spline c = spl.as_curve(d);
    KorResult r = insert_values(c, values[d], continuities[d], snap[d]);
    if (r.failed()) return r;
    r = spl.from_curve(d, c);
    if (r.failed()) return r;
  }
  KorResult r = s->set_spl2_map(new KorSbQrt2Spline(std::move(spl)));
  if (r.failed()) return r;
  delete surface;
  surface = work.release();
  return KorResult();
}

namespace {
// Removes the breakpoints at the values from a one-parameter spline; false
// (with a message) when a value is not an inner breakpoint.
KorResult remove_values(KorSbQrt1Spline& s, const KorArray<double>& values, double par_tol) {
  for (size_t k = 0; k < values.size(); ++k) {
    const long at = s.qrt_bspline().find_bp(values[k], par_tol);
    if (at <= 0 || at + 1 >= static_cast<long>(s.n_bp()))
      return kelcg_fail("KelCg remove knots: value is not an inner breakpoint");
    KorResult r = s.reduce_mult(static_cast<size_t>(at), 0, nullptr);
    if (r.failed()) return r;
  }
  return KorResult();
}
}  // namespace

KorResult KelCgCrvRemoveKnots(KorCgCurve* curve, const KorArray<double>& values, const double* tolerance,
                              double* deviation) {
  if (deviation) *deviation = 0.0;
  KorCgControlPointCurve* c = as_cp(curve);
  if (!c || !c->is_valid()) return kelcg_fail("KelCgCrvRemoveKnots: not a Bezier or spline curve");
  if (values.size() == 0) return KorResult();
  KorSbQrt1Spline spl = c->spl1_map();
  const double par_tol = std::max(1e-9 * (spl.end_param() - spl.start_param()), c->same_par_tol());
  KorResult r = remove_values(spl, values, par_tol);
  if (r.failed()) return r;
  std::unique_ptr<KorCgControlPointCurve> orig(static_cast<KorCgControlPointCurve*>(c->clone()));
  r = c->set_spl1_map(new KorSbQrt1Spline(std::move(spl)));
  if (r.failed()) return r;
  const double dev = curve_distance(*orig, *c, curve_breaks(*orig, *c));
  if (tolerance && dev > *tolerance) {
    *c = *orig;
    return kelcg_fail("KelCgCrvRemoveKnots: the deviation exceeds the tolerance");
  }
  if (deviation) *deviation = dev;
  return KorResult();
}

KorResult KelCgSrfRemoveKnots(KorCgSurface* surface, const KorArray<double> (&values)[2], const double* tolerance,
                              double* deviation) {
  if (deviation) *deviation = 0.0;
  KorCgControlPointSurface* c = dynamic_cast<KorCgControlPointSurface*>(surface);
  if (!c || !c->is_valid()) return kelcg_fail("KelCgSrfRemoveKnots: not a Bezier or spline surface");
  if (values[0].size() == 0 && values[1].size() == 0) return KorResult();
  KorSbQrt2Spline spl = c->spl2_map();
  for (int d = 0; d < 2; ++d) {
    if (values[d].size() == 0) continue;
    KorSbQrt1Spline s = spl.as_curve(d);
    const double par_tol = 1e-9 * std::max(1.0, s.end_param() - s.start_param());
    KorResult r = remove_values(s, values[d], par_tol);
    if (r.failed()) return r;
    r = spl.from_curve(d, s);
    if (r.failed()) return r;
  }
  std::unique_ptr<KorCgControlPointSurface> orig(static_cast<KorCgControlPointSurface*>(c->clone()));
  KorResult r = c->set_spl2_map(new KorSbQrt2Spline(std::move(spl)));
  if (r.failed()) return r;
  const double dev = surface_distance(*orig, *c, sample_count(*orig, KorDirU), sample_count(*orig, KorDirV));
  if (tolerance && dev > *tolerance) {
    *c = *orig;
    return kelcg_fail("KelCgSrfRemoveKnots: the deviation exceeds the tolerance");
  }
  if (deviation) *deviation = dev;
  return KorResult();
}

// ---------------------------------------------------------------------------
// Arc length

namespace {
double speed(const KorCgCurve& c, double t) {
  Kor3dPoint p;
  Kor3dVector d;
  c.evaluate(t, KorEvalFromRight, &p, &d);
  return d.length();
}

double gauss(const KorCgCurve& c, double a, double b, int n) {
  const double* x;
  const double* w;
  korsb_gauss_legendre(n, x, w);
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += w[i] * speed(c, 0.5 * (a + b) + 0.5 * (b - a) * x[i]);
  return 0.5 * (b - a) * s;
}

// The arc-length quadrature fails rather than answer a length it could not measure:
// - a speed that is not a finite number (a curve beyond the range of doubles);
// - a pole: a rational curve exists where its weight is positive, and its analytic
//   extension may run through a zero of the weight, where the speed is unbounded; the
//   weight is checked at the ends and at the first nodes of every piece and at every
//   point where the quadrature splits (the spike of the speed next to a pole keeps it
//   splitting there until a split point falls beyond the pole);
// - no convergence within the depth limit or the work bound of kMaxSubintervals
//   subintervals per smooth piece (a smooth piece needs a few dozen, a piece whose
//   speed is only known to a few digits some thousands).
constexpr int kMaxDepth = 40;
constexpr long kMaxSubintervals = 1L << 16;
// The work bound of one search for a parameter at an arc length, over all its
// measurements (a search within a curve's range on a surface of a hundred
// knot lines a side takes some thousands).
constexpr long kMaxSearchSubintervals = 1L << 15;
// The part of that bound a search may spend beyond the curve's range, on its
// analytic extension. A smooth extension needs a few parts per stretch; where
// the extended curve is known to few digits only (a curve on a surface far
// along the surface's extension, whose speed is noise at the quadrature's
// tolerance) the quadrature would split until the whole bound is spent.
constexpr long kMaxExtensionSubintervals = 1L << 11;

enum class ArcFailure { none, not_finite, pole, no_convergence };

struct ArcQuadrature {
  explicit ArcQuadrature(const KorCgCurve& c) : curve(c) {
    const auto* cp = dynamic_cast<const KorCgControlPointCurve*>(&c);
    if (cp && cp->is_rational()) rational = &cp->spl1_map();
  }
  // False (and the failure set) where the weight of a rational curve is not positive.
  bool weight_positive(double t) {
    if (!rational) return true;
    double h[4] = {0.0, 0.0, 0.0, 0.0};
    rational->evaluate(t, 0, h, KorEvalFromRight);
    if (h[3] > 0.0) return true;
    failure = ArcFailure::pole;
    return false;
  }
  // False where the weight is not positive at a node of the n-point rule on [a, b].
  bool weight_positive(double a, double b, int n) {
    if (!rational) return true;
    const double* x;
    const double* w;
    korsb_gauss_legendre(n, x, w);
    for (int i = 0; i < n; ++i)
      if (!weight_positive(0.5 * (a + b) + 0.5 * (b - a) * x[i])) return false;
    return true;
  }

  const KorCgCurve& curve;
  const KorSbQrt1Spline* rational = nullptr;
  long budget = kMaxSubintervals;
  // Parts left to a caller that measures many times (null: no such bound).
  long* shared_budget = nullptr;
  // Parts left to such a caller beyond the curve's range [range_lo, range_hi]
  // (null: no such bound).
  long* extension_budget = nullptr;
  double range_lo = 0.0, range_hi = 0.0;
  ArcFailure failure = ArcFailure::none;
};

double adaptive(double a, double b, double whole, int depth, ArcQuadrature& q) {
  if (q.failure != ArcFailure::none) return 0.0;
  const bool extension = q.extension_budget && (a < q.range_lo || b > q.range_hi);
  if (--q.budget < 0 || (q.shared_budget && --*q.shared_budget < 0) || (extension && --*q.extension_budget < 0)) {
    q.failure = ArcFailure::no_convergence;
    return 0.0;
  }
  const double g1 = gauss(q.curve, a, b, 12);
  const double g2 = gauss(q.curve, a, b, 24);
  if (!std::isfinite(g1) || !std::isfinite(g2)) {
    q.failure = ArcFailure::not_finite;
    return 0.0;
  }
  if (std::fabs(g2 - g1) <= 1e-14 * std::max(whole, 1e-300) || !(b - a > 0.0)) return g2;
  const double m = 0.5 * (a + b);
  if (depth >= kMaxDepth || !(m > a && m < b)) {
    q.failure = ArcFailure::no_convergence;
    return 0.0;
  }
  if (!q.weight_positive(m)) return 0.0;
  return adaptive(a, m, whole, depth + 1, q) + adaptive(m, b, whole, depth + 1, q);
}

// The parametrisation repeats after this parameter step (0: it does not): an ellipse after
// a full turn whatever its range, a periodic spline after its range.
double curve_period(const KorCgCurve& c) {
  if (!c.periodic()) return 0.0;
  if (dynamic_cast<const KorCgEllipse*>(&c)) return 2.0 * 3.14159265358979323846;
  const double T = c.end_param() - c.start_param();
  return T > 0.0 && std::isfinite(T) ? T : 0.0;
}

// The curve's breakpoints (quality C_inf: every break), in order. A control-point curve's are read
// from its basis in one pass: asking discont(k) for each k walks the basis from its start every time,
// which makes a curve of many segments quadratic.
std::vector<double> arc_curve_breaks(const KorCgCurve& c) {
  std::vector<double> out;
  if (const auto* cp = dynamic_cast<const KorCgControlPointCurve*>(&c)) {
    if (!cp->is_valid()) return out;
    const KorSbQrtBSpline& basis = cp->basis();
    for (size_t i = 0; i < basis.n_bp(); ++i) out.push_back(basis.bp_val(i));
    return out;
  }
  const size_t n = c.n_discont(KorCg::C_inf);
  out.reserve(n);
  for (size_t k = 0; k < n; ++k) out.push_back(c.discont(k, KorCg::C_inf));
  return out;
}

// Smooth pieces of [a, b] (a < b): split at the curve's breakpoints inside.
std::vector<double> pieces(const KorCgCurve& c, double a, double b) {
  std::vector<double> br{a, b};
  for (const double t : arc_curve_breaks(c))
    if (t > a && t < b) br.push_back(t);
  std::sort(br.begin(), br.end());
  br.erase(std::unique(br.begin(), br.end()), br.end());
  return br;
}

// The same with the breakpoints repeated by the period on a periodic curve.
std::vector<double> arc_pieces(const KorCgCurve& c, double a, double b) {
  std::vector<double> br{a, b};
  const std::vector<double> breaks = arc_curve_breaks(c);
  const double T = curve_period(c);
  long k0 = 0, k1 = 0;
  if (T > 0.0 && (a < c.start_param() || b > c.end_param())) {
    const double lo = std::floor((a - c.start_param()) / T), hi = std::ceil((b - c.start_param()) / T);
    // Only a few periods are ever asked for (longer spans are reduced by whole periods).
    if (hi - lo <= 4.0) {
      k0 = static_cast<long>(lo) - 1;
      k1 = static_cast<long>(hi) + 1;
    }
  }
  for (long k = k0; k <= k1; ++k)
    for (const double b0 : breaks) {
      const double t = b0 + static_cast<double>(k) * T;
      if (t > a && t < b) br.push_back(t);
    }
  std::sort(br.begin(), br.end());
  br.erase(std::unique(br.begin(), br.end()), br.end());
  return br;
}

double measure_pieces(double a, double b, ArcQuadrature& q) {
  const std::vector<double> br = arc_pieces(q.curve, a, b);
  double total = 0.0;
  for (size_t i = 0; i + 1 < br.size() && q.failure == ArcFailure::none; ++i) {
    if (!q.weight_positive(br[i]) || !q.weight_positive(br[i + 1]) || !q.weight_positive(br[i], br[i + 1], 24)) break;
    const double est = gauss(q.curve, br[i], br[i + 1], 24);
    if (!std::isfinite(est)) {
      q.failure = ArcFailure::not_finite;
      break;
    }
    q.budget = kMaxSubintervals;
    total += adaptive(br[i], br[i + 1], std::fabs(est), 0, q);
  }
  return total;
}

// Signed arc length from a to b, or a failure naming `who`. On a periodic curve whole
// periods are measured once: the work does not grow with the number of turns.
KorResult arc_length(const KorCgCurve& c, double a, double b, double& length, const char* who,
                     long* shared_budget = nullptr, long* extension_budget = nullptr) {
  length = 0.0;
  if (a == b) return KorResult();
  const double sign = b < a ? -1.0 : 1.0;
  if (b < a) std::swap(a, b);
  ArcQuadrature q(c);
  q.shared_budget = shared_budget;
  if (extension_budget && curve_period(c) == 0.0) {
    q.extension_budget = extension_budget;
    q.range_lo = c.start_param();
    q.range_hi = c.end_param();
  }
  double total = 0.0;
  const double T = curve_period(c);
  const double turns = T > 0.0 ? std::floor((b - a) / T) : 0.0;
  if (turns >= 1.0) {
    const double period_length = measure_pieces(a, a + T, q);
    total = turns * period_length;
    a += turns * T;
    if (a > b) a = b;
  }
  if (q.failure == ArcFailure::none) total += measure_pieces(a, b, q);
  if (q.failure == ArcFailure::none && !std::isfinite(total)) q.failure = ArcFailure::not_finite;
  switch (q.failure) {
    case ArcFailure::none:
      break;
    case ArcFailure::not_finite:
      return kelcg_fail((std::string(who) + ": the speed of the curve is not a finite number").c_str());
    case ArcFailure::pole:
      return kelcg_fail((std::string(who) + ": the curve has a pole (its weight vanishes) in the interval").c_str());
    case ArcFailure::no_convergence:
      return kelcg_fail((std::string(who) + ": the arc length does not converge").c_str());
  }
  length = sign * total;
  return KorResult();
}
}  // namespace

KorResult KelCgCrvArcLength(const KorCgCurve* curve, double t0, double t1, double& length) {
  length = 0.0;
  if (!curve || !curve->is_valid()) return kelcg_fail("KelCgCrvArcLength: null or invalid curve");
  if (!std::isfinite(t0) || !std::isfinite(t1)) return kelcg_fail("KelCgCrvArcLength: parameter is not finite");
  return arc_length(*curve, t0, t1, length, "KelCgCrvArcLength");
}

KorResult KelCgCrvParamAtArcLength(const KorCgCurve* curve, double t0, double length, double& t) {
  static const char* const who = "KelCgCrvParamAtArcLength";
  t = t0;
  if (!curve || !curve->is_valid()) return kelcg_fail("KelCgCrvParamAtArcLength: null or invalid curve");
  if (!std::isfinite(t0) || !std::isfinite(length))
    return kelcg_fail("KelCgCrvParamAtArcLength: argument is not finite");
  if (length == 0.0) return KorResult();
  // Every measurement of this search draws on one work bound, so that the
  // search as a whole stays within a few times a single measurement's.
  long work = kMaxSearchSubintervals, extension_work = kMaxExtensionSubintervals;
  const double dir = length > 0.0 ? 1.0 : -1.0;
  double target = std::fabs(length);
  // On a periodic curve whole periods are stepped over at once.
  double start = t0;
  const double T = curve_period(*curve);
  if (T > 0.0) {
    double period_length = 0.0;
    KorResult r = arc_length(*curve, t0, t0 + T, period_length, who, &work);
    if (r.failed()) return r;
    if (period_length > 0.0 && target >= period_length) {
      const double turns = std::floor(target / period_length);
      start = t0 + dir * turns * T;
      if (!std::isfinite(start)) return kelcg_fail("KelCgCrvParamAtArcLength: length out of reach");
      target -= turns * period_length;
      if (!(target > 1e-13 * period_length)) {
        t = start;
        return KorResult();
      }
    }
  }
  // bracket [lo, hi] in the walking direction with L(lo) <= target <= L(hi); the steps
  // double while the length can be measured and are halved where it cannot (a pole of
  // the extension ahead), so that lengths short of a pole are still reached. Every
  // length is measured from lo, whose length from the start is known: each step costs
  // the length of its own stretch, not that of the whole way from the start.
  // Beyond the range a step is first sized by the speed at its start (a
  // quarter more than the length still missing needs at that speed), and
  // doubles from there while it falls short: a length just beyond the range
  // is bracketed on the extension close by, which is measured quickly, rather
  // than by a whole range's step far out, where a curve on a surface may be
  // known to a few digits only.
  const double range = std::max(curve->end_param() - curve->start_param(), 1e-12);
  auto step_from = [&](double from, double missing, int doubled) {
    const double sp = speed(*curve, from);
    const double full = range * static_cast<double>(1L << std::min(doubled + 1, 20));
    if (!(sp > 0.0) || !std::isfinite(sp)) return full;
    const double predicted = 1.25 * missing / sp * static_cast<double>(1L << std::min(doubled, 20));
    return predicted > 0.0 && std::isfinite(predicted) ? std::min(predicted, full) : full;
  };
  double lo = start, hi = dir > 0 ? curve->end_param() : curve->start_param();
  if ((hi - start) * dir <= 0.0) hi = start + dir * step_from(start, target, 0);
  double lhi = 0.0, llo = 0.0;
  auto reach = [&](double x, double& l) {
    KorResult r = arc_length(*curve, lo, x, l, who, &work, &extension_work);
    l = llo + std::fabs(l);
    return r;
  };
  KorResult r = reach(hi, lhi);
  int grow = 0, halved = 0;
  while (r.failed() || lhi < target) {
    if (r.failed()) {
      // hi cannot be reached: try half the way from lo
      if (++halved > 200 || work < 0 || extension_work < 0 ||
          !(std::fabs(hi - lo) > 1e-15 * std::max(1.0, std::fabs(lo))))
        return r;
      hi = lo + 0.5 * (hi - lo);
      r = reach(hi, lhi);
      continue;
    }
    if (++grow > 60) return kelcg_fail("KelCgCrvParamAtArcLength: length out of reach");
    lo = hi;
    llo = lhi;
    hi = lo + dir * step_from(lo, target - llo, grow - 1);
    r = reach(hi, lhi);
  }
  double x = lo + (hi - lo) * ((target - llo) / std::max(lhi - llo, 1e-300));
  // Done when the length is met or the parameter cannot move any more; 100 steps
  // without either is a failure, not an answer.
  bool converged = false;
  for (int it = 0; it < 100 && !converged; ++it) {
    double lx = 0.0;
    r = reach(x, lx);
    if (r.failed()) return r;
    const double f = lx - target;
    if (std::fabs(f) <= 1e-13 * std::max(1.0, target)) {
      converged = true;
      break;
    }
    if (f < 0.0) {
      lo = x;
      llo = lx;
    } else {
      hi = x;
      lhi = lx;
    }
    const double sp = speed(*curve, x);
    double nx = sp > 0.0 && std::isfinite(sp) ? x - dir * f / sp : 0.5 * (lo + hi);
    const double mn = std::min(lo, hi), mx = std::max(lo, hi);
    if (!(nx > mn && nx < mx)) nx = 0.5 * (lo + hi);
    if (nx == x) {
      converged = true;
      break;
    }
    x = nx;
  }
  if (!converged) return kelcg_fail("KelCgCrvParamAtArcLength: the parameter does not converge");
  t = x;
  return KorResult();
}

// ---------------------------------------------------------------------------
// Polygon approximation

namespace {
double chord_distance(const Kor3dPoint& a, const Kor3dPoint& b, const Kor3dPoint& p) {
  const Kor3dVector ab = b - a;
  const double l2 = ab.sq_length();
  if (!(l2 > 0.0)) return p.distance(a);
  const double f = std::max(0.0, std::min(1.0, ((p - a) % ab) / l2));
  return p.distance(a + ab * f);
}

void bisect(const KorCgCurve& c, double a, double b, const Kor3dPoint& pa, const Kor3dPoint& pb, double tol, int depth,
            KorArray<Kor3dPoint>& points, KorArray<double>& params) {
  double worst = 0.0;
  for (int k = 1; k <= 3; ++k) worst = std::max(worst, chord_distance(pa, pb, c.position(a + (b - a) * k / 4.0)));
  if (worst <= tol || depth >= 24) {
    points.append(pb);
    params.append(b);
    return;
  }
  const double m = 0.5 * (a + b);
  const Kor3dPoint pm = c.position(m);
  bisect(c, a, m, pa, pm, tol, depth + 1, points, params);
  bisect(c, m, b, pm, pb, tol, depth + 1, points, params);
}
}  // namespace

KorResult KelCgCrvApproxPlgn(const KorCgCurve* curve, int resolution, KorArray<Kor3dPoint>& points,
                             KorArray<double>& params, const KorInterval* interval, double* deviation) {
  points.set_size(0);
  params.set_size(0);
  if (!curve || !curve->is_valid()) return kelcg_fail("KelCgCrvApproxPlgn: null or invalid curve");
  const double a = interval ? interval->start() : curve->start_param();
  const double b = interval ? interval->end() : curve->end_param();
  if (!std::isfinite(a) || !std::isfinite(b) || !(a < b))
    return kelcg_fail("KelCgCrvApproxPlgn: empty or infinite interval");
  Kor3dBBox box;
  for (int k = 0; k <= 64; ++k) box.add(curve->position(a + (b - a) * k / 64.0));
  const double tol =
      std::max(box.diagonal().length() / (1000.0 * std::max(1, resolution)), 0.1 * Kor3dResObj::same_point_tol());
  const std::vector<double> br = pieces(*curve, a, b);
  Kor3dPoint pa = curve->position(a);
  points.append(pa);
  params.append(a);
  for (size_t i = 0; i + 1 < br.size(); ++i) {
    Kor3dPoint pb;
    curve->evaluate(br[i + 1], KorEvalFromLeft, &pb);
    Kor3dPoint start;
    curve->evaluate(br[i], KorEvalFromRight, &start);
    bisect(*curve, br[i], br[i + 1], start, pb, tol, 0, points, params);
  }
  if (deviation) {
    double worst = 0.0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
      for (int k = 1; k <= 3; ++k)
        worst = std::max(worst, chord_distance(points[i], points[i + 1],
                                               curve->position(params[i] + (params[i + 1] - params[i]) * k / 4.0)));
    *deviation = worst;
  }
  return KorResult();
}

// ---------------------------------------------------------------------------
// Comparison

bool KelCgSrfNumEqual(const KorCgSurface* a, const KorCgSurface* b, double tol) {
  if (!a || !b || !a->is_valid() || !b->is_valid()) return false;
  const KorUVPar a0 = a->uv_min(), a1 = a->uv_max(), b0 = b->uv_min(), b1 = b->uv_max();
  const double pt = 1e-9 * std::max({1.0, a1.u() - a0.u(), a1.v() - a0.v()});
  if (a0.distance(b0) > pt || a1.distance(b1) > pt) return false;
  return surface_distance(*a, *b, 10, 10) <= tol;
}
