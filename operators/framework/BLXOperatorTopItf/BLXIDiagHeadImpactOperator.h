// BLXIDiagHeadImpactOperator: operation interface of the diag head impact operation
// (interface identifier IID_BLXIDiagHeadImpactOperator, component CLSID_BLXFactoryAccessKorDiagHeadImpact;
// served by the operator module BLXCLAKorDiagHeadImpact).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIDiagHeadImpactOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIDiagHeadImpactOperator)

 public:
  // The operation's own methods follow the base slots in the order of the
  // operator that implements them (BLXCLAKorDiagHeadImpact); they are declared
  // together with that operator.
};
DRX_DECLARE_HANDLE(BLXIDiagHeadImpactOperator)
