// BLXIAdjustOperator: operation interface of the adjust operation
// (interface identifier IID_BLXIAdjustOperator, component CLSID_BLXFactoryAccessKorAdjust;
// served by the operator module BLXCLAKorAdjust).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIAdjustOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIAdjustOperator)

 public:
  // The operation's own methods follow the base slots in the order of the
  // operator that implements them (BLXCLAKorAdjust); they are declared
  // together with that operator.
};
DRX_DECLARE_HANDLE(BLXIAdjustOperator)
