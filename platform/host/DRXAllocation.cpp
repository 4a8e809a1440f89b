// Test switch of the host allocator.
#include "DRXAllocation.h"

namespace {
// Counts the allocations still allowed to succeed: armed with 2, DRXAllocationMayProceed answers
// true twice, false once, then true again because the switch disarms itself.
int g_successesBeforeFailure = -1;  // -1: disarmed
}

bool DRXAllocationMayProceed() noexcept {
  if (g_successesBeforeFailure < 0) return true;
  if (g_successesBeforeFailure == 0) {
    g_successesBeforeFailure = -1;
    return false;
  }
  --g_successesBeforeFailure;
  return true;
}

void DRXFailAllocationAfter(int successes) noexcept {
  g_successesBeforeFailure = successes < 0 ? -1 : successes;
}

void DRXClearAllocationFailure() noexcept {
  g_successesBeforeFailure = -1;
}
