// KorGtBoundaryContinuity: how well a surface meets a neighbour along one of
// its boundary sides, sampled. Every creation operator reports its edge
// deviations with it.
//
// Sides of the surface's uv box: 0 v = vmin (runs in u), 1 u = umax (runs in
// v), 2 v = vmax, 3 u = umin. At each of `samples` boundary points P (evenly
// spaced in the side's parameter, ends included) the neighbour's closest point
// Q is found (seeded from the previous sample after one global search), and
//   G0  |P - Q|, the gap (model units)
//   G1  the angle between the two unit normals, orientation ignored (radians)
//   G2  the relative difference of the normal curvatures across the boundary:
//       direction d = n x t (t the boundary tangent, n the surface normal), on
//       the neighbour the same direction projected into its tangent plane, the
//       neighbour's normal turned to agree with n; |k_s - k_n| / max(|k_s|,
//       |k_n|, 1e-6) (a fraction: 0.05 is 5 %)
//   G3  the angle between the two rates of change of that curvature across
//       the boundary, |atan(dk_s/ds) - atan(dk_n/ds)| (radians), the rates
//       taken by differences one thousandth of the surface's size inward
//       (surface) and outward (neighbour)
// are measured up to the order asked; the maxima and the boundary points where
// they occur are reported. Against a curve only G0 is measured (the distance
// of each boundary point from the curve).
//
// Failures: an invalid surface or neighbour, a side outside 0..3, fewer than
// two samples, an order outside 0..3, a closest point that cannot be found.
#pragma once

#include "Kor3d.h"
#include "KorOperatorsExport.h"
#include "KorResult.h"
#include "KorUVPar.h"

class KorCgCurve;
class KorCgSurface;
class KorCgSurfaceEval;

struct KOR_OPERATORS_API KorGtBoundaryContinuity {
  // G0 to G3 maxima (-1: not measured) and where on the boundary they occur.
  double deviation[4] = {-1.0, -1.0, -1.0, -1.0};
  Kor3dPoint position[4];
  int samples = 0;
};

// The boundary point of side `side` at the relative parameter r (0..1) of the
// side, its uv and the side's running direction in uv (unit, increasing r).
KOR_OPERATORS_API KorUVPar korgt_boundary_uv(const KorCgSurfaceEval& surface, int side, double r);

KOR_OPERATORS_API KorResult korgt_measure_boundary_continuity(const KorCgSurfaceEval& surface, int side,
                                                              const KorCgSurface& neighbour, int samples, int order,
                                                              KorGtBoundaryContinuity& out);

// The same against several neighbours: at each sample the nearest of them
// counts. Failure when the list is empty.
KOR_OPERATORS_API KorResult korgt_measure_boundary_continuity(const KorCgSurfaceEval& surface, int side,
                                                              const KorCgSurface* const* neighbours, int n_neighbours,
                                                              int samples, int order, KorGtBoundaryContinuity& out);

// G0 of the side against a curve: the largest distance of a boundary point
// from the curve.
KOR_OPERATORS_API KorResult korgt_measure_boundary_distance(const KorCgSurfaceEval& surface, int side,
                                                            const KorCgCurve& curve, int samples,
                                                            KorGtBoundaryContinuity& out);
