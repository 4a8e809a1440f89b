// BLXIExtrapolationOperator: operation interface of the extrapolation operation
// (interface identifier IID_BLXIExtrapolationOperator, component CLSID_BLXFactoryAccessKorExtrapolation;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIExtrapolationOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIExtrapolationOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXIExtrapolationOperator)
