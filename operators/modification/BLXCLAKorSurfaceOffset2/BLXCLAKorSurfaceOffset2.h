// BLXCLAKorSurfaceOffset2: the surface-offset operator plug-in. It offsets the
// one face of the input body's shell, with one constant distance or four
// corner distances placed by two boundary wires, and hands back a copy of the
// shell whose face carries the offset surface, with the deviation of that
// surface from the exact offset and where it occurs.
//
// Run: PreRun; output, component and input checks (3, 4, Check()); the body
// to a kernel container (2), for a variable offset also the two boundary
// bodies (2); the first shell of the container with exactly one face (2); for
// a variable offset the first wire of each boundary container (2); the copy
// of the shell (second dependency option = CopyDependencyOption of the own
// component; 6); the kernel offset (6); the offset surface on the copy's face
// (6); the deviation outputs; the result-quality check (21 to 31); the copy to
// the result container (6), cell restructuring (6), the result body (6);
// PostRun and SetState on every path. The input steps and the end of the run
// are the plug-in frame's (BLXOperatorPlugin); this class adds the offset.
//
// A corner mapping that does not give the four corner slots 0 to 3 each once
// counts as failed (state 6): its indices would place the distances outside
// the four corners.
#pragma once

#include "BLXCLASurfaceOffset2.h"
#include "BLXOperatorPlugin.h"
#include "BLXPluginModule.h"
#include "BLXSurfaceOffset2Parameters.h"
#include "DRXUnicodeString.h"
#include "Kor3dPoint.h"

class KorBrShell;
class KorBrWire;
class KorCgSurface;

class BLXCLAKorSurfaceOffset2 : public BLXOperatorPlugin<BLXCLASurfaceOffset2, BLXSurfaceOffset2Parameters> {
  BLX_PLUGIN_DECLARE(BLXCLAKorSurfaceOffset2)
 public:
  BLXCLAKorSurfaceOffset2();
  ~BLXCLAKorSurfaceOffset2() override;

  int Run() override;

 protected:
  HRESULT AttachOperatorComponentParameters() override;

 private:
  // The run after the early checks; returns the state.
  int OffsetShell();

  // The kernel call of a constant offset: true when an offset surface was
  // made (owned by the caller from then on).
  bool OffsetFaceConstant(const KorBrShell* shell, double distance, bool invert,
                          const BLXApproximationParameters& approximation, KorCgSurface*& surface, Kor3dPoint& point,
                          Kor3dPoint& position, double& deviation);
  // The kernel call of a variable offset.
  bool OffsetFaceVariable(const KorBrShell* shell, const KorBrWire* uWire, const KorBrWire* vWire, double distance1,
                          bool invert1, double distance2, bool invert2, double distance3, bool invert3,
                          double distance4, bool invert4, bool useBasicSurface,
                          const BLXApproximationParameters& approximation, KorCgSurface*& surface, Kor3dPoint& point,
                          Kor3dPoint& position, double& deviation);

  // Why the last kernel call made no surface, for the state's message.
  DRXUnicodeString offsetRefusal_;
};
