// BLXISurfaceOffsetOperator: operation interface of the surface offset operation
// (interface identifier IID_BLXISurfaceOffsetOperator, component CLSID_BLXFactoryAccessKorSurfaceOffset;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXISurfaceOffsetOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXISurfaceOffsetOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXISurfaceOffsetOperator)
