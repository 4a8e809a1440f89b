// The record pool (igrAlloc and its functions) and the memory strategies
// KorMemory, KorAlloc, KorMalloc and KorNewDelete.
#include "KorMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>

#include "KorAssert.h"

namespace {

constexpr std::size_t kInitMinimum = 10000;    // smallest first chunk request
constexpr std::size_t kSlack = 1000;           // added to every chunk request
constexpr std::size_t kGrowMinimum = 4194296;  // 4 MiB less 8
constexpr std::size_t kRetryStep = 10000;
const char* const kMallocSource = "qrt_util/utl_xmalloc";

// Rounds up to a multiple of 8: 13 gives 20 & ~7 = 16, and 16 stays 16. The sum wraps for values
// within 7 of the largest size_t; the test on needed in new_chunk keeps its call clear of that.
std::size_t round8(std::size_t n) {
  return (n + 7) & ~static_cast<std::size_t>(7);
}

// Free bytes of a chunk in the sense of the placement test: upper - cur (may
// be -1 for a chunk filled to its last byte).
std::ptrdiff_t room(const igrChunk* c) {
  return c->upper - c->cur;
}

// Sums the distance cur has moved in each chunk. igrFree does not move cur back, so freed blocks
// and the padding from round8 stay in the sum.
long long used_of(const igrChunk* chain) {
  long long sum = 0;
  for (const igrChunk* c = chain; c; c = c->next) sum += c->cur - c->lower;
  return sum;
}

const char* label(const char* text) {
  return text ? text : "";
}

// A new chunk for `needed` bytes, at least `minimum` bytes large; null (with
// the FATAL and ERROR lines on the pool's log) when no request succeeds.
igrChunk* new_chunk(igrAlloc* pool, std::size_t needed, std::size_t minimum, const char* what, const char* who) {
  std::size_t size = 0;
  // Keeps needed + kSlack and the rounding after it from wrapping. A larger request leaves size at
  // 0 and goes straight to the log lines.
  if (needed <= std::numeric_limits<std::size_t>::max() - kSlack - 8) {
    size = needed + kSlack;
    if (size < minimum) size = minimum;
    size = round8(size);
    for (;;) {
      if (void* raw = std::malloc(size)) {
        auto* c = static_cast<igrChunk*>(raw);
        const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(raw);
        char* const chunk = static_cast<char*>(raw);
        // The chunk's own pointers sit at the front of the malloc block, five of them taking 40
        // bytes at 8 bytes each. The offset is 40 to 47 and makes lower a multiple of 8; a base
        // that is already a multiple of 8 gives exactly 40.
        c->lower = chunk + (((base + 47) & ~static_cast<std::uintptr_t>(7)) - base);
        c->cur = c->lower;
        c->last = nullptr;
        // upper is the last usable byte, not one past it, hence the + 1 in write_table and in the
        // readable count of igrRealloc.
        c->upper = chunk + size - 1;
        c->next = nullptr;
        return c;
      }
      // Retries with 10000 bytes less, and gives up once the next size would be under 10000 or no
      // longer above needed. A small growth request tries 4194296, then 4184296 and so on; a first
      // chunk of 11000 gets a single attempt, since 1000 is under the limit.
      if (size < kRetryStep || size - kRetryStep < kRetryStep || size - kRetryStep <= needed) break;
      size -= kRetryStep;
    }
  }
  if (pool->log) {
    const unsigned long long below = size > kRetryStep ? size - kRetryStep : 0;
    std::fprintf(pool->log, "FATAL: Available memory below %llu bytes. %lld bytes used.\n", below,
                 used_of(pool->general));
    std::fprintf(pool->log, "ERROR: Cannot allocate %llu bytes for %s (%s)\n", static_cast<unsigned long long>(needed),
                 label(who), label(what));
  }
  return nullptr;
}

// Walks the chain and compares addresses, upper included. igrFree and igrRealloc use the result to
// tell pool blocks from pointers that came from elsewhere.
const igrChunk* chunk_holding(const igrChunk* chain, const void* block) {
  const char* p = static_cast<const char*>(block);
  for (const igrChunk* c = chain; c; c = c->next)
    if (p >= c->lower && p <= c->upper) return c;
  return nullptr;
}

void write_table(FILE* stream, const igrChunk* chain, long long sums[3]) {
  long long number = 0;
  for (const igrChunk* c = chain; c; c = c->next) {
    const long long used = c->cur - c->lower;
    // One more than room(), because the byte at upper is free too; this way used + free equals
    // total.
    const long long free = c->upper - c->cur + 1;
    const long long total = c->upper - c->lower + 1;
    std::fprintf(stream, "%12lld%12lld%12lld%12lld\n", ++number, used, free, total);
    sums[0] += used;
    sums[1] += free;
    sums[2] += total;
  }
}

}  // namespace

