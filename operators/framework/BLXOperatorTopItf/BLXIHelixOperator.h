// BLXIHelixOperator: operation interface of the helix operation
// (interface identifier IID_BLXIHelixOperator, component CLSID_BLXFactoryAccessKorHelix;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIHelixOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIHelixOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXIHelixOperator)
