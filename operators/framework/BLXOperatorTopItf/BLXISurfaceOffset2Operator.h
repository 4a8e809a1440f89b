// BLXISurfaceOffset2Operator: operation interface of the surface offset2 operation
// (interface identifier IID_BLXISurfaceOffset2Operator, component CLSID_BLXFactoryAccessKorSurfaceOffset2;
// served by the operator module BLXCLAKorSurfaceOffset2).
#ifndef BLXISurfaceOffset2Operator_H
#define BLXISurfaceOffset2Operator_H

#include "BLXOperatorIdentifiers.h"
#include "DRXBaseUnknown.h"

class BLXISurfaceOffset2Operator : public DRXBaseUnknown
{
  DRX_DECLARE_INTERFACE(BLXISurfaceOffset2Operator)

public:
  // The operation's own methods follow the base slots in the order of the
  // operator that implements them (BLXCLAKorSurfaceOffset2); they are declared
  // together with that operator.
};
DRX_DECLARE_HANDLE(BLXISurfaceOffset2Operator)

#endif
