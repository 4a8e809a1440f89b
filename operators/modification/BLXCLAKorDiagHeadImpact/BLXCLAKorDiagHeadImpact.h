// BLXCLAKorDiagHeadImpact: the head-impact diagnosis plug-in. Every face of
// the body's shells is tessellated; the kernel's head-impact analysis leaves
// a curvature value on every mesh vertex (with separately and individually
// chosen faces); the meshes are the result body, the values, the vertex
// count per mesh and the number of faces that could not be tessellated the
// outputs.
//
// Run: PreRun; no body: 2 at once (no PostRun). The body to a container
// (a failure gives 5); tessellation (absolute tolerance, edge length when
// enabled and above 0, normals and uv) and the analysis (curvature radius,
// ball radius, range (-100, 100), mesh tolerance 0.1); per shell the
// inverted flag (IsShellInverted), per face its mesh or an ignored face; no
// mesh at all: 21 (classification 1); the separate and the individual
// bodies when their value lists are not empty and as long as their body
// lists (a missing flag: not inverted); the analysis (5 on failure); the
// vertex outputs (BLXDiagnosisVertexValues.h); the meshes to the result
// container at state 0 (deleted otherwise); the result body (6).
#pragma once

#include "BLXCLADiagHeadImpact.h"
#include "BLXDiagHeadImpactParameters.h"
#include "BLXOperatorPlugin.h"
#include "BLXPluginModule.h"

class BLXCLAKorDiagHeadImpact : public BLXOperatorPlugin<BLXCLADiagHeadImpact, BLXDiagHeadImpactParameters> {
  BLX_PLUGIN_DECLARE(BLXCLAKorDiagHeadImpact)
 public:
  BLXCLAKorDiagHeadImpact();
  ~BLXCLAKorDiagHeadImpact() override;

  int Run() override;

 protected:
  HRESULT AttachOperatorComponentParameters() override;
};
