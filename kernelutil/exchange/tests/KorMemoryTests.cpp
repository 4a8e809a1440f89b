// Memory strategies and the record pool: chunk sizes, block and string
// advances, in-place and moving resizes, frees, scratch buffers, statistics
// text and the heap strategies' totals.
#include <cstdint>
#include <cstring>
#include <limits>

#include "BLIXutlTestSupport.h"
#include "KorAssertionRecorder.h"

using namespace xtest;

namespace {

// Size of a chunk from its header (upper is its last byte).
std::size_t chunk_size(const igrChunk* c) {
  return static_cast<std::size_t>(c->upper - reinterpret_cast<const char*>(c)) + 1;
}

std::size_t chain_length(const igrChunk* c) {
  std::size_t n = 0;
  for (; c; c = c->next) ++n;
  return n;
}

// A pool that lives for one test and is cleared at its end.
struct Pool {
  igrAlloc pool{};
  explicit Pool(std::int64_t size = 0, FILE* log = nullptr) { igrAllocInit(&pool, size, log); }
  ~Pool() {
    igrClearAlloc(&pool);
    for (char* j : pool.junk) std::free(j);
  }
  igrAlloc* operator->() { return &pool; }
  igrAlloc* get() { return &pool; }
};

}  // namespace

TEST(RecordPool, FirstChunksFollowTheInitialSize) {
  struct Case {
    std::int64_t size;
    std::size_t chunk;
  } cases[] = {{0, 11000}, {-5, 11000}, {9999, 11000}, {20000, 21000}, {20001, 21008}};
  for (const Case& k : cases) {
    Pool p(k.size);
    ASSERT_NE(p->general, nullptr) << k.size;
    ASSERT_NE(p->strings, nullptr) << k.size;
    EXPECT_EQ(chunk_size(p->general), k.chunk) << k.size;
    EXPECT_EQ(chunk_size(p->strings), k.chunk) << k.size;
    // The usable area starts right behind the five-word header.
    EXPECT_EQ(p->general->lower, reinterpret_cast<char*>(p->general) + 40);
    EXPECT_EQ(p->general->cur, p->general->lower);
    EXPECT_EQ(p->general->last, nullptr);
    EXPECT_EQ(igrSizeAllocated(p.get()), 0);
  }
  EXPECT_EQ(igrAllocInit(nullptr, 0, nullptr), -1);
}

TEST(RecordPool, BlocksAreAlignedAndAdvanceByMultiplesOfEight) {
  Pool p;
  char* a = static_cast<char*>(igrMalloc(p.get(), 5, "", ""));
  char* b = static_cast<char*>(igrMalloc(p.get(), 8, "", ""));
  char* c = static_cast<char*>(igrMalloc(p.get(), 0, "", ""));
  char* d = static_cast<char*>(igrMalloc(p.get(), 1, "", ""));
  EXPECT_EQ(b - a, 8);
  EXPECT_EQ(c - b, 8);
  EXPECT_EQ(d, c);  // a zero-size block uses no space
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 8, 0u);
  EXPECT_EQ(p->general->last, d);
  EXPECT_EQ(p->allocations, 4);
  EXPECT_EQ(igrSizeAllocated(p.get()), 24);
}

TEST(RecordPool, StringsArePacked) {
  Pool p;
  char* abc = igrStrdup(p.get(), "abc", "", "");
  char* de = igrStrdup(p.get(), "de", "", "");
  ASSERT_NE(abc, nullptr);
  EXPECT_STREQ(abc, "abc");
  EXPECT_STREQ(de, "de");
  EXPECT_EQ(de - abc, 4);
  EXPECT_EQ(p->strings->cur - p->strings->lower, 7);
  // Strings are not counted in the general chain.
  EXPECT_EQ(igrSizeAllocated(p.get()), 0);
  EXPECT_EQ(p->allocations, 2);
}

TEST(RecordPool, BlocksThatDoNotFitOpenANewFrontChunk) {
  Pool p;
  igrChunk* first = p->general;
  void* small = igrMalloc(p.get(), 20000, "", "");
  ASSERT_NE(small, nullptr);
  ASSERT_NE(p->general, first);
  EXPECT_EQ(p->general->next, first);
  EXPECT_EQ(chunk_size(p->general), 4194296u);
  void* huge = igrMalloc(p.get(), 5000000, "", "");
  ASSERT_NE(huge, nullptr);
  EXPECT_EQ(chunk_size(p->general), 5001000u);
  EXPECT_EQ(chain_length(p->general), 3u);
  // A later small block still fits the first chunk (first fit from the front
  // finds the new chunks full enough? no: the front chunk has room).
  void* more = igrMalloc(p.get(), 16, "", "");
  EXPECT_GE(static_cast<char*>(more), p->general->lower);
  EXPECT_LE(static_cast<char*>(more), p->general->upper);
  // Strings: the same rule on their own chain.
  std::string long_text(12000, 'x');
  ASSERT_NE(igrStrdup(p.get(), long_text.c_str(), "", ""), nullptr);
  EXPECT_EQ(chain_length(p->strings), 2u);
  EXPECT_EQ(chunk_size(p->strings), 4194296u);
}

