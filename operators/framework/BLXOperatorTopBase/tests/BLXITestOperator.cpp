// Identifiers and meta object of the test operator's operation interface.
#include "BLXITestOperator.h"

#define DRX_GUID(name, text) BLX_TEST_OPERATOR_ITF_API DRX_GUID_DEFINE(name, text)
#include "BLXTestOperatorIdentifiers.def"
#undef DRX_GUID

DRX_IMPLEMENT_INTERFACE(BLXITestOperator, DRXBaseUnknown)
