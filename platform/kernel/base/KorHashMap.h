// The kernel's hash maps: KorScHashMap<K, V> and KorScBMap<K, V> (maps and
// sets of the mesh and modelling code), KorHashMap<K, V, H> (with a chosen
// hash functor, e.g. KorStdPtrdiffHashFunctor), and their walkers.
//
// Iteration order is deterministic: entries are visited in the order in
// which their keys were first entered (a second enter replaces the value and
// keeps the position; a key released and entered again goes to the end).
// Lookup, enter and release take constant expected time (open addressing
// with linear probing over an insertion-ordered entry list).
//
// Walks stay valid while entries are released (released entries are skipped);
// entering new keys during a walk may move entries and ends the walk's
// guarantees.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace kor_detail {
// Finaliser of splitmix64: spreads the bits of a key over the whole word.
inline std::uint64_t mix_hash(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}
}  // namespace kor_detail

// Default hash: pointers, integers and enumerations by value, anything else
// through std::hash; all mixed.
template <class K>
struct KorDefaultHash {
  std::uint64_t operator()(const K& key) const {
    if constexpr (std::is_pointer_v<K>) {
      return kor_detail::mix_hash(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)));
    } else if constexpr (std::is_integral_v<K> || std::is_enum_v<K>) {
      return kor_detail::mix_hash(static_cast<std::uint64_t>(key));
    } else {
      return kor_detail::mix_hash(static_cast<std::uint64_t>(std::hash<K>()(key)));
    }
  }
};

// Hash of keys that are addresses or address differences (pointers and
// integers up to 64 bits).
struct KorStdPtrdiffHashFunctor {
  template <class K>
  std::uint64_t operator()(const K& key) const {
    return KorDefaultHash<K>()(key);
  }
};

template <class K, class V, class H = KorDefaultHash<K>>
class KorHashTable {
 public:
  using key_type = K;
  using mapped_type = V;
  using value_type = std::pair<const K, V>;

  template <bool Const>
  class Iter {
    using Table = std::conditional_t<Const, const KorHashTable, KorHashTable>;

   public:
    using reference = std::conditional_t<Const, const value_type&, value_type&>;
    using pointer = std::conditional_t<Const, const value_type*, value_type*>;

    Iter(Table* table, std::size_t index) : table_(table), index_(index) { skip(); }
    reference operator*() const { return *table_->entries_[index_]; }
    pointer operator->() const { return &*table_->entries_[index_]; }
    Iter& operator++() {
      ++index_;
      skip();
      return *this;
    }
    friend bool operator==(const Iter& a, const Iter& b) { return a.index_ == b.index_; }

   private:
    void skip() {
      while (index_ < table_->entries_.size() && !table_->entries_[index_]) ++index_;
    }
    Table* table_;
    std::size_t index_;
  };
  using iterator = Iter<false>;
  using const_iterator = Iter<true>;

  KorHashTable() = default;
  explicit KorHashTable(const H& hash) : hash_(hash) {}
  KorHashTable(const KorHashTable&) = default;
  KorHashTable(KorHashTable&&) noexcept = default;
  KorHashTable& operator=(const KorHashTable& other) {
    if (this != &other) {
      KorHashTable copy(other);
      swap(copy);
    }
    return *this;
  }
  KorHashTable& operator=(KorHashTable&& other) noexcept {
    if (this != &other) swap(other);
    return *this;
  }
  void swap(KorHashTable& other) noexcept {
    entries_.swap(other.entries_);
    hashes_.swap(other.hashes_);
    slots_.swap(other.slots_);
    std::swap(live_, other.live_);
    std::swap(hash_, other.hash_);
  }

  // Enters `value` under `key`; a second enter replaces the value and keeps
  // the entry's position. True when the key was new.
  bool enter(const K& key, const V& value) { return emplace_or_assign(key, value); }
  bool enter(const K& key, V&& value) { return emplace_or_assign(key, std::move(value)); }
  bool insert(const K& key, const V& value) { return enter(key, value); }

