// Memory strategies of the exchange records: the abstract KorMemory, the pool
// KorAlloc over the C-style region allocator igrAlloc, and the two heap
// strategies KorMalloc (C runtime) and KorNewDelete (array new/delete).
//
// The pool keeps two chains of heap chunks (general blocks, 8-byte aligned,
// and strings, packed), three reusable scratch ("junk") buffers and four
// counters. Blocks are never released one by one: the whole pool goes at
// once. Exhaustion is reported through a null result and, with a log stream,
// through the FATAL/ERROR lines below; nothing is thrown.
//
// Choices of this implementation:
//   - A block that igrRealloc moves is copied up to the smaller of the new
//     size and the bytes from the block to the end of its old chunk, so the
//     copy never reads outside the chunk that held the block.
//   - KorMalloc::ReAlloc uses the runtime's realloc and KorNewDelete keeps
//     the size of each block in a 16-byte prefix: both keep the contents up to
//     the smaller of the two sizes.
//   - igrFree of a pointer into the string chain only counts (strings never
//     reach free()).
//   - The KorAlloc destructor also releases the junk buffers; clearing and
//     re-initialising a pool keep them.
//   - KorAlloc cannot be copied (a copy would share the chunks).
#pragma once

#include "BLIXutlExport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// One chunk header; the usable area runs from lower to upper inclusive.
struct BLIX_UTL_API igrChunk {
  char* cur;       // next free byte
  char* last;      // start of the most recent block handed out, or null
  char* lower;     // first usable byte
  char* upper;     // last byte of the chunk
  igrChunk* next;  // next chunk of the same chain
};

// The pool: thirteen 64-bit words.
struct BLIX_UTL_API igrAlloc {
  igrChunk* general;  // general chain (igrMalloc, igrRealloc), newest first
  igrChunk* strings;  // string chain (igrStrdup), newest first
  char* junk[3];      // scratch buffers of igrGiveJunk
  std::int64_t junk_size[3];
  std::int64_t allocations;    // blocks handed out by igrMalloc and igrStrdup
  std::int64_t frees;          // igrFree calls on a pool block
  std::int64_t reallocs;       // igrRealloc calls that moved a block
  std::int64_t augmentations;  // igrRealloc calls that resized in place
  FILE* log;                   // error texts; null means silent
};

// Sets the pool up: both chains get a first chunk of max(size, 10000) + 1000
// bytes (rounded up to 8). 0 when the string chain got its chunk, else -1.
BLIX_UTL_API int igrAllocInit(igrAlloc* pool, std::int64_t size, FILE* log);
// An 8-byte aligned block from the first general chunk with room; a new chunk
// of at least 4194296 bytes goes to the front of the chain when none has.
BLIX_UTL_API void* igrMalloc(igrAlloc* pool, std::size_t size, const char* what, const char* who);
// Resizes the most recent block of the front chunk in place when it fits;
// otherwise moves it to a new block (the old space stays used).
BLIX_UTL_API void* igrRealloc(igrAlloc* pool, void* block, std::size_t size, const char* what, const char* who);
// A pool block only counts; any other block goes to free().
BLIX_UTL_API void igrFree(igrAlloc* pool, void* block, const char* what, const char* who);
// A packed copy of the text in the string chain.
BLIX_UTL_API char* igrStrdup(igrAlloc* pool, const char* text, const char* what, const char* who);
// Scratch buffer 0, 1 or 2 of at least size bytes (at least 1000 when new).
BLIX_UTL_API char* igrGiveJunk(igrAlloc* pool, std::int64_t size, int buffer);
// Releases every chunk of both chains; counters, junk buffers and log stay.
BLIX_UTL_API void igrClearAlloc(igrAlloc* pool);
// Sum over the general chain of the bytes used. The pool must not be null.
BLIX_UTL_API std::int64_t igrSizeAllocated(igrAlloc* pool);
// Writes the chunk table, the counters and the junk sizes to the stream.
BLIX_UTL_API void igrAllocStatistic(igrAlloc* pool, FILE* stream);

class BLIX_UTL_API KorMemory {
 public:
  // The base keeps neither the size nor the stream.
  explicit KorMemory(std::int64_t size = 0, FILE* log = stderr);
  KorMemory(const KorMemory&) = default;
  KorMemory& operator=(const KorMemory&) = default;
  virtual ~KorMemory() = default;

  virtual void* Alloc(std::size_t size) = 0;
  virtual void* ReAlloc(void* block, std::size_t size) = 0;
  virtual void Free(void* block);
  virtual void SetEmpty();
  // All bits set: nothing is tracked.
  virtual std::size_t GetTotalSizeUsed();
  virtual void Statistic(FILE* stream);
};

// Heap strategy over the C runtime; counts the bytes handed out (never shrinks).
class BLIX_UTL_API KorMalloc : public KorMemory {
 public:
  explicit KorMalloc(FILE* log = stderr);
  KorMalloc(const KorMalloc&) = default;
  KorMalloc& operator=(const KorMalloc&) = default;

  // Adds size to the total (also when malloc fails) and returns malloc(size).
  void* Alloc(std::size_t size) override;
  // realloc: on success the total grows by size; on failure null, the old
  // block untouched. A null block reports (qrt_util/utl_xmalloc, 41) and acts
  // as Alloc.
  void* ReAlloc(void* block, std::size_t size) override;
  void Free(void* block) override;
  std::size_t GetTotalSizeUsed() override { return total_; }

 private:
  std::size_t total_ = 0;
};

// Heap strategy over array new/delete; counts the bytes handed out.
class BLIX_UTL_API KorNewDelete : public KorMemory {
 public:
  explicit KorNewDelete(FILE* log = stderr);
  KorNewDelete(const KorNewDelete&) = default;
  KorNewDelete& operator=(const KorNewDelete&) = default;

  // Adds size to the total and returns an array new of size bytes (null when
  // that fails).
  void* Alloc(std::size_t size) override;
  // A new block of size bytes holding the old contents up to the smaller
  // size; the old block is released. Null (old block untouched, total
  // unchanged) when the new block cannot be had. A null block reports
  // (qrt_util/utl_xmalloc, 74) and acts as Alloc.
  void* ReAlloc(void* block, std::size_t size) override;
  void Free(void* block) override;
  std::size_t GetTotalSizeUsed() override { return total_; }

 private:
  std::size_t total_ = 0;
};

// The pool strategy: blocks are released only all at once (SetEmpty or the
// destructor).
class BLIX_UTL_API KorAlloc : public KorMemory {
 public:
  explicit KorAlloc(std::int64_t size = 0, FILE* log = stderr);
  KorAlloc(const KorAlloc&) = delete;
  KorAlloc& operator=(const KorAlloc&) = delete;
  // Releases every chunk and the junk buffers.
  ~KorAlloc() override;

  void* Alloc(std::size_t size) override { return igrMalloc(&pool_, size, "", ""); }
  void* ReAlloc(void* block, std::size_t size) override { return igrRealloc(&pool_, block, size, "", ""); }
  // Clears the pool and sets it up again (size 0, the pool's own log stream).
  void SetEmpty() override;
  std::size_t GetTotalSizeUsed() override;
  void Statistic(FILE* stream) override { igrAllocStatistic(&pool_, stream); }

  // The pool itself, for the igr functions (strings, scratch buffers).
  igrAlloc* pool() { return &pool_; }

 private:
  igrAlloc pool_;
};
