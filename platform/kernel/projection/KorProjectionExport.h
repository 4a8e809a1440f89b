// Export mark of the KorProjection library. The library is built with hidden
// visibility: only declarations marked KOR_PROJECTION_API are part of its
// public interface and seen by other libraries.
#pragma once

#define KOR_PROJECTION_API __attribute__((visibility("default")))
