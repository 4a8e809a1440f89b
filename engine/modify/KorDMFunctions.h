// First cut of a modelling function the session builds by id: patch
// generation, an undo-versioned KorDMFunc whose steps refuse (init answers
// false) until it is built in full. Quick surfacing has its own header
// (KorDMFuncQuickSurfacing.h in engine/quicksurfacing). The move (KorDMFuncMove.h),
// global-modification (KorDMFuncGlobMod.h), crowning (KorDMFuncCrowning.h),
// smoothing (KorDMFuncSmooth.h) and scan (KorDMFuncScan.h) functions have
// their own headers, and so has the curve generation
// (KorDMFuncCurveGenerate.h in engine/generation).
#pragma once

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorDM.h"
#include "KorDMFunc.h"
#include "KorDMFuncGlobMod.h"
#include "KorDMFuncMove.h"
#include "KorDMFuncScan.h"
#include "KorDMFuncSmooth.h"

class KorDMModify;
class KorDMObject;
class KorDMPar;

// A function whose steps refuse: init false (flags cleared), doit and exit false.
class BLX_BASICS_API KorDMFuncRefusing : public KorDMFunc {
 public:
  bool init(bool& run_global_modeller, bool& references) override {
    run_global_modeller = false;
    references = false;
    return false;
  }
  bool doit(bool) override { return false; }
  bool exit() override { return false; }
};

class BLX_BASICS_API KorDMFuncPatchGenerate : public KorDMFuncRefusing {
 public:
  KorDMFuncPatchGenerate() = default;
};
