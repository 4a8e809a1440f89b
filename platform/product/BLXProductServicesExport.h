// Export mark of the BLXProductServices library. The library is built with hidden
// visibility: only declarations marked BLX_PRODUCT_SERVICES_API (classes, functions,
// variables) are part of its public interface and seen by other libraries.
#pragma once

#define BLX_PRODUCT_SERVICES_API __attribute__((visibility("default")))
