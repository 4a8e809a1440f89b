// BLXCLAKorReduction: the reduction operator plug-in. PrepareEntity keeps a
// copy of the one face or edge of the body to reduce; the run copies the body
// into the result container, reduces the prepared face's surface or edge's
// curve with the kernel reduction operator (method 2, the maximum deviation,
// the bend angle, segments preserved only for the flag value 1) and puts the
// result on the face or edge of the copy, with the deviation and the counts
// before and after as outputs.
//
// Run: PreRun; factory, output and input checks (2, 3, Check()); model
// cleared; the body converted again (2) and copied (6), these failures stored
// without PostRun; the copy's only face or edge, of the prepared kind (2,
// without PostRun); the kernel reduction: no entity or no result model gives
// 6 (rational geometry, which the kernel refuses, among them) and leaves the
// outputs of the last successful run; outputs stored (an edge's V segment
// counts 0); the result geometry on the copy's face or edge (failures only
// report); the result body (6); PostRun and SetState.
#pragma once

#include "BLXCLAReduction.h"
#include "BLXOperatorPlugin.h"
#include "BLXPluginModule.h"
#include "BLXPreparedEntity.h"
#include "BLXReductionParameters.h"

class BLXCLAKorReduction : public BLXOperatorPlugin<BLXCLAReduction, BLXReductionParameters> {
  BLX_PLUGIN_DECLARE(BLXCLAKorReduction)
 public:
  BLXCLAKorReduction();
  ~BLXCLAKorReduction() override;

  int Run() override;
  int PrepareEntity() override;
  int ReleaseEntity() override;
  void GetDeviation(DRXMathPoint& position, double& value) override;
  void GetNumberOfControlPoints(int& before, int& after) override;
  void GetNumberOfSegments(int& beforeU, int& beforeV, int& afterU, int& afterV) override;

 protected:
  HRESULT AttachOperatorComponentParameters() override;

 private:
  void ZeroCounts();

  BLXPreparedEntity prepared_;
  double deviationPosition_[3];
  double deviationValue_;
  // Control points in U and V before and after; segments likewise.
  int pointsBefore_[2];
  int pointsAfter_[2];
  int segmentsBefore_[2];
  int segmentsAfter_[2];
};
