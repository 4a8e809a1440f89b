// Export mark of the KorModelling library. The library is built with hidden
// visibility: only declarations marked KOR_MODELLING_API (classes, functions,
// variables) are part of its public interface and seen by other libraries.
#pragma once

#define KOR_MODELLING_API __attribute__((visibility("default")))
