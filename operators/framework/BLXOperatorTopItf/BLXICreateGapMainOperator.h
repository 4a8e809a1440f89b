// BLXICreateGapMainOperator: operation interface of the create gap main operation
// (interface identifier IID_BLXICreateGapMainOperator, component CLSID_BLXFactoryAccessKorCreateGapMain;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXICreateGapMainOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXICreateGapMainOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXICreateGapMainOperator)
