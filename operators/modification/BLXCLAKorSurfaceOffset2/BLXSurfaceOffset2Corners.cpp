// Placement of the corner distances of a variable surface offset.
#include "BLXSurfaceOffset2Corners.h"

bool BLXSurfaceOffset2PlaceCornerDistances(const int indices[4], const double distances[4], const bool invert[4],
                                           unsigned char orientation, double corners[4]) {
  bool seen[4] = {false, false, false, false};
  for (int k = 0; k < 4; ++k) corners[k] = 0.0;
  for (int k = 0; k < 4; ++k) {
    const int slot = indices[k];
    // Testing the range before reading seen[slot] keeps the read inside the array; four in-range
    // indices without a repeat must be a permutation of 0 to 3.
    if (slot < 0 || slot > 3 || seen[slot]) return false;
    seen[slot] = true;
  }
  for (int k = 0; k < 4; ++k) {
    const unsigned char inverted = invert[k] ? 1 : 0;
    // Orientation 1 with invert false turns 0.1 into -0.1; invert true keeps 0.1.
    corners[indices[k]] = orientation != inverted ? -distances[k] : distances[k];
  }
  return true;
}
