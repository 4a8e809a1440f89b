// KorList<T>: the kernel's ordered list of values (append, prepend, insert,
// remove, index access), stored contiguously. Index access beyond the count
// reports a soft assertion (korlist_i, 58 read / 66 write) and answers a
// neutral element; a refused insert or removal reports (korlist_i, 91 / 104).
// KorLinkList<T> is the same list under the name the entity code uses.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <utility>

#include "KorArray.h"
#include "KorAssert.h"

namespace kor_detail {
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
inline constexpr int kAtListReadBeyondCount = 58;
inline constexpr int kAtListWriteBeyondCount = 66;
inline constexpr int kAtListInsertBeyondCount = 91;
inline constexpr int kAtListRemoveBeyondCount = 104;
}  // namespace kor_detail

template <class T>
class KorList {
 public:
  KorList() = default;
  KorList(std::initializer_list<T> values) : items_(values) {}

  std::size_t count() const { return items_.size(); }
  std::size_t size() const { return items_.size(); }
  std::size_t length() const { return items_.size(); }
  bool is_empty() const { return items_.is_empty(); }
  bool empty() const { return items_.is_empty(); }

  void append(const T& value) { items_.append(value); }
  void append(T&& value) { items_.append(std::move(value)); }
  void prepend(const T& value) { items_.insert(0, value); }
  // Inserts before `index` (index == count appends); false beyond the count.
  bool insert(std::size_t index, const T& value) {
    if (index > items_.size()) {
      qrt_soft_assertion("korlist_i", kor_detail::kAtListInsertBeyondCount);
      return false;
    }
    return items_.insert(index, value);
  }
  // Removes the element at `index`; false beyond the count.
  bool remove(std::size_t index) {
    if (index >= items_.size()) {
      qrt_soft_assertion("korlist_i", kor_detail::kAtListRemoveBeyondCount);
      return false;
    }
    return items_.remove(index);
  }
  // Removes the first element equal to `value`; false when none is.
  bool remove_value(const T& value) {
    const long at = items_.find(value);
    return at >= 0 && items_.remove(static_cast<std::size_t>(at));
  }
  bool remove_first() { return !items_.is_empty() && items_.remove(0); }
  bool remove_last() { return items_.remove_last(); }
  void clear() { items_.clear(); }

  const T& operator[](std::size_t index) const {
    if (index >= items_.size()) {
      qrt_soft_assertion("korlist_i", kor_detail::kAtListReadBeyondCount);
      return kor_detail::neutral_element<T>();
    }
    return items_.data()[index];
  }
  T& operator[](std::size_t index) {
    if (index >= items_.size()) {
      qrt_soft_assertion("korlist_i", kor_detail::kAtListWriteBeyondCount);
      return kor_detail::scratch_element<T>();
    }
    return items_.data()[index];
  }
  const T& first() const { return (*this)[0]; }
  T& first() { return (*this)[0]; }
  const T& last() const { return (*this)[items_.is_empty() ? 0 : items_.size() - 1]; }
  T& last() { return (*this)[items_.is_empty() ? 0 : items_.size() - 1]; }

  long find(const T& value) const { return items_.find(value); }
  bool contains(const T& value) const { return items_.contains(value); }
  void reverse() { items_.reverse(); }

  T* begin() { return items_.begin(); }
  T* end() { return items_.end(); }
  const T* begin() const { return items_.begin(); }
  const T* end() const { return items_.end(); }

  friend bool operator==(const KorList& a, const KorList& b) { return a.items_ == b.items_; }

 private:
  KorArray<T> items_;
};

template <class T>
class KorLinkList : public KorList<T> {
 public:
  using KorList<T>::KorList;
};
