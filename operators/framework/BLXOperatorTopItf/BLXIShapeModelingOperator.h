// BLXIShapeModelingOperator: operation interface of the shape modeling operation
// (interface identifier IID_BLXIShapeModelingOperator, component CLSID_BLXFactoryAccessKorShapeModeling;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIShapeModelingOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIShapeModelingOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXIShapeModelingOperator)
