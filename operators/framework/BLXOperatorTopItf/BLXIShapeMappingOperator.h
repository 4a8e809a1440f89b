// BLXIShapeMappingOperator: operation interface of the shape mapping operation
// (interface identifier IID_BLXIShapeMappingOperator, component CLSID_BLXFactoryAccessKorShapeMapping;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIShapeMappingOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIShapeMappingOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXIShapeMappingOperator)
