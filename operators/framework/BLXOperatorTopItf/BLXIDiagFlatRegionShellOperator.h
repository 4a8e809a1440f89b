// BLXIDiagFlatRegionShellOperator: operation interface of the diag flat region shell operation
// (interface identifier IID_BLXIDiagFlatRegionShellOperator, component CLSID_BLXFactoryAccessKorDiagFlatRegionShell;
// served by the operator module BLXCLAKorDiagFlatRegionShell).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIDiagFlatRegionShellOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIDiagFlatRegionShellOperator)

 public:
  // The operation's own methods follow the base slots in the order of the
  // operator that implements them (BLXCLAKorDiagFlatRegionShell); they are declared
  // together with that operator.
};
DRX_DECLARE_HANDLE(BLXIDiagFlatRegionShellOperator)
