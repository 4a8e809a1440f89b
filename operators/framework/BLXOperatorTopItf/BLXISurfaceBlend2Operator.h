// BLXISurfaceBlend2Operator: operation interface of the surface blend2 operation
// (interface identifier IID_BLXISurfaceBlend2Operator, component CLSID_BLXFactoryAccessKorSurfaceBlend2;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXISurfaceBlend2Operator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXISurfaceBlend2Operator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXISurfaceBlend2Operator)
