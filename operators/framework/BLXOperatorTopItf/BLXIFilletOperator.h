// BLXIFilletOperator: operation interface of the fillet operation
// (interface identifier IID_BLXIFilletOperator, component CLSID_BLXFactoryAccessKorFillet;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIFilletOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIFilletOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXIFilletOperator)
