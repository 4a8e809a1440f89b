// Definitions of the operator framework's interface and class identifiers.
#include "BLXOperatorIdentifiers.h"

#define DRX_GUID DRX_GUID_DEFINE
#include "BLXOperatorIdentifiers.def"
#undef DRX_GUID
