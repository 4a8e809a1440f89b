// Host object allocation with a test switch that makes allocations fail.
//
// Code whose error path depends on a failed allocation (E_OUTOFMEMORY, a null
// error object) allocates through DRXNew; tests arm DRXFailAllocationAfter to
// make a chosen allocation answer null.
#pragma once

#include <new>
#include <utility>

#include "DRXHostExport.h"

// Consumes one allocation permit: false when the armed failure is due now.
DRX_HOST_API bool DRXAllocationMayProceed() noexcept;

// Arms the switch: `successes` further DRXNew calls succeed, the next one fails,
// and the switch is disarmed again. A negative value disarms it.
DRX_HOST_API void DRXFailAllocationAfter(int successes) noexcept;

// Disarms the switch.
DRX_HOST_API void DRXClearAllocationFailure() noexcept;

// A new T, or null when the allocation fails (or the test switch says so).
template <class T, class... Args>
T* DRXNew(Args&&... args) {
  if (!DRXAllocationMayProceed()) return nullptr;
  return new (std::nothrow) T(std::forward<Args>(args)...);
}
