// BLXIGlobalSurfaceOffsetOperator: operation interface of the global surface offset operation
// (interface identifier IID_BLXIGlobalSurfaceOffsetOperator, component CLSID_BLXFactoryAccessKorGlobalSurfaceOffset;
// served by the operator module BLXCLAKorGlobalSurfaceOffset).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIGlobalSurfaceOffsetOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIGlobalSurfaceOffsetOperator)

 public:
  // The operation's own methods follow the base slots in the order of the
  // operator that implements them (BLXCLAKorGlobalSurfaceOffset); they are declared
  // together with that operator.
};
DRX_DECLARE_HANDLE(BLXIGlobalSurfaceOffsetOperator)
