// Completion of a control net's inner points from its boundary.
#include "KorGtCompleteBezierNet.h"

#include <cmath>

// Fills the inner points of a control net from its boundary as a bilinearly blended Coons patch.
// The checks all come before the first write, so a failure leaves the net unchanged. Boundary
// points are only read, while inner points are overwritten whatever they held; with just two rows
// or two columns there are none to fill.
KorResult KorGt_complete_bezier_net(KorArray<KorArray<Kor3dPoint>>& net) {
  const std::size_t n = net.size();
  if (n < 2) return KorResult::failure("KorGt_complete_bezier_net: fewer than two rows");
  const std::size_t m = net[0].size();
  if (m < 2) return KorResult::failure("KorGt_complete_bezier_net: fewer than two columns");
  for (std::size_t i = 0; i < n; ++i)
    if (net[i].size() != m) return KorResult::failure("KorGt_complete_bezier_net: rows of different lengths");
  auto finite = [](const Kor3dPoint& p) {
    return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
  };
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < m; ++j)
      if ((i == 0 || j == 0 || i + 1 == n || j + 1 == m) && !finite(net[i][j]))
        return KorResult::failure("KorGt_complete_bezier_net: a boundary point is not finite");
  const Kor3dPoint& p00 = net[0][0];
  const Kor3dPoint& pn0 = net[n - 1][0];
  const Kor3dPoint& p0m = net[0][m - 1];
  const Kor3dPoint& pnm = net[n - 1][m - 1];
  for (std::size_t i = 1; i + 1 < n; ++i)
    for (std::size_t j = 1; j + 1 < m; ++j) {
      const double s = static_cast<double>(i) / (n - 1), t = static_cast<double>(j) / (m - 1);
      const Kor3dVector ruled = net[0][j].vector() * (1 - s) + net[n - 1][j].vector() * s +
                                net[i][0].vector() * (1 - t) + net[i][m - 1].vector() * t;
      // Both ruled blends contain the bilinear patch of the corners, so it is subtracted once. At
      // the centre of a 3 by 3 net this leaves half the sum of the four edge points less a quarter
      // of the sum of the four corners.
      const Kor3dVector corners = p00.vector() * ((1 - s) * (1 - t)) + pn0.vector() * (s * (1 - t)) +
                                  p0m.vector() * ((1 - s) * t) + pnm.vector() * (s * t);
      net[i][j] = Kor3dPoint(ruled - corners);
    }
  return KorResult();
}
