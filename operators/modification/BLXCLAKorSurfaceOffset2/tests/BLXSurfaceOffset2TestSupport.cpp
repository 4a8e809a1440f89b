// The surface-offset operator made through the operator factory, for its tests.
#include "BLXSurfaceOffset2TestSupport.h"

#include "BLXCreateTopologicalOperator.h"

namespace SurfaceOffset2Test {
BLXISurfaceOffset2Operator_var CreateOperator(DRXGeoFactory* factory, DRXSoftwareConfiguration* configuration) {
  DRXTopData topData(configuration);
  DRXGeoFactory_var f(factory);
  BLXITopologicalOperator_var op;
  if (FAILED(BLXCreateTopologicalOperator(IID_BLXISurfaceOffset2Operator, op, f, &topData)) || !op) return nullptr;
  return BLXISurfaceOffset2Operator_var(op.get());
}

BLXITopologicalOperator_var Base(BLXISurfaceOffset2Operator* op) {
  return BLXITopologicalOperator_var(op);
}
}  // namespace SurfaceOffset2Test
