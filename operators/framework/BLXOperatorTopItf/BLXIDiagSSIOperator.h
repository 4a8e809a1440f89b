// BLXIDiagSSIOperator: operation interface of the diag ssi operation
// (interface identifier IID_BLXIDiagSSIOperator, component CLSID_BLXFactoryAccessKorDiagSSI;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIDiagSSIOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIDiagSSIOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXIDiagSSIOperator)
