// BLXIMovingFramesOperator: operation interface of the moving frames operation
// (interface identifier IID_BLXIMovingFramesOperator, component CLSID_BLXFactoryAccessKorMovingFrames;
// served by the operator module BLXCLAKorMovingFrames).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIMovingFramesOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIMovingFramesOperator)

 public:
  // The operation's own methods follow the base slots in the order of the
  // operator that implements them (BLXCLAKorMovingFrames); they are declared
  // together with that operator.
};
DRX_DECLARE_HANDLE(BLXIMovingFramesOperator)
