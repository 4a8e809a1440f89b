// BLXCLAKorAdjust: the adjust operator plug-in. The bodies are copied into
// the result and moved by the kernel's best fit (adjust) of the location
// pairs: fitting points onto image points, with the kinds of motion allowed
// (translation, rotation, scale, each only when its flag is exactly 1) and
// compensation.
//
// Run: model cleared, PreRun; 3 output present, else Check() (2 for an image
// list shorter than the fitting list); 4 own component missing (wins); the
// location points converted (2), each pair a single vertex at a finite
// position on either side (2, no body); the bodies converted (2, also for none); each copied into the result
// (6 for a missing container or a failed copy); adjust (its answer unused);
// the result body (6); PostRun and SetState.
#pragma once

#include "BLXAdjustParameters.h"
#include "BLXCLAAdjust.h"
#include "BLXOperatorPlugin.h"
#include "BLXPluginModule.h"

class BLXCLAKorAdjust : public BLXOperatorPlugin<BLXCLAAdjust, BLXAdjustParameters> {
  BLX_PLUGIN_DECLARE(BLXCLAKorAdjust)
 public:
  BLXCLAKorAdjust();
  ~BLXCLAKorAdjust() override;

  int Run() override;

 protected:
  HRESULT AttachOperatorComponentParameters() override;
};
