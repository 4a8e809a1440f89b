// KorDbObjectTable: a named table of database items: an ordered list of
// slots, each holding the item key of one item of a database object
// (KorDbObj) or nothing (an empty slot keeps its index). Lookups by index,
// name and key; one active entry; every change of content is forwarded to the
// database and the slots change only when the database reports success.
// KorConstDbObjectTableIterator walks the slots.
//
// Indices are unsigned 32-bit; kNoIndex (-2, read as unsigned 4294967294)
// means "not found" and "no active entry".
//
// Bad input is answered neutrally and reported to the kernel assertion hook
// (qrt_assertion_handler) with the source "kordbobjecttable":
//   line 101  null name given to set_name / get_index_by_name (nothing changes, kNoIndex)
//   line 102  null item key given to get_index_by_itemkey (kNoIndex)
//   line 103  resize to more than kMaxSize slots (nothing changes)
//   line 104  append_entry on a table that already holds kMaxSize slots (refused)
//   line 105  assignment: a key whose clone() is not a new item key (that
//             slot of the copy stays empty; the table key stays null)
#pragma once

#include <cstddef>
#include <cstdint>

#include "BLIXkordbExport.h"
#include "KorArray.h"
#include "KorJournal.h"
#include "KorObjectTable.h"
#include "KorString.h"

class KorDbItemKey;
class KorDbObj;
class KorObject;

// Iterator over the slots of a table, empty ones included. Wraps the kernel's
// checked array iterator (bounds reported as "korarray_i" 470, 487, 502, 520,
// 537, 581, 591) and counts the steps taken since it was made.
class KorConstDbObjectTableIterator {
 public:
  KorConstDbObjectTableIterator() = default;
  explicit KorConstDbObjectTableIterator(const KorConstArrayIterator<KorDbItemKey*>& position) : position_(position) {}
  KorConstDbObjectTableIterator(const KorConstDbObjectTableIterator&) = default;
  KorConstDbObjectTableIterator& operator=(const KorConstDbObjectTableIterator&) = default;

  KorConstDbObjectTableIterator& operator++() {
    ++position_;
    ++table_index_;
    return *this;
  }
  KorConstDbObjectTableIterator& operator--() {
    --position_;
    --table_index_;
    return *this;
  }
  KorConstDbObjectTableIterator& operator+=(std::ptrdiff_t count) {
    position_ += count;
    table_index_ += static_cast<std::uint32_t>(count);
    return *this;
  }
  KorConstDbObjectTableIterator& operator-=(std::ptrdiff_t count) {
    position_ -= count;
    table_index_ -= static_cast<std::uint32_t>(count);
    return *this;
  }
  // The key in the slot (null for an empty slot, or outside the block).
  const KorDbItemKey* operator*() const { return *position_; }
  bool operator==(const KorConstDbObjectTableIterator& other) const { return position_ == other.position_; }
  bool operator!=(const KorConstDbObjectTableIterator& other) const { return position_ != other.position_; }

  // The number of steps taken since the iterator was made (wraps as unsigned
  // 32-bit for net backward steps).
  std::uint32_t current_table_index() const { return table_index_; }

 private:
  KorConstArrayIterator<KorDbItemKey*> position_;
  std::uint32_t table_index_ = 0;
};

class BLIX_KORDB_API KorDbObjectTable : public KorObjectTable {
 public:
  // Most slots a table holds: resize and append refuse to go beyond.
  static constexpr std::uint32_t kMaxSize = 1u << 24;

  // No table key, the given name (else empty) and database object (else
  // null, not owned), no entries, offset 0, no active entry, not resizable.
  KorDbObjectTable();
  explicit KorDbObjectTable(KorDbObj* db);
  KorDbObjectTable(KorDbObj* db, const KorString& name);
  // Deletes every key of the entries, then the table key.
  ~KorDbObjectTable() override;

