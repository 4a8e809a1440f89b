// BLXIMergeBodiesOperator: operation interface of the merge bodies operation
// (interface identifier IID_BLXIMergeBodiesOperator, component CLSID_BLXFactoryAccessMergeBodies;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIMergeBodiesOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIMergeBodiesOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXIMergeBodiesOperator)
