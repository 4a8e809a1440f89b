// The zero-curvature tolerance of the flat-region diagnosis.
#include "BLXDiagFlatRegionShellTolerance.h"

double BLXFlatRegionZeroCurvatureTolerance(double length, double distance) {
  const double radius = (4.0 * distance * distance + length * length) / (8.0 * distance);
  return radius > 0.0 ? 1.0 / radius : 0.01;
}
