// Shared helpers of the geometry tests: small bases, deterministic random
// coefficients, finite differences and point comparisons.
#pragma once

#include "Kor3d.h"
#include "KorSbQrt1Spline.h"
#include "KorSbQrt2Spline.h"

#include <cmath>
#include <random>
#include <vector>

namespace geomtest {

inline constexpr double kPi = 3.14159265358979323846;

inline std::vector<double> random_values(size_t n, unsigned seed, double lo = -2.0, double hi = 2.0) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(lo, hi);
  std::vector<double> v(n);
  for (double& x : v) x = d(gen);
  return v;
}

// A cubic clamped basis on [0, 3] with a double knot at 2 (C1 there).
inline KorSbQrtBSpline cubic_basis() {
  return KorSbQrtBSpline(3, {0.0, 1.0, 2.0, 3.0}, {4, 1, 2, 4});
}

inline KorSbQrt1Spline random_spline(const KorSbQrtBSpline& b, int dim, unsigned seed) {
  const std::vector<double> c = random_values(b.n_coeff() * dim, seed);
  return KorSbQrt1Spline(b, dim, static_cast<int>(b.n_coeff()), c.data());
}

inline double dist(const Kor3dPoint& a, const Kor3dPoint& b) {
  return a.distance(b);
}
inline double dist(const Kor3dVector& a, const Kor3dVector& b) {
  return (a - b).length();
}

}  // namespace geomtest