TEST(RecordPool, ReallocInPlaceAndMoving) {
  Pool p;
  char* block = static_cast<char*>(igrMalloc(p.get(), 16, "", ""));
  std::memcpy(block, "0123456789abcde", 16);
  // Growing the most recent block of the front chunk stays in place.
  char* grown = static_cast<char*>(igrRealloc(p.get(), block, 100, "", ""));
  EXPECT_EQ(grown, block);
  EXPECT_EQ(p->augmentations, 1);
  EXPECT_EQ(p->general->cur, block + 104);
  // Shrinking too.
  EXPECT_EQ(igrRealloc(p.get(), block, 8, "", ""), block);
  EXPECT_EQ(p->general->cur, block + 8);
  EXPECT_EQ(p->augmentations, 2);
  // A size that does not fit moves the block with its contents.
  char* moved = static_cast<char*>(igrRealloc(p.get(), block, 20000, "", ""));
  ASSERT_NE(moved, nullptr);
  EXPECT_NE(moved, block);
  EXPECT_EQ(std::memcmp(moved, "01234567", 8), 0);
  EXPECT_EQ(p->reallocs, 1);
  // A block that is not the most recent one moves as well, reading no more
  // than its chunk holds.
  char* older = static_cast<char*>(igrMalloc(p.get(), 24, "", ""));
  std::memcpy(older, "older block contents...", 24);
  igrMalloc(p.get(), 8, "", "");
  char* again = static_cast<char*>(igrRealloc(p.get(), older, 48, "", ""));
  EXPECT_NE(again, older);
  EXPECT_EQ(std::memcmp(again, "older block contents...", 24), 0);
  EXPECT_EQ(p->reallocs, 2);
  // A null block is a plain allocation.
  EXPECT_NE(igrRealloc(p.get(), nullptr, 10, "", ""), nullptr);
}

TEST(RecordPool, FreeCountsPoolBlocksAndReleasesHeapBlocks) {
  Pool p;
  void* block = igrMalloc(p.get(), 32, "", "");
  char* text = igrStrdup(p.get(), "name", "", "");
  igrFree(p.get(), block, "", "");
  igrFree(p.get(), text, "", "");
  EXPECT_EQ(p->frees, 2);
  EXPECT_EQ(igrSizeAllocated(p.get()), 32);  // the space stays used
  // A heap block goes to free(): the leak checker of the sanitizer build
  // reports it if it does not.
  igrFree(p.get(), std::malloc(64), "", "");
  EXPECT_EQ(p->frees, 2);
  igrFree(nullptr, block, "", "");
}

TEST(RecordPool, JunkBuffers) {
  TempFile log;
  Pool p(0, log.get());
  char* j = igrGiveJunk(p.get(), 10, 0);
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(p->junk_size[0], 1000);
  std::memset(j, 'q', 1000);
  EXPECT_EQ(igrGiveJunk(p.get(), 500, 0), j);
  EXPECT_EQ(j[999], 'q');  // the old contents stay
  char* bigger = igrGiveJunk(p.get(), 2000, 0);
  ASSERT_NE(bigger, nullptr);
  EXPECT_EQ(p->junk_size[0], 2000);
  EXPECT_EQ(bigger[999], 'q');
  EXPECT_NE(igrGiveJunk(p.get(), 1, 2), nullptr);
  EXPECT_EQ(igrGiveJunk(p.get(), 10, 3), nullptr);
  EXPECT_EQ(igrGiveJunk(p.get(), 10, -1), nullptr);
  EXPECT_EQ(log.text(),
            "FATAL: invalid call of scanGiveJunk, buffer=3\n"
            "FATAL: invalid call of scanGiveJunk, buffer=-1\n");
}

