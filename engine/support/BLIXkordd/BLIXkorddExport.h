// Export mark of the BLIXkordd library. The library is built with hidden
// visibility: only declarations marked BLIX_KORDD_API (classes, functions,
// variables) are part of its public interface and seen by other libraries.
#pragma once

#define BLIX_KORDD_API __attribute__((visibility("default")))
