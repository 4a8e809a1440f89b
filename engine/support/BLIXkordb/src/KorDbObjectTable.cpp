// KorDbObjectTable: slots of item keys kept in step with a database object,
// with lookups, the active entry, forwarding of every change to the database
// and the labelled debug dump.
#include "KorDbObjectTable.h"

#include <utility>

#include "KorAssert.h"
#include "KorDbItemKey.h"
#include "KorDbObj.h"
#include "KorObject.h"
#include "KorResult.h"

namespace {

// Every soft assertion in this table is reported under this name together with one of the
// positions below, so the pair tells which check fired.
constexpr const char* kSource = "kordbobjecttable";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtNullName = 101;
constexpr int kAtNullKey = 102;
constexpr int kAtResizeTooLarge = 103;
constexpr int kAtAppendTooLarge = 104;
constexpr int kAtCloneFailed = 105;

// A new key of the table's own, copied from `key` (null stays null). A clone
// that is missing, the key itself or not an item key gives null and is
// reported.
KorDbItemKey* copy_key(const KorDbItemKey* key) {
  // An empty slot is a normal state, so null passes through without a report. The assignment
  // operator relies on this to copy tables that have holes.
  if (!key) return nullptr;
  KorDynObj* copy = key->clone();
  // clone() only promises a KorDynObj, so the type is checked before the downcast. The comparison
  // with key refuses a clone that returned itself, which would give two owners to one object.
  if (copy && copy != key && copy->isA(KorDbItemKey::type_id())) return static_cast<KorDbItemKey*>(copy);
  // A separate object of the wrong type belongs to this function and is destroyed here. A clone
  // that is the key itself must survive, because the source table still holds it.
  if (copy && copy != key) delete copy;
  qrt_soft_assertion(kSource, kAtCloneFailed);
  return nullptr;
}

}  // namespace

KorDbObjectTable::KorDbObjectTable() = default;

KorDbObjectTable::KorDbObjectTable(KorDbObj* db) : db_(db) {}

KorDbObjectTable::KorDbObjectTable(KorDbObj* db, const KorString& name) : name_(name), db_(db) {}

// Copy construction takes nothing from its source: the new table starts like a default-constructed
// one, without keys or database. Assignment is the operation that copies contents.
KorDbObjectTable::KorDbObjectTable(const KorDbObjectTable&) : KorObjectTable() {}

// The table owns its slot keys and its table key and destroys both. The items in the database are
// not deleted, and db_ itself is left alone.
KorDbObjectTable::~KorDbObjectTable() {
  for (KorDbItemKey* key : entries_) delete key;
  delete table_key_;
}

// Replaces the contents with clones of the source's keys, while the database pointer is shared.
// All clones are made before the old keys are freed. The self-assignment check matters because the
// later steps delete this table's own keys.
KorDbObjectTable& KorDbObjectTable::operator=(const KorDbObjectTable& other) {
  if (this == &other) return *this;
  // Copies first, so that the source's keys are never shared with this table.
  KorDbItemKey* table_key = copy_key(other.table_key_);
  KorArray<KorDbItemKey*> entries;
  entries.set_size(other.entries_.size());
  // A key that cannot be cloned leaves null in its slot instead of shortening the array, so
  // indices, including the copied active index, still refer to the same positions as in the
  // source.
  for (std::size_t i = 0; i < other.entries_.size(); ++i) entries.data()[i] = copy_key(other.entries_.data()[i]);

  for (KorDbItemKey* key : entries_) delete key;
  delete table_key_;
  table_key_ = table_key;
  entries_ = std::move(entries);

  KorObjectTable::operator=(other);
  name_ = other.name_;
  db_ = other.db_;
  offset_ = other.offset_;
  active_ = other.active_;
  resizable_ = other.resizable_;
  return *this;
}

// Takes ownership of the key, and null just drops the present one. Passing the key already held
// must return early, or the delete would leave table_key_ pointing at a destroyed object.
void KorDbObjectTable::set_table_key(KorDbItemKey* key) {
  if (key == table_key_) return;
  delete table_key_;
  table_key_ = key;
}

// ---- Queries

std::uint32_t KorDbObjectTable::size() const {
  return static_cast<std::uint32_t>(entries_.size());
}

// Counts occupied slots only. With slots A, null, B this gives 2 while size() gives 3, so the
// result is no upper bound for indices.
std::uint32_t KorDbObjectTable::n_valid_entries() const {
  std::uint32_t n = 0;
  for (const KorDbItemKey* key : entries_)
    if (key) ++n;
  return n;
}

bool KorDbObjectTable::is_index_valid(std::uint32_t index) const {
  return index < size();
}

bool KorDbObjectTable::is_entry_valid(std::uint32_t index) const {
  return index < size() && entries_.data()[index] != nullptr;
}

