// KorArray<T>: the kernel's contiguous dynamic array, with its growth rule,
// checked element access that never leaves the storage, and the checked
// block iterators (KorArrayIterator, KorConstArrayIterator).
//
// Growth rule (grown_capacity): when more room is needed and the size needed
// is at most 63,999 elements, the capacity doubles, starting at 1, until it
// holds the needed size (1, 2, 4, ..., 32768, 65536); once the size needed
// exceeds 63,999 elements the capacity grows by the shortfall rounded up to a
// multiple of 4,096. Shrinking the size never releases storage.
//
// Soft assertions (qrt_assertion_handler):
//   "korarray_i" 142  reading an element beyond the size (answers a neutral,
//                     value-initialised element)
//   "korarray_i" 149  writing an element beyond the size (the write goes to a
//                     scratch element, never into or past the storage)
//   "korarray_t" 231  set_capacity below the size (nothing changes)
//   "korarray_t" 262  insert at a position beyond the size (nothing changes)
//   "korarray_t" 287  remove at a position beyond the size (nothing changes)
//   "korarray_i" 470/487/502/520/537/581/591  iterator dereference, ++, --,
//                     +=, -= outside the block, == and != across blocks
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "KorAssert.h"

namespace kor_detail {
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
inline constexpr int kAtArrayReadBeyondSize = 142;
inline constexpr int kAtArrayWriteBeyondSize = 149;
inline constexpr int kAtArrayCapacityBelowSize = 231;
inline constexpr int kAtArrayInsertBeyondSize = 262;
inline constexpr int kAtArrayRemoveBeyondSize = 287;
inline constexpr int kAtArrayIteratorDereference = 470;
inline constexpr int kAtArrayIteratorIncrement = 487;
inline constexpr int kAtArrayIteratorDecrement = 502;
inline constexpr int kAtArrayIteratorAdvance = 520;
inline constexpr int kAtArrayIteratorRetreat = 537;
inline constexpr int kAtArrayIteratorEqualAcrossBlocks = 581;
inline constexpr int kAtArrayIteratorUnequalAcrossBlocks = 591;

// Neutral element answered by a refused read.
template <class T>
const T& neutral_element() {
  static const T value{};
  return value;
}
// Scratch element that a refused write lands in; reset on every use.
template <class T>
T& scratch_element() {
  static T value{};
  value = T{};
  return value;
}
}  // namespace kor_detail

template <class T>
class KorArray;

// Checked iterator over one block of a KorArray: a position and the bounds of
// the block. Moving outside [begin, end], dereferencing outside [begin, end)
// and comparing iterators of different blocks report a soft assertion; the
// operation goes on, but a dereference outside the block answers the neutral
// element instead of touching memory.
template <class T, bool Const>
class KorArrayIteratorBase {
 public:
  using pointer = std::conditional_t<Const, const T*, T*>;
  using reference = std::conditional_t<Const, const T&, T&>;

  KorArrayIteratorBase() = default;
  KorArrayIteratorBase(pointer position, pointer lower, pointer upper) : pos_(position), lower_(lower), upper_(upper) {}

  pointer position() const { return pos_; }
  pointer block_begin() const { return lower_; }
  pointer block_end() const { return upper_; }
  // Index of the position in its block (negative or beyond the end after a
  // bad move). Computed on addresses, so positions outside stay well defined.
  std::ptrdiff_t index() const {
    return static_cast<std::ptrdiff_t>(address(pos_) - address(lower_)) / static_cast<std::ptrdiff_t>(sizeof(T));
  }
  std::ptrdiff_t block_size() const {
    return static_cast<std::ptrdiff_t>(address(upper_) - address(lower_)) / static_cast<std::ptrdiff_t>(sizeof(T));
  }
  bool in_block() const {
    const std::ptrdiff_t i = index();
    return i >= 0 && i < block_size();
  }

  reference operator*() const {
    if (!in_block()) {
      qrt_soft_assertion("korarray_i", kor_detail::kAtArrayIteratorDereference);
      if constexpr (Const) {
        return kor_detail::neutral_element<T>();
      } else {
        return kor_detail::scratch_element<T>();
      }
    }
    return *pos_;
  }
  pointer operator->() const { return &**this; }

  KorArrayIteratorBase& operator++() {
    step(1, kor_detail::kAtArrayIteratorIncrement);
    return *this;
  }
  KorArrayIteratorBase operator++(int) {
    KorArrayIteratorBase old = *this;
    step(1, kor_detail::kAtArrayIteratorIncrement);
    return old;
  }
  KorArrayIteratorBase& operator--() {
    step(-1, kor_detail::kAtArrayIteratorDecrement);
    return *this;
  }
  KorArrayIteratorBase operator--(int) {
    KorArrayIteratorBase old = *this;
    step(-1, kor_detail::kAtArrayIteratorDecrement);
    return old;
  }
  KorArrayIteratorBase& operator+=(std::ptrdiff_t n) {
    step(n, kor_detail::kAtArrayIteratorAdvance);
    return *this;
  }
  KorArrayIteratorBase& operator-=(std::ptrdiff_t n) {
    step(-n, kor_detail::kAtArrayIteratorRetreat);
    return *this;
  }

  friend bool operator==(const KorArrayIteratorBase& a, const KorArrayIteratorBase& b) {
    if (a.lower_ != b.lower_ || a.upper_ != b.upper_)
      qrt_soft_assertion("korarray_i", kor_detail::kAtArrayIteratorEqualAcrossBlocks);
    return a.pos_ == b.pos_;
  }
  friend bool operator!=(const KorArrayIteratorBase& a, const KorArrayIteratorBase& b) {
    if (a.lower_ != b.lower_ || a.upper_ != b.upper_)
      qrt_soft_assertion("korarray_i", kor_detail::kAtArrayIteratorUnequalAcrossBlocks);
    return a.pos_ != b.pos_;
  }

 private:
  // Pointer arithmetic is done on integers so that a position outside the
  // block is representable without undefined behaviour.
  static std::uintptr_t address(pointer p) { return reinterpret_cast<std::uintptr_t>(p); }
  void step(std::ptrdiff_t n, int reportAt) {
    const std::ptrdiff_t target = index() + n;
    if (target < 0 || target > block_size()) qrt_soft_assertion("korarray_i", reportAt);
    pos_ = reinterpret_cast<pointer>(address(lower_) + static_cast<std::uintptr_t>(target) * sizeof(T));
  }

  pointer pos_ = nullptr;
  pointer lower_ = nullptr;
  pointer upper_ = nullptr;
};

template <class T>
using KorArrayIterator = KorArrayIteratorBase<T, false>;
template <class T>
using KorConstArrayIterator = KorArrayIteratorBase<T, true>;

template <class T>
class KorArray {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using iterator = T*;
  using const_iterator = const T*;

  // Largest size up to which the capacity grows by doubling.
  static constexpr std::size_t kDoublingLimit = 63999;
  // Step of the growth beyond the doubling limit.
  static constexpr std::size_t kGrowthStep = 4096;

  // The capacity after growing from `capacity` to hold `needed` elements
  // (unchanged when it already holds them).
  static constexpr std::size_t grown_capacity(std::size_t capacity, std::size_t needed) {
    if (needed <= capacity) return capacity;
    if (needed <= kDoublingLimit) {
      std::size_t c = capacity == 0 ? 1 : capacity;
      while (c < needed) c *= 2;
      return c;
    }
    const std::size_t shortfall = needed - capacity;
    return capacity + (shortfall + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
  }

  KorArray() = default;
  // `count` copies of `value`.
  explicit KorArray(std::size_t count, const T& value = T()) {
    reserve_exact(count);
    std::uninitialized_fill_n(data_, count, value);
    size_ = count;
  }
  KorArray(std::initializer_list<T> values) {
    reserve_exact(values.size());
    std::uninitialized_copy(values.begin(), values.end(), data_);
    size_ = values.size();
  }
  KorArray(const KorArray& other) {
    reserve_exact(other.size_);
    std::uninitialized_copy(other.data_, other.data_ + other.size_, data_);
    size_ = other.size_;
  }
  KorArray(KorArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  ~KorArray() { release(); }

  // Copies the source's elements; the target is first sized to the source's
  // length. Assigning an array to itself changes nothing.
  KorArray& operator=(const KorArray& other) {
    if (this == &other) return *this;
    if (other.size_ > capacity_) {
      KorArray copy(other);
      swap(copy);
      return *this;
    }
    const std::size_t common = std::min(size_, other.size_);
    std::copy(other.data_, other.data_ + common, data_);
    if (other.size_ > size_) {
      std::uninitialized_copy(other.data_ + size_, other.data_ + other.size_, data_ + size_);
    } else {
      std::destroy(data_ + other.size_, data_ + size_);
    }
    size_ = other.size_;
    return *this;
  }
  KorArray& operator=(KorArray&& other) noexcept {
    if (this != &other) {
      release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }

  void swap(KorArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  std::size_t size() const { return size_; }
  std::size_t length() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool is_empty() const { return size_ == 0; }
  bool empty() const { return size_ == 0; }

  T* data() { return data_; }
  const T* data() const { return data_; }

  // Checked element access: an index at or beyond the size reports a soft
  // assertion and answers the neutral element (reads) or a scratch element
  // (writes); storage outside the elements is never touched.
  const T& operator[](std::size_t index) const {
    if (index >= size_) {
      qrt_soft_assertion("korarray_i", kor_detail::kAtArrayReadBeyondSize);
      return kor_detail::neutral_element<T>();
    }
    return data_[index];
  }
  T& operator[](std::size_t index) {
    if (index >= size_) {
      qrt_soft_assertion("korarray_i", kor_detail::kAtArrayWriteBeyondSize);
      return kor_detail::scratch_element<T>();
    }
    return data_[index];
  }
  const T& at(std::size_t index) const { return (*this)[index]; }
  T& at(std::size_t index) { return (*this)[index]; }

  // First and last element; on an empty array as an index beyond the size.
  const T& first() const { return (*this)[0]; }
  T& first() { return (*this)[0]; }
  const T& last() const { return size_ == 0 ? (*this)[0] : data_[size_ - 1]; }
  T& last() { return size_ == 0 ? (*this)[0] : data_[size_ - 1]; }

  // Sets the number of elements. New elements are value-initialised (null
  // pointers, zero numbers, default points); dropped ones are destroyed.
  // Growing follows the growth rule.
  void set_size(std::size_t count) {
    if (count > capacity_) reallocate(grown_capacity(capacity_, count));
    if (count > size_) {
      std::uninitialized_value_construct(data_ + size_, data_ + count);
    } else {
      std::destroy(data_ + count, data_ + size_);
    }
    size_ = count;
  }
  // Like set_size, with new elements copied from `value`.
  void set_size(std::size_t count, const T& value) {
    if (count <= size_) {
      set_size(count);
      return;
    }
    if (count > capacity_) {
      const T copy = value;  // `value` may live in this array
      reallocate(grown_capacity(capacity_, count));
      std::uninitialized_fill(data_ + size_, data_ + count, copy);
    } else {
      std::uninitialized_fill(data_ + size_, data_ + count, value);
    }
    size_ = count;
  }
  void resize(std::size_t count) { set_size(count); }

  // Sets the capacity exactly. Asking for less than the size reports a soft
  // assertion and changes nothing (false).
  bool set_capacity(std::size_t capacity) {
    if (capacity < size_) {
      qrt_soft_assertion("korarray_t", kor_detail::kAtArrayCapacityBelowSize);
      return false;
    }
    if (capacity != capacity_) reallocate(capacity);
    return true;
  }
  // Makes room for at least `capacity` elements, following the growth rule.
  void reserve(std::size_t capacity) {
    if (capacity > capacity_) reallocate(grown_capacity(capacity_, capacity));
  }

  // Appends one element; returns its index. `value` may be an element of
  // this array.
  std::size_t append(const T& value) {
    emplace_append(value);
    return size_ - 1;
  }
  std::size_t append(T&& value) {
    emplace_append(std::move(value));
    return size_ - 1;
  }
  // Appends every element of `other` (which may be this array).
  void append(const KorArray& other) {
    const std::size_t n = other.size_;
    if (n == 0) return;
    reserve(size_ + n);  // for other == *this the elements move along
    const T* source = (&other == this) ? data_ : other.data_;
    std::uninitialized_copy(source, source + n, data_ + size_);
    size_ += n;
  }
  // Constructs one element at the end from `args` (which may refer to
  // elements of this array).
  template <class... Args>
  T& emplace_append(Args&&... args) {
    if (size_ < capacity_) {
      T* slot = ::new (static_cast<void*>(data_ + size_)) T(std::forward<Args>(args)...);
      ++size_;
      return *slot;
    }
    const std::size_t capacity = grown_capacity(capacity_, size_ + 1);
    if constexpr (kRelocatable) {
      T value(std::forward<Args>(args)...);  // before the storage moves
      reallocate(capacity);
      T* slot = ::new (static_cast<void*>(data_ + size_)) T(value);
      ++size_;
      return *slot;
    } else {
      // Build the new element in the new storage before the old one goes.
      T* fresh = std::allocator<T>().allocate(capacity);
      T* slot = fresh + size_;
      try {
        ::new (static_cast<void*>(slot)) T(std::forward<Args>(args)...);
      } catch (...) {
        std::allocator<T>().deallocate(fresh, capacity);
        throw;
      }
      relocate_into(fresh, capacity);
      ++size_;
      return *slot;
    }
  }
  void push_back(const T& value) { append(value); }
  void push_back(T&& value) { append(std::move(value)); }

  // Inserts `value` before position `index` (index == size appends). A
  // position beyond the size reports a soft assertion and changes nothing.
  bool insert(std::size_t index, T value) {
    if (index > size_) {
      qrt_soft_assertion("korarray_t", kor_detail::kAtArrayInsertBeyondSize);
      return false;
    }
    append(std::move(value));
    std::rotate(data_ + index, data_ + size_ - 1, data_ + size_);
    return true;
  }
  // Removes the element at `index`; later elements move one down. A
  // position at or beyond the size reports a soft assertion (false).
  bool remove(std::size_t index) {
    if (index >= size_) {
      qrt_soft_assertion("korarray_t", kor_detail::kAtArrayRemoveBeyondSize);
      return false;
    }
    std::move(data_ + index + 1, data_ + size_, data_ + index);
    std::destroy_at(data_ + size_ - 1);
    --size_;
    return true;
  }
  // Removes `count` elements from `index` on (clipped at the end).
  bool remove(std::size_t index, std::size_t count) {
    if (index >= size_) {
      if (count == 0 && index == size_) return true;
      qrt_soft_assertion("korarray_t", kor_detail::kAtArrayRemoveBeyondSize);
      return false;
    }
    count = std::min(count, size_ - index);
    std::move(data_ + index + count, data_ + size_, data_ + index);
    std::destroy(data_ + size_ - count, data_ + size_);
    size_ -= count;
    return true;
  }
  // Removes the last element; false on an empty array.
  bool remove_last() {
    if (size_ == 0) return false;
    std::destroy_at(data_ + --size_);
    return true;
  }
  // Removes every element; the storage stays.
  void clear() {
    std::destroy(data_, data_ + size_);
    size_ = 0;
  }
  // Removes every element and gives the storage back.
  void reset() { release(); }

  // Index of the first element equal to `value`, -1 when none.
  long find(const T& value) const {
    for (std::size_t i = 0; i < size_; ++i)
      if (data_[i] == value) return static_cast<long>(i);
    return -1;
  }
  bool contains(const T& value) const { return find(value) >= 0; }
  void reverse() { std::reverse(data_, data_ + size_); }

  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  // Checked block iterators (see KorArrayIteratorBase).
  KorArrayIterator<T> checked_begin() { return {data_, data_, data_ + size_}; }
  KorArrayIterator<T> checked_end() { return {data_ + size_, data_, data_ + size_}; }
  KorConstArrayIterator<T> checked_begin() const { return {data_, data_, data_ + size_}; }
  KorConstArrayIterator<T> checked_end() const { return {data_ + size_, data_, data_ + size_}; }

  friend bool operator==(const KorArray& a, const KorArray& b) {
    return a.size_ == b.size_ && std::equal(a.data_, a.data_ + a.size_, b.data_);
  }

 private:
  void reserve_exact(std::size_t capacity) {
    if (capacity > capacity_) reallocate(capacity);
  }
  // Trivially copyable elements live in C heap storage that realloc can
  // grow in place (large blocks are remapped, not copied), which keeps the
  // linear growth steps beyond the doubling limit cheap.
  static constexpr bool kRelocatable = std::is_trivially_copyable_v<T> && alignof(T) <= alignof(std::max_align_t);

  void reallocate(std::size_t capacity) {
    if constexpr (kRelocatable) {
      if (capacity == 0) {
        std::free(data_);
        data_ = nullptr;
      } else {
        if (capacity > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
        void* grown = std::realloc(data_, capacity * sizeof(T));
        if (!grown) throw std::bad_alloc();
        data_ = static_cast<T*>(grown);
      }
      capacity_ = capacity;
    } else {
      T* fresh = capacity ? std::allocator<T>().allocate(capacity) : nullptr;
      relocate_into(fresh, capacity);
    }
  }
  // Moves (or copies) the elements into `fresh` and adopts it as storage.
  void relocate_into(T* fresh, std::size_t capacity) {
    if constexpr (std::is_nothrow_move_constructible_v<T> || !std::is_copy_constructible_v<T>) {
      std::uninitialized_move(data_, data_ + size_, fresh);
    } else {
      std::uninitialized_copy(data_, data_ + size_, fresh);
    }
    std::destroy(data_, data_ + size_);
    if (data_) std::allocator<T>().deallocate(data_, capacity_);
    data_ = fresh;
    capacity_ = capacity;
  }
  void release() {
    std::destroy(data_, data_ + size_);
    if constexpr (kRelocatable) {
      std::free(data_);
    } else {
      if (data_) std::allocator<T>().deallocate(data_, capacity_);
    }
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};
