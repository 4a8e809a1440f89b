// BLXTubingParameters: the tubing operator's own parameter component (head
// version 6), with its settings by stored version:
//   stored   journal  shell topology,    use       behaviour
//                     target qualifier   min kink  of 6
//   0        2        false              false     false
//   1        2        true               false     false
//   2 to 4   3        true               false     false
//   5        3        true               true      false
//   6, head  3        true               true      true
// A stored version below -1 gives journal type 2 and false for every flag. A
// stored version above the head first writes the three version-problem
// lines to the trace journal and then takes the head's values. The
// adaptation answers success in every case.
//
// Localizations: the approximation sets cell fusion type 1 for the head and
// versions 6 and above, 0 for 0 to 5; the cell restructuring enables the
// specialised operator and the ignoring of the enabled switch for versions 0
// to 2, disables both for the head and 3 and above, then disables the Bezier
// single-cell mode in every case.
#pragma once

#include "BLXPluginLocalization.h"
#include "BLXPluginParameters.h"

#define DRX_GUID DRX_GUID_DECLARE
#include "BLXTubingIdentifiers.def"
#undef DRX_GUID

struct BLXTubingBehaviour {
  int SurfaceJournalType = 0;
  bool RecognizeShellTopology = true;
  bool UseTargetQualifierForFaceCreation = true;
  bool UseMinKink = true;
  bool BehaviourOfVersion6 = true;
};

class BLXTubingParameters : public BLXPluginParameters<BLXTubingBehaviour> {
 public:
  static constexpr short HeadVersion = 6;

  BLXTubingParameters();
  ~BLXTubingParameters() override;

  static const Table& VersionTable();
  // The whole adaptation for a stored version (lines, settings); always S_OK.
  static HRESULT AdaptTo(short stored, BLXTubingBehaviour& settings);

 protected:
  HRESULT AdaptParametersToCurrentVersion(const BLXOperatorComponentParameters* own) override;
};

BLXPluginApproximationLocalization* BLXMakeTubingApproximationLocalization();
BLXPluginCellRestructuringLocalization* BLXMakeTubingCellRestructuringLocalization();

// The state of a failed kernel run with this error number: 0 or below 5, 100
// 21, 101 22, others 23.
int BLXTubingStateOfKernelError(int number);
// The kernel's tolerances (0.02, t, 0, k): k is MinKink when used, else 0; t
// is k when 0 < k < 0.01, else 0.01.
void BLXTubingTolerances(bool useMinKink, double minKink, double tolerances[4]);
// The arc angles the kernel gets: each angle brought into [-pi, pi] (an angle
// above pi lowered by whole turns, one below -pi raised), the end raised by a
// turn when below the start, and a full turn from the start when the arc
// (taken modulo a turn into (-pi, pi]) is shorter than one degree. Computed
// without loops, so that huge angles cost no time. False (angles untouched)
// for a non-finite angle.
bool BLXTubingNormalizeArc(double& start, double& end);
