// BLXSurfaceOffset2Parameters: the surface-offset operator's own parameter
// component (head version 1) with its one behaviour flag, CopyDependencyOption,
// set from the version stored in the model:
//   stored 0          CopyDependencyOption true
//   stored 1, head    CopyDependencyOption false
//   any other         unchanged, assertion, E_FAIL (registration fails)
// The flag is the second dependency option of the copy of the input shell.
#pragma once

#include "BLXPluginParameters.h"

#define DRX_GUID DRX_GUID_DECLARE
#include "BLXSurfaceOffset2Identifiers.def"
#undef DRX_GUID

struct BLXSurfaceOffset2Behaviour {
  // Second dependency option of the shell copy; false after construction.
  unsigned char CopyDependencyOption = 0;
};

class BLXSurfaceOffset2Parameters : public BLXPluginParameters<BLXSurfaceOffset2Behaviour> {
 public:
  static constexpr short HeadVersion = 1;

  BLXSurfaceOffset2Parameters();
  ~BLXSurfaceOffset2Parameters() override;

  // The version table of the component.
  static const Table& VersionTable();
};
