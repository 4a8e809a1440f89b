// BLXIProjectOperator: operation interface of the project operation
// (interface identifier IID_BLXIProjectOperator, component CLSID_BLXFactoryAccessKorProject;
// served by the operator module BLXCLAKorProject).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIProjectOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIProjectOperator)

 public:
  // The operation's own methods follow the base slots in the order of the
  // operator that implements them (BLXCLAKorProject); they are declared
  // together with that operator.
};
DRX_DECLARE_HANDLE(BLXIProjectOperator)
