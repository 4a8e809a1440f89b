// Kept rows of transition qualities and geometry as polynomial splines (see
// KorGtOwnBasis.h).
#include "KorGtOwnBasis.h"

#include <string>

#include "KorCg.h"
#include "KorCgLine.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"

namespace korgt_basis {
namespace {
KorResult refuse(const char* who, const char* what) {
  return KorResult::failure(KorString((std::string(who) + ": " + what).c_str()));
}
}  // namespace

// Level k keeps rows 0 to k, so G1 gives 1 and keeps two rows. Geometric and parametric continuity
// of the same order share a level, and a value not listed falls to 3, the most rows.
int keep_level(int quality) {
  switch (quality) {
    case KorCg::DC:
      return -1;
    case KorCg::C0:
      return 0;
    case KorCg::G1:
    case KorCg::C1:
      return 1;
    case KorCg::G2:
    case KorCg::C2:
      return 2;
    default:
      return 3;
  }
}

// Use out only after success: the plane branch assigns it before testing its validity.
KorResult surface_spline(const KorCgSurface* surface, const char* who, KorSbQrt2Spline& out) {
  if (const auto* cp = dynamic_cast<const KorCgControlPointSurface*>(surface)) {
    if (!cp->is_valid()) return refuse(who, "invalid surface");
    // The result is a polynomial spline, which has no place for weights.
    if (cp->is_rational()) return refuse(who, "rational surfaces are not taken");
    out = cp->spl2_map();
    return KorResult::success();
  }
  if (const auto* plane = dynamic_cast<const KorCgPlane*>(surface)) {
    if (!plane->is_valid()) return refuse(who, "invalid plane");
    const KorUVPar lo = plane->uv_min(), hi = plane->uv_max();
    // Degree 1 with both end breakpoints doubled gives two coefficients per direction, and these
    // are the values at the range ends. The four plane corners are therefore the coefficients
    // themselves.
    const KorSbQrtBSpline bu(1, {lo.u(), hi.u()}, {2, 2}), bv(1, {lo.v(), hi.v()}, {2, 2});
    double c[12];
    const double us[2] = {lo.u(), hi.u()}, vs[2] = {lo.v(), hi.v()};
    for (int b = 0; b < 2; ++b)
      for (int a = 0; a < 2; ++a) {
        const Kor3dPoint p = plane->position(KorUVPar(us[a], vs[b]));
        // Coefficients run u fastest: the corner a = 1, b = 0 is number 1 and fills c[3] to c[5],
        // while a = 0, b = 1 is number 2 and starts at c[6].
        for (int k = 0; k < 3; ++k) c[(a + 2 * b) * 3 + k] = p[k];
      }
    out = KorSbQrt2Spline(bu, bv, 3, 4, c);
    return out.is_valid() ? KorResult::success() : refuse(who, "invalid plane");
  }
  return refuse(who, "the surface kind has no basis");
}

KorResult curve_spline(const KorCgCurve* curve, const char* who, KorSbQrt1Spline& out) {
  if (const auto* cp = dynamic_cast<const KorCgControlPointCurve*>(curve)) {
    if (!cp->is_valid()) return refuse(who, "invalid curve");
    if (cp->is_rational()) return refuse(who, "rational curves are not taken");
    out = cp->spl1_map();
    return KorResult::success();
  }
  if (const auto* line = dynamic_cast<const KorCgLine*>(curve)) {
    const double t0 = line->start_param(), t1 = line->end_param();
    // Written as a negation so that a NaN parameter is refused along with an empty or reversed
    // range.
    if (!(t1 > t0)) return refuse(who, "invalid line");
    const KorSbQrtBSpline b(1, {t0, t1}, {2, 2});
    const Kor3dPoint p0 = line->position(t0), p1 = line->position(t1);
    // Two end points suffice because a line is affine in its parameter: halfway between t0 and t1
    // the spline gives the mean of p0 and p1.
    const double c[6] = {p0.x(), p0.y(), p0.z(), p1.x(), p1.y(), p1.z()};
    out = KorSbQrt1Spline(b, 3, 2, c);
    return out.is_valid() ? KorResult::success() : refuse(who, "invalid line");
  }
  return refuse(who, "the curve kind has no basis");
}
}  // namespace korgt_basis
