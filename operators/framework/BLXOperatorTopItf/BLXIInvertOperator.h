// BLXIInvertOperator: operation interface of the invert operation
// (interface identifier IID_BLXIInvertOperator, component CLSID_BLXFactoryAccessKorInvert;
// served by the operator module BLXCLAKorInvert).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIInvertOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIInvertOperator)

 public:
  // The operation's own methods follow the base slots in the order of the
  // operator that implements them (BLXCLAKorInvert); they are declared
  // together with that operator.
};
DRX_DECLARE_HANDLE(BLXIInvertOperator)
