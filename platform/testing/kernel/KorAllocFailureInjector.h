// Test helpers around the kernel's tracked allocation (f_malloc):
//   KorAllocFailureInjector  while alive, makes the allocation calls chosen by
//                            (count, skip) fail; switches the injection off
//                            when it goes
//   KorAllocLeakCheck        remembers the live block count at construction;
//                            live_delta() tells how many blocks were added since
#pragma once

#include <cstddef>

#include "KorTrackedAlloc.h"

class KorAllocFailureInjector {
 public:
  // After `skip` successful calls, the next `count` calls fail.
  explicit KorAllocFailureInjector(int count, int skip = 0) { kor_alloc_fail_next(count, skip); }
  ~KorAllocFailureInjector() { kor_alloc_fail_next(0); }
  KorAllocFailureInjector(const KorAllocFailureInjector&) = delete;
  KorAllocFailureInjector& operator=(const KorAllocFailureInjector&) = delete;

  // Failures still pending (0 once every chosen call has failed).
  int pending() const { return kor_alloc_pending_failures(); }
};

class KorAllocLeakCheck {
 public:
  KorAllocLeakCheck() : start_(kor_alloc_live_blocks()) {}
  long live_delta() const { return static_cast<long>(kor_alloc_live_blocks()) - static_cast<long>(start_); }

 private:
  std::size_t start_;
};
