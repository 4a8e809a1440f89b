// BLXCLAKorDiagFlatRegionShell: the flat-region diagnosis of a body's
// shells with a test length L and a test distance d. Every face is
// tessellated; the kernel's flat-region analysis (ball radius L / 2,
// curvature radius d, zero-curvature tolerance 1 / R with R the radius of
// the arc of chord L and height d, or 0.01 where R is not above 0) leaves a
// value on every mesh vertex; the meshes are the result body, the absolute
// values, the vertex count per mesh and the number of faces that could not
// be tessellated the outputs.
//
// Run: PreRun; no body: 1 (through PostRun); the body to a container (5 on
// failure); per face its mesh or an ignored face; no mesh: 21
// (classification 1); the analysis (5 on failure); the vertex outputs; the
// meshes to the result container at state 0 (deleted otherwise); the result
// body (6).
#pragma once

#include "BLXCLADiagFlatRegionShell.h"
#include "BLXDiagFlatRegionShellParameters.h"
#include "BLXOperatorPlugin.h"
#include "BLXPluginModule.h"

class BLXCLAKorDiagFlatRegionShell
    : public BLXOperatorPlugin<BLXCLADiagFlatRegionShell, BLXDiagFlatRegionShellParameters> {
  BLX_PLUGIN_DECLARE(BLXCLAKorDiagFlatRegionShell)
 public:
  BLXCLAKorDiagFlatRegionShell();
  ~BLXCLAKorDiagFlatRegionShell() override;

  int Run() override;

 protected:
  HRESULT AttachOperatorComponentParameters() override;
};
