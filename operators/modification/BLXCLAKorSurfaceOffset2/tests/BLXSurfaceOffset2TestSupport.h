// Shared pieces of the surface-offset operator tests: the operator made
// through the operator factory against a model configuration, and its base
// interface. Input bodies come from BLXBodyFixtures, measurements from
// KorCgTestMeasures.
#pragma once

#include "BLXISurfaceOffset2Operator.h"
#include "BLXITopologicalOperator.h"
#include "DRXSoftwareConfiguration.h"

namespace SurfaceOffset2Test {
// The surface-offset operator made through the operator factory for the model
// of `configuration`, with the factory; null when it cannot be made.
BLXISurfaceOffset2Operator_var CreateOperator(DRXGeoFactory* factory, DRXSoftwareConfiguration* configuration);
BLXITopologicalOperator_var Base(BLXISurfaceOffset2Operator* op);
}  // namespace SurfaceOffset2Test
