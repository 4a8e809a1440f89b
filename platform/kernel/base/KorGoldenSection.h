// KorGolden_narrow: golden-section narrowing of [lo, hi] toward a maximum of f
// in `steps` steps (f is read once at each inner point). Callers that want a
// minimum pass the negated function. Returns the final bracket.
#pragma once

#include <cmath>

#include "KorInterval.h"

template <class F>
KorInterval KorGolden_narrow(F&& f, double lo, double hi, int steps) {
  const double phi = 0.5 * (std::sqrt(5.0) - 1.0);
  double x1 = hi - phi * (hi - lo), x2 = lo + phi * (hi - lo);
  double f1 = f(x1), f2 = f(x2);
  for (int it = 0; it < steps; ++it) {
    if (f1 > f2) {
      hi = x2;
      x2 = x1;
      f2 = f1;
      x1 = hi - phi * (hi - lo);
      f1 = f(x1);
    } else {
      lo = x1;
      x1 = x2;
      f1 = f2;
      x2 = lo + phi * (hi - lo);
      f2 = f(x2);
    }
  }
  return KorInterval(lo, hi);
}
