// Domain modes of result surfaces.
#include "KorGtDomainMode.h"

#include <cmath>
#include <memory>

#include "KorCgSplineSurface.h"

namespace {
// Sums 64 chords between 65 samples along the line at the middle of the other parameter, so a
// curved line comes out slightly short and a line collapsed to a point gives 0.
double IsoLength(const KorCgSplineSurface& s, bool along_u) {
  const KorUVPar lo = s.uv_min(), hi = s.uv_max();
  const double mid = along_u ? 0.5 * (lo.v() + hi.v()) : 0.5 * (lo.u() + hi.u());
  double length = 0.0;
  Kor3dPoint prev;
  for (int k = 0; k <= 64; ++k) {
    const double t = k / 64.0;
    const KorUVPar uv =
        along_u ? KorUVPar(lo.u() + t * (hi.u() - lo.u()), mid) : KorUVPar(mid, lo.v() + t * (hi.v() - lo.v()));
    const Kor3dPoint p = s.position(uv);
    if (k > 0) length += p.distance(prev);
    prev = p;
  }
  return length;
}
}  // namespace

void korgt_domain_lengths(const KorCgSplineSurface& surface, int mode, double& length_u, double& length_v) {
  if (mode != KorGtDomain::ArcLength) {
    length_u = length_v = 1.0;
    return;
  }
  length_u = IsoLength(surface, true);
  length_v = IsoLength(surface, false);
}

KorResult korgt_apply_domain_mode(KorCgSplineSurface& surface, int mode) {
  double lu = 1.0, lv = 1.0;
  korgt_domain_lengths(surface, mode, lu, lv);
  // The lengths become the upper ends of ranges that start at 0, so zero, infinite or NaN values
  // are refused before the spline is fetched.
  if (!(std::isfinite(lu) && std::isfinite(lv) && lu > 0.0 && lv > 0.0))
    return KorResult::failure("domain mode: a result without length");
  // The unique_ptr frees the map on the failure returns below; release() hands the pointer to
  // set_spl2_map only once both directions have their new range.
  std::unique_ptr<KorSbQrt2Spline> spline(surface.get_spl2_map());
  if (!spline) return KorResult::failure("domain mode: no spline");
  if (spline->reparametrize(KorDirU, 0.0, lu).failed() || spline->reparametrize(KorDirV, 0.0, lv).failed())
    return KorResult::failure("domain mode: the range cannot be taken");
  return surface.set_spl2_map(spline.release());
}
