// BLXIShapeModelingOperator: operation interface of the shape modeling operation
// (interface identifier IID_BLXIShapeModelingOperator, component CLSID_BLXFactoryAccessKorShapeModeling;
// no operator module of this system serves it).
#pragma once

#include "BLXOperationSlots.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class BLX_OPERATOR_TOP_ITF_API BLXIShapeModelingOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIShapeModelingOperator)

 public:
  // No operator module of this system serves this operation; a module
  // outside it may, under its class identifier. The operation's own methods
  // are fixed in number (33) and order: they follow the slots of
  // DRXBaseUnknown, and a caller reaches the outside module's implementation
  // through them. This system gives them no meaning of its own, so each is
  // named after its place; a serving module implements every one.
  BLX_SLOTS_33(BLX_OUTSIDE_OPERATION_METHOD)
};
DRX_DECLARE_HANDLE(BLXIShapeModelingOperator)
