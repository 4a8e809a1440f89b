// BLXIStylingCornerOperator: operation interface of the styling corner operation
// (interface identifier IID_BLXIStylingCornerOperator, component CLSID_BLXFactoryAccessKorStylingCorner;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIStylingCornerOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIStylingCornerOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXIStylingCornerOperator)
