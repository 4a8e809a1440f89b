// Selection identifiers, their sets and the map of sets.
#include "KorDMSelectionId.h"

#include "KorAssert.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtUnknownId = 128;

constexpr const char* kSelectionIdSource = "kordmselectionid";

}  // namespace

// ---- KorDMSelectionIdSet ----------------------------------------------------------------------

KorDMSelectionIdSet::KorDMSelectionIdSet(const KorDMSelectionIdSet& other) {
  // Deep copy: each identifier is duplicated, so the two sets can be destroyed independently. A
  // type stored with a null identifier stays in the map as null.
  for (const auto& entry : other.ids_)
    ids_.enter(entry.first, entry.second ? new KorDMSelectionId(*entry.second) : nullptr);
}

KorDMSelectionIdSet& KorDMSelectionIdSet::operator=(const KorDMSelectionIdSet& other) {
  if (this == &other) return *this;
  // The copy is made before clear(), so if copying throws, this set still holds its old
  // identifiers.
  KorDMSelectionIdSet copy(other);
  clear();
  for (const auto& entry : copy.ids_) ids_.enter(entry.first, entry.second);
  // The pointers now belong to this set. The temporary must forget them, or its destructor would
  // delete them a second time.
  copy.ids_.clear();
  return *this;
}

KorDMSelectionIdSet::~KorDMSelectionIdSet() {
  clear();
}

void KorDMSelectionIdSet::clear() {
  for (const auto& entry : ids_) delete entry.second;
  ids_.clear();
}

// Takes ownership of the identifier and nulls the caller's pointer. An identifier already stored
// for the type is deleted and replaced.
void KorDMSelectionIdSet::set_selection_id(KorDMProperty::Type type, KorDMSelectionId*& id) {
  if (KorDMSelectionId** stored = ids_.find(type)) {
    // Setting the pointer that is already stored must not delete it, or the entry would dangle.
    if (*stored != id) delete *stored;
    *stored = id;
  } else {
    ids_.enter(type, id);
  }
  id = nullptr;
}

const KorDMSelectionId* KorDMSelectionIdSet::get_selection_id(KorDMProperty::Type type) const {
  const KorDMSelectionId* const* stored = ids_.find(type);
  return stored ? *stored : nullptr;
}

// Reverse lookup by pointer identity, so an equal identifier held elsewhere is not found. A null
// id matches nothing, even where null is stored, and ends in the report and 0.
KorDMProperty::Type KorDMSelectionIdSet::get_property(const KorDMSelectionId* id) {
  for (const auto& entry : ids_)
    if (entry.second == id && id) return entry.first;
  qrt_soft_assertion(kSelectionIdSource, kAtUnknownId);
  return 0;
}

// Replaces the content of out with borrowed pointers, null entries included; the set goes on
// owning them.
void KorDMSelectionIdSet::get_selection_ids(KorArray<KorDMSelectionId*>& out) const {
  out.set_size(0);
  for (const auto& entry : ids_) out.append(entry.second);
}

KorDMSelectionIdSet* KorDMSelectionIdSet::clone() const {
  return new KorDMSelectionIdSet(*this);
}

// ---- KorDMSelectionIdSetMap ----------------------------------------------------------------------

KorDMSelectionIdSetMap::KorDMSelectionIdSetMap(const KorDMSelectionIdSetMap& other) {
  for (const auto& entry : other.sets_) sets_.enter(entry.first, entry.second ? entry.second->clone() : nullptr);
}

KorDMSelectionIdSetMap& KorDMSelectionIdSetMap::operator=(const KorDMSelectionIdSetMap& other) {
  if (this == &other) return *this;
  KorDMSelectionIdSetMap copy(other);
  clear();
  for (const auto& entry : copy.sets_) sets_.enter(entry.first, entry.second);
  // As in the set's assignment, ownership has moved here, so the temporary must not delete these
  // sets.
  copy.sets_.clear();
  return *this;
}

KorDMSelectionIdSetMap::~KorDMSelectionIdSetMap() {
  clear();
}

void KorDMSelectionIdSetMap::clear() {
  for (const auto& entry : sets_) delete entry.second;
  sets_.clear();
}

// The first request for a type creates and stores an empty set, so asking changes the map. The map
// keeps ownership.
KorDMSelectionIdSet* KorDMSelectionIdSetMap::get_selection_id_set(KorDM::ObjectType type) {
  if (KorDMSelectionIdSet** stored = sets_.find(type)) return *stored;
  auto* set = new KorDMSelectionIdSet();
  sets_.enter(type, set);
  return set;
}

void KorDMSelectionIdSetMap::get_all_selection_id_sets(KorArray<KorDMSelectionIdSet*>& out) const {
  out.set_size(0);
  for (const auto& entry : sets_) out.append(entry.second);
}
