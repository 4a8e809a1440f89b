// KorDMTestDatabase: an in-memory database behind KorExtendedDbObj for the
// engine's tests. Items hold deep copies of kernel entities under keys
// (KorDMTestDbKey, compared by item number). A face item has sub-items of its
// own for its surface, every directed edge and every edge curve (in
// face-info order: boundaries, first then second loop, edges in loop order),
// whose parent is the face item; get_face_key leads from a directed edge's
// key to the face's. Items can be protected, carry one display attribute
// each, and every operation the engine calls can be switched to fail.
//
// Ownership: the database owns its copies; every key, entity and object it
// hands out is new and belongs to the caller. KorDMTestDbKey::live counts
// the keys alive, KorDMTestDbNote::live the second objects of get_item_entity.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "KorDbItemKey.h"
#include "KorExtendedDbObj.h"

class KorDMTestDbKey : public KorDbItemKey {
 public:
  explicit KorDMTestDbKey(int id) : id_(id) { ++live; }
  KorDMTestDbKey(const KorDMTestDbKey& other) : KorDbItemKey(other), id_(other.id_) { ++live; }
  KorDMTestDbKey& operator=(const KorDMTestDbKey&) = delete;
  ~KorDMTestDbKey() override { --live; }
  KorDynObj* clone() const override { return new KorDMTestDbKey(*this); }
  bool is_valid() const override { return id_ >= 0; }
  bool is_same_key(const KorDbItemKey* other) const override;
  std::size_t hash_value() const override { return static_cast<std::size_t>(id_); }
  KorString get_path() const override;
  int id() const { return id_; }

  static int live;

 private:
  int id_;
};

// The second object that get_item_entity hands out.
class KorDMTestDbNote : public KorObject {
 public:
  KorDMTestDbNote() { ++live; }
  KorDMTestDbNote(const KorDMTestDbNote& other) : KorObject(other) { ++live; }
  ~KorDMTestDbNote() override { --live; }
  KorDynObj* clone() const override { return new KorDMTestDbNote(*this); }
  static int live;
};

class KorDMTestDatabase : public KorExtendedDbObj {
 public:
  // Operations that can be switched to fail (or to answer badly).
  enum Operation : int {
    AddItem,
    ReplaceItem,
    DeleteItem,
    GetItemEntity,      // failure result, nothing handed out
    GetItemEntityNull,  // success without an entity
    GetFaceItem,
    GetSubItemKeys,
    SubKeysMissEdges,  // answers true but leaves the directed-edge keys out
    GetFaceKey,
    SetDisplayAttribute,
    RemoveDisplayAttribute,
    GetDisplayAttribute,
  };

  KorDMTestDatabase() = default;
  ~KorDMTestDatabase() override;
  KorDMTestDatabase(const KorDMTestDatabase&) = delete;
  KorDMTestDatabase& operator=(const KorDMTestDatabase&) = delete;

  // ---- test controls and views
  void set_failure(Operation operation, bool fail);
  void set_protected(const KorDbItemKey* key, bool protect);
  bool has_item(int id) const { return items_.count(id) != 0; }
  // The entity stored under the item (null for none).
  const KorCgEntity* item_entity(int id) const;
  // Sub-item ids of a face item: surface, then per edge (directed edge, curve).
  std::vector<int> sub_items(int face_id) const;
  int n_items() const { return static_cast<int>(items_.size()); }
  // Number of writes (add or replace) of each item.
  int n_writes(int id) const;
  // A new key (the caller's) of an item id.
  static KorDMTestDbKey* key_of(int id) { return new KorDMTestDbKey(id); }

  // ---- KorDbObj
  KorDynObj* clone() const override { return nullptr; }
  const KorDbDBKey* get_db_key() const override { return nullptr; }
  bool contains_item(const KorDbItemKey* key) const override;
  KorDbIterator* create_iterator(const KorDbItemKey*, const KorDbFilter*) const override { return nullptr; }
  const KorString* get_type_id(const KorDbItemKey* key) override;
  bool same_type(const KorDbItemKey* key, const KorString* type_name) override;
  KorDbItemKey* parent_key(const KorDbItemKey* key) override;
  KorResult get_item_object(const KorDbItemKey* key, KorObject*& object) override;
  KorResult delete_item(const KorDbItemKey* key) override;
  KorResult replace_item_object(const KorDbItemKey* key, const KorObject& object) override;
  KorResult add_item(const KorObject& object, KorDbItemKey*& new_key, const KorDbItemKey* parent) override;
  KorDbItemKey* root_key() override { return nullptr; }
  KorResult query_items(const KorDbQuery&, KorArray<KorDbItemKey*>&) override { return KorResult::failure(); }
  KorResult copy_item(const KorDbItemKey*, KorDbItemKey*& new_key, const KorDbItemKey*) override;
  KorResult move_item(const KorDbItemKey*, const KorDbItemKey*) override { return KorResult::failure(); }
  int n_items(const KorDbItemKey* parent) const override;
  KorResult commit() override { return KorResult::success(); }

  // ---- KorDbGraphicStateProperty
  KorResult get_graphic_state(const KorDbItemKey* key, int& state) const override;
  KorResult set_graphic_state(const KorDbItemKey* key, int state) override;
  bool is_shown(const KorDbItemKey* key) const override;
  KorResult set_shown(const KorDbItemKey* key, bool shown) override;

  // ---- KorExtendedDbObj
  KorResult get_face_item(const KorDbItemKey* key, KorBrFace*& face) override;
  KorDbItemKey* get_face_key(const KorDbItemKey* key) override;
  bool get_sub_item_keys(const KorDbItemKey* face_key, const KorBrFace* face,
                         KorScHashMap<const KorCgEntity*, KorDbItemKey*>& keys) override;
  KorResult get_item_entity(const KorDbItemKey* key, KorCgEntity*& entity, KorObject*& second, bool flag) override;
  bool is_item_of_type(const KorDbItemKey* key, const KorString* type_name) override;
  bool is_item_protected(const KorDbItemKey* key) override;
  bool has_display_attribute(const KorDbItemKey* key) override;
  KorResult get_display_attribute(const KorDbItemKey* key, KorDynObj*& attribute, bool flag) override;
  KorResult remove_display_attribute(const KorDbItemKey* key) override;
  KorResult set_display_attribute(const KorDbItemKey* key, const KorDynObj* attribute) override;

 private:
  struct Item {
    KorCgEntity* entity = nullptr;  // owned copy
    int parent = -1;
    std::vector<int> subs;           // face items: surface, then per edge (directed edge, curve)
    KorDynObj* attribute = nullptr;  // owned copy
    bool is_protected = false;
    int state = 0;
    bool shown = true;
    int writes = 0;
  };

  Item* find(const KorDbItemKey* key);
  const Item* find(const KorDbItemKey* key) const;
  bool failing(Operation operation) const { return failures_.count(operation) != 0; }
  // Stores a copy of the entity under a new id (sub-items for a face).
  int store(const KorCgEntity& entity, int parent);
  void make_sub_items(int face_id);
  void erase(int id);

  std::map<int, Item> items_;
  std::set<int> failures_;
  int next_id_ = 1;
};
