// KorBrUtils: uv box and inside point of a face, range extraction and space
// curves of surface curves, digitisation of directed edges.
#include "KorBrUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "KelCg.h"
#include "KorBrDirEdge.h"
#include "KorBrFace.h"
#include "KorBrGeom.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"

namespace {
// The space curve of a surface curve that runs along an isoparametric line of a polynomial spline surface
// on a straight uv segment (one span of degree 1, so that the parameter runs uniformly): the surface's own
// isoparametric curve over that stretch, reparametrised onto the range, is exact. Checked at a few points
// against the surface curve; null when the curve is not of that kind or the check fails.
KorCgCurve* korbr_exact_iso_curve(const KorBrSurfaceCurve* curve, const KorInterval& range, double tolerance,
                                  double* deviation) {
  // Only a non-rational spline surface under a two-point, degree 1, non-rational uv curve goes on;
  // other input returns null and KorBrSurfaceCurve_Get3dCurve falls back to its fit.
  const auto* surface = dynamic_cast<const KorCgSplineSurface*>(curve->surface_ref());
  const KorCgControlPointCurve& uv = curve->uv_curve();
  if (!surface || surface->is_rational() || uv.is_rational() || uv.degree() != 1 || uv.n_control_points() != 2)
    return nullptr;
  const double t0 = range.start(), t1 = range.end();
  if (!(t1 > t0)) return nullptr;
  const KorUVPar a = curve->uv(t0), b = curve->uv(t1);
  const KorUVPar c0 = curve->control_point(0), c1 = curve->control_point(1);
  // The control points are compared exactly. Both flags false means a slanted segment, both true a
  // segment shrunk to a point, and neither follows a single isoparametric line.
  const bool fixed_u = c0.u() == c1.u(), fixed_v = c0.v() == c1.v();
  if (fixed_u == fixed_v) return nullptr;
  const double value = fixed_u ? c0.u() : c0.v();
  // from and to are the values of the running surface parameter at t0 and t1, so from > to means
  // the segment runs against that parameter.
  const double from = fixed_u ? a.v() : a.u(), to = fixed_u ? b.v() : b.u();
  KorCgCurve* extracted = nullptr;
  if (surface->extract_isoparametric_curve(fixed_u ? 0 : 1, value, extracted).failed() || !extracted) {
    delete extracted;
    return nullptr;
  }
  std::unique_ptr<KorCgSplineCurve> iso(dynamic_cast<KorCgSplineCurve*>(extracted));
  if (!iso) {
    delete extracted;
    return nullptr;
  }
  // The extracted curve runs with the surface parameter, so it is cut in ascending order and
  // turned afterwards. A segment at v = 2 from u = 4 to u = 1 is trimmed to [1, 4], reversed, and
  // then mapped onto [t0, t1].
  const double lo = std::min(from, to), hi = std::max(from, to);
  if ((lo > iso->start_param() || hi < iso->end_param()) && iso->trim_extend(KorInterval(lo, hi)).failed())
    return nullptr;
  if (from > to && iso->reverse().failed()) return nullptr;
  if (iso->reparametrize(t0, t1).failed()) return nullptr;
  double worst = 0.0;
  constexpr int kChecks = 8;
  // Nine evenly spaced parameters are compared, both ends included, so a wrong direction or a
  // stretch that was not cut as expected shows up as distance.
  for (int k = 0; k <= kChecks; ++k) {
    const double t = t0 + (t1 - t0) * k / kChecks;
    Kor3dPoint p;
    curve->evaluate(t, KorEvalFromRight, &p);
    worst = std::max(worst, p.distance(iso->position(t)));
  }
  if (!(worst <= tolerance)) return nullptr;
  if (deviation) *deviation = worst;
  // Ownership passes to the caller here; on the earlier returns the curve is deleted.
  return iso.release();
}
}  // namespace

namespace KorBrUtils {

KorResult KorBrFace_GetUVRanges(const KorBrFace* face, KorInterval& u, KorInterval& v) {
  if (!face) return kor_br::fail("KorBrFace_GetUVRanges: no face");
  return face->get_uv_ranges(u, v);
}

// On entry uv is a wish: it is kept if it already lies inside and off the boundary, otherwise it
// is replaced by the nearest inside sample of a grid. On failure it stays unchanged.
KorResult KorBrFace_GetInsideUv(const KorBrFace* face, KorUVPar& uv) {
  if (!face || !face->geometry()) return kor_br::fail("KorBrFace_GetInsideUv: no face or no surface");
  KorInterval u, v;
  KorResult r = face->get_uv_ranges(u, v);
  if (r.failed()) return r;
  const double diag = std::hypot(u.length(), v.length());
  // The boundary margin scales with the uv box: a 3 by 4 box has diagonal 5 and margin 5e-6. A box
  // of no size falls back to 1e-6.
  const double margin = 1e-6 * (diag > 0.0 ? diag : 1.0);
  bool on_boundary = false;
  if (face->param_in_face(uv, &on_boundary, margin) && !on_boundary) return KorResult();
  const int n = 65;
  double best = std::numeric_limits<double>::infinity();
  KorUVPar found;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      // Samples sit at cell centres, so none falls on the border of a box with positive extent.
      // For u in [0, 65] they are 0.5, 1.5 up to 64.5, and i = 32 hits the middle.
      const KorUVPar p(u.start() + u.length() * (i + 0.5) / n, v.start() + v.length() * (j + 0.5) / n);
      if (!face->param_in_face(p, &on_boundary, margin) || on_boundary) continue;
      // With a non-finite wish the distance counts as 0, so the first inside sample wins and no
      // later one can beat it.
      const double d = (std::isfinite(uv.u()) && std::isfinite(uv.v())) ? p.distance(uv) : 0.0;
      if (d < best) {
        best = d;
        found = p;
      }
    }
  if (!std::isfinite(best)) return kor_br::fail("KorBrFace_GetInsideUv: no point inside the face found");
  uv = found;
  return KorResult();
}

