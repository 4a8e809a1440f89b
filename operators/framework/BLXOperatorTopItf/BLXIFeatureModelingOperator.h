// BLXIFeatureModelingOperator: operation interface of the feature modeling operation
// (interface identifier IID_BLXIFeatureModelingOperator, component CLSID_BLXFactoryAccessKorFeatureModeling;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIFeatureModelingOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIFeatureModelingOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXIFeatureModelingOperator)
