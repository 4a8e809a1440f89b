// Export mark of the BLIXutl library. The library is built with hidden
// visibility: only declarations marked BLIX_UTL_API (classes, functions,
// variables) are part of its public interface and seen by other libraries.
#pragma once

#define BLIX_UTL_API __attribute__((visibility("default")))
