// BLXIAcceleratedSurfaceOperator: operation interface of the accelerated surface operation
// (interface identifier IID_BLXIAcceleratedSurfaceOperator, component CLSID_BLXFactoryAccessKorAcceleratedSurface;
// no operator module of this system serves it).
#pragma once

#include "BLXOperationSlots.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIAcceleratedSurfaceOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIAcceleratedSurfaceOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier. The operation's own methods
  // are fixed in number (18) and order: they follow the slots of
  // DRXBaseUnknown, and a caller reaches the outside module's implementation
  // through them. This system gives them no meaning of its own, so each is
  // named after its place; a serving module implements every one.
  BLX_SLOTS_18(BLX_OUTSIDE_OPERATION_METHOD)
};
DRX_DECLARE_HANDLE(BLXIAcceleratedSurfaceOperator)
