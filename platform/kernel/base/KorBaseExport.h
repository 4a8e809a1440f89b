// Export mark of the KorBase library. The library is built with hidden
// visibility: only declarations marked KOR_BASE_API (classes, functions,
// variables) are part of its public interface and seen by other libraries.
#pragma once

#define KOR_BASE_API __attribute__((visibility("default")))
