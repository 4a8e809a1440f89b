// Definitions of the operator framework's interface and class identifiers.
#include "BLXOperatorIdentifiers.h"

#define DRX_GUID(name, text) BLX_OPERATOR_TOP_ITF_API DRX_GUID_DEFINE(name, text)
#include "BLXOperatorIdentifiers.def"
#undef DRX_GUID
