// KorHeap<T, Key> and KorPriQueue<T, Key>: priority queues of items under
// keys. Built with `descending` true they hand out the largest key first,
// with false the smallest first. Items under equal keys come out in the
// order they were inserted, so every order is deterministic.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "KorArray.h"
#include "KorAssert.h"

namespace kor_detail {
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
inline constexpr int kAtHeapTopOfEmpty = 57;
inline constexpr int kAtHeapTopKeyOfEmpty = 63;
}  // namespace kor_detail

template <class T, class Key>
class KorHeap {
 public:
  explicit KorHeap(bool descending = false) : descending_(descending) {}

  bool descending() const { return descending_; }
  std::size_t size() const { return nodes_.size(); }
  std::size_t count() const { return nodes_.size(); }
  bool is_empty() const { return nodes_.empty(); }
  bool empty() const { return nodes_.empty(); }
  void clear() {
    nodes_.clear();
    next_sequence_ = 0;
  }

  void insert(const T& item, const Key& key) {
    nodes_.push_back(Node{key, next_sequence_++, item});
    std::push_heap(nodes_.begin(), nodes_.end(), Later{descending_});
  }

  // The first item and its key; on an empty queue a soft assertion
  // (korheap, 57 / 63) and a value-initialised answer.
  T top() const {
    if (nodes_.empty()) {
      qrt_soft_assertion("korheap", kor_detail::kAtHeapTopOfEmpty);
      return T{};
    }
    return nodes_.front().item;
  }
  Key top_key() const {
    if (nodes_.empty()) {
      qrt_soft_assertion("korheap", kor_detail::kAtHeapTopKeyOfEmpty);
      return Key{};
    }
    return nodes_.front().key;
  }
  // Takes the first item out; false on an empty queue.
  bool remove_top(T* item = nullptr, Key* key = nullptr) {
    if (nodes_.empty()) return false;
    std::pop_heap(nodes_.begin(), nodes_.end(), Later{descending_});
    if (item) *item = std::move(nodes_.back().item);
    if (key) *key = nodes_.back().key;
    nodes_.pop_back();
    return true;
  }
  // Takes the first item out and returns it (value-initialised when empty).
  T pop() {
    T item{};
    remove_top(&item);
    return item;
  }

  // All items in the order in which they would come out; the queue keeps
  // them.
  KorArray<T> ordered_items() const {
    std::vector<Node> sorted(nodes_);
    std::sort(sorted.begin(), sorted.end(), [this](const Node& a, const Node& b) { return Later{descending_}(b, a); });
    KorArray<T> items;
    items.reserve(sorted.size());
    for (const Node& n : sorted) items.append(n.item);
    return items;
  }

 private:
  struct Node {
    Key key;
    std::uint64_t sequence;
    T item;
  };
  // True when `a` comes out after `b`.
  struct Later {
    bool descending;
    bool operator()(const Node& a, const Node& b) const {
      if (a.key < b.key || b.key < a.key) return descending ? a.key < b.key : b.key < a.key;
      return a.sequence > b.sequence;
    }
  };

  bool descending_;
  std::uint64_t next_sequence_ = 0;
  std::vector<Node> nodes_;
};

template <class T, class Key>
class KorPriQueue : public KorHeap<T, Key> {
 public:
  using KorHeap<T, Key>::KorHeap;
};
