// KorBrUtils: services on faces, surface curves and directed edges: the uv
// box of a face's boundary, a uv point inside a face, range extraction of a
// surface curve, the space curve of a surface curve, and the digitisation of
// directed edges.
#pragma once

#include "KorArray.h"
#include "KorInterval.h"
#include "KorResult.h"
#include "KorTopologyExport.h"
#include "KorUVPar.h"

class KorBrDirEdge;
class KorBrFace;
class KorBrSurfaceCurve;
class KorCgCurve;
class KorCgSurface;
struct KorBrTolDig;

namespace KorBrUtils {

// The uv box of the face's boundary (its loops' uv polygons); the surface's
// box for a natural face. Failure for a null face or a face without surface.
KOR_TOPOLOGY_API KorResult KorBrFace_GetUVRanges(const KorBrFace* face, KorInterval& u, KorInterval& v);

// Moves uv into the face when it is not inside: the inside point of a 65 x 65
// grid over the face's uv box (cells centred, points within 1e-6 of the box
// diagonal of the boundary excluded) nearest to uv. A point inside stays.
// Failure when no grid point lies inside.
KOR_TOPOLOGY_API KorResult KorBrFace_GetInsideUv(const KorBrFace* face, KorUVPar& uv);

// The part of the curve over the range, as a new surface curve on the same
// surface that keeps the curve's parametrisation (a Bezier curve gives a
// spline curve). `part` is null when the range is the curve's whole range
// (within the parameter tolerance). Failure for an empty range, one that
// leaves the curve's range, or a curve without definition.
KOR_TOPOLOGY_API KorResult KorBrSurfaceCurve_ExtractCurveRange(const KorBrSurfaceCurve* curve, const KorInterval& range,
                                                               KorBrSurfaceCurve*& part);

// A space curve (a cubic spline, owned by the caller, same parametrisation)
// that approximates S(c(t)) over the range within the tolerance: piecewise
// cubic Hermite interpolation of positions and derivatives, bisected until
// the deviation measured at sample points stays within the tolerance (C1 at
// inner breakpoints, C0 where the surface curve has a kink). `deviation`
// receives the largest measured deviation. Failure for a curve without
// surface, an empty range or a tolerance that is not positive.
KOR_TOPOLOGY_API KorResult KorBrSurfaceCurve_Get3dCurve(const KorBrSurfaceCurve* curve, const KorInterval& range,
                                                        double tolerance, KorCgCurve*& result,
                                                        double* deviation = nullptr);

// Digitises the directed edge over its interval into n points (t, u, v) in
// the order of increasing t, so that the chords in space stay within the
// tolerance of S(c(t)) (checked at three points per chord). `tuv` is a new
// array of 3 n doubles that the caller releases with delete[]. Failure (n 0,
// tuv null) without a surface curve or surface, or for a tolerance that is
// not positive.
KOR_TOPOLOGY_API KorResult KorBrDiredge_GetTolDig(const KorBrDirEdge* diredge, int& n_points, double*& tuv,
                                                  double tolerance);
// Whether a digitisation is attached to the directed edge, and its tolerance.
KOR_TOPOLOGY_API bool KorBrDiredge_HasTolDig(const KorBrDirEdge* diredge, double& tolerance);
// Attaches a digitisation (n triples (t, u, v), t increasing) made elsewhere,
// replacing an attached one. Null for a null directed edge, fewer than two
// points, non-finite values, t not increasing or a negative tolerance.
KOR_TOPOLOGY_API const KorBrTolDig* KorBrDiredge_AttachExternalTolDig(KorBrDirEdge* diredge, double tolerance,
                                                                      int n_points, const double* tuv);
KOR_TOPOLOGY_API const KorBrTolDig* KorBrDiredge_AttachExternalTolDig(KorBrDirEdge* diredge, double tolerance,
                                                                      const KorArray<double>& tuv);

}  // namespace KorBrUtils

// Natural edge k of the surface's uv box as a new straight surface curve
// (owned by the caller, referring to the surface, natural-boundary flag set):
// k = 0 the v-min edge, 1 the u-max edge, 2 the v-max edge, 3 the u-min edge.
// Every edge runs with its increasing surface parameter (u along the v-min
// and v-max edges, v along the others) over that parameter's range, so that
// its uv point at t is (t, vmin), (umax, t), (t, vmax) or (umin, t). Null for
// a null or invalid surface, an empty or unbounded uv box, or k outside 0..3.
KOR_TOPOLOGY_API KorBrSurfaceCurve* surface_edge_curve(const KorCgSurface* surface, int k);
