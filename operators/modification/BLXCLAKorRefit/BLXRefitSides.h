// The transition quality of one side of a face for the refit: which boundary
// edge the side runs along and the continuity asked for that edge.
//
// Continuity codes map to kernel transition qualities 1 -> C0 (1),
// 2 -> C1 (3), 3 -> C2 (5), 4 -> C3 (7), any other code -> DC (0, no
// condition).
//
// Sides: 0 u-min, 1 u-max, 2 v-min, 3 v-max of the face's uv ranges
// (KorBrUtils::KorBrFace_GetUVRanges); another side gives 0. The two corner
// points of the side are evaluated on the face's surface; the edges of the
// face's first boundary loop are walked in order, and the first edge whose
// start and end vertices lie on the two corners (either order, within the
// kernel's point tolerance) and whose source object
// (get_zpk_source_object_from_object) is that of an entity of the boundary
// edges gives that entity's index j (the first such entity). The side's
// quality is the code at position j + 1 of the continuities (counted from
// 1), mapped; a list too short to hold that position gives 0 (no condition),
// as does a side without such an edge.
#pragma once

#include "DRXCollections.h"
#include "KorArray.h"

class KorBrFace;
class KorCgEntity;

int BLXRefitContinuityQuality(int code);

int BLXRefitSideTransitionQuality(const KorBrFace* face, int side, const KorArray<KorCgEntity*>& boundaryEdges,
                                  const DRXRawCollint& continuities);
