// Identifiers and meta object of the probe plug-in's operation interface.
#include "BLXIPluginProbeOperator.h"

#define DRX_GUID(name, text) BLX_PLUGIN_PROBE_ITF_API DRX_GUID_DEFINE(name, text)
#include "BLXPluginProbeIdentifiers.def"
#undef DRX_GUID

DRX_IMPLEMENT_INTERFACE(BLXIPluginProbeOperator, DRXBaseUnknown)
