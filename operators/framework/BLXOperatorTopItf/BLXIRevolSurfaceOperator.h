// BLXIRevolSurfaceOperator: operation interface of the revol surface operation
// (interface identifier IID_BLXIRevolSurfaceOperator, component CLSID_BLXFactoryAccessKorRevolSurface;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIRevolSurfaceOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIRevolSurfaceOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXIRevolSurfaceOperator)
