// BLXInvertParameters: the invert operator's own parameter component (head
// version 1) with one behaviour flag, set from the stored version:
//   stored        RevertMappingAdjustments
//   new object    1
//   0             0
//   1, -1 (head)  1
//   other         1, "A version problem found:" and "Stored version  = <v>"
//                 in the trace journal, assertion, E_FAIL (registration fails)
#pragma once

#include "BLXPluginParameters.h"

#define DRX_GUID DRX_GUID_DECLARE
#include "BLXInvertIdentifiers.def"
#undef DRX_GUID

struct BLXInvertBehaviour {
  // Revert the mapping adjustments of the kernel entities before and after
  // the inversion (datum mode always does).
  unsigned char RevertMappingAdjustments = 1;
};

class BLXInvertParameters : public BLXPluginParameters<BLXInvertBehaviour> {
 public:
  static constexpr short HeadVersion = 1;

  BLXInvertParameters();
  ~BLXInvertParameters() override;

  static const Table& VersionTable();
};
