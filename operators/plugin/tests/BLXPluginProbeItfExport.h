// Export mark of the BLXPluginProbeItf library. The library is built with hidden
// visibility: only declarations marked BLX_PLUGIN_PROBE_ITF_API (classes, functions,
// variables) are part of its public interface and seen by other libraries.
#pragma once

#define BLX_PLUGIN_PROBE_ITF_API __attribute__((visibility("default")))
