// BLXILoftOperator: operation interface of the loft operation
// (interface identifier IID_BLXILoftOperator, component CLSID_BLXFactoryAccessKorLoft;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXILoftOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXILoftOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXILoftOperator)
