// BLXPatchFromPatchesParameters: the patch-from-patches operator's own
// parameter component (head version 0, no behaviour settings; the adaptation
// accepts every version the registration lets through), and the operator's
// two checks of its input:
//  - BLXPatchFromPatchesNearestCorner: the 1-based index of the corner with
//    the smallest squared distance to the point (the first of equal ones), or
//    0 when that squared distance is above the threshold, or for no corner.
//    The threshold is compared with the squared distance as it is: stored
//    models replay the comparison.
//  - BLXPatchFromPatchesShellCheck: the shell passes when the model
//    inspection (resolution = G0 tolerance, G1 range from the G1 angle to pi,
//    90 points per inner edge) reports nothing, the surface-from-shell step 2
//    finds at least four surface corners under the G1 angle as bend angle,
//    and each of the four corner points finds its own surface corner within
//    extension factor x G0 tolerance. Unusable values (non-finite
//    tolerances, an extension factor of 0 or below) fail the check; a
//    failed inspection or step is reported at the given source.
#pragma once

#include "BLXPluginParameters.h"
#include "Kor3d.h"
#include "KorArray.h"

#define DRX_GUID DRX_GUID_DECLARE
#include "BLXPatchFromPatchesIdentifiers.def"
#undef DRX_GUID

class KorBrShell;

class BLXPatchFromPatchesParameters : public BLXPluginParameters<BLXNoBehaviourSettings> {
 public:
  BLXPatchFromPatchesParameters();
  ~BLXPatchFromPatchesParameters() override;
  static const Table& VersionTable();
};

int BLXPatchFromPatchesNearestCorner(const Kor3dPoint& point, const KorArray<Kor3dPoint>& corners, double threshold);

bool BLXPatchFromPatchesShellCheck(const KorBrShell* shell, const Kor3dPoint corners[4], double g0, double g1,
                                   int extension, const char* source);
