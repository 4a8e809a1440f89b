// BLXCLAKorOvercrowning: the overcrowning operator plug-in. The objects are
// copied into the result and deformed by the modelling engine's batch
// crowning (`crowning`) so that they follow the crowning vectors at the
// crowning positions relative to the reference, shaped by border value,
// transition and shape; the positions and vectors come back as the crowning
// accepted them.
//
// Run: model cleared, PreRun; 3 output present, else Check() (2 for no
// reference, unequal or non-finite positions and vectors, a non-finite border
// value or shape, a minimum order above the kernel's); 4 own component
// missing; the objects converted (2, also for none); the reference converted
// (2, the run goes on without copies), its first entity the reference; each
// object container copied into the result (dependency options true,
// CopyDependencyOption, 0, after a new separator); the crowning of the
// result's entities (5 when it fails, over any earlier state); the result
// body (6), positions and vectors written back; PostRun and SetState.
#pragma once

#include "BLXCLAOvercrowning.h"
#include "BLXOperatorPlugin.h"
#include "BLXOvercrowningParameters.h"
#include "BLXPluginModule.h"

class BLXCLAKorOvercrowning : public BLXOperatorPlugin<BLXCLAOvercrowning, BLXOvercrowningParameters> {
  BLX_PLUGIN_DECLARE(BLXCLAKorOvercrowning)
 public:
  BLXCLAKorOvercrowning();
  ~BLXCLAKorOvercrowning() override;

  int Run() override;

 protected:
  HRESULT AttachOperatorComponentParameters() override;

 private:
  // The crowning of the result container's entities: false when the entities
  // cannot be extracted or the crowning fails. The points and vectors come
  // back as the crowning left them.
  bool CrownResult(KorCgEntity* reference, KorArray<Kor3dPoint>& points, KorArray<Kor3dVector>& vectors);
};
