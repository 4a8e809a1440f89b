// BLXITrimOperator: operation interface of the trim operation
// (interface identifier IID_BLXITrimOperator, component CLSID_BLXFactoryAccessKorTrim;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXITrimOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXITrimOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXITrimOperator)
