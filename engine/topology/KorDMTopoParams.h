// Curve-end and edge parameter helpers of the topology: which end of a curve
// a parameter belongs to, setting a curve end's derivatives from a jet, the
// curves of a surface's edges, the parameter along an edge of a uv point and
// back, the snapped range test of a uv point and the coefficient indices
// acting at a parameter; with the marker text and match level of a record.
#pragma once

#include <cstdint>

#include "BLXbasicsExport.h"
#include "KorArray.h"
#include "KorDM.h"
#include "KorDMTopoDiffGeom.h"
#include "KorString.h"
#include "KorUVPar.h"

class KorCgCurve;
class KorCgEntity;
class KorCgSurface;
class KorDMCont;
class KorDMContInfo;
class KorDMObject;
class KorSbQrtBSpline;
class KorScVertex;

// Appends the marker letters of a record's levels and side-1 flags to
// `text`; the tangent letters of levels 5 and 6 depend on whether one of the
// record's objects is curve-like.
BLX_BASICS_API void KorDMTopoGetContMarker(const KorDMCont& record, KorString& text);
// The match level (0..4) of a record's levels and side-1 flags.
BLX_BASICS_API int KorDMTopoGetMatchLevel(const KorDMContInfo& info);

// Gives the curve's end (2 start, 3 end) the jet up to level - 1 derivatives
// (level 1 position .. 4 torsion), keeping `other_level` at the opposite end.
// Level 0 changes nothing (true). A level outside 0..4 is reported and
// clamped. False for an end other than 2 and 3, an entity that is neither
// curve nor polygon, or an alignment that failed (curve unchanged).
BLX_BASICS_API bool KorDMTopoSetCrvDerivative(KorCgEntity* entity, KorDM::CrvParInfo end, int level, int other_level,
                                              const KorDMJet& jet);
// 2 when t is strictly nearer the start than the end of a curve (polygon: t
// exactly 0), else 3; other objects: reported, 0.
BLX_BASICS_API KorDM::CrvParInfo KorDMTopoGetCrvParInfo(KorDMObject* object, double t);
BLX_BASICS_API double KorDMTopoUVDistance(const KorUVPar& a, const KorUVPar& b);
// The iso-curve of edge 1..4 (new, the caller's); other edges: reported, null.
BLX_BASICS_API KorCgCurve* KorDMTopoGetEdgeCurve(const KorCgSurface& surface, KorDM::SrfEdgeInfo edge);
// The edge parameter of a uv point: u on edges 1 and 3, v on 2 and 4, the
// boundary curve's parameter on edge 5; otherwise reported, 0.
BLX_BASICS_API double KorDMTopoFindPar(const KorUVPar& uv, KorDM::SrfEdgeInfo edge, const KorDMObject* edge_object);
// The edge parameters of two uv points (seam-aware on a closed boundary
// curve); failures reported, outputs unchanged.
BLX_BASICS_API void KorDMTopoFindParRange(const KorUVPar& a, const KorUVPar& b, KorDM::SrfEdgeInfo edge,
                                          const KorDMObject* edge_object, double& ta, double& tb);
// The object's uv point at a surface-mesh vertex: the first corner entry of
// the object (entries that are null or have no parameter are skipped). A
// null vertex, one without corner or no entry: reported, (0, 0).
BLX_BASICS_API KorUVPar KorDMTopoGetUVPar(const KorDMObject* object, KorScVertex* vertex);
// The uv point at edge parameter t; neutral (t, t) on failure.
BLX_BASICS_API KorUVPar KorDMTopoEvalUVPar(double t, const KorDMObject* surface_object, KorDM::SrfEdgeInfo edge,
                                           const KorDMObject* edge_object);
// Cuts (or extends) the curve to [min(a, b), max(a, b)], running from a to b;
// a Bezier curve is replaced by a one-segment spline curve (old one deleted).
BLX_BASICS_API void KorDMTopoGetCurvePart(KorCgCurve*& curve, double a, double b);
// A new curve (the caller's) joining copies of the curves in order, each
// reversed first when its flag is set and raised to the largest degree; the
// joints keep position continuity at the midpoint of the two ends. params
// gets the n + 1 joint parameters. Null for no curves (params untouched) or
// a curve without control points (reported).
BLX_BASICS_API KorCgCurve* KorDMTopoGetCurveFromCurves(const KorArray<KorCgCurve*>& curves,
                                                       const KorArray<bool>& reversed, KorArray<double>& params);
// Whether uv lies in the surface's range; with a flag, points outside by at
// most 1e-12 snap onto the range (flag set, snapped point written).
BLX_BASICS_API bool inside_parameter_range(const KorCgEntity* entity, const KorUVPar& uv, bool* snapped,
                                           KorUVPar* snapped_uv);
// First and last coefficient index acting at x (widened at breakpoints).
BLX_BASICS_API void get_index_range(const KorSbQrtBSpline& basis, double x, bool widen, std::uint64_t& first,
                                    std::uint64_t& last);
