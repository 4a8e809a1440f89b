// The host's any-value type: one value of a 32-bit integer, a boolean (carried
// as an unsigned short), a double or a string, or nothing.
#pragma once

#include <variant>

#include "DRXUnicodeString.h"

class CORBAAny {
 public:
  enum class Kind { None, Long, UShort, Double, String };
  CORBAAny() = default;
  static CORBAAny FromLong(int v) { return CORBAAny(Value(std::in_place_index<1>, v)); }
  static CORBAAny FromBoolean(unsigned char v) {
    return CORBAAny(Value(std::in_place_index<2>, static_cast<unsigned short>(v ? 1 : 0)));
  }
  static CORBAAny FromDouble(double v) { return CORBAAny(Value(std::in_place_index<3>, v)); }
  static CORBAAny FromString(const DRXUnicodeString& v) { return CORBAAny(Value(std::in_place_index<4>, v)); }
  Kind GetKind() const noexcept { return static_cast<Kind>(value_.index()); }
  int AsLong() const { return std::get<1>(value_); }
  unsigned short AsUShort() const { return std::get<2>(value_); }
  double AsDouble() const { return std::get<3>(value_); }
  const DRXUnicodeString& AsString() const { return std::get<4>(value_); }

 private:
  using Value = std::variant<std::monostate, int, unsigned short, double, DRXUnicodeString>;
  explicit CORBAAny(Value v) : value_(std::move(v)) {}
  Value value_;
};
