// Comparators of the kernel's containers: the interface KorCompare<T> and the
// standard ordered comparator KorStdOrdComp<T> (by operator<).
#pragma once

#include "KorAssert.h"

namespace kor_detail {
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
inline constexpr int kAtCompareNotOrdered = 61;
}  // namespace kor_detail

template <class T>
class KorCompare {
 public:
  KorCompare() = default;
  KorCompare(const KorCompare&) = default;
  KorCompare& operator=(const KorCompare&) = default;
  virtual ~KorCompare() = default;

  // Whether compare orders its elements (not only tells equality).
  virtual bool ordered() const = 0;
  // A new heap copy owned by the caller.
  virtual KorCompare* clone() const = 0;
  // 0 for equal elements; for ordered comparators negative when a comes
  // before b and positive when after.
  virtual int compare(const T& a, const T& b) const = 0;

  bool eq(const T& a, const T& b) const { return compare(a, b) == 0; }
  bool neq(const T& a, const T& b) const { return compare(a, b) != 0; }
  // The ordering tests report a soft assertion (korcompare_i, 61) on an
  // unordered comparator and answer from compare all the same.
  bool lt(const T& a, const T& b) const { return check_ordered(), compare(a, b) < 0; }
  bool gt(const T& a, const T& b) const { return check_ordered(), compare(a, b) > 0; }
  bool leq(const T& a, const T& b) const { return check_ordered(), compare(a, b) <= 0; }
  bool geq(const T& a, const T& b) const { return check_ordered(), compare(a, b) >= 0; }
  int operator()(const T& a, const T& b) const { return compare(a, b); }

 private:
  void check_ordered() const {
    if (!ordered()) qrt_soft_assertion("korcompare_i", kor_detail::kAtCompareNotOrdered);
  }
};

// Base of the kernel's standard comparators.
template <class T>
class KorStdCompare : public KorCompare<T> {};

// -1 when a < b, 1 when b < a, 0 otherwise.
template <class T>
class KorStdOrdComp : public KorStdCompare<T> {
 public:
  bool ordered() const override { return true; }
  KorCompare<T>* clone() const override { return new KorStdOrdComp(*this); }
  int compare(const T& a, const T& b) const override {
    if (a < b) return -1;
    if (b < a) return 1;
    return 0;
  }
};
