// BLXIFilletFlangeOperator: operation interface of the fillet flange operation
// (interface identifier IID_BLXIFilletFlangeOperator, component CLSID_BLXFactoryAccessKorFilletFlange;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIFilletFlangeOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIFilletFlangeOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXIFilletFlangeOperator)
