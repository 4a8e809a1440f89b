// KorPair<A, B>: a plain pair of values (first, second).
#pragma once

#include <utility>

template <class A, class B>
struct KorPair {
  A first{};
  B second{};

  KorPair() = default;
  KorPair(const A& a, const B& b) : first(a), second(b) {}

  friend bool operator==(const KorPair& x, const KorPair& y) { return x.first == y.first && x.second == y.second; }
};