// Success with part still null means that the range covers the whole curve within the parameter
// tolerance, and no new curve was made. Callers must tell this from a failure by the result.
// Otherwise part is a new curve on the same surface, which the caller owns.
KorResult KorBrSurfaceCurve_ExtractCurveRange(const KorBrSurfaceCurve* curve, const KorInterval& range,
                                              KorBrSurfaceCurve*& part) {
  part = nullptr;
  if (!curve || !curve->uv_curve().is_valid()) return kor_br::fail("KorBrSurfaceCurve_ExtractCurveRange: no curve");
  if (range.is_empty() || !(range.end() > range.start()))
    return kor_br::fail("KorBrSurfaceCurve_ExtractCurveRange: empty range");
  // Ends may overshoot the curve by this small amount, so rounding in the caller's range is not
  // taken for a real excursion.
  const double pt = kor_br::par_tol(curve->range());
  if (range.start() < curve->start_param() - pt || range.end() > curve->end_param() + pt)
    return kor_br::fail("KorBrSurfaceCurve_ExtractCurveRange: the range leaves the curve's range");
  if (std::fabs(range.start() - curve->start_param()) <= pt && std::fabs(range.end() - curve->end_param()) <= pt)
    return KorResult();
  KorCgSplineCurve* spl = nullptr;
  KorResult r = KelCgCrvCreateFromCrv(&curve->uv_curve()).spline_curve(spl);
  if (r.failed() || !spl) {
    delete spl;
    return kor_br::fail("KorBrSurfaceCurve_ExtractCurveRange: the curve has no spline form");
  }
  // A Bezier uv curve runs over [0, 1] like its spline form, so the
  // parametrisation is kept in both cases.
  r = spl->trim_extend(range);
  if (r.failed()) {
    delete spl;
    return r;
  }
  part = new KorBrSplSurfaceCurve(curve->surface_ref(), *spl, curve->iso_kind(), curve->natural_boundary_flag());
  delete spl;
  return KorResult();
}

// The exact isoparametric curve is tried first, and the Hermite fit serves the rest. An empty
// range also reaches the fit, because the exact way needs an end above the start.
KorResult KorBrSurfaceCurve_Get3dCurve(const KorBrSurfaceCurve* curve, const KorInterval& range, double tolerance,
                                       KorCgCurve*& result, double* deviation) {
  if (curve && curve->surface_ref() && curve->uv_curve().is_valid()) {
    if (KorCgCurve* exact = korbr_exact_iso_curve(curve, range, tolerance, deviation)) {
      result = exact;
      return KorResult();
    }
  }
  result = nullptr;
  if (!curve || !curve->surface_ref() || !curve->uv_curve().is_valid())
    return kor_br::fail("KorBrSurfaceCurve_Get3dCurve: no curve or no surface");
  KorArray<double> breaks;
  const std::size_t n = curve->n_discont(8);
  for (std::size_t k = 0; k < n; ++k) breaks.append(curve->discont(k, 8));
  // The limit is passed on so that the fit can ask for the derivative on either side of a break.
  auto eval = [curve](double t, KorEvalLimit limit, Kor3dPoint& p, Kor3dVector& d) {
    curve->evaluate(t, limit, &p, &d);
  };
  return kor_br::hermite_fit(eval, range.start(), range.end(), breaks, tolerance, result, deviation);
}

