// The shared pseudo-random generator (a congruential step of period 32769)
// and the tolerant comparisons of doubles.
#include "UtlRandom.h"

#include <cmath>
#include <limits>

namespace {
// Process-wide generator state: 0 at load, within 0..32768 afterwards.
int g_state = 0;

// The double nearest to 1/32769: u is the state times this, not divided.
constexpr double kUnitFactor = 3.0516646830846227e-05;

double next_unit() {
  // 32770 = 32769 + 1, so this is (state + 1495) mod 32769; the product
  // stays below 2^31 for every reachable state.
  g_state = (g_state * 32770 + 1495) % 32769;
  return g_state * kUnitFactor;
}
}  // namespace

double random_value(double a, double b) {
  const double u = next_unit();
  const double width = b - a;
  return (u * width) + a;
}

int random_switch(int n) {
  const double u = next_unit();
  return static_cast<int>(u * n);
}

int random_integer(int a, int b) {
  const double u = next_unit();
  // The width is formed in double: b - a in int overflows for ranges wider
  // than int, and every int difference is exact in double.
  const double width = static_cast<double>(b) - static_cast<double>(a);
  const double r = std::floor((u * width) + a - 1e-10);
  if (!(r >= a)) return a;
  // r < b always holds for u < 1, so it fits into int.
  if (r >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(r);
}

bool coin() {
  const double u = next_unit();
  const int k = static_cast<int>(u * 2000);
  return (k % 2) != 0;
}

int precision(double a, double b) {
  constexpr double kEps = 2.220446049250313e-16;
  if (std::fabs(a) <= kEps && std::fabs(b) <= kEps) return 14;
  const double rel = std::fabs(a) > std::fabs(b) ? (a - b) / a : (b - a) / b;
  if (rel < kEps) return 14;
  const double f = std::log10(rel);
  if (f < 0) return static_cast<int>(-f);
  return 0;
}

bool same_value(double a, double b, double tolerance) {
  if (std::fabs(a) > 1e-20 && std::fabs(b) > 1e-20) {
    if (!(std::fabs(a - b) > tolerance)) return true;
    const double rel = std::fabs(a) > std::fabs(b) ? std::fabs((a - b) / a) : std::fabs((b - a) / b);
    return !(rel > tolerance);
  }
  return !(std::fabs(a - b) > tolerance);
}

bool same_values(int n, const double* x, const double* y, double tolerance) {
  for (int i = 0; i < n; ++i) {
    if (!same_value(x[i], y[i], tolerance)) return false;
  }
  return true;
}
