// BLXISurfaceGenerationOperator: operation interface of the surface generation operation
// (interface identifier IID_BLXISurfaceGenerationOperator, component CLSID_BLXFactoryAccessKorSurfaceGeneration;
// served by the operator module BLXCLAKorSurfaceGeneration).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXISurfaceGenerationOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXISurfaceGenerationOperator)

 public:
  // The operation's own methods follow the base slots in the order of the
  // operator that implements them (BLXCLAKorSurfaceGeneration); they are declared
  // together with that operator.
};
DRX_DECLARE_HANDLE(BLXISurfaceGenerationOperator)
