// BLXSurfaceConversionParameters: the surface-conversion operator's own
// parameter component (head version 3) with its three behaviour flags, set
// from the version stored in the model:
//   stored      ShellApproximation  CopyDependency  SplitIntoSingleSegments
//   new object  true                false           true
//   0           false               true            false
//   1           true                true            false
//   2           true                false           false
//   3, head     true                false           true
//   any other   unchanged, assertion, E_FAIL (registration fails)
#pragma once

#include "BLXPluginParameters.h"

#define DRX_GUID DRX_GUID_DECLARE
#include "BLXSurfaceConversionIdentifiers.def"
#undef DRX_GUID

struct BLXSurfaceConversionBehaviour {
  // Shells are approximated in place when the cell fusion type is 0.
  unsigned char ShellApproximationEnabled = 1;
  // Second dependency option of the copy into the result container.
  unsigned char CopyDependencyOption = 0;
  // Chessboard cells are split into their segments when restructuring type 1
  // asks for it.
  unsigned char SplitIntoSingleSegmentsEnabled = 1;
};

class BLXSurfaceConversionParameters : public BLXPluginParameters<BLXSurfaceConversionBehaviour> {
 public:
  static constexpr short HeadVersion = 3;

  BLXSurfaceConversionParameters();
  ~BLXSurfaceConversionParameters() override;

  static const Table& VersionTable();
};
