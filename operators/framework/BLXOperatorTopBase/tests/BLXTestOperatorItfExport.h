// Export mark of the BLXTestOperatorItf library. The library is built with hidden
// visibility: only declarations marked BLX_TEST_OPERATOR_ITF_API (classes, functions,
// variables) are part of its public interface and seen by other libraries.
#pragma once

#define BLX_TEST_OPERATOR_ITF_API __attribute__((visibility("default")))
