// BLXIGlobalBlendOperator: operation interface of the global blend operation
// (interface identifier IID_BLXIGlobalBlendOperator, component CLSID_BLXFactoryAccessKorGlobalBlend;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIGlobalBlendOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIGlobalBlendOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXIGlobalBlendOperator)
