// BLXIPatchFromCurvesOperator: operation interface of the patch from curves operation
// (interface identifier IID_BLXIPatchFromCurvesOperator, component CLSID_BLXFactoryAccessKorPatchFromCurves;
// served by the operator module BLXCLAKorPatchFromCurves).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIPatchFromCurvesOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIPatchFromCurvesOperator)

 public:
  // The operation's own methods follow the base slots in the order of the
  // operator that implements them (BLXCLAKorPatchFromCurves); they are declared
  // together with that operator.
};
DRX_DECLARE_HANDLE(BLXIPatchFromCurvesOperator)
