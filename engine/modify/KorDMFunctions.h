// First cut of a modelling function the session builds by id: quick
// surfacing, an undo-versioned KorDMFunc with its constructor defaults whose
// steps refuse (init answers false) until it is built in full. The move (KorDMFuncMove.h),
// global-modification (KorDMFuncGlobMod.h), crowning (KorDMFuncCrowning.h),
// smoothing (KorDMFuncSmooth.h) and scan (KorDMFuncScan.h) functions have
// their own headers, and so have the curve and patch generation
// (KorDMFuncCurveGenerate.h, KorDMFuncPatchGenerate.h in engine/generation).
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

class BLX_BASICS_API KorDMFuncQuickSurfacing : public KorDMFuncRefusing {
 public:
  // The two angles are given in degrees and kept in radians; the mode is 2
  // with `flag`, else 1.
  KorDMFuncQuickSurfacing(double angle1, double angle2, double value, int count, bool flag);
  double get_angle1() const { return angle1_; }
  double get_angle2() const { return angle2_; }
  double get_value() const { return value_; }
  int get_count() const { return count_; }
  int get_mode() const { return mode_; }

 private:
  double angle1_;
  double angle2_;
  double value_;
  int count_;
  int mode_;
};
