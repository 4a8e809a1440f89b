// BLXSweepParameters: the sweep operator's own parameter component (head
// version 8), with its settings by stored version:
//   stored   kernel  behaviour  behaviour 1,   use       legacy     legacy
//            level   of 4       1 second       min kink  before 5   before 7
//   0        2       0          false          false     true       true
//   1        2       0          true           false     true       true
//   2        3       0          true           false     true       true
//   3        5       0          true           false     true       true
//   4        5       1          true           false     true       true
//   5        5       1          true           true      false      true
//   6        8       1          true           true      false      true
//   7        8       1          true           true      false      false
//   8, head  9       1          true           true      false      false
// A stored version below -1 takes the values of version 1. A stored version
// above the head first writes the three version-problem lines to the trace
// journal and then takes the values of version 8. The adaptation answers
// success in every case.
//
// Localizations: the data mapping disables the reparametrization; the
// approximation sets cell fusion type 1 for the head and versions 6 and
// above, 0 for 0 to 5; the cell restructuring enables the specialised
// operator and the ignoring of the enabled switch for versions 0 to 3,
// disables both for the head and 4 and above, then disables the Bezier
// single-cell mode in every case.
#pragma once

#include "BLXPluginLocalization.h"
#include "BLXPluginParameters.h"

#define DRX_GUID DRX_GUID_DECLARE
#include "BLXSweepIdentifiers.def"
#undef DRX_GUID

struct BLXSweepBehaviour {
  int KernelLevel = 0;
  int BehaviourOfVersion4 = 1;
  bool BehaviourOfVersion1 = true;
  bool BehaviourOfVersion1Second = true;
  bool UseMinKink = true;
  bool LegacyBeforeVersion5 = false;
  bool LegacyBeforeVersion7 = false;
};

class BLXSweepParameters : public BLXPluginParameters<BLXSweepBehaviour> {
 public:
  static constexpr short HeadVersion = 8;

  BLXSweepParameters();
  ~BLXSweepParameters() override;

  static const Table& VersionTable();
  // The whole adaptation for a stored version (lines, settings); always S_OK.
  static HRESULT AdaptTo(short stored, BLXSweepBehaviour& settings);

 protected:
  HRESULT AdaptParametersToCurrentVersion(const BLXOperatorComponentParameters* own) override;
};

BLXPluginDataLocalization* BLXMakeSweepDataLocalization();
BLXPluginApproximationLocalization* BLXMakeSweepApproximationLocalization();
BLXPluginCellRestructuringLocalization* BLXMakeSweepCellRestructuringLocalization();

// The state of a failed kernel run with this error number: 0 or below 5,
// 100..104 21..25, others 26.
int BLXSweepStateOfKernelError(int number);
// The kernel's tolerances (0.02, t, 0, k): k is MinKink when used, else 0; t
// is k when 0 < k < 0.01, else 0.01.
void BLXSweepTolerances(bool useMinKink, double minKink, double tolerances[4]);