int igrAllocInit(igrAlloc* pool, std::int64_t size, FILE* log) {
  if (!pool) return -1;
  // Zeroing drops the chain and junk pointers without freeing them, so a pool already in use must
  // be released first, as KorAlloc::SetEmpty does.
  std::memset(pool, 0, sizeof(*pool));
  pool->log = log;
  const std::size_t request =
      size < static_cast<std::int64_t>(kInitMinimum) ? kInitMinimum : static_cast<std::size_t>(size);
  // Both chunks are asked for as "request + 1000" with that as their minimum,
  // so the first chunks are exactly request + 1000 rounded up to 8.
  const std::size_t chunk = round8(request + kSlack);
  // Records and strings get separate chains because igrStrdup packs its copies without rounding,
  // which would break the 8-byte alignment igrMalloc relies on. With size 0 both chunks are 11000
  // bytes, about 10960 of them usable.
  pool->general = new_chunk(pool, request, chunk, "buffer", "igrAllocInit");
  pool->strings = new_chunk(pool, request, chunk, "buffer", "igrAllocInit");
  return pool->strings ? 0 : -1;
}

// First fit along the general chain, else a new chunk. The comparison is strict: with 8 bytes left
// room() is 7, so 6 bytes fit and a request for 7 moves on. A pool without a general chunk returns
// null and does not grow.
void* igrMalloc(igrAlloc* pool, std::size_t size, const char* what, const char* who) {
  if (!pool || !pool->general) return nullptr;
  igrChunk* c = pool->general;
  while (c && !(room(c) > 0 && static_cast<std::size_t>(room(c)) > size)) c = c->next;
  if (!c) {
    c = new_chunk(pool, size, kGrowMinimum, what, who);
    if (!c) return nullptr;
    // The new chunk becomes the front one, the only place where igrRealloc can resize a block
    // without moving it.
    c->next = pool->general;
    pool->general = c;
  }
  char* block = c->cur;
  c->cur += round8(size);
  c->last = block;
  ++pool->allocations;
  return block;
}

void* igrRealloc(igrAlloc* pool, void* block, std::size_t size, const char* what, const char* who) {
  if (!pool) return nullptr;
  igrChunk* front = pool->general;
  char* const b = static_cast<char*>(block);
  // The newest block of the front chunk has nothing behind it, so moving cur is enough, for
  // shrinking as well as growing. With 16 bytes from b to the chunk's end, upper - b is 15; size
  // 15 passes, rounds to 16 and leaves room() at -1.
  if (b && front && b == front->last && size <= static_cast<std::size_t>(front->upper - b)) {
    front->cur = b + round8(size);
    ++pool->augmentations;
    return block;
  }
  // How much of the old block may be read: up to the end of its chunk (the
  // used end when it is the chunk's most recent block).
  std::size_t readable = 0;
  if (b) {
    const igrChunk* old = chunk_holding(pool->general, b);
    if (!old) old = chunk_holding(pool->strings, b);
    // Block sizes are not stored, so the chunk bounds the read, and the copy may take in bytes of
    // later blocks. A block found in neither chain leaves readable at 0 and nothing is copied.
    if (old) readable = static_cast<std::size_t>((b == old->last ? old->cur : old->upper + 1) - b);
  }
  // igrMalloc counts this as an allocation too, so a realloc that moves raises both counters. The
  // old block keeps its space in the chunk.
  void* moved = igrMalloc(pool, size, what, who);
  if (!moved) {
    if (pool->log)
      std::fprintf(pool->log, "ERROR: Cannot allocate %llu bytes for %s (%s)\n", static_cast<unsigned long long>(size),
                   label(who), label(what));
    return nullptr;
  }
  if (b) {
    const std::size_t n = readable < size ? readable : size;
    if (n) std::memmove(moved, b, n);
  }
  ++pool->reallocs;
  return moved;
}

