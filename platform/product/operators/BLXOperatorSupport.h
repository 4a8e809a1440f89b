// The product's operator support in one include: host bodies with kernel
// content, the adaptor, the input/output classes, the mappers, cell
// restructuring and the 3D conversions.
#pragma once

#include "BLXCLASurfaceOffset2.h"
#include "BLXCellRestructuring.h"
#include "BLXConvert3d.h"
#include "BLXKorBody.h"
#include "BLXMapApproximationOptions.h"
#include "BLXMapOperatorResultQualities.h"
#include "BLXOperatorStates.h"
#include "BLXTopAdaptor.h"
