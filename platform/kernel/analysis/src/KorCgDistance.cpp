// KorCg_distance: global closest point of a surface.
#include "KorCgDistance.h"

#include "KelCgDist.h"
#include "KorCgSurface.h"

// Searches with a copy of uv and writes uv, foot and distance only after KelCgSrfDistPt succeeds,
// so a failed search leaves the caller's values untouched; foot and distance may be null.
KorResult KorCg_distance(const Kor3dPoint& point, const KorCgSurface* surface, double tolerance, KorUVPar& uv,
                         Kor3dPoint* foot, double* distance) {
  if (!surface) return KorResult::failure("KorCg_distance: no surface");
  KorUVPar found = uv;
  double d = 0.0;
  Kor3dPoint at;
  KorResult r = KelCgSrfDistPt(surface, point, tolerance, found, d, &at);
  if (r.failed()) return r;
  uv = found;
  if (foot) *foot = at;
  if (distance) *distance = d;
  return r;
}
