// KorDbDBKey: the key of a kernel-side database. Abstract: the database
// implementation supplies the key's contents and operations; this class
// supplies the type name and the identity rules.
#pragma once

#include "BLIXkordbExport.h"
#include "KorObject.h"
#include "KorString.h"

class BLIX_KORDB_API KorDbDBKey : public KorDynObj {
  KOR_DECLARE_TYPE(KorDbDBKey, KorDynObj)

 public:
  // Each construction takes a fresh identity number, copies included.
  KorDbDBKey() = default;
  KorDbDBKey(const KorDbDBKey& other) : KorDynObj(other) {}
  // Takes the source's identity number.
  KorDbDBKey& operator=(const KorDbDBKey& other);
  ~KorDbDBKey() override = default;

  KorDynObj* clone() const override = 0;

  // Whether the key addresses an existing database.
  virtual bool is_valid() const = 0;
  // Whether both keys address the same database (false for null).
  virtual bool is_same_db(const KorDbDBKey* other) const = 0;
  // Text form of the key (for journals and messages).
  virtual KorString get_path() const = 0;
};
