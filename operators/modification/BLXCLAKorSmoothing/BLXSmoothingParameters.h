// BLXSmoothingParameters: the smoothing operator's own parameter component
// (head version 0, no behaviour settings); its adaptation accepts every
// stored version.
#pragma once

#include "BLXPluginParameters.h"

#define DRX_GUID DRX_GUID_DECLARE
#include "BLXSmoothingIdentifiers.def"
#undef DRX_GUID

class BLXSmoothingParameters : public BLXPluginParameters<BLXNoBehaviourSettings> {
 public:
  static constexpr short HeadVersion = 0;

  BLXSmoothingParameters();
  ~BLXSmoothingParameters() override;

  static const Table& VersionTable();
};
