// BLXIIsolineOperator: operation interface of the isoline operation
// (interface identifier IID_BLXIIsolineOperator, component CLSID_BLXFactoryAccessKorIsoline;
// served by the operator module BLXCLAKorIsoline).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIIsolineOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIIsolineOperator)

 public:
  // The operation's own methods follow the base slots in the order of the
  // operator that implements them (BLXCLAKorIsoline); they are declared
  // together with that operator.
};
DRX_DECLARE_HANDLE(BLXIIsolineOperator)
