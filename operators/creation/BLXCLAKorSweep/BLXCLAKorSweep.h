// BLXCLAKorSweep: the sweep operator plug-in. It moves the profile along the
// guide, oriented by the moving-frame body and held by the constraints of the
// sweep type, or skins through two or more profiles (sweep type 0), through
// the kernel operator KorSweep, and reports the profile, guide, second-guide
// and surface deviations.
//
// Run: model cleared, PreRun; own parameters of another class 4, then an
// output present 3, then no factory 2 (the later rule wins). The inputs to
// containers one after another while the state is 0 (a conversion that fails
// is only reported), each required input missing or empty giving 2 by the
// sweep type's table; the profiles plane (planes handed out as planes) taken
// from a bare plane or a shell of one planar face, else the default plane; a
// new separator; parameters missing or kernel level 0 give 4 over every
// earlier state. The kernel with its settings; the four deviations written
// whenever it ran; a failed run is classified and numbered (0 or below 5,
// 100..104 21..25, others 26); on success the result-quality check, cell
// restructuring and the result body (6).
#pragma once

#include "BLXCLASweep.h"
#include "BLXOperatorPlugin.h"
#include "BLXPluginModule.h"
#include "BLXSweepParameters.h"

class BLXCLAKorSweep : public BLXOperatorPlugin<BLXCLASweep, BLXSweepParameters> {
  BLX_PLUGIN_DECLARE(BLXCLAKorSweep)
 public:
  BLXCLAKorSweep();
  ~BLXCLAKorSweep() override;

  int Run() override;

 protected:
  HRESULT AttachOperatorComponentParameters() override;
};
