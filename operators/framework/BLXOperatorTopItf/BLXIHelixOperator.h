// BLXIHelixOperator: operation interface of the helix operation
// (interface identifier IID_BLXIHelixOperator, component CLSID_BLXFactoryAccessKorHelix;
// no operator module of this system serves it).
#pragma once

#include "BLXOperationSlots.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIHelixOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIHelixOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier. The operation's own methods
  // are fixed in number (22) and order: they follow the slots of
  // DRXBaseUnknown, and a caller reaches the outside module's implementation
  // through them. This system gives them no meaning of its own, so each is
  // named after its place; a serving module implements every one.
  BLX_SLOTS_22(BLX_OUTSIDE_OPERATION_METHOD)
};
DRX_DECLARE_HANDLE(BLXIHelixOperator)