void igrFree(igrAlloc* pool, void* block, const char*, const char*) {
  if (!pool || !block) return;
  // Pool memory goes back to the system by whole chunks in igrClearAlloc, so a block inside a
  // chunk is merely counted here. Other pointers reach std::free and must therefore come from
  // malloc.
  if (chunk_holding(pool->general, block) || chunk_holding(pool->strings, block)) {
    ++pool->frees;
    return;
  }
  std::free(block);
}

char* igrStrdup(igrAlloc* pool, const char* text, const char* what, const char* who) {
  if (!pool) return nullptr;
  const std::size_t size = std::strlen(text ? text : "") + 1;
  igrChunk* c = pool->strings;
  if (c) {
    while (c && !(room(c) > 0 && static_cast<std::size_t>(room(c)) > size)) c = c->next;
    if (!c) {
      c = new_chunk(pool, size, kGrowMinimum, what, who);
      if (c) {
        c->next = pool->strings;
        pool->strings = c;
      }
    }
  }
  if (!c) {
    if (pool->log)
      std::fprintf(pool->log, "ERROR: Cannot allocate %llu bytes for %s (%s)\n", static_cast<unsigned long long>(size),
                   label(who), label(what));
    return nullptr;
  }
  char* copy = c->cur;
  // No round8 here: a text of 5 characters moves cur by 6.
  c->cur += size;
  c->last = copy;
  ++pool->allocations;
  std::memcpy(copy, text ? text : "", size);
  return copy;
}

// Hands out one reusable scratch buffer per index, which stays owned by the pool. A later, larger
// request for the same index may move it, so earlier pointers must not be kept. If growing fails,
// the old buffer and its size remain in place.
char* igrGiveJunk(igrAlloc* pool, std::int64_t size, int buffer) {
  if (!pool) return nullptr;
  // The cast turns a negative index into a large value, so one comparison rejects both sides of
  // the range 0 to 2.
  if (static_cast<unsigned>(buffer) > 2u) {
    if (pool->log) std::fprintf(pool->log, "FATAL: invalid call of scanGiveJunk, buffer=%d\n", buffer);
    return nullptr;
  }
  if (pool->junk_size[buffer] <= 0 || !pool->junk[buffer]) {
    const std::int64_t n = size < 1000 ? 1000 : size;
    char* p = static_cast<char*>(std::malloc(static_cast<std::size_t>(n)));
    if (!p) return nullptr;
    pool->junk[buffer] = p;
    pool->junk_size[buffer] = n;
    return p;
  }
  if (pool->junk_size[buffer] >= size) return pool->junk[buffer];
  char* grown = static_cast<char*>(std::realloc(pool->junk[buffer], static_cast<std::size_t>(size)));
  if (!grown) return nullptr;
  pool->junk[buffer] = grown;
  pool->junk_size[buffer] = size;
  return grown;
}

// Invalidates the blocks and strings of the pool at once. The junk buffers, counters and log are
// left alone, and the null chains make a second call do nothing.
void igrClearAlloc(igrAlloc* pool) {
  if (!pool) return;
  for (igrChunk** chain : {&pool->general, &pool->strings}) {
    igrChunk* c = *chain;
    while (c) {
      igrChunk* next = c->next;
      std::free(c);
      c = next;
    }
    *chain = nullptr;
  }
}

std::int64_t igrSizeAllocated(igrAlloc* pool) {
  return used_of(pool->general);
}

void igrAllocStatistic(igrAlloc* pool, FILE* stream) {
  if (!pool || !stream) return;
  long long sums[3] = {0, 0, 0};
  std::fputs("Memory allocation summary:\n", stream);
  std::fputs("       block  bytes used        free       total\n", stream);
  write_table(stream, pool->general, sums);
  write_table(stream, pool->strings, sums);
  std::fprintf(stream, "%12s%12s%12s%12s\n", " ", "   ---------", "   ---------", "   ---------");
  std::fprintf(stream, "%12s%12lld%12lld%12lld\n", " ", sums[0], sums[1], sums[2]);
  std::fprintf(
      stream,
      "# of allocations=%12lld.\n# of frees=      %12lld.\n# of realloc=    %12lld.\n# of augmenting= %12lld.\n",
      static_cast<long long>(pool->allocations), static_cast<long long>(pool->frees),
      static_cast<long long>(pool->reallocs), static_cast<long long>(pool->augmentations));
  for (int i = 0; i < 3; ++i)
    std::fprintf(stream, "# bytes junk %d=  %12lld.\n", i, static_cast<long long>(pool->junk_size[i]));
}

