// BLXICreateGapSideOperator: operation interface of the create gap side operation
// (interface identifier IID_BLXICreateGapSideOperator, component CLSID_BLXFactoryAccessKorCreateGapSide;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXICreateGapSideOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXICreateGapSideOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXICreateGapSideOperator)
