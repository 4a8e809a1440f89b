// Interface identifiers of the generic operator interface and of the 63
// operation interfaces, and the 68 class identifiers of the operator
// components (values in BLXOperatorIdentifiers.def).
#pragma once

#include "DRXGuid.h"

#define DRX_GUID DRX_GUID_DECLARE
#include "BLXOperatorIdentifiers.def"
#undef DRX_GUID