// ---- strategies

KorMemory::KorMemory(std::int64_t, FILE*) {}

void KorMemory::Free(void*) {}
void KorMemory::SetEmpty() {}
std::size_t KorMemory::GetTotalSizeUsed() {
  return std::numeric_limits<std::size_t>::max();
}
void KorMemory::Statistic(FILE*) {}

KorMalloc::KorMalloc(FILE* log) : KorMemory(0, log) {}

void* KorMalloc::Alloc(std::size_t size) {
  // total_ adds up requested sizes and Free takes nothing back: Alloc(100) followed by a ReAlloc
  // to 300 gives 400.
  total_ += size;
  return std::malloc(size);
}

void* KorMalloc::ReAlloc(void* block, std::size_t size) {
  if (!block) qrt_soft_assertion(kMallocSource, 41);
  // realloc with size 0 may free the block and return null, which the next line would report as a
  // failure; asking for 1 byte avoids that.
  void* moved = std::realloc(block, size ? size : 1);
  if (!moved) return nullptr;
  total_ += size;
  return moved;
}

void KorMalloc::Free(void* block) {
  if (block) std::free(block);
}

// KorNewDelete blocks carry their size in a prefix of this many bytes (kept
// at 16 so that the block itself stays aligned for any scalar).
namespace {
constexpr std::size_t kPrefix = 16;

// Stores the size at the front and returns the address 16 bytes further on, so ReAlloc can learn
// how much to copy. Null on overflow or when memory runs out, not an exception.
void* new_block(std::size_t size) {
  if (size > std::numeric_limits<std::size_t>::max() - kPrefix) return nullptr;
  char* raw = new (std::nothrow) char[size + kPrefix];
  if (!raw) return nullptr;
  std::memcpy(raw, &size, sizeof size);
  return raw + kPrefix;
}

std::size_t block_size(const void* block) {
  std::size_t size = 0;
  std::memcpy(&size, static_cast<const char*>(block) - kPrefix, sizeof size);
  return size;
}

// Steps back to the address new[] returned, so the pointer must come from new_block.
void delete_block(void* block) {
  delete[](static_cast<char*>(block) - kPrefix);
}
}  // namespace

KorNewDelete::KorNewDelete(FILE* log) : KorMemory(0, log) {}

void* KorNewDelete::Alloc(std::size_t size) {
  total_ += size;
  return new_block(size);
}

void* KorNewDelete::ReAlloc(void* block, std::size_t size) {
  if (!block) qrt_soft_assertion(kMallocSource, 74);
  // The new block is obtained before the old one is touched; on failure the caller still owns the
  // old block with its contents.
  void* moved = new_block(size);
  if (!moved) return nullptr;
  total_ += size;
  if (block) {
    const std::size_t old = block_size(block);
    std::memcpy(moved, block, old < size ? old : size);
    delete_block(block);
  }
  return moved;
}

void KorNewDelete::Free(void* block) {
  if (block) delete_block(block);
}

KorAlloc::KorAlloc(std::int64_t size, FILE* log) : KorMemory(size, log) {
  igrAllocInit(&pool_, size, log);
}

KorAlloc::~KorAlloc() {
  igrClearAlloc(&pool_);
  // The junk buffers lie outside the chunk chains, so igrClearAlloc does not release them.
  for (char*& j : pool_.junk) {
    std::free(j);
    j = nullptr;
  }
}

void KorAlloc::SetEmpty() {
  FILE* log = pool_.log;
  igrClearAlloc(&pool_);
  // Re-initialising forgets the junk buffers: release them first.
  for (char*& j : pool_.junk) {
    std::free(j);
    j = nullptr;
  }
  // Size 0 gives chunks of the minimum size, whatever size the constructor was given. The counters
  // restart at zero, and the log has to be passed in again because the struct is wiped.
  igrAllocInit(&pool_, 0, log);
}

std::size_t KorAlloc::GetTotalSizeUsed() {
  return static_cast<std::size_t>(igrSizeAllocated(&pool_));
}
