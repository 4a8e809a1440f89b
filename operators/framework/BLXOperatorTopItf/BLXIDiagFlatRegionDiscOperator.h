// BLXIDiagFlatRegionDiscOperator: operation interface of the diag flat region disc operation
// (interface identifier IID_BLXIDiagFlatRegionDiscOperator, component CLSID_BLXFactoryAccessKorDiagFlatRegionDisc;
// served by the operator module BLXCLAKorDiagFlatRegionDisc).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIDiagFlatRegionDiscOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIDiagFlatRegionDiscOperator)

 public:
  // The operation's own methods follow the base slots in the order of the
  // operator that implements them (BLXCLAKorDiagFlatRegionDisc); they are declared
  // together with that operator.
};
DRX_DECLARE_HANDLE(BLXIDiagFlatRegionDiscOperator)
