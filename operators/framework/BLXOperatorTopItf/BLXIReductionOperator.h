// BLXIReductionOperator: operation interface of the reduction operation
// (interface identifier IID_BLXIReductionOperator, component CLSID_BLXFactoryAccessKorReduction;
// served by the operator module BLXCLAKorReduction).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIReductionOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIReductionOperator)

 public:
  // The operation's own methods follow the base slots in the order of the
  // operator that implements them (BLXCLAKorReduction); they are declared
  // together with that operator.
};
DRX_DECLARE_HANDLE(BLXIReductionOperator)
