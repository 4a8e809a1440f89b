// KorDbObj: the abstract kernel-side database object: a named, typed
// database whose items are addressed by item keys (KorDbItemKey). This class
// supplies the type name, the identity rules and neutral defaults for the
// name and type queries; a database implementation supplies the rest.
//
// Every item key argument is a pointer to a constant key; a null key is
// answered like an unknown item by the defaults here.
#pragma once

#include "BLIXkordbExport.h"
#include "KorArray.h"
#include "KorObject.h"
#include "KorResult.h"
#include "KorString.h"

class KorDbDBKey;
class KorDbFilter;
class KorDbItemKey;
class KorDbIterator;
class KorDbQuery;

class BLIX_KORDB_API KorDbObj : public KorDynObj {
  KOR_DECLARE_TYPE(KorDbObj, KorDynObj)

 public:
  // A new database object with a fresh identity; the key contributes nothing.
  explicit KorDbObj(const KorDbDBKey& key);
  ~KorDbObj() override = default;

  KorDynObj* clone() const override = 0;

  // ---- The database itself
  // The key of the database (owned by the database); null when it has none.
  virtual const KorDbDBKey* get_db_key() const = 0;
  // Whether the key addresses an item of this database.
  virtual bool contains_item(const KorDbItemKey* key) const = 0;
  // A new iterator (owned by the caller) over the keys of the items below
  // `parent` (null: the top items) that pass `filter` (null: all).
  virtual KorDbIterator* create_iterator(const KorDbItemKey* parent, const KorDbFilter* filter) const = 0;

  // ---- Names and types of items (neutral defaults)
  // The kernel type name of the entity stored under the item; null here.
  virtual const KorString* get_type_id(const KorDbItemKey* key);
  // Whether the item holds an entity of the given type; false here.
  virtual bool same_type(const KorDbItemKey* key, const KorString* type_name);
  // The item's name; the empty string here.
  virtual void get_name(const KorDbItemKey* key, KorString& name) const;
  virtual KorString get_name(const KorDbItemKey* key);
  // Renames the item; here a failed result (code 2) that changes nothing.
  virtual KorResult set_name(const KorDbItemKey* key, const char* name);
  virtual KorResult set_name(const KorDbItemKey* key, const KorString& name);
  // A new key (owned by the caller) of the item's parent; null here.
  virtual KorDbItemKey* parent_key(const KorDbItemKey* key);

  // ---- Contents of items
  // Hands out a new object holding the item's content (the caller owns and
  // deletes it); null on failure.
  virtual KorResult get_item_object(const KorDbItemKey* key, KorObject*& object) = 0;
  // Removes the item from the database; the key object stays the caller's.
  virtual KorResult delete_item(const KorDbItemKey* key) = 0;
  // Stores the object as the item's new content.
  virtual KorResult replace_item_object(const KorDbItemKey* key, const KorObject& object) = 0;
  // Stores the object as a new item below `parent` (null: at the top) and
  // hands out a new key for it (the caller owns it).
  virtual KorResult add_item(const KorObject& object, KorDbItemKey*& new_key, const KorDbItemKey* parent) = 0;
  // A new key (owned by the caller) of the top item; null when empty.
  virtual KorDbItemKey* root_key() = 0;
  // Appends new keys (owned by the caller) of the items matching the query.
  virtual KorResult query_items(const KorDbQuery& query, KorArray<KorDbItemKey*>& keys) = 0;
  // Copies the item below `parent` and hands out a new key for the copy.
  virtual KorResult copy_item(const KorDbItemKey* key, KorDbItemKey*& new_key, const KorDbItemKey* parent) = 0;
  // Moves the item below another parent (null: to the top).
  virtual KorResult move_item(const KorDbItemKey* key, const KorDbItemKey* parent) = 0;
  // Number of items directly below `parent` (null: the top items).
  virtual int n_items(const KorDbItemKey* parent) const = 0;
  // Makes every change so far permanent.
  virtual KorResult commit() = 0;

 protected:
  // A new database object with a fresh identity.
  KorDbObj() = default;
  // Keeps the source's identity number.
  KorDbObj(const KorDbObj& other);
  // Takes the source's identity number (nothing happens for self-assignment).
  KorDbObj& operator=(const KorDbObj& other);
};
