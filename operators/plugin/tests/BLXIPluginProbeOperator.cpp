// Identifiers and meta object of the probe plug-in's operation interface.
#include "BLXIPluginProbeOperator.h"

#define DRX_GUID DRX_GUID_DEFINE
#include "BLXPluginProbeIdentifiers.def"
#undef DRX_GUID

DRX_IMPLEMENT_INTERFACE(BLXIPluginProbeOperator, DRXBaseUnknown)
