// BLXIMoveOperator: operation interface of the move operation
// (interface identifier IID_BLXIMoveOperator, component CLSID_BLXFactoryAccessKorMove;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIMoveOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIMoveOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXIMoveOperator)
