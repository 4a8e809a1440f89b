// BLXAdjustParameters: the adjust operator's own parameter component (head
// version 3) with two behaviour flags, set from the stored version:
//   stored      CopyWithoutLocationVertices  CopyDependencyOption
//   new object  1                            0
//   0, 1        0                            1
//   2           1                            1
//   3, -1       1                            0
//   other       unchanged, assertion, E_FAIL (registration fails)
// And the localization of its data-mapping component: for stored version 0
// of the data mapping only, mapping adjustments on unless the own component's
// stored version is 0.
#pragma once

#include "BLXMappingAdjustmentsLocalization.h"
#include "BLXPluginParameters.h"

#define DRX_GUID DRX_GUID_DECLARE
#include "BLXAdjustIdentifiers.def"
#undef DRX_GUID

struct BLXAdjustBehaviour {
  // False: the location vertices go with each container copy as its entity list.
  unsigned char CopyWithoutLocationVertices = 1;
  // Second dependency option of the copies.
  unsigned char CopyDependencyOption = 0;
};

class BLXAdjustParameters : public BLXPluginParameters<BLXAdjustBehaviour> {
 public:
  static constexpr short HeadVersion = 3;

  BLXAdjustParameters();
  ~BLXAdjustParameters() override;

  static const Table& VersionTable();
};

class BLXAdjustDataMappingParametersLocalization : public BLXMappingAdjustmentsLocalization {};
