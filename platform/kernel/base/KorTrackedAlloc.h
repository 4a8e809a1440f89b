// Tracked heap allocation of the kernel (f_malloc / f_free): counts the live
// blocks and bytes, and carries a test-only switch that makes chosen future
// allocations fail (return null) so that error paths can be exercised.
#pragma once

#include <cstddef>

#include "KorBaseExport.h"

// Allocates `size` bytes (a zero size is served as one byte). The source and
// line name the caller for diagnostics; they are optional. Returns null when
// the allocation fails or the failure switch selects this call.
KOR_BASE_API void* f_malloc(std::size_t size, const char* source = nullptr, int line = 0);

// Allocates `count` * `size` zeroed bytes; null on overflow or failure.
KOR_BASE_API void* f_calloc(std::size_t count, std::size_t size, const char* source = nullptr, int line = 0);

// Resizes a block from f_malloc/f_calloc/f_realloc. A null block behaves as
// f_malloc. On failure returns null and leaves the old block untouched.
KOR_BASE_API void* f_realloc(void* block, std::size_t size, const char* source = nullptr, int line = 0);

// Gives back a block from the functions above; null is ignored.
KOR_BASE_API void f_free(void* block, const char* source = nullptr, int line = 0);

// Number of blocks handed out and not yet given back.
KOR_BASE_API std::size_t kor_alloc_live_blocks();
// Bytes held by those blocks (as requested by the callers).
KOR_BASE_API std::size_t kor_alloc_live_bytes();
// Number of allocation calls made so far (successful or not).
KOR_BASE_API std::size_t kor_alloc_call_count();

// Test-only switch: after `skip` further allocation calls succeed, the next
// `count` calls fail (return null); later calls succeed again. A count of 0
// switches the injection off. Every call of f_malloc, f_calloc and f_realloc
// counts as one allocation call.
KOR_BASE_API void kor_alloc_fail_next(int count, int skip = 0);
// Allocation calls still to fail under the switch (0 when it is off).
KOR_BASE_API int kor_alloc_pending_failures();