const KorDbItemKey* KorDbObjectTable::get_itemkey_by_index(std::uint32_t index) const {
  return index < size() ? entries_.data()[index] : nullptr;
}

// Compares with is_same_key instead of by address, so a separate key object for the same item is
// found. The lowest matching slot wins, and empty slots are passed over.
std::uint32_t KorDbObjectTable::get_index_by_itemkey(const KorDbItemKey* key) const {
  if (!key) {
    qrt_soft_assertion(kSource, kAtNullKey);
    return kNoIndex;
  }
  for (std::uint32_t i = 0; i < size(); ++i) {
    const KorDbItemKey* slot = entries_.data()[i];
    if (slot && slot->is_same_key(key)) return i;
  }
  return kNoIndex;
}

std::uint32_t KorDbObjectTable::get_index_by_name(const char* name) const {
  if (!name) {
    qrt_soft_assertion(kSource, kAtNullName);
    return kNoIndex;
  }
  return get_index_by_name(KorString(name));
}

// Names are not stored in the table. Each occupied slot's name is fetched from the database during
// the search, so renames made there are seen at once. With duplicate names the lowest index is
// returned.
std::uint32_t KorDbObjectTable::get_index_by_name(const KorString& name) const {
  if (!db_) return kNoIndex;
  KorString item_name;
  for (std::uint32_t i = 0; i < size(); ++i) {
    const KorDbItemKey* key = entries_.data()[i];
    if (!key) continue;
    db_->get_name(key, item_name);
    if (item_name == name) return i;
  }
  return kNoIndex;
}

bool KorDbObjectTable::get_name_by_index(std::uint32_t index, KorString& name) const {
  if (index < size() && db_ && entries_.data()[index]) {
    db_->get_name(entries_.data()[index], name);
    return true;
  }
  // The output is cleared on failure so that text from an earlier call cannot be taken for this
  // entry's name. The dump reuses one string for all slots and depends on this.
  name.clear();
  return false;
}

// On success the caller owns the object and must delete it, as the dump does. On failure object is
// null, whatever it held before.
bool KorDbObjectTable::get_entry(std::uint32_t index, KorObject*& object) const {
  object = nullptr;
  if (index >= size() || !db_ || !entries_.data()[index]) return false;
  if (db_->get_item_object(entries_.data()[index], object).ok()) return true;
  // A refused request hands out nothing: drop what the database gave anyway.
  delete object;
  object = nullptr;
  return false;
}

// Empty slots are skipped, so positions in the list are not slot indices. Slots A, null, B give
// the names A, B, and list_by_valid_indices gives the matching 0, 2. Without a database the
// caller's list is left as it was.
bool KorDbObjectTable::list_by_name(KorArray<KorString>& names) const {
  if (!db_) return false;
  names.clear();
  KorString item_name;
  for (const KorDbItemKey* key : entries_) {
    if (!key) continue;
    db_->get_name(key, item_name);
    names.append(item_name);
  }
  return true;
}

void KorDbObjectTable::list_by_valid_indices(KorArray<std::uint32_t>& indices) const {
  indices.clear();
  for (std::uint32_t i = 0; i < size(); ++i)
    if (entries_.data()[i]) indices.append(i);
}

// ---- Changes

bool KorDbObjectTable::set_name(const KorString& name) {
  // The table's own copy changes whether or not the database accepts the name. The result reports
  // the database's answer when there is a table key and a database, and is true otherwise.
  name_ = name;
  if (table_key_ && db_) return db_->set_name(table_key_, name).ok();
  return true;
}

bool KorDbObjectTable::set_name(const char* name) {
  if (!name) {
    qrt_soft_assertion(kSource, kAtNullName);
    return false;
  }
  return set_name(KorString(name));
}

bool KorDbObjectTable::set_variable_table_offset(std::uint32_t offset) {
  // An offset equal to size() is accepted: a table with 3 slots takes 0 to 3.
  if (offset > size()) return false;
  offset_ = offset;
  return true;
}

bool KorDbObjectTable::set_active_entry(std::uint32_t index) {
  // Only the range is checked, so an empty slot can be made active. kNoIndex is refused because it
  // stands for having no active entry.
  if (index >= size() || index == kNoIndex) return false;
  active_ = index;
  return true;
}

bool KorDbObjectTable::reset_active_entry() {
  active_ = kNoIndex;
  return true;
}

bool KorDbObjectTable::rename_entry(std::uint32_t index, const KorString& name) {
  if (index >= size() || !db_ || !entries_.data()[index]) return false;
  return db_->set_name(entries_.data()[index], name).ok();
}

