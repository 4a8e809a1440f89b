// BLXCLAKorSurfaceConversion: the surface-conversion operator plug-in. The
// shells of the prepared body are approximated under the caller's
// approximation parameters: in place, shell by shell (cell fusion type 0 and
// shell approximation enabled), or rebuilt as chessboards of approximated
// cells, the chessboard pass repeated while it keeps giving fewer single-face
// shells, and the resulting shells merged. With approximation off the body is
// copied. The largest deviation and its position are the outputs.
//
// Run: PreRun; output, component and input checks (3, 4, Check()); the body
// to a container (2); an empty container gives -1; approximation off copies
// the members (0); otherwise, in place, the container is copied into the
// result container (2) and its members are approximated there, else every
// member goes through the chessboard approximation into the result
// container; a member's failure ends the walk (21 in place, 21 to 31 from the
// quality check). A failed conversion or cell restructuring gives 6; the
// result body (6) and with it the outputs: one deviation, one position.
// PostRun and SetState on every path.
//
// Members that are no shell (wires, points, meshes) pass into the result
// unchanged in both modes. A repeated chessboard pass measures against the
// previous pass; its deviations are reported on top of the largest deviation
// of the passes before, so that the reported value bounds the distance of
// the result from the input body.
#pragma once

#include "BLXCLASurfaceConversion.h"
#include "BLXISurfaceConversionOperator.h"
#include "BLXOperatorPlugin.h"
#include "BLXPluginModule.h"
#include "BLXSurfaceConversionParameters.h"

class KorCgEntity;

class BLXCLAKorSurfaceConversion : public BLXOperatorPlugin<BLXCLASurfaceConversion, BLXSurfaceConversionParameters> {
  BLX_PLUGIN_DECLARE(BLXCLAKorSurfaceConversion)
 public:
  BLXCLAKorSurfaceConversion();
  ~BLXCLAKorSurfaceConversion() override;

  int Run() override;

 protected:
  HRESULT AttachOperatorComponentParameters() override;

 private:
  struct Largest;
  // One member of the container converted; the state. `conversion` gathers
  // the kernel results.
  int ConvertMember(KorCgEntity* member, bool inPlace, bool split, Largest& largest, KorResult& conversion);
};
