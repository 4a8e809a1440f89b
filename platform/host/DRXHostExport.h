// Export marks of the DRXHost library and of component modules. Every library
// is built with hidden visibility: only declarations marked DRX_HOST_API
// (classes, functions, variables) are part of the host's public interface.
#pragma once

#define DRX_HOST_API __attribute__((visibility("default")))

// The entry points of a component module (DRXDllGetClassObject and the creators
// it registers in the dictionary), found by name with dlsym: the only names a
// module exports.
#define DRX_MODULE_EXPORT __attribute__((visibility("default")))
