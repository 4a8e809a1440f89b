// Test doubles for the database item classes (see KorDbFakes.h).
#include "KorDbFakes.h"

// Constructors raise these counters and destructors lower them. They are shared by the whole test
// program, so a test should compare against the value at its start.
int FakeItemKey::live = 0;
int FakeContent::live = 0;

KorDynObj* FakeItemKey::clone() const {
  switch (clone_mode_) {
    case CloneNull:
      return nullptr;
    case CloneSelf:
      return const_cast<FakeItemKey*>(this);
    // This object is a KorDynObj but no item key, so a caller that checks isA has to refuse it and
    // also destroy it.
    case CloneWrongType:
      return new FakeContent(id_);
    case CloneNormal:
      break;
  }
  return new FakeItemKey(*this);
}

// Equality goes by id, so two separate key objects for one item match. A null or foreign key never
// does.
bool FakeItemKey::is_same_key(const KorDbItemKey* other) const {
  if (!other) return false;
  const auto* fake = dynamic_cast<const FakeItemKey*>(other);
  return fake && fake->id_ == id_;
}

int FakeDb::id_of(const KorDbItemKey* key) {
  const auto* fake = dynamic_cast<const FakeItemKey*>(key);
  // Null and foreign keys both give -1. Ids are handed out from 0 upwards, so -1 finds no item and
  // the callers need no null check of their own.
  return fake ? fake->id() : -1;
}

FakeItemKey* FakeDb::make_item(const std::string& name, int value) {
  const int id = next_id_++;
  items_[id] = Item{name, value, -1};
  return new FakeItemKey(id);
}

void FakeDb::get_name(const KorDbItemKey* key, KorString& name) const {
  const auto it = items_.find(id_of(key));
  name = it == items_.end() ? KorString() : KorString(it->second.name);
}

KorString FakeDb::get_name(const KorDbItemKey* key) {
  KorString name;
  static_cast<const FakeDb*>(this)->get_name(key, name);
  return name;
}

KorResult FakeDb::set_name(const KorDbItemKey* key, const KorString& name) {
  // The call is recorded before any refusal, so the log also shows attempts that failed.
  calls.push_back("set_name");
  const auto it = items_.find(id_of(key));
  if (refuse_rename || it == items_.end()) return KorResult::failure();
  it->second.name = name.str();
  return KorResult();
}

KorResult FakeDb::get_item_object(const KorDbItemKey* key, KorObject*& object) {
  calls.push_back("get_item_object");
  object = nullptr;
  const auto it = items_.find(id_of(key));
  if (refuse_get || it == items_.end()) {
    // Imitates a database that fails yet still gives an object away, which lets a test check that
    // the receiver frees it.
    if (hand_out_on_get_failure) object = new FakeContent(-1);
    return KorResult::failure();
  }
  object = new FakeContent(it->second.value);
  return KorResult();
}

KorResult FakeDb::delete_item(const KorDbItemKey* key) {
  calls.push_back("delete_item");
  const int id = id_of(key);
  if (refuse_delete.count(id) || !items_.count(id)) return KorResult::failure();
  items_.erase(id);
  return KorResult();
}

KorResult FakeDb::replace_item_object(const KorDbItemKey* key, const KorObject& object) {
  calls.push_back("replace_item_object");
  const auto it = items_.find(id_of(key));
  const auto* content = dynamic_cast<const FakeContent*>(&object);
  // Only FakeContent carries a number that can be stored, so any other object is refused and the
  // item keeps its value.
  if (refuse_replace || it == items_.end() || !content) return KorResult::failure();
  it->second.value = content->value();
  return KorResult();
}

KorResult FakeDb::add_item(const KorObject& object, KorDbItemKey*& new_key, const KorDbItemKey* parent) {
  calls.push_back("add_item");
  add_parents.push_back(parent ? id_of(parent) : -1);
  new_key = nullptr;
  const auto* content = dynamic_cast<const FakeContent*>(&object);
  if (refuse_add || !content) {
    if (hand_out_key_on_add_failure) new_key = new FakeItemKey(9999);
    return KorResult::failure();
  }
  const int id = next_id_++;
  // The name comes from the id: the first item added to a fresh database gets id 0 and the name
  // "item0".
  items_[id] = Item{"item" + std::to_string(id), content->value(), parent ? id_of(parent) : -1};
  // With add_without_key set the item is stored and success is returned, but new_key stays null.
  if (!add_without_key) new_key = new FakeItemKey(id);
  return KorResult();
}
