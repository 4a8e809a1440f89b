// BLXAssembleShellsParameters: the assemble-shells operator's own parameter
// component (head version 4) with five behaviour flags, set from the stored
// version:
//   stored      centre-face  track  boundary  copy-dependency  no-single-pass
//   new object  0            1      1         0                0
//   0           0            0      0         1                0
//   1           1            0      0         1                0
//   2           0            1      1         1                0
//   3           0            1      1         0                0
//   4, -1       0            1      1         0                1
//   other       unchanged, assertion, E_FAIL (registration fails)
#pragma once

#include "BLXPluginParameters.h"

#define DRX_GUID DRX_GUID_DECLARE
#include "BLXAssembleShellsIdentifiers.def"
#undef DRX_GUID

struct BLXAssembleShellsBehaviour {
  bool KeepCentreFaceOrientation = false;
  bool TrackInputSpecIndices = true;
  bool BoundaryEdgesOnly = true;
  bool CopyDependencyOption = false;
  bool DisableSingleShellPassThrough = false;
};

class BLXAssembleShellsParameters : public BLXPluginParameters<BLXAssembleShellsBehaviour> {
 public:
  static constexpr short HeadVersion = 4;

  BLXAssembleShellsParameters();
  ~BLXAssembleShellsParameters() override;

  static const Table& VersionTable();
};