bool KorDbObjectTable::replace_entry(std::uint32_t index, const KorObject& object) {
  if (index >= size() || !db_ || !entries_.data()[index]) return false;
  return db_->replace_item_object(entries_.data()[index], object).ok();
}

bool KorDbObjectTable::append_entry(const KorObject& object) {
  if (!is_resizable() || !db_) return false;
  // The limit is tested before the database is asked, so no item is added there that the table has
  // no room to hold.
  if (size() >= kMaxSize) {
    qrt_soft_assertion(kSource, kAtAppendTooLarge);
    return false;
  }
  KorDbItemKey* key = nullptr;
  // The table key is passed as the parent of the new item, and it may be null. The key handed back
  // becomes the table's property once it is appended.
  const KorResult result = db_->add_item(object, key, table_key_);
  if (result.ok()) {
    if (!key) return false;
    entries_.append(key);
    return true;
  }
  // A refused add may still have handed out a key. Nobody else owns it, so it is destroyed here,
  // and deleting null does nothing.
  delete key;
  return false;
}

// Deletes the item from the database and empties its slot, but keeps the slot, so the other
// indices do not move. An already empty slot counts as success.
bool KorDbObjectTable::delete_entry(std::uint32_t index) {
  if (!db_ || index >= size()) return false;
  if (active_ == index) reset_active_entry();
  KorDbItemKey*& key = entries_.data()[index];
  if (!key) return true;
  // The key is freed only after the database agrees. On refusal the slot keeps its key and still
  // addresses the existing item.
  if (!db_->delete_item(key).ok()) return false;
  delete key;
  key = nullptr;
  return true;
}

bool KorDbObjectTable::erase_entry(std::uint32_t index) {
  if (!delete_entry(index)) return false;
  entries_.remove(index);
  // Removing a slot moves the later ones down by one, and the active index follows its entry: with
  // 4 active, erasing 2 makes it 3. If the erased slot was active, delete_entry has already set
  // kNoIndex, which must not be decremented.
  if (active_ != kNoIndex && active_ > index) --active_;
  return true;
}

bool KorDbObjectTable::remove_entry(std::uint32_t index) {
  return erase_entry(index);
}

bool KorDbObjectTable::resize(std::uint32_t count) {
  const std::uint32_t old_size = size();
  if (count == 0) {
    for (std::uint32_t i = 0; i < old_size; ++i) delete_entry(i);
    // Keep the keys the database refused to delete, in their order; the
    // active mark follows its slot when that slot stays.
    std::uint32_t kept = 0;
    std::uint32_t active = kNoIndex;
    for (std::uint32_t i = 0; i < old_size; ++i) {
      KorDbItemKey* key = entries_.data()[i];
      if (!key) continue;
      if (i == active_) active = kept;
      entries_.data()[kept++] = key;
    }
    entries_.set_size(kept);
    active_ = active;
  } else if (count < old_size) {
    // Works from the top down so that removing a slot does not shift those still to be visited.
    // Shrinking 5 to 3 erases 4, then 3. A slot whose deletion is refused stays.
    for (std::uint32_t i = old_size; i-- > count;) erase_entry(i);
  } else if (count > old_size) {
    if (count > kMaxSize) {
      qrt_soft_assertion(kSource, kAtResizeTooLarge);
      return false;
    }
    entries_.set_size(count);  // new slots are empty (null)
  }
  return false;
}

// ---- Dump

void KorDbObjectTable::debug(KorJournal& journal, KorDebug level, bool flag, int indent) const {
  if (level <= 1) return;
  const int l1 = indent + Kor_DebugIndentStep();
  const int l2 = l1 + Kor_DebugIndentStep();

  Kor_DebugIndentation(journal, indent);
  journal << "KorDbObjectTable" << korEndExpr;
  Kor_DebugIndentation(journal, l1);
  journal << "Table Name   : " << name_ << korEndExpr;
  Kor_DebugIndentation(journal, l1);
  journal << "Resizable    : " << static_cast<int>(resizable_) << korEndExpr;
  Kor_DebugIndentation(journal, l1);
  journal << "Active index : " << static_cast<unsigned>(active_) << korEndExpr;
  Kor_DebugIndentation(journal, l1);
  journal << "Entries      : " << static_cast<unsigned>(size()) << korEndExpr;

  KorString item_name;
  for (std::uint32_t i = 0; i < size(); ++i) {
    get_name_by_index(i, item_name);
    Kor_DebugIndentation(journal, l2);
    journal << static_cast<unsigned>(i) << ".   " << item_name << korEndExpr;
    if (level == 3) {
      KorObject* object = nullptr;
      // The result can be ignored because get_entry leaves object null on failure, so an empty
      // slot or a refused request prints its name line only.
      get_entry(i, object);
      if (object) {
        object->debug(journal, level, flag, l2);
        delete object;
      }
    }
  }
}
