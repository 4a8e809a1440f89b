// The disc surface of the flat-region diagnosis.
#include "BLXDiagFlatRegionDiscSurface.h"

#include <cmath>

#include "KorCgSplineSurface.h"
#include "KorGtCompleteBezierNet.h"

// Builds the disc from fixed tables of plane parameters and weights, has the middle net point
// completed, and returns the surface only if it is valid.
KorCgBezierSurface* BLXMakeFlatRegionDisc(const Kor3dPoint& centre, const Kor3dDirection& normal, double radius) {
  if (normal.is_null() || !(radius > 0.0) || !std::isfinite(radius)) return nullptr;
  const Kor3dPlane plane(centre, normal);
  const double r = radius, s = std::sqrt(2.0);
  const double uv[3][3][2] = {{{r, 0}, {r, r}, {0, r}}, {{r, -r}, {0, 0}, {-r, r}}, {{0, -r}, {-r, -r}, {-r, 0}}};
  // For r = 2 the middle of a boundary curve has both coordinates (2 sqrt 2 + 4) / (2 sqrt 2 + 2)
  // = 1.414, which is at distance 2 from the centre.
  const double w[3][3] = {{s, 1, s}, {1, 0, 1}, {s, 1, s}};
  KorArray<KorArray<Kor3dPoint>> net(3, KorArray<Kor3dPoint>(3));
  KorArray<KorArray<double>> weights(3, KorArray<double>(3, 0.0));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      if (i != 1 || j != 1) net[i][j] = plane.evaluate(uv[i][j][0], uv[i][j][1]);
      weights[i][j] = w[i][j];
    }
  if (KorGt_complete_bezier_net(net).failed()) return nullptr;
  auto* disc = new KorCgBezierSurface(net, &weights);
  if (!disc->is_valid()) {
    delete disc;
    return nullptr;
  }
  return disc;
}
