// The entity sorter: chains entities with a start and an end point whose ends
// meet within a tolerance (kelcg_sort_t). Each entity becomes a point-tuple
// record (KelCgSortPointTupel; Kel3dSortPointTupel for points in space) with a
// neighbour list per end; records whose ends touch are then walked into
// chains of chain entries (KelCgSortInfo: an entity and how it is
// traversed).
//
// Order: the records sit in an ordered map under a key the caller gives (the
// position in the input arrays), never under a pointer value, so the chains,
// where they start and their direction are the same on every run. A chain
// goes on through an end only where that end has exactly one neighbour whose
// touching end has exactly one neighbour too: a Y-junction ends every chain
// that reaches it. A closed entity (start close to its end) lists itself at
// both ends and forms a chain of its own; a closed ring of entities becomes
// one chain.
//
// Reports (kernel assertion hook, source "kelcg_sort_t"): 188 a record that
// did not leave the map, 212 an entity given twice, 231 a neighbour link that
// is not mutual, 302 and 303 input arrays of different lengths (nothing is
// sorted then).
#pragma once

#include <cstddef>
#include <map>
#include <memory>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorAssert.h"

namespace kor_detail {
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
inline constexpr int kAtSortNotRemoved = 188;
inline constexpr int kAtSortEntityTwice = 212;
inline constexpr int kAtSortLinkInconsistent = 231;
inline constexpr int kAtSortStartCount = 302;
inline constexpr int kAtSortEndCount = 303;
inline constexpr const char* kSortSource = "kelcg_sort_t";
}  // namespace kor_detail

// A neighbour entry or a chain entry: an entity and an end index. In a
// neighbour list the index says which end of the neighbour touches (0 start,
// 1 end); in a chain how the entity is traversed (0 start to end, 1 end to
// start).
template <class T>
struct KelCgSortInfo {
  T entity{};
  int index = 0;
};

// The record of one entity: its key, its start and end point, a neighbour
// list per end (entries name neighbours by key) and the tolerance.
template <class T, class P>
class KelCgSortPointTupel {
 public:
  KelCgSortPointTupel(std::size_t key, const T& entity, P start, P end, double tolerance)
      : key_(key), entity_(entity), start_(start), end_(end), tolerance_(tolerance) {}
  virtual ~KelCgSortPointTupel() = default;
  KelCgSortPointTupel(const KelCgSortPointTupel&) = delete;
  KelCgSortPointTupel& operator=(const KelCgSortPointTupel&) = delete;

  // Records the other record in this one's lists where their ends touch.
  virtual void connect(const KelCgSortPointTupel& other) {
    if (is_close(start_, other.start_)) neighbours_[0].append({other.key_, 0});
    if (is_close(start_, other.end_)) neighbours_[0].append({other.key_, 1});
    if (is_close(end_, other.start_)) neighbours_[1].append({other.key_, 0});
    if (is_close(end_, other.end_)) neighbours_[1].append({other.key_, 1});
  }
  // A closed entity is its own neighbour at both ends.
  virtual void check_closed() {
    if (!is_close(start_, end_)) return;
    neighbours_[0].append({key_, 1});
    neighbours_[1].append({key_, 0});
  }
  virtual bool is_close(P a, P b) const = 0;

  std::size_t key() const { return key_; }
  const T& entity() const { return entity_; }
  double tolerance() const { return tolerance_; }
  const KorArray<KelCgSortInfo<std::size_t>>& neighbours(int end) const { return neighbours_[end == 0 ? 0 : 1]; }

 private:
  std::size_t key_;
  T entity_;
  P start_;
  P end_;
  double tolerance_;
  KorArray<KelCgSortInfo<std::size_t>> neighbours_[2];
};

