// BLXCLAKorFill: the fill operator plug-in. It closes a boundary of curves
// with one surface on the projection base (and, fill type 1, drawn toward a
// reference) or several surfaces around a star (fill type 2) through the
// kernel operator KorFill, and reports the star data, the continuity state
// reached at each boundary curve and the point and angle deviations.
//
// Run: model cleared, fill type read, PreRun; own parameters of another class
// 4, then an output present 3, then no factory 2 (the later rule wins); with
// no early state the inputs to containers (a conversion that fails is only
// reported), 2 for a missing or empty curve container; a new separator; an
// unusable stored version (journal type 0) 4 over 2 and 3. The kernel with its
// settings; a failed run is classified and numbered (0 or below 5, 100 21,
// 101 22, 102 23, 103..108 24..29, others 33); the continuity states taken in
// every case; a selection that is not acceptable 2; on success the
// result-quality code, the star data and deviations, cell restructuring and
// the result body (6). The outputs are written on every path: an early state
// leaves empty star lists, scaling factor 1.0, empty continuity states and
// deviations -1.0; a kernel run that ends with a state leaves empty star
// lists, the kernel's continuity states, deviations -1.0 and, as scaling
// factor, the input value for fill type 2 and 1.0 otherwise.
#pragma once

#include "BLXCLAFill.h"
#include "BLXFillParameters.h"
#include "BLXOperatorPlugin.h"
#include "BLXPluginModule.h"

class BLXCLAKorFill : public BLXOperatorPlugin<BLXCLAFill, BLXFillParameters> {
  BLX_PLUGIN_DECLARE(BLXCLAKorFill)
 public:
  BLXCLAKorFill();
  ~BLXCLAKorFill() override;

  int Run() override;

  // The state of a failed kernel run with this error number.
  static int StateOfKernelError(int number);

 protected:
  HRESULT AttachOperatorComponentParameters() override;
};
