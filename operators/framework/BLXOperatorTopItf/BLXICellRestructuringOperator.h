// BLXICellRestructuringOperator: operation interface of the cell restructuring operation
// (interface identifier IID_BLXICellRestructuringOperator, component CLSID_BLXFactoryAccessKorCellRestructuring;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXICellRestructuringOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXICellRestructuringOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXICellRestructuringOperator)
