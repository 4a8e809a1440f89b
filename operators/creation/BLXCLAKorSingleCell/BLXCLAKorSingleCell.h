// BLXCLAKorSingleCell: the single-cell operator plug-in. It replaces a
// support of one or more faces by one cell through the kernel operator
// KorBtSingleCell and reports the deviations from the support and along the
// boundary.
//
// Run: model cleared, PreRun; factory (2), output (3) and input (Check())
// checks; support and reference to containers (2 when the support is missing
// or empty, or a reference is asked for and missing or empty); the kernel
// operator with its settings (a continuity other than 0 and 1: soft
// assertion, 1) under a BLXSingleCellJournal; a kernel failure 5, a selection
// that is not acceptable 2 (whatever came before), else the result-quality
// code; the deviations written in every case; cell restructuring and the
// result body (6). PostRun and SetState.
#pragma once

#include "BLXCLASingleCell.h"
#include "BLXOperatorPlugin.h"
#include "BLXPluginModule.h"
#include "BLXSingleCellParameters.h"

class BLXCLAKorSingleCell : public BLXOperatorPlugin<BLXCLASingleCell, BLXSingleCellParameters> {
  BLX_PLUGIN_DECLARE(BLXCLAKorSingleCell)
 public:
  BLXCLAKorSingleCell();
  ~BLXCLAKorSingleCell() override;

  int Run() override;

 protected:
  HRESULT AttachOperatorComponentParameters() override;

 private:
  int MakeCell();
};
