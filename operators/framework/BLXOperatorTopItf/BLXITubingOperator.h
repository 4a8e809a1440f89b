// BLXITubingOperator: operation interface of the tubing operation
// (interface identifier IID_BLXITubingOperator, component CLSID_BLXFactoryAccessKorTubing;
// served by the operator module BLXCLAKorTubing).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXITubingOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXITubingOperator)

 public:
  // The operation's own methods follow the base slots in the order of the
  // operator that implements them (BLXCLAKorTubing); they are declared
  // together with that operator.
};
DRX_DECLARE_HANDLE(BLXITubingOperator)
