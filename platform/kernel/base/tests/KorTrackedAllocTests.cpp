// Tests of the tracked allocation: live counts, zeroed and resized blocks,
// overflow refusal, and the failure switch with its skip count.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "KorAllocFailureInjector.h"
#include "KorTrackedAlloc.h"

namespace {

TEST(KorTrackedAlloc, CountsLiveBlocksAndBytes) {
  const std::size_t blocks = kor_alloc_live_blocks();
  const std::size_t bytes = kor_alloc_live_bytes();
  void* a = f_malloc(100, "test", 1);
  void* b = f_calloc(4, 8);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % alignof(std::max_align_t), 0u);
  EXPECT_EQ(kor_alloc_live_blocks(), blocks + 2);
  EXPECT_EQ(kor_alloc_live_bytes(), bytes + 132);
  const unsigned char zeros[32] = {};
  EXPECT_EQ(std::memcmp(b, zeros, 32), 0);
  f_free(a);
  f_free(b);
  f_free(nullptr);
  EXPECT_EQ(kor_alloc_live_blocks(), blocks);
  EXPECT_EQ(kor_alloc_live_bytes(), bytes);
}

TEST(KorTrackedAlloc, ReallocKeepsTheContent) {
  KorAllocLeakCheck leaks;
  auto* p = static_cast<char*>(f_malloc(4));
  std::memcpy(p, "abc", 4);
  p = static_cast<char*>(f_realloc(p, 1000));
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "abc");
  EXPECT_EQ(leaks.live_delta(), 1);
  f_free(p);
  void* fresh = f_realloc(nullptr, 8);  // acts as f_malloc
  EXPECT_EQ(leaks.live_delta(), 1);
  f_free(fresh);
  EXPECT_EQ(leaks.live_delta(), 0);
}

TEST(KorTrackedAlloc, OverflowingRequestsAreRefused) {
  KorAllocLeakCheck leaks;
  EXPECT_EQ(f_calloc(std::numeric_limits<std::size_t>::max() / 2, 4), nullptr);
  EXPECT_EQ(f_malloc(std::numeric_limits<std::size_t>::max()), nullptr);
  EXPECT_EQ(leaks.live_delta(), 0);
}

TEST(KorTrackedAlloc, FailureSwitchSkipsThenFailsThenRecovers) {
  KorAllocLeakCheck leaks;
  void* kept = f_malloc(16);
  std::vector<bool> failed;
  {
    KorAllocFailureInjector inject(2, 1);  // the 2nd and 3rd calls fail
    EXPECT_EQ(inject.pending(), 2);
    for (int i = 0; i < 4; ++i) {
      void* p = (i == 2) ? f_realloc(kept, 64) : f_malloc(8);
      failed.push_back(p == nullptr);
      if (p && i != 2) f_free(p);
      if (p && i == 2) kept = p;
    }
    EXPECT_EQ(inject.pending(), 0);
  }
  EXPECT_EQ(failed, (std::vector<bool>{false, true, true, false}));
  // The failed resize left the old block usable and counted.
  EXPECT_EQ(leaks.live_delta(), 1);
  f_free(kept);
  {
    KorAllocFailureInjector inject(5);
    EXPECT_EQ(f_malloc(1), nullptr);
  }
  void* after = f_malloc(1);  // the injector switched the failures off
  EXPECT_NE(after, nullptr);
  f_free(after);
  EXPECT_EQ(leaks.live_delta(), 0);
}

}  // namespace
