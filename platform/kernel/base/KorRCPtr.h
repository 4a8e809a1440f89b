// KorRCPtr<T>: counted handle on an intrusively reference-counted object
// (add_ref / remove_ref / n_refs). Taking an object adds a reference; letting
// go removes one and deletes the object once its count has become 0.
#pragma once

#include <utility>

// How a handle lets go of its object. Types whose remove_ref deletes the
// object itself specialise this to call remove_ref only.
template <class T>
struct KorRCPtrRelease {
  static void release(T* object) {
    object->remove_ref();
    if (object->n_refs() == 0) delete object;
  }
};

template <class T>
class KorRCPtr {
 public:
  KorRCPtr() = default;
  KorRCPtr(T* object) : object_(object) {  // NOLINT: implicit like a raw pointer
    if (object_) object_->add_ref();
  }
  KorRCPtr(const KorRCPtr& other) : KorRCPtr(other.object_) {}
  KorRCPtr(KorRCPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ~KorRCPtr() { reset(); }

  KorRCPtr& operator=(const KorRCPtr& other) {
    reset(other.object_);
    return *this;
  }
  KorRCPtr& operator=(KorRCPtr&& other) noexcept {
    if (this != &other) {
      T* taken = std::exchange(other.object_, nullptr);
      reset();
      object_ = taken;
    }
    return *this;
  }
  KorRCPtr& operator=(T* object) {
    reset(object);
    return *this;
  }

  // Takes `object` (adding its reference first, so resetting to the object
  // already held is safe) and lets go of the previous one.
  void reset(T* object = nullptr) {
    if (object) object->add_ref();
    T* old = std::exchange(object_, object);
    if (old) KorRCPtrRelease<T>::release(old);
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  bool is_null() const { return object_ == nullptr; }

  friend bool operator==(const KorRCPtr& a, const KorRCPtr& b) { return a.object_ == b.object_; }
  friend bool operator==(const KorRCPtr& a, const T* b) { return a.object_ == b; }

 private:
  T* object_ = nullptr;
};
