// What the parts of the segmentation function (the parameters of a request,
// the function's setup and run, the changes of the geometry) share: the source
// name and fixed report positions of their reports, and small helpers on
// pieces of curves and surfaces.
#pragma once

#include "KorDMFuncSegment.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <utility>

#include "KelCg.h"
#include "KelCgDist.h"
#include "Kor3dResObj.h"
#include "KorAssert.h"
#include "KorBrCurveUpdate.h"
#include "KorBrFace.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrUtils.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMApprox.h"
#include "KorDMFaceFactory.h"
#include "KorDMGeometry.h"
#include "KorDMGeometryFaceFactory.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMPick.h"
#include "KorDMRef.h"
#include "KorDMTopoUtils.h"
#include "KorDMUtils.h"
#include "KorSbQrt1Spline.h"
#include "KorSbQrt2Spline.h"
#include "KorStPointFilterOperator.h"

namespace {

constexpr const char* kSegmentSource = "kordmfuncsegment";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtSegmentBadObject = 1550;
constexpr int kAtSegmentBadRequest = 1551;
constexpr int kAtSegmentTooMany = 1552;
constexpr int kAtSegmentCurveCount = 1773;
constexpr int kAtSegmentRemoveSpline = 1815;
constexpr int kAtSegmentRemoveSrfCurve = 1857;
constexpr int kAtSegmentRemovePolygon = 1900;
constexpr int kAtSegmentRemoveOther = 1903;
constexpr int kAtSegmentSurfaceAxis = 2178;
constexpr int kAtSegmentSurfaceCount = 2181;
constexpr int kAtSegmentSurfaceRemoveCount = 2237;
constexpr int kAtSegmentSurfaceOther = 2240;

// Points along the cut side of a re-fitted part at which its deviation is measured.
constexpr int kTrimBoundarySamples = 400;
constexpr int kAtSegmentNoSet = 256;
constexpr int kAtSegmentNoKinds = 258;
constexpr int kAtSegmentTrimNotSurface = 308;
constexpr int kAtSegmentTrimNoPolyline = 309;
constexpr int kAtSegmentTrimBadPolyline = 310;
constexpr int kAtSegmentTrimSideOff = 641;
constexpr int kAtSegmentTrimFitFailed = 703;
constexpr int kAtSegmentTrimBand = 766;
constexpr int kAtSegmentTrimOther = 877;
constexpr int kAtSegmentNotPolygon = 350;
constexpr int kAtSegmentFilterNotPolygon = 368;
constexpr int kAtSegmentFilterFailed = 953;
constexpr int kAtSegmentBadSetup = 351;
constexpr int kAtSegmentNewObjectsNoSet = 392;
constexpr int kAtSegmentAddObject = 454;
constexpr int kAtSegmentStoreObject = 457;
constexpr int kAtSegmentNothingChanged = 576;
constexpr int kAtSegmentPolygonInsertEval = 994;
constexpr int kAtSegmentPolygonTrimLow = 1033;
constexpr int kAtSegmentPolygonTrimHigh = 1042;
constexpr int kAtSegmentPolygonSplitEval = 1055;
constexpr int kAtSegmentPolygonSplitEmpty = 1109;
constexpr int kAtSegmentRemoveKnots = 1141;
constexpr int kAtSegmentInsertKnots = 1170;
constexpr int kAtSegmentSurfaceRemoveKnots = 1318;
constexpr int kAtSegmentSurfaceTrimBoth = 1346;
constexpr int kAtSegmentSurfaceSplitEmpty = 1427;
constexpr int kAtSegmentOtherGeometry = 1498;
constexpr int kAtSegmentUpdateRefused = 1502;
constexpr int kAtSegmentPieceFailed = 1503;
constexpr int kAtSegmentFaceNotSurface = 1483;
constexpr int kAtSegmentFaceNotTaken = 1489;
constexpr int kAtSegmentFaceBothDirections = 1437;
constexpr int kAtSegmentFaceRemoveDb = 405;
constexpr int kAtSegmentFaceRemoveSet = 407;
constexpr int kAtSegmentFaceReaddDb = 445;
constexpr int kAtSegmentFaceReaddSet = 449;
constexpr int kAtSegmentFaceTrimSide = 1347;
constexpr int kAtSegmentFaceTrimNothing = 1348;
constexpr int kAtSegmentEdgeConvert = 1213;
constexpr int kAtSegmentEdgeSplit = 1212;
constexpr int kAtSegmentEdgeNotTaken = 1214;

}  // namespace

