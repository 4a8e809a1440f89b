// Export mark of the DRXTestComponentItf library. The library is built with hidden
// visibility: only declarations marked DRX_TEST_COMPONENT_ITF_API (classes, functions,
// variables) are part of its public interface and seen by other libraries.
#pragma once

#define DRX_TEST_COMPONENT_ITF_API __attribute__((visibility("default")))
