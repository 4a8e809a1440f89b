// Independent measurement of the continuity between two surfaces along a
// boundary, for tests: brute-force closest points (a sample grid, then a
// shrinking pattern search), normals and normal curvatures from finite
// differences of positions only. It shares no code with the kernel's own
// measurement, which the tests check against it.
#pragma once

#include "Kor3d.h"
#include "KorUVPar.h"

class KorCgCurve;
class KorCgSurface;
class KorCgSurfaceEval;

struct KorCgTestContinuity {
  double g0 = 0.0;  // largest gap
  double g1 = 0.0;  // largest normal angle (radians, orientation ignored)
  double g2 = 0.0;  // largest relative difference of the normal curvatures across the boundary
};

// The uv of `point` on the surface nearest to it, by brute force.
KorUVPar KorCgTest_closest_uv(const KorCgSurfaceEval& surface, const Kor3dPoint& point);

// Along the boundary of `surface` at v = vmin (side 0), u = umax (1), v = vmax (2) or u = umin (3),
// `samples` points, against `neighbour`.
KorCgTestContinuity KorCgTest_boundary_continuity(const KorCgSurfaceEval& surface, int side,
                                                  const KorCgSurfaceEval& neighbour, int samples);

// Largest distance of the side's points from the curve (brute force on the curve).
double KorCgTest_boundary_distance(const KorCgSurfaceEval& surface, int side, const KorCgCurve& curve, int samples);

// Largest distance between two surfaces matched by closest point: points of `a` on an n x n grid against `b`.
double KorCgTest_surface_distance(const KorCgSurfaceEval& a, const KorCgSurfaceEval& b, int n);
