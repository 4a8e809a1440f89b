// BLXCLAKorGlobalSurfaceOffset: the global surface-offset operator plug-in.
// Every shell of every body of the surface list is offset by one distance
// with the kernel's step-wise shell offset (optionally with side faces, the
// side chosen per body by the direction list); the offset shells of all
// bodies form the result body. Per shell it reports the largest deviation
// and where, and the largest edge gap and normal angle and where.
//
// Run: PreRun; output, component and input checks (3, 4, Check()); the
// surface list to containers (2, whatever came before); a new separator of
// the recorder; the shell loop (a null container 6; per shell the kernel
// run, 6 on any failure, 21 to 31 from the quality check); the collected
// shells into the result container (6), cell restructuring (6), the result
// body (6) and the outputs; PostRun and SetState on every path.
//
// Ownership on every path: the output lists made for a run are handed to the
// input/output class only by a successful run and freed otherwise; offset
// shells that do not reach the result container (a later shell failed, a
// null entry, a refused member) are released.
#pragma once

#include <memory>
#include <vector>

#include "BLXCLAGlobalSurfaceOffset.h"
#include "BLXGlobalSurfaceOffsetParameters.h"
#include "BLXIGlobalSurfaceOffsetOperator.h"
#include "BLXOperatorPlugin.h"
#include "BLXPluginModule.h"

class KorBrShell;

class BLXCLAKorGlobalSurfaceOffset
    : public BLXOperatorPlugin<BLXCLAGlobalSurfaceOffset, BLXGlobalSurfaceOffsetParameters> {
  BLX_PLUGIN_DECLARE(BLXCLAKorGlobalSurfaceOffset)
 public:
  BLXCLAKorGlobalSurfaceOffset();
  ~BLXCLAKorGlobalSurfaceOffset() override;

  int Run() override;

 protected:
  HRESULT AttachOperatorComponentParameters() override;

 private:
  struct RunLists;
  // The offset of one shell into the run's collection and lists; the state.
  int OffsetShell(KorBrShell* shell, bool flip, RunLists& lists);
};
