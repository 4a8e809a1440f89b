// Export mark of the BLXTestingProduct library. The library is built with hidden
// visibility: only declarations marked BLX_TESTING_PRODUCT_API (classes, functions,
// variables) are part of its public interface and seen by other libraries.
#pragma once

#define BLX_TESTING_PRODUCT_API __attribute__((visibility("default")))
