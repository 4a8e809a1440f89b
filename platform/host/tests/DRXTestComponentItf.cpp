// Identifiers and interface meta classes of the host runtime's tests.
#include "DRXTestComponentItf.h"

#define DRX_GUID(name, text) DRX_TEST_COMPONENT_ITF_API DRX_GUID_DEFINE(name, text)
#include "DRXTestComponent.def"
#undef DRX_GUID

DRX_IMPLEMENT_INTERFACE(DRXITestGreeter, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(DRXITestCounter, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(DRXITestShape, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(DRXITestCircle, DRXITestShape)
DRX_IMPLEMENT_INTERFACE(DRXITestUnanswered, DRXBaseUnknown)
