// First cuts of the modelling functions the session builds by id: move,
// curve and patch generation, quick surfacing, crowning, smoothing and scan.
// Each is an undo-versioned KorDMFunc with its constructor defaults; their
// steps refuse (init answers false) until each function is built in full.
// The global-modification function is built (KorDMFuncGlobMod.h).
#pragma once

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorDM.h"
#include "KorDMFunc.h"
#include "KorDMFuncGlobMod.h"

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

class BLX_BASICS_API KorDMFuncMove : public KorDMFuncRefusing {
 public:
  KorDMFuncMove() = default;
};

class BLX_BASICS_API KorDMFuncCurveGenerate : public KorDMFuncRefusing {
 public:
  KorDMFuncCurveGenerate() = default;
};

class BLX_BASICS_API KorDMFuncPatchGenerate : public KorDMFuncRefusing {
 public:
  KorDMFuncPatchGenerate() = default;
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

class BLX_BASICS_API KorDMFuncCrowning : public KorDMFuncRefusing {
 public:
  // The modifier (may be null) becomes the attached modifier.
  explicit KorDMFuncCrowning(KorDMModify* modifier);
  KorDMModify* get_crowning_modifier() const { return crowning_modifier_; }

  // What the global modeller forwards and its crowning infos ask. Until the
  // crowning field is built the function keeps no state of its own: the
  // bookkeeping succeeds for an object and no reference position is known.
  bool add_object(KorDMObject* object, bool) { return object != nullptr; }
  bool remove_object(KorDMObject* object, bool) { return object != nullptr; }
  bool add_ref_object(KorDMObject* object) { return object != nullptr; }
  bool remove_ref_object(KorDMObject* object) { return object != nullptr; }
  bool object_is_modified(KorDMObject* object, KorDM::ModificationType) { return object != nullptr; }
  bool ref_object_is_modified(KorDMObject* object, KorDM::ModificationType) { return object != nullptr; }
  // Forgets what was derived for the object's relation.
  bool reset_object(KorDMObject* object) { return object != nullptr; }
  // The modeller rebuilt relations.
  bool recompute_relation() { return true; }
  // The crowning reference position of a foot point (its parameter on a
  // reference); false while no crowning field exists.
  bool get_ref_position(const KorDMPar*, Kor3dPoint&) const { return false; }

 private:
  KorDMModify* crowning_modifier_;
};

class BLX_BASICS_API KorDMFuncSmooth : public KorDMFuncRefusing {
 public:
  KorDMFuncSmooth() = default;
};

class BLX_BASICS_API KorDMFuncScan : public KorDMFuncRefusing {
 public:
  KorDMFuncScan() = default;
};
