// BLXIPrepareCurvesOperator: operation interface of the prepare curves operation
// (interface identifier IID_BLXIPrepareCurvesOperator, component CLSID_BLXFactoryAccessKorPrepareCurves;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIPrepareCurvesOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIPrepareCurvesOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXIPrepareCurvesOperator)
