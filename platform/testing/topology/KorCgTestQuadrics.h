// Exact quadrics as rational spline surfaces, shared by the tests and the
// benchmarks of the analyses: a whole sphere and a cylinder segment. Each
// returns a new surface owned by the caller.
//
//   sphere     centre c, radius r: u runs once around the z axis
//              counter-clockwise seen from +z over [0, 4] (a quarter turn per
//              unit), v from the south pole (v = 0) to the north pole (v = 2);
//              rational biquadratic, normal Su x Sv outward.
//   cylinder   radius r about the x axis from x = x0 to x = x1: u runs once
//              around the axis over [0, 4] starting at (x, r, 0) towards +z,
//              v along x over [x0, x1] (degree 1); normal outward.
#pragma once

#include "Kor3d.h"

class KorCgSplineSurface;

KorCgSplineSurface* KorCgTest_make_sphere(const Kor3dPoint& centre, double radius);
KorCgSplineSurface* KorCgTest_make_cylinder_x(double radius, double x0, double x1);
