// Test doubles for the database item classes: a key, filter, query and
// iterator of the simplest kind, an in-memory database with switches that
// make its operations fail, an item content object, and a table that a
// database implementation would derive (resizable, with a table key).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "KorDbDBKey.h"
#include "KorDbFilter.h"
#include "KorDbItemKey.h"
#include "KorDbIterator.h"
#include "KorDbNode.h"
#include "KorDbObj.h"
#include "KorDbObjectTable.h"
#include "KorDbQuery.h"

class FakeDBKey : public KorDbDBKey {
 public:
  KorDynObj* clone() const override { return new FakeDBKey(*this); }
  bool is_valid() const override { return true; }
  bool is_same_db(const KorDbDBKey* other) const override { return other != nullptr; }
  KorString get_path() const override { return "fake"; }
};

// An item key addressing item `id`. Counts the live keys so that tests see
// leaks and deletions. `clone_mode` makes clone misbehave.
class FakeItemKey : public KorDbItemKey {
 public:
  enum CloneMode { CloneNormal, CloneNull, CloneSelf, CloneWrongType };

  explicit FakeItemKey(int id, CloneMode mode = CloneNormal) : id_(id), clone_mode_(mode) { ++live; }
  FakeItemKey(const FakeItemKey& other) : KorDbItemKey(other), id_(other.id_), clone_mode_(other.clone_mode_) {
    ++live;
  }
  FakeItemKey& operator=(const FakeItemKey& other) {
    KorDbItemKey::operator=(other);
    id_ = other.id_;
    return *this;
  }
  ~FakeItemKey() override { --live; }

  KorDynObj* clone() const override;
  bool is_valid() const override { return id_ >= 0; }
  bool is_same_key(const KorDbItemKey* other) const override;
  std::size_t hash_value() const override { return static_cast<std::size_t>(id_); }
  KorString get_path() const override { return KorString(std::to_string(id_)); }

  int id() const { return id_; }

  static int live;

 private:
  int id_;
  CloneMode clone_mode_;
};

class FakeFilter : public KorDbFilter {
 public:
  KorDynObj* clone() const override { return new FakeFilter(*this); }
  bool accept(const KorDbItemKey* key) const override { return key != nullptr; }
};

class FakeQuery : public KorDbQuery {
 public:
  KorDynObj* clone() const override { return new FakeQuery(*this); }
  bool matches(const KorDbItemKey* key) const override { return key != nullptr; }
};

// Walks a list of keys owned by the test.
class FakeIterator : public KorDbIterator {
 public:
  explicit FakeIterator(std::vector<const KorDbItemKey*> keys = {}) : keys_(std::move(keys)) {}
  KorDynObj* clone() const override { return new FakeIterator(*this); }
  void reset() override { index_ = 0; }
  bool done() const override { return index_ >= keys_.size(); }
  void next() override {
    if (!done()) ++index_;
  }
  int first_calls = 0;

 protected:
  const KorDbItemKey* first_key() override {
    ++first_calls;
    reset();
    return current_key();
  }
  const KorDbItemKey* current_key() const override { return done() ? nullptr : keys_[index_]; }

 private:
  std::vector<const KorDbItemKey*> keys_;
  std::size_t index_ = 0;
};

class FakeNode : public KorDbNode {
 public:
  KorDynObj* clone() const override { return new FakeNode(*this); }
};

// Content of an item: a number, dumped as "Content <value>".
class FakeContent : public KorObject {
 public:
  explicit FakeContent(int value = 0) : value_(value) { ++live; }
  FakeContent(const FakeContent& other) : KorObject(other), value_(other.value_) { ++live; }
  ~FakeContent() override { --live; }
  KorDynObj* clone() const override { return new FakeContent(*this); }
  void debug(KorJournal& journal, KorDebug level, bool, int indent) const override {
    if (level <= 1) return;
    Kor_DebugIndentation(journal, indent);
    journal << "Content " << value_ << korEndExpr;
  }
  int value() const { return value_; }

  static int live;

 private:
  int value_;
};