// Returns n_points triples (t, u, v) in one array made with new[], which the caller must free with
// delete[]. On failure the array is null and the count 0.
KorResult KorBrDiredge_GetTolDig(const KorBrDirEdge* diredge, int& n_points, double*& tuv, double tolerance) {
  n_points = 0;
  tuv = nullptr;
  if (!diredge) return kor_br::fail("KorBrDiredge_GetTolDig: no directed edge");
  const KorBrSurfaceCurve* c = diredge->surface_curve(0);
  if (!c || !c->surface_ref() || !c->uv_curve().is_valid())
    return kor_br::fail("KorBrDiredge_GetTolDig: no surface curve or no surface");
  if (!(tolerance > 0.0) || !std::isfinite(tolerance))
    return kor_br::fail("KorBrDiredge_GetTolDig: the tolerance must be positive");
  const KorInterval iv = diredge->interval();
  if (iv.is_empty()) return kor_br::fail("KorBrDiredge_GetTolDig: empty interval");
  KorArray<double> breaks;
  breaks.append(iv.start());
  const std::size_t nd = c->n_discont(8);
  for (std::size_t k = 0; k < nd; ++k) {
    const double t = c->discont(k, 8);
    // Only breaks strictly inside the interval are taken, since the two ends are added separately
    // and would otherwise appear twice.
    if (t > iv.start() && t < iv.end()) breaks.append(t);
  }
  breaks.append(iv.end());
  KorArray<double> params;
  if (iv.end() > iv.start()) {
    kor_br::space_polygon_params([c](double t) { return c->position(t); }, breaks, tolerance, params);
  } else {
    // An interval of zero length still gives two points, both at the same parameter.
    params.append(iv.start());
    params.append(iv.end());
  }
  tuv = new double[3 * params.size()];
  for (std::size_t i = 0; i < params.size(); ++i) {
    const KorUVPar p = c->uv(params[i]);
    tuv[3 * i] = params[i];
    tuv[3 * i + 1] = p.u();
    tuv[3 * i + 2] = p.v();
  }
  n_points = static_cast<int>(params.size());
  return KorResult();
}

// tolerance is written only when a digitisation is attached; otherwise the caller's value stays.
bool KorBrDiredge_HasTolDig(const KorBrDirEdge* diredge, double& tolerance) {
  if (!diredge || !diredge->tol_dig()) return false;
  tolerance = diredge->tol_dig()->tolerance;
  return true;
}

// All input is checked before anything is allocated, so a refused call leaves the edge's present
// digitisation alone. Needed are at least two points, finite values and strictly rising t.
// Parameters 0, 0.5, 0.5 are refused for the repeat.
const KorBrTolDig* KorBrDiredge_AttachExternalTolDig(KorBrDirEdge* diredge, double tolerance, int n_points,
                                                     const double* tuv) {
  if (!diredge || !tuv || n_points < 2 || !(tolerance >= 0.0) || !std::isfinite(tolerance)) return nullptr;
  for (int i = 0; i < 3 * n_points; ++i)
    if (!std::isfinite(tuv[i])) return nullptr;
  for (int i = 1; i < n_points; ++i)
    if (!(tuv[3 * i] > tuv[3 * (i - 1)])) return nullptr;
  auto* dig = new KorBrTolDig;
  dig->tolerance = tolerance;
  // The numbers are copied one by one, so the caller keeps its own array.
  for (int i = 0; i < 3 * n_points; ++i) dig->tuv.append(tuv[i]);
  diredge->set_tol_dig(dig);
  return dig;
}

const KorBrTolDig* KorBrDiredge_AttachExternalTolDig(KorBrDirEdge* diredge, double tolerance,
                                                     const KorArray<double>& tuv) {
  // The array must hold whole triples. An empty one passes this test but is refused by the other
  // overload, which wants two points.
  if (tuv.size() % 3 != 0) return nullptr;
  return KorBrDiredge_AttachExternalTolDig(diredge, tolerance, static_cast<int>(tuv.size() / 3), tuv.data());
}

}  // namespace KorBrUtils

// Edges 0 to 3 are the lower v, upper u, upper v and lower u sides. Each runs with its growing
// parameter, so a walk around the box must take 2 and 3 backwards. With u in [0, 2] and v in [0,
// 3], edge 1 goes from (2, 0) to (2, 3) over t in [0, 3]. Null comes back for unbounded or empty
// boxes.
KorBrSurfaceCurve* surface_edge_curve(const KorCgSurface* surface, int k) {
  if (!surface || !surface->is_valid() || k < 0 || k > 3) return nullptr;
  const KorUVPar lo = surface->uv_min(), hi = surface->uv_max();
  if (!std::isfinite(lo.u()) || !std::isfinite(lo.v()) || !std::isfinite(hi.u()) || !std::isfinite(hi.v()) ||
      !(hi.u() > lo.u()) || !(hi.v() > lo.v()))
    return nullptr;
  const bool along_u = k == 0 || k == 2;
  const double fixed = k == 0 ? lo.v() : k == 1 ? hi.u() : k == 2 ? hi.v() : lo.u();
  const KorUVPar from = along_u ? KorUVPar(lo.u(), fixed) : KorUVPar(fixed, lo.v());
  const KorUVPar to = along_u ? KorUVPar(hi.u(), fixed) : KorUVPar(fixed, hi.v());
  const double t0 = along_u ? lo.u() : lo.v();
  const double t1 = along_u ? hi.u() : hi.v();
  // The curve parameter equals the running surface parameter, and the iso kind names the parameter
  // that is held fixed.
  return KorBrSplSurfaceCurve::make_segment(surface, from, to, t0, t1, along_u ? KorBrSrfCrvIsoV : KorBrSrfCrvIsoU,
                                            true);
}
