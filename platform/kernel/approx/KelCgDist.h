// Closest points and intersections on kernel curves and surfaces (KelCg):
// closest point of a curve or a surface to a point (from a seed or over the
// whole entity), closest-approach pairs of two curves and of two polygons, and
// the intersections of a line with a surface.
//
// Method: a seeded search runs a safeguarded Newton iteration on the squared
// distance from the seed; a global search first samples the entity (per
// polynomial piece, so that every local minimum is bracketed) and runs the
// seeded search from the best local minima of the samples. Parameters stay in
// the range (or the given interval): at a range end the search continues along
// the boundary, so the answer is the closest point of the bounded entity.
//
// Global search on a surface: a clamped control-point surface is searched
// through its cells (polynomial pieces) as refined Bezier nets, bounded by
// boxes of their points and visited nearest bound first; in every cell that
// may hold a closer point the seeded search runs inside the cell from the
// local minima of the distances to its net, so a crease (a cell side) is
// approached from both sides. The cell structure is kept per thread for the
// last few surfaces searched and reused while a surface's content is
// unchanged. Other surfaces are sampled as above, with the seeded search kept
// inside the smooth piece that holds its start (on both sides of a crease
// the start lies on).
//
// eps is the distance accuracy: the search stops when a step moves the foot
// point by less than eps / 1000 or the distance vector is perpendicular to
// the entity within eps / 1000; eps <= 0 uses Kor3dResObj::same_point_tol().
//
// Failures: null or invalid entity, NaN in the point or the seed, an empty or
// NaN interval, an answer whose distance is not finite (squares that overflow:
// points or surfaces beyond about 1e154); outputs are then left as they were.
// Ties between equally near candidates go to the smaller parameter (u first
// for surfaces), so answers are deterministic.
#pragma once

#include "Kor3d.h"
#include "KorApproxExport.h"
#include "KorArray.h"
#include "KorCgCurve.h"
#include "KorCgSurface.h"
#include "KorInterval.h"
#include "KorResult.h"
#include "KorUVPar.h"

// What a closest-point search did.
struct KelCgDistInfo {
  int iterations = 0;        // Newton steps of the run that gave the answer
  int n_starts = 0;          // start points tried (1 for a seeded search)
  bool converged = false;    // the stopping rule was met (else: best point after the step limit)
  bool on_boundary = false;  // the foot point lies on the end of the range (interval)
};

// Closest point of the curve to `point` over the whole curve (or the interval,
// which may reach beyond the range into the analytic extension).
KOR_APPROX_API KorResult KelCgCrvDistPt(const KorCgCurve* curve, const Kor3dPoint& point, double eps, double& t,
                                        double& distance, const KorInterval* interval = nullptr,
                                        KelCgDistInfo* info = nullptr);
// The local closest point reached from the start parameter t0.
KOR_APPROX_API KorResult KelCgCrvDistPt(const KorCgCurve* curve, const Kor3dPoint& point, double eps, double& t,
                                        double& distance, double t0, const KorInterval* interval = nullptr,
                                        KelCgDistInfo* info = nullptr);

// Closest point of the surface to `point` over its uv range; `foot` receives
// the surface point.
KOR_APPROX_API KorResult KelCgSrfDistPt(const KorCgSurface* surface, const Kor3dPoint& point, double eps, KorUVPar& uv,
                                        double& distance, Kor3dPoint* foot = nullptr, KelCgDistInfo* info = nullptr);
// The local closest point reached from the start parameter `start`.
KOR_APPROX_API KorResult KelCgSrfDistPt(const KorCgSurface* surface, const Kor3dPoint& point, double eps, KorUVPar& uv,
                                        double& distance, const KorUVPar& start, Kor3dPoint* foot = nullptr,
                                        KelCgDistInfo* info = nullptr);

// Projection info of the closest-point searches: what the answer holds and
// how the distance is measured.
//   result_type 2: the parameter and the distance (the only type answered;
//     any other fails).
//   direction_type 0: the distance to the point (the forms above);
//     direction_type 1: the distance across `vector`, that is to the line
//     through the point along `vector` (a pick along a view ray); the vector
//     must be finite and not null. Other types fail.
// With direction type 1 the search runs over the whole range (or interval)
// from the start parameter and from a sampling of every polynomial piece
// (16 samples a piece, 17 x 17 on a surface), and keeps the best local
// minimum; ties go to the answer nearer the start. Failures as above; the
// outputs are then left as they were.
struct KelCgProjectionInfo {
  int result_type = 2;
  int direction_type = 0;
  Kor3dVector vector;
};

KOR_APPROX_API KorResult KelCgCrvDistPt(const KorCgCurve* curve, const Kor3dPoint& point, double eps, double& t,
                                        double& distance, double t0, const KorInterval* interval,
                                        const KelCgProjectionInfo& projection);
KOR_APPROX_API KorResult KelCgSrfDistPt(const KorCgSurface* surface, const Kor3dPoint& point, double eps, KorUVPar& uv,
                                        double& distance, const KorUVPar& start, Kor3dPoint* foot,
                                        const KelCgProjectionInfo& projection);

// All local closest-approach pairs of two curves over their ranges: par_a[i]
// on a, par_b[i] on b, dist[i] their distance, sorted by distance (then by
// par_a). Pairs closer than tol in both points count once; tol <= 0 uses the
// point tolerance. Ends of the ranges take part (a pair where one curve ends).
KOR_APPROX_API KorResult KelCgCrvDistCrv(const KorCgCurve* a, const KorCgCurve* b, double tol, KorArray<double>& par_a,
                                         KorArray<double>& par_b, KorArray<double>& dist,
                                         KelCgDistInfo* info = nullptr);

// All local closest-approach pairs of two polylines: per pair the squared
// distance, the segment index and the fraction (0..1) on a and on b; sorted as
// above. A polyline needs at least two points.
KOR_APPROX_API KorResult KelCgPlgnDistPlgn(const KorArray<Kor3dPoint>& a, const KorArray<Kor3dPoint>& b, double tol,
                                           KorArray<double>& sq_dist, KorArray<int>& seg_a, KorArray<double>& par_a,
                                           KorArray<int>& seg_b, KorArray<double>& par_b);

// One intersection of a line with a surface.
struct KelCgLineSrfHit {
  double s = 0.0;        // line parameter: the point is line.point() + s * line.vector()
  KorUVPar uv;           // surface parameter
  Kor3dPoint point;      // the intersection point (on the surface)
  bool tangent = false;  // the line touches the surface there (no transversal crossing)
};

// Intersections of the (infinite, or restricted to s in `range`) line with the
// surface inside its uv range, sorted by s. Each point lies within eps of both
// the line and the surface; points closer than eps count once. A degenerate
// line (zero vector) fails.
KOR_APPROX_API KorResult KelCgSrfIntersectLine(const KorCgSurface* surface, const Kor3dLine& line, double eps,
                                               KorArray<KelCgLineSrfHit>& hits, const KorInterval* range = nullptr);
