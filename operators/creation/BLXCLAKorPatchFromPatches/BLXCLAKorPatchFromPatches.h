// BLXCLAKorPatchFromPatches: the patch-from-patches operator plug-in. It
// replaces a prepared patch shell by one surface whose corners are four given
// vertices, through the kernel's surface from a shell, after the shell check,
// and reports the deviations from the shell inside and along the boundary.
// It keeps the operator identifier of BLXCLAPatchFromPatches.
//
// Run: PreRun (the model is not cleared); an output present 3 and nothing
// converted; the five bodies to containers (2 for each that fails, the
// others still converted); the first shell of the surfaces (none: reported,
// 2); each corner the first vertex of its body (a vertex without a point:
// reported, 2; no vertex at all: 2); with the tolerance switched off the
// minimum orders raised to 4; the shell check when there is a shell (2 when
// it fails; without a shell the earlier state stays); then, from 0, every
// failure 6: surface from shell step 2, the corners by the nearest-corner
// search within 10 x G0 tolerance, step 3, the deviations written, the
// result-quality code, the surface into the result container, cell
// restructuring and the result body. PostRun and SetState.
#pragma once

#include "BLXCLAPatchFromPatches.h"
#include "BLXOperatorPlugin.h"
#include "BLXPatchFromPatchesParameters.h"
#include "BLXPluginModule.h"

class BLXCLAKorPatchFromPatches : public BLXOperatorPlugin<BLXCLAPatchFromPatches, BLXPatchFromPatchesParameters> {
  BLX_PLUGIN_DECLARE_KEEPING_BASE_ID(BLXCLAKorPatchFromPatches)
 public:
  BLXCLAKorPatchFromPatches();
  ~BLXCLAKorPatchFromPatches() override;

  int Run() override;

 protected:
  HRESULT AttachOperatorComponentParameters() override;

 private:
  int MakePatch(const KorBrShell* shell, const Kor3dPoint corners[4], double g0, double g1);
};
