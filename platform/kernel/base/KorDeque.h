// KorDeque<T>: double-ended queue (append and prepend, remove at both ends,
// index access). Index access beyond the count reports a soft assertion
// (kordeque_i, 40 read / 48 write) and answers a neutral element.
#pragma once

#include <cstddef>
#include <deque>
#include <utility>

#include "KorArray.h"
#include "KorAssert.h"

namespace kor_detail {
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
inline constexpr int kAtDequeReadBeyondCount = 40;
inline constexpr int kAtDequeWriteBeyondCount = 48;
}  // namespace kor_detail

template <class T>
class KorDeque {
 public:
  std::size_t size() const { return items_.size(); }
  std::size_t count() const { return items_.size(); }
  bool is_empty() const { return items_.empty(); }
  bool empty() const { return items_.empty(); }

  void append(const T& value) { items_.push_back(value); }
  void prepend(const T& value) { items_.push_front(value); }
  bool remove_first() {
    if (items_.empty()) return false;
    items_.pop_front();
    return true;
  }
  bool remove_last() {
    if (items_.empty()) return false;
    items_.pop_back();
    return true;
  }
  void clear() { items_.clear(); }

  const T& operator[](std::size_t index) const {
    if (index >= items_.size()) {
      qrt_soft_assertion("kordeque_i", kor_detail::kAtDequeReadBeyondCount);
      return kor_detail::neutral_element<T>();
    }
    return items_[index];
  }
  T& operator[](std::size_t index) {
    if (index >= items_.size()) {
      qrt_soft_assertion("kordeque_i", kor_detail::kAtDequeWriteBeyondCount);
      return kor_detail::scratch_element<T>();
    }
    return items_[index];
  }
  const T& first() const { return (*this)[0]; }
  const T& last() const { return (*this)[items_.empty() ? 0 : items_.size() - 1]; }

  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::deque<T> items_;
};
