// Export mark of the BLXOperatorTopBase library. The library is built with hidden
// visibility: only declarations marked BLX_OPERATOR_TOP_BASE_API (classes, functions,
// variables) are part of its public interface and seen by other libraries.
#pragma once

#define BLX_OPERATOR_TOP_BASE_API __attribute__((visibility("default")))
