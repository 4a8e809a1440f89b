// BLXILoftOperator: operation interface of the loft operation
// (interface identifier IID_BLXILoftOperator, component CLSID_BLXFactoryAccessKorLoft;
// no operator module of this system serves it).
#pragma once

#include "BLXOperationSlots.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXILoftOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXILoftOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier. The operation's own methods
  // are fixed in number (68) and order: they follow the slots of
  // DRXBaseUnknown, and a caller reaches the outside module's implementation
  // through them. This system gives them no meaning of its own, so each is
  // named after its place; a serving module implements every one.
  BLX_SLOTS_68(BLX_OUTSIDE_OPERATION_METHOD)
};
DRX_DECLARE_HANDLE(BLXILoftOperator)
