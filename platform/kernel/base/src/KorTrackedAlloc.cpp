// Tracked allocation: every block carries a small header with its size so
// that the live block and byte counts stay exact; a test switch can make
// chosen allocation calls fail.
#include "KorTrackedAlloc.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Header in front of every block; its size keeps the user block aligned
// like malloc's.
union Header {
  std::size_t size;
  std::max_align_t align;
};

std::size_t g_live_blocks = 0;
std::size_t g_live_bytes = 0;
std::size_t g_calls = 0;
int g_skip = 0;
int g_fail = 0;

// Counts the call and answers whether the failure switch selects it.
bool selected_to_fail() {
  ++g_calls;
  if (g_fail <= 0) return false;
  if (g_skip > 0) {
    --g_skip;
    return false;
  }
  --g_fail;
  return true;
}

Header* header_of(void* block) {
  return static_cast<Header*>(block) - 1;
}

}  // namespace

void* f_malloc(std::size_t size, const char*, int) {
  if (selected_to_fail()) return nullptr;
  if (size == 0) size = 1;
  if (size > std::numeric_limits<std::size_t>::max() - sizeof(Header)) return nullptr;
  auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + size));
  if (!h) return nullptr;
  h->size = size;
  ++g_live_blocks;
  g_live_bytes += size;
  return h + 1;
}

void* f_calloc(std::size_t count, std::size_t size, const char* source, int line) {
  if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size) {
    ++g_calls;  // a refused request still counts as a call
    return nullptr;
  }
  void* block = f_malloc(count * size, source, line);
  if (block) std::memset(block, 0, count * size == 0 ? 1 : count * size);
  return block;
}

void* f_realloc(void* block, std::size_t size, const char* source, int line) {
  if (!block) return f_malloc(size, source, line);
  if (selected_to_fail()) return nullptr;
  if (size == 0) size = 1;
  if (size > std::numeric_limits<std::size_t>::max() - sizeof(Header)) return nullptr;
  Header* old = header_of(block);
  const std::size_t old_size = old->size;
  auto* h = static_cast<Header*>(std::realloc(old, sizeof(Header) + size));
  if (!h) return nullptr;
  h->size = size;
  g_live_bytes = g_live_bytes - old_size + size;
  return h + 1;
}

void f_free(void* block, const char*, int) {
  if (!block) return;
  Header* h = header_of(block);
  --g_live_blocks;
  g_live_bytes -= h->size;
  std::free(h);
}

std::size_t kor_alloc_live_blocks() {
  return g_live_blocks;
}
std::size_t kor_alloc_live_bytes() {
  return g_live_bytes;
}
std::size_t kor_alloc_call_count() {
  return g_calls;
}

void kor_alloc_fail_next(int count, int skip) {
  g_fail = count > 0 ? count : 0;
  g_skip = count > 0 && skip > 0 ? skip : 0;
}

int kor_alloc_pending_failures() {
  return g_fail;
}
