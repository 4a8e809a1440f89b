// BLXCLAKorAssembleShells: the assemble-shells operator plug-in. The shells
// of the input bodies are sewn by the kernel's shell reassembly (its faces
// themselves, so that each result face can be followed to its input); bodies
// all of whose shells are closed pass through as copies, meshes as clones.
// Outputs: the number of result shells, a foot point and a unit normal per
// shell (its centre point, KorGt_shell_center), the resolution used, the
// input spec indices (which reassembled input each face came from) and,
// after a non-manifold refusal (state 9), the midpoints of the offending
// edges and the offending vertices.
//
// States: 4 own component missing, 3 output present, 2 no factory (a later
// rule wins); 2 an input that gives no container; 9 non-manifold refused
// (kernel error 23); 5 any other kernel failure or incomplete input spec
// indices; 6 a result that cannot be stored or made into a body.
#pragma once

#include "BLXAssembleShellsParameters.h"
#include "BLXCLAAssembleShells.h"
#include "BLXOperatorPlugin.h"
#include "BLXPluginModule.h"

class BLXCLAKorAssembleShells : public BLXOperatorPlugin<BLXCLAAssembleShells, BLXAssembleShellsParameters> {
  BLX_PLUGIN_DECLARE(BLXCLAKorAssembleShells)
 public:
  static constexpr int kNonManifold = 9;

  BLXCLAKorAssembleShells();
  ~BLXCLAKorAssembleShells() override;

  int Run() override;

 protected:
  HRESULT AttachOperatorComponentParameters() override;
};
