// First cuts of the modelling functions: the constructors that keep their
// defaults.
#include "KorDMFunctions.h"

#include <numbers>

KorDMFuncQuickSurfacing::KorDMFuncQuickSurfacing(double angle1, double angle2, double value, int count, bool flag)
    : angle1_(angle1 * std::numbers::pi / 180.0),
      angle2_(angle2 * std::numbers::pi / 180.0),
      value_(value),
      count_(count),
      mode_(flag ? 2 : 1) {}
