// BLXIDiagIsoCurvatureOperator: operation interface of the diag iso curvature operation
// (interface identifier IID_BLXIDiagIsoCurvatureOperator, component CLSID_BLXFactoryAccessKorDiagIsoCurvature;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIDiagIsoCurvatureOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIDiagIsoCurvatureOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXIDiagIsoCurvatureOperator)
