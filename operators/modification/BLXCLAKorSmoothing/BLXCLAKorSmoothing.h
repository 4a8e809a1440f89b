// BLXCLAKorSmoothing: the smoothing operator plug-in. PrepareEntity keeps a
// copy of the one face or edge of the body to smooth; the run copies the
// body into the result container, fairs the prepared face's surface or edge's
// curve with the kernel smoothing operator (after bringing it to the asked
// orders) and puts the result on the face or edge of the copy.
//
// Run: PreRun; factory, output and input checks (2, 3, Check()); model
// cleared; the body converted again (2) and copied (6), these failures stored
// without PostRun; the copy's only face or edge, of the prepared kind (2,
// without PostRun); the kernel smoothing: a failure reports to the assertion
// hook and gives 5 with no result body and the deviation of the last
// successful run kept; deviation stored; the result geometry on the copy's
// face or edge (a failed replacement only reports); the result body (6);
// PostRun and SetState.
//
// Transition codes map to kernel transition qualities 0 -> DC, 1 -> C0,
// 2 -> C1, 3 -> C2, 4 -> C3; sides 0..3 (v-min, u-min, v-max, u-max) go to the
// kernel's natural boundary directions 1, 4, 3, 2, edge ends 0 and 1 to curve
// ends 1 and 2. Quality criterion 1 gives kernel measure 0 (bending), 2 gives
// 1 (change of bending), any other value 2 (both).
#pragma once

#include "BLXCLASmoothing.h"
#include "BLXOperatorPlugin.h"
#include "BLXPluginModule.h"
#include "BLXPreparedEntity.h"
#include "BLXSmoothingParameters.h"
#include "KorCgCurve.h"
#include "KorCgSurface.h"

class KorGtSmoothingOperator;

class BLXCLAKorSmoothing : public BLXOperatorPlugin<BLXCLASmoothing, BLXSmoothingParameters> {
  BLX_PLUGIN_DECLARE(BLXCLAKorSmoothing)
 public:
  BLXCLAKorSmoothing();
  ~BLXCLAKorSmoothing() override;

  int Run() override;
  int PrepareEntity() override;
  int ReleaseEntity() override;
  void GetDeviation(DRXMathPoint& position, double& value) override;

  // The kernel transition quality of a transition code (codes outside 0..4,
  // which Check refuses, give DC).
  static int TransitionQuality(int code);
  // The kernel quality measure of a quality criterion.
  static int QualityMeasure(int criterion);

 protected:
  HRESULT AttachOperatorComponentParameters() override;

 private:
  // Sets up the kernel operator for the prepared face or edge; false when
  // the prepared entity has no geometry.
  bool SetUpFace(KorGtSmoothingOperator& smoothing, std::unique_ptr<KorCgSurface>& surface);
  bool SetUpEdge(KorGtSmoothingOperator& smoothing, std::unique_ptr<KorCgCurve>& curve);

  BLXPreparedEntity prepared_;
  double deviationPosition_[3];
  double deviationValue_;
};
