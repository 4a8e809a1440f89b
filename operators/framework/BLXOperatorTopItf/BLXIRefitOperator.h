// BLXIRefitOperator: operation interface of the refit operation
// (interface identifier IID_BLXIRefitOperator, component CLSID_BLXFactoryAccessKorRefit;
// served by the operator module BLXCLAKorRefit).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIRefitOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIRefitOperator)

 public:
  // The operation's own methods follow the base slots in the order of the
  // operator that implements them (BLXCLAKorRefit); they are declared
  // together with that operator.
};
DRX_DECLARE_HANDLE(BLXIRefitOperator)
