// BLXICornerFilletOperator: operation interface of the corner fillet operation
// (interface identifier IID_BLXICornerFilletOperator, component CLSID_BLXFactoryAccessKorCornerFillet;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXICornerFilletOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXICornerFilletOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXICornerFilletOperator)
