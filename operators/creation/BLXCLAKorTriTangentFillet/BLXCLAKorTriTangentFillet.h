// BLXCLAKorTriTangentFillet: the tri-tangent fillet operator plug-in. It
// rounds off the limit between support 1 and support 2 with a fillet tangent
// to all three through the kernel operator KorBtFilletOperator, optionally
// trims the supports and merges them with the fillet, and reports the largest
// deviation, the deviation values and positions and the arc planes.
//
// Run: error classification 1, model cleared, PreRun; own parameters of another class 4, an
// output present 3 (wins over 4), else the code of Check(). The three body
// lists to shells (a list that cannot be converted or holds no body 2, no
// shell 6, more than one shell in a list 2); the change lists' first values
// (an empty list counts as not positive); a new separator; the kernel built
// and run only with state 0. Only when the kernel exists: the result-quality
// check, the trimmed shells counted by the adaptor, the merged shells (none,
// or a failure: 5, refined by the kernel's error condition to 21..33), the
// outputs taken; with success the merged shells into the result container,
// the cut-off pieces into the temporary container, cell restructuring, the
// result body and the outputs (6 when the body cannot be made).
#pragma once

#include "BLXCLATriTangentFillet.h"
#include "BLXOperatorPlugin.h"
#include "BLXPluginModule.h"
#include "BLXTriTangentFilletParameters.h"

class BLXCLAKorTriTangentFillet : public BLXOperatorPlugin<BLXCLATriTangentFillet, BLXTriTangentFilletParameters> {
  BLX_PLUGIN_DECLARE(BLXCLAKorTriTangentFillet)
 public:
  BLXCLAKorTriTangentFillet();
  ~BLXCLAKorTriTangentFillet() override;

  int Run() override;

 protected:
  HRESULT AttachOperatorComponentParameters() override;

 private:
  // One body list into the shell array: 0, 2 (no conversion, no body) or 6
  // (no shell).
  int CollectShells(const DRXListValBLXBody_var& bodies, KorArray<KorBrShell*>& shells);
};