// A database object that overrides only what it must: the neutral defaults
// of KorDbObj stay visible.
class BareDb : public KorDbObj {
 public:
  BareDb() = default;
  explicit BareDb(const KorDbDBKey& key) : KorDbObj(key) {}
  BareDb(const BareDb& other) = default;
  BareDb& operator=(const BareDb& other) = default;

  KorDynObj* clone() const override { return new BareDb(*this); }
  const KorDbDBKey* get_db_key() const override { return nullptr; }
  bool contains_item(const KorDbItemKey*) const override { return false; }
  KorDbIterator* create_iterator(const KorDbItemKey*, const KorDbFilter*) const override { return nullptr; }
  KorResult get_item_object(const KorDbItemKey*, KorObject*& object) override {
    object = nullptr;
    return KorResult::failure();
  }
  KorResult delete_item(const KorDbItemKey*) override { return KorResult::failure(); }
  KorResult replace_item_object(const KorDbItemKey*, const KorObject&) override { return KorResult::failure(); }
  KorResult add_item(const KorObject&, KorDbItemKey*& new_key, const KorDbItemKey*) override {
    new_key = nullptr;
    return KorResult::failure();
  }
  KorDbItemKey* root_key() override { return nullptr; }
  KorResult query_items(const KorDbQuery&, KorArray<KorDbItemKey*>&) override { return KorResult::failure(); }
  KorResult copy_item(const KorDbItemKey*, KorDbItemKey*& new_key, const KorDbItemKey*) override {
    new_key = nullptr;
    return KorResult::failure();
  }
  KorResult move_item(const KorDbItemKey*, const KorDbItemKey*) override { return KorResult::failure(); }
  int n_items(const KorDbItemKey*) const override { return 0; }
  KorResult commit() override { return KorResult::failure(); }
};

// An in-memory database: items by id with a name and a content value.
class FakeDb : public BareDb {
 public:
  struct Item {
    std::string name;
    int value = 0;
    int parent = -1;
  };

  // Adds an item directly and returns a new key for it (owned by the caller).
  FakeItemKey* make_item(const std::string& name, int value = 0);

  using BareDb::set_name;

  void get_name(const KorDbItemKey* key, KorString& name) const override;
  KorString get_name(const KorDbItemKey* key) override;
  KorResult set_name(const KorDbItemKey* key, const KorString& name) override;
  KorResult get_item_object(const KorDbItemKey* key, KorObject*& object) override;
  KorResult delete_item(const KorDbItemKey* key) override;
  KorResult replace_item_object(const KorDbItemKey* key, const KorObject& object) override;
  KorResult add_item(const KorObject& object, KorDbItemKey*& new_key, const KorDbItemKey* parent) override;

  bool has_item(int id) const { return items_.count(id) != 0; }
  const Item& item(int id) const { return items_.at(id); }

  // Failure switches.
  std::set<int> refuse_delete;  // ids whose deletion fails
  bool refuse_rename = false;
  bool refuse_replace = false;
  bool refuse_get = false;
  bool hand_out_on_get_failure = false;  // a refused get still hands out an object
  bool refuse_add = false;
  bool hand_out_key_on_add_failure = false;
  bool add_without_key = false;  // a successful add hands out no key

  std::vector<int> add_parents;    // parent id of every add_item (-1: none)
  std::vector<std::string> calls;  // names of the calls, in order

 private:
  static int id_of(const KorDbItemKey* key);

  std::map<int, Item> items_;
  int next_id_ = 0;
};

// A table as a database implementation derives it: resizable, and with the
// key of its own item when one is given.
class ResizableTable : public KorDbObjectTable {
 public:
  explicit ResizableTable(KorDbObj* db, const KorString& name = KorString(), KorDbItemKey* table_key = nullptr)
      : KorDbObjectTable(db, name) {
    resizable_ = true;
    set_table_key(table_key);
  }
  // The protected copy of the base: an empty table.
  ResizableTable(const ResizableTable& other) : KorDbObjectTable(other) {}
  ResizableTable& operator=(const ResizableTable& other) = default;
  bool resizable() const { return is_resizable(); }
};
