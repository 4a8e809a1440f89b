// BLXIDiagDeviationOperator: operation interface of the diag deviation operation
// (interface identifier IID_BLXIDiagDeviationOperator, component CLSID_BLXFactoryAccessKorDiagDeviation;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIDiagDeviationOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIDiagDeviationOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXIDiagDeviationOperator)
