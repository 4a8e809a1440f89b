// BLXPatchFromCurvesParameters: the own parameter component of the
// first-generation patch-from-curves operator (head version 8), and its two
// mapping localizations.
//   stored     JournalingMethod  ConsistencyOption  ResultOption  QualifyCopyTargets
//   0, 3, 4    0                 false              false         true
//   1          1                 false              false         true
//   2          2                 false              false         true
//   5          0                 true               false         true
//   6, 7       0                 true               true          true
//   8, head    0                 true               true          false
//   any other  unchanged, assertion, E_FAIL (registration fails)
#pragma once

#include "BLXPluginLocalization.h"
#include "BLXPluginParameters.h"

#define DRX_GUID DRX_GUID_DECLARE
#include "BLXPatchFromCurvesIdentifiers.def"
#undef DRX_GUID

struct BLXPatchFromCurvesBehaviour {
  int JournalingMethod = 0;
  bool ConsistencyOption = true;
  bool ResultOption = true;
  bool QualifyCopyTargets = false;
};

class BLXPatchFromCurvesParameters : public BLXPluginParameters<BLXPatchFromCurvesBehaviour> {
 public:
  static constexpr short HeadVersion = 8;

  BLXPatchFromCurvesParameters();
  ~BLXPatchFromCurvesParameters() override;

  static const Table& VersionTable();
};

// The approximation localization, made with the gap and the angle (radians) as
// they are when the components are attached:
//   stored -1 or >= 4   G1 angle tolerance = angle, G0 length tolerance = gap
//   otherwise           desired continuity 1, G0 = gap, G1 = angle in degrees
//   then, -1 or >= 7    cell fusion type 1, transition quality 1
BLXPluginApproximationLocalization* BLXMakePatchFromCurvesApproximationLocalization(double gap, double angle);
// The cell-restructuring localization:
//   stored -1 or >= 2   ignoring switch off, qualifier inheritance on, Bezier single cells on,
//                       specialised-and-generic off
//   otherwise           the opposite of each
BLXPluginCellRestructuringLocalization* BLXMakePatchFromCurvesCellRestructuringLocalization();
