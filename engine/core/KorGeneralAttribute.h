// KorGeneralAttribute: the base of the engine's persistent parameter records:
// a kernel object with a category and a type that owns clones of database
// item keys and writes itself into three flat arrays (integers, doubles,
// item keys). KorGeneralAttributeMap: the process-wide registry of readers
// by category and type.
#pragma once

#include "BLXbasicsExport.h"
#include "KorArray.h"
#include "KorHashMap.h"
#include "KorObject.h"

class KorDbItemKey;

// Category of an attribute: every parameter record is of category 0; 1 and 2
// exist only as values the registry refuses.
using KorGeneralAttributeCategory = int;
// Type of an attribute; the parameter records use 2 to 12.
using KorGeneralAttributeType = int;

class BLX_BASICS_API KorGeneralAttribute : public KorObject {
 public:
  ~KorGeneralAttribute() override;

  static const KorString* type_id() { return &class_name_; }
  const KorString* type() const override { return &class_name_; }
  const KorString& class_name() const override { return class_name_; }
  bool isA(const KorString* type_name) const override { return type_name == &class_name_ || KorObject::isA(type_name); }

  virtual KorGeneralAttributeCategory get_category() const { return -1; }
  // The base has no type: reported (korgeneralattribute_i 74), -1.
  virtual KorGeneralAttributeType get_type() const;
  // The base writer: appends clones of the owned keys to `keys` (nothing is
  // emptied); true only for categories 1 and 2, which go to the registry's
  // two-array writer.
  virtual bool map_attribute(KorArray<int>& ints, KorArray<double>& doubles, KorArray<KorDbItemKey*>& keys) const;

  const KorArray<KorDbItemKey*>& get_item_keys() const { return keys_; }
  // Appends a clone of the key; a null key is ignored.
  void attach_item_key(const KorDbItemKey* key);
  // Appends a clone of every key of the array, in order; null entries are skipped.
  void attach_item_keys(const KorArray<const KorDbItemKey*>& keys);
  // Deletes every owned key that addresses the same item; true when one went.
  bool remove_item_key(const KorDbItemKey* key);

 protected:
  KorGeneralAttribute() = default;
  KorGeneralAttribute(const KorGeneralAttribute& other);
  KorGeneralAttribute& operator=(const KorGeneralAttribute& other);

 private:
  void clear_keys();
  static const KorString class_name_;
  KorArray<KorDbItemKey*> keys_;  // owned clones
};

// A reader: builds a new attribute (owned by the caller) from the three
// arrays, or null.
using KorGeneralAttributeReader = KorGeneralAttribute* (*)(const KorArray<int>& ints, const KorArray<double>& doubles,
                                                           const KorArray<const KorDbItemKey*>& keys);

class BLX_BASICS_API KorGeneralAttributeMap {
 public:
  // Registers the reader; the first registration of (category, type) wins
  // (a second one is reported, korgeneralattributemap 118, and refused).
  static bool add_mapper(KorGeneralAttributeCategory category, KorGeneralAttributeType type,
                         KorGeneralAttributeReader reader);
  // Empties the registry: every table and every category goes.
  static bool reset_mappers();
  // The reader dispatch by category and the type stored in ints[0].
  static KorGeneralAttribute* map_attribute(KorGeneralAttributeCategory category, const KorArray<int>& ints,
                                            const KorArray<double>& doubles, const KorArray<const KorDbItemKey*>& keys);
  // Two-array writer and reader of categories 1 and 2: report and do nothing.
  static void map_attribute(const KorGeneralAttribute* attribute, KorArray<int>& ints, KorArray<double>& doubles);
  static void map_attribute(const KorArray<int>& ints, const KorArray<double>& doubles, KorGeneralAttribute*& result);
  // Number of categories with a table, and readers of a category.
  static int n_categories();
  static int n_readers(KorGeneralAttributeCategory category);

  // The registry itself, built with the library's statics; use the functions above.
  using ReaderTable = KorScHashMap<KorGeneralAttributeType, KorGeneralAttributeReader>;
  static KorScHashMap<KorGeneralAttributeCategory, ReaderTable> mapper_;
};
