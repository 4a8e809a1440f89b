// BLXIShapeDevelopOperator: operation interface of the shape develop operation
// (interface identifier IID_BLXIShapeDevelopOperator, component CLSID_BLXFactoryAccessKorShapeDevelop;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIShapeDevelopOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIShapeDevelopOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXIShapeDevelopOperator)
