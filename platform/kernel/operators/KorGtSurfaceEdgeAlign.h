// Alignment of a B-spline surface's boundary rows of control points to Bezier
// strips along its four sides (KorXgBezierSurfaceStrip).
//
// Sides, in the order of the strip arrays: 0 v-min, 1 u-max, 2 v-max, 3 u-min.
// A side's cross direction points into the surface with unit parameter speed
// (+v, -u, -v, +u): the strip's k-th cross derivative at the side is matched
// with the surface's k-th derivative along that direction; its along-edge
// parameter is the surface's u (sides v-min, v-max) or v (the other two).
//
// Samples: sides v-min and v-max are sampled at the surface parameters
// `samples_u` (their u values), sides u-max and u-min at `samples_v`;
// strip_params[s][m] is the strip parameter of sample m of side s (same count
// as the side's sample list).
//
// Order k is aligned at the samples of every side whose strip's highest row
// index is k or more. Only control points of the k-th row behind such a side
// move, and of these only the ones that no side with rows claims at a smaller
// distance: a point at distance d behind side s is claimed by s when the strip
// of s holds row d. So aligning order k never changes the lower orders of any
// side. The changes are the least-squares solution over all sides at once
// with the smallest norm: points that reach no sample keep their place.
//
//   g0  order 0 (positions)
//   g1  orders 0 and 1 (positions and first cross derivatives)
//   g2  order 2, g3 order 3 (the lower orders as they are)
//   up_to(level)  orders 0 .. level in one call (level 0 as g0, level 1 as
//                 g1, 2 as g1 then g2, 3 as g1, g2 then g3, with the same
//                 result; the strips' rows are evaluated once per sample)
//
// Refused (not ok, the matrix untouched): no control points, a weight matrix
// of another size or with unequal weights (rational nets are not aligned),
// bases that are not clamped or do not match the matrix, a side with rows
// whose strip-parameter list is missing or of another length than its sample
// list, a strip that cannot be evaluated at a sample, a sample outside the
// surface's range, too few rows of control points or too low a degree across
// an aligned side, non-finite input, or a result outside model space.
#pragma once

#include "Kor3d.h"
#include "KorArray.h"
#include "KorMatrix.h"
#include "KorOperatorsExport.h"
#include "KorResult.h"

class KorSbQrtBSpline;
class KorXgBezierSurfaceStrip;

// points(i, j): the control point of u index i and v index j; weights the
// same layout (or empty).
struct KorGtSurfaceEdgeStrips {
  const KorXgBezierSurfaceStrip* strips[4] = {nullptr, nullptr, nullptr, nullptr};
  const KorArray<double>* samples_u = nullptr;
  const KorArray<double>* samples_v = nullptr;
  const KorArray<double>* strip_params[4] = {nullptr, nullptr, nullptr, nullptr};
};

KOR_OPERATORS_API KorResult KorGt_align_surface_edge_g0(KorMatrix<Kor3dPoint>& points, const KorMatrix<double>& weights,
                                                        const KorSbQrtBSpline& basis_u, const KorSbQrtBSpline& basis_v,
                                                        const KorGtSurfaceEdgeStrips& strips);
KOR_OPERATORS_API KorResult KorGt_align_surface_edge_g1(KorMatrix<Kor3dPoint>& points, const KorMatrix<double>& weights,
                                                        const KorSbQrtBSpline& basis_u, const KorSbQrtBSpline& basis_v,
                                                        const KorGtSurfaceEdgeStrips& strips);
KOR_OPERATORS_API KorResult KorGt_align_surface_edge_g2(KorMatrix<Kor3dPoint>& points, const KorMatrix<double>& weights,
                                                        const KorSbQrtBSpline& basis_u, const KorSbQrtBSpline& basis_v,
                                                        const KorGtSurfaceEdgeStrips& strips);
KOR_OPERATORS_API KorResult KorGt_align_surface_edge_g3(KorMatrix<Kor3dPoint>& points, const KorMatrix<double>& weights,
                                                        const KorSbQrtBSpline& basis_u, const KorSbQrtBSpline& basis_v,
                                                        const KorGtSurfaceEdgeStrips& strips);
KOR_OPERATORS_API KorResult KorGt_align_surface_edge_up_to(KorMatrix<Kor3dPoint>& points,
                                                           const KorMatrix<double>& weights,
                                                           const KorSbQrtBSpline& basis_u,
                                                           const KorSbQrtBSpline& basis_v,
                                                           const KorGtSurfaceEdgeStrips& strips, int level);
