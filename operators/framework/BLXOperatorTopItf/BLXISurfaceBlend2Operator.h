// BLXISurfaceBlend2Operator: operation interface of the surface blend2 operation
// (interface identifier IID_BLXISurfaceBlend2Operator, component CLSID_BLXFactoryAccessKorSurfaceBlend2;
// no operator module of this system serves it).
#pragma once

#include "BLXOperationSlots.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXISurfaceBlend2Operator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXISurfaceBlend2Operator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier. The operation's own methods
  // are fixed in number (88) and order: they follow the slots of
  // DRXBaseUnknown, and a caller reaches the outside module's implementation
  // through them. This system gives them no meaning of its own, so each is
  // named after its place; a serving module implements every one.
  BLX_SLOTS_88(BLX_OUTSIDE_OPERATION_METHOD)
};
DRX_DECLARE_HANDLE(BLXISurfaceBlend2Operator)
