// Export mark of the BLXOperatorPlugin library. The library is built with hidden
// visibility: only declarations marked BLX_OPERATOR_PLUGIN_API (classes, functions,
// variables) are part of its public interface and seen by other libraries.
#pragma once

#define BLX_OPERATOR_PLUGIN_API __attribute__((visibility("default")))