  // Copies the name, the database object pointer, the offset, the active
  // index and the resizable flag. The target's own keys are deleted and it
  // takes its own copies (clone) of the source's table key and entry keys, so
  // that each table deletes only its own keys.
  KorDbObjectTable& operator=(const KorDbObjectTable& other);

  std::uint32_t size() const override;
  std::uint32_t n_valid_entries() const override;
  // 0: deletes every entry in the database (ascending) and drops the slots
  // whose deletion succeeded; the keys the database refused to delete stay,
  // in their order. Below the size: erases from the last slot down to `count`
  // (a refused erase leaves that slot). Above: appends empty slots. Answers
  // false in every case.
  bool resize(std::uint32_t count) override;
  KorString& get_name() override { return name_; }
  const KorString& get_name() const override { return name_; }
  // Stores the name; with a table key and a database object also renames the
  // table's item and answers whether that worked (otherwise true).
  bool set_name(const KorString& name) override;
  bool set_name(const char* name) override;
  bool list_by_name(KorArray<KorString>& names) const override;
  void list_by_valid_indices(KorArray<std::uint32_t>& indices) const override;
  std::uint32_t get_variable_table_offset() const override { return offset_; }
  // Refuses an offset above the size (the size itself is accepted).
  bool set_variable_table_offset(std::uint32_t offset) override;
  std::uint32_t get_index_by_name(const char* name) const override;
  std::uint32_t get_index_by_name(const KorString& name) const override;
  bool get_name_by_index(std::uint32_t index, KorString& name) const override;
  // Hands out the database's object for the slot (owned by the caller) and
  // answers whether the database succeeded; `object` is null otherwise.
  bool get_entry(std::uint32_t index, KorObject*& object) const override;
  std::uint32_t get_active_entry_index() const override { return active_; }
  bool set_active_entry(std::uint32_t index) override;
  bool reset_active_entry() override;
  bool rename_entry(std::uint32_t index, const KorString& name) override;
  bool replace_entry(std::uint32_t index, const KorObject& object) override;
  bool append_entry(const KorObject& object) override;
  bool delete_entry(std::uint32_t index) override;
  bool erase_entry(std::uint32_t index) override;
  bool is_entry_valid(std::uint32_t index) const override;
  bool is_index_valid(std::uint32_t index) const override;
  void debug(KorJournal& journal, KorDebug level, bool flag, int indent) const override;

  // The key of the table's own item in the database (null unless a derived
  // table set one).
  virtual const KorDbItemKey* get_table_key() const { return table_key_; }
  // Same as erase_entry (through the virtual call).
  virtual bool remove_entry(std::uint32_t index);
  // The slot's key (null for an empty slot or an index beyond the size).
  virtual const KorDbItemKey* get_itemkey_by_index(std::uint32_t index) const;
  // Lowest index whose key is the same key (is_same_key); kNoIndex for none.
  virtual std::uint32_t get_index_by_itemkey(const KorDbItemKey* key) const;

  KorDbObj* get_db_obj() const { return db_; }

  KorConstDbObjectTableIterator begin() const { return KorConstDbObjectTableIterator(entries_.checked_begin()); }
  KorConstDbObjectTableIterator end() const { return KorConstDbObjectTableIterator(entries_.checked_end()); }

 protected:
  // An empty table as the default constructor makes it; copies nothing.
  KorDbObjectTable(const KorDbObjectTable& other);

  virtual bool is_resizable() const { return resizable_; }
  // Takes the key (owned from now on) of the table's own item in the
  // database, deleting the previous one.
  void set_table_key(KorDbItemKey* key);

  bool resizable_ = false;

 private:
  KorDbItemKey* table_key_ = nullptr;  // owned
  KorString name_;
  KorDbObj* db_ = nullptr;           // not owned
  KorArray<KorDbItemKey*> entries_;  // non-null keys owned
  std::uint32_t offset_ = 0;
  std::uint32_t active_ = kNoIndex;
};
