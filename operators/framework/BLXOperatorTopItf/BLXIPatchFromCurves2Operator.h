// BLXIPatchFromCurves2Operator: operation interface of the patch from curves2 operation
// (interface identifier IID_BLXIPatchFromCurves2Operator, component CLSID_BLXFactoryAccessKorPatchFromCurves2;
// served by the operator module BLXCLAKorPatchFromCurves2).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIPatchFromCurves2Operator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIPatchFromCurves2Operator)

 public:
  // The operation's own methods follow the base slots in the order of the
  // operator that implements them (BLXCLAKorPatchFromCurves2); they are declared
  // together with that operator.
};
DRX_DECLARE_HANDLE(BLXIPatchFromCurves2Operator)
