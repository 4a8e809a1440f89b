// BLXDiagFlatRegionShellParameters: the flat-region diagnosis (shell) operator's own parameter component:
// head version 0, no behaviour settings; every stored version is accepted.
#pragma once

#include "BLXPluginParameters.h"

#define DRX_GUID DRX_GUID_DECLARE
#include "BLXDiagFlatRegionShellIdentifiers.def"
#undef DRX_GUID

class BLXDiagFlatRegionShellParameters : public BLXPluginParameters<BLXNoBehaviourSettings> {
 public:
  static constexpr short HeadVersion = 0;

  BLXDiagFlatRegionShellParameters();
  ~BLXDiagFlatRegionShellParameters() override;

  static const Table& VersionTable();
};