// Records of points in space: close when strictly nearer than the tolerance.
template <class T>
class Kel3dSortPointTupel : public KelCgSortPointTupel<T, const Kor3dPoint&> {
 public:
  Kel3dSortPointTupel(std::size_t key, const T& entity, const Kor3dPoint& start, const Kor3dPoint& end,
                      double tolerance)
      : KelCgSortPointTupel<T, const Kor3dPoint&>(key, entity, start, end, tolerance) {}
  bool is_close(const Kor3dPoint& a, const Kor3dPoint& b) const override { return a.distance(b) < this->tolerance(); }
};

template <class T>
class kelcg_sort_t {
 public:
  using Chain = KorArray<KelCgSortInfo<T>>;

  // Chains the entities (arrays of equal length) whose ends meet within the
  // tolerance (raised to the kernel's point tolerance when smaller); the
  // chains are appended to `chains` in the order of their first records.
  static void sort_into_chains(const KorArray<T>& entities, const KorArray<Kor3dPoint>& starts,
                               const KorArray<Kor3dPoint>& ends, double tolerance, KorArray<Chain>& chains) {
    if (entities.size() != starts.size()) {
      qrt_soft_assertion(kor_detail::kSortSource, kor_detail::kAtSortStartCount);
      return;
    }
    if (starts.size() != ends.size()) {
      qrt_soft_assertion(kor_detail::kSortSource, kor_detail::kAtSortEndCount);
      return;
    }
    if (!(tolerance >= Kor3dResObj::same_point_tol())) tolerance = Kor3dResObj::same_point_tol();
    using Record = Kel3dSortPointTupel<T>;
    std::map<std::size_t, std::unique_ptr<Record>> records;
    for (std::size_t i = 0; i < entities.size(); ++i) {
      for (const auto& [key, record] : records)
        if (record->entity() == entities[i])
          qrt_soft_assertion(kor_detail::kSortSource, kor_detail::kAtSortEntityTwice);
      records.emplace(i, std::make_unique<Record>(i, entities[i], starts[i], ends[i], tolerance));
    }
    for (auto i = records.begin(); i != records.end(); ++i) {
      i->second->check_closed();
      for (auto j = std::next(i); j != records.end(); ++j) {
        i->second->connect(*j->second);
        j->second->connect(*i->second);
      }
    }
    // Records leave `open` as they join a chain; the map keeps them alive.
    std::map<std::size_t, Record*> open;
    for (const auto& [key, record] : records) open.emplace(key, record.get());
    while (!open.empty()) {
      Chain chain;
      Record* first = open.begin()->second;
      open.erase(open.begin());
      if (open.count(first->key())) qrt_soft_assertion(kor_detail::kSortSource, kor_detail::kAtSortNotRemoved);
      chain.append({first->entity(), 0});
      walk(first, 0, true, open, chain);
      walk(first, 1, false, open, chain);
      chains.append(chain);
    }
  }

 private:
  template <class Record>
  static void walk(Record* current, int end, bool backward, std::map<std::size_t, Record*>& open, Chain& chain) {
    for (;;) {
      const auto& list = current->neighbours(end);
      if (list.size() != 1) return;
      const KelCgSortInfo<std::size_t> link = list[0];
      const auto found = open.find(link.entity);
      if (found == open.end()) return;
      Record* next = found->second;
      const int k = link.index;
      const auto& back = next->neighbours(k);
      if (back.size() != 1) return;
      if (back[0].entity != current->key() || back[0].index != end) {
        qrt_soft_assertion(kor_detail::kSortSource, kor_detail::kAtSortLinkInconsistent);
        return;
      }
      open.erase(found);
      if (backward)
        chain.insert(0, {next->entity(), 1 - k});
      else
        chain.append({next->entity(), k});
      current = next;
      end = 1 - k;
    }
  }
};

// The sorter as a function: see kelcg_sort_t::sort_into_chains.
template <class T>
void sort_into_chains(const KorArray<T>& entities, const KorArray<Kor3dPoint>& starts, const KorArray<Kor3dPoint>& ends,
                      double tolerance, KorArray<typename kelcg_sort_t<T>::Chain>& chains) {
  kelcg_sort_t<T>::sort_into_chains(entities, starts, ends, tolerance, chains);
}
