// The nearest surface corner of a point, as the patch-from-patches preview
// captures corner vertices: by squared distance, compared with a limit that
// is itself taken as a squared distance.
#pragma once

#include "Kor3d.h"
#include "KorArray.h"

namespace blx_pfp_preview {
// The 1-based number of the corner nearest to the point (the first one on
// ties); 0 for no corners or when the smallest squared distance is greater
// than the limit (equal still counts).
inline int FindNearestCorner(const Kor3dPoint& point, const KorArray<Kor3dPoint>& corners, double limit) {
  int nearest = 0;
  double best = 0.0;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const double squared = (corners[i] - point).sq_length();
    if (nearest == 0 || squared < best) {
      nearest = static_cast<int>(i) + 1;
      best = squared;
    }
  }
  return nearest != 0 && best <= limit ? nearest : 0;
}
}  // namespace blx_pfp_preview
