// KorFailureSwitch: the test-only switch of a kernel or modelling stand-in
// that makes its next run fail with a chosen value (an error number, a
// condition record, or just "fail"), so that callers' error tables can be
// tested. The stand-in's set_next_failure arms it; the run it fails takes the
// value, which turns the switch off. One switch per stand-in, process-wide.
#pragma once

#include <optional>
#include <utility>

template <class Value = bool>
class KorFailureSwitch {
 public:
  // The next run fails with `value`.
  void arm(Value value) { value_ = std::move(value); }
  void disarm() { value_.reset(); }
  bool armed() const { return value_.has_value(); }
  // The armed value without taking it (null when off): for a stand-in whose
  // value says at which step the failure comes.
  const Value* peek() const { return value_ ? &*value_ : nullptr; }
  // The armed value, once: the switch is off afterwards. Empty when off.
  std::optional<Value> take() {
    std::optional<Value> taken;
    taken.swap(value_);
    return taken;
  }

 private:
  std::optional<Value> value_;
};
