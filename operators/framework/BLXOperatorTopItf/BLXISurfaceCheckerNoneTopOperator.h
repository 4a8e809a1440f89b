// BLXISurfaceCheckerNoneTopOperator: operation interface of the surface checker none top operation
// (interface identifier IID_BLXISurfaceCheckerNoneTopOperator, component
// CLSID_BLXFactoryAccessKorSurfaceCheckerNoneTop; no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXISurfaceCheckerNoneTopOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXISurfaceCheckerNoneTopOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXISurfaceCheckerNoneTopOperator)
