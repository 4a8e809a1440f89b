// BLXIShadowBorderOperator: operation interface of the shadow border operation
// (interface identifier IID_BLXIShadowBorderOperator, component CLSID_BLXFactoryAccessKorShadowBorder;
// served by the operator module BLXCLAKorShadowBorder).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIShadowBorderOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIShadowBorderOperator)

 public:
  // The operation's own methods follow the base slots in the order of the
  // operator that implements them (BLXCLAKorShadowBorder); they are declared
  // together with that operator.
};
DRX_DECLARE_HANDLE(BLXIShadowBorderOperator)
