// What the parts of the curve half of the topology manager share (the curve
// mesh, matching and connection, adjustment, fixing and rigid components):
// the source name and fixed report positions of their reports, and small
// helpers on curve ends, their jets and key points. Private to
// engine/topology.
#pragma once

#include <cmath>

#include "KorAssert.h"
#include "KorBrCurveUpdate.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgCurve.h"
#include "KorCgJets.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorDMObject.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjust.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDMTopoInternal.h"
#include "KorDMTopoParams.h"
#include "KorDMUtils.h"
#include "KorGtCurveContinuity.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

using namespace kor_topo_detail;

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtCrvAddNoEdge = 120;
constexpr int kAtCrvAttribRefused = 126;
constexpr int kAtInitNullObject = 160;
constexpr int kAtInitNullVertex = 163;
constexpr int kAtInitBadEnd = 181;
constexpr int kAtCrvRemoveNoAdjuster = 210;
constexpr int kAtRemoveNoAttrib = 214;
constexpr int kAtRemoveNotOnEdge = 219;
constexpr int kAtRemoveNotInRecord = 236;
constexpr int kAtRemoveNoOther = 241;
constexpr int kAtFindNoAdjuster = 262;
constexpr int kAtCopyTargetSet = 280;
constexpr int kAtCloseBadEnd = 331;
constexpr int kAtSortOtherKind = 372;
constexpr int kAtMatchNotCurve = 461;
constexpr int kAtMatchBadEnd = 470;
constexpr int kAtConnectOtherPartner = 512;
constexpr int kAtConnectNoAdjuster = 521;
constexpr int kAtConnectSameEnd = 530;
constexpr int kAtConnectAllOne = 536;
constexpr int kAtConnectPartnerJoined = 544;
constexpr int kAtConnectEvaluate = 571;
constexpr int kAtConnectNoAxis = 583;
constexpr int kAtConnectObjectsGiven = 598;
constexpr int kAtPlaneNoAdjuster = 620;
constexpr int kAtPlaneNoOtherEdge = 633;
constexpr int kAtPlaneNotFirst = 641;
constexpr int kAtPlaneNoEnd = 660;
constexpr int kAtDisconnectVertices = 671;
constexpr int kAtDisconnectAdjuster = 690;
constexpr int kAtConnectAllNeighbors = 712;
constexpr int kAtConnectAllFailed = 719;
constexpr int kAtPrepareTwice = 742;
constexpr int kAtPrepareNoAdjuster = 745;
constexpr int kAtPrepareNoRule = 771;
constexpr int kAtPrepareNeighbourInE = 790;
constexpr int kAtVertexNotActive = 812;
constexpr int kAtVertexTwoPlanes = 827;
constexpr int kAtVertexPosition = 850;
constexpr int kAtVertexZeroTangent = 866;
constexpr int kAtVertexTangent = 889;
constexpr int kAtVertexScrew = 894;
constexpr int kAtVertexCurvature = 915;
constexpr int kAtVertexTorsion = 936;
constexpr int kAtLegsNullCurve = 960;
constexpr int kAtLegsOtherKind = 972;
constexpr int kAtFixNoAdjuster = 1010;
constexpr int kAtCrvFixNoEdge = 1012;
constexpr int kAtFixNoVertex = 1021;
constexpr int kAtModifiedNoAdjuster = 1040;
constexpr int kAtModifiedNotInRecord = 1049;
constexpr int kAtFixAllNotInRecord = 1077;

constexpr const char* kTopoCrvSource = "kordmtopocrv";

inline void crv_report(int at) {
  qrt_soft_assertion(kTopoCrvSource, at);
}

// Hands a new attribute to an element; a refused one is reported and freed.
inline bool crv_set_attrib(KorScElement* element, KorScAttrib* attribute) {
  if (element && element->set_attribute(attribute)) return true;
  crv_report(kAtCrvAttribRefused);
  delete attribute;
  return false;
}

