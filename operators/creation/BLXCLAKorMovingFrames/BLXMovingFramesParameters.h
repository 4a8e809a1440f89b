// BLXMovingFramesParameters: the moving-frames operator's own parameter
// component (head version 4), with its settings by stored version:
//   stored   plane      alignment  surface  journal  bend smooth,    use
//            vector     vector     journal  output   shell normal    min kink
//   0        (0, 1, 0)  (0, 0, 1)  1        2        0, false        false
//   1        0          0          1        2        0, false        false
//   2        0          0          3        2        0, false        false
//   3        0          0          3        2        1, true         false
//   4, head  0          0          3        2        1, true         true
// Any other stored version takes the head's values. A stored version above
// the head first writes the three version-problem lines to the trace journal.
// The adaptation answers success in every case.
//
// The data localization disables the reparametrization for every version.
#pragma once

#include "BLXPluginLocalization.h"
#include "BLXPluginParameters.h"
#include "Kor3d.h"

#define DRX_GUID DRX_GUID_DECLARE
#include "BLXMovingFramesIdentifiers.def"
#undef DRX_GUID

struct BLXMovingFramesBehaviour {
  Kor3dVector PlaneVector = Kor3dVector(0, 0, 0);
  Kor3dVector AlignmentVector = Kor3dVector(0, 0, 0);
  int SurfaceJournalType = 0;
  int JournalOutputType = 2;
  int BendSmoothType = 1;
  bool ConsiderShellNormal = true;
  bool UseMinKink = true;
};

class BLXMovingFramesParameters : public BLXPluginParameters<BLXMovingFramesBehaviour> {
 public:
  static constexpr short HeadVersion = 4;

  BLXMovingFramesParameters();
  ~BLXMovingFramesParameters() override;

  static const Table& VersionTable();
  // The whole adaptation for a stored version (lines, settings); always S_OK.
  static HRESULT AdaptTo(short stored, BLXMovingFramesBehaviour& settings);

 protected:
  HRESULT AdaptParametersToCurrentVersion(const BLXOperatorComponentParameters* own) override;
};

BLXPluginDataLocalization* BLXMakeMovingFramesDataLocalization();

// The state of a failed kernel run with this error number: 0 or below 5,
// 100..103 26..29, others 31.
int BLXMovingFramesStateOfKernelError(int number);

// The coupling settings of a coupling mode (0: -1 1 0 0 0; 1: -1 1 1 1 1;
// 2: -1 1 2 1 1; 3: 2 0 0 1 1; 4 and above: 2 0 2 1 1; negative: -1 1 2 1 1).
struct BLXMovingFramesCoupling {
  int couplingType, mappingType, continuity, parameterType, algorithm;
};
BLXMovingFramesCoupling BLXMovingFramesCouplingOf(int mode);

// The kernel's tolerances (0.02, t, 0, k): k is MinKink when used, else 0;
// t is k when 0 < k < 0.01, else 0.01.
void BLXMovingFramesTolerances(bool useMinKink, double minKink, double tolerances[4]);