TEST(RecordPool, StatisticsText) {
  Pool p;
  TempFile out;
  igrAllocStatistic(p.get(), out.get());
  EXPECT_EQ(out.text(),
            "Memory allocation summary:\n"
            "       block  bytes used        free       total\n"
            "           1           0       10960       10960\n"
            "           1           0       10960       10960\n"
            "               ---------   ---------   ---------\n"
            "                       0       21920       21920\n"
            "# of allocations=           0.\n"
            "# of frees=                 0.\n"
            "# of realloc=               0.\n"
            "# of augmenting=            0.\n"
            "# bytes junk 0=             0.\n"
            "# bytes junk 1=             0.\n"
            "# bytes junk 2=             0.\n");
  igrMalloc(p.get(), 5, "", "");
  igrStrdup(p.get(), "abc", "", "");
  igrGiveJunk(p.get(), 10, 1);
  TempFile second;
  igrAllocStatistic(p.get(), second.get());
  const std::string text = second.text();
  EXPECT_NE(text.find("           1           8       10952       10960\n"
                      "           1           4       10956       10960\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("# of allocations=           2.\n"), std::string::npos);
  EXPECT_NE(text.find("# bytes junk 1=          1000.\n"), std::string::npos);
}

TEST(RecordPool, ClearedPoolGivesNothingUntilInitialised) {
  Pool p;
  igrMalloc(p.get(), 8, "", "");
  igrClearAlloc(p.get());
  EXPECT_EQ(p->general, nullptr);
  EXPECT_EQ(p->strings, nullptr);
  EXPECT_EQ(p->allocations, 1);  // counters stay
  EXPECT_EQ(igrMalloc(p.get(), 8, "", ""), nullptr);
  EXPECT_EQ(igrStrdup(p.get(), "x", "", ""), nullptr);
  EXPECT_EQ(igrAllocInit(p.get(), 0, nullptr), 0);
  EXPECT_NE(igrMalloc(p.get(), 8, "", ""), nullptr);
}

TEST(RecordPool, ExhaustionWritesFatalAndErrorLines) {
  TempFile log;
  Pool p(0, log.get());
  // A request no heap can serve.
  const std::size_t absurd = std::numeric_limits<std::size_t>::max() / 2;
  EXPECT_EQ(igrMalloc(p.get(), absurd, "curve", "reader"), nullptr);
  const std::string text = log.text();
  EXPECT_EQ(text.rfind("FATAL: Available memory below ", 0), 0u) << text;
  EXPECT_NE(text.find(" bytes. 0 bytes used.\nERROR: Cannot allocate "), std::string::npos) << text;
  EXPECT_NE(text.find(" bytes for reader (curve)\n"), std::string::npos) << text;
  // The pool stays usable.
  EXPECT_NE(igrMalloc(p.get(), 8, "", ""), nullptr);
}

TEST(MemoryStrategies, PoolStrategy) {
  KorAlloc pool(0, nullptr);
  void* a = pool.Alloc(5);
  void* b = pool.Alloc(16);
  EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(a), 8);
  EXPECT_EQ(pool.GetTotalSizeUsed(), 24u);
  pool.Free(a);  // nothing happens
  EXPECT_EQ(pool.pool()->frees, 0);
  EXPECT_EQ(pool.ReAlloc(b, 32), b);
  EXPECT_NE(igrGiveJunk(pool.pool(), 10, 0), nullptr);
  pool.SetEmpty();
  EXPECT_EQ(pool.GetTotalSizeUsed(), 0u);
  EXPECT_EQ(pool.pool()->allocations, 0);
  EXPECT_EQ(pool.pool()->junk_size[0], 0);
  EXPECT_NE(pool.Alloc(8), nullptr);
  TempFile out;
  pool.Statistic(out.get());
  EXPECT_EQ(out.text().rfind("Memory allocation summary:\n", 0), 0u);
  // The destructor releases chunks and junk buffers (checked by the leak
  // checker of the sanitizer build).
  EXPECT_NE(igrGiveJunk(pool.pool(), 3000, 2), nullptr);
}

TEST(MemoryStrategies, HeapStrategiesCountWhatTheyHandOut) {
  KorAssertionRecorder recorder;
  KorMalloc m;
  KorNewDelete nd;
  for (KorMemory* memory : {static_cast<KorMemory*>(&m), static_cast<KorMemory*>(&nd)}) {
    char* a = static_cast<char*>(memory->Alloc(10));
    ASSERT_NE(a, nullptr);
    std::memcpy(a, "abcdefghi", 10);
    char* b = static_cast<char*>(memory->ReAlloc(a, 100));
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b, "abcdefghi");
    char* c = static_cast<char*>(memory->ReAlloc(b, 4));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::memcmp(c, "abcd", 4), 0);
    EXPECT_EQ(memory->GetTotalSizeUsed(), 114u);
    memory->Free(c);
    memory->Free(nullptr);
    EXPECT_EQ(memory->GetTotalSizeUsed(), 114u);  // never shrinks
    void* fresh = memory->ReAlloc(nullptr, 8);
    EXPECT_NE(fresh, nullptr);
    memory->Free(fresh);
  }
  EXPECT_EQ(recorder.stems_and_lines(),
            (std::vector<std::pair<std::string, int>>{{"utl_xmalloc", 41}, {"utl_xmalloc", 74}}));
}

TEST(MemoryStrategies, BaseTracksNothing) {
  struct Plain : KorMemory {
    void* Alloc(std::size_t) override { return nullptr; }
    void* ReAlloc(void*, std::size_t) override { return nullptr; }
  } plain;
  EXPECT_EQ(plain.GetTotalSizeUsed(), std::numeric_limits<std::size_t>::max());
  plain.Free(&plain);
  plain.SetEmpty();
  plain.Statistic(stderr);
}