namespace {

inline int segment_continuity_of(KorCg::TransitionQuality quality) {
  if (quality == KorCg::G1 || quality == KorCg::C1) return 1;
  if (quality == KorCg::G2 || quality == KorCg::C2) return 2;
  return 0;
}

inline bool segment_point_finite(const Kor3dPoint& p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

inline bool segment_points_finite(const KorArray<Kor3dPoint>& points) {
  for (std::size_t i = 0; i < points.size(); ++i)
    if (!segment_point_finite(points[i])) return false;
  return true;
}

inline void segment_sort(KorArray<double>& values) {
  for (std::size_t i = 0; i < values.size(); ++i)
    for (std::size_t j = i + 1; j < values.size(); ++j)
      if (values[j] < values[i]) std::swap(values[i], values[j]);
}

// The curve restricted to [lo, hi] in its normal form; null when it cannot be cut.
inline KorCgCurve* segment_curve_piece(const KorCgCurve* curve, double lo, double hi) {
  KorCgCurve* piece = nullptr;
  if (!(lo < hi) || KelCgCurveParamTrafo(curve, lo, hi, piece).failed() || !piece) return nullptr;
  convert_if_possible_to_bezier(piece);
  normalize_if_possible(piece);
  return piece;
}

inline KorCgSurface* segment_surface_piece(const KorCgSurface* surface, const KorUVPar& lo, const KorUVPar& hi) {
  KorCgSurface* piece = nullptr;
  if (!(lo.u() < hi.u()) || !(lo.v() < hi.v()) || KelCgSurfaceParamTrafo(surface, lo, hi, piece).failed() || !piece)
    return nullptr;
  convert_if_possible_to_bezier(piece);
  return piece;
}

// The u values of the surface parameters strictly inside the u range, and the v values inside the v range.
inline void segment_surface_values(const KorUVPar& lo, const KorUVPar& hi, const KorArray<KorDMPar*>& parameters,
                                   KorArray<double> (&values)[2]) {
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const auto* par = dynamic_cast<const KorDMSurfacePar*>(parameters[i]);
    if (!par) continue;
    const KorUVPar& uv = par->get_uv();
    if (uv.u() > lo.u() && uv.u() < hi.u()) values[0].append(uv.u());
    if (uv.v() > lo.v() && uv.v() < hi.v()) values[1].append(uv.v());
  }
}

// The one-segment Bezier form of a changed edge curve, taken only when it keeps the curve's parameter range (the
// directed edge's interval refers to it).
inline void segment_simplify_edge_curve(KorCgCurve*& curve) {
  const double start = curve->start_param();
  const double end = curve->end_param();
  KorCgCurve* probe = curve->clone();
  if (convert_if_possible_to_bezier(probe) && probe->start_param() == start && probe->end_param() == end) {
    delete curve;
    curve = probe;
  } else {
    delete probe;
  }
  normalize_if_possible(curve);
}

inline void segment_delete_entities(KorArray<KorCgEntity*>& entities) {
  for (std::size_t i = 0; i < entities.size(); ++i) delete entities[i];
  entities.clear();
}

// One piece of a split: the first becomes the result, the others join the
// created pieces. A missing piece is reported and the result dropped.
inline bool segment_keep_piece(KorCgEntity* piece, KorArray<KorCgEntity*>& created, KorCgEntity*& result) {
  if (!piece) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentPieceFailed);
    delete result;
    result = nullptr;
    return false;
  }
  if (!result)
    result = piece;
  else
    created.append(piece);
  return true;
}

}  // namespace
