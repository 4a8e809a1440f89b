// BLXIPlaneSectionsOperator: operation interface of the plane sections operation
// (interface identifier IID_BLXIPlaneSectionsOperator, component CLSID_BLXFactoryAccessKorPlaneSections;
// no operator module of this system serves it).
#pragma once

#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIPlaneSectionsOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIPlaneSectionsOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier.
};
DRX_DECLARE_HANDLE(BLXIPlaneSectionsOperator)
