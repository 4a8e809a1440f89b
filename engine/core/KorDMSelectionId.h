// Selection identifiers of the exported engine API: an identifier (group,
// state, display set key, display colour) per property type, kept in a set
// that owns them (KorDMSelectionIdSet), and one set per object type, kept in
// a map that owns the sets (KorDMSelectionIdSetMap). Orders given out are the
// kernel hash map's iteration order (insertion order). Copying a set or a map
// copies deeply: every identifier and every set has exactly one owner.
#pragma once

#include <cstdint>

#include "BLXbasicsExport.h"
#include "KorArray.h"
#include "KorDM.h"
#include "KorDMGeometry.h"
#include "KorHashMap.h"

class BLX_BASICS_API KorDMSelectionId {
 public:
  explicit KorDMSelectionId(std::int32_t group_id = -1, std::int32_t state_id = -1, std::uint32_t display_set_key = 0,
                            std::int32_t display_color_id = 0)
      : group_id_(group_id),
        state_id_(state_id),
        display_set_key_(display_set_key),
        display_color_id_(display_color_id) {}
  std::int32_t get_group_id() const { return group_id_; }
  std::int32_t get_state_id() const { return state_id_; }
  std::uint32_t get_display_set_key() const { return display_set_key_; }
  std::int32_t get_display_color_id() const { return display_color_id_; }

 private:
  std::int32_t group_id_;
  std::int32_t state_id_;
  std::uint32_t display_set_key_;
  std::int32_t display_color_id_;
};

class BLX_BASICS_API KorDMSelectionIdSet {
 public:
  KorDMSelectionIdSet() = default;
  // Deep copies: new identifiers under the same keys.
  KorDMSelectionIdSet(const KorDMSelectionIdSet& other);
  KorDMSelectionIdSet& operator=(const KorDMSelectionIdSet& other);
  // Deletes every identifier.
  ~KorDMSelectionIdSet();

  // Takes the identifier over (null allowed) and clears the caller's pointer;
  // an identifier stored for the type before is deleted.
  void set_selection_id(KorDMProperty::Type type, KorDMSelectionId*& id);
  // Null when the type has no entry; the set keeps ownership.
  const KorDMSelectionId* get_selection_id(KorDMProperty::Type type) const;
  // The type under which this very identifier is stored (by address); 0 with
  // a report (kordmselectionid 128) when the set does not hold it.
  KorDMProperty::Type get_property(const KorDMSelectionId* id);
  // Every stored pointer (null ones included); no ownership passes.
  void get_selection_ids(KorArray<KorDMSelectionId*>& out) const;
  // A new set (the caller's) with copies of every identifier.
  KorDMSelectionIdSet* clone() const;

 private:
  void clear();
  KorScHashMap<int, KorDMSelectionId*> ids_;  // owned
};

class BLX_BASICS_API KorDMSelectionIdSetMap {
 public:
  KorDMSelectionIdSetMap() = default;
  // Deep copies: new sets with new identifiers.
  KorDMSelectionIdSetMap(const KorDMSelectionIdSetMap& other);
  KorDMSelectionIdSetMap& operator=(const KorDMSelectionIdSetMap& other);
  // Deletes every set (and so its identifiers).
  ~KorDMSelectionIdSetMap();

  // The set of the type, made empty on first use; the map keeps ownership.
  KorDMSelectionIdSet* get_selection_id_set(KorDM::ObjectType type);
  void get_all_selection_id_sets(KorArray<KorDMSelectionIdSet*>& out) const;

 private:
  void clear();
  KorScHashMap<int, KorDMSelectionIdSet*> sets_;  // owned
};
