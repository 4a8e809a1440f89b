// Export mark of the KorAnalysis library. The library is built with hidden
// visibility: only declarations marked KOR_ANALYSIS_API (classes, functions,
// variables) are part of its public interface and seen by other libraries.
#pragma once

#define KOR_ANALYSIS_API __attribute__((visibility("default")))
