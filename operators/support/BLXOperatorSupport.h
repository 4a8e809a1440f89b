// The product's operator support in one include: host bodies with kernel
// content, the adaptor, the input/output classes, the mappers, cell
// restructuring and the 3D conversions. This library stands in for the
// product's operator library and is not a deliverable; it sits above the
// operator framework (BLXCLA<Op> derives from BLXTopOperator) and below the
// plug-in frame.
#pragma once

#include "BLXCLAGlobalSurfaceOffset.h"
#include "BLXCLAReduction.h"
#include "BLXCLASmoothing.h"
#include "BLXCLASurfaceConversion.h"
#include "BLXCLASurfaceOffset2.h"
#include "BLXCellRestructuring.h"
#include "BLXConvert3d.h"
#include "BLXKorBody.h"
#include "BLXMapApproximationOptions.h"
#include "BLXMapOperatorResultQualities.h"
#include "BLXOperatorStates.h"
#include "BLXTopAdaptor.h"
