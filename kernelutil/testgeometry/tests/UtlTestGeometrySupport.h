// Helpers shared by the test-geometry tests: an independent model of the
// shared pseudo-random sequence (synchronised with the library's state by one
// draw), array builders and comparisons of n-space vectors.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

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

// --- fresh processes ---------------------------------------------------------
// The generator state is 0 only right after loading and cannot be reset, so
// checks of the sequence from load run in child processes of the test
// executable, started for one test (the environment variable marks a child).
inline constexpr const char* kFreshChildVariable = "BLIXUTL_FRESH_CHILD";

inline bool in_fresh_child() {
  return std::getenv(kFreshChildVariable) != nullptr;
}

inline std::string run_fresh_child(const char* filter) {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "cannot find the test executable";
  exe[n] = '\0';
  const std::string command = std::string(kFreshChildVariable) + "=1 '" + exe + "' --gtest_filter=" + filter + " 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "cannot start the child";
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  const int status = pclose(pipe);
  if (status != 0) out += "\nchild exit status " + std::to_string(status);
  return out;
}

// The lines a child printed with the marker "DRAWN ".
inline std::string drawn_lines(const std::string& out) {
  std::string lines;
  std::size_t at = 0;
  while ((at = out.find("DRAWN ", at)) != std::string::npos) {
    const std::size_t end = out.find('\n', at);
    lines += out.substr(at, end - at) + "\n";
    at = end;
  }
  return lines;
}
