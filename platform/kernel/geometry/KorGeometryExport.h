// Export mark of the KorGeometry library. The library is built with hidden
// visibility: only declarations marked KOR_GEOMETRY_API (classes, functions,
// variables) are part of its public interface and seen by other libraries.
#pragma once

#define KOR_GEOMETRY_API __attribute__((visibility("default")))
