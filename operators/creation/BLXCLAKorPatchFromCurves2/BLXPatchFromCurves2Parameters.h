// BLXPatchFromCurves2Parameters: the own parameter component of the
// patch-from-curves operator, second generation (head version 2), with its
// two behaviour flags, set from the version stored in the model:
//   stored 0          QualifyCopyTargets true,  NewJournaling false
//   stored 1          QualifyCopyTargets false, NewJournaling false
//   stored 2, head    QualifyCopyTargets false, NewJournaling true
//   any other         unchanged, assertion, E_FAIL (registration fails)
// QualifyCopyTargets goes to the kernel's set_qualify_copy_targets_flag,
// NewJournaling to set_new_journaling.
#pragma once

#include "BLXPluginLocalization.h"
#include "BLXPluginParameters.h"

#define DRX_GUID DRX_GUID_DECLARE
#include "BLXPatchFromCurves2Identifiers.def"
#undef DRX_GUID

struct BLXPatchFromCurves2Behaviour {
  bool QualifyCopyTargets = false;
  bool NewJournaling = true;
};

class BLXPatchFromCurves2Parameters : public BLXPluginParameters<BLXPatchFromCurves2Behaviour> {
 public:
  static constexpr short HeadVersion = 2;

  BLXPatchFromCurves2Parameters();
  ~BLXPatchFromCurves2Parameters() override;

  static const Table& VersionTable();
};

// The cell-restructuring localization: stored version 2 or more (not the
// head's -1) disables the Bezier single-cell mode.
BLXPluginCellRestructuringLocalization* BLXMakePatchFromCurves2CellRestructuringLocalization();
