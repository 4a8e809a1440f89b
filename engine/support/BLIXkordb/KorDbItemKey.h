// KorDbItemKey: the key of one item in a kernel-side database. Abstract: the
// database implementation supplies what a key holds and how keys compare;
// this class supplies the type name and the identity rules.
#pragma once

#include <cstddef>

#include "BLIXkordbExport.h"
#include "KorObject.h"
#include "KorString.h"

class KorDbDBKey;

class BLIX_KORDB_API KorDbItemKey : public KorDynObj {
  KOR_DECLARE_TYPE(KorDbItemKey, KorDynObj)

 public:
  // Each construction takes a fresh identity number, copies included. The
  // database key contributes nothing.
  KorDbItemKey() = default;
  explicit KorDbItemKey(const KorDbDBKey&) {}
  KorDbItemKey(const KorDbItemKey& other) : KorDynObj(other) {}
  // Takes the source's identity number.
  KorDbItemKey& operator=(const KorDbItemKey& other);
  ~KorDbItemKey() override = default;

  KorDynObj* clone() const override = 0;

  // Whether the key addresses an item at all.
  virtual bool is_valid() const = 0;
  // Whether both keys address the same item (false for null).
  virtual bool is_same_key(const KorDbItemKey* other) const = 0;
  // A hash value consistent with is_same_key.
  virtual std::size_t hash_value() const = 0;
  // Text form of the key (for journals and messages).
  virtual KorString get_path() const = 0;
};
