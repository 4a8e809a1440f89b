// Side transition qualities of the refit (see BLXRefitSides.h).
#include "BLXRefitSides.h"

#include "BLXMapApproximationOptions.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrLoop.h"
#include "KorBrUtils.h"
#include "KorBrVertex.h"
#include "KorBtSourceObject.h"
#include "KorCg.h"

int BLXRefitContinuityQuality(int code) {
  return BLXMapContinuityCode(code);
}

namespace {
// The index of the boundary-edge entity whose source is the edge's, else -1.
long BoundaryIndexOf(const KorBrEdge* edge, const KorArray<KorCgEntity*>& boundaryEdges) {
  // Matching goes by source object instead of by address, so an edge of a copied face still finds
  // the boundary edge entity that shares its source.
  const KorCgEntity* source = get_zpk_source_object_from_object(edge);
  for (std::size_t j = 0; j < boundaryEdges.size(); ++j)
    if (boundaryEdges[j] && get_zpk_source_object_from_object(boundaryEdges[j]) == source) return static_cast<long>(j);
  return -1;
}
}  // namespace

int BLXRefitSideTransitionQuality(const KorBrFace* face, int side, const KorArray<KorCgEntity*>& boundaryEdges,
                                  const DRXRawCollint& continuities) {
  // The range check has to come before the switch, whose default branch stands for side 3: without
  // it, side 4 would be treated as v-max.
  if (!face || !face->geometry() || side < 0 || side > 3) return KorCg::DC;
  KorInterval u, v;
  if (KorBrUtils::KorBrFace_GetUVRanges(face, u, v).failed()) return KorCg::DC;
  KorUVPar a, b;
  switch (side) {
    case 0:
      a = KorUVPar(u.start(), v.start()), b = KorUVPar(u.start(), v.end());
      break;
    case 1:
      a = KorUVPar(u.end(), v.start()), b = KorUVPar(u.end(), v.end());
      break;
    case 2:
      a = KorUVPar(u.start(), v.start()), b = KorUVPar(u.end(), v.start());
      break;
    default:
      a = KorUVPar(u.start(), v.end()), b = KorUVPar(u.end(), v.end());
      break;
  }
  // The corners are needed as points in space because the edges are compared through their
  // vertices, which carry no uv values.
  const Kor3dPoint pa = face->geometry()->position(a), pb = face->geometry()->position(b);
  const KorBrBoundary* boundary = face->boundary(0);
  const KorBrLoop* loop = boundary ? boundary->loop1() : nullptr;
  if (!loop) return KorCg::DC;
  for (std::size_t k = 0; k < loop->n_diredges(); ++k) {
    const KorBrDirEdge* d = loop->diredge(k);
    const KorBrEdge* edge = d ? d->edge() : nullptr;
    if (!edge || !edge->start_vertex() || !edge->end_vertex()) continue;
    const Kor3dPoint s = edge->start_vertex()->geometry(), e = edge->end_vertex()->geometry();
    // An edge may run either way along the side, so both pairings of the ends are tried. The curve
    // between the ends is not compared.
    if (!((s.geom_equal(pa) && e.geom_equal(pb)) || (s.geom_equal(pb) && e.geom_equal(pa)))) continue;
    const long j = BoundaryIndexOf(edge, boundaryEdges);
    // An unlisted edge between the corners does not end the walk; a later edge of the loop may
    // still match.
    if (j < 0) continue;
    // A list shorter than the boundary edges holds no code for this one.
    const int position = static_cast<int>(j) + 1;
    // For j = 1 the position is 2; with a single code in the list, 2 > 1 gives DC before Get is
    // asked for a position the list lacks.
    if (position > continuities.Size()) return KorCg::DC;
    return BLXRefitContinuityQuality(continuities.Get(position));
  }
  return KorCg::DC;
}
