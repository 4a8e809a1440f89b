// Identifiers and meta object of the test operator's operation interface.
#include "BLXITestOperator.h"

#define DRX_GUID DRX_GUID_DEFINE
#include "BLXTestOperatorIdentifiers.def"
#undef DRX_GUID

DRX_IMPLEMENT_INTERFACE(BLXITestOperator, DRXBaseUnknown)
