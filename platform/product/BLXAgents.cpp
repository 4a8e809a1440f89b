// Test-case and performance agents (counting stand-ins).
#include "BLXAgents.h"

#include <array>

// Keeps process-wide state behind static functions: one pointer to the installed capture support,
// and start, stop and open counts for each performance mode. Modes outside the range change
// nothing and read as 0.
BLXUtmSupport::~BLXUtmSupport() = default;

namespace {
BLXUtmSupport* g_support = nullptr;

// Open points need their own count because starts minus stops goes wrong after a stray stop: a
// stop followed by a start gives 1 - 1 = 0, yet one point is open.
struct PerformanceCounters {
  std::array<int, BLXUtlCheckPerformanceAgent::MaxMode + 1> starts{};
  std::array<int, BLXUtlCheckPerformanceAgent::MaxMode + 1> stops{};
  std::array<int, BLXUtlCheckPerformanceAgent::MaxMode + 1> open{};
};
PerformanceCounters g_performance;

// Must be checked before any array access: 63 is the last slot, while -1 and 64 are refused.
bool ValidMode(int mode) {
  return mode >= 0 && mode <= BLXUtlCheckPerformanceAgent::MaxMode;
}
}  // namespace

BLXUtmSupport* BLXUtmSupportAgent::GetInterface() noexcept {
  return g_support;
}

// Returning the previous support lets a caller put it back afterwards.
BLXUtmSupport* BLXUtmSupportAgent::SetInterface(BLXUtmSupport* support) noexcept {
  BLXUtmSupport* previous = g_support;
  g_support = support;
  return previous;
}

void BLXUtlCheckPerformanceAgent::MakeStartPoint(int mode) noexcept {
  if (!ValidMode(mode)) return;
  ++g_performance.starts[static_cast<std::size_t>(mode)];
  ++g_performance.open[static_cast<std::size_t>(mode)];
}

void BLXUtlCheckPerformanceAgent::MakeStopPoint(int mode) noexcept {
  if (!ValidMode(mode)) return;
  ++g_performance.stops[static_cast<std::size_t>(mode)];
  int& open = g_performance.open[static_cast<std::size_t>(mode)];
  // A stop without a start still counts as a stop, but open stays at 0.
  if (open > 0) --open;
}

int BLXUtlCheckPerformanceAgent::GetStartCount(int mode) noexcept {
  return ValidMode(mode) ? g_performance.starts[static_cast<std::size_t>(mode)] : 0;
}

int BLXUtlCheckPerformanceAgent::GetStopCount(int mode) noexcept {
  return ValidMode(mode) ? g_performance.stops[static_cast<std::size_t>(mode)] : 0;
}

int BLXUtlCheckPerformanceAgent::GetOpenCount(int mode) noexcept {
  return ValidMode(mode) ? g_performance.open[static_cast<std::size_t>(mode)] : 0;
}

void BLXUtlCheckPerformanceAgent::ResetCounters() noexcept {
  g_performance = PerformanceCounters{};
}
