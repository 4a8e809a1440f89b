// BLXIAssembleShellsOperator: operation interface of the assemble shells operation
// (interface identifier IID_BLXIAssembleShellsOperator, component CLSID_BLXFactoryAccessKorAssembleShells;
// served by the operator module BLXCLAKorAssembleShells).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIAssembleShellsOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIAssembleShellsOperator)

 public:
  // The operation's own methods follow the base slots in the order of the
  // operator that implements them (BLXCLAKorAssembleShells); they are declared
  // together with that operator.
};
DRX_DECLARE_HANDLE(BLXIAssembleShellsOperator)
