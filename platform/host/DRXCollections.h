// The host's collections: DRXRawColl<T> (plain values: int, double, void*),
// DRXListVal<T> (values of a class: strings, handles, points) and DRXListPtr<T>
// (pointers that the list does not own), with the names the code uses
// (DRXRawCollint, DRXRawColldouble, DRXRawCollPV, DRXListValDRXUnicodeString ...).
//
// Positions are 1-based, as everywhere in the host. A position outside 1..Size()
// is never used to reach memory: reading it gives a value-initialised element and
// writing through operator[] goes to a scratch element that the collection keeps
// for that purpose (Set and RemovePosition refuse it and answer 0).
#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "DRXString.h"
#include "DRXUnicodeString.h"

template <class T>
class DRXSequence {
  static_assert(!std::is_same_v<T, bool>, "use int elements instead of bool");

 public:
  DRXSequence() = default;
  explicit DRXSequence(int initialCapacity) {
    if (initialCapacity > 0) v_.reserve(static_cast<std::size_t>(initialCapacity));
  }
  DRXSequence(const DRXSequence& o) : v_(o.v_) {}
  DRXSequence(DRXSequence&& o) noexcept : v_(std::move(o.v_)) {}
  DRXSequence& operator=(const DRXSequence& o) {
    if (this != &o) v_ = o.v_;
    return *this;
  }
  DRXSequence& operator=(DRXSequence&& o) noexcept {
    v_ = std::move(o.v_);
    return *this;
  }

  int Size() const noexcept { return static_cast<int>(v_.size()); }
  bool IsEmpty() const noexcept { return v_.empty(); }
  bool IsValidPosition(int position) const noexcept { return position >= 1 && position <= Size(); }

  void Append(const T& value) { v_.push_back(value); }
  void Append(const DRXSequence& other) { v_.insert(v_.end(), other.v_.begin(), other.v_.end()); }
  // Inserts before `position` (1..Size()+1); answers 0 and changes nothing otherwise.
  int InsertAt(int position, const T& value) {
    if (position < 1 || position > Size() + 1) return 0;
    v_.insert(v_.begin() + (position - 1), value);
    return 1;
  }

  const T& operator[](int position) const noexcept {
    if (IsValidPosition(position)) return v_[static_cast<std::size_t>(position - 1)];
    return Neutral();
  }
  T& operator[](int position) noexcept {
    if (IsValidPosition(position)) return v_[static_cast<std::size_t>(position - 1)];
    scratch_ = T();
    return scratch_;
  }
  T Get(int position) const { return (*this)[position]; }
  // Replaces the element at `position`; 0 when the position is outside.
  int Set(int position, const T& value) {
    if (!IsValidPosition(position)) return 0;
    v_[static_cast<std::size_t>(position - 1)] = value;
    return 1;
  }

  // Position of the first element equal to `value` at or after `from`; 0 when none.
  int Locate(const T& value, int from = 1) const {
    for (int i = std::max(from, 1); i <= Size(); ++i)
      if (v_[static_cast<std::size_t>(i - 1)] == value) return i;
    return 0;
  }
  // Removes the element at `position`; 1 when removed, 0 when outside.
  int RemovePosition(int position) {
    if (!IsValidPosition(position)) return 0;
    v_.erase(v_.begin() + (position - 1));
    return 1;
  }
  // Removes the first element equal to `value`; its former position, or 0.
  int RemoveValue(const T& value) {
    const int p = Locate(value);
    if (p) RemovePosition(p);
    return p;
  }
  void RemoveAll() noexcept { v_.clear(); }
  // New size; added elements are value-initialised. A negative size empties.
  void Resize(int size) { v_.resize(size > 0 ? static_cast<std::size_t>(size) : 0); }
  // Exchanges two elements; 0 when either position is outside.
  int Swap(int a, int b) {
    if (!IsValidPosition(a) || !IsValidPosition(b)) return 0;
    std::swap(v_[static_cast<std::size_t>(a - 1)], v_[static_cast<std::size_t>(b - 1)]);
    return 1;
  }
  void Reverse() { std::reverse(v_.begin(), v_.end()); }

  // Contiguous storage for range-for and algorithms.
  auto begin() noexcept { return v_.begin(); }
  auto end() noexcept { return v_.end(); }
  auto begin() const noexcept { return v_.begin(); }
  auto end() const noexcept { return v_.end(); }

  friend bool operator==(const DRXSequence& a, const DRXSequence& b) { return a.v_ == b.v_; }

 private:
  static const T& Neutral() noexcept {
    static const T neutral{};
    return neutral;
  }

  std::vector<T> v_;
  T scratch_{};
};

template <class T>
using DRXRawColl = DRXSequence<T>;
template <class T>
using DRXListVal = DRXSequence<T>;
template <class T>
using DRXListPtr = DRXSequence<T*>;

using DRXRawCollint = DRXRawColl<int>;
using DRXRawColldouble = DRXRawColl<double>;
using DRXRawCollPV = DRXRawColl<void*>;
using DRXListValDRXString = DRXListVal<DRXString>;
using DRXListValDRXUnicodeString = DRXListVal<DRXUnicodeString>;
