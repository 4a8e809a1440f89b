// BLXISingleCellOperator: operation interface of the single cell operation
// (interface identifier IID_BLXISingleCellOperator, component CLSID_BLXFactoryAccessKorSingleCell;
// served by the operator module BLXCLAKorSingleCell).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXISingleCellOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXISingleCellOperator)

 public:
  // The operation's own methods follow the base slots in the order of the
  // operator that implements them (BLXCLAKorSingleCell); they are declared
  // together with that operator.
};
DRX_DECLARE_HANDLE(BLXISingleCellOperator)
