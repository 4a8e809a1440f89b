// BLXIDiagGapOperator: operation interface of the diag gap operation
// (interface identifier IID_BLXIDiagGapOperator, component CLSID_BLXFactoryAccessKorDiagGap;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIDiagGapOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIDiagGapOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXIDiagGapOperator)
