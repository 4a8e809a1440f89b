// General attributes (owned item keys, base writer) and the registry of
// their readers.
#include "KorGeneralAttribute.h"

#include "KorAssert.h"
#include "KorDbItemKey.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtBaseType = 74;
constexpr int kAtMapperKnown = 118;
constexpr int kAtNoTableOrInts = 160;
constexpr int kAtNoReader = 172;
constexpr int kAtWriterAttribute = 187;
constexpr int kAtWriterNull = 190;
constexpr int kAtReaderResultSet = 201;
constexpr int kAtReaderInts = 209;
constexpr int kAtReaderNoInts = 212;

constexpr const char* kSourceAttribute = "korgeneralattribute_i";
constexpr const char* kSourceMap = "korgeneralattributemap";

// The registry (KorGeneralAttributeMap::mapper_): category -> (type ->
// reader), held by value so that clearing it leaves nothing behind.
using ReaderTable = KorGeneralAttributeMap::ReaderTable;
KorScHashMap<KorGeneralAttributeCategory, ReaderTable>& mapper() {
  return KorGeneralAttributeMap::mapper_;
}

KorDbItemKey* clone_key(const KorDbItemKey* key) {
  // Null stands for a null key or a clone that is no item key; the callers test for it and append
  // nothing.
  return key ? dynamic_cast<KorDbItemKey*>(key->clone()) : nullptr;
}

}  // namespace

KorGeneralAttribute::KorGeneralAttribute(const KorGeneralAttribute& other) : KorObject(other) {
  // The keys are cloned, not shared, because each attribute deletes its own keys.
  for (const KorDbItemKey* key : other.keys_)
    if (KorDbItemKey* copy = clone_key(key)) keys_.append(copy);
}

KorGeneralAttribute& KorGeneralAttribute::operator=(const KorGeneralAttribute& other) {
  if (this == &other) return *this;
  // Without the self test above, this would delete the very keys that the loop is about to clone.
  clear_keys();
  for (const KorDbItemKey* key : other.keys_)
    if (KorDbItemKey* copy = clone_key(key)) keys_.append(copy);
  return *this;
}

KorGeneralAttribute::~KorGeneralAttribute() {
  clear_keys();
}

void KorGeneralAttribute::clear_keys() {
  for (KorDbItemKey* key : keys_) delete key;
  keys_.clear();
}

// Fallback for a class that does not supply its own type: the call is reported and -1 returned.
KorGeneralAttributeType KorGeneralAttribute::get_type() const {
  qrt_soft_assertion(kSourceAttribute, kAtBaseType);
  return -1;
}

bool KorGeneralAttribute::map_attribute(KorArray<int>& ints, KorArray<double>& doubles,
                                        KorArray<KorDbItemKey*>& keys) const {
  // The clones are appended behind what keys already holds and belong to the caller. This happens
  // before the category is looked at, so they are there even when false is returned.
  for (const KorDbItemKey* key : keys_)
    if (KorDbItemKey* copy = clone_key(key)) keys.append(copy);
  const KorGeneralAttributeCategory category = get_category();
  if (category == 1 || category == 2) {
    KorGeneralAttributeMap::map_attribute(this, ints, doubles);
    return true;
  }
  return false;
}

// Stores a clone, so the caller keeps its own key. Duplicates are not checked: a key attached
// twice is stored twice.
void KorGeneralAttribute::attach_item_key(const KorDbItemKey* key) {
  if (KorDbItemKey* copy = clone_key(key)) keys_.append(copy);
}

void KorGeneralAttribute::attach_item_keys(const KorArray<const KorDbItemKey*>& keys) {
  for (const KorDbItemKey* key : keys) attach_item_key(key);  // null entries are skipped
}

// Removes every matching key and closes the gaps in place, keeping the order. Removing A from A,
// B, A moves B to index 0, sets the size to 1 and returns true.
bool KorGeneralAttribute::remove_item_key(const KorDbItemKey* key) {
  std::size_t kept = 0;
  bool removed = false;
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i] && keys_[i]->is_same_key(key)) {
      delete keys_[i];
      removed = true;
    } else {
      keys_[kept++] = keys_[i];
    }
  }
  // Cuts off the tail, whose pointers were deleted or moved forward; left in place, clear_keys()
  // would delete them again.
  keys_.set_size(kept);
  return removed;
}

bool KorGeneralAttributeMap::add_mapper(KorGeneralAttributeCategory category, KorGeneralAttributeType type,
                                        KorGeneralAttributeReader reader) {
  // The [] creates an empty table for a category seen for the first time, so no separate
  // registration of categories is needed.
  ReaderTable& table = mapper()[category];
  // The first reader for a type stays; a second registration is reported and refused. Replacing
  // one takes reset_mappers(), which drops all the others too.
  if (table.contains(type)) {
    qrt_soft_assertion(kSourceMap, kAtMapperKnown);
    return false;
  }
  table.enter(type, reader);
  return true;
}

bool KorGeneralAttributeMap::reset_mappers() {
  // Every table and every category goes: nothing is left to point into.
  mapper().clear();
  return true;
}

// Rebuilds an attribute from its stored arrays: the category picks the table, ints[0] the reader,
// and the reader gets the arrays whole, ints[0] included. Null comes back when no reader can be
// called.
KorGeneralAttribute* KorGeneralAttributeMap::map_attribute(KorGeneralAttributeCategory category,
                                                           const KorArray<int>& ints, const KorArray<double>& doubles,
                                                           const KorArray<const KorDbItemKey*>& keys) {
  // Categories 1 and 2 are refused before the lookup, so a reader registered for them is not
  // called from here.
  if (category == 1 || category == 2) {
    qrt_soft_assertion(kSourceMap, ints.empty() ? kAtReaderNoInts : kAtReaderInts);
    return nullptr;
  }
  const ReaderTable* table = mapper().find(category);
  // The test for empty ints has to come before ints[0] is read below.
  if (!table || ints.empty()) {
    qrt_soft_assertion(kSourceMap, kAtNoTableOrInts);
    return nullptr;
  }
  const KorGeneralAttributeReader* reader = table->find(ints[0]);
  // add_mapper() does not check the reader it stores, so an entry may exist with an empty one;
  // both are tested before the call.
  if (!reader || !*reader) {
    qrt_soft_assertion(kSourceMap, kAtNoReader);
    return nullptr;
  }
  return (*reader)(ints, doubles, keys);
}

void KorGeneralAttributeMap::map_attribute(const KorGeneralAttribute* attribute, KorArray<int>&, KorArray<double>&) {
  qrt_soft_assertion(kSourceMap, attribute ? kAtWriterAttribute : kAtWriterNull);
}

void KorGeneralAttributeMap::map_attribute(const KorArray<int>& ints, const KorArray<double>&,
                                           KorGeneralAttribute*& result) {
  if (result) qrt_soft_assertion(kSourceMap, kAtReaderResultSet);
  // The result leaves as null in every case; ints only decides which position is reported.
  result = nullptr;
  qrt_soft_assertion(kSourceMap, ints.empty() ? kAtReaderNoInts : kAtReaderInts);
}

int KorGeneralAttributeMap::n_categories() {
  return static_cast<int>(mapper().size());
}

int KorGeneralAttributeMap::n_readers(KorGeneralAttributeCategory category) {
  // find() is used instead of [], so that asking about an unknown category does not add an empty
  // table and raise n_categories().
  const ReaderTable* table = mapper().find(category);
  return table ? static_cast<int>(table->size()) : 0;
}