  bool contains(const K& key) const { return find_entry(key, hash_(key)) >= 0; }
  // Pointer to the value under `key`, null when there is none.
  V* find(const K& key) {
    const long e = find_entry(key, hash_(key));
    return e < 0 ? nullptr : &entries_[static_cast<std::size_t>(e)]->second;
  }
  const V* find(const K& key) const {
    const long e = find_entry(key, hash_(key));
    return e < 0 ? nullptr : &entries_[static_cast<std::size_t>(e)]->second;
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
  V& operator[](const K& key) {
    const std::uint64_t h = hash_(key);
    const long e = find_entry(key, h);
    if (e >= 0) return entries_[static_cast<std::size_t>(e)]->second;
    return add_entry(key, h, V{});
  }

  // Removes the entry and hands its value back (value-initialised when the
  // key is not entered).
  V release(const K& key) {
    const std::uint64_t h = hash_(key);
    const long e = find_entry(key, h);
    if (e < 0) return V{};
    V value = std::move(entries_[static_cast<std::size_t>(e)]->second);
    drop_entry(static_cast<std::size_t>(e), h);
    return value;
  }
  // Removes the entry; false when the key is not entered.
  bool remove(const K& key) {
    const std::uint64_t h = hash_(key);
    const long e = find_entry(key, h);
    if (e < 0) return false;
    drop_entry(static_cast<std::size_t>(e), h);
    return true;
  }
  void clear() {
    entries_.clear();
    hashes_.clear();
    slots_.clear();
    live_ = 0;
  }

  std::size_t n_entries() const { return live_; }
  std::size_t size() const { return live_; }
  std::size_t count() const { return live_; }
  bool is_empty() const { return live_ == 0; }
  bool empty() const { return live_ == 0; }

  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, entries_.size()); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, entries_.size()); }

  // Position-based access for the walkers: the number of entry positions
  // (released ones included), whether a position holds an entry, and the
  // entry at a position.
  std::size_t n_positions() const { return entries_.size(); }
  bool has_entry_at(std::size_t position) const { return position < entries_.size() && entries_[position].has_value(); }
  const value_type& entry_at(std::size_t position) const { return *entries_[position]; }

 private:
  static constexpr std::int32_t kEmpty = -1;

  template <class Value>
  bool emplace_or_assign(const K& key, Value&& value) {
    const std::uint64_t h = hash_(key);
    const long e = find_entry(key, h);
    if (e >= 0) {
      entries_[static_cast<std::size_t>(e)]->second = std::forward<Value>(value);
      return false;
    }
    add_entry(key, h, std::forward<Value>(value));
    return true;
  }

  long find_entry(const K& key, std::uint64_t h) const {
    if (slots_.empty()) return -1;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      const std::int32_t e = slots_[i];
      if (e == kEmpty) return -1;
      if (hashes_[static_cast<std::size_t>(e)] == h && entries_[static_cast<std::size_t>(e)]->first == key) return e;
    }
  }

  template <class Value>
  V& add_entry(const K& key, std::uint64_t h, Value&& value_in) {
    // Taken first: `value_in` may refer to an entry of this map, which the
    // compaction or growth below moves.
    V value(std::forward<Value>(value_in));
    compact_if_sparse();
    if ((live_ + 1) * 2 > slots_.size()) rebuild_slots(slots_.empty() ? 16 : slots_.size() * 2);
    entries_.emplace_back(std::in_place, key, std::move(value));
    hashes_.push_back(h);
    place(static_cast<std::int32_t>(entries_.size() - 1), h);
    ++live_;
    return entries_.back()->second;
  }

  void place(std::int32_t entry, std::uint64_t h) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = h & mask;
    while (slots_[i] != kEmpty) i = (i + 1) & mask;
    slots_[i] = entry;
  }

  // Takes the entry out of the index (backward-shift deletion keeps every
  // probe chain unbroken) and empties its position.
  void drop_entry(std::size_t entry, std::uint64_t h) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t hole = h & mask;
    while (slots_[hole] != static_cast<std::int32_t>(entry)) hole = (hole + 1) & mask;
    for (std::size_t j = (hole + 1) & mask; slots_[j] != kEmpty; j = (j + 1) & mask) {
      const std::size_t ideal = hashes_[static_cast<std::size_t>(slots_[j])] & mask;
      const bool stays = hole <= j ? (hole < ideal && ideal <= j) : (hole < ideal || ideal <= j);
      if (!stays) {
        slots_[hole] = slots_[j];
        hole = j;
      }
    }
    slots_[hole] = kEmpty;
    entries_[entry].reset();
    --live_;
    if (live_ == 0) {
      entries_.clear();
      hashes_.clear();
      std::fill(slots_.begin(), slots_.end(), kEmpty);
    }
  }

  // Drops released positions once they outnumber the entries.
  void compact_if_sparse() {
    const std::size_t dead = entries_.size() - live_;
    if (dead <= 16 || dead <= live_) return;
    std::vector<std::optional<value_type>> kept;
    std::vector<std::uint64_t> kept_hashes;
    kept.reserve(live_ + 1);
    kept_hashes.reserve(live_ + 1);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (!entries_[i]) continue;
      kept.emplace_back(std::in_place, std::move(*entries_[i]));
      kept_hashes.push_back(hashes_[i]);
    }
    entries_.swap(kept);
    hashes_.swap(kept_hashes);
    rebuild_slots(slots_.size());
  }

  void rebuild_slots(std::size_t n_slots) {
    slots_.assign(n_slots, kEmpty);
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i]) place(static_cast<std::int32_t>(i), hashes_[i]);
  }

  std::vector<std::optional<value_type>> entries_;  // insertion order; released = empty
  std::vector<std::uint64_t> hashes_;               // hash of each entry position
  std::vector<std::int32_t> slots_;                 // open-addressing index (power of 2)
  std::size_t live_ = 0;
  H hash_{};
};

