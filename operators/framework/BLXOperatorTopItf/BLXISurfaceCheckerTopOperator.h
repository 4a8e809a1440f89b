// BLXISurfaceCheckerTopOperator: operation interface of the surface checker top operation
// (interface identifier IID_BLXISurfaceCheckerTopOperator, component CLSID_BLXFactoryAccessKorSurfaceCheckerTop;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXISurfaceCheckerTopOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXISurfaceCheckerTopOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXISurfaceCheckerTopOperator)
