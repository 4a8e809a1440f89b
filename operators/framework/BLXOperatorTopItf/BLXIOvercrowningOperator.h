// BLXIOvercrowningOperator: operation interface of the overcrowning operation
// (interface identifier IID_BLXIOvercrowningOperator, component CLSID_BLXFactoryAccessKorOvercrowning;
// served by the operator module BLXCLAKorOvercrowning).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIOvercrowningOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIOvercrowningOperator)

 public:
  // The operation's own methods follow the base slots in the order of the
  // operator that implements them (BLXCLAKorOvercrowning); they are declared
  // together with that operator.
};
DRX_DECLARE_HANDLE(BLXIOvercrowningOperator)
