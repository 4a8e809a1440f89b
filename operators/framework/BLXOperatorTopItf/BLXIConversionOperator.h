// BLXIConversionOperator: operation interface of the conversion operation
// (interface identifier IID_BLXIConversionOperator, component CLSID_BLXFactoryAccessKorConversion;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIConversionOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIConversionOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXIConversionOperator)
