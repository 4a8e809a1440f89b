// What the connecting of surfaces and the surface step of adjust share: the
// source name and fixed report positions of their reports, and the tests of
// an outer edge that imposes nothing on its side. Private to engine/topology.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <typeinfo>
#include <vector>

#include "Kor3dResObj.h"
#include "KorAssert.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrFactory.h"
#include "KorBrLoop.h"
#include "KorBrShell.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgJets.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorDMObject.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjust.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDMTopoAttribs.h"
#include "KorDMTopoInternal.h"
#include "KorDMTopoParams.h"
#include "KorHashMap.h"
#include "KorSbQrtBSpline.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtSingleNoSamples = 1295;
constexpr int kAtSingleBoundaryWithOther = 1305;
constexpr int kAtSinglePlaneOnInner = 1315;
constexpr int kAtSingleOtherKind = 1324;
constexpr int kAtSingleFreeOnInner = 1327;
constexpr int kAtSingleNoEdge = 1332;
constexpr int kAtSingleSharedNoRecord = 1375;
constexpr int kAtSingleOtherNotOnEdge = 1492;
constexpr int kAtPlaneSlotTaken = 1551;
constexpr int kAtPlaneListNotEmpty = 1627;
constexpr int kAtAllDissolveFailed = 1065;
constexpr int kAtAllStitchFailed = 1100;
constexpr int kAtAllEdgeUsedMore = 1171;
constexpr int kAtAllConnectFailed = 1226;
constexpr int kAtAllMatchingFailed = 1228;
constexpr int kAtAllNotStitched = 1238;
constexpr int kAtPassSurfacesHeld = 3410;
constexpr int kAtPassReverted = 3411;
constexpr int kAtPassCornersOff = 3415;
// A pass that leaves no edge worse but some edge still off the levels its
// record asks for (the level reached is `compute_matching`'s answer).
constexpr int kAtPassLevelsShort = 3416;
constexpr int kAtFixNoFace = 3401;
constexpr int kAtFixFaceCount = 3405;
constexpr int kAtFixEdgeNoRecord = 3402;
constexpr int kAtFixNoEdge = 3403;
constexpr int kAtFixOtherObject = 3404;
constexpr int kAtPickedNoFace = 5945;
constexpr int kAtPickedNoEdge = 5946;
constexpr int kAtPickedEdgeNumberZero = 5947;
constexpr int kAtPickedNoRecord = 6069;
constexpr int kAtPickedFromOutside = 6128;
constexpr int kAtPickedFromCorner = 6137;
constexpr int kAtPickedToOutside = 6171;
constexpr int kAtPickedToCorner = 6188;
constexpr int kAtPickedRangeCollapses = 6203;
constexpr int kAtPickedSameVertex = 6205;
constexpr int kAtPickedNoPieceEdge = 6213;

constexpr const char* kSrfConnectSource = "kordmtoposrf";

// An active outer edge (no second object) whose levels are all "not
// required" and whose side fixes no order: its edge step raises no level of
// the side, so the side's stripe takes rows from it only for another edge.
inline bool srf_edge_imposes_nothing(KorScEdge* edge, bool second_slot) {
  const KorDMSrfCont* r = kor_topo_detail::srf_edge_record(edge);
  if (!r || r->object2 || !r->object1 || r->data.samples.empty()) return false;
  const std::size_t slot = second_slot ? 1 : 0;
  if (slot >= r->mod_info.size() || !r->mod_info[slot].active) return false;
  const KorDMContInfo& c = r->cont_info;
  if (c.pos_info != 1 || c.tan_info != 1 || c.cur_info != 1 || c.tor_info != 1) return false;
  for (std::size_t k = 0; k < c.fixed1.size(); ++k)
    if (c.fixed1[k]) return false;
  return true;
}

// Whether another edge of the pass on the same side stripe as the outer
// edge's side raised rows there (the stripe then reads this edge's rows too).
inline bool srf_stripe_takes_rows(KorScEdge* edge, const KorDMTopoAdjustInfo& info) {
  const KorDMSrfCont* r = kor_topo_detail::srf_edge_record(edge);
  if (!r) return true;
  for (const auto& entry : info.srf_edges) {
    if (entry.first == edge) continue;
    const KorDMSrfCont* q = kor_topo_detail::srf_edge_record(entry.first);
    if (!q) continue;
    if (q->object1 == r->object1 && q->srf_edge_info1 == r->srf_edge_info1 && q->edge_object1 == r->edge_object1 &&
        q->work_data.level_done1 > 0)
      return true;
    if (q->object2 == r->object1 && q->srf_edge_info2 == r->srf_edge_info1 && q->edge_object2 == r->edge_object1 &&
        q->work_data.level_done2 > 0)
      return true;
  }
  return false;
}
}  // namespace
