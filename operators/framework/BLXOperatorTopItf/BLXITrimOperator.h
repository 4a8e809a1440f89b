// BLXITrimOperator: operation interface of the trim operation
// (interface identifier IID_BLXITrimOperator, component CLSID_BLXFactoryAccessKorTrim;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "DRXBaseUnknown.h"

class BLXITrimOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXITrimOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXITrimOperator)
