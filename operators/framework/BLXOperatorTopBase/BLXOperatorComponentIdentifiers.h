// Identifiers of the shared versioned parameter components (types 1 to 5), the
// keys under which a model stores their versions.
#pragma once

#include "BLXOperatorTopBaseExport.h"
#include "DRXGuid.h"

#define DRX_GUID(name, text) BLX_OPERATOR_TOP_BASE_API DRX_GUID_DECLARE(name, text)
#include "BLXOperatorComponentIdentifiers.def"
#undef DRX_GUID
