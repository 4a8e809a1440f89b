// BLXISurfaceBlendOperator: operation interface of the surface blend operation
// (interface identifier IID_BLXISurfaceBlendOperator, component CLSID_BLXFactoryAccessKorSurfaceBlend;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXISurfaceBlendOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXISurfaceBlendOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXISurfaceBlendOperator)
