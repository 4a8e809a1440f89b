// Isolines of one face.
#include "BLXIsolineCurves.h"

#include <algorithm>

#include "BLXCLAIsoline.h"
#include "KelCg.h"
#include "Kor3dResObj.h"
#include "KorBrFace.h"
#include "KorCgCurve.h"

namespace {
// Extracts one isoline; true when a curve was appended.
bool Extract(const KorBrFace& face, int direction, double value, KorArray<KorCgCurve*>& curves) {
  // Success is judged by the growth of the list, not by a result code.
  const std::size_t before = curves.size();
  face.extract_isoparametric_curve(direction, value, curves, nullptr);
  return curves.size() > before;
}

// Limits the curves appended since `first` and drops degenerate ones.
int Finish(const KorBrFace& face, int direction, std::size_t first, bool limit, double a, double b,
           KorArray<KorCgCurve*>& curves) {
  const KorInterval other = direction == 1 ? face.range_u() : face.range_v();
  if (a > b) std::swap(a, b);
  // With a U range of 10 to 20, the limits 0.2 and 0.8 give 12 to 18. The swap above lets the
  // limits come in either order.
  const KorInterval interval(other.start() + other.length() * a, other.start() + other.length() * b);
  KorArray<KorCgCurve*> kept;
  for (std::size_t i = first; i < curves.size(); ++i) {
    KorCgCurve* curve = curves[i];
    if (limit && interval.length() > 0.0) curve->trim_extend(interval);
    double length = 0.0;
    // An empty limit, such as 0.3 to 0.3, drops every curve of this call before its length is
    // computed. A curve whose length cannot be computed also counts as degenerate.
    const bool degenerate = (limit && !(interval.length() > 0.0)) ||
                            KelCgCrvArcLength(curve, curve->start_param(), curve->end_param(), length).failed() ||
                            length <= Kor3dResObj::same_point_tol();
    if (degenerate)
      delete curve;
    else
      kept.append(curve);
  }
  while (curves.size() > first) curves.remove_last();
  // The survivors return in their old order behind the first entries, which belong to earlier
  // calls and stay untouched.
  for (KorCgCurve* c : kept) curves.append(c);
  return static_cast<int>(kept.size());
}
}  // namespace

int BLXIsolineDistribution(const KorBrFace& face, int direction, double r0, double r1, double d, bool limit, double a,
                           double b, KorArray<KorCgCurve*>& curves) {
  const std::size_t first = curves.size();
  const KorInterval iso = direction == 1 ? face.range_v() : face.range_u();
  const int n = BLXIsolineDistributionCount(r0, r1, d);
  // Each position is computed from i rather than by adding up steps, so rounding errors do not
  // accumulate. From 0.1 to 0.7 by 0.2 gives 0.1, 0.3, 0.5 and 0.7. A count of 0 extracts nothing.
  for (int i = 0; i < n; ++i) Extract(face, direction, iso.start() + iso.length() * (r0 + i * d), curves);
  return Finish(face, direction, first, limit, a, b, curves);
}

int BLXIsolineNumber(const KorBrFace& face, int direction, int m, double x, bool limit, double a, double b,
                     KorArray<KorCgCurve*>& curves) {
  const std::size_t first = curves.size();
  const KorInterval iso = direction == 1 ? face.range_v() : face.range_u();
  const double s = iso.start(), e = iso.end();
  if (m > 1) {
    Extract(face, direction, s, curves);
    Extract(face, direction, e, curves);
    // For m = 3 on a range of 2 to 6 the curves lie at 2, 6 and then 2 + 1 * 4 / 2 = 4. For m = 2
    // the loop does not run.
    for (int k = 1; k <= m - 2; ++k) Extract(face, direction, s + k * (e - s) / (m - 1), curves);
  } else {
    Extract(face, direction, s + (e - s) * x, curves);
  }
  return Finish(face, direction, first, limit, a, b, curves);
}
