// BLXISmoothingOperator: operation interface of the smoothing operation
// (interface identifier IID_BLXISmoothingOperator, component CLSID_BLXFactoryAccessKorSmoothing;
// served by the operator module BLXCLAKorSmoothing).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXISmoothingOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXISmoothingOperator)

 public:
  // The operation's own methods follow the base slots in the order of the
  // operator that implements them (BLXCLAKorSmoothing); they are declared
  // together with that operator.
};
DRX_DECLARE_HANDLE(BLXISmoothingOperator)
