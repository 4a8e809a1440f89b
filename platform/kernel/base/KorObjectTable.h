// KorObjectTable: the kernel's abstract named table of objects: an ordered
// list of slots addressed by unsigned 32-bit index, with names, an active
// entry and a variable-table offset. Database tables implement it.
#pragma once

#include <cstdint>

#include "KorArray.h"
#include "KorBaseExport.h"
#include "KorJournal.h"
#include "KorString.h"

class KorObject;

class KOR_BASE_API KorObjectTable {
 public:
  // Index answered by a lookup that finds nothing, and the active index when
  // no entry is active (-2 read as unsigned: 4294967294).
  static constexpr std::uint32_t kNoIndex = 0xFFFFFFFEu;

  KorObjectTable() = default;
  virtual ~KorObjectTable() = default;

  virtual std::uint32_t size() const = 0;
  virtual std::uint32_t n_valid_entries() const = 0;
  virtual bool resize(std::uint32_t count) = 0;
  virtual KorString& get_name() = 0;
  virtual const KorString& get_name() const = 0;
  virtual bool set_name(const KorString& name) = 0;
  virtual bool set_name(const char* name) = 0;
  virtual bool list_by_name(KorArray<KorString>& names) const = 0;
  virtual void list_by_valid_indices(KorArray<std::uint32_t>& indices) const = 0;
  virtual std::uint32_t get_variable_table_offset() const = 0;
  virtual bool set_variable_table_offset(std::uint32_t offset) = 0;
  virtual std::uint32_t get_index_by_name(const char* name) const = 0;
  virtual std::uint32_t get_index_by_name(const KorString& name) const = 0;
  virtual bool get_name_by_index(std::uint32_t index, KorString& name) const = 0;
  // Hands out a new object for the entry (owned by the caller) or null.
  virtual bool get_entry(std::uint32_t index, KorObject*& object) const = 0;
  virtual std::uint32_t get_active_entry_index() const = 0;
  virtual bool set_active_entry(std::uint32_t index) = 0;
  virtual bool reset_active_entry() = 0;
  virtual bool rename_entry(std::uint32_t index, const KorString& name) = 0;
  virtual bool replace_entry(std::uint32_t index, const KorObject& object) = 0;
  virtual bool append_entry(const KorObject& object) = 0;
  virtual bool delete_entry(std::uint32_t index) = 0;
  virtual bool erase_entry(std::uint32_t index) = 0;
  virtual bool is_entry_valid(std::uint32_t index) const = 0;
  virtual bool is_index_valid(std::uint32_t index) const = 0;
  virtual void debug(KorJournal& journal, KorDebug level, bool flag, int indent) const = 0;

 protected:
  KorObjectTable(const KorObjectTable&) = default;
  KorObjectTable& operator=(const KorObjectTable&) = default;
};
