// BLXCLAKorProject: the project operator plug-in. It projects points and a
// curve onto support surfaces (along the normals, a vector or a direction
// element, within an optional maximum distance) through the kernel operators
// KorBtProjectPoint and KorBtProjectCurve, points first, and returns the
// projections in one result body with the curve's deviation and the begin
// and end positions of its pieces.
//
// Run: model cleared, PreRun; output (3), component (4) and input checks
// (Check()); bodies to containers, the direction element copied and turned
// into a plane; input state 2 (no curve and no points, no support, direction
// 2 without element); the point projection (failure: 5); the curve
// projection (error 100: 21, classification 1; other failure: 5; success:
// the result-quality code). A failed point projection stays 5 whatever the
// curve projection gives. Outputs written whenever the settings were read;
// cell restructuring and the result body (6). PostRun and SetState.
#pragma once

#include "BLXCLAProject.h"
#include "BLXOperatorPlugin.h"
#include "BLXPluginModule.h"
#include "BLXProjectParameters.h"

class BLXCLAKorProject : public BLXOperatorPlugin<BLXCLAProject, BLXProjectParameters> {
  BLX_PLUGIN_DECLARE(BLXCLAKorProject)
 public:
  BLXCLAKorProject();
  ~BLXCLAKorProject() override;

  int Run() override;

 protected:
  HRESULT AttachOperatorComponentParameters() override;

 private:
  int Project();
};
