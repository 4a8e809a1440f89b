// Export mark of the KorTessellation library. The library is built with hidden
// visibility: only declarations marked KOR_TESSELLATION_API (classes, functions,
// variables) are part of its public interface and seen by other libraries.
#pragma once

#define KOR_TESSELLATION_API __attribute__((visibility("default")))
