// KorMap<K, V>: the kernel's map ordered by key (ascending, by operator< of
// the key; pointer keys by address). Iteration with begin()/end() or
// KorMapIterator visits the entries in key order.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <utility>

template <class K, class V>
class KorMap {
  using Storage = std::map<K, V, std::less<K>>;

 public:
  using iterator = typename Storage::iterator;
  using const_iterator = typename Storage::const_iterator;

  // Enters `value` under `key`; a second enter replaces the value. True
  // when the key was new.
  bool enter(const K& key, const V& value) {
    auto [it, added] = entries_.try_emplace(key, value);
    if (!added) it->second = value;
    return added;
  }
  bool enter(const K& key, V&& value) {
    auto [it, added] = entries_.try_emplace(key, std::move(value));
    if (!added) it->second = std::move(value);
    return added;
  }
  bool insert(const K& key, const V& value) { return enter(key, value); }

  bool contains(const K& key) const { return entries_.find(key) != entries_.end(); }
  // Pointer to the value under `key`, null when there is none.
  V* find(const K& key) {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
  }
  const V* find(const K& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
  }
  // The value under `key`, or a value-initialised V (null, 0) when none.
  V retrieve(const K& key) const {
    const V* v = find(key);
    return v ? *v : V{};
  }
  bool retrieve(const K& key, V& value) const {
    const V* v = find(key);
    if (v) value = *v;
    return v != nullptr;
  }
  // The value under `key`, entered value-initialised when missing.
  V& operator[](const K& key) { return entries_[key]; }

  // Removes the entry; false when there is none.
  bool remove(const K& key) { return entries_.erase(key) > 0; }
  // Removes the entry and hands its value back (value-initialised when none).
  V release(const K& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return V{};
    V value = std::move(it->second);
    entries_.erase(it);
    return value;
  }
  void clear() { entries_.clear(); }

  std::size_t n_entries() const { return entries_.size(); }
  std::size_t size() const { return entries_.size(); }
  std::size_t count() const { return entries_.size(); }
  bool is_empty() const { return entries_.empty(); }
  bool empty() const { return entries_.empty(); }

  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

  friend bool operator==(const KorMap& a, const KorMap& b) { return a.entries_ == b.entries_; }

 private:
  Storage entries_;
};

// Walks a KorMap in key order: reset(), done(), next(), key(), value().
// The map must not lose the current entry during the walk.
template <class K, class V>
class KorMapIterator {
 public:
  explicit KorMapIterator(const KorMap<K, V>& map) : map_(&map), it_(map.begin()) {}
  void reset() { it_ = map_->begin(); }
  bool done() const { return it_ == map_->end(); }
  void next() {
    if (!done()) ++it_;
  }
  const K& key() const { return it_->first; }
  const V& value() const { return it_->second; }

 private:
  const KorMap<K, V>* map_;
  typename KorMap<K, V>::const_iterator it_;
};
