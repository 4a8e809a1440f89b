// Export mark of the BLXOperatorSupport library. The library is built with hidden
// visibility: only declarations marked BLX_OPERATOR_SUPPORT_API (classes, functions,
// variables) are part of its public interface and seen by other libraries.
#pragma once

#define BLX_OPERATOR_SUPPORT_API __attribute__((visibility("default")))
