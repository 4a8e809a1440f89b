// BLXISweepOperator: operation interface of the sweep operation
// (interface identifier IID_BLXISweepOperator, component CLSID_BLXFactoryAccessKorSweep;
// served by the operator module BLXCLAKorSweep).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXISweepOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXISweepOperator)

 public:
  // The operation's own methods follow the base slots in the order of the
  // operator that implements them (BLXCLAKorSweep); they are declared
  // together with that operator.
};
DRX_DECLARE_HANDLE(BLXISweepOperator)
