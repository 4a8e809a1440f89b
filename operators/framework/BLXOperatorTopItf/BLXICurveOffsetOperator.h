// BLXICurveOffsetOperator: operation interface of the curve offset operation
// (interface identifier IID_BLXICurveOffsetOperator, component CLSID_BLXFactoryAccessKorCurveOffset;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXICurveOffsetOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXICurveOffsetOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXICurveOffsetOperator)
