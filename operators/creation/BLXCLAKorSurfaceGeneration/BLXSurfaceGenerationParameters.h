// BLXSurfaceGenerationParameters: the surface-generation operator's own parameter component:
// head version 0, no behaviour settings; every stored version is accepted.
#pragma once

#include "BLXPluginParameters.h"

#define DRX_GUID DRX_GUID_DECLARE
#include "BLXSurfaceGenerationIdentifiers.def"
#undef DRX_GUID

class BLXSurfaceGenerationParameters : public BLXPluginParameters<BLXNoBehaviourSettings> {
 public:
  static constexpr short HeadVersion = 0;

  BLXSurfaceGenerationParameters();
  ~BLXSurfaceGenerationParameters() override;

  static const Table& VersionTable();
};
