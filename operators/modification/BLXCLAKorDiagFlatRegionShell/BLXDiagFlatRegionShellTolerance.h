// The zero-curvature tolerance of the flat-region diagnosis for a test
// length L and a test distance d: 1 / R with R = (4 d^2 + L^2) / (8 d), the
// radius of the circular arc whose chord is L and whose height is d; 0.01
// where R is not above 0 or not a number (d = 0 and L = 0, d < 0). d = 0
// with L > 0 gives 0.
#pragma once

double BLXFlatRegionZeroCurvatureTolerance(double length, double distance);
