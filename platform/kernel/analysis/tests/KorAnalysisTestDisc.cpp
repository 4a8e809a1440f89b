// The disc surface of the analyses' tests.
#include "KorAnalysisTestDisc.h"

#include <cmath>

#include "KorCgSplineSurface.h"
#include "KorGtCompleteBezierNet.h"

// Builds the disc so that each side of the net is an exact quarter circle: its ends lie on the
// circle with weight sqrt(2), and the tangent corner between them has weight 1, a ratio of cos(45
// degrees).
KorCgBezierSurface* KorAnalysisTest_make_disc(const Kor3dPoint& centre, const Kor3dVector& normal, double radius) {
  const Kor3dVector n = normal.normalized();
  const Kor3dVector x = Kor3d_orthogonal_vector(n).normalized();
  const Kor3dVector y = n * x;
  const double r = radius, s = std::sqrt(2.0);
  const double uv[3][3][2] = {{{r, 0}, {r, r}, {0, r}}, {{r, -r}, {0, 0}, {-r, r}}, {{0, -r}, {-r, -r}, {-r, 0}}};
  const double w[3][3] = {{s, 1, s}, {1, 0, 1}, {s, 1, s}};
  KorArray<KorArray<Kor3dPoint>> net(3, KorArray<Kor3dPoint>(3));
  KorArray<KorArray<double>> weights(3, KorArray<double>(3));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      net[i][j] = centre + x * uv[i][j][0] + y * uv[i][j][1];
      weights[i][j] = w[i][j];
    }
  // Replaces the centre entry set above; on failure the caller gets null.
  if (KorGt_complete_bezier_net(net).failed()) return nullptr;
  return new KorCgBezierSurface(net, &weights);
}