inline bool crv_finite(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

inline Kor3dVector crv_unit_or(const Kor3dVector& v, const Kor3dVector& fallback) {
  Kor3dVector u = v;
  return u.normalize() && crv_finite(u) ? u : fallback;
}

// A record side's parameter. A curve's end is read where the curve ends now: the record's parameter may predate
// a change of the curve's range (a split edge keeps the part up to the cut).
inline double crv_side_param(const KorCgEntity* entity, const KorDMPar* par, KorDM::CrvParInfo end) {
  if (const auto* curve = dynamic_cast<const KorCgCurve*>(entity); curve && (end == 2 || end == 3))
    return end == 2 ? curve->start_param() : curve->end_param();
  return par_value(par);
}

// The jet of a curve-like entity at a record side's parameter.
inline void crv_side_jet(const KorCgEntity* entity, const KorDMPar* par, KorDM::CrvParInfo end, KorDMJet& jet) {
  const KorEvalLimit limit = end == 2 ? KorEvalFromRight : KorEvalFromLeft;
  compute_jet(entity, crv_side_param(entity, par, end), limit, jet);
}

// Point P - ((P - O) . z) z of the plane through O across the unit z.
inline Kor3dPoint crv_plane_projection(const Kor3dPoint& p, const Kor3dCoordSys& frame) {
  const Kor3dVector z = crv_unit_or(frame.z_axis(), Kor3dVector(0, 0, 1));
  return p + (-((p - frame.origin()) % z)) * z;
}

inline Kor3dVector crv_frame_normal(const KorCgEntity* entity) {
  const auto* cs = dynamic_cast<const KorDMCoordSys*>(entity);
  return cs ? crv_unit_or(cs->get_coord_sys().z_axis(), Kor3dVector(0, 0, 1)) : Kor3dVector(0, 0, 1);
}

// Number of control points (curves, surface curves) or points (polygons); -1 for other kinds.
inline int crv_point_count(const KorCgEntity* entity) {
  if (const auto* sc = KorBrSurfaceCurve::cast(entity)) return static_cast<int>(sc->n_control_points());
  if (const auto* c = dynamic_cast<const KorCgControlPointCurve*>(entity))
    return static_cast<int>(c->n_control_points());
  if (const auto* p = dynamic_cast<const KorCgPolygon*>(entity)) return static_cast<int>(p->n_points());
  return -1;
}

inline Kor3dPoint crv_key_point(const KorCgEntity* entity, int index) {
  if (dynamic_cast<const KorCgPolygon*>(entity)) return KorDMPolygonKP(index).geometry(*entity);
  return KorDMCurveKP(index).geometry(*entity);
}

inline bool crv_set_key_point(KorCgEntity* entity, int index, const Kor3dPoint& point) {
  if (dynamic_cast<KorCgPolygon*>(entity)) return KorDMPolygonKP(index).set_geometry(*entity, point);
  return KorDMCurveKP(index).set_geometry(*entity, point);
}

inline void crv_enter(KorScHashMap<KorDMObject*, int>& set, KorDMObject* object) {
  if (object && !set.contains(object)) set.enter(object, 0);
}

// One derivative order of a joint by its lead. Mode 1: both sides move toward
// each other (side 1 by half the rest over `scale`, side 2 by half the rest,
// the rest being side 2 minus `goal`), nothing when the speed ratio k is below
// 0.001; mode 2: side 2 takes `sign` times side 1; mode 3: side 1 takes `sign`
// times side 2. `level` is the target count the sides get. False for another mode.
inline bool crv_meet_order(int mode, double k, double scale, const Kor3dVector& goal, double sign, Kor3dVector& d1,
                           Kor3dVector& d2, int level, KorDMCrvContWorkData& w) {
  switch (mode) {
    case 1:
      if (std::fabs(k) >= 0.001) {
        const Kor3dVector rest = d2 - goal;
        d1 = d1 + (0.5 / scale) * rest;
        d2 = d2 - 0.5 * rest;
        w.n_jet1 = w.n_jet2 = level;
      }
      return true;
    case 2:
      d2 = sign * d1;
      w.n_jet2 = level;
      return true;
    case 3:
      d1 = sign * d2;
      w.n_jet1 = level;
      return true;
    default:
      return false;
  }
}

}  // namespace
