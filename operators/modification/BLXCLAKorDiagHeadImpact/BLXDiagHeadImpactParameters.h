// BLXDiagHeadImpactParameters: the head-impact diagnosis operator's own parameter component:
// head version 0, no behaviour settings; every stored version is accepted.
#pragma once

#include "BLXPluginParameters.h"

#define DRX_GUID DRX_GUID_DECLARE
#include "BLXDiagHeadImpactIdentifiers.def"
#undef DRX_GUID

class BLXDiagHeadImpactParameters : public BLXPluginParameters<BLXNoBehaviourSettings> {
 public:
  static constexpr short HeadVersion = 0;

  BLXDiagHeadImpactParameters();
  ~BLXDiagHeadImpactParameters() override;

  static const Table& VersionTable();
};
