// BLXIOrderOperator: operation interface of the order operation
// (interface identifier IID_BLXIOrderOperator, component CLSID_BLXFactoryAccessKorOrder;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIOrderOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIOrderOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXIOrderOperator)
