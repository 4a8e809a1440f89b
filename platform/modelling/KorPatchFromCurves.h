// KorPatchFromCurves: the first-generation patch from curves: the same
// transfinite core as KorPatchFromCurves2 on one container of two to four
// boundary curves, which input_consistent sorts into a loop (each next curve
// the one whose end lies nearest the loop's open end, within the gap
// tolerance). The curves carry no supports: the transitions reach make_result
// and are kept (transitions()), while every side is built with its plain
// run-out.
//
// input_consistent(adapt, consistency_option) answers false for fewer than two
// or more than four curves, curves that do not chain within the gap, and any
// code of KorPatchFromCurves2::input_consistent (error()). The consistency
// option, the journaling method, the result option and the last flag of
// make_result are kept for tests to read.
//
// Failure switch (tests): set_next_result_failure() makes the next make_result fail.
// last_transitions() tells tests what the last make_result received.
#pragma once

#include <memory>

#include "Kor3d.h"
#include "KorBaseOperator.h"
#include "KorModellingExport.h"
#include "KorResult.h"

class KorPatchFromCurves2;

class KOR_MODELLING_API KorPatchFromCurves : public KorBaseOperator {
 public:
  enum JournalingMethod : int { JournalingStandard = 0, JournalingEdges = 1, JournalingFull = 2 };

  KorPatchFromCurves(int level, int mode, KorObjectDependency* recorder, KorBtContainer* result,
                     KorBtContainer* temporary, KorBtContainer* curves, double gap, double angle);
  ~KorPatchFromCurves() override;

  bool input_consistent(bool adapt, bool consistency_option);
  KorResult make_result(const int transitions[4], bool approximation_disabled, int alternative, int journaling_method,
                        double g0[4], double g1[4], double g2[4], double g3[4], Kor3dPoint p0[4], Kor3dPoint p1[4],
                        Kor3dPoint p2[4], Kor3dPoint p3[4], KorGt_DevType deviation_type, bool specialized,
                        bool result_option, bool last_flag);

  int error() const { return error_; }
  const int* transitions() const { return transitions_; }
  int journaling_method() const { return journaling_; }
  bool consistency_option() const { return consistency_option_; }
  bool result_option() const { return result_option_; }
  const KorCgSurface* result_surface() const;

  static void set_next_result_failure();
  // The transitions the last make_result of any operator in the process received (tests).
  static void last_transitions(int out[4]);

 private:
  KorBtContainer* curves_;
  double gap_;
  double angle_;
  int error_ = 0;
  bool consistent_ = false;
  bool adapt_ = false;
  int transitions_[4] = {0, 0, 0, 0};
  int journaling_ = 0;
  bool consistency_option_ = false;
  bool result_option_ = false;
  KorBtContainer* sorted_[4] = {nullptr, nullptr, nullptr, nullptr};  // owned
  std::unique_ptr<KorPatchFromCurves2> core_;
};
