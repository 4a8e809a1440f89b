// BLXTriTangentFilletParameters: the tri-tangent fillet operator's own
// parameter component (head version 5), and the run's tables.
//
// Settings by stored version (first matching row; no row: left as they are,
// so the head and version 5 keep the construction values false and 0):
//   stored            reset kernel version   kernel version
//   0                 true                   0
//   1, 2              true                   1
//   3                 true                   2
//   4                 true                   4
//   below -1          true                   1
// The adaptation writes no trace and answers success.
//
// Cell-restructuring localization: stored version 0 and below -1 enable the
// ignoring of the enabled switch and disable the inheritance of target
// qualifiers for absorption and the Bezier single-cell mode; the head and
// versions 1 and above do the opposite.
#pragma once

#include "BLXPluginLocalization.h"
#include "BLXPluginParameters.h"
#include "KorArray.h"

#define DRX_GUID DRX_GUID_DECLARE
#include "BLXTriTangentFilletIdentifiers.def"
#undef DRX_GUID

struct BLXTriTangentFilletBehaviour {
  bool ResetKernelVersion = false;
  int KernelVersion = 0;
};

class BLXTriTangentFilletParameters : public BLXPluginParameters<BLXTriTangentFilletBehaviour> {
 public:
  static constexpr short HeadVersion = 5;

  BLXTriTangentFilletParameters();
  ~BLXTriTangentFilletParameters() override;

  static const Table& VersionTable();
};

BLXPluginCellRestructuringLocalization* BLXMakeTriTangentFilletCellRestructuringLocalization();

// The kernel's transition quality for GkValue: 0 gives 1 (C0), 2 gives 4
// (G2), 3 gives 6 (G3), any other value 2 (G1).
int BLXTriTangentFilletTransitionQuality(int gkValue);
// The kernel's segment type for Parametrization: 0 gives 3, 1 to 5 give 1,
// 2, 4, 5, 6; any other value 0 (the kernel's default segmentation), which
// the run reports.
int BLXTriTangentFilletSegmentType(int parametrization);
// The state of a kernel failure: error condition 4 gives 21, 5 gives 22 and
// 6 gives 28, each plus the step of the first problem indicator (1, 3, 5, 7:
// 1; 2, 4, 6, 8: 2; 10: 3; 11: 4; 12: 5; 9, none or any other: 0); any other
// condition 5. `indicator` is null when the kernel reports none.
int BLXTriTangentFilletStateOfKernelError(int condition, const int* indicator);
// The largest deviation of the values: starts from -1.0, a value replaces it
// only when strictly greater (so no values give -1.0).
double BLXTriTangentFilletLargestDeviation(const KorArray<double>& values);
