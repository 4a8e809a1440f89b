// BLXIPatchFromPatchesOperator: operation interface of the patch from patches operation
// (interface identifier IID_BLXIPatchFromPatchesOperator, component CLSID_BLXFactoryAccessKorPatchFromPatches;
// served by the operator module BLXCLAKorPatchFromPatches).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIPatchFromPatchesOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIPatchFromPatchesOperator)

 public:
  // The operation's own methods follow the base slots in the order of the
  // operator that implements them (BLXCLAKorPatchFromPatches); they are declared
  // together with that operator.
};
DRX_DECLARE_HANDLE(BLXIPatchFromPatchesOperator)
