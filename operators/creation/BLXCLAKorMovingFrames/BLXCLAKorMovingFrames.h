// BLXCLAKorMovingFrames: the moving-frames operator plug-in. It builds a
// moving-frame body along the spine through the kernel operator
// KorBtMovingFrame (KorBtMovingFrameBody.h describes the body).
//
// Run: model cleared, PreRun; early states without PostRun: an output present
// 3, own parameters missing or of another class 4, then Check() of the
// input/output class. The spine to a container (missing or empty: 2), then
// plane (planes handed out as planes), second curve, alignment surfaces and
// direction (turned into a plane by its direction), coupling vertices when
// coupling is enabled (a conversion that fails is only reported); frame type
// 2 without a second curve 2; a new separator; parameters missing or journal
// type 0 give 4 over every earlier state. The kernel with its settings; a
// failed run is classified and numbered (0 or below 5, 100..103 26..29,
// others 31). Only a kernel that was built is read for result and temporary
// objects; on success the result body (6 when there is none).
#pragma once

#include "BLXCLAMovingFrames.h"
#include "BLXMovingFramesParameters.h"
#include "BLXOperatorPlugin.h"
#include "BLXPluginModule.h"

class BLXCLAKorMovingFrames : public BLXOperatorPlugin<BLXCLAMovingFrames, BLXMovingFramesParameters> {
  BLX_PLUGIN_DECLARE(BLXCLAKorMovingFrames)
 public:
  BLXCLAKorMovingFrames();
  ~BLXCLAKorMovingFrames() override;

  int Run() override;

 protected:
  HRESULT AttachOperatorComponentParameters() override;
};