// Walks a hash map in its iteration order: reset(), done(), next(), key(),
// value(). The walker refers to the map, which must outlive it.
template <class K, class V, class H = KorDefaultHash<K>>
class KorHashTableWalker {
 public:
  explicit KorHashTableWalker(const KorHashTable<K, V, H>& map) : map_(&map) { reset(); }
  virtual ~KorHashTableWalker() = default;

  void reset() {
    position_ = 0;
    skip();
  }
  bool done() const { return position_ >= map_->n_positions(); }
  void next() {
    if (done()) return;
    ++position_;
    skip();
  }
  // Key and value of the current entry; call only while not done().
  const K& key() const { return map_->entry_at(position_).first; }
  const V& value() const { return map_->entry_at(position_).second; }

 private:
  void skip() {
    while (position_ < map_->n_positions() && !map_->has_entry_at(position_)) ++position_;
  }
  const KorHashTable<K, V, H>* map_;
  std::size_t position_ = 0;
};

template <class K, class V>
class KorScHashMap : public KorHashTable<K, V> {
 public:
  using KorHashTable<K, V>::KorHashTable;
};

template <class K, class V>
class KorScBMap : public KorHashTable<K, V> {
 public:
  using KorHashTable<K, V>::KorHashTable;
};

template <class K, class V, class H = KorDefaultHash<K>>
class KorHashMap : public KorHashTable<K, V, H> {
 public:
  // The bucket count is a sizing hint of the kernel's interface; the table
  // sizes itself.
  explicit KorHashMap(std::size_t buckets = 0, const H& hash = H()) : KorHashTable<K, V, H>(hash) { (void)buckets; }
};

template <class K, class V>
class KorScHashMapIterator : public KorHashTableWalker<K, V> {
 public:
  using KorHashTableWalker<K, V>::KorHashTableWalker;
};

template <class K, class V>
class KorScBMapIter : public KorHashTableWalker<K, V> {
 public:
  using KorHashTableWalker<K, V>::KorHashTableWalker;
};

template <class K, class V, class H = KorDefaultHash<K>>
class KorHashMapIterator : public KorHashTableWalker<K, V, H> {
 public:
  using KorHashTableWalker<K, V, H>::KorHashTableWalker;
};
