// BLXICurveBlendOperator: operation interface of the curve blend operation
// (interface identifier IID_BLXICurveBlendOperator, component CLSID_BLXFactoryAccessKorCurveBlend;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXICurveBlendOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXICurveBlendOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXICurveBlendOperator)
