// Interface identifiers of the generic operator interface and of the 63
// operation interfaces, and the 68 class identifiers of the operator
// components (values in BLXOperatorIdentifiers.def).
#pragma once

#include "BLXOperatorTopItfExport.h"
#include "DRXGuid.h"

#define DRX_GUID(name, text) BLX_OPERATOR_TOP_ITF_API DRX_GUID_DECLARE(name, text)
#include "BLXOperatorIdentifiers.def"
#undef DRX_GUID
