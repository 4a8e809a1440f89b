// BLXOvercrowningParameters: the overcrowning operator's own parameter
// component (head version 2) with one behaviour flag, set from the stored
// version:
//   stored      CopyDependencyOption
//   new object  0
//   0, 1        1
//   2, -1       0
//   other       unchanged, assertion, E_FAIL (registration fails)
// And the localization of its data-mapping component: for stored version 0
// of the data mapping only, mapping adjustments on unless the own component's
// stored version is 0.
#pragma once

#include "BLXMappingAdjustmentsLocalization.h"
#include "BLXPluginParameters.h"

#define DRX_GUID DRX_GUID_DECLARE
#include "BLXOvercrowningIdentifiers.def"
#undef DRX_GUID

struct BLXOvercrowningBehaviour {
  // Second dependency option of the copies of the objects (the copies are
  // recorded as modifications of the objects instead of copies).
  unsigned char CopyDependencyOption = 0;
};

class BLXOvercrowningParameters : public BLXPluginParameters<BLXOvercrowningBehaviour> {
 public:
  static constexpr short HeadVersion = 2;

  BLXOvercrowningParameters();
  ~BLXOvercrowningParameters() override;

  static const Table& VersionTable();
};

class BLXOvercrowningDataMappingParametersLocalization : public BLXMappingAdjustmentsLocalization {};
