// BLXIFlangeOperator: operation interface of the flange operation
// (interface identifier IID_BLXIFlangeOperator, component CLSID_BLXFactoryAccessKorFlange;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIFlangeOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIFlangeOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXIFlangeOperator)
