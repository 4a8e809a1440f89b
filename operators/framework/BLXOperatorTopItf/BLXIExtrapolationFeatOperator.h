// BLXIExtrapolationFeatOperator: operation interface of the extrapolation feat operation
// (interface identifier IID_BLXIExtrapolationFeatOperator, component CLSID_BLXFactoryAccessKorExtrapolationFeat;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIExtrapolationFeatOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIExtrapolationFeatOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXIExtrapolationFeatOperator)
