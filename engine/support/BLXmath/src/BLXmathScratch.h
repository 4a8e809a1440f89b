// BLXmath internal: scratch space of the library through the kernel's tracked allocation,
// named by the routine that asks for it and a fixed report position of that routine.
#pragma once

#include <cstddef>

#include "KorTrackedAlloc.h"

namespace blxmath {

inline void* scratch_alloc(std::size_t bytes, const char* source, int line) {
  return f_malloc(bytes, source, line);
}

inline void scratch_free(void* block, const char* source, int line) {
  f_free(block, source, line);
}

}  // namespace blxmath
