// Exact quadrics as rational spline surfaces, shared by the tests and the
// benchmarks of the analyses and the surface topology: a whole sphere, a
// cylinder segment and unit pieces of a paraboloid graph. Each returns a new
// surface owned by the caller.
//
//   sphere     centre c, radius r: u runs once around the z axis
//              counter-clockwise seen from +z over [0, 4] (a quarter turn per
//              unit), v from the south pole (v = 0) to the north pole (v = 2);
//              rational biquadratic, normal Su x Sv outward.
//   cylinder   radius r about the x axis from x = x0 to x = x1: u runs once
//              around the axis over [0, 4] starting at (x, r, 0) towards +z,
//              v along x over [x0, x1] (degree 1); normal outward.
//   graph piece the clamped bicubic over [u0, u0 + 1] x [v0, v0 + 1] (n x n
//              control points, 7 unless asked, uniform knots) that is exactly (u, v, f(u, v))
//              with f = a (u - cu)^2 + b (v - cv)^2 + c u v: control points
//              from the blossoms of the polynomial. `push` lifts the control
//              column i = 1 by that much, except its point on the v-max edge.
#pragma once

#include "Kor3d.h"

class KorCgSplineSurface;

KorCgSplineSurface* KorCgTest_make_sphere(const Kor3dPoint& centre, double radius);
KorCgSplineSurface* KorCgTest_make_cylinder_x(double radius, double x0, double x1);

// f(u, v) = a (u - cu)^2 + b (v - cv)^2 + c u v.
struct KorCgTestQuadraticGraph {
  double a, b, c, cu, cv;
};
KorCgSplineSurface* KorCgTest_make_graph_piece(const KorCgTestQuadraticGraph& f, double u0, double v0,
                                               double push = 0.0, int n = 7);
