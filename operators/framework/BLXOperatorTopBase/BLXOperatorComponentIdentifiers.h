// Identifiers of the shared versioned parameter components (types 1 to 5), the
// keys under which a model stores their versions.
#pragma once

#include "DRXGuid.h"

#define DRX_GUID DRX_GUID_DECLARE
#include "BLXOperatorComponentIdentifiers.def"
#undef DRX_GUID
