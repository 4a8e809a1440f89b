// Export mark of the BLXbasics library. The library is built with hidden
// visibility: only declarations marked BLX_BASICS_API (classes, functions,
// variables) are part of its public interface and seen by other libraries.
#pragma once

#define BLX_BASICS_API __attribute__((visibility("default")))
