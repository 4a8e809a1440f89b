// BLXISurfaceConversionOperator: operation interface of the surface conversion operation
// (interface identifier IID_BLXISurfaceConversionOperator, component CLSID_BLXFactoryAccessKorSurfaceConversion;
// served by the operator module BLXCLAKorSurfaceConversion).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXISurfaceConversionOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXISurfaceConversionOperator)

 public:
  // The operation's own methods follow the base slots in the order of the
  // operator that implements them (BLXCLAKorSurfaceConversion); they are declared
  // together with that operator.
};
DRX_DECLARE_HANDLE(BLXISurfaceConversionOperator)
