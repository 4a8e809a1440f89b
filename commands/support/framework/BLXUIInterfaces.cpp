// Interfaces of the feature framework that commands use.
#include "BLXUIInterfaces.h"

#define DRX_GUID(name, text) BLX_UI_FRAMEWORK_API DRX_GUID_DEFINE(name, text)
#include "BLXUIFrameworkIdentifiers.def"
#undef DRX_GUID

DRX_IMPLEMENT_INTERFACE(BLXIFeatureFactoryServant, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(BLXIGlobalUndo, DRXBaseUnknown)
