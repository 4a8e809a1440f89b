// Cropping a face's surface to the face's uv box (see KorGtRetractBasicSurface.h).
#include "KorGtRetractBasicSurface.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrUtils.h"
#include "KorCgSplineSurface.h"
#include "KorInterval.h"

namespace {
constexpr double kMargin = 0.01;  // share of the box size added on each side with a margin

// [a, b] widened by the margin when asked, clamped to [lo, hi]; false when
// nothing of it lies in [lo, hi] or it is not finite.
bool crop_range(double a, double b, double lo, double hi, bool margin, KorInterval& out) {
  if (!std::isfinite(a) || !std::isfinite(b) || !(b > a)) return false;
  if (margin) {
    const double m = kMargin * (b - a);
    a -= m;
    b += m;
  }
  a = std::max(a, lo);
  b = std::min(b, hi);
  if (!(b > a)) return false;
  out = KorInterval(a, b);
  return true;
}
}  // namespace

KorResult KorGt_retract_basic_surface(KorBrFace* face, KorCgSurface*& surface, bool with_margin, bool replace) {
  surface = nullptr;
  if (!face || !face->geometry()) return KorResult::failure("KorGt_retract_basic_surface: no face or no surface");
  const KorCgSurface* basic = face->geometry();
  KorInterval u, v;
  KorResult r = KorBrUtils::KorBrFace_GetUVRanges(face, u, v);
  if (r.failed()) return r;
  const KorUVPar lo = basic->uv_min(), hi = basic->uv_max();
  const double tu = 1e-9 * std::max(1.0, hi.u() - lo.u()), tv = 1e-9 * std::max(1.0, hi.v() - lo.v());
  if (u.start() < lo.u() - tu || u.end() > hi.u() + tu || v.start() < lo.v() - tv || v.end() > hi.v() + tv)
    return KorResult::failure("KorGt_retract_basic_surface: the face leaves its surface's range");
  KorInterval cu, cv;
  if (!crop_range(u.start(), u.end(), lo.u(), hi.u(), with_margin, cu) ||
      !crop_range(v.start(), v.end(), lo.v(), hi.v(), with_margin, cv))
    return KorResult::failure("KorGt_retract_basic_surface: empty uv box");

  std::unique_ptr<KorCgSurface> cropped;
  if (const auto* cp = dynamic_cast<const KorCgControlPointSurface*>(basic)) {
    // As a spline: a Bezier surface would be re-parametrised by its own cropping.
    auto spline = std::make_unique<KorCgSplineSurface>();
    KorSbQrt2Spline* map = cp->get_spl2_map();
    if (!map || spline->set_spl2_map(map).failed())
      return KorResult::failure("KorGt_retract_basic_surface: the surface has no spline form");
    spline->copy_attribs_from(*basic);
    cropped = std::move(spline);
  } else {
    cropped.reset(basic->clone());
  }
  if (!cropped) return KorResult::failure("KorGt_retract_basic_surface: the surface cannot be copied");
  r = cropped->trim_extend(cu, cv);
  if (r.failed()) return r;
  const KorUVPar nlo = cropped->uv_min(), nhi = cropped->uv_max();
  if (std::fabs(nlo.u() - cu.start()) > tu || std::fabs(nhi.u() - cu.end()) > tu ||
      std::fabs(nlo.v() - cv.start()) > tv || std::fabs(nhi.v() - cv.end()) > tv || !cropped->is_valid())
    return KorResult::failure("KorGt_retract_basic_surface: the surface cannot keep its parametrisation");
  if (replace) {
    KorCgSurface* made = cropped.release();
    face->attach_geometry(made);
    face->invalidate_cache();
    surface = made;
  } else {
    surface = cropped.release();
  }
  return KorResult();
}
