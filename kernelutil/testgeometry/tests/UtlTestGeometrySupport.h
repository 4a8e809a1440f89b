// Helpers shared by the test-geometry tests: an independent model of the
// shared pseudo-random sequence (synchronised with the library's state by one
// draw), array builders and comparisons of n-space vectors.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "KorArray.h"
#include "UtlRandom.h"

// Model of the generator: state_(k+1) = (state_k + 1495) mod 32769 and the
// unit value state / 32769. synced() reads the library's current state by
// drawing random_value(0, 32769), which returns the state itself up to
// rounding; the model then predicts every later step.
class UtlRefSequence {
 public:
  static UtlRefSequence synced() {
    UtlRefSequence ref;
    ref.state_ = static_cast<int>(std::lround(random_value(0.0, 32769.0)));
    return ref;
  }
  int state() const { return state_; }
  double next_unit() {
    state_ = (state_ + 1495) % 32769;
    return state_ * (1.0 / 32769.0);
  }
  double next_value(double a, double b) { return next_unit() * (b - a) + a; }
  // Skips `count` steps.
  void skip(int count) {
    for (int i = 0; i < count; ++i) next_unit();
  }

 private:
  int state_ = 0;
};

inline KorArray<double> utl_vec(std::initializer_list<double> values) {
  return KorArray<double>(values);
}

// Element-wise comparison within tol (sizes must agree).
inline ::testing::AssertionResult utl_near(const KorArray<double>& actual, const KorArray<double>& expected,
                                           double tol) {
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << "size " << actual.size() << " != " << expected.size();
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (!(std::fabs(actual[i] - expected[i]) <= tol))
      return ::testing::AssertionFailure() << "component " << i << ": " << actual[i] << " != " << expected[i];
  }
  return ::testing::AssertionSuccess();
}
