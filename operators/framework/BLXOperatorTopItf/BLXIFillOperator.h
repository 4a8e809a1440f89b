// BLXIFillOperator: operation interface of the fill operation
// (interface identifier IID_BLXIFillOperator, component CLSID_BLXFactoryAccessKorFill;
// served by the operator module BLXCLAKorFill).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIFillOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIFillOperator)

 public:
  // The operation's own methods follow the base slots in the order of the
  // operator that implements them (BLXCLAKorFill); they are declared
  // together with that operator.
};
DRX_DECLARE_HANDLE(BLXIFillOperator)
