// BLXIAcceleratedSurfaceOperator: operation interface of the accelerated surface operation
// (interface identifier IID_BLXIAcceleratedSurfaceOperator, component CLSID_BLXFactoryAccessKorAcceleratedSurface;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIAcceleratedSurfaceOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIAcceleratedSurfaceOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXIAcceleratedSurfaceOperator)
