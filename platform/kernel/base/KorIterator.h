// Abstract kernel iterators and two concrete ones:
//   KorIterator<T>        walks values of type T (e.g. KorIterator<KorCgEntity*>)
//   KorDynIterator<T>     walks kernel objects as const T*
//   KorArrayValueIterator<T>  a KorIterator over the elements of a KorArray
//   KorDynListIterator<T, E>  a KorDynIterator over a list or array of E*,
//                         keeping the elements that accept a type name (isA)
//                         and are T objects
// The protocol is reset(), done(), current_item(), next(); first() resets and
// answers the first item (null / value-initialised when there is none).
#pragma once

#include <cstddef>
#include <type_traits>

#include "KorArray.h"
#include "KorList.h"
#include "KorString.h"

template <class T>
class KorIterator {
 public:
  virtual ~KorIterator() = default;
  virtual void reset() = 0;
  virtual bool done() const = 0;
  virtual void next() = 0;
  // The current value; value-initialised when done().
  virtual T current_item() const = 0;
  virtual T first() {
    reset();
    return current_item();
  }
};

template <class T>
class KorDynIterator {
 public:
  virtual ~KorDynIterator() = default;
  virtual void reset() = 0;
  virtual bool done() const = 0;
  virtual void next() = 0;
  // The current object; null when done().
  virtual const T* current_item() const = 0;
  virtual const T* first() {
    reset();
    return current_item();
  }
};

// Iterates over the elements of an array that outlives the iterator.
template <class T>
class KorArrayValueIterator : public KorIterator<T> {
 public:
  explicit KorArrayValueIterator(const KorArray<T>& items) : items_(&items) {}
  void reset() override { index_ = 0; }
  bool done() const override { return index_ >= items_->size(); }
  void next() override {
    if (!done()) ++index_;
  }
  T current_item() const override { return done() ? T{} : items_->data()[index_]; }

 private:
  const KorArray<T>* items_;
  std::size_t index_ = 0;
};

// Iterates over the objects of a list (or array) of E pointers that are T
// objects and, when a type name is given, accept it through isA. Null
// elements are skipped. The list must outlive the iterator.
template <class T, class E = T>
class KorDynListIterator : public KorDynIterator<T> {
 public:
  explicit KorDynListIterator(const KorList<E*>& items, const KorString* type_name = nullptr)
      : data_(items.begin()), count_(items.size()), type_name_(type_name) {
    reset();
  }
  explicit KorDynListIterator(const KorArray<E*>& items, const KorString* type_name = nullptr)
      : data_(items.begin()), count_(items.size()), type_name_(type_name) {
    reset();
  }
  void reset() override {
    index_ = 0;
    skip();
  }
  bool done() const override { return index_ >= count_; }
  void next() override {
    if (done()) return;
    ++index_;
    skip();
  }
  const T* current_item() const override { return done() ? nullptr : as_item(data_[index_]); }

 private:
  static const T* cast(const E* element) {
    if constexpr (std::is_base_of_v<T, E>) {
      return element;
    } else {
      return dynamic_cast<const T*>(element);
    }
  }
  const T* as_item(const E* element) const {
    if (!element) return nullptr;
    if (type_name_ && !element->isA(type_name_)) return nullptr;
    return cast(element);
  }
  void skip() {
    while (index_ < count_ && !as_item(data_[index_])) ++index_;
  }

  E* const* data_;
  std::size_t count_;
  const KorString* type_name_;
  std::size_t index_ = 0;
};
