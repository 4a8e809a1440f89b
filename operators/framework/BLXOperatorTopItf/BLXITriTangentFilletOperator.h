// BLXITriTangentFilletOperator: operation interface of the tri tangent fillet operation
// (interface identifier IID_BLXITriTangentFilletOperator, component CLSID_BLXFactoryAccessKorTriTangentFillet;
// served by the operator module BLXCLAKorTriTangentFillet).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXITriTangentFilletOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXITriTangentFilletOperator)

 public:
  // The operation's own methods follow the base slots in the order of the
  // operator that implements them (BLXCLAKorTriTangentFillet); they are declared
  // together with that operator.
};
DRX_DECLARE_HANDLE(BLXITriTangentFilletOperator)
