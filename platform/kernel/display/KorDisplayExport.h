// Export mark of the KorDisplay library. The library is built with hidden
// visibility: only declarations marked KOR_DISPLAY_API (classes, functions,
// variables) are part of its public interface and seen by other libraries.
#pragma once

#define KOR_DISPLAY_API __attribute__((visibility("default")))
