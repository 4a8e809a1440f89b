// BLXCLAKorIsoline: the isoline operator plug-in. It extracts isoparametric
// curves of the faces of its input bodies (by number or by relative
// distribution, optionally limited to a relative range of the other
// parameter), builds wires of them and returns the wires in one result body,
// each wire's edges and end vertices recorded as made from their face.
//
// Run: PreRun; output check (3); Check() (its code); the bodies to containers
// and their faces (entities that are no faces are skipped); per face the
// isolines by type (0: U isolines; 1: V isolines; 2 both: with distribution U
// first, by number V first; other: soft assertion, none), the wires
// (KorBr_CreateWires in list order), a separator and the dependency records;
// the result body (6 when there is none). PostRun and SetState.
#pragma once

#include "BLXCLAIsoline.h"
#include "BLXIsolineParameters.h"
#include "BLXOperatorPlugin.h"
#include "BLXPluginModule.h"

class KorBrFace;

class BLXCLAKorIsoline : public BLXOperatorPlugin<BLXCLAIsoline, BLXIsolineParameters> {
  BLX_PLUGIN_DECLARE(BLXCLAKorIsoline)
 public:
  BLXCLAKorIsoline();
  ~BLXCLAKorIsoline() override;

  int Run() override;

 protected:
  HRESULT AttachOperatorComponentParameters() override;

 private:
  void IsolinesOfFace(const KorBrFace& face);
};
