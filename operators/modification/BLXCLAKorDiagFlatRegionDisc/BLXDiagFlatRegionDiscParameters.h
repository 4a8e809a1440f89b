// BLXDiagFlatRegionDiscParameters: the flat-region diagnosis (disc) operator's own parameter component:
// head version 0, no behaviour settings; every stored version is accepted.
#pragma once

#include "BLXPluginParameters.h"

#define DRX_GUID DRX_GUID_DECLARE
#include "BLXDiagFlatRegionDiscIdentifiers.def"
#undef DRX_GUID

class BLXDiagFlatRegionDiscParameters : public BLXPluginParameters<BLXNoBehaviourSettings> {
 public:
  static constexpr short HeadVersion = 0;

  BLXDiagFlatRegionDiscParameters();
  ~BLXDiagFlatRegionDiscParameters() override;

  static const Table& VersionTable();
};
