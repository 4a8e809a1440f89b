// BLXIsolineParameters: the isoline operator's own parameter component (head
// version 0, no behaviour settings); its adaptation accepts every version.
#pragma once

#include "BLXPluginParameters.h"

#define DRX_GUID DRX_GUID_DECLARE
#include "BLXIsolineIdentifiers.def"
#undef DRX_GUID

class BLXIsolineParameters : public BLXPluginParameters<BLXNoBehaviourSettings> {
 public:
  BLXIsolineParameters();
  ~BLXIsolineParameters() override;
  static const Table& VersionTable();
};
