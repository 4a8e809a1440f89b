// BLXCLAKorShadowBorder: the shadow-border operator plug-in. It traces, on
// the shells and meshes of the input bodies, the curves where the surfaces
// turn away from each view direction (silhouettes; with a draft angle the
// draft lines), chains them into oriented wires and hands them back as one
// result body, with the deviation that approximation introduced per body.
//
// Run: PreRun; output, component and input checks (3, 4, Check()); all
// bodies to kernel containers at once (2 when they cannot be converted or
// give none); per body, while the state is 0: a null container 6; its
// entities listed (a body without entities is skipped and gets no deviation
// entry); the trace entities prepared and the border wires computed
// (BLXShadowBorderComputation.h; a failure gives 6); the body deviation (the
// largest positive value, its position, else 0.0 and the previous position)
// appended; the result-quality check (21 to 31). At state 0 the wires go to
// the result container (6 when one cannot be added), then cell
// restructuring (6), the result body (6; no wire at all gives no body and
// state 0) and the deviation outputs. Any other state deletes the wires not
// handed on; the deviation outputs then keep their values.
#pragma once

#include "BLXCLAShadowBorder.h"
#include "BLXOperatorPlugin.h"
#include "BLXPluginModule.h"
#include "BLXShadowBorderParameters.h"

class BLXCLAKorShadowBorder : public BLXOperatorPlugin<BLXCLAShadowBorder, BLXShadowBorderParameters> {
  BLX_PLUGIN_DECLARE(BLXCLAKorShadowBorder)
 public:
  BLXCLAKorShadowBorder();
  ~BLXCLAKorShadowBorder() override;

  int Run() override;

  // True when the own component is missing or of another class, else its
  // HeadBehaviour flag (true only for stored version 6 and new models).
  virtual bool IsHeadBehaviourActive() const;

 protected:
  HRESULT AttachOperatorComponentParameters() override;

 private:
  int TraceBodies();
};
