// Export mark of the BLXmath library. The library is built with hidden
// visibility: only declarations marked BLX_MATH_API (classes, functions,
// variables) are part of its public interface and seen by other libraries.
#pragma once

#define BLX_MATH_API __attribute__((visibility("default")))
